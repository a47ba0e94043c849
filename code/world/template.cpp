/*
 * Holds the table of terrain templates, builds a type record from each row, and stamps template
 * blocks into the map's cells. Init_Types must run first, since name lookup and creation both go
 * through the records it makes; Load_Theater_Images then gives the records their icon sets, and
 * without one a template refuses to mark the map. Read_INI turns scenario entries into calls of
 * Create, which makes a short-lived object, puts it on the map and deletes it. What lasts is the
 * type and icon number that Mark_Area writes into the cells. Types and TemplateTypeRules share the
 * same records, so a theater change shows through both.
 */
#include "code/world/template.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "code/interface/mouse.h"
#include "code/shell/globals.h"
#include "code/shell/ini.h"
#include "code/world/coord.h"
#include "code/world/target.h"
#include "library/endian.h"
#include "library/misc.h"
#include "library/mix.h"
#include "library/video/glyphcache.h"
#include "library/video/iconset.h"


namespace {

// One row of the static table. Init_Types hands its strings and icon list to TemplateType by
// pointer.
struct TemplateRow {
    const char* Name;
    int32_t Text;
    uint8_t Theater;
    uint8_t Land;
    uint8_t Width;
    uint8_t Height;
    uint8_t AltLand;
    // Icon numbers count row by row through the block, and 255 ends the list. The rest of the
    // array is filled with zeros, and 0 is a real icon number, so a reader has to stop at the 255.
    // SH1 is 3 x 3 with land 2 and lists icons 0 to 5 under land 6: its top two rows are 6 and
    // icons 6 to 8 stay 2.
    uint8_t AltIcons[TEMPLATE_ALT_MAX];
};

// By type number: name, family text, theater mask, land, width, height, and
// the land of the icons listed after it.
const TemplateRow Rows[TEMPLATE_TYPE_COUNT] = {
    {"CLEAR1", 45, 15, 0, 1, 1, 0, {255}},
    {"W1", 46, 13, 2, 1, 1, 0, {255}},
    {"W2", 46, 12, 2, 2, 2, 0, {255}},
    {"SH1", 46, 12, 2, 3, 3, 6, {0, 1, 2, 3, 4, 5, 255}},
    {"SH2", 46, 12, 3, 3, 3, 6, {0, 1, 2, 255}},
    {"SH3", 46, 12, 3, 1, 1, 0, {255}},
    {"SH4", 46, 12, 3, 2, 1, 0, {255}},
    {"SH5", 46, 12, 2, 3, 3, 6, {0, 1, 2, 3, 4, 5, 255}},
    {"SH11", 46, 12, 2, 3, 3, 6, {0, 3, 255}},
    {"SH12", 46, 12, 2, 3, 3, 6, {5, 8, 255}},
    {"SH13", 46, 12, 2, 3, 3, 6, {6, 255}},
    {"SH14", 46, 12, 3, 3, 3, 6, {6, 7, 255}},
    {"SH15", 46, 12, 3, 3, 3, 6, {6, 8, 255}},
    {"S01", 49, 13, 3, 2, 2, 0, {2, 255}},
    {"S02", 49, 13, 3, 2, 3, 0, {1, 255}},
    {"S03", 49, 13, 3, 2, 2, 0, {255}},
    {"S04", 49, 13, 3, 2, 2, 0, {255}},
    {"S05", 49, 13, 3, 2, 2, 0, {255}},
    {"S06", 49, 13, 3, 2, 3, 0, {0, 255}},
    {"S07", 49, 13, 3, 2, 2, 0, {255}},
    {"S08", 49, 13, 3, 2, 2, 0, {1, 255}},
    {"S09", 49, 13, 3, 3, 2, 0, {3, 255}},
    {"S10", 49, 13, 3, 2, 2, 0, {255}},
    {"S11", 49, 13, 3, 2, 2, 0, {255}},
    {"S12", 49, 13, 3, 2, 2, 0, {255}},
    {"S13", 49, 13, 3, 3, 2, 0, {5, 255}},
    {"S14", 49, 13, 3, 2, 2, 0, {1, 2, 3, 255}},
    {"S15", 49, 13, 3, 2, 2, 0, {1, 255}},
    {"S16", 49, 13, 3, 2, 3, 0, {255}},
    {"S17", 49, 13, 3, 2, 2, 0, {255}},
    {"S18", 49, 13, 3, 2, 2, 0, {255}},
    {"S19", 49, 13, 3, 2, 2, 0, {255}},
    {"S20", 49, 13, 3, 2, 3, 0, {5, 255}},
    {"S21", 49, 13, 3, 1, 2, 0, {255}},
    {"S22", 49, 13, 3, 2, 1, 0, {255}},
    {"S23", 49, 13, 3, 3, 2, 0, {5, 255}},
    {"S24", 49, 13, 3, 2, 2, 0, {255}},
    {"S25", 49, 13, 3, 2, 2, 0, {255}},
    {"S26", 49, 13, 3, 2, 2, 0, {255}},
    {"S27", 49, 13, 3, 3, 2, 0, {2, 3, 255}},
    {"S28", 49, 13, 3, 2, 2, 0, {255}},
    {"S29", 49, 13, 3, 2, 2, 0, {255}},
    {"S30", 49, 13, 3, 2, 2, 0, {255}},
    {"S31", 49, 13, 3, 2, 2, 0, {255}},
    {"S32", 49, 13, 3, 2, 2, 0, {255}},
    {"S33", 49, 13, 3, 2, 2, 0, {255}},
    {"S34", 49, 13, 3, 2, 2, 0, {255}},
    {"S35", 49, 13, 3, 2, 2, 0, {255}},
    {"S36", 49, 13, 3, 2, 2, 0, {255}},
    {"S37", 49, 13, 3, 2, 2, 0, {255}},
    {"S38", 49, 13, 3, 2, 2, 0, {255}},
    {"SH32", 46, 12, 0, 3, 3, 2, {0, 255}},
    {"SH33", 46, 12, 0, 3, 3, 2, {2, 255}},
    {"SH20", 46, 1, 3, 4, 1, 0, {255}},
    {"SH21", 46, 1, 3, 3, 1, 0, {255}},
    {"SH22", 46, 1, 3, 6, 2, 0, {255}},
    {"SH23", 46, 1, 3, 2, 2, 0, {1, 255}},
    {"BR1", 50, 1, 3, 1, 1, 0, {255}},
    {"BR2", 50, 1, 3, 1, 1, 0, {255}},
    {"BR3", 50, 1, 3, 1, 1, 0, {255}},
    {"BR4", 50, 1, 3, 1, 1, 0, {255}},
    {"BR5", 50, 1, 3, 1, 1, 0, {255}},
    {"BR6", 50, 1, 3, 2, 2, 0, {255}},
    {"BR7", 50, 1, 3, 2, 2, 0, {255}},
    {"BR8", 50, 1, 3, 3, 2, 0, {255}},
    {"BR9", 50, 1, 3, 3, 2, 0, {255}},
    {"BR10", 50, 1, 3, 2, 1, 0, {255}},
    {"P01", 51, 5, 0, 1, 1, 0, {255}},
    {"P02", 51, 5, 3, 1, 1, 0, {255}},
    {"P03", 51, 5, 0, 1, 1, 0, {255}},
    {"P04", 51, 5, 3, 1, 1, 0, {255}},
    {"P05", 51, 1, 0, 2, 2, 0, {255}},
    {"P06", 51, 1, 0, 6, 4, 0, {255}},
    {"P07", 51, 13, 0, 4, 2, 0, {255}},
    {"P08", 51, 13, 0, 3, 2, 0, {255}},
    {"SH16", 46, 12, 3, 3, 2, 0, {255}},
    {"SH17", 46, 13, 2, 2, 2, 0, {255}},
    {"SH18", 46, 13, 2, 2, 2, 0, {255}},
    {"SH19", 46, 1, 3, 3, 2, 0, {255}},
    {"P13", 51, 12, 0, 3, 2, 0, {255}},
    {"P14", 51, 12, 0, 2, 1, 0, {255}},
    {"P15", 51, 12, 0, 1, 1, 0, {255}},
    {"B1", 49, 13, 3, 1, 1, 0, {255}},
    {"B2", 49, 13, 3, 2, 1, 0, {255}},
    {"B3", 49, 12, 3, 3, 1, 0, {255}},
    {"B4", 49, 4, 3, 1, 1, 0, {255}},
    {"B5", 49, 4, 3, 1, 1, 0, {255}},
    {"B6", 49, 4, 3, 1, 1, 0, {255}},
    {"SH6", 46, 12, 2, 3, 3, 6, {0, 1, 2, 3, 4, 5, 255}},
    {"SH7", 46, 12, 2, 2, 2, 6, {0, 255}},
    {"SH8", 46, 12, 2, 3, 3, 6, {0, 1, 2, 3, 4, 5, 6, 7, 255}},
    {"SH9", 46, 12, 2, 3, 3, 6, {0, 1, 2, 3, 4, 5, 7, 8, 255}},
    {"SH10", 46, 12, 2, 2, 2, 6, {1, 255}},
    {"D01", 47, 13, 0, 2, 2, 0, {255}},
    {"D02", 47, 13, 0, 2, 2, 0, {255}},
    {"D03", 47, 13, 0, 1, 2, 0, {255}},
    {"D04", 47, 13, 0, 2, 2, 0, {255}},
    {"D05", 47, 13, 0, 3, 4, 0, {255}},
    {"D06", 47, 13, 0, 2, 3, 0, {255}},
    {"D07", 47, 13, 0, 3, 2, 0, {255}},
    {"D08", 47, 13, 0, 3, 2, 0, {255}},
    {"D09", 47, 13, 0, 4, 3, 0, {255}},
    {"D10", 47, 13, 0, 4, 2, 0, {255}},
    {"D11", 47, 13, 0, 2, 3, 0, {255}},
    {"D12", 47, 13, 0, 2, 2, 0, {255}},
    {"D13", 47, 13, 0, 4, 3, 0, {255}},
    {"D14", 47, 13, 0, 3, 3, 0, {255}},
    {"D15", 47, 13, 0, 3, 3, 0, {255}},
    {"D16", 47, 13, 0, 3, 3, 0, {255}},
    {"D17", 47, 13, 0, 3, 2, 0, {255}},
    {"D18", 47, 13, 0, 3, 3, 0, {255}},
    {"D19", 47, 13, 0, 3, 3, 0, {255}},
    {"D20", 47, 13, 0, 3, 3, 0, {255}},
    {"D21", 47, 13, 0, 3, 2, 0, {255}},
    {"D22", 47, 13, 0, 3, 3, 0, {255}},
    {"D23", 47, 13, 0, 3, 3, 0, {255}},
    {"D24", 47, 13, 0, 3, 3, 0, {255}},
    {"D25", 47, 13, 0, 3, 3, 0, {255}},
    {"D26", 47, 13, 0, 2, 2, 0, {255}},
    {"D27", 47, 13, 0, 2, 2, 0, {255}},
    {"D28", 47, 13, 0, 2, 2, 0, {255}},
    {"D29", 47, 13, 0, 2, 2, 0, {255}},
    {"D30", 47, 13, 0, 2, 2, 0, {255}},
    {"D31", 47, 13, 0, 2, 2, 0, {255}},
    {"D32", 47, 13, 0, 2, 2, 0, {255}},
    {"D33", 47, 13, 0, 2, 2, 0, {255}},
    {"D34", 47, 13, 0, 3, 3, 0, {255}},
    {"D35", 47, 13, 0, 3, 3, 0, {255}},
    {"D36", 47, 13, 0, 2, 2, 0, {255}},
    {"D37", 47, 13, 0, 2, 2, 0, {255}},
    {"D38", 47, 13, 0, 2, 2, 0, {255}},
    {"D39", 47, 13, 0, 2, 2, 0, {255}},
    {"D40", 47, 13, 0, 2, 2, 0, {255}},
    {"D41", 47, 13, 0, 2, 2, 0, {255}},
    {"D42", 47, 13, 0, 2, 2, 0, {255}},
    {"D43", 47, 13, 0, 2, 2, 0, {255}},
    {"RV01", 52, 12, 2, 5, 4, 0, {255}},
    {"RV02", 52, 12, 2, 5, 3, 0, {255}},
    {"RV03", 52, 12, 2, 4, 4, 0, {7, 255}},
    {"RV04", 52, 12, 2, 4, 4, 0, {255}},
    {"RV05", 52, 12, 2, 3, 3, 0, {255}},
    {"RV06", 52, 12, 2, 3, 2, 0, {255}},
    {"RV07", 52, 12, 2, 3, 2, 0, {255}},
    {"RV08", 52, 12, 2, 2, 2, 0, {255}},
    {"RV09", 52, 12, 2, 2, 2, 0, {255}},
    {"RV10", 52, 12, 2, 2, 2, 0, {255}},
    {"RV11", 52, 12, 2, 2, 2, 0, {255}},
    {"RV12", 52, 12, 2, 3, 4, 0, {255}},
    {"RV13", 52, 12, 2, 4, 4, 0, {255}},
    {"RV14", 52, 1, 2, 4, 3, 0, {255}},
    {"RV15", 52, 1, 2, 4, 3, 0, {255}},
    {"RV16", 52, 1, 2, 6, 4, 0, {255}},
    {"RV17", 52, 1, 2, 6, 5, 0, {255}},
    {"RV18", 52, 1, 2, 4, 4, 0, {255}},
    {"RV19", 52, 1, 2, 4, 4, 0, {255}},
    {"RV20", 52, 1, 2, 6, 8, 0, {255}},
    {"RV21", 52, 1, 2, 5, 8, 0, {255}},
    {"RV22", 52, 1, 2, 3, 3, 0, {255}},
    {"RV23", 52, 1, 2, 3, 3, 0, {255}},
    {"RV24", 52, 1, 2, 3, 3, 0, {255}},
    {"RV25", 52, 1, 2, 3, 3, 0, {255}},
    {"FORD1", 52, 13, 2, 3, 3, 0, {2, 3, 4, 5, 8, 255}},
    {"FORD2", 52, 13, 2, 3, 3, 0, {0, 1, 2, 4, 7, 8, 255}},
    {"FALLS1", 52, 13, 2, 3, 3, 0, {0, 255}},
    {"FALLS2", 52, 13, 2, 3, 2, 0, {255}},
    {"BRIDGE1", 52, 12, 2, 4, 4, 0, {2, 3, 6, 9, 12, 13, 255}},
    {"BRIDGE1D", 52, 12, 2, 4, 4, 0, {2, 3, 12, 13, 255}},
    {"BRIDGE2", 52, 12, 2, 5, 5, 0, {0, 1, 6, 12, 18, 19, 23, 24, 255}},
    {"BRIDGE2D", 52, 12, 2, 5, 5, 0, {0, 1, 18, 19, 23, 24, 255}},
    {"BRIDGE3", 52, 1, 2, 6, 5, 0, {3, 4, 6, 9, 11, 14, 19, 24, 25, 255}},
    {"BRIDGE3D", 52, 1, 2, 6, 5, 0, {3, 4, 6, 11, 19, 25, 255}},
    {"BRIDGE4", 52, 1, 2, 6, 4, 0, {1, 8, 15, 22, 255}},
    {"BRIDGE4D", 52, 1, 2, 6, 4, 0, {1, 22, 255}},
    {"SH24", 46, 1, 3, 3, 3, 0, {5, 255}},
    {"SH25", 46, 1, 3, 3, 2, 0, {3, 255}},
    {"SH26", 46, 1, 3, 3, 2, 0, {255}},
    {"SH27", 46, 1, 3, 4, 1, 0, {255}},
    {"SH28", 46, 1, 3, 3, 1, 0, {255}},
    {"SH29", 46, 1, 3, 6, 2, 0, {7, 255}},
    {"SH30", 46, 1, 3, 2, 2, 0, {255}},
    {"SH31", 46, 1, 3, 3, 3, 0, {255}},
    {"P16", 51, 8, 0, 2, 2, 0, {255}},
    {"P17", 51, 8, 0, 4, 2, 0, {255}},
    {"P18", 51, 8, 0, 4, 3, 0, {255}},
    {"P19", 51, 8, 0, 4, 3, 0, {255}},
    {"P20", 51, 8, 0, 4, 3, 0, {255}},
    {"SH34", 46, 12, 0, 3, 3, 2, {2, 5, 8, 255}},
    {"SH35", 46, 12, 0, 3, 3, 2, {0, 3, 6, 255}},
    {"SH36", 46, 1, 0, 1, 1, 0, {255}},
    {"SH37", 46, 1, 0, 1, 1, 0, {255}},
    {"SH38", 46, 1, 0, 1, 1, 0, {255}},
    {"SH39", 46, 1, 0, 1, 1, 0, {255}},
    {"SH40", 46, 1, 2, 3, 3, 0, {0, 255}},
    {"SH41", 46, 1, 0, 3, 3, 2, {0, 1, 3, 4, 6, 255}},
    {"SH42", 46, 1, 2, 1, 2, 0, {255}},
    {"SH43", 46, 1, 2, 1, 3, 0, {255}},
    {"SH44", 46, 1, 2, 1, 3, 0, {255}},
    {"SH45", 46, 1, 2, 1, 2, 0, {255}},
    {"SH46", 46, 1, 2, 3, 3, 0, {0, 1, 3, 255}},
    {"SH47", 46, 1, 2, 3, 3, 0, {255}},
    {"SH48", 46, 1, 2, 3, 3, 0, {255}},
    {"SH49", 46, 1, 2, 3, 3, 0, {255}},
    {"SH50", 46, 1, 2, 4, 3, 0, {7, 255}},
    {"SH51", 46, 1, 2, 4, 3, 0, {255}},
    {"SH52", 46, 1, 2, 4, 3, 0, {255}},
    {"SH53", 46, 1, 2, 4, 3, 0, {0, 1, 2, 4, 255}},
    {"SH54", 46, 1, 2, 3, 2, 0, {0, 255}},
    {"SH55", 46, 1, 2, 3, 2, 0, {2, 255}},
    {"SH56", 46, 1, 2, 3, 2, 0, {255}},
    {"SH57", 46, 1, 2, 3, 2, 0, {255}},
    {"SH58", 46, 1, 2, 2, 3, 0, {255}},
    {"SH59", 46, 1, 2, 2, 3, 0, {0, 255}},
    {"SH60", 46, 1, 2, 2, 3, 0, {3, 5, 255}},
    {"SH61", 46, 1, 2, 2, 3, 0, {1, 255}},
    {"SH62", 46, 1, 2, 6, 1, 0, {255}},
    {"SH63", 46, 1, 2, 4, 1, 0, {255}},
};

// Starts out null, is filled by Init_Types and is indexed by type number. The loops below skip
// null entries, so a lookup made too early finds nothing instead of crashing.
TemplateType* Types[TEMPLATE_TYPE_COUNT];

// The clear template is one cell wide but holds the 4 x 4 icons the clear
// cells pick from by position.
int Icon_Positions(const TemplateType& type) { return type.Type == TEMPLATE_CLEAR ? 16 : type.Width * type.Height; }

// The member of a cached archive, when its record and map lie inside it.
const void* Fetch_Icon_Set(const char* name, int positions)
{
    // The result points at the member itself and is not a copy, so it is good only while the
    // archive stays cached; the caller must not free it. Null covers a missing member, an archive
    // not held in memory and a set whose sizes do not add up.
    void* data = nullptr;
    MixArchive* archive = nullptr;
    int32_t size = 0;
    if (!MixArchive::Member_Offset(name, &data, &archive, nullptr, &size)) return nullptr;
    // The size test comes before the header is read: both the record size and the map offset below
    // are taken from the header, and a shorter member would be read past its end.
    if (!data || !archive || !archive->Is_Cached() || size < ICON_SET_HEADER_SIZE) return nullptr;
    const int64_t record = Get_Icon_Set_Size(data);
    if (record < ICON_SET_HEADER_SIZE || record > size) return nullptr;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // The header gives the map as an offset from the start of the set. Widening it to 64 bits
    // keeps the sum below from overflowing. The map holds one byte per position, so a 2 x 3
    // template needs 6 bytes between the offset and the end of the record, and the clear template
    // needs 16.
    const int64_t map = Get_LE32(bytes + 28);
    if (map < ICON_SET_HEADER_SIZE || map + positions > record) return nullptr;
    return data;
}

}  // namespace

