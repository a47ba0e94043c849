/*
 * Turns a constant table of rows into one lasting record per infantry kind and hands those records
 * out by id or INI name. Each constructor files its record in a pointer array, and lookups, naming
 * and image loading go through that array. A record then serves as the factory for soldiers: it
 * makes them, puts them on a free spot and picks the building that can produce them. Load_Once
 * must run before Load_Theater_Images, because it reads the generic icons and forgets which
 * theater was loaded.
 */
#include "code/world/infantrytype.h"

#include <cstdio>

#include "code/interface/mouse.h"
#include "code/shell/picture.h"
#include "code/world/building.h"
#include "code/world/cell.h"
#include "code/world/house.h"
#include "code/world/infantry.h"
#include "code/world/typefiles.h"
#include "library/globals.h"
#include "library/misc.h"

namespace {

constexpr uint8_t I = DO_INTERRUPTIBLE;
constexpr uint8_t N = 0;

}  // namespace

// Indexed by DoType, like the control tables. The last number is the frames spent on each stage:
// DO_WALK has 2, so the six stages of E1's walk take 12 frames. DO_LIE_DOWN and DO_GET_UP are not
// interruptible, because they are the sequences that set and clear prone.
const DoInfoStruct DoInfo[DO_COUNT] = {
    {I, {}, 0}, {I, {}, 0}, {I, {}, 0}, {I, {}, 2}, {I, {}, 1}, {N, {}, 2}, {I, {}, 2}, {N, {}, 3}, {I, {}, 1},
    {I, {}, 2}, {I, {}, 2}, {N, {}, 2}, {I, {}, 2}, {N, {}, 2}, {N, {}, 2}, {N, {}, 2}, {N, {}, 2}, {N, {}, 1},
    {N, {}, 2}, {N, {}, 2}, {N, {}, 1}, {N, {}, 2}, {N, {}, 2}, {N, {}, 2}, {N, {}, 2}, {N, {}, 2}, {N, {}, 2},
    {N, {}, 2}, {N, {}, 2}, {N, {}, 2}, {N, {}, 2}, {I, {}, 2}, {I, {}, 2}, {I, {}, 2},
};

