/*
 * Keeps the table of overlay types with their images, and writes overlays into map cells. An
 * Overlay object is only a carrier: Create makes one and puts it on the map, Mark_Area passes its
 * type and cell to Write_Overlay and lifts it off, and Create deletes it. The owning house travels
 * beside it in OverlayPendingOwner. Init_Types must run first, since until then Type_Record
 * answers null and both Create and Write_Overlay refuse.
 */
#include "code/world/overlay.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "code/interface/mouse.h"
#include "code/shell/globals.h"
#include "code/shell/ini.h"
#include "code/shell/shapes.h"
#include "code/world/coord.h"
#include "code/world/logic.h"
#include "code/world/template.h"
#include "library/misc.h"
#include "library/video/shape.h"
#include "library/video/shapecache.h"
#include "library/video/shapedraw.h"

// Tested only in the last branch of Write_Overlay, so roads as well as walls go down whatever it
// says.
bool SuppressNonWallOverlays = false;
uint8_t OverlayPendingOwner = OWNER_NONE;

namespace {

struct OverlayRow {
    const char* Name;
    int16_t Text;
    uint8_t Land;
    uint8_t DamageLevels;
    uint8_t Strength;
    uint8_t Flags;
};

constexpr uint8_t F_THEATER = OVERLAY_THEATER_IMAGE, F_WALL = OVERLAY_IS_WALL, F_LOW = OVERLAY_BLOCKS_LOW_SHOTS,
                  F_DAVEZOZO = OVERLAY_IS_DAVEZOZO, F_WOOD = OVERLAY_IS_WOODEN, F_CRATE = OVERLAY_IS_CRATE,
                  F_MARKED = OVERLAY_MARKED;

// A row's position is its type id, which saved images, Is_Crushable_Type and the OVERLAY_ numbers
// rely on: ROAD must stay at 18, SQUISH at 19 and FPLS at 27. Moving or inserting a row breaks
// them all.
const OverlayRow Rows[OVERLAY_TYPE_COUNT] = {
    {"CONC", 163, 1, 0, 0, F_MARKED},
    {"SBAG", 166, 4, 1, 20, F_WALL | F_MARKED},
    {"CYCL", 167, 4, 2, 10, F_WALL | F_MARKED},
    {"BRIK", 168, 4, 3, 70, F_WALL | F_LOW | F_MARKED},
    {"BARB", 169, 4, 1, 2, F_WALL | F_MARKED},
    {"WOOD", 170, 4, 1, 2, F_WALL | F_WOOD | F_MARKED},
    {"TI1", 66, 5, 0, 0, F_THEATER | F_DAVEZOZO | F_MARKED},
    {"TI2", 66, 5, 0, 0, F_THEATER | F_DAVEZOZO | F_MARKED},
    {"TI3", 66, 5, 0, 0, F_THEATER | F_DAVEZOZO | F_MARKED},
    {"TI4", 66, 5, 0, 0, F_THEATER | F_DAVEZOZO | F_MARKED},
    {"TI5", 66, 5, 0, 0, F_THEATER | F_DAVEZOZO | F_MARKED},
    {"TI6", 66, 5, 0, 0, F_THEATER | F_DAVEZOZO | F_MARKED},
    {"TI7", 66, 5, 0, 0, F_THEATER | F_DAVEZOZO | F_MARKED},
    {"TI8", 66, 5, 0, 0, F_THEATER | F_DAVEZOZO | F_MARKED},
    {"TI9", 66, 5, 0, 0, F_THEATER | F_DAVEZOZO | F_MARKED},
    {"TI10", 66, 5, 0, 0, F_THEATER | F_DAVEZOZO | F_MARKED},
    {"TI11", 66, 5, 0, 0, F_THEATER | F_DAVEZOZO | F_MARKED},
    {"TI12", 66, 5, 0, 0, F_THEATER | F_DAVEZOZO | F_MARKED},
    {"ROAD", 163, 1, 0, 0, F_MARKED},
    {"SQUISH", 69, 0, 0, 0, 0},
    {"V12", 129, 3, 0, 0, F_THEATER},
    {"V13", 130, 3, 0, 0, F_THEATER},
    {"V14", 131, 3, 0, 0, F_THEATER},
    {"V15", 132, 3, 0, 0, F_THEATER},
    {"V16", 133, 3, 0, 0, F_THEATER},
    {"V17", 134, 3, 0, 0, F_THEATER},
    {"V18", 135, 3, 0, 0, F_THEATER},
    {"FPLS", 240, 0, 0, 0, F_MARKED},
    {"WCRATE", 239, 0, 0, 0, F_CRATE},
    {"SCRATE", 238, 0, 0, 0, F_CRATE},
};

OverlayType* Types[OVERLAY_TYPE_COUNT];
// No theater yet, so that a first call for theater 0 still loads.
int LoadedTheater = -1;

bool In_Grid(int cell) { return cell >= 0 && cell < MAP_CELL_TOTAL && cell < MapScreen.Count(); }

// By row these are CYCL, BARB, WOOD and V12 to V18. The other two walls, SBAG and BRIK, are not
// crushable.
bool Is_Crushable_Type(int id) { return id == 2 || id == 4 || id == 5 || (id >= 20 && id <= 26); }

}  // namespace

