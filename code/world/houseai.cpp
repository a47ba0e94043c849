// The house AI's end states: scheduling a win, a loss or the house's
// destruction.
#include <cstring>

#include "code/shell/globals.h"
#include "code/world/techno.h"
#include "library/random.h"
#include "code/world/house.h"
#include "code/world/houseseam.h"
#include "code/interface/mouse.h"
#include "code/world/cell.h"
#include "code/world/foot.h"
#include "code/world/aircraft.h"
#include "code/world/building.h"
#include "code/world/factory.h"
#include "code/interface/display.h"
#include "code/world/infantry.h"
#include "code/world/logic.h"
#include "code/world/unit.h"
#include "code/world/reinforce.h"
#include "code/world/team.h"
#include "code/world/teamtype.h"
#include "code/world/trigger.h"

int32_t House::End_State_Delay() { return Compatibility ? 45 : 15; }

bool House::Schedule_Destruction()
{
    if (!(Flags & (IS_TO_LOSE | IS_TO_DIE | IS_TO_WIN))) {
        Flags |= IS_TO_DIE;
        EndStateTime.Set(End_State_Delay());
    }
    return (Flags & IS_TO_DIE) != 0;
}

bool House::Schedule_Win()
{
    if (!(Flags & (IS_TO_WIN | IS_TO_LOSE | IS_TO_DIE))) {
        Flags |= IS_TO_WIN;
        EndStateTime.Set(End_State_Delay());
    }
    return (Flags & IS_TO_WIN) != 0;
}

bool House::Schedule_Loss()
{
    Flags &= ~uint32_t(IS_TO_WIN);
    if (!(Flags & (IS_TO_LOSE | IS_TO_DIE))) {
        Flags |= IS_TO_LOSE;
        EndStateTime.Set(End_State_Delay());
    }
    return (Flags & IS_TO_LOSE) != 0;
}

namespace {

// Offers an event to every trigger the house's list holds as the offer
// starts; one removed by another's action is never touched.
void Offer_House_Event(House* house, int event, int32_t value)
{
    if (!house) return;
    DynamicVector<Trigger*>& list = House_Triggers(house->Class_Id());
    Trigger* snapshot[TRIGGER_MAX];
    int32_t count = 0;
    for (int32_t i = 0; i < list.Used_Count() && count < TRIGGER_MAX; ++i) snapshot[count++] = list[i];
    for (int32_t i = 0; i < count; ++i) {
        if (list.Index_Of(snapshot[i]) < 0) continue;
        Trigger::Spring(snapshot[i], TriggerEvent(event), house->Class_Id(), value);
    }
}

void Spring_Event(House* house, int event) { Offer_House_Event(house, event, 0); }

void Remove_Teams_And_Triggers(House* house)
{
    const HouseTypeId id = house->Class_Id();
    for (int32_t i = Teams.Count() - 1; i >= 0; --i) {
        if (i < Teams.Count() && Teams[i]->House == house) delete Teams[i];
    }
    for (int32_t i = TeamTypes.Count() - 1; i >= 0; --i) {
        if (i >= TeamTypes.Count()) continue;
        TeamType* type = TeamTypes[i];
        if (type->House != id) continue;
        // Deleted here, not by its last team.
        type->Set(TeamType::IS_TRANSIENT, false);
        type->Destroy_Teams();
        for (int32_t t = 0; t < Triggers.Count(); ++t) {
            if (Triggers[t]->Team == type) Triggers[t]->Team = nullptr;
        }
        delete type;
    }
    for (int32_t i = Triggers.Count() - 1; i >= 0; --i) {
        if (i < Triggers.Count() && Triggers[i]->House == id) Trigger::Remove(Triggers[i]);
    }
}

}  // namespace

void House_Offer_Event(House* house, int event, int32_t value) { Offer_House_Event(house, event, value); }

void All_Houses_AI();

