/*
 * Writes craters, scorch marks and building foundations into the map's cells, using an object only
 * for the moment of writing. Create leaves the owner and the aimed point in two file-wide
 * variables and puts the object on the map; Mark_Area reads them, marks the cells and lifts the
 * object off, and Create deletes it. Init_Types has to run first, because every lookup by number
 * or name answers from the table it fills. The scenario reader takes the same path and afterwards
 * sets the cell's stored stage.
 */
#include "code/world/smudge.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "code/interface/mouse.h"
#include "code/shell/globals.h"
#include "code/shell/ini.h"
#include "code/shell/shapes.h"
#include "code/world/coord.h"
#include "code/world/template.h"
#include "library/misc.h"
#include "library/video/shapecache.h"

uint8_t SmudgePendingOwner = OWNER_NONE;

namespace {

struct SmudgeRow {
    const char* Name;
    int16_t Text;
    uint8_t Width;
    uint8_t Height;
    uint8_t Flags;
};

constexpr uint8_t CRATER = SmudgeType::IS_CRATER, BIB = SmudgeType::IS_BIB;

// The row's index is the type number kept in the cells, so the order of the rows must not change.
const SmudgeRow Rows[SMUDGE_TYPE_COUNT] = {
    {"CR1", 70, 1, 1, CRATER}, {"CR2", 70, 1, 1, CRATER}, {"CR3", 70, 1, 1, CRATER}, {"CR4", 70, 1, 1, CRATER},
    {"CR5", 70, 1, 1, CRATER}, {"CR6", 70, 1, 1, CRATER}, {"SC1", 71, 1, 1, 0},      {"SC2", 71, 1, 1, 0},
    {"SC3", 71, 1, 1, 0},      {"SC4", 71, 1, 1, 0},      {"SC5", 71, 1, 1, 0},      {"SC6", 71, 1, 1, 0},
    {"BIB1", 228, 4, 2, BIB},  {"BIB2", 228, 3, 2, BIB},  {"BIB3", 228, 2, 2, BIB},
};

constexpr int CRATER_DEPTH_MAX = 4;

SmudgeType* Types[SMUDGE_TYPE_COUNT];
int LoadedTheater = -1;

// Where the smudge being put down was aimed, inside its cell: a crater's
// type comes from the spot of that point.
Coord PendingPoint = 0;

// The cell i columns right and j rows down of the origin; -1 past the
// grid or past the right edge.
int Block_Cell(int origin, int i, int j)
{
    // Without this test a block starting at column 62 would run on from column 63 into column 0 of
    // the next row.
    if ((origin & 63) + i > 63) return -1;
    const int cell = origin + j * 64 + i;
    return cell >= 0 && cell < MAP_CELL_TOTAL && cell < MapScreen.Count() ? cell : -1;
}

}  // namespace

SmudgeType::SmudgeType(uint8_t type, const char* name, int32_t text, int32_t width, int32_t height, uint8_t flags)
    : ObjectType(false, false, false, true, false, false, false, false, text, name, 0, 0),
      Type(type),
      Width(width),
      Height(height),
      Flags(flags)
{
}

void SmudgeType::Init_Types()
{
    for (int i = 0; i < SMUDGE_TYPE_COUNT; ++i) {
        if (!Types[i]) {
            const SmudgeRow& row = Rows[i];
            Types[i] = new SmudgeType(uint8_t(i), row.Name, row.Text, row.Width, row.Height, row.Flags);
        }
        SmudgeIsFoundation[i] = Types[i]->Is_Bib();
    }
}

const SmudgeType* SmudgeType::Type_Record(int id)
{
    // A negative id turns into a huge unsigned number, so one comparison refuses both ends. The
    // answer is also null before Init_Types.
    return uint32_t(id) < uint32_t(SMUDGE_TYPE_COUNT) ? Types[id] : nullptr;
}

int SmudgeType::From_Name(const char* name)
{
    if (!name) return 255;
    for (int i = 0; i < SMUDGE_TYPE_COUNT; ++i) {
        if (Types[i] && Compare_No_Case(Types[i]->IniName, name) == 0) return i;
    }
    return 255;
}

void SmudgeType::Load_Theater_Images(int theater)
{
    if (theater == LoadedTheater) return;
    // Noted before loading, so a second call for the same theater does nothing even if some shapes
    // came back null. Draw_At skips types without an image.
    LoadedTheater = theater;
    const char* extension = Theater_Extension(theater);
    for (SmudgeType* type : Types) {
        if (!type) continue;
        type->ImageData = nullptr;
        if (!extension) continue;
        char name[16];
        std::snprintf(name, sizeof name, "%s.%s", type->IniName, extension);
        type->ImageData = Fetch_Shape(name);
    }
}

