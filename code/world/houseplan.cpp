// What a computer house builds next and where, and the special weapons and
// the player's manual placement.
#include "code/shell/effects.h"
#include "code/interface/mouse.h"
#include "code/shell/globals.h"
#include "code/shell/pending.h"
#include "code/world/aircraft.h"
#include "code/world/aircrafttype.h"
#include "code/world/anim.h"
#include "code/world/baselist.h"
#include "code/world/building.h"
#include "code/world/bullet.h"
#include "code/world/house.h"
#include "code/shell/pending.h"
#include "code/world/infantry.h"
#include "code/world/infantrytype.h"
#include "code/world/reinforce.h"
#include "code/world/team.h"
#include "code/world/teamtype.h"
#include "code/world/unit.h"
#include "code/world/techno.h"
#include "code/world/unit.h"
#include "code/world/unittype.h"
#include "library/random.h"

namespace {

constexpr int BULLET_NUKE_UP = 14;
constexpr int SPEECH_NUKE_LAUNCHED = 21;
constexpr int SOUND_NUKE_LAUNCH = 52;

// A teamless object on one of these missions is left out of the count in Pick_By_Weight, so it
// does not lower the weight of its type.
bool Idle_Mission(MissionType mission)
{
    return mission == MISSION_SLEEP || mission == MISSION_STICKY || mission == MISSION_GUARD_AREA ||
           mission == MISSION_HUNT;
}

// A prebuilt team type counts at once, unless it is also autocreate. An autocreate one has to wait
// until the house is alerted.
bool Prebuilt_Now(const TeamType* type, const House* house)
{
    return type->Is(TeamType::IS_PREBUILT) &&
           (!type->Is(TeamType::IS_AUTOCREATE) || (house->Flags & House::IS_ALERTED));
}

// Weights by type id for infantry or vehicles, from the teams that want
// members and the idle objects that could join them.
template <class T, class Type>
const TechnoType* Pick_By_Weight(const House* house, ClassKind kind, int count, ObjectHeap<T>& heap,
                                 bool vehicles)
{
    // Indexed by type id, like the list further down. Both hold 32 entries, so count must not
    // exceed 32.
    int32_t weight[32] = {};
    for (int id = 0; id < count; ++id) {
        const Type* type = Type::Type_Record(id);
        // Outside GameType 0 a buildable type starts at 16, so it can be picked even when no team
        // asks for it. In GameType 0 the weights start at 0 and come from the teams alone.
        if (GameType != 0 && type && house->Can_Build(type, house->Class_Id()) && type->MultiBuildLevel <= BuildLevel) {
            weight[id] = 16;
        }
    }
    for (int32_t t = 0; t < Teams.Count(); ++t) {
        const Team* team = Teams[t];
        const TeamType* type = team->Class;
        if (!type || team->House != house) continue;
        // A vehicle team stops asking once it is at full strength. An infantry team at full
        // strength goes on asking if its type is reinforcable.
        if (vehicles ? team->Is(Team::IS_FULL_STRENGTH)
                     : !(type->Is(TeamType::IS_REINFORCABLE) || !team->Is(Team::IS_FULL_STRENGTH))) {
            continue;
        }
        for (int c = 0; c < type->ClassCount && c < TEAM_CLASS_MAX; ++c) {
            const TechnoType* member = type->Class[c];
            if (!member || member->Kind_Of() != kind) continue;
            const int id = Team_Class_Id(member);
            if (id < 0 || id >= count) continue;
            if (vehicles) {
                weight[id] = 1;
            } else {
                // A team that wants 3 of a type adds 4. On top of the starting 16 that makes 20,
                // and several teams add up.
                weight[id] += type->DesiredNum[c] + 1;
            }
        }
    }
    for (int32_t t = 0; t < TeamTypes.Count(); ++t) {
        const TeamType* type = TeamTypes[t];
        // Team types hold a house id while the live teams above hold a house pointer, hence the
        // two kinds of comparison.
        if (type->House != house->Class_Id() || !Prebuilt_Now(type, house)) continue;
        for (int c = 0; c < type->ClassCount && c < TEAM_CLASS_MAX; ++c) {
            const TechnoType* member = type->Class[c];
            if (!member || member->Kind_Of() != kind) continue;
            const int id = Team_Class_Id(member);
            if (id < 0 || id >= count) continue;
            // Here the larger number wins instead of the sum. For infantry the result is then cut
            // to 5: a weight of 0 with 7 desired gives 5, and so does a weight of 20 with 3
            // desired.
            int32_t value = weight[id] > type->DesiredNum[c] ? weight[id] : type->DesiredNum[c];
            if (!vehicles && value > 5) value = 5;
            weight[id] = value;
        }
    }
    for (int32_t i = 0; i < heap.Count(); ++i) {
        const T* object = heap[i];
        if (object->House != house || object->Team || Idle_Mission(object->Mission)) continue;
        const int id = Techno_Type_Id(object);
        // Each teamless object already in the field takes one off its type. The weight may fall
        // below zero, which the choice below treats like zero.
        if (id >= 0 && id < count) --weight[id];
    }

    const TechnoType* list[32];
    int listed = 0;
    int32_t best = 0;
    for (int id = 0; id < count; ++id) {
        if (weight[id] <= 0) continue;
        const TechnoType* type = Type::Type_Record(id);
        const bool can = vehicles ? house->Can_Build_Unit(id, house->Class_Id())
                                  : house->Can_Build_Infantry(id, house->Class_Id());
        // This test comes before the comparison with best, so a type the house cannot build or pay
        // for does not clear the list of those it can.
        if (!can || type->Cost > house->Total_Money()) continue;
        if (weight[id] > best) {
            best = weight[id];
            listed = 0;
        }
        list[listed++] = type;
    }
    // Leaving here when the list is empty keeps the random range from running from 0 to -1.
    if (listed == 0) return nullptr;
    return list[Random_In_Range(0, listed - 1)];
}

}  // namespace