void Hook_AI_Seams()
{
    HouseCalls.Spring_House_Triggers = Spring_Event;
    HouseCalls.Remove_Teams_And_Triggers = Remove_Teams_And_Triggers;
    LogicSteps.Teams = Team::All_Frame_Update;
    LogicSteps.Houses = All_Houses_AI;
    TriggerCalls.Create_Reinforcement = Create_Reinforcement;
    FootCalls.Drop_Member = [](Team* team, FootObject* member) {
        if (team) team->Drop_Member(member);
    };
    FootCalls.Team_Took_Damage = [](Team* team, FootObject* member, DamageResult, TechnoObject* source) {
        if (team) team->Took_Damage(member, source);
    };
    FootCalls.Spring_Cell_Trigger = [](CellIndex cell, HouseTypeId) {
        if (cell < MapScreen.Count()) Trigger::Spring_Cell(MapScreen[cell].Trigger_Here(), EVENT_PLAYER_ENTERED, cell);
    };
}

namespace {

// Offers the house's events to each trigger of its list as the step starts;
// the first event that springs a trigger ends the work on it.
void Offer_House_Triggers(House* house, bool time)
{
    DynamicVector<Trigger*>& list = House_Triggers(house->Class_Id());
    Trigger* snapshot[TRIGGER_MAX];
    int32_t count = 0;
    for (int32_t i = 0; i < list.Used_Count() && count < TRIGGER_MAX; ++i) snapshot[count++] = list[i];
    const HouseTypeId id = house->Class_Id();
    for (int32_t i = 0; i < count; ++i) {
        Trigger* trigger = snapshot[i];
        if (list.Index_Of(trigger) < 0) continue;
        if (house->JustBuilt != 255 && Trigger::Spring(trigger, EVENT_BUILD, id, house->JustBuilt)) {
            house->JustBuilt = 255;
            continue;
        }
        if ((house->Flags & House::IS_CIVILIAN_EVACUATED) && Trigger::Spring(trigger, EVENT_EVAC_CIVILIAN, id, 0)) {
            continue;
        }
        if (Trigger::Spring(trigger, EVENT_NBUILDINGS_DESTROYED, id, house->BuildingsLost)) continue;
        if (Trigger::Spring(trigger, EVENT_NUNITS_DESTROYED, id, house->UnitsLost)) continue;
        if ((house->Flags & House::IS_DISCOVERED) && Trigger::Spring(trigger, EVENT_HOUSE_DISCOVERED, id, 0)) {
            house->Flags &= ~uint32_t(House::IS_DISCOVERED);
            continue;
        }
        if (Trigger::Spring(trigger, EVENT_CREDITS, id, house->Credits)) continue;
        if (time && Trigger::Spring(trigger, EVENT_TIME, id, 0)) continue;
    }
}

}  // namespace

void House::AI()
{
    const bool single = GameType == 0;
    if (single && (Flags & IS_TO_WIN) && EndStateTime.Expired() && WinBlockers <= 0) {
        Flags &= ~uint32_t(IS_TO_WIN);
        if (this == PlayerHouse) {
            PlayerWins = true;
        } else {
            PlayerLoses = true;
        }
    }
    if (single && (Flags & IS_TO_LOSE) && EndStateTime.Expired()) {
        Flags &= ~uint32_t(IS_TO_LOSE);
        if (this == PlayerHouse) {
            PlayerLoses = true;
        } else {
            PlayerWins = true;
        }
    }
    if ((Flags & IS_TO_DIE) && EndStateTime.Expired()) {
        Flags &= ~uint32_t(IS_TO_DIE);
        Blowup_All();
    }
    if (single) {
        if (Power < 0) Power = 0;
        if (Drain < 0) Drain = 0;
    }

    if ((Flags & IS_ALERTED) && AlertTime.Expired()) {
        const int count = Random_In_Range(2, (BuildLevel - 1) / 3 + 1);
        for (int i = 0; i < count; ++i) {
            if (TeamType* type = Propose_Team(true)) {
                ++ScenarioInit;
                type->Form_Team();
                --ScenarioInit;
            }
        }
        AlertTime.Set(Random_In_Range(5, 20) * 900);
    }

    if (AITime.Expired()) {
        if (TeamType* type = Propose_Team(false)) type->Form_Team();
        AITime.Set(90);
    }

    bool time = false;
    if (TriggerTime.Expired()) {
        TriggerTime.Set(90);
        time = true;
    }

    if (Flags & IS_AIR_STRIKE_GRANTED) {
        Flags &= ~uint32_t(IS_AIR_STRIKE_GRANTED);
        if (AirStrike.Enable(false, this == PlayerHouse, false)) {
            AirStrike.Force_Charged(this == PlayerHouse);
            if (this == PlayerHouse && TriggerCalls.Add_Sidebar) TriggerCalls.Add_Sidebar(24, 3);
        }
    }

    Offer_House_Triggers(this, time);
}

