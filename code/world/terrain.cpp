/*
 * Builds the table of terrain types and runs the trees, rocks and seeders placed from it.
 * Init_Types has to fill the table before theater images are loaded or objects made, because both
 * work on its records. An object then lives through Frame_Update, where one stage counter serves
 * both the crumbling of destroyed terrain and the growth and bursts of seeders, with TerrainBits
 * telling which is under way. Damage by fire leads through Ignite to Burn_Out, other fatal damage
 * straight to Start_Crumbling, and crumbling ends with the object deleting itself. For saving, the
 * type pointer is exchanged for its id and looked up again afterwards.
 */
#include "code/world/terrain.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "code/interface/mouse.h"
#include "code/shell/globals.h"
#include "code/shell/ini.h"
#include "code/shell/pending.h"
#include "code/shell/shapes.h"
#include "code/world/anim.h"
#include "code/world/cell.h"
#include "code/world/coord.h"
#include "code/world/target.h"
#include "code/world/template.h"
#include "code/world/trigger.h"
#include "code/world/warhead.h"
#include "code/shell/options.h"
#include "library/misc.h"
#include "library/random.h"
#include "library/video/shape.h"
#include "library/video/shapecache.h"


namespace {

// Closes the offset lists below. Offsets are added to the object's own cell on a map 64 cells
// wide, so 1 is the next cell to the right and 64 the one below: 67 is one row down and three
// columns right.
constexpr CellIndex END = CELL_LIST_END;

// The cells each type blocks and the further cells its image covers.
const CellIndex O_0[] = {0, END}, O_1[] = {1, END}, O_64[] = {64, END}, O_65[] = {65, END};
const CellIndex O_0_1[] = {0, 1, END}, O_0_65[] = {0, 65, END}, O_64_65[] = {64, 65, END};
const CellIndex O_0_1_65[] = {0, 1, 65, END}, O_0_1_66[] = {0, 1, 66, END}, O_0_2_66[] = {0, 2, 66, END};
const CellIndex O_2[] = {2, END}, O_4[] = {4, END}, O_1_64_65[] = {1, 64, 65, END};
const CellIndex O_0_1_64_65[] = {0, 1, 64, 65, END}, O_64_65_66[] = {64, 65, 66, END};
const CellIndex O_0_1_2_64_66[] = {0, 1, 2, 64, 66, END}, O_0_1_2_66[] = {0, 1, 2, 66, END};
const CellIndex O_64_65_66_128[] = {64, 65, 66, 128, END}, O_0_1_2_67_129_130[] = {0, 1, 2, 67, 129, 130, END};
const CellIndex O_2_64_65_66_129_130[] = {2, 64, 65, 66, 129, 130, END};
const CellIndex O_0_1_67_128_131[] = {0, 1, 67, 128, 131, END}, O_0_1_2_3[] = {0, 1, 2, 3, END};

struct TerrainRow {
    const char* Name;
    uint8_t Theater;
    int16_t X, Y;
    bool Flammable;
    bool Immune;
    int16_t Text;
    uint16_t Strength;
    uint8_t Armor;
    const CellIndex* Occupy;
    const CellIndex* Overlap;
};

// The position of a row is its type id, and Init_Types picks trees and seeders by that position,
// so rows can't be moved or inserted freely. Theater is a mask: 12 is 4 + 8, temperate and winter,
// and 13 adds desert. X and Y lead from the object's coordinate to its centre in leptons, 256 to a
// cell: T18's 352, 426 falls in column 1, row 1, which is offset 65, the cell it blocks.
const TerrainRow Rows[TERRAIN_TYPE_COUNT] = {
    {"T01", 12, 117, 437, true, false, 38, 600, 1, O_64, O_0_65},
    {"T02", 12, 117, 469, true, false, 38, 600, 1, O_64, O_0_65},
    {"T03", 12, 128, 480, true, false, 38, 600, 1, O_64, O_0_65},
    {"T04", 1, 85, 96, true, false, 38, 600, 1, O_0, nullptr},
    {"T05", 12, 160, 437, true, false, 38, 600, 1, O_64, O_0_65},
    {"T06", 12, 170, 394, true, false, 38, 600, 1, O_64, O_0_65},
    {"T07", 12, 160, 437, true, false, 38, 600, 1, O_64, O_0_65},
    {"T08", 13, 149, 234, true, false, 38, 600, 1, O_0, O_1},
    {"T09", 1, 117, 234, true, false, 38, 600, 1, O_0, O_1},
    {"T10", 12, 266, 458, true, false, 38, 600, 1, O_64_65, O_0_1},
    {"T11", 12, 245, 469, true, false, 38, 600, 1, O_64_65, O_0_1},
    {"T12", 12, 149, 384, true, false, 38, 600, 1, O_64, O_0_65},
    {"T13", 12, 202, 426, true, false, 38, 600, 1, O_64, O_0_1_65},
    {"T14", 12, 202, 426, true, false, 38, 600, 1, O_64_65, O_0_1},
    {"T15", 12, 202, 426, true, false, 38, 600, 1, O_64_65, O_0_1},
    {"T16", 12, 138, 384, true, false, 38, 600, 1, O_64, O_0_65},
    {"T17", 12, 192, 469, true, false, 38, 600, 1, O_64, O_0_65},
    {"T18", 1, 352, 426, true, false, 38, 600, 1, O_65, O_0_1_2_64_66},
    {"SPLIT2", 12, 192, 469, false, true, 636, 600, 1, O_64, O_0_1_65},
    {"SPLIT3", 13, 192, 469, false, true, 636, 600, 1, O_64, O_0_1_65},
    {"TC01", 12, 298, 437, false, true, 38, 600, 1, O_64_65, O_0_1_66},
    {"TC02", 12, 405, 437, false, true, 38, 600, 1, O_1_64_65, O_0_2_66},
    {"TC03", 12, 352, 373, false, true, 38, 600, 1, O_0_1_64_65, O_2},
    {"TC04", 12, 469, 522, false, true, 38, 600, 1, O_64_65_66_128, O_0_1_2_67_129_130},
    {"TC05", 12, 522, 618, false, true, 38, 600, 1, O_2_64_65_66_129_130, O_0_1_67_128_131},
    {"ROCK1", 1, 352, 437, false, true, 28, 1000, 3, O_64_65, O_0_1_2_66},
    {"ROCK2", 1, 256, 245, false, true, 28, 1000, 3, O_0_1, O_2},
    {"ROCK3", 1, 213, 416, false, true, 28, 1000, 3, O_64_65, O_0_1_66},
    {"ROCK4", 1, 128, 213, false, true, 28, 1000, 3, O_0, O_1},
    {"ROCK5", 1, 181, 202, false, true, 28, 1000, 3, O_0, O_1},
    {"ROCK6", 1, 298, 426, false, true, 28, 1000, 3, O_64_65_66, O_0_1},
    {"ROCK7", 1, 608, 234, false, true, 28, 1000, 3, O_0_1_2_3, O_4},
};

// Null until Init_Types has run; the loops over the table skip null entries.
TerrainType* Types[TERRAIN_TYPE_COUNT];
// -1 matches no theater, so the first load isn't skipped.
int LoadedTheater = -1;

// Stands in for a null list, so callers can walk to the end mark without testing for null. T04,
// for one, has no overlap list.
const CellIndex NoCells[] = {END};

int Scaled_Delay(int delay) { return Options.Scale_Delay_For_Speed(delay); }

void Make_Anim(int anim, Coord at, int delay, GameObject* attach)
{
    // Create may yield no animation, in which case there is nothing to attach. A null attach
    // leaves the animation free of the object.
    Anim* made = Anim::Create(anim, at, uint8_t(delay));
    if (made && attach) made->Attach_To(attach);
}

// A Coord moved up by some leptons.
Coord Moved_Up(Coord coord, int leptons) { return XY_Coord(Coord_X(coord), Coord_Y(coord) - leptons); }

}  // namespace

