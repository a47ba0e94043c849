/*
 * Turns a constant table into one shared record per vehicle or creature type, then answers
 * questions about size, price, footprint and production from those records. Init_Types must run
 * first: it constructs the records in static storage and files each pointer under its type id, and
 * the loaders and the name search skip ids without a record. Load_Once then attaches the art and
 * generic icons, and Load_Theater_Images may replace the icons afterwards. Both loaders share
 * LoadedTheater, which tells whether a theater's icons are already in place. Free_Types undoes the
 * construction, so that Init_Types can build again.
 */
#include "code/world/unittype.h"

#include <cstdio>
#include <initializer_list>
#include <new>

#include "code/shell/globals.h"
#include "code/shell/shapes.h"
#include "code/world/building.h"
#include "code/world/house.h"
#include "code/world/typefiles.h"
#include "code/world/unit.h"
#include "library/misc.h"
#include "library/mix.h"
#include "library/random.h"

// Free_Types leaves this pointer alone, and Load_Once fetches only while it is null, so a second
// load keeps the shapes already found.
const void* UnitType::WakeShapes = nullptr;

namespace {

// Short forms for the TechnoFlags column, the second of the three flag sets. A row ORs them
// together, so each must stay a distinct bit.
constexpr uint32_t L = TechnoType::SELECTS_AS_LEADER;
constexpr uint32_t T = TechnoType::SHOWS_TRUE_NAME;
constexpr uint32_t H = TechnoType::HAS_TURRET;
constexpr uint32_t F = TechnoType::FIRES_TWICE;
constexpr uint32_t R = TechnoType::REPAIRABLE;
constexpr uint32_t B = TechnoType::BUILDABLE;
constexpr uint32_t C = TechnoType::CREW_ESCAPES;
constexpr uint32_t P = TechnoType::CARRIES_PASSENGERS;

// Short forms for the UnitFlags column. They are separate from the letters above: the two sets go
// into different words, and a flag put in the wrong column would be read as another one.
constexpr uint32_t CREATURE = UnitType::IS_CREATURE;
constexpr uint32_t CRUSH = UnitType::CRUSHER;
constexpr uint32_t HARVEST = UnitType::IS_HARVESTER;
constexpr uint32_t VESSEL = UnitType::IS_VESSEL;
constexpr uint32_t SPIN = UnitType::SPINS_TURRET;
constexpr uint32_t ATTACK = UnitType::ATTACK_ANIMATES;
constexpr uint32_t NOFIRE = UnitType::NO_FIRE_ON_MOVE;
constexpr uint32_t LARGE = UnitType::LARGE_OVERLAP;
constexpr uint32_t CLOAK = UnitType::IS_CLOAKABLE;
constexpr uint32_t ANIMATED = UnitType::IS_ANIMATED;

// Packs bit numbers into the ObjectFlags byte: Bits({2, 3, 7}) gives 4 + 8 + 128 = 0x8C. Numbers
// must lie in 0 to 7, since the cast drops anything higher.
constexpr uint8_t Bits(std::initializer_list<int> bits)
{
    uint8_t out = 0;
    for (int bit : bits) out = uint8_t(out | (1 << bit));
    return out;
}

// Fills a weapon column that has no weapon.
constexpr int8_t NO = -1;

}  // namespace