// Null for a theater outside the table. The cast to unsigned turns a negative number into a very
// large one, so one comparison covers both ends.
const char* Theater_Extension(int theater)
{
    static const char* const names[THEATER_COUNT] = {"DES", "JUN", "TEM", "WIN"};
    return uint32_t(theater) < uint32_t(THEATER_COUNT) ? names[theater] : nullptr;
}

int Current_Theater() { return MapScreen.Theater; }

// A list that begins with 255 is stored as null, so an empty list and no list look the same to
// readers, in the type and in Rules alike. Otherwise the pointer is kept without copying, and the
// array must outlive the type. The icon map is set later, by Load_Theater_Images.
TemplateType::TemplateType(uint8_t type, const char* name, int32_t text, uint8_t theater, uint8_t land, uint8_t width,
                           uint8_t height, uint8_t alt_land, const uint8_t* alt_icons)
    : ObjectType(false, false, false, true, false, false, true, true, text, name, 0, 0),
      Type(type),
      Theater(theater),
      Land(land),
      Width(width),
      Height(height),
      AltLand(alt_land),
      AltIcons(alt_icons && alt_icons[0] != 255 ? alt_icons : nullptr),
      Rules{land, width, height, alt_land, AltIcons, nullptr}
{
}

// May be called again: existing records are kept, so pointers to them remain valid, and just the
// TemplateTypeRules entries are set anew.
void TemplateType::Init_Types()
{
    for (int i = 0; i < TEMPLATE_TYPE_COUNT; ++i) {
        if (!Types[i]) {
            const TemplateRow& row = Rows[i];
            Types[i] = new TemplateType(uint8_t(i), row.Name, row.Text, row.Theater, row.Land, row.Width, row.Height,
                                        row.AltLand, row.AltIcons);
        }
        TemplateTypeRules[i] = &Types[i]->Rules;
    }
}