HouseAIServices HouseAICalls = {};

void All_Houses_AI()
{
    for (int32_t i = 0; i < Houses.Count(); ++i) Houses[i]->AI();
}

namespace {

enum : int {
    BUILDING_ATWR = 2,
    BUILDING_OBLI = 3,
    BUILDING_HPAD = 9,
    BUILDING_SAM = 10,
    BUILDING_AFLD = 11,
    BUILDING_NUKE = 12,
    BUILDING_NUK2 = 13,
    BUILDING_PYLE = 15,
    BUILDING_HAND = 19,
    BUILDING_TMPL = 20,
    BUILDING_EYE = 21,
    BUILDING_MISS = 22,
    BUILDING_WEAP = 0,
};

bool Is_Named(const TechnoType* type, ClassKind kind, const char* name)
{
    return type->Kind_Of() == kind && std::strcmp(type->Name(), name) == 0;
}

}  // namespace

bool House::Can_Build(const TechnoType* type, int side) const
{
    if (!type || !(type->Flags & TechnoType::BUILDABLE)) return false;
    if (side < 0 || side >= HOUSE_TYPE_COUNT || !(type->Owner_Mask() & (1u << side))) return false;
    if (!Is_Human()) return true;

    uint32_t mask = Masks[KIND_BUILDING].Active;
    // The later buildings stand in for the ones they replace.
    static const int equivalents[][2] = {{BUILDING_NUK2, BUILDING_NUKE}, {BUILDING_HAND, BUILDING_PYLE},
                                         {BUILDING_OBLI, BUILDING_ATWR}, {BUILDING_TMPL, BUILDING_EYE},
                                         {BUILDING_AFLD, BUILDING_WEAP}, {BUILDING_SAM, BUILDING_HPAD}};
    for (const auto& pair : equivalents) {
        if (mask & Type_Bit(pair[0])) mask |= Type_Bit(pair[1]);
    }

    const bool special = (SpecialFlags & (1u << 24)) && StartupMode != 0;
    if (special || GameType != 0) {
        return (type->Prerequisites & mask) == type->Prerequisites && type->MultiBuildLevel <= BuildLevel;
    }

    int32_t level = BuildLevel;
    uint32_t required = type->Prerequisites;
    const HouseTypeId own = Class_Id();
    const ClassKind vehicle = ClassKind::VehicleType;
    const ClassKind infantry = ClassKind::InfantryType;
    const ClassKind building = ClassKind::StructureType;
    if (side == HOUSE_BADGUY && Is_Named(type, vehicle, "STNK") && level == 11) {
        level = type->BuildLevel;
        required = Type_Bit(BUILDING_MISS);
    } else if (side == HOUSE_GOODGUY && Is_Named(type, infantry, "E3") && level < 7) {
        return false;
    } else if (side == HOUSE_GOODGUY && Is_Named(type, vehicle, "MSAM") && level < 9) {
        return false;
    } else if (side == HOUSE_BADGUY && Is_Named(type, vehicle, "APC")) {
        return false;
    } else if ((Is_Named(type, building, "TMPL") || Is_Named(type, building, "OBLI")) && own == HOUSE_GOODGUY) {
        return false;
    } else if (Is_Named(type, vehicle, "MSAM") && own == HOUSE_BADGUY) {
        return false;
    } else if (Is_Named(type, building, "EYE") && own == HOUSE_BADGUY) {
        return false;
    } else if (side == HOUSE_BADGUY && level >= 12 && Is_Named(type, building, "NUK2")) {
        level = type->BuildLevel;
    } else if (side == HOUSE_BADGUY && Is_Named(type, building, "HPAD")) {
        return false;
    } else if (side == HOUSE_GOODGUY && level < 8 && Is_Named(type, building, "SBAG")) {
        return false;
    } else if (side == HOUSE_GOODGUY && level == 2) {
        level = 1;
    }
    return (required & mask) == required && type->BuildLevel <= level;
}