// id, name, text, multiplayer and campaign build levels, prerequisites,
// strength, armour, cost, points, speed, turn rate, movement class, sight,
// ammunition, weapons, owners, death animation, then the three flag sets.
const UnitType::Row UnitTypeRows[UNIT_TYPE_COUNT] = {
    {UNIT_VICE, "VICE", 652, 99, 1, 0, 150, 1, 800, 20, 18, 5, 1, 4, -1, 7, NO, 0x3FF, 9, CRUSH | ANIMATED, L | T,
     Bits({1, 2, 3, 4, 7})},
    {UNIT_FTNK, "FTNK", 84, 4, 9, 16, 300, 3, 800, 66, 18, 5, 1, 4, -1, 6, NO, 0x3FA, 10, CRUSH, L | F | R | B | C,
     Bits({2, 3, 7})},
    {UNIT_STNK, "STNK", 85, 5, 12, 16, 110, 2, 900, 81, 30, 5, 1, 4, -1, 4, NO, 0x3FA, 3, CRUSH | CLOAK,
     L | F | R | B | C, Bits({1, 2, 3, 7})},
    {UNIT_LTNK, "LTNK", 86, 3, 5, 0, 300, 3, 600, 56, 18, 5, 1, 3, -1, 9, NO, 0x3FA, 2, CRUSH, L | H | R | B | C,
     Bits({2, 3, 7})},
    {UNIT_MTNK, "MTNK", 87, 3, 7, 0, 400, 3, 800, 62, 18, 5, 1, 3, -1, 10, NO, 0x3F9, 3, CRUSH | LARGE,
     L | H | R | B | C, Bits({2, 3, 7})},
    {UNIT_HTNK, "HTNK", 88, 5, 13, 131072, 600, 3, 1500, 80, 12, 5, 1, 4, -1, 11, 13, 0x3F9, 7, CRUSH | LARGE,
     L | H | F | R | B | C, Bits({2, 3, 7})},
    {UNIT_MHQ, "MHQ", 93, 99, 99, 0, 110, 2, 600, 100, 18, 5, 1, 5, -1, NO, NO, 0x3FB, 3, CRUSH | SPIN, R | B | C,
     Bits({2, 3, 7})},
    {UNIT_LST, "LST", 107, 99, 99, 0, 400, 2, 300, 40, 30, 127, 5, 3, -1, NO, NO, 0x3FB, 0, VESSEL | LARGE, T | P,
     Bits({4, 5, 7})},
    {UNIT_MLRS, "MLRS", 100, 7, 98, 4, 120, 2, 750, 30, 18, 5, 1, 4, 2, 22, NO, 0x3FA, 3, NOFIRE | LARGE,
     L | H | R | B | C, Bits({2, 3, 7})},
    {UNIT_ARTY, "ARTY", 99, 6, 9, 0, 75, 2, 450, 73, 12, 2, 1, 4, -1, 15, NO, 0x3FA, 7, 0, L | R | B | C,
     Bits({2, 3, 7})},
    {UNIT_HARV, "HARV", 98, 2, 7, 128, 600, 2, 1400, 85, 12, 5, 3, 2, -1, NO, NO, 0x3FB, 0, CRUSH | HARVEST | LARGE,
     T | R | B | C, Bits({2, 3, 7})},
    {UNIT_MCV, "MCV", 157, 7, 15, 2097152, 600, 2, 5000, 86, 12, 5, 3, 2, -1, NO, NO, 0x3FB, 0, CRUSH | LARGE, B | C,
     Bits({2, 3, 7})},
    {UNIT_JEEP, "JEEP", 94, 2, 5, 0, 150, 2, 400, 41, 30, 10, 3, 2, -1, 16, NO, 0x3F9, 2, 0, L | H | R | B | C,
     Bits({2, 3, 7})},
    {UNIT_BGGY, "BGGY", 89, 4, 5, 0, 140, 2, 300, 42, 30, 10, 3, 2, -1, 16, NO, 0x3FA, 2, 0, L | H | R | B | C,
     Bits({2, 3, 7})},
    {UNIT_BIKE, "BIKE", 158, 2, 5, 0, 160, 1, 500, 45, 40, 10, 3, 2, -1, 4, NO, 0x3FA, 2, 0, L | R | B | C,
     Bits({0, 2, 3, 7})},
    {UNIT_MSAM, "MSAM", 92, 7, 11, 2097152, 100, 2, 800, 72, 18, 5, 1, 4, -1, 14, NO, 0x3FB, 7, NOFIRE,
     L | H | F | R | B | C, Bits({2, 3, 7})},
    {UNIT_APC, "APC", 110, 4, 5, 32768, 200, 3, 700, 15, 35, 5, 1, 4, -1, 16, NO, 0x3FB, 3, CRUSH, L | R | B | P,
     Bits({2, 3, 7})},
    {UNIT_BOAT, "BOAT", 156, 99, 99, 0, 700, 3, 300, 40, 8, 1, 6, 5, -1, 17, NO, 0x3FB, 0, VESSEL | LARGE,
     L | T | H | F | C, Bits({2, 3, 4, 7})},
    {UNIT_TRIC, "TRIC", 235, 99, 99, 0, 700, 3, 0, 50, 8, 5, 1, 5, -1, 23, NO, 0x008, 73,
     CREATURE | CRUSH | ATTACK | LARGE, L | T, Bits({1, 2, 3, 7})},
    {UNIT_TREX, "TREX", 234, 99, 99, 0, 750, 3, 0, 50, 18, 5, 1, 5, -1, 24, NO, 0x008, 74,
     CREATURE | CRUSH | ATTACK | LARGE, L | T, Bits({1, 2, 3, 7})},
    {UNIT_RAPT, "RAPT", 236, 99, 99, 0, 180, 3, 0, 50, 40, 5, 1, 5, -1, 24, NO, 0x008, 76, CREATURE | ATTACK | LARGE,
     L | T, Bits({0, 1, 2, 3, 7})},
    {UNIT_STEG, "STEG", 237, 99, 99, 0, 600, 3, 0, 50, 8, 5, 1, 5, -1, 23, NO, 0x008, 75,
     CREATURE | CRUSH | ATTACK | LARGE, L | T, Bits({1, 2, 3, 7})},
};