void SmudgeType::Draw_At(int x, int y, int frame) const
{
    if (!ImageData) return;
    TheaterShapeMode = 1;
    Draw_Shape(ImageData, frame, x, y, 2, 0x10, nullptr, nullptr);
    TheaterShapeMode = 0;
}

const CellIndex* SmudgeType::Footprint(bool) const
{
    // One list is shared by all calls, so a caller must be done with it before the next call.
    // BIB1, the largest at 4 by 2, gives 0, 1, 2, 3, 64, 65, 66, 67 and the end mark, which fills
    // it exactly.
    static CellIndex list[4 * 2 + 1];
    int used = 0;
    for (int j = 0; j < Height; ++j) {
        for (int i = 0; i < Width && used < 8; ++i) list[used++] = CellIndex(i + j * 64);
    }
    list[used] = CELL_LIST_END;
    return list;
}

bool SmudgeType::Spawn_At(CellIndex cell, HouseTypeId house) const
{
    if (cell < 0 || cell >= MAP_CELL_TOTAL) return false;
    return Smudge::Create(Type, Cell_Coord(cell), house == HOUSE_NONE ? OWNER_NONE : uint8_t(house));
}

GameObject* SmudgeType::Make_Instance(HouseTypeId) const
{
    Smudge* made = nullptr;
    Smudge::Create(Type, COORD_NONE, OWNER_NONE, &made);
    return made;
}

// -------------------------------------------------------------------- Smudge

void* Smudge::operator new(size_t) noexcept { return Take_Object_Slot(Smudges); }
void Smudge::operator delete(void* pointer) { Smudges.Release_Object(pointer); }

Smudge::Smudge(const SmudgeType* type) : Class(type) {}

Smudge::~Smudge()
{
    // Map work is done only while the game is active and the object is on the map; Init relies on
    // the first condition.
    if (GameActive && Class && !In_Limbo()) Lift_Off_Map();
}

bool Smudge::Create(int type, ::Coord coord, uint8_t house, Smudge** limbo)
{
    const SmudgeType* record = SmudgeType::Type_Record(type);
    if (!record) return false;
    // The class's operator new is noexcept, so a null slot skips the constructor and arrives here
    // as null.
    Smudge* made = new Smudge(record);
    if (!made) return false;
    if (coord == COORD_NONE) {
        if (limbo) *limbo = made;
        return true;
    }
    SmudgePendingOwner = house;
    PendingPoint = coord;
    // The result is not looked at: true from Create means that a slot was found, not that a cell
    // took the mark.
    made->Put_On_Map(coord, 0);
    SmudgePendingOwner = OWNER_NONE;
    delete made;
    return true;
}

void Smudge::Init()
{
    const int32_t active = GameActive;
    // With the game inactive the destructor leaves the map alone, so clearing the heap does not
    // touch the cells. The former value is put back afterwards.
    GameActive = 0;
    while (Smudges.Count() > 0) delete Smudges[0];
    GameActive = active;
}

bool Smudge::Mark_Area(MarkType mark)
{
    if (!GameObject::Mark_Area(mark)) return false;
    // Other marks end with the base class's work; the smudge in the cells is changed only by
    // putting down.
    if (mark != MARK_DOWN) return true;
    const int origin = Coord_Cell(Coord);
    for (int j = 0; j < Class->Height; ++j) {
        for (int i = 0; i < Class->Width; ++i) {
            const int cell = Block_Cell(origin, i, j);
            if (cell < 0) continue;
            MapCell& here = MapScreen[cell];
            if (Class->Is_Bib()) {
                // A bib replaces whatever smudge the cell had and does not ask whether the cell is
                // clear to build on.
                here.Smudge = Class->Type;
                // The cell's place inside the block, row by row: in BIB1, column 2 of row 1 gives
                // 1 * 4 + 2 = 6.
                here.SmudgeData = uint8_t(j * Class->Width + i);
                here.Owner = SmudgePendingOwner;
            } else if (here.Is_Clear_To_Build()) {
                const SmudgeType* old = SmudgeType::Type_Record(here.Smudge);
                if (Class->Is_Crater() && old && old->Is_Crater()) {
                    // A crater on a crater keeps the old type and deepens it, from 0 up to 4,
                    // where it stays. A scorch mark on any smudge changes nothing.
                    if (here.SmudgeData < CRATER_DEPTH_MAX) ++here.SmudgeData;
                } else if (here.Smudge == SMUDGE_NONE) {
                    // For a crater the requested type only says that it is one; the number written
                    // comes from the aimed point. Scorch marks keep their own type.
                    here.Smudge = Class->Is_Crater() ? uint8_t(MapCell::Spot_Number(PendingPoint)) : Class->Type;
                    here.SmudgeData = 0;
                }
            }
            here.Redraw_Objects(false);
        }
    }
    // The marks stay in the cells; the object leaves as its destruction
    // would, and its creator gives the slot back.
    Lift_Off_Map();
    ActiveFlags &= ~uint32_t(IS_ACTIVE);
    return true;
}