// Takes null and objects of other kinds. The kind is tested before the cast, and the type may be
// null on a default object.
bool Terrain_Spawns_Davezozo(const GameObject* object)
{
    if (!object || object->Kind_Of() != ClassKind::Terrain) return false;
    const Terrain* terrain = static_cast<const Terrain*>(object);
    return terrain->Class && (terrain->Class->TerrainFlags & TerrainType::SPAWNS_DAVEZOZO);
}

TerrainType::TerrainType(uint8_t type, const char* name, uint8_t theater, int x, int y, bool flammable, bool immune,
                         int32_t text, uint16_t strength, uint8_t armor, uint8_t flags, const CellIndex* occupy,
                         const CellIndex* overlap)
    : ObjectType(true, flammable, false, true, false, false, true, immune, text, name, armor, strength),
      Type(type),
      TerrainFlags(flags),
      CenterBase(XY_Coord(x, y)),
      Theater(theater),
      Occupy(occupy),
      Overlap(overlap),
      RadarTiles(nullptr)
{
}

void TerrainType::Init_Types()
{
    // Records that already exist are kept, so a second call neither leaks them nor invalidates
    // pointers to them.
    for (int i = 0; i < TERRAIN_TYPE_COUNT; ++i) {
        if (Types[i]) continue;
        const TerrainRow& row = Rows[i];
        uint8_t flags = 0;
        // Ids 0 to 17 are T01 to T18; 18 and 19 are SPLIT2 and SPLIT3.
        if (i <= 17) flags |= IS_TREE;
        if (i == 18 || i == 19) flags |= IS_SEEDER | SPAWNS_DAVEZOZO;
        Types[i] = new TerrainType(uint8_t(i), row.Name, row.Theater, row.X, row.Y, row.Flammable, row.Immune,
                                   row.Text, row.Strength, row.Armor, flags, row.Occupy, row.Overlap);
    }
}