namespace {

bool Bit(uint8_t bits, int bit) { return (bits & (1 << bit)) != 0; }

// The records live here, built in table order; the pointers find them by id.
alignas(UnitType) unsigned char Storage[UNIT_TYPE_COUNT][sizeof(UnitType)];
// Indexed by type id, unlike Storage, which follows table order: the VICE row is built first, in
// Storage[0], but is found at Records[5].
const UnitType* Records[UNIT_TYPE_COUNT] = {};
// Serves both as the next free Storage slot and, once it reaches UNIT_TYPE_COUNT, as the sign that
// the table is built.
int BuiltCount = 0;
// The theater whose icons the records hold, or -1 while they hold generic ones or none.
int LoadedTheater = -1;

bool High_Resolution() { return ScreenWidth != 320; }

// A shape file's frame width and height from its header.
bool Shape_Extent(const void* file, int& width, int& height)
{
    // Width and height stay untouched here, so the caller must set them beforehand.
    if (!file) return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(file);
    // Both fields are 16-bit little-endian, put together bytewise so that neither alignment nor
    // the host's byte order matters.
    width = bytes[6] | (bytes[7] << 8);
    height = bytes[8] | (bytes[9] << 8);
    return true;
}

}  // namespace

// Spreads the row over the base class and this one. The object flags go to the base in the order
// 7, 6, 0 to 5, which must match its parameter order, as all eight are plain bools that the
// compiler cannot tell apart. ImageSize stays 0 until Load_Once measures the art.
UnitType::UnitType(const Row& row)
    : TechnoType(Bit(row.ObjectFlags, 7), Bit(row.ObjectFlags, 6), Bit(row.ObjectFlags, 0), Bit(row.ObjectFlags, 1),
                 Bit(row.ObjectFlags, 2), Bit(row.ObjectFlags, 3), Bit(row.ObjectFlags, 4), Bit(row.ObjectFlags, 5),
                 row.Text, row.Name, row.Armor, row.MaxStrength, row.TechnoFlags, row.SightRange, row.Cost,
                 row.BuildLevel, row.MultiBuildLevel, row.Prerequisites, row.Points, row.MaxSpeed, row.MaxAmmo,
                 row.OwnerMask, row.Primary, row.Secondary),
      UnitFlags(row.UnitFlags),
      TypeId(uint8_t(row.Id)),
      MovementClass(row.MovementClass),
      TurnRate(row.TurnRate),
      TurretOffset(row.Id == UNIT_BOAT ? 14 : 0),
      DeathAnim(row.DeathAnim),
      ImageSize(0)
{
}