namespace {

constexpr uint32_t LEADER = TechnoType::SELECTS_AS_LEADER;
constexpr uint32_t TRUE_NAME = TechnoType::SHOWS_TRUE_NAME;
constexpr uint32_t CRAWL = InfantryType::IS_CRAWLING;
constexpr uint32_t CAPTURE = InfantryType::IS_CAPTURER;
constexpr uint32_t FEMALE = InfantryType::IS_FEMALE;
constexpr uint32_t SCARED = InfantryType::IS_FRAIDYCAT;
constexpr uint32_t CIVIL = InfantryType::IS_CIVILIAN;
constexpr uint32_t EYE_NEEDED = 0x200000;

// The id in a row, not its position, decides its slot in Pointers and its control table. Owners
// has one bit per house, tested in Builder_For: E1's 0x3FB has bit 2 clear, so a building acting
// like house 2 cannot make it.
constexpr InfantryType::Row Rows[INFANTRY_TYPE_COUNT] = {
    // id, name, text, multi, level, prereq, strength, cost, sight, speed, points, owners, weapon, ammo,
    // fire launch, prone launch, infantry flags, techno flags
    {INFANTRY_E1, "E1", 101, 1, 1, 0, 50, 100, 1, 8, 10, 0x3FB, 3, -1, 2, 2, CRAWL, LEADER},
    {INFANTRY_E2, "E2", 102, 1, 3, 0, 50, 160, 1, 10, 10, 0x3F9, 8, -1, 14, 6, CRAWL, LEADER},
    {INFANTRY_E3, "E3", 103, 2, 3, 0, 25, 300, 2, 6, 10, 0x3FB, 4, -1, 3, 3, CRAWL, LEADER},
    {INFANTRY_E4, "E4", 104, 1, 5, 0, 70, 200, 1, 10, 10, 0x3FA, 5, -1, 2, 0, CRAWL, LEADER},
    {INFANTRY_E5, "E5", 105, 7, 99, EYE_NEEDED, 70, 300, 1, 8, 10, 0x3FA, 7, -1, 2, 0, CRAWL | SCARED, LEADER},
    {INFANTRY_E6, "E6", 600, 3, 2, 0, 25, 500, 2, 8, 75, 0x3FB, -1, -1, 3, 3, CAPTURE, 0},
    {INFANTRY_VRKO, "VRKO", 106, 7, 98, EYE_NEEDED, 80, 1000, 5, 10, 75, 0x3FB, 0, -1, 2, 2, CRAWL | CAPTURE, LEADER},
    {INFANTRY_C1, "C1", 218, 99, 99, 0, 25, 10, 0, 10, 1, 0x3FF, 2, 10, 2, 0, SCARED | CIVIL, LEADER | TRUE_NAME},
    {INFANTRY_C2, "C2", 219, 99, 99, 0, 5, 10, 0, 10, 1, 0x3FF, -1, 0, 2, 0, SCARED | CIVIL, TRUE_NAME},
    {INFANTRY_C3, "C3", 220, 99, 99, 0, 5, 10, 0, 10, 1, 0x3FF, -1, 0, 2, 0, FEMALE | SCARED | CIVIL, TRUE_NAME},
    {INFANTRY_C4, "C4", 221, 99, 99, 0, 5, 10, 0, 10, 1, 0x3FF, -1, 0, 2, 0, FEMALE | SCARED | CIVIL, TRUE_NAME},
    {INFANTRY_C5, "C5", 222, 99, 99, 0, 5, 10, 0, 10, 1, 0x3FF, -1, 0, 2, 0, SCARED | CIVIL, TRUE_NAME},
    {INFANTRY_C6, "C6", 223, 99, 99, 0, 5, 10, 0, 10, 1, 0x3FF, -1, 0, 2, 0, SCARED | CIVIL, TRUE_NAME},
    {INFANTRY_C7, "C7", 224, 99, 99, 0, 5, 10, 0, 10, 1, 0x3FF, 2, 10, 2, 0, SCARED | CIVIL, LEADER | TRUE_NAME},
    {INFANTRY_C8, "C8", 225, 99, 99, 0, 5, 10, 0, 10, 1, 0x3FF, -1, 0, 2, 0, SCARED | CIVIL, TRUE_NAME},
    {INFANTRY_C9, "C9", 226, 99, 99, 0, 5, 10, 0, 10, 1, 0x3FF, -1, 0, 2, 0, SCARED | CIVIL, TRUE_NAME},
    {INFANTRY_C10, "C10", 644, 99, 99, 0, 50, 10, 0, 10, 1, 0x3FF, -1, 0, 2, 0, SCARED | CIVIL, TRUE_NAME},
    {INFANTRY_TERNIAN, "TERNIAN", 227, 99, 99, 0, 50, 10, 0, 10, 10, 0x3FF, -1, 0, 0, 0, SCARED | CIVIL, TRUE_NAME},
    {INFANTRY_ORSELL, "ORSELL", 656, 99, 99, 0, 25, 10, 0, 10, 0, 0x3FD, 2, 10, 2, 0, SCARED | CIVIL, TRUE_NAME},
    {INFANTRY_WELK, "WELK", 674, 99, 99, 0, 25, 10, 0, 10, 1, 0x3FD, -1, 10, 2, 0, SCARED | CIVIL, TRUE_NAME},
};

// Not const, because the image loaders store shape pointers in these records after start-up.
InfantryType Records[INFANTRY_TYPE_COUNT] = {
    InfantryType(Rows[0]),  InfantryType(Rows[1]),  InfantryType(Rows[2]),  InfantryType(Rows[3]),
    InfantryType(Rows[4]),  InfantryType(Rows[5]),  InfantryType(Rows[6]),  InfantryType(Rows[7]),
    InfantryType(Rows[8]),  InfantryType(Rows[9]),  InfantryType(Rows[10]), InfantryType(Rows[11]),
    InfantryType(Rows[12]), InfantryType(Rows[13]), InfantryType(Rows[14]), InfantryType(Rows[15]),
    InfantryType(Rows[16]), InfantryType(Rows[17]), InfantryType(Rows[18]), InfantryType(Rows[19]),
};
// Zeroed before any constructor runs, so the slots that the Records constructors fill are not
// wiped afterwards.
InfantryType* Pointers[INFANTRY_TYPE_COUNT];

constexpr uint32_t SPECIAL_TRUE_NAMES = 1u << 6;
constexpr int TEXT_CIVILIAN = 35;
constexpr Facing SPAWN_FACING = 64;
// The theater whose icons the records hold now; -1 means the generic icons of Load_Once.
int LoadedTheater = -1;

}  // namespace

// An id outside the table gets E1's animation controls and is not entered in Pointers, so such a
// type exists but cannot be found by id or name.
InfantryType::InfantryType(const Row& row)
    : TechnoType(true, false, true, true, true, true, false, false, row.Text, row.Name, 0, row.Strength,
                 row.TechnoFlags | TYPE_FLAG_1 | BUILDABLE, row.Sight, row.Cost, row.Level, row.MultiLevel,
                 row.Prerequisites, row.Points, row.Speed, row.Ammo, row.Owners, row.Weapon, WEAPON_NONE),
      InfantryFlags(row.InfantryFlags),
      TypeId(row.Id),
      DoControls(row.Id >= 0 && row.Id < INFANTRY_TYPE_COUNT ? InfantryControls[row.Id] : E1Controls),
      FireLaunch(row.FireLaunch),
      ProneLaunch(row.ProneLaunch)
{
    if (row.Id >= 0 && row.Id < INFANTRY_TYPE_COUNT) Pointers[row.Id] = this;
}

void InfantryType::Init_Types()
{
    // Points each slot back at its built-in record, even if a type constructed later from a row
    // with the same id had taken the slot over.
    for (InfantryType& type : Records) Pointers[type.TypeId] = &type;
}

InfantryType* InfantryType::Record(int id)
{
    if (id < 0 || id >= INFANTRY_TYPE_COUNT) return nullptr;
    return Pointers[id];
}