const TerrainType* TerrainType::Type_Record(int id)
{
    // The unsigned comparison also turns away negative ids. The "not found" value 255 lies outside
    // the table too and gives null.
    return uint32_t(id) < uint32_t(TERRAIN_TYPE_COUNT) ? Types[id] : nullptr;
}

int TerrainType::From_Name(const char* name)
{
    if (!name) return 255;
    for (int i = 0; i < TERRAIN_TYPE_COUNT; ++i) {
        if (Types[i] && Compare_No_Case(Types[i]->IniName, name) == 0) return i;
    }
    return 255;
}

void TerrainType::Load_Theater_Images(int theater)
{
    // The theater is recorded even if the table is still empty or an image can't be fetched, and a
    // repeated call for it does nothing. Init_Types must therefore come first.
    if (theater == LoadedTheater) return;
    LoadedTheater = theater;
    const char* extension = Theater_Extension(theater);
    for (TerrainType* type : Types) {
        if (!type) continue;
        // The old theater's image and radar samples are dropped before the theater test, so a type
        // not used in the new one keeps neither. The samples belong to the type and are freed
        // here; the image is only pointed to.
        type->ImageData = nullptr;
        delete[] type->RadarTiles;
        type->RadarTiles = nullptr;
        if (!extension || !type->In_Theater(theater)) continue;
        char name[16];
        std::snprintf(name, sizeof name, "%s.%s", type->IniName, extension);
        const void* image = Fetch_Shape(name);
        if (!image) continue;
        type->ImageData = image;
        // The mode is raised just for the call that reads the shape and lowered again at once;
        // Draw_At does the same around its drawing.
        TheaterShapeMode = 1;
        type->RadarTiles = Make_Radar_Tile(image, 0, 1, 3);
        TheaterShapeMode = 0;
    }
}

int TerrainType::Frame_Count() const
{
    // At least 1, so the last frame number Frame_Update derives from it is never negative.
    const int count = ImageData ? Get_Shape_File_Count(ImageData) : 0;
    return count > 0 ? count : 1;
}

bool TerrainType::Spawn_At(CellIndex cell, HouseTypeId) const { return Terrain::Create(Type, cell) != nullptr; }

GameObject* TerrainType::Make_Instance(HouseTypeId) const { return new Terrain(this); }

const CellIndex* TerrainType::Footprint(bool) const { return Occupy ? Occupy : NoCells; }
const CellIndex* TerrainType::Overlap_Cells() const { return Overlap ? Overlap : NoCells; }

// ------------------------------------------------------------------- Terrain

void* Terrain::operator new(size_t) noexcept { return Take_Object_Slot(Terrains); }
void Terrain::operator delete(void* pointer) { Terrains.Release_Object(pointer); }

// Without a type the strength is 0, as for the default object.
Terrain::Terrain(const TerrainType* type)
    : Stage(0), StageCountdown(0), StageRate(0), Class(type), TerrainBits(0)
{
    Strength = int16_t(type ? type->MaxStrength : 0);
}

Terrain::~Terrain()
{
    // Clearing GameActive lets Init delete objects without touching the map. An object in limbo
    // has nothing to lift.
    if (GameActive && Class && !In_Limbo()) Lift_Off_Map();
}