// A repeated call returns at once, so pointers handed out earlier stay valid and keep their art.
void UnitType::Init_Types()
{
    if (BuiltCount == UNIT_TYPE_COUNT) return;
    for (const Row& row : UnitTypeRows) {
        // Placement new into static storage: nothing is allocated, and the records must never be
        // deleted.
        UnitType* type = new (Storage[BuiltCount++]) UnitType(row);
        Records[row.Id] = type;
    }
}

// Ends the records by explicit destructor calls, the counterpart of placement new. Pointers from
// Type_Record are dead afterwards. Resetting BuiltCount lets Init_Types start again at slot 0, and
// resetting LoadedTheater keeps new records from being taken for ones that already have their
// icons.
void UnitType::Free_Types()
{
    for (const UnitType*& record : Records) {
        if (record) record->~UnitType();
        record = nullptr;
    }
    BuiltCount = 0;
    LoadedTheater = -1;
}

const UnitType* UnitType::Type_Record(int id)
{
    if (id < 0 || id >= UNIT_TYPE_COUNT) return nullptr;
    return Records[id];
}

// A linear search in id order that ignores case. Before Init_Types every entry is null, so nothing
// matches.
int UnitType::Find_By_Name(const char* name)
{
    if (!name) return UNIT_NONE;
    for (int id = 0; id < UNIT_TYPE_COUNT; ++id) {
        if (Records[id] && Compare_No_Case(name, Records[id]->IniName) == 0) return id;
    }
    return UNIT_NONE;
}

// Takes the longer side of the frame, except for two types fixed at 26, and never returns less
// than 8. Art of 24 by 36 gives 36; missing art gives 8, even for the two fixed types.
int32_t UnitType::Image_Size_For(int id, int width, int height, bool has_art)
{
    int32_t size = 0;
    if (has_art) size = (id == UNIT_MSAM || id == UNIT_MLRS) ? 26 : (width > height ? width : height);
    return size < 8 ? 8 : size;
}

// Needs the records from Init_Types. It overwrites the icons, so Load_Theater_Images has to come
// after it, not before.
void UnitType::Load_Once()
{
    // The icons read here are the generic ones: a theater's come again.
    LoadedTheater = -1;
    char name[24];
    for (int id = 0; id < UNIT_TYPE_COUNT; ++id) {
        // The table hands out const records to its readers; only the two loaders write through
        // them. The objects themselves are not const, which makes the cast valid.
        UnitType* type = const_cast<UnitType*>(Records[id]);
        if (!type) continue;
        if (type->Has_Flag(BUILDABLE)) {
            // HTNK asks for HTNKICNH.SHP in high resolution and HTNKICON.SHP at a screen width of
            // 320.
            std::snprintf(name, sizeof name, High_Resolution() ? "%sICNH.SHP" : "%sICON.SHP", type->IniName);
            type->IconShapes = Fetch_Shape(name);
        }
        type->ImageData = nullptr;
        // Creatures get their body art only in the hidden special mode. Otherwise ImageData stays
        // null and the size falls to the minimum of 8.
        if (!type->Has_Unit_Flag(IS_CREATURE) || Hidden_Special_Mode()) {
            std::snprintf(name, sizeof name, "%s.SHP", type->IniName);
            type->ImageData = Fetch_Shape(name);
        }
        int width = 0;
        int height = 0;
        const bool art = Shape_Extent(type->ImageData, width, height);
        type->ImageSize = Image_Size_For(id, width, height, art);
        type->ImageFrames = Shape_Frame_Count(type->ImageData, Shape_Size(type->ImageData));
    }
    if (!WakeShapes) WakeShapes = Fetch_Shape("WAKE.SHP");
}

