/*
 * Resolves the pickup of a crate in a cell. MapCell::Collect_Crate removes the overlay, asks
 * Choose_Kind for a bonus suited to the collecting house, updates the crate count and timer, then
 * carries the bonus out. The small query helpers answer false or zero when a house or type record
 * is not found, so the choice can go on without one. Changes to the visible map and the sidebar
 * are made only when the collecting house is the local player's.
 */
#include "code/world/crate.h"

#include "code/interface/mouse.h"
#include "code/network/counter.h"
#include "code/shell/globals.h"
#include "code/world/anim.h"
#include "code/world/buildingtype.h"
#include "code/world/cell.h"
#include "code/world/house.h"
#include "code/world/infantrytype.h"
#include "code/world/logic.h"
#include "code/world/object.h"
#include "code/world/specialcharge.h"
#include "code/world/techno.h"
#include "code/world/unittype.h"
#include "code/world/warhead.h"
#include "library/random.h"

// Each entry is one equal chance, so repeats are weights: the squad (11) has 5 of 34 and the
// creature (12) has 1. Money (0) is not listed, because Choose_Kind gives it by its own tests
// before drawing here.
const uint8_t CrateTable[34] = {13, 13, 14, 14, 2, 4, 5, 5, 6, 6, 6, 6, 7, 7, 8, 8, 9,
                                9, 9, 9, 10, 10, 10, 11, 11, 11, 11, 11, 1, 1, 1, 1, 1, 12};