// Null for a number outside the table, which includes the 255 that From_Name gives for an unknown
// name, and for a type Init_Types has not made yet.
const TemplateType* TemplateType::Type_Record(int id)
{
    return uint32_t(id) < uint32_t(TEMPLATE_TYPE_COUNT) ? Types[id] : nullptr;
}

// Case does not matter, and the lowest matching number wins. 255 means no match; the table has
// fewer rows than that, so it cannot be mistaken for a type.
int TemplateType::From_Name(const char* name)
{
    if (!name) return 255;
    for (int i = 0; i < TEMPLATE_TYPE_COUNT; ++i) {
        if (Types[i] && Compare_No_Case(Types[i]->IniName, name) == 0) return i;
    }
    return 255;
}

void TemplateType::Load_Theater_Images(int theater)
{
    const char* extension = Theater_Extension(theater);
    for (TemplateType* type : Types) {
        if (!type) continue;
        // Both pointers are dropped before any test, so a type that is absent from the new
        // theater, or whose set fails to load, does not keep the images of the previous one. A
        // theater without an extension therefore clears the whole table.
        type->ImageData = nullptr;
        type->Rules.IconMap = nullptr;
        if (!extension || !type->In_Theater(theater)) continue;
        // The longest names have 8 characters: BRIDGE1D.TEM takes 12 and the terminator makes 13,
        // which fits in 16.
        char name[16];
        std::snprintf(name, sizeof name, "%s.%s", type->IniName, extension);
        const void* set = Fetch_Icon_Set(name, Icon_Positions(*type));
        if (!set) continue;
        type->ImageData = set;
        type->Rules.IconMap = Get_Icon_Set_Map(set);
        Add_Icon_Set_To_Cache(set, 1);
    }
}