void Smudge::Disown(CellIndex cell, int type)
{
    const SmudgeType* record = SmudgeType::Type_Record(type);
    // Only bibs are taken up. The cells are not compared with the type, so the caller must pass
    // the origin and type the foundation was laid with.
    if (!record || !record->Is_Bib()) return;
    for (int j = 0; j < record->Height; ++j) {
        for (int i = 0; i < record->Width; ++i) {
            const int at = Block_Cell(cell, i, j);
            if (at < 0) continue;
            MapCell& here = MapScreen[at];
            // A cell with a wall is skipped whole, so it keeps its owner as well as its bib.
            if (here.Overlay != OVERLAY_NONE && Overlay_Is_Wall(here.Overlay)) continue;
            here.Smudge = SMUDGE_NONE;
            here.SmudgeData = 0;
            here.Owner = OWNER_NONE;
            here.Redraw_Objects(false);
        }
    }
}

void Smudge::Read_INI(const char* text)
{
    if (!text) return;
    // With a null key the call lists the section's keys, each ended by a zero and the list by an
    // empty one. The keys are part of the text, so its length plus two is room enough.
    std::vector<char> keys(std::strlen(text) + 2, '\0');
    Get_Ini_String("SMUDGE", nullptr, "", keys.data(), int32_t(keys.size()), text);
    for (const char* key = keys.data(); *key; key += std::strlen(key) + 1) {
        char value[128];
        Get_Ini_String("SMUDGE", key, "", value, int32_t(sizeof value), text);
        // The value is split in place: "SC1,1234,0" becomes type, cell and stage. The stage may be
        // missing and then counts as 0.
        char* fields[3] = {value, nullptr, nullptr};
        for (int f = 1; f < 3; ++f) {
            char* comma = fields[f - 1] ? std::strchr(fields[f - 1], ',') : nullptr;
            if (!comma) break;
            *comma = '\0';
            fields[f] = comma + 1;
        }
        const int type = SmudgeType::From_Name(fields[0]);
        if (type == 255 || !fields[1]) continue;
        char* end = nullptr;
        const long cell = std::strtol(fields[1], &end, 10);
        // A field without digits is refused here; strtol alone would turn it into cell 0.
        if (end == fields[1] || cell < 0 || cell >= MAP_CELL_TOTAL) continue;
        const long data = fields[2] ? std::strtol(fields[2], nullptr, 10) : 0;
        Create(type, Cell_Coord(CellIndex(cell)), OWNER_NONE);
        MapCell& here = MapScreen[int(cell)];
        // The stage is set only if the cell now bears the very type asked for, which a crater's
        // aimed point may have changed. A 0 leaves what Create wrote.
        if (here.Smudge == type && data != 0) here.SmudgeData = uint8_t(data);
    }
}

void Smudge::Swizzle_Pointers()
{
    GameObject::Swizzle_Pointers();
    // From here until Unswizzle_Pointers the pointer field holds a type number, 255 for none, and
    // must not be followed.
    Class = reinterpret_cast<const SmudgeType*>(uintptr_t(Class ? Class->Type : 255));
}

void Smudge::Unswizzle_Pointers()
{
    GameObject::Unswizzle_Pointers();
    // 255 lies outside the table, so a missing type comes back as null.
    Class = SmudgeType::Type_Record(int(reinterpret_cast<uintptr_t>(Class)));
}

void Smudge::Save_Image(uint8_t* bytes) const { Put_Typed_Image(*this, bytes); }

bool Smudge::Load_Image(const uint8_t* bytes) { return Get_Typed_Image(*this, bytes); }