namespace {

// Set by the cloak bonus and tested by Is_Cloakable, which keeps an object that has it from
// drawing that bonus again.
constexpr uint32_t TECHNO_CLOAKABLE = 0x002;
constexpr uint8_t GAME_INTERNET = 4;

// Animations of the bonuses, by number.
enum : int {
    ANIM_BLAST = 0,
    ANIM_FIRE_BLAST = 10,
    ANIM_EMPTY_B = 59,
    ANIM_EMPTY_A = 60,
    ANIM_AIR_STRIKE = 61,
    ANIM_MONEY = 62,
    ANIM_ION = 63,
    ANIM_MAP = 64,
    ANIM_HEAL = 65,
    ANIM_CLOAK = 68,
    ANIM_NUCLEAR = 69,
};

void Anim_At(int anim, Coord at) { Anim::Create(anim, at); }

// Type -1: any at all. Owning counts every live object, in limbo or not.
bool Owns(HouseTypeId house, int kind, int type)
{
    const House* owner = House::Find_By_Type(house);
    if (!owner) return false;
    const uint32_t present = owner->Masks[kind].Present;
    return type < 0 ? present != 0 : (present & House::Type_Bit(type)) != 0;
}

bool Owns_Structure(HouseTypeId house, int type) { return Owns(house, House::KIND_BUILDING, type); }

bool Owns_Vehicle(HouseTypeId house, int type) { return Owns(house, House::KIND_UNIT, type); }

int32_t Money(HouseTypeId house)
{
    const House* owner = House::Find_By_Type(house);
    return owner ? owner->Total_Money() : 0;
}

int32_t Cost(int type)
{
    const BuildingType* record = BuildingType::Type_Record(type);
    return record ? record->Cost : 0;
}

bool Has_Special(HouseTypeId house, int special)
{
    House* owner = House::Find_By_Type(house);
    SpecialCharge* charge = owner ? owner->Special_Charge(special) : nullptr;
    return charge && charge->Is_Present();
}

// The flag is set by the reveal bonus, so each house draws that bonus at most once while the flag
// stays set.
bool Map_Revealed(HouseTypeId house)
{
    const House* owner = House::Find_By_Type(house);
    return owner && (owner->Flags & House::DID_CRATE_BONUS);
}

HouseTypeId Player_Id() { return PlayerHouse && PlayerHouse->Class ? PlayerHouse->Class->House : HOUSE_NONE; }

// Asks for a house with no base left that could pay for a new one: no base vehicle, no structure,
// and strictly more money than a refinery and a power plant cost together.
bool Wants_Base_Vehicle(HouseTypeId house)
{
    return MPlayerBases && !Owns_Vehicle(house, CRATE_BASE_VEHICLE) && !Owns_Structure(house, -1) &&
           Money(house) > Cost(CRATE_REFINERY) + Cost(CRATE_POWER_PLANT);
}

bool Wants_Gatherer(HouseTypeId house)
{
    return Owns_Structure(house, CRATE_REFINERY) && !Owns_Vehicle(house, CRATE_GATHERER);
}

bool Vehicle_Qualifies(int type, HouseTypeId house)
{
    if (type == CRATE_BASE_VEHICLE && !MPlayerBases) return false;
    const UnitType* record = UnitType::Type_Record(type);
    // The house range is tested before the shift, since a negative or oversized shift count is
    // undefined. Types up to two build levels above the current one pass: at level 3, those up to
    // 5.
    return record && record->Has_Flag(TechnoType::BUILDABLE) && house >= 0 && house < HOUSE_TYPE_COUNT &&
           (record->Owner_Mask() & (1u << house)) && record->BuildLevel <= BuildLevel + 2;
}

bool Any_Vehicle_Qualifies(HouseTypeId house)
{
    for (int type = 0; type < CRATE_VEHICLE_TYPES; ++type) {
        if (Vehicle_Qualifies(type, house)) return true;
    }
    return false;
}

bool Is_Cloakable(const GameObject* object)
{
    // The cast is valid only for objects with the techno layer, so that test must stay first.
    return object->Has_Techno_Layer() && (static_cast<const TechnoObject*>(object)->Flags & TECHNO_CLOAKABLE);
}

// Filters run from the most specific situation to the weighted table. GameType 0 gives money
// without a random draw. Otherwise a house with structures gets money when the first draw is not
// 1, as does one with a construction yard that has no refinery and cannot afford it. The object
// must not be null.
int Choose_Kind(GameObject* object, HouseTypeId house)
{
    if (GameType == 0) return CRATE_MONEY;
    bool lucky = Random_In_Range(1, 2) == 1;
    if (!lucky && Owns_Structure(house, -1)) return CRATE_MONEY;
    if (Owns_Structure(house, CRATE_CONSTRUCTION_YARD) && !Owns_Structure(house, CRATE_REFINERY) &&
        Money(house) < Cost(CRATE_REFINERY)) {
        return CRATE_MONEY;
    }
    // The draw stands before the house test, so a number is used up whether or not the house wants
    // the vehicle.
    if (Random_In_Range(0, 1) == 0 && Wants_Base_Vehicle(house)) return CRATE_FREE_VEHICLE;
    // Bonuses the house or object already has are drawn again. The loop can end because kinds such
    // as the explosion are not filtered.
    for (;;) {
        int kind = CrateTable[Random_In_Range(0, 33)];
        if (kind == CRATE_REVEAL && Map_Revealed(house)) continue;
        if (kind == CRATE_AIR_STRIKE && Has_Special(house, SPECIAL_AIR_STRIKE)) continue;
        if (kind == CRATE_NUCLEAR && Has_Special(house, SPECIAL_NUCLEAR_MISSILE)) continue;
        if (kind == CRATE_ION && Has_Special(house, SPECIAL_ION_CANNON)) continue;
        if (kind == CRATE_CLOAK && Is_Cloakable(object)) continue;
        return kind;
    }
}

// Places a new vehicle at the cell centre: false when it stands there, true
// when nothing could be placed.
bool Place_Vehicle(int type, HouseTypeId house, Coord centre)
{
    const UnitType* record = UnitType::Type_Record(type);
    GameObject* vehicle = record ? record->Make_Instance(house) : nullptr;
    if (!vehicle) return true;
    if (vehicle->Put_On_Map(centre, 0)) return false;
    // A vehicle that found no place is not on the map, so it is destroyed here.
    delete vehicle;
    return true;
}

void Special_Bonus(HouseTypeId house, int special, int anim, Coord centre)
{
    Anim_At(anim, centre);
    House* owner = House::Find_By_Type(house);
    SpecialCharge* charge = owner ? owner->Special_Charge(special) : nullptr;
    // The animation above plays in every case, but the sidebar entry is added only when Enable
    // reports a change, so a charge already held adds no second entry.
    const bool newly = charge && charge->Enable(true, owner == PlayerHouse, false);
    if (newly && house == Player_Id()) {
        MapScreen.Add(PRODUCE_SPECIAL, special);
        SidebarStrip::Mark_Dirty(0);
    }
}

}  // namespace