// The house is ignored, as terrain has no owner. The result is that of Create, so it does not tell
// whether the map took the template.
bool TemplateType::Spawn_At(CellIndex cell, HouseTypeId) const { return Template::Create(Type, cell); }

// A cell of -1 makes Create hand the object back without placing or deleting it. Null if the type
// has no record or no slot could be had.
GameObject* TemplateType::Make_Instance(HouseTypeId) const
{
    Template* made = nullptr;
    Template::Create(Type, -1, &made);
    return made;
}

// Gives cell offsets from the top left cell, leaving out positions without an icon. The list is
// static, so the next call for whichever type overwrites it; use or copy it before then. Without
// an icon map it holds just the end mark.
const CellIndex* TemplateType::Footprint(bool) const
{
    // Room for the largest block, RV20 with 6 x 8 cells, and the end mark. The loop bound keeps
    // that last place free.
    static CellIndex list[6 * 8 + 1];
    int used = 0;
    if (const uint8_t* map = Rules.IconMap) {
        const int count = Width * Height;
        for (int i = 0; i < count && used < int(sizeof list / sizeof list[0]) - 1; ++i) {
            // Map rows are 64 cells apart. In a block 3 wide, position 4 is row 1, column 1, which
            // gives the offset 65.
            if (map[i] != ICON_NONE) list[used++] = CellIndex((i / Width) * 64 + i % Width);
        }
    }
    list[used] = CELL_LIST_END;
    return list;
}