// Rules repeats four of the fields for readers that go through OverlayTypeRules. It is a copy, so
// a later change to a field must be made in both places.
OverlayType::OverlayType(uint8_t type, const char* name, int32_t text, uint8_t land, int32_t damage_levels,
                         int32_t strength, uint8_t flags, bool crushable, bool legal_target)
    : ObjectType(false, false, crushable, true, false, legal_target, false, false, text, name, 0, 0),
      Type(type),
      Land(land),
      DamageLevels(damage_levels),
      Strength(strength),
      Flags(flags),
      RadarTiles(nullptr),
      RadarFrames(0),
      Rules{land, uint8_t(damage_levels), strength, flags}
{
}

// May be called again: records that exist are kept, and only the rule pointers are set anew.
void OverlayType::Init_Types()
{
    for (int i = 0; i < OVERLAY_TYPE_COUNT; ++i) {
        if (!Types[i]) {
            const OverlayRow& row = Rows[i];
            Types[i] = new OverlayType(uint8_t(i), row.Name, row.Text, row.Land, row.DamageLevels, row.Strength,
                                       row.Flags, Is_Crushable_Type(i), (row.Flags & F_WALL) != 0);
        }
        OverlayTypeRules[i] = &Types[i]->Rules;
    }
}

const OverlayType* OverlayType::Type_Record(int id)
{
    // The unsigned compare turns away negative ids as well, since -1 becomes 4294967295.
    return uint32_t(id) < uint32_t(OVERLAY_TYPE_COUNT) ? Types[id] : nullptr;
}

int OverlayType::From_Name(const char* name)
{
    if (!name) return 255;
    for (int i = 0; i < OVERLAY_TYPE_COUNT; ++i) {
        if (Types[i] && Compare_No_Case(Types[i]->IniName, name) == 0) return i;
    }
    return 255;
}

void OverlayType::Load_Theater_Images(int theater)
{
    // The theater is noted before anything loads, so an image that was not found is not looked for
    // again until another theater is asked for.
    if (theater == LoadedTheater) return;
    LoadedTheater = theater;
    const char* extension = Theater_Extension(theater);
    for (OverlayType* type : Types) {
        if (!type) continue;
        // The image is only borrowed and is simply dropped, while the radar tiles belong to the
        // type and are freed. Both are cleared before the load, so a type whose image is missing
        // keeps nothing from the last theater.
        type->ImageData = nullptr;
        delete[] type->RadarTiles;
        type->RadarTiles = nullptr;
        type->RadarFrames = 0;
        if (type->Is_Theater_Image() && !extension) continue;
        char name[16];
        std::snprintf(name, sizeof name, "%s.%s", type->IniName, type->Is_Theater_Image() ? extension : "SHP");
        const void* image = Fetch_Shape(name);
        if (!image) continue;
        type->ImageData = image;
        // A global that the shape code reads. It is set for this one call and put back to 0, or
        // later shapes would be handled as theater images.
        TheaterShapeMode = type->Is_Theater_Image() ? 1 : 0;
        type->RadarTiles = Make_Radar_Tile(image, 0, -1, 3);
        TheaterShapeMode = 0;
        if (type->RadarTiles) type->RadarFrames = Get_Shape_File_Count(image);
    }
}

void OverlayType::Draw_At(int x, int y, int frame) const
{
    if (!ImageData) return;
    TheaterShapeMode = Is_Theater_Image() ? 1 : 0;
    Draw_Shape(ImageData, frame, x + 12, y + 12, 2, SHAPE_CENTER | SHAPE_TRANSLUCENT, nullptr, ShapeTranslucencyTable);
    TheaterShapeMode = 0;
}