Terrain* Terrain::Create(int type, CellIndex cell)
{
    const TerrainType* record = TerrainType::Type_Record(type);
    if (!record) return nullptr;
    // The class's operator new is noexcept, so a null slot skips the constructor and arrives here
    // as null.
    Terrain* made = new Terrain(record);
    if (!made) return nullptr;
    // Cell -1 leaves the object in limbo for the caller to place.
    if (cell == -1) return made;
    // Placement fails, among other cases, when the type doesn't belong to the current theater. The
    // slot is given back then.
    if (!made->Put_On_Map(Cell_Coord(cell), 0)) {
        delete made;
        return nullptr;
    }
    return made;
}

void Terrain::Init()
{
    // With the flag at 0 the destructors leave the map cells alone. Deleting releases the slot and
    // lowers the count, so the loop takes the first object until none is left. The flag's earlier
    // value is put back afterwards.
    const int32_t active = GameActive;
    GameActive = 0;
    while (Terrains.Count() > 0) delete Terrains[0];
    GameActive = active;
}

void Terrain::Read_INI(const char* text)
{
    if (!text) return;
    // Asking for a null key yields the section's key names, each ended by a zero, with an empty
    // name closing the list. The buffer is sized from the whole text, plus room for the closing
    // zeros.
    std::vector<char> keys(std::strlen(text) + 2, '\0');
    Get_Ini_String("TERRAIN", nullptr, "", keys.data(), int32_t(keys.size()), text);
    for (const char* key = keys.data(); *key; key += std::strlen(key) + 1) {
        char* end = nullptr;
        const long cell = std::strtol(key, &end, 10);
        // Keys without leading digits and cells off the map are skipped, and the rest of the
        // section is still read.
        if (end == key || cell < 0 || cell >= MAP_CELL_TOTAL) continue;
        char value[128];
        Get_Ini_String("TERRAIN", key, "", value, int32_t(sizeof value), text);
        // A value is a type name and, after a comma, a trigger name: "T08,None" is cut into "T08"
        // and "None".
        char* comma = std::strchr(value, ',');
        const char* trigger_name = "";
        if (comma) {
            *comma = '\0';
            trigger_name = comma + 1;
        }
        const int type = TerrainType::From_Name(value);
        if (type == 255) continue;
        Terrain* made = Create(type, CellIndex(cell));
        if (!made) continue;
        ::Trigger* trigger = Compare_No_Case(trigger_name, "None") == 0 ? nullptr : Trigger::Find_By_Name(trigger_name);
        if (trigger) {
            made->Trigger = trigger;
            // The trigger counts the objects that hold it.
            ++trigger->AttachCount;
        }
    }
}

::Coord Terrain::Body_Centre() const { return Class ? Coord_Add(Coord, Class->CenterBase) : Coord; }
::Coord Terrain::Depth_Key() const { return Body_Centre(); }

Target Terrain::Target_Number() const { return Build_Target(TargetKind::Terrain, Terrains.Index_Of(this)); }

// Tests the blocked cells, not the overlapped ones: a T10 at cell 100 looks at 164 and 165.
// Offsets that fall off the map are passed over instead of blocking.
uint8_t Terrain::Cell_Entry_Check(CellIndex cell, Facing) const
{
    constexpr uint8_t BLOCKED = 5;
    if (cell < 0 || cell >= MAP_CELL_TOTAL) return BLOCKED;
    for (const CellIndex* offset = Class->Footprint(false); *offset != CELL_LIST_END; ++offset) {
        const int here = cell + *offset;
        if (here < 0 || here >= MAP_CELL_TOTAL || here >= MapScreen.Count()) continue;
        if (!MapScreen[here].Is_Clear_To_Build()) return BLOCKED;
    }
    return MOVE_OK;
}

bool Terrain::Put_On_Map(::Coord coord, Facing facing)
{
    // A type has no art outside its theaters, so it is refused before the base class changes
    // anything.
    if (!Class->In_Theater(Current_Theater())) return false;
    return GameObject::Put_On_Map(coord, facing);
}

bool Terrain::Lift_Off_Map()
{
    // Must precede the base call, after which the object is in limbo. Lifting an object already in
    // limbo clears no flag.
    if (!In_Limbo()) {
        const int cell = Coord_Cell(Coord);
        if (cell >= 0 && cell < MapScreen.Count()) MapScreen[cell].OccupyFlags &= uint8_t(~OCCUPY_TERRAIN);
    }
    return GameObject::Lift_Off_Map();
}