bool House::Can_Build_Building(int id, int side) const { return Can_Build(BuildingType::Type_Record(id), side); }
bool House::Can_Build_Infantry(int id, int side) const { return Can_Build(InfantryType::Type_Record(id), side); }
bool House::Can_Build_Unit(int id, int side) const { return Can_Build(UnitType::Type_Record(id), side); }
bool House::Can_Build_Aircraft(int id, int side) const { return Can_Build(AircraftType::Type_Record(id), side); }

// Answers what a factory of the given kind should start: 1 and 2 stand for infantry, 3 and 4 for
// vehicles, 7 and 8 for buildings. Null means build nothing now. Infantry and vehicles are both
// held to UnitCount against MaxUnit.
const TechnoType* House::Suggest_New_Object(int kind) const
{
    switch (kind) {
    case 1:
    case 2:
        if (UnitCount >= MaxUnit) return nullptr;
        return Pick_By_Weight<InfantryObject, InfantryType>(this, ClassKind::InfantryType, INFANTRY_TYPE_COUNT,
                                                            Infantry, false);
    case 3:
    case 4: {
        if (UnitCount >= MaxUnit) return nullptr;
        const UnitType* harvester = UnitType::Type_Record(UNIT_HARV);
        // A computer house with an active STRUCT_PROC and no UNIT_HARV gets one before the weights
        // are looked at. Money is not tested on this path, unlike in Pick_By_Weight.
        if (!DifficultyEasy && !Is_Human() && harvester &&
            (Masks[KIND_BUILDING].Active & Type_Bit(STRUCT_PROC)) && !(Masks[KIND_UNIT].Present & Type_Bit(UNIT_HARV)) &&
            BuildLevel >= harvester->BuildLevel) {
            return harvester;
        }
        return Pick_By_Weight<Unit, UnitType>(this, ClassKind::VehicleType, UNIT_TYPE_COUNT, Units, true);
    }
    case 7:
    case 8: {
        if (BuildingCount >= MaxBuilding) return nullptr;
        // The plan is the one computer house's.
        if (Base.House != Class_Id()) return nullptr;
        const BaseNode* node = Base.Next_Buildable(255);
        // A plan with no node to offer gives null, and the house builds nothing.
        return node ? BuildingType::Type_Record(node->Type) : nullptr;
    }
    default: return nullptr;
    }
}

// Aims at the building of greatest worth that stands on the map and is not friendly. Whether the
// weapon is charged is left to Launch_Special_Weapon.
void House::AI_Fire_Special(int special)
{
    Building* target = nullptr;
    int32_t best = 0;
    for (int32_t i = 0; i < Buildings.Count(); ++i) {
        Building* building = Buildings[i];
        if (building->In_Limbo() || building->Strength <= 0 || Friendly_To(building->Owner())) continue;
        const int32_t worth = building->Target_Worth();
        // Testing for no target first lets a building of worth 0 be chosen. On equal worth the
        // earlier building in the heap stays.
        if (!target || worth > best) {
            target = building;
            best = worth;
        }
    }
    if (target) Launch_Special_Weapon(special, Coord_Cell(target->Coord));
}