TeamType* House::Propose_Team(bool alert)
{
    return TeamType::Suggested_New_Team(this, Masks[KIND_UNIT].Present, Masks[KIND_INFANTRY].Present,
                                        alert && (Flags & IS_ALERTED));
}

namespace {

void Blast(const GameObject* object, uint8_t warhead)
{
    if (HouseAICalls.Blast_Damage) HouseAICalls.Blast_Damage(object->Body_Centre(), 32767, warhead);
}

// The house's objects out of limbo, in heap order, taken before any blow:
// a blast may kill others of any house, and the heap closes up behind it.
template <class T>
int Snapshot(ObjectHeap<T>& heap, const House* house, T** list)
{
    int count = 0;
    for (int32_t i = 0; i < heap.Count(); ++i) {
        T* object = heap[i];
        if (object->House == house && !object->In_Limbo()) list[count++] = object;
    }
    return count;
}

// Still the house's own object in its slot.
template <class T>
bool Still_Here(ObjectHeap<T>& heap, T* object, const House* house)
{
    return heap.Is_Slot_Used(heap.Index_Of(object)) && object->House == house;
}

template <class T>
void Blow_Up(ObjectHeap<T>& heap, T* object, const House* house)
{
    for (int blow = 0; blow < 6; ++blow) {
        if (!Still_Here(heap, object, house) || object->Strength <= 0) return;
        Blast(object, 1);
    }
    if (Still_Here(heap, object, house)) delete object;
}

}  // namespace

void House::Blowup_All()
{
    {
        Unit* list[UNIT_MAX];
        const int count = Snapshot(Units, this, list);
        for (int i = 0; i < count; ++i) Blow_Up(Units, list[i], this);
    }
    {
        AircraftObject* list[AIRCRAFT_MAX];
        const int count = Snapshot(Aircraft, this, list);
        for (int i = 0; i < count; ++i) {
            if (!Still_Here(Aircraft, list[i], this)) continue;
            int32_t damage = 32767;
            list[i]->Absorb_Damage(damage, 0, 1, nullptr);
        }
    }
    {
        Building* list[BUILDING_MAX];
        const int count = Snapshot(Buildings, this, list);
        for (int i = 0; i < count; ++i) {
            if (!Still_Here(Buildings, list[i], this)) continue;
            if (HouseAICalls.No_Survivors) HouseAICalls.No_Survivors(list[i]);
            Blow_Up(Buildings, list[i], this);
        }
    }
    {
        InfantryObject* list[INFANTRY_MAX];
        const int count = Snapshot(Infantry, this, list);
        for (int i = 0; i < count; ++i) {
            InfantryObject* soldier = list[i];
            if (!Still_Here(Infantry, soldier, this)) continue;
            const uint8_t warhead = uint8_t(Random_In_Range(0, 3));
            for (int round = 0; round < 6; ++round) {
                if (!Still_Here(Infantry, soldier, this)) break;
                Blast(soldier, warhead);
                if (!Still_Here(Infantry, soldier, this)) break;
                int32_t damage = 32767;
                soldier->Absorb_Damage(damage, 0, warhead, nullptr);
            }
            if (Still_Here(Infantry, soldier, this)) delete soldier;
        }
    }
}

namespace {

const TechnoType* Type_From_Kind(int kind, int id)
{
    if (HouseAICalls.Type_From_Kind) return HouseAICalls.Type_From_Kind(kind, id);
    switch (kind) {
    case 1:
    case 2: return InfantryType::Type_Record(id);
    case 3:
    case 4: return UnitType::Type_Record(id);
    case 5:
    case 6: return AircraftType::Type_Record(id);
    case 7:
    case 8: return BuildingType::Type_Record(id);
    default: return nullptr;
    }
}

}  // namespace

