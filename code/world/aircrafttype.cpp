/*
 * Builds the fixed table of aircraft types and answers what the rest of the game asks of them:
 * lookup by id or name, cells covered, pips, repair price, the building that makes them and their
 * artwork. Each entry of Rows becomes a static record, whose constructor enters it in Pointers
 * under its own id, and the lookups go through Pointers. Load_Once fetches the shapes;
 * Load_Theater_Images, called after it, replaces the icons with a theater's own, and LoadedTheater
 * keeps the same set from being fetched twice in a row.
 */
#include "code/world/aircrafttype.h"

#include <cstdio>
#include <utility>

#include "code/shell/picture.h"
#include "code/shell/shapes.h"
#include "code/world/aircraft.h"
#include "code/world/building.h"
#include "code/world/house.h"
#include "code/world/typefiles.h"
#include "library/misc.h"

const void* AircraftType::LRotorShape = nullptr;
const void* AircraftType::RRotorShape = nullptr;

namespace {

constexpr uint32_t O_STATIONARY = ObjectType::IS_STATIONARY;
constexpr uint32_t O_SELECT = ObjectType::IS_SELECTABLE;
constexpr uint32_t O_LEGAL = ObjectType::IS_LEGAL_TARGET;
constexpr uint32_t LEADER = TechnoType::SELECTS_AS_LEADER;
constexpr uint32_t TWICE = TechnoType::FIRES_TWICE;
constexpr uint32_t BUILD = TechnoType::BUILDABLE;
constexpr uint32_t CREW = TechnoType::CREW_ESCAPES;
constexpr uint32_t CARRY = TechnoType::CARRIES_PASSENGERS;
constexpr uint32_t FIXED = AircraftType::IS_FIXED_WING;
constexpr uint32_t ROTOR = AircraftType::IS_ROTOR_EQUIPPED;
constexpr uint32_t TRAN_BITS = AircraftType::AIRCRAFT_FLAG_1 | AircraftType::AIRCRAFT_FLAG_3;

// In the order they are made; found by id.
constexpr AircraftType::Row Rows[AIRCRAFT_TYPE_COUNT] = {
    // id, name, text, multi, level, prereq, strength, armor, cost, points, speed, turn, ammo, weapon, owners,
    // aircraft flags, techno flags, type flags
    {AIRCRAFT_A10, "A10", 96, 99, 0, 0, 60, 2, 800, 1, 40, 5, 3, 19, 0x3FB, FIXED, CREW, O_STATIONARY | O_LEGAL},
    {AIRCRAFT_TRANSPORT, "TRAN", 95, 6, 98, 512, 90, 2, 1500, 80, 30, 5, 0, -1, 0x3FB, ROTOR | TRAN_BITS,
     CARRY | BUILD | CREW, O_STATIONARY | O_SELECT | O_LEGAL},
    {AIRCRAFT_HELICOPTER, "HELI", 108, 6, 10, 512, 125, 3, 1200, 80, 40, 4, 15, 1, 0x3FA, ROTOR,
     LEADER | TWICE | BUILD | CREW, O_STATIONARY | O_SELECT | O_LEGAL},
    {AIRCRAFT_KITE, "KITE", 109, 6, 10, 512, 125, 3, 1200, 80, 40, 4, 6, 4, 0x3F9, 0, LEADER | TWICE | BUILD | CREW,
     O_STATIONARY | O_SELECT | O_LEGAL},
    {AIRCRAFT_CARGO, "C17", 97, 99, 0, 0, 25, 2, 800, 1, 40, 5, 0, -1, 0x3FB, FIXED, CARRY | CREW, O_STATIONARY},
};

// Records follows the order of Rows, not the ids: Records[0] is the A10, whose id is 1. An id has
// to go through Pointers.
AircraftType Records[AIRCRAFT_TYPE_COUNT] = {AircraftType(Rows[0]), AircraftType(Rows[1]), AircraftType(Rows[2]),
                                             AircraftType(Rows[3]), AircraftType(Rows[4])};
AircraftType* Pointers[AIRCRAFT_TYPE_COUNT];

int LoadedTheater = -1;

}  // namespace

AircraftType::AircraftType(const Row& row)
    : TechnoType(true, false, false, (row.TypeFlags & IS_STATIONARY) != 0, (row.TypeFlags & IS_SELECTABLE) != 0,
                 (row.TypeFlags & IS_LEGAL_TARGET) != 0, false, false, row.Text, row.Name, row.Armor, row.Strength,
                 row.TechnoFlags, 0, row.Cost, row.Level, row.MultiLevel, row.Prerequisites, row.Points, row.Speed,
                 row.Ammo, row.Owners, row.Weapon, WEAPON_NONE),
      AircraftFlags(row.AircraftFlags),
      TypeId(uint8_t(row.Id)),
      TurnRate(row.TurnRate)
{
    // Pointers is zeroed before any constructor runs, although it is defined after Records, so an
    // entry made here is not wiped later. The range test keeps a row with an odd id from writing
    // outside the array.
    if (row.Id >= 0 && row.Id < AIRCRAFT_TYPE_COUNT) Pointers[row.Id] = this;
}