const InfantryType* InfantryType::Type_Record(int id)
{
    return Record(id);
}

int InfantryType::Find_By_Name(const char* name)
{
    if (!name) return -1;
    for (int id = 0; id < INFANTRY_TYPE_COUNT; ++id) {
        if (Pointers[id] && Compare_No_Case(name, Pointers[id]->IniName) == 0) return id;
    }
    return -1;
}

int32_t InfantryType::Display_Name_Id() const
{
    // Civilians hide behind one common name unless the special flag is set; the three ids listed
    // here show their own regardless. C1 answers 35 with the flag clear and 218 with it set.
    if (Has_Flag(SHOWS_TRUE_NAME) && !(SpecialFlags & SPECIAL_TRUE_NAMES) && TypeId != INFANTRY_C10 &&
        TypeId != INFANTRY_TERNIAN && TypeId != INFANTRY_ORSELL) {
        return TEXT_CIVILIAN;
    }
    return FullName;
}

void InfantryType::Pixel_Size(int& width, int& height) const
{
    width = 12;
    height = 16;
}

int32_t InfantryType::Frame_Of(int sequence, int direction, int stage) const
{
    if (sequence < 0 || sequence >= DO_COUNT || !DoControls) return 0;
    // The direction wraps and a negative stage counts as 0. E1's walk is {16, 6, 6}: direction 2
    // at stage 7 gives 16 + 12 + 1 = 29.
    return Do_Frame(DoControls[sequence], direction & 7, stage < 0 ? 0 : stage);
}

GameObject* InfantryType::Make_Instance(HouseTypeId house) const
{
    return new InfantryObject(TypeId, house);
}

bool InfantryType::Spawn_At(CellIndex cell, HouseTypeId house) const
{
    if (cell < 0 || cell >= MAP_CELL_TOTAL) return false;
    GameObject* object = Make_Instance(house);
    // InfantryObject's operator new is noexcept, so a failed allocation arrives here as null
    // without the constructor having run.
    if (!object) return false;
    Coord spot = MapScreen.Cell(cell).Nearest_Free_Spot(Cell_Coord(cell), false);
    if (spot && object->Put_On_Map(spot, SPAWN_FACING)) return true;
    // No free spot, or a refused placement: the soldier is still owned here and must be deleted,
    // or he would stay in the heap off the map.
    delete object;
    return false;
}

const CellIndex* InfantryType::Footprint(bool) const
{
    static const CellIndex own_cell[] = {0, CELL_LIST_END};
    return own_cell;
}

// Answers the first qualifying building flagged as leader; without one, the last qualifying
// building in heap order, or null if there is none.
Building* InfantryType::Builder_For(bool in_theory, bool legal, HouseTypeId house) const
{
    Building* found = nullptr;
    for (int i = 0; i < Buildings.Count(); ++i) {
        Building* building = Buildings[i];
        if (!building || building->In_Limbo() || building->Owner() != house) continue;
        if (static_cast<const BuildingType&>(building->Type_Of()).Produces != ClassKind::InfantryType) continue;
        if (building->Mission == MISSION_DECONSTRUCTION) continue;
        HouseTypeId act_like = Building_Act_Like(building, house);
        // The range test comes first so that the shift stays within the 16 owner bits.
        if (act_like < 0 || act_like >= 16 || !(OwnerMask & (1u << act_like))) continue;
        if (legal && !building->House->Can_Build(this, act_like)) continue;
        // A building in radio contact counts as busy. It is passed over for real production but
        // accepted when the question is only whether the type could be built.
        if (!in_theory && building->In_Radio_Contact()) continue;
        if (building->Flags & TechnoObject::IS_LEADER) return building;
        found = building;
    }
    return found;
}

void InfantryType::Load_Once()
{
    // The icons read here are the generic ones: a theater's come again.
    LoadedTheater = -1;
    char name[32];
    for (int id = 0; id < INFANTRY_TYPE_COUNT; ++id) {
        InfantryType* type = Record(id);
        if (!type) continue;
        std::snprintf(name, sizeof name, "%s.SHP", type->IniName);
        type->ImageData = Fetch_Type_File(name);
        // Cutting the name to four letters keeps the base name within eight: TERNIAN becomes
        // TERNICNH.SHP in high resolution.
        std::snprintf(name, sizeof name, Is_High_Resolution() ? "%.4sICNH.SHP" : "%.4sICON.SHP", type->IniName);
        type->IconShapes = Fetch_Type_File(name);
    }
}

void InfantryType::Load_Theater_Images(int theater)
{
    const char* suffix = Theater_Suffix(theater);
    // In low resolution the icons from Load_Once stay in use and LoadedTheater is left alone.
    // Asking again for the theater already loaded costs nothing.
    if (!suffix || theater == LoadedTheater || !Is_High_Resolution()) return;
    LoadedTheater = theater;
    char name[32];
    for (int id = 0; id < INFANTRY_TYPE_COUNT; ++id) {
        InfantryType* type = Record(id);
        if (!type) continue;
        std::snprintf(name, sizeof name, "%.4sICNH.%s", type->IniName, suffix);
        type->IconShapes = Fetch_Type_File(name);
    }
}