// The block holds no frame count: the image's is what bounds the frame.
const uint8_t* OverlayType::Radar_Tile(int frame) const
{
    if (!RadarTiles || frame < 0 || frame >= RadarFrames) return nullptr;
    const int64_t size = Radar_Tile_Size(RadarTiles, RadarFrames, 3);
    // The block is 2 bytes and then 9 for each frame. Frame 2 starts at 2 + 18 = 20 and needs a
    // block of at least 29 bytes. The sum is done in 64 bits so that a large frame cannot overflow
    // it.
    if (2 + int64_t(frame) * 9 + 9 > size) return nullptr;
    return RadarTiles + 2 + frame * 9;
}

// True means that the type exists and a slot was free, not that the cell took the overlay.
bool OverlayType::Spawn_At(CellIndex cell, HouseTypeId house) const
{
    return Overlay::Create(Type, cell, house == HOUSE_NONE ? OWNER_NONE : uint8_t(house));
}

// The object comes back in limbo and is the caller's to place or delete; null if none could be
// made.
GameObject* OverlayType::Make_Instance(HouseTypeId) const
{
    Overlay* made = nullptr;
    Overlay::Create(Type, -1, OWNER_NONE, &made);
    return made;
}

// False comes back for an unknown type, a cell off the map or a refused wall. A road or other
// overlay that the cell cannot take changes nothing there and still answers true.
bool Write_Overlay(uint8_t type, CellIndex cell)
{
    const OverlayType* record = OverlayType::Type_Record(type);
    if (!record || !In_Grid(cell)) return false;
    MapCell& here = MapScreen[cell];
    bool written = true;

    if (type == OVERLAY_ROAD) {
        // Worked out before the cell is changed, because the new data depends on it. The first
        // road on a clear cell gets data 0, a second raises it to 1, and a third finds data 1 and
        // does nothing.
        const bool road = here.Overlay == OVERLAY_ROAD && here.OverlayData == 0;
        if ((here.Overlay == OVERLAY_NONE && here.Is_Clear_To_Build()) || road) {
            here.OverlayData = road ? 1 : 0;
            here.Overlay = OVERLAY_ROAD;
            here.Redraw_Objects(false);
        }
    } else if (record->Is_Wall()) {
        if (!here.Is_Clear_To_Build() || here.Overlay == OVERLAY_FLAG_SPOT) {
            written = false;
        } else {
            here.Overlay = type;
            here.OverlayData = 0;
            here.Redraw_Objects(false);
            here.Refresh_Wall_Shapes();
            // With no pending owner the cell keeps the one it had.
            if (OverlayPendingOwner != OWNER_NONE) here.Owner = OverlayPendingOwner;
        }
    } else if ((here.Overlay == OVERLAY_NONE || here.Overlay == OVERLAY_SQUISH) &&
               !(here.OccupyFlags & OCCUPY_TERRAIN) && !here.Terrain_Here() &&
               LandTypes[here.Land < LAND_COUNT ? here.Land : uint8_t(LAND_CLEAR)].Buildable) {
        if (record->Is_Crate()) ++CrateCount;
        // SQUISH is never written here, and a cell that holds it counts as empty for the overlays
        // of this branch.
        const bool put = !SuppressNonWallOverlays && type != OVERLAY_SQUISH;
        if (put) {
            here.Overlay = type;
            here.OverlayData = 0;
        }
        here.Redraw_Objects(false);
        if (put && record->Land == LAND_DAVEZOZO) {
            here.OverlayData = 1;
            here.Change_Davezozo(false);
        }
        if (put && type == OVERLAY_CONCRETE) {
            here.Smudge = SMUDGE_NONE;
            here.SmudgeData = 0;
            here.Refresh_Concrete_Shape();
            // Concrete is laid two cells wide: an even column pairs with the
            // cell to its right, an odd one with the cell to its left.
            const int pair = (cell & 1) ? cell - 1 : cell + 1;
            // The recursion stops after one step because this cell already holds its concrete.
            // Cell 130 writes 131, whose own pair is 130, no longer empty. A pair that cannot be
            // built on is refused quietly.
            if (In_Grid(pair) && MapScreen[pair].Overlay == OVERLAY_NONE) Write_Overlay(OVERLAY_CONCRETE, CellIndex(pair));
            // A neighbour's shape may change with the new concrete. The pair is already down by
            // now, and its own pass through this loop has refreshed this cell from the other side.
            for (int direction : {DIR_N, DIR_E, DIR_S, DIR_W}) {
                MapCell& next = here.Neighbour_Cell(direction);
                if (&next != &here) next.Refresh_Concrete_Shape();
            }
        }
    }
    here.Recompute_Land();
    return written;
}