int House::Slot_Of_Kind(int kind)
{
    switch (kind) {
    case 1:
    case 2: return SLOT_INFANTRY;
    case 3:
    case 4: return SLOT_UNIT;
    case 5:
    case 6: return SLOT_AIRCRAFT;
    case 7:
    case 8: return SLOT_BUILDING;
    case PRODUCE_SPECIAL: return SLOT_SPECIAL;
    default: return -1;
    }
}

namespace {

Factory* Slot_Factory(const House* house, int slot)
{
    if (slot < 0) return nullptr;
    const int32_t index = house->FactorySlots[slot];
    return Factories.Is_Slot_Used(index) ? Factories.Slot_Object(index) : nullptr;
}

}  // namespace

int House::Begin_Build(int kind, int id)
{
    const int slot = Slot_Of_Kind(kind);
    if (slot < 0) return 2;
    Factory* factory = Slot_Factory(this, slot);
    if (!factory) {
        FactorySlots[slot] = -1;
        const TechnoType* type = kind == PRODUCE_SPECIAL ? nullptr : Type_From_Kind(kind, id);
        // An id that names nothing never reaches the factory.
        if (kind == PRODUCE_SPECIAL ? (id < SPECIAL_ION_CANNON || id > SPECIAL_AIR_STRIKE) : !type) return 3;
        factory = new Factory;
        if (!factory) return 3;
        const bool set = type ? factory->Set_Object_Type(*type, this) : factory->Set_Special(id, this);
        if (!set) {
            // A factory with no job would answer every later order as done.
            delete factory;
            return 3;
        }
        FactorySlots[slot] = Factories.Index_Of(factory);
    } else if (factory->StepLength != 0) {
        return 3;
    }
    factory->Start();
    return 0;
}

int House::Hold_Build(int kind)
{
    const int slot = Slot_Of_Kind(kind);
    if (slot < 0) return 2;
    Factory* factory = Slot_Factory(this, slot);
    if (!factory) return 3;
    factory->Pause_Production();
    return 0;
}

int House::Cancel_Build(int kind)
{
    const int slot = Slot_Of_Kind(kind);
    if (slot < 0) return 2;
    Factory* factory = Slot_Factory(this, slot);
    if (!factory) return 3;
    if ((kind == 7 || kind == 8) && this == PlayerHouse) {
        MapScreen.PendingObject = nullptr;
        MapScreen.PendingType = nullptr;
        MapScreen.PendingHouse = OWNER_NONE;
        MapScreen.Set_Placement_Shape(nullptr);
    }
    factory->Cancel();
    delete factory;
    FactorySlots[slot] = -1;
    return 0;
}

int House::Place_Produced_Object(int kind, int cell)
{
    if (kind < 1 || kind > 8) return 1;
    // The cell comes from a peer: the factory building's own way out, or a cell of the map.
    if (cell != -1 && (cell < 0 || cell >= MAP_CELL_TOTAL)) return 0;
    Factory* factory = Slot_Factory(this, Slot_Of_Kind(kind));
    if (!factory || !factory->Finished()) return 1;
    TechnoObject* object = factory->Object();
    if (!object) return 0;
    Building* builder = object->Builder_For();
    if (cell == -1) {
        if (!builder || !builder->Let_Out(object)) return 0;
        factory->Clear_Done();
        Cancel_Build(kind);
        return 1;
    }
    if (!builder) return 0;
    if (!object->Put_On_Map(Cell_Coord(CellIndex(cell)))) {
        if (this == PlayerHouse && HouseCalls.Say) HouseCalls.Say(6);
        return 0;
    }
    factory->Clear_Done();
    Cancel_Build(kind);
    if (this == PlayerHouse) {
        MapScreen.Set_Placement_Shape(nullptr);
        MapScreen.PendingObject = nullptr;
        MapScreen.PendingType = nullptr;
        MapScreen.PendingHouse = OWNER_NONE;
    }
    return 1;
}