// ------------------------------------------------------------------ Template

void* Template::operator new(size_t) noexcept { return Take_Object_Slot(Templates); }
// Gives the slot back to the Templates pool that operator new takes it from.
void Template::operator delete(void* pointer) { Templates.Release_Object(pointer); }

Template::Template(const TemplateType* type) : Class(type) {}

// Outside a running game, or with no type, the map is left alone.
Template::~Template()
{
    if (GameActive && Class) Lift_Off_Map();
}

// The number is built from the object's place in the Templates pool, so it means something only
// while the object holds that slot.
Target Template::Target_Number() const { return Build_Target(TargetKind::Template, Templates.Index_Of(this)); }

// True means that the type exists and an object could be made. The answer of Put_On_Map is not
// passed on, so a refused placement also returns true.
bool Template::Create(int type, CellIndex cell, Template** limbo)
{
    const TemplateType* record = TemplateType::Type_Record(type);
    if (!record) return false;
    Template* made = new Template(record);
    // operator new is noexcept, so when it returns null the constructor is skipped and null
    // arrives here.
    if (!made) return false;
    if (cell == -1) {
        if (limbo) *limbo = made;
        return true;
    }
    made->Put_On_Map(Cell_Coord(cell), 0);
    // Stamped or refused, the template is done with: the one slot is free
    // for the next.
    delete made;
    return true;
}