// Answers false when the bonus put a vehicle, creature or squad on the map, and true in the other
// cases, including a cell without a crate. A squad answers false even if no soldier could be
// spawned.
bool MapCell::Collect_Crate(GameObject* object)
{
    if (!object || Overlay == OVERLAY_NONE) return true;
    const OverlayRules* rules = Overlay_Rules(Overlay);
    if (!rules || !(rules->Flags & OVERLAY_IS_CRATE)) return true;

    Redraw_Objects(false);
    // The overlay is remembered and cleared before the bonus runs, so whatever the bonus sets off
    // finds no crate here: a second call would return at the first test.
    uint8_t overlay = Overlay;
    Overlay = OVERLAY_NONE;
    OverlayData = 0;

    // Owner and centre are read before a bonus can harm the object; the explosion relies on the
    // saved centre after its damage.
    HouseTypeId house = object->Owner();
    Coord centre = Cell_Centre();
    // Only HOUSE_BADGUY gains from a device part; for other houses it just disappears. The return
    // comes before the crate count is lowered, so these parts are not counted.
    if (overlay == OVERLAY_DEVICE_PART) {
        if (house == HOUSE_BADGUY) {
            if (House* owner = House::Find_By_Type(house)) owner->Gather_Bomb_Part(-1);
            Anim_At(ANIM_MAP, centre);
        }
        return true;
    }

    int kind = Choose_Kind(object, house);
    // With no vehicle to give, the draw for one would never end.
    if (kind == CRATE_FREE_VEHICLE && !Wants_Base_Vehicle(house) && !Wants_Gatherer(house) &&
        !Any_Vehicle_Qualifies(house)) {
        kind = CRATE_MONEY;
    }

    if (GameType == GAME_INTERNET) {
        House* owner = House::Find_By_Type(house);
        if (owner && owner->Counters[House::CRATES_FOUND]) owner->Counters[House::CRATES_FOUND]->Increment(kind);
    }

    --CrateCount;
    // When the last crate is gone outside GameType 0, the timer is started, but a timer already
    // running keeps its remaining time.
    if (GameType != 0 && CrateCount <= 0 && !CrateTime.Running) CrateTime.Begin(1);

    switch (kind) {
    case CRATE_MONEY:
    default: {
        Anim_At(ANIM_MONEY, centre);
        // Outside GameType 0 the sum runs from 100 to 2000 in steps of 100: a draw of 7 gives 800.
        int32_t credits = GameType == 0 ? 2000 : Random_In_Range(0, 19) * 100 + 100;
        if (House* owner = House::Find_By_Type(house)) owner->Give_Back_Money(credits);
        return true;
    }

    case CRATE_FREE_VEHICLE: {
        int type;
        // The urgent needs come first, a base vehicle before a gatherer; only a house with neither
        // need gets a random type.
        if (Wants_Base_Vehicle(house)) {
            type = CRATE_BASE_VEHICLE;
        } else if (Wants_Gatherer(house)) {
            type = CRATE_GATHERER;
        } else {
            // This ends because the check after Choose_Kind turned the bonus into money if no type
            // qualified.
            do {
                type = Random_In_Range(0, CRATE_VEHICLE_TYPES - 1);
            } while (!Vehicle_Qualifies(type, house));
        }
        return Place_Vehicle(type, house, centre);
    }

    case CRATE_EMPTY_A: Anim_At(ANIM_EMPTY_A, centre); return true;
    case CRATE_EMPTY_B: Anim_At(ANIM_EMPTY_B, centre); return true;
    case CRATE_NUCLEAR: Special_Bonus(house, SPECIAL_NUCLEAR_MISSILE, ANIM_NUCLEAR, centre); return true;
    case CRATE_ION: Special_Bonus(house, SPECIAL_ION_CANNON, ANIM_ION, centre); return true;
    case CRATE_AIR_STRIKE: Special_Bonus(house, SPECIAL_AIR_STRIKE, ANIM_AIR_STRIKE, centre); return true;

    case CRATE_HEAL:
        Anim_At(ANIM_HEAL, centre);
        if (object->Has_Techno_Layer()) {
            for (int32_t i = 0; i < Logic.Count(); ++i) {
                GameObject* other = Logic[i];
                // Restores everything of this house in the logic list, wherever it is, not only
                // what stands near the crate.
                if (other->Owner() == house) other->Strength = int16_t(other->Type_Of().MaxStrength);
            }
        }
        return true;

    case CRATE_CLOAK: {
        Anim_At(ANIM_CLOAK, centre);
        Layer& ground = MapScreen.Layers[LAYER_GROUND];
        for (int32_t i = 0; i < ground.Count(); ++i) {
            GameObject* other = ground[i];
            // The radius is three cells (3 x 256) in octagonal distance and applies to every
            // house's objects. One exactly two cells east and two south is at 512 + 256 = 768 and
            // just misses.
            if (other->Has_Techno_Layer() && Distance(other->Body_Centre(), centre) < 768) {
                static_cast<TechnoObject*>(other)->Flags |= TECHNO_CLOAKABLE;
            }
        }
        return true;
    }

    case CRATE_EXPLOSION: {
        int32_t damage = 400;
        // The collector takes this hit directly. The object is not used afterwards, since the
        // damage may have destroyed it.
        object->Absorb_Damage(damage, 0, 1, nullptr);
        for (int i = 0; i < 5; ++i) {
            // Each of the five blasts lands up to two cells away; Jitter_Coord falls back to the
            // centre when a point would leave the map.
            int distance = Random_In_Range(0, 512);
            Coord point = Jitter_Coord(centre, distance, false);
            Anim_At(ANIM_BLAST, point);
            Blast_Damage(point, 400, nullptr, 1);
        }
        return true;
    }

    case CRATE_FIRE_BLAST: {
        Coord body = object->Body_Centre();
        // The midpoint between collector and cell centre, taken for each half separately so that a
        // carry from x cannot reach y: x values of 384 and 256 give 320.
        Coord point = XY_Coord((Coord_X(body) + Coord_X(centre)) / 2, (Coord_Y(body) + Coord_Y(centre)) / 2);
        Anim_At(ANIM_FIRE_BLAST, point);
        Blast_Damage(point, 600, nullptr, 3);
        return true;
    }

    case CRATE_SQUAD: {
        // Type 0 fills six of the twelve entries, so about half of the squad is of that type;
        // types 1 to 6 have one chance in twelve each.
        static const uint8_t squad[12] = {0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6};
        for (int i = 0; i < 5; ++i) {
            int type = squad[Random_In_Range(0, 11)];
            const InfantryType* record = InfantryType::Type_Record(type);
            if (record) record->Spawn_At(Cell_Number(), house);
        }
        return false;
    }

    // The creature belongs to HOUSE_SPECIAL, not to the house that opened the crate.
    case CRATE_CREATURE: return Place_Vehicle(CRATE_CREATURE_TYPE, HOUSE_SPECIAL, centre);

    case CRATE_UNREVEAL:
        Anim_At(ANIM_MAP, centre);
        if (house == Player_Id()) {
            for (int32_t i = 0; i < MapScreen.Count(); ++i) {
                MapCell& cell = MapScreen[i];
                if (cell.Flags & (CELL_MAPPED | CELL_VISIBLE)) {
                    cell.Redraw_Objects(false);
                    cell.Flags &= ~(CELL_MAPPED | CELL_VISIBLE);
                }
            }
            // Sight is restored only after the whole map has been wiped; in the other order the
            // wipe would erase what these objects had just uncovered. Only the ground layer is
            // walked.
            Layer& ground = MapScreen.Layers[LAYER_GROUND];
            for (int32_t i = 0; i < ground.Count(); ++i) {
                GameObject* other = ground[i];
                if (other->Has_Techno_Layer() && other->Owner() == house) other->Reveal_Sight(false);
            }
            MapScreen.Mark_Dirty(true);
        }
        return true;

    case CRATE_REVEAL:
        Anim_At(ANIM_MAP, centre);
        // The flag is set for whichever house collects, since Choose_Kind reads it, while the
        // cells are uncovered only for the local player.
        if (House* owner = House::Find_By_Type(house)) owner->Flags |= House::DID_CRATE_BONUS;
        if (house == Player_Id()) {
            for (int32_t i = 0; i < MapScreen.Count(); ++i) MapScreen.Reveal_Cell(i, PlayerHouse);
        }
        return true;
    }
}