bool Terrain::Mark_Area(MarkType mark)
{
    // When the base class refuses the mark, the cells are left as they are.
    if (!GameObject::Mark_Area(mark)) return false;
    const int cell = Coord_Cell(Coord);
    switch (mark) {
    case MARK_UP: MapScreen.Vacate(cell, this); break;
    case MARK_DOWN: MapScreen.Occupy(cell, this); break;
    default:
        // Other marks only ask for a redraw, over overlapped and blocked cells alike, since the
        // image covers both.
        for (const CellIndex* list : {Class->Overlap_Cells(), Class->Footprint(false)}) {
            for (; *list != CELL_LIST_END; ++list) {
                const int here = cell + *list;
                if (here >= 0 && here < MAP_CELL_TOTAL && here < MapScreen.Count()) MapScreen[here].Redraw_Objects(false);
            }
        }
        break;
    }
    return true;
}

void Terrain::Start_Crumbling()
{
    // A second call must not restart the stages.
    if (TerrainBits & CRUMBLING) return;
    TerrainBits |= CRUMBLING;
    // Stages advance on every second update: the countdown goes 2, 1, 0, then Stage rises and the
    // countdown is reloaded from StageRate.
    StageCountdown = 2;
    StageRate = 2;
    Stage = 0;
}

void Terrain::Frame_Update()
{
    const int last = Class->Frame_Count() - 1;
    // A rate of 0 means the stage stands still, as for a healthy tree or a waiting seeder.
    if (StageRate) {
        bool changed = false;
        if (StageCountdown) --StageCountdown;
        if (StageCountdown == 0) {
            ++Stage;
            StageCountdown = StageRate;
            changed = true;
        }
        if (changed) {
            Mark_Area(MARK_CHANGE);
            if ((TerrainBits & CRUMBLING) && Stage >= last) {
                // The object is gone after this, so nothing below may run and the caller must not
                // use it again.
                delete this;
                return;
            }
        }
    }

    if (!(Class->TerrainFlags & TerrainType::IS_SEEDER)) return;
    // A seeder passes through its bits in order: growing, grown, bursting. Until growth starts,
    // each update has one chance in 5000.
    if (!(TerrainBits & GROWING)) {
        if (Random_In_Range(1, 5000) == 1) {
            TerrainBits |= GROWING;
            Stage = 1;
            StageCountdown = StageRate = uint8_t(Scaled_Delay(1));
        }
    } else if (!(TerrainBits & GROWN)) {
        // Growth halts at stage 22, and the seeder waits there, with one chance in 256 per update,
        // for its first burst.
        if (Stage >= 22) {
            TerrainBits |= GROWN;
            StageCountdown = StageRate = 0;
        }
    } else if (!(TerrainBits & BURSTING)) {
        if (Random_Byte() == 255) {
            TerrainBits |= BURSTING;
            StageCountdown = StageRate = uint8_t(Scaled_Delay(1));
        }
    } else if (Stage >= last) {
        Blast_Damage(Depth_Key(), 5, nullptr, WARHEAD_BURST);
        // Going back to 30 instead of 22 makes later bursts shorter than the first. Half the time
        // bursting goes on from there at once; otherwise the seeder rests at stage 30 until the
        // random draw above starts it again.
        Stage = 30;
        if (Random_Byte() & 1) {
            TerrainBits &= uint8_t(~BURSTING);
            StageCountdown = StageRate = 0;
        }
    }
}

DamageResult Terrain::Absorb_Damage(int32_t& damage, int distance, uint8_t warhead, TechnoObject* source)
{
    // Once burning, terrain is hurt by fire alone.
    if (((TerrainBits & BURNING) && warhead != WARHEAD_FIRE) || warhead == WARHEAD_ZERO || Class->Is_Immune()) {
        return RESULT_NONE;
    }
    const DamageResult result = GameObject::Absorb_Damage(damage, distance, warhead, source);
    // Has to come before the destroyed case: a tree killed by its first fire hit is then already
    // burning and takes the branch for burning objects.
    if (result != RESULT_NONE && warhead == WARHEAD_FIRE) Ignite();
    if (result == RESULT_DESTROYED) {
        Forget_Everywhere(true);
        if (TerrainBits & BURNING) {
            // Crumbling isn't started here for a burning object; Burn_Out does that when it finds
            // the strength at 0.
            Anim::Detach_From_Object(this);
        } else {
            Start_Crumbling();
        }
    }
    return result;
}