// Writes the block into the cells for MARK_DOWN; other marks change no type or icon and just
// refresh the cells covered.
bool Template::Mark_Area(MarkType mark)
{
    // Tested before the base class is called, so a template without images is refused before the
    // base class marks anything.
    if (!Class || !Class->ImageData || !Class->Icon_Map()) return false;
    if (!GameObject::Mark_Area(mark)) return false;
    const uint8_t* map = Class->Icon_Map();
    // The cell number is row x 64 + column, so the low 6 bits are the column. Cell 130 is row 2,
    // column 2, and the block's row 1, column 1 lands on 130 + 64 + 1 = 195. With an origin in
    // column 62, a block 3 wide loses its third column, since 62 + 2 is past 63.
    const int origin = Coord_Cell(Coord);
    const int column = origin & 63;
    for (int r = 0; r < Class->Height; ++r) {
        for (int c = 0; c < Class->Width; ++c) {
            // A block reaching past the right edge does not run on into the next row.
            if (column + c > 63) continue;
            const int icon = r * Class->Width + c;
            const int cell = origin + r * 64 + c;
            // A position without an icon is a hole: the cell below keeps what it had. Footprint
            // leaves out the same positions.
            if (!MapScreen.In_Map(cell) || map[icon] == ICON_NONE) continue;
            MapCell& here = MapScreen[cell];
            if (mark == MARK_DOWN) {
                // Clear ground is stored as the absence of a template, so placing the clear type
                // erases what an earlier stamp left in the cell.
                if (Class->Type == TEMPLATE_CLEAR) {
                    here.TType = TEMPLATE_NONE;
                    here.TIcon = 0;
                } else {
                    here.TType = Class->Type;
                    here.TIcon = uint8_t(icon);
                }
            }
            // These follow the stamp so that they work with the cell's new type and icon.
            here.Redraw_Objects(false);
            here.Recompute_Land();
        }
    }
    if (mark == MARK_DOWN) {
        // The template's work is done: it leaves the map as its destruction
        // would, and its creator gives the slot back.
        Lift_Off_Map();
        ActiveFlags &= ~uint32_t(IS_ACTIVE);
    }
    return true;
}