// Swaps the generic icons for the theater's own: theater 0 makes HTNK ask for HTNKICNH.DES.
void UnitType::Load_Theater_Images(int theater)
{
    static const char* const Extensions[4] = {"DES", "JUN", "TEM", "WIN"};
    // At a screen width of 320 the generic icons stay. The range check also guards the index into
    // Extensions.
    if (!High_Resolution() || theater == LoadedTheater || theater < 0 || theater > 3) return;
    LoadedTheater = theater;
    char name[24];
    for (const UnitType* record : Records) {
        UnitType* type = const_cast<UnitType*>(record);
        if (!type) continue;
        // Cleared before the flag test, so no type keeps an icon from the previous theater.
        type->IconShapes = nullptr;
        if (!type->Has_Flag(BUILDABLE)) continue;
        std::snprintf(name, sizeof name, "%sICNH.%s", type->IniName, Extensions[theater]);
        type->IconShapes = MixArchive::Fetch_Member(name);
    }
}

int UnitType::Pip_Capacity() const
{
    // Tested ahead of the passenger flag, so the harvester's count is fixed at 7 whatever its
    // flags say.
    if (TypeId == UNIT_HARV) return 7;
    if (Has_Flag(CARRIES_PASSENGERS)) return Passenger_Capacity();
    return 0;
}

void UnitType::Pixel_Size(int& width, int& height) const
{
    if (TypeId == UNIT_BOAT) {
        width = 46;
        height = 18;
        return;
    }
    // Three quarters of the image size, with the quarter rounded down: 26 gives 26 - 6 = 20.
    width = height = ImageSize - ImageSize / 4;
}

GameObject* UnitType::Make_Instance(HouseTypeId house) const
{
    return new Unit(TypeId, house);
}

bool UnitType::Spawn_At(CellIndex cell, HouseTypeId house) const
{
    GameObject* unit = Make_Instance(house);
    if (!unit) return false;
    return unit->Put_On_Map(Cell_Coord(cell), Facing(Random_In_Range(0, 254)));
}

// Returns cell offsets from the unit's own cell, ended by CELL_LIST_END. The boat also covers the
// cells on either side. The lists are static, so the caller may keep the pointer but must not free
// it.
const CellIndex* UnitType::Footprint(bool) const
{
    static const CellIndex one[] = {0, CELL_LIST_END};
    static const CellIndex boat[] = {0, -1, 1, CELL_LIST_END};
    return TypeId == UNIT_BOAT ? boat : one;
}

int32_t UnitType::Repair_Price() const
{
    // The number of 4-point repair steps in full strength, matching Repair_Increment. Strength
    // below 4 would give 0 and a division by zero below.
    const int32_t step = MaxStrength / 4;
    if (step <= 0) return 0;
    // Takes 102/256, about 40 percent, of the cost per step, rounded to nearest. MTNK: 800 / 100 =
    // 8, then 8 * 102 + 128 = 944, and 944 >> 8 = 3.
    return ((Cost / step) * 102 + 128) >> 8;
}

// Finds a building of this house that can produce the type. A leader building wins at once;
// without one, the last suitable building in the heap is returned, or null when none qualifies.
// With legal set, the house must also pass Can_Build; with in_theory set, a building busy in radio
// contact still counts.
Building* UnitType::Builder_For(bool in_theory, bool legal, HouseTypeId house) const
{
    Building* found = nullptr;
    for (int32_t i = 0; i < Buildings.Count(); ++i) {
        Building* building = Buildings[i];
        if (!building || building->In_Limbo() || building->Owner() != house || !building->House) continue;
        if (!building->Class || building->Class->Produces != ClassKind::VehicleType) continue;
        if (building->Current_Mission() == MISSION_DECONSTRUCTION) continue;
        const HouseTypeId act_like = building->House->ActLike;
        // The range test comes first because act_like is a shift count. An OwnerMask of 0x3FA has
        // bits 1 and 3 to 9, so it refuses ids 0 and 2.
        if (act_like < 0 || act_like >= HOUSE_TYPE_COUNT || !(OwnerMask & (1u << act_like))) continue;
        if (legal && !building->House->Can_Build(this, act_like)) continue;
        if (!in_theory && building->In_Radio_Contact()) continue;
        if (building->Flags & TechnoObject::IS_LEADER) return building;
        found = building;
    }
    return found;
}