bool Terrain::Ignite()
{
    // Refusing while already burning keeps a second pair of animations from being attached.
    if ((TerrainBits & (BURNING | CRUMBLING)) || !Class->Is_Flammable()) return false;
    Make_Anim(TERRAIN_ANIM_SMOKE, Moved_Up(Depth_Key(), 80), 0, this);
    Make_Anim(TERRAIN_ANIM_FLAME, Moved_Up(Depth_Key(), 224), 15, this);
    TerrainBits |= BURNING;
    return true;
}

void Terrain::Burn_Out()
{
    if (!(TerrainBits & BURNING)) return;
    // Cleared first, so a tree that outlives its fire stands as before, keeps its remaining
    // strength and can be lit again.
    TerrainBits &= uint8_t(~BURNING);
    if (!(TerrainBits & CRUMBLING) && Strength == 0) {
        Forget_Everywhere(true);
        Mark_Area(MARK_CHANGE);
        Start_Crumbling();
        // Left unattached, as the object is now crumbling and will soon delete itself.
        Make_Anim(TERRAIN_ANIM_BURN_OUT, Coord_Add(Coord, Class->CenterBase), 0, nullptr);
    }
}

int Terrain::Shape_Frame() const
{
    // Stage 0 already shows frame 1. With 10 frames, stages 0 to 8 show frames 1 to 9, and at
    // stage 9 Frame_Update deletes the object, so no frame past the end is needed.
    if (TerrainBits & CRUMBLING) return Stage + 1;
    if (Class->TerrainFlags & TerrainType::IS_SEEDER) return Stage;
    // Standing trees and rocks show the damaged frame 1 only at strength 1 or below.
    return Strength < 2 ? 1 : 0;
}

void Terrain::Draw_At(int x, int y, int window)
{
    if (!Class->ImageData) return;
    int flags = 0x1010;
    if (DebugFlag && Is_Selected()) flags |= 0x100;
    TheaterShapeMode = 1;
    Draw_Shape(Class->ImageData, Shape_Frame(), x, y, window, flags, nullptr, ShapeTranslucencyTable);
    TheaterShapeMode = 0;
}

const uint8_t* Terrain::Radar_Tile(CellIndex cell) const
{
    const uint8_t* tiles = Class->RadarTiles;
    if (!tiles) return nullptr;
    // Column and row count from the object's own cell. For an object at column 10, row 5 with an
    // image 2 cells wide and 2 high, cell 395 is column 11, row 6, so 1 and 1 here; its samples
    // start at 2 + (1 * 2 + 1) * 9 = 29.
    const int column = (cell & 63) - Coord_X_Cell(Coord);
    const int row = (cell >> 6) - Coord_Y_Cell(Coord);
    if (column < 0 || row < 0 || column >= tiles[0] || row >= tiles[1]) return nullptr;
    return tiles + 2 + (row * tiles[0] + column) * 9;
}

void Terrain::Swizzle_Pointers()
{
    GameObject::Swizzle_Pointers();
    // From here until Unswizzle_Pointers, Class holds an id and must not be followed. A null type
    // becomes 255, which Type_Record turns back into null.
    Class = reinterpret_cast<const TerrainType*>(uintptr_t(Class ? Class->Type : 255));
}

void Terrain::Unswizzle_Pointers()
{
    GameObject::Unswizzle_Pointers();
    Class = TerrainType::Type_Record(int(reinterpret_cast<uintptr_t>(Class)));
}

// Expects the pointers already swizzled, so that the code written for Class is the type id. The
// order and widths here must match Load_Image.
void Terrain::Save_Image(uint8_t* bytes) const
{
    ImageWriter out(bytes, IMAGE_SIZE);
    Put_Object_Base(out, *this);
    out.U16(uint16_t(Stage));
    out.U8(StageCountdown);
    out.U8(StageRate);
    out.U32(Pointer_Code(Class));
    out.U8(TerrainBits);
}

bool Terrain::Load_Image(const uint8_t* bytes)
{
    ImageReader in(bytes, IMAGE_SIZE);
    Get_Object_Base(in, *this);
    Stage = int16_t(in.U16());
    StageCountdown = in.U8();
    StageRate = in.U8();
    const uint32_t type = in.U32();
    // Class stays an id until Unswizzle_Pointers is called; the result only tells whether that id
    // names a record.
    Class = Code_Pointer<const TerrainType>(type);
    TerrainBits = in.U8();
    return TerrainType::Type_Record(int(type)) != nullptr;
}