// Returns 0 for a cell off the map, or for a missile with no temple in GameType 0. The other paths
// return 1, even when the weapon is not ready. Cases that break out of the switch must have set
// charge, because it is used there without a test.
int House::Launch_Special_Weapon(int special, int cell)
{
    // The cell comes from a peer.
    if (cell < 0 || cell >= MAP_CELL_TOTAL) return 0;
    const bool player = this == PlayerHouse;
    SpecialCharge* charge = nullptr;
    switch (special) {
    case SPECIAL_ION_CANNON: {
        // An uncharged weapon leaves before anything is created or spent.
        if (!IonCannon.Is_Ready()) return 1;
        Anim* anim = Anim::Create(ANIM_IONSFX, Cell_Coord(CellIndex(cell)));
        // The effect carries the id of the house that fired it. If no animation could be made, the
        // charge is spent all the same.
        if (anim) anim->OwnerHouse = int8_t(Class_Id());
        charge = &IonCannon;
        break;
    }
    case SPECIAL_NUCLEAR_MISSILE: {
        if (!NukeStrike.Is_Ready()) return 1;
        Building* temple = nullptr;
        // The search ends with the first STRUCT_TMPL of this house that is on the map.
        for (int32_t i = 0; i < Buildings.Count() && !temple; ++i) {
            Building* building = Buildings[i];
            if (building->House == this && building->Is(STRUCT_TMPL) && !building->In_Limbo()) temple = building;
        }
        if (temple) {
            temple->Order_Mission(MISSION_MISSILE);
            // The mission starts at once and does not wait in the queue. The cell is kept in
            // NukeTarget, and the three bomb part flags are used up.
            temple->Begin_Mission_Now();
            NukeTarget = CellIndex(cell);
            Flags &= ~uint32_t(HAS_BOMB_PART_1 | HAS_BOMB_PART_2 | HAS_BOMB_PART_3);
        } else {
            if (GameType == 0) return 0;
            Bullet* missile = new Bullet(BULLET_NUKE_UP);
            if (missile) {
                missile->Order_Target(As_Target(CellIndex(cell)));
                missile->Height = 0;
                missile->Strength = 1;
                // The missile enters at row 0 in the column of its target: for a target at column
                // 20, row 45 it starts at column 20, row 0.
                const Coord launch = Cell_Coord(XY_Cell(Cell_X(CellIndex(cell)), 0));
                if (!missile->Put_On_Map(launch, 128)) {
                    // A missile that could not be placed has no place on the map to go on from, so
                    // it is freed here. The charge is spent even then.
                    delete missile;
                } else {
                    Say(SPEECH_NUKE_LAUNCHED);
                    Play_Effect_At(SOUND_NUKE_LAUNCH, launch);
                }
            }
        }
        charge = &NukeStrike;
        break;
    }
    case SPECIAL_AIR_STRIKE: {
        if (!AirStrike.Is_Ready()) return 1;
        int count = GameType == 0 ? BuildLevel / 3 : MPlayerUnitCount / 5;
        // One to three aircraft come. With BuildLevel 7 the division gives 2; BuildLevel 2 gives
        // 0, raised to 1, and 15 gives 5, cut to 3.
        count = count < 1 ? 1 : count > 3 ? 3 : count;
        Create_Air_Reinforcement(this, AircraftType::Type_Record(AIRCRAFT_A10), count, MISSION_HUNT,
                                 As_Target(CellIndex(cell)), TARGET_NONE);
        charge = &AirStrike;
        break;
    }
    default: return 1;
    }
    // Targeting mode belongs to the screen of this machine, so another house firing must leave it
    // alone.
    if (player) MapScreen.DisplayFlags &= uint8_t(~DISPLAY_TARGETING);
    charge->Discharge(player);
    Flags |= IS_RECALC_NEEDED;
    return 1;
}

// Hands a finished object to the mouse for placing. It refuses for a house other than the
// player's, and while another object is pending, since there is a single PendingObject that would
// be overwritten.
bool House::Begin_Manual_Placement(Building* builder, TechnoObject* object)
{
    if (this != PlayerHouse || MapScreen.PendingObject || !builder || !object) return false;
    Deselect_Everything();
    // Repair and sell modes are switched off first, so that the next click is not taken for one of
    // them.
    MapScreen.Toggle_Repair_Mode(0);
    MapScreen.Toggle_Sell_Mode(0);
    MapScreen.PendingObject = object;
    MapScreen.PendingType = const_cast<ObjectType*>(&object->Type_Of());
    MapScreen.PendingHouse = uint8_t(Class_Id());
    MapScreen.Set_Placement_Shape(object->Type_Of().Footprint(true));
    // The placement cursor starts at the cell of the building that made the object.
    MapScreen.Set_Placement_Cell(Coord_Cell(builder->Coord));
    builder->Mark_Area(MARK_CHANGE);
    return true;
}