void Template::Init() { Templates.Release_All(); }

// Each entry has a cell number as its key and a template name as its value. The types must be
// initialised and the theater's images loaded before this runs: without the first no name is
// found, and without the second nothing is stamped.
void Template::Read_INI(const char* text)
{
    if (!text) return;
    // The key names are part of the text, so a buffer of its length holds them; the two extra
    // bytes leave room for the closing nulls.
    std::vector<char> keys(std::strlen(text) + 2, '\0');
    // With no key given, the call lists the section's key names, each ended by a null. The loop
    // steps from one to the next and stops at an empty one.
    Get_Ini_String("TEMPLATE", nullptr, "", keys.data(), int32_t(keys.size()), text);
    for (const char* key = keys.data(); *key; key += std::strlen(key) + 1) {
        char* end = nullptr;
        const long cell = std::strtol(key, &end, 10);
        // Only cells of the grid: -1 would leave a template in limbo.
        if (end == key || cell < 0 || cell >= MAP_CELL_TOTAL) continue;
        char value[128];
        Get_Ini_String("TEMPLATE", key, "", value, 127, text);
        // Cuts the value at the first comma or line end, so a value of S01,5 is looked up as S01.
        value[std::strcspn(value, ",\r\n")] = '\0';
        const int type = TemplateType::From_Name(value);
        if (type == 255) continue;
        Create(type, CellIndex(cell));
    }
}

// Puts the type number in the pointer field, with 255 for no type, because an address means
// nothing in another run. Class must not be followed again until Unswizzle_Pointers has run.
void Template::Swizzle_Pointers()
{
    GameObject::Swizzle_Pointers();
    Class = reinterpret_cast<const TemplateType*>(uintptr_t(Class ? Class->Type : 255));
}

void Template::Unswizzle_Pointers()
{
    GameObject::Unswizzle_Pointers();
    // The field holds a number here, not an address. Type_Record turns it back into a pointer, and
    // 255 becomes null again; the type records must exist by then.
    Class = TemplateType::Type_Record(int(reinterpret_cast<uintptr_t>(Class)));
}

void Template::Save_Image(uint8_t* bytes) const { Put_Typed_Image(*this, bytes); }

bool Template::Load_Image(const uint8_t* bytes) { return Get_Typed_Image(*this, bytes); }