// ------------------------------------------------------------------- Overlay

void* Overlay::operator new(size_t) noexcept { return Take_Object_Slot(Overlays); }
void Overlay::operator delete(void* pointer) { Overlays.Release_Object(pointer); }

Overlay::Overlay(const OverlayType* type) : Class(type) {}

// An overlay in limbo has nothing to lift. Init clears GameActive so that its deletions skip this
// step.
Overlay::~Overlay()
{
    if (GameActive && Class && !In_Limbo()) Lift_Off_Map();
}

bool Overlay::Create(int type, CellIndex cell, uint8_t house, Overlay** limbo)
{
    const OverlayType* record = OverlayType::Type_Record(type);
    if (!record) return false;
    Overlay* made = new Overlay(record);
    // The class's operator new is noexcept, so a full heap gives null here and the constructor is
    // not run.
    if (!made) return false;
    if (cell == -1) {
        if (limbo) *limbo = made;
        return true;
    }
    // Put_On_Map has no argument for the house, so it is left here for the wall branch of
    // Write_Overlay. It must be reset at once, or the next wall written without a house would take
    // this owner.
    OverlayPendingOwner = house;
    made->Put_On_Map(Cell_Coord(cell), 0);
    OverlayPendingOwner = OWNER_NONE;
    // Written or refused, the overlay is done with.
    delete made;
    return true;
}

void Overlay::Init()
{
    const int32_t active = GameActive;
    // The loop relies on each deletion taking its object out of the heap. The old value is put
    // back afterwards, whatever it was.
    GameActive = 0;
    while (Overlays.Count() > 0) delete Overlays[0];
    GameActive = active;
}

bool Overlay::Mark_Area(MarkType mark)
{
    if (!GameObject::Mark_Area(mark)) return false;
    if (mark != MARK_DOWN) return true;
    // Must come before the lift, while the object still stands at its coordinate. The object is
    // not deleted here, because Create still holds it and deletes it.
    const bool written = Write_Overlay(Class->Type, Coord_Cell(Coord));
    // The overlay lives on in the cell; the object leaves as its
    // destruction would, and its creator gives the slot back.
    Lift_Off_Map();
    ActiveFlags &= ~uint32_t(IS_ACTIVE);
    return written;
}

void Overlay::Draw_At(int x, int y, int) { Class->Draw_At(x, y, 0); }

void Overlay::Read_INI(const char* text)
{
    if (!text) return;
    // The key names are listed one after another, each ended by a zero, with an empty one last.
    // They come out of the text itself, so its length plus two is room enough.
    std::vector<char> keys(std::strlen(text) + 2, '\0');
    Get_Ini_String("OVERLAY", nullptr, "", keys.data(), int32_t(keys.size()), text);
    for (const char* key = keys.data(); *key; key += std::strlen(key) + 1) {
        char* end = nullptr;
        const long cell = std::strtol(key, &end, 10);
        // Skips a key that does not start with a number and cells outside 64 to 4032. The range
        // also makes the later cast to CellIndex lossless.
        if (end == key || cell < 64 || cell > 4032) continue;
        char value[128];
        Get_Ini_String("OVERLAY", key, "", value, int32_t(sizeof value), text);
        // Only the part before a comma or line end is the name: "TI1,x" is looked up as TI1.
        value[std::strcspn(value, ",\r\n")] = '\0';
        const int type = OverlayType::From_Name(value);
        if (type == 255) continue;
        if (GameType != 0 && Types[type]->Is_Crate()) continue;
        Create(type, CellIndex(cell), OWNER_NONE);
    }
}

void Overlay::Swizzle_Pointers()
{
    GameObject::Swizzle_Pointers();
    // A null type is coded 255 because 0 is the id of CONC. Until the unswizzle Class is a number
    // and must not be followed.
    Class = reinterpret_cast<const OverlayType*>(uintptr_t(Class ? Class->Type : 255));
}

void Overlay::Unswizzle_Pointers()
{
    GameObject::Unswizzle_Pointers();
    // An id with no record, 255 among them, comes back as null.
    Class = OverlayType::Type_Record(int(reinterpret_cast<uintptr_t>(Class)));
}

void Overlay::Save_Image(uint8_t* bytes) const { Put_Typed_Image(*this, bytes); }

// Class still holds the id afterwards, so Unswizzle_Pointers has to run before the type is used.
// An overlay saved without a type has code 255 and is refused.
bool Overlay::Load_Image(const uint8_t* bytes) { return Get_Typed_Image(*this, bytes); }