void AircraftType::Init_Types()
{
    // Enters the table's own records again, so that a type built elsewhere from a row with the
    // same id no longer holds the slot.
    for (AircraftType& type : Records) Pointers[type.TypeId] = &type;
}

AircraftType* AircraftType::Record(int id)
{
    if (id < 0 || id >= AIRCRAFT_TYPE_COUNT) return nullptr;
    return Pointers[id];
}

const AircraftType* AircraftType::Type_Record(int id)
{
    return Record(id);
}

int AircraftType::Find_By_Name(const char* name)
{
    if (!name) return -1;
    for (int id = 0; id < AIRCRAFT_TYPE_COUNT; ++id) {
        if (Pointers[id] && Compare_No_Case(name, Pointers[id]->IniName) == 0) return id;
    }
    return -1;
}

int AircraftType::Pip_Capacity() const
{
    // Being a carrier is tested first, so passengers decide the pips even for an armed carrier.
    // Otherwise a weapon gives five, whatever the ammo.
    if (Has_Flag(CARRIES_PASSENGERS)) return Passenger_Capacity();
    return PrimaryWeapon != WEAPON_NONE ? 5 : 0;
}

void AircraftType::Pixel_Size(int& width, int& height) const
{
    width = 21;
    height = 20;
}

GameObject* AircraftType::Make_Instance(HouseTypeId house) const
{
    return new AircraftObject(TypeId, house);
}

const CellIndex* AircraftType::Footprint(bool) const
{
    static const CellIndex own_cell[] = {0, CELL_LIST_END};
    return own_cell;
}

const CellIndex* AircraftType::Overlap_Cells() const
{
    // Offsets on a map 64 cells wide: -64 is the cell above, 65 the one below and to the right.
    // The aircraft's own cell is missing because Footprint gives it.
    static const CellIndex neighbours[] = {-63, -64, -65, -1, 1, 63, 64, 65, CELL_LIST_END};
    return neighbours;
}

// The first leader building that passes the tests is returned at once. Without a leader it is the
// last suitable building in the list, or null when there is none.
Building* AircraftType::Builder_For(bool, bool legal, HouseTypeId house) const
{
    Building* found = nullptr;
    for (int i = 0; i < Buildings.Count(); ++i) {
        Building* building = Buildings[i];
        if (!building || building->In_Limbo() || building->Owner() != house) continue;
        if (building->Mission == MISSION_DECONSTRUCTION) continue;
        HouseTypeId act_like = Building_Act_Like(building, house);
        // Keeping act_like within 0..15 keeps the shift valid. As an example, bit 0 is set in the
        // KITE's owners (0x3F9) and clear in the HELI's (0x3FA).
        if (act_like < 0 || act_like >= 16 || !(OwnerMask & (1u << act_like))) continue;
        if (static_cast<const BuildingType&>(building->Type_Of()).Produces != ClassKind::AircraftType) continue;
        if (legal && !building->House->Can_Build(this, act_like)) continue;
        if (building->Flags & TechnoObject::IS_LEADER) return building;
        found = building;
    }
    return found;
}

int32_t AircraftType::Repair_Price() const
{
    // A strength of 1 would divide by nothing.
    int32_t half = MaxStrength / 2;
    if (half < 1) half = 1;
    // About 0.4 (102/256) of the cost per half strength, rounded by the 128. For the HELI, 125 / 2
    // is 62, 1200 / 62 is 19, 19 * 102 + 128 is 2066, and 2066 / 256 gives 8.
    int32_t product = Cost / half * 102 + 128;
    // The cap holds the result to 65535 at most.
    if (product > 0xFFFFFF) product = 0xFFFFFF;
    return product / 256;
}

void AircraftType::Load_Once()
{
    // The icons read here are the generic ones: a theater's come again.
    LoadedTheater = -1;
    // Registered as shapes: only those the drawing knows the size of are drawn.
    char name[32];
    for (int id = 0; id < AIRCRAFT_TYPE_COUNT; ++id) {
        AircraftType* type = Record(id);
        if (!type) continue;
        std::snprintf(name, sizeof name, Is_High_Resolution() ? "%sICNH.SHP" : "%sICON.SHP", type->IniName);
        type->IconShapes = Fetch_Shape(name);
        std::snprintf(name, sizeof name, "%s.SHP", type->IniName);
        type->ImageData = Fetch_Shape(name);
    }
    LRotorShape = Fetch_Shape("LROTOR.SHP");
    RRotorShape = Fetch_Shape("RROTOR.SHP");
}

void AircraftType::Load_Theater_Images(int theater)
{
    const char* suffix = Theater_Suffix(theater);
    // In low resolution the icons from Load_Once stay in use.
    if (!suffix || theater == LoadedTheater || !Is_High_Resolution()) return;
    LoadedTheater = theater;
    char name[32];
    for (int id = 0; id < AIRCRAFT_TYPE_COUNT; ++id) {
        AircraftType* type = Record(id);
        if (!type) continue;
        // Four letters of the name plus ICNH make eight, as in HELIICNH; a longer name would be
        // cut.
        std::snprintf(name, sizeof name, "%.4sICNH.%s", type->IniName, suffix);
        type->IconShapes = Fetch_Shape(name);
    }
}
