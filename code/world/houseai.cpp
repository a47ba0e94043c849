// The house AI's end states: scheduling a win, a loss or the house's
// destruction.
#include <cstring>

#include "code/interface/msglist.h"
#include "code/network/netstart.h"
#include "code/interface/printer.h"
#include "code/shell/effects.h"
#include "code/shell/globals.h"
#include "code/shell/pending.h"
#include "code/world/bullet.h"
#include "code/world/techno.h"
#include "library/random.h"
#include "code/world/house.h"
#include "code/world/scenario.h"
#include "code/shell/pending.h"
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
#include "code/world/unittype.h"
#include "code/world/reinforce.h"
#include "code/world/score.h"
#include "code/world/team.h"
#include "code/world/teamtype.h"
#include "code/world/target.h"
#include "code/world/trigger.h"
#include "code/world/typenumber.h"
#include "code/world/warhead.h"
#include "code/shell/options.h"
#include "library/video/drawbuff.h"

// Runs a house's turn, its ways of leaving the game and its build orders. All_Type_Masks gathers
// the types each house has fielded into the New masks; House::AI then moves them into Present and
// Active, which the trigger offers, superweapon checks, defeat test and Can_Build read. The
// Schedule methods set a flag and start EndStateTime, and a later AI turn acts on the flag once
// the timer has run out. Build orders work through FactorySlots, which Begin_Build fills and
// Cancel_Build empties, also after a successful placement.
int32_t House::End_State_Delay() { return Compatibility ? 45 : 15; }

bool House::Schedule_Destruction()
{
    // The first end state scheduled holds: with a win or loss pending this changes nothing, and a
    // repeated call does not restart the running timer.
    if (!(Flags & (IS_TO_LOSE | IS_TO_DIE | IS_TO_WIN))) {
        Flags |= IS_TO_DIE;
        EndStateTime.Set(End_State_Delay());
    }
    // Tells whether destruction is pending, not whether this call scheduled it, so a second call
    // still returns true.
    return (Flags & IS_TO_DIE) != 0;
}

bool House::Schedule_Win()
{
    // A win gives way to a pending loss or destruction, and the result is then false.
    if (!(Flags & (IS_TO_WIN | IS_TO_LOSE | IS_TO_DIE))) {
        Flags |= IS_TO_WIN;
        EndStateTime.Set(End_State_Delay());
    }
    return (Flags & IS_TO_WIN) != 0;
}

bool House::Schedule_Loss()
{
    // A loss overrides a pending win: with the win flag gone, the test below passes and the timer
    // starts afresh for the loss. Pending destruction still stands in its way, and the result is
    // then false.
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
        // A trigger sprung earlier in this loop may have removed this one, so its pointer is
        // looked up in the live list before it is used.
        if (list.Index_Of(snapshot[i]) < 0) continue;
        Trigger::Spring(snapshot[i], TriggerEvent(event), house->Class_Id(), value);
    }
}

}  // namespace

void House_Offer_Event(House* house, int event, int32_t value) { Offer_House_Event(house, event, value); }

void House::Remove_Teams_And_Triggers()
{
    // Teams hold a pointer to their house, while team types and triggers hold its id, hence the
    // two kinds of comparison below.
    const HouseTypeId id = Class_Id();
    for (int32_t i = Teams.Count() - 1; i >= 0; --i) {
        // Walking backwards keeps the remaining indexes valid after a delete; the bounds test
        // covers a delete that takes more than one entry out of the heap.
        if (i < Teams.Count() && Teams[i]->House == this) delete Teams[i];
    }
    for (int32_t i = TeamTypes.Count() - 1; i >= 0; --i) {
        if (i >= TeamTypes.Count()) continue;
        TeamType* type = TeamTypes[i];
        if (type->House != id) continue;
        // Deleted here, not by its last team.
        type->Set(TeamType::IS_TRANSIENT, false);
        // The teams go before their type, since they are made from it.
        type->Destroy_Teams();
        // Triggers of other houses may name this type too, so the whole heap is searched; a
        // pointer left behind would dangle after the delete.
        for (int32_t t = 0; t < Triggers.Count(); ++t) {
            if (Triggers[t]->Team == type) Triggers[t]->Team = nullptr;
        }
        delete type;
    }
    for (int32_t i = Triggers.Count() - 1; i >= 0; --i) {
        if (i < Triggers.Count() && Triggers[i]->House == id) Trigger::Remove(Triggers[i]);
    }
}

namespace {


constexpr int SPEECH_LOW_POWER = 15;
constexpr int SPEECH_CANNOT_DEPLOY = 6;
constexpr int SOUND_PLACE_BUILDING = 47;
constexpr int SPEECH_SILOS_NEEDED = 39;
constexpr int STRIP_SPECIALS = 1;

bool Spring(Trigger* trigger, int event, HouseTypeId id, int32_t value)
{
    return Trigger::Spring(trigger, TriggerEvent(event), id, value);
}

// Offers the house's events to each trigger of its list as the step starts;
// the first event that springs a trigger ends the work on it.
void Offer_House_Triggers(House* house, bool time)
{
    DynamicVector<Trigger*>& list = House_Triggers(house->Class_Id());
    Trigger* snapshot[TRIGGER_MAX];
    int32_t count = 0;
    for (int32_t i = 0; i < list.Used_Count() && count < TRIGGER_MAX; ++i) snapshot[count++] = list[i];
    const HouseTypeId id = house->Class_Id();
    // These are the masks that House::AI copied at the start of the turn, so something lost during
    // this turn still counts until the next one.
    const House::TypeMasks* masks = house->Masks;
    // Boats and the aircraft that only carry or strike never count as a force left.
    const uint32_t units = masks[House::KIND_UNIT].Active & ~House::Type_Bit(UNIT_BOAT);
    const uint32_t craft = masks[House::KIND_AIRCRAFT].Active &
                           ~(House::Type_Bit(AIRCRAFT_TRANSPORT) | House::Type_Bit(AIRCRAFT_A10) |
                             House::Type_Bit(AIRCRAFT_CARGO));
    // Buildings count by Active, so one in limbo is no building left; infantry below count by
    // Present, so soldiers in limbo still keep the house's force alive.
    const bool no_buildings = masks[House::KIND_BUILDING].Active == 0;
    const bool no_units = units == 0 && masks[House::KIND_INFANTRY].Present == 0 && craft == 0;
    const uint32_t factories = House::Type_Bit(STRUCT_WEAP) | House::Type_Bit(STRUCT_AFLD) |
                               House::Type_Bit(STRUCT_PYLE) | House::Type_Bit(STRUCT_HAND);
    const bool no_factories = (masks[House::KIND_BUILDING].Present & factories) == 0;
    // While EndCheckDelay is above zero the three events for lost buildings and units are held
    // back; the others are offered as usual.
    const bool grace = EndCheckDelay > 0;
    for (int32_t i = 0; i < count; ++i) {
        Trigger* trigger = snapshot[i];
        if (list.Index_Of(trigger) < 0) continue;
        // 255 means nothing was built. The value is cleared only when a trigger springs on it, so
        // it waits over several turns for a taker, and the first taker uses it up for the triggers
        // after it.
        if (house->JustBuilt != 255 && Spring(trigger, EVENT_BUILD, id, house->JustBuilt)) {
            house->JustBuilt = 255;
            continue;
        }
        // Unlike the built and discovered events, this flag is not cleared here, so it can spring
        // several triggers.
        if ((house->Flags & House::IS_CIVILIAN_EVACUATED) && Spring(trigger, EVENT_EVAC_CIVILIAN, id, 0)) continue;
        if (Spring(trigger, EVENT_NBUILDINGS_DESTROYED, id, house->BuildingsLost)) continue;
        if (Spring(trigger, EVENT_NUNITS_DESTROYED, id, house->UnitsLost)) continue;
        // Used up by the first trigger that springs on it, as JustBuilt is.
        if ((house->Flags & House::IS_DISCOVERED) && Spring(trigger, EVENT_HOUSE_DISCOVERED, id, 0)) {
            house->Flags &= ~uint32_t(House::IS_DISCOVERED);
            continue;
        }
        if (!grace) {
            if (no_buildings && Spring(trigger, EVENT_BUILDINGS_DESTROYED, id, 0)) continue;
            if (no_units && Spring(trigger, EVENT_UNITS_DESTROYED, id, 0)) continue;
            if (no_buildings && no_units && Spring(trigger, EVENT_ALL_DESTROYED, id, 0)) continue;
        }
        if (Spring(trigger, EVENT_CREDITS, id, house->Credits)) continue;
        // The time event is offered only on turns when TriggerTime has run out, not on each turn.
        if (time && Spring(trigger, EVENT_TIME, id, 0)) continue;
        if (no_factories && Spring(trigger, EVENT_NOFACTORIES, id, 0)) continue;
    }
}

int32_t Scale_For_Speed(int32_t delay)
{
    return Options.Scale_Delay_For_Speed(delay);
}

// Whatever stands on a house's flag home is told to make way; what can't
// move off by itself is blown away.
void Clear_Flag_Home(House* house)
{
    GameObject* here = MapScreen[house->FlagHome].Techno_Here(12, 12);
    if (!here) return;
    // The request comes before the tests below, so a vehicle that has a destination by then is
    // taken to be on its way and is spared. Infantry are spared whatever they do.
    here->Step_Aside(0, true);
    const ClassKind kind = here->Kind_Of();
    if (kind == ClassKind::Infantry) return;
    if (kind == ClassKind::Vehicle && static_cast<FootObject*>(here)->Destination != TARGET_NONE) return;
    // Taken while the object surely exists, as the check below needs its slot number after a blast
    // may have freed it.
    const Target target = here->Target_Number();
    // A blast may free the object's slot: asked of the heap, never of it.
    auto live = [&] {
        // A used slot is not enough, since another object could have taken it; the slot must still
        // hold the same pointer. Kinds outside these three are never blasted.
        const int index = Target_Index(target);
        switch (kind) {
        case ClassKind::Vehicle: return Units.Is_Slot_Used(index) && Units.Slot_Object(index) == here;
        case ClassKind::Aircraft: return Aircraft.Is_Slot_Used(index) && Aircraft.Slot_Object(index) == here;
        case ClassKind::Structure: return Buildings.Is_Slot_Used(index) && Buildings.Slot_Object(index) == here;
        default: return false;
        }
    };
    // Five blows at most, so an object that survives them stays where it is until the next visit.
    for (int blow = 0; blow < 5 && live() && !here->In_Limbo(); ++blow) {
        ::Blast_Damage(here->Body_Centre(), 32767, nullptr, 1);
    }
}

// Now and then the Special house lets a creature loose somewhere on the map.
void Loose_Creature(uint32_t vehicles)
{
    const bool special = (SpecialFlags & (1u << 24)) && StartupMode != 0;
    // Only a roll of zero goes on, so the narrower range of the special setting makes a creature
    // more likely.
    if (Random_In_Range(0, special ? 450 : 1000) != 0) return;
    int type = -1;
    if (special) {
        type = Random_In_Range(UNIT_TRIC, UNIT_STEG);
    } else if (BuildLevel >= 7 && !(vehicles & House::Type_Bit(UNIT_VICE))) {
        type = UNIT_VICE;
    }
    const UnitType* kind = UnitType::Type_Record(type);
    if (!kind) return;
    // Owned by HOUSE_SPECIAL, the one house whose turn calls this.
    GameObject* creature = kind->Make_Instance(HOUSE_SPECIAL);
    if (!creature) return;
    const int x = MapScreen.MapCellX + Random_In_Range(0, MapScreen.MapCellWidth - 1);
    const int y = MapScreen.MapCellY + Random_In_Range(0, MapScreen.MapCellHeight - 1);
    // One random cell is tried. If the creature can't be put there it is deleted, as it would
    // otherwise keep its heap slot without being on the map.
    if (!creature->Put_On_Map(Cell_Coord(XY_Cell(x, y)))) delete creature;
}

}  // namespace

void House::AI()
{
    const bool single = GameType == 0;
    const bool player = this == PlayerHouse;
    // Moves the twins filled by All_Type_Masks into place and empties them for the next count.
    // Without a new count between two turns the house would look empty, which springs its
    // destroyed events and, in a multiplayer game, defeats it.
    for (TypeMasks& masks : Masks) {
        masks.Present = masks.NewPresent;
        masks.Active = masks.NewActive;
        masks.NewPresent = masks.NewActive = 0;
    }
    // WinBlockers above zero only holds the win back: the flag stays set, so the win comes on the
    // first turn with no blockers left. A win by another house is the player's loss.
    if (single && (Flags & IS_TO_WIN) && EndStateTime.Expired() && WinBlockers <= 0) {
        Flags &= ~uint32_t(IS_TO_WIN);
        if (player) {
            PlayerWins = true;
        } else {
            PlayerLoses = true;
        }
    }
    // The mirror of the win, but WinBlockers does not delay it.
    if (single && (Flags & IS_TO_LOSE) && EndStateTime.Expired()) {
        Flags &= ~uint32_t(IS_TO_LOSE);
        if (player) {
            PlayerLoses = true;
        } else {
            PlayerWins = true;
        }
    }
    // Unlike the two above, this works in multiplayer games too. The flag is cleared first, so the
    // house is blown up once per scheduling.
    if ((Flags & IS_TO_DIE) && EndStateTime.Expired()) {
        Flags &= ~uint32_t(IS_TO_DIE);
        Blowup_All();
    }
    if (single) {
        if (Power < 0) Power = 0;
        if (Drain < 0) Drain = 0;
    }

    if ((Flags & IS_ALERTED) && AlertTime.Expired()) {
        // The upper bound grows by one for every three build levels: at level 10 it is 9 / 3 + 1 =
        // 4, giving two to four teams.
        const int count = Random_In_Range(2, (BuildLevel - 1) / 3 + 1);
        for (int i = 0; i < count; ++i) {
            // Each round asks anew, so a round without a proposal adds no team but does not end
            // the loop.
            if (TeamType* type = Propose_Team(true)) {
                // The counter is raised just for the forming of the team; the two lines must stay
                // paired.
                ++ScenarioInit;
                type->Form_Team();
                --ScenarioInit;
            }
        }
        // The wait is a random multiple of 900: 3600 to 9000 on hard, 14400 to 36000 on easy and
        // 4500 to 18000 otherwise. The alert flag stays set, so the attacks go on.
        if (DifficultyHard) {
            AlertTime.Set(Random_In_Range(4, 10) * 900);
        } else if (DifficultyEasy) {
            AlertTime.Set(Random_In_Range(16, 40) * 900);
        } else {
            AlertTime.Set(Random_In_Range(5, 20) * 900);
        }
    }

    // The routine work, done once per 90 ticks rather than on each turn.
    if (AITime.Expired()) {
        if (TeamType* type = Propose_Team(false)) type->Form_Team();
        // A FlagHome of zero or beyond the map is no cell to clear.
        if (!single && (SpecialFlags & CAPTURE_THE_FLAG) && FlagHome > 0 && FlagHome < MapScreen.Count()) Clear_Flag_Home(this);
        if (!single && Class_Id() == HOUSE_SPECIAL) Loose_Creature(Masks[KIND_UNIT].Present);
        AITime.Set(90);
    }

    const uint32_t present = Masks[KIND_BUILDING].Present;
    const uint32_t active = Masks[KIND_BUILDING].Active;
    // A ratio below 256 counts as low power here and in the radar check further down.
    const bool low_power = Power_Ratio() < 256;

    if (PowerTime.Expired()) {
        if (low_power) {
            // Taken first: a building's damage may change the heap.
            Building* list[BUILDING_MAX];
            int count = 0;
            for (int32_t i = 0; i < Buildings.Count(); ++i) {
                // Buildings at a strength fraction of 128 or less are left out, so lack of power
                // wears a building down to that point but does not destroy it.
                if (Buildings[i]->House == this && Buildings[i]->Strength_Fraction() > 128) list[count++] = Buildings[i];
            }
            for (int i = 0; i < count; ++i) {
                // A building listed above may be gone or have changed hands because of an earlier
                // one's damage.
                if (!Buildings.Is_Slot_Used(Buildings.Index_Of(list[i])) || list[i]->House != this) continue;
                int32_t damage = 1;
                list[i]->Absorb_Damage(damage, 0, 2, nullptr);
            }
        }
        // Restarted even when power is ample, so damage comes on a fixed beat and not at the
        // moment power runs short.
        PowerTime.Set(900);
    }

    if (player && present == 0 && MapScreen.Sell_Mode()) MapScreen.Toggle_Sell_Mode(0);

    // Every human house keeps its reminders' state, so that each machine of
    // a network game holds the same houses; only this machine's player hears them.
    const bool human = Is_Human();
    if (human && SpeakMoneyDelay.Expired() && (Flags & IS_MAXED_OUT)) {
        // Cleared before the test, so the report is used up even when nothing is said.
        Flags &= ~uint32_t(IS_MAXED_OUT);
        // With a Capacity of 1500 and a Davezozo of 1300 there is room for 200, less than 300, so
        // the reminder is given. At a Capacity of 500 or less it is not.
        if (Capacity - Davezozo < 300 && Capacity > 500 &&
            (present & (Type_Bit(STRUCT_FACT) | Type_Bit(STRUCT_PROC)))) {
            if (player) Say(SPEECH_SILOS_NEEDED);
            SpeakMoneyDelay.Set(Scale_For_Speed(1800));
        }
    }

    if (human && SpeakPowerDelay.Expired() && low_power && (present & Type_Bit(STRUCT_FACT))) {
        if (player) Say(SPEECH_LOW_POWER);
        SpeakPowerDelay.Set(Scale_For_Speed(1800));
    }

    // The flag is either on a vehicle or lying on a cell; whichever holds it is marked for
    // redrawing every turn.
    if (FlagLocation != TARGET_NONE) {
        if (Target_Kind(FlagLocation) == TargetKind::Vehicle) {
            Unit* carrier = Target_To_Unit(FlagLocation);
            if (carrier && Units.Is_Slot_Used(Target_Index(FlagLocation))) carrier->Mark_Area(MARK_CHANGE);
        } else if (Is_Target_Cell(FlagLocation) && Target_Index(FlagLocation) < MapScreen.Count()) {
            MapScreen[Target_Index(FlagLocation)].Redraw_Objects(false);
        }
    }

    bool time = false;
    if (TriggerTime.Expired()) {
        TriggerTime.Set(90);
        time = true;
    }

    // The ion cannon, for as long as an uplink stands.
    if (IonCannon.Is_Present()) {
        // A one-time cannon outlives the uplink; a lasting one is removed with it, and the sidebar
        // is refreshed only if Remove reports a change.
        if (!(active & Type_Bit(STRUCT_EYE)) && !IonCannon.Is_One_Time()) {
            if (IonCannon.Remove(false)) {
                if (player) SidebarStrip::Mark_Dirty(STRIP_SPECIALS);
                Flags |= IS_RECALC_NEEDED;
            }
        } else {
            // The power state is passed on before the weapon's own turn, so that turn already runs
            // with it.
            IonCannon.Suspend(low_power);
            if (IonCannon.AI(player) && player) SidebarStrip::Mark_Dirty(STRIP_SPECIALS);
            if (IonCannon.Is_Ready() && !Is_Human()) AI_Fire_Special(SPECIAL_ION_CANNON);
        }
    } else if ((active & Type_Bit(STRUCT_EYE)) && (ActLike == HOUSE_GOODGUY || !single) && (Is_Human() || !single)) {
        IonCannon.Enable(false, player, low_power);
        if (player) MapScreen.Add(PRODUCE_SPECIAL, SPECIAL_ION_CANNON);
    }

    // The nuclear missile, for as long as a temple stands; only humans get it.
    if (NukeStrike.Is_Present()) {
        // In single player the loss of the temple takes the missile away even when it is one-time;
        // in other games a one-time missile is kept.
        if (!(active & Type_Bit(STRUCT_TMPL)) && !(NukeStrike.Is_One_Time() && !single)) {
            if (NukeStrike.Remove(true)) {
                Flags |= IS_RECALC_NEEDED;
                if (player) SidebarStrip::Mark_Dirty(STRIP_SPECIALS);
            }
        } else {
            NukeStrike.Suspend(low_power);
            if (NukeStrike.AI(player) && player) SidebarStrip::Mark_Dirty(STRIP_SPECIALS);
            if (NukeStrike.Is_Ready() && !Is_Human()) AI_Fire_Special(SPECIAL_NUCLEAR_MISSILE);
        }
    } else if ((active & Type_Bit(STRUCT_TMPL)) && Has_Whole_Bomb() && Is_Human()) {
        NukeStrike.Enable(single, player, false);
        if (player) MapScreen.Add(PRODUCE_SPECIAL, SPECIAL_NUCLEAR_MISSILE);
    }

    if (AirStrike.Is_Present()) {
        if (AirStrike.AI(player) && player) SidebarStrip::Mark_Dirty(STRIP_SPECIALS);
        if (AirStrike.Is_Ready() && !Is_Human()) AI_Fire_Special(SPECIAL_AIR_STRIKE);
    }
    // The grant is a one-off request and is cleared even if Enable refuses it. Coming after the
    // block above, a new strike gets its first turn on the house's next one.
    if (Flags & IS_AIR_STRIKE_GRANTED) {
        Flags &= ~uint32_t(IS_AIR_STRIKE_GRANTED);
        if (AirStrike.Enable(false, player, false)) {
            AirStrike.Force_Charged(player);
            if (player) MapScreen.Add(PRODUCE_SPECIAL, SPECIAL_AIR_STRIKE);
        }
    }

    // The Is_Defeated test makes this happen once. Units count by Present, so one in limbo keeps
    // the house in the game, while the other three kinds must be out of limbo. The Frame test
    // skips the first turn, when the masks may not have been filled yet.
    if (!single && !Is_Defeated() && active == 0 && Masks[KIND_AIRCRAFT].Active == 0 &&
        Masks[KIND_UNIT].Present == 0 && Masks[KIND_INFANTRY].Active == 0 && Frame > 0) {
        MPlayer_Defeated();
    }

    Offer_House_Triggers(this, time);

    if (player) {
        const bool sight = (present & (Type_Bit(STRUCT_HQ) | Type_Bit(STRUCT_EYE))) != 0;
        // A radar that is on goes off when its building or the power is lost. One that is off
        // comes on only with both; with the building but no power it is left as it is.
        if (MapScreen.Is_Radar_On()) {
            if (!sight || Power_Ratio() < 256) MapScreen.Toggle_Radar(0);
        } else if (sight && Power_Ratio() >= 256) {
            MapScreen.Toggle_Radar(1);
        } else if (!sight && MapScreen.Radar_Been_On()) {
            MapScreen.Toggle_Radar(4);
        }
    }

    // The flag is cleared for each human house, not just the local player, so the house data stays
    // alike across machines; only the local sidebar is rebuilt. Computer houses keep the flag set.
    if (human && (Flags & IS_RECALC_NEEDED)) {
        Flags &= ~uint32_t(IS_RECALC_NEEDED);
        if (player) {
            MapScreen.Recompute();
            for (int32_t i = 0; i < Buildings.Count(); ++i) {
                if (Buildings[i]->House == this) Buildings[i]->Refresh_Buildables();
            }
        }
    }
}


void All_Houses_AI()
{
    // Houses take their turns in id order, which also settles the order in which they draw random
    // numbers.
    for (int id = 0; id < HOUSE_TYPE_COUNT; ++id) {
        House* house = House::Find_By_Type(id);
        if (house && (house->Flags & House::IS_ACTIVE)) house->AI();
    }
}

int Techno_Type_Id(const TechnoObject* object)
{
    int id = -1;
    switch (object->Kind_Of()) {
    case ClassKind::Vehicle: {
        const Unit* vehicle = static_cast<const Unit*>(object);
        // A TypeId of 255 counts as no type and falls through to the general lookup below, which
        // aircraft use as well.
        if (vehicle->Class && vehicle->Class->TypeId != 255) id = vehicle->Class->TypeId;
        break;
    }
    case ClassKind::Infantry: {
        const InfantryObject* soldier = static_cast<const InfantryObject*>(object);
        if (soldier->Class) id = soldier->Class->TypeId;
        break;
    }
    case ClassKind::Structure: {
        const Building* building = static_cast<const Building*>(object);
        if (building->Class) id = building->Class->TypeId;
        break;
    }
    default: break;
    }
    if (id < 0) id = Team_Class_Id(static_cast<const TechnoType*>(&object->Type_Of()));
    return id;
}

namespace {

// The logic pass's presence step: what each house fielded this frame, in
// the twins its next turn copies.
template <class T>
void Mask_Heap(ObjectHeap<T>& heap, int kind)
{
    for (int32_t i = 0; i < heap.Count(); ++i) {
        const T* object = heap[i];
        House* house = object->House;
        // An object without a house or not yet located belongs in no mask.
        if (!house || !(object->Flags & TechnoObject::IS_LOCATED)) continue;
        // In single player a human house's object doesn't count until the player has discovered
        // it.
        if (GameType == 0 && house->Is_Human() && !(object->Flags & TechnoObject::IS_DISCOVERED_BY_PLAYER)) continue;
        const int id = Techno_Type_Id(object);
        if (id < 0) continue;
        const uint32_t bit = House::Type_Bit(id);
        // Present takes objects in limbo too, Active only those out of it, so Active is a subset
        // of Present. A bit tells that a type is there, not how many: two of one type set the same
        // bit.
        house->Masks[kind].NewPresent |= bit;
        if (!object->In_Limbo()) house->Masks[kind].NewActive |= bit;
    }
}

}  // namespace

void All_Type_Masks()
{
    Mask_Heap(Units, House::KIND_UNIT);
    Mask_Heap(Infantry, House::KIND_INFANTRY);
    Mask_Heap(Aircraft, House::KIND_AIRCRAFT);
    Mask_Heap(Buildings, House::KIND_BUILDING);
}

namespace {

bool Is_Named(const TechnoType* type, ClassKind kind, const char* name)
{
    return type->Kind_Of() == kind && std::strcmp(type->Name(), name) == 0;
}

}  // namespace

bool House::Can_Build(const TechnoType* type, int side) const
{
    if (!type || !(type->Flags & TechnoType::BUILDABLE)) return false;
    // The range test comes first because side is used as a shift count.
    if (side < 0 || side >= HOUSE_TYPE_COUNT || !(type->Owner_Mask() & (1u << side))) return false;
    // A computer house needs only a buildable type its side may own; prerequisites and build level
    // are not asked of it.
    if (!Is_Human()) return true;

    // A copy, so the bits added below count for this question only and do not touch the house's
    // masks.
    uint32_t mask = Masks[KIND_BUILDING].Active;
    // The later buildings stand in for the ones they replace.
    static const int equivalents[][2] = {{STRUCT_NUK2, STRUCT_NUKE}, {STRUCT_HAND, STRUCT_PYLE},
                                         {STRUCT_OBLI, STRUCT_ATWR}, {STRUCT_TMPL, STRUCT_EYE},
                                         {STRUCT_AFLD, STRUCT_WEAP}, {STRUCT_SAM, STRUCT_HPAD}};
    // One pass is enough, as no building on the right of a pair appears on the left of another. A
    // standing STRUCT_TMPL thus also satisfies a type that asks for STRUCT_EYE.
    for (const auto& pair : equivalents) {
        if (mask & Type_Bit(pair[0])) mask |= Type_Bit(pair[1]);
    }

    const bool special = (SpecialFlags & (1u << 24)) && StartupMode != 0;
    if (special || GameType != 0) {
        // Multiplayer and special games compare MultiBuildLevel and skip the exceptions below.
        return (type->Prerequisites & mask) == type->Prerequisites && type->MultiBuildLevel <= BuildLevel;
    }

    int32_t level = BuildLevel;
    uint32_t required = type->Prerequisites;
    const HouseTypeId own = Class_Id();
    const ClassKind vehicle = ClassKind::VehicleType;
    const ClassKind infantry = ClassKind::InfantryType;
    const ClassKind building = ClassKind::StructureType;
    // Single-player exceptions, of which the first match decides. Some test side, the side asked
    // about, others own, the house itself, and the two may differ. Setting level to the type's own
    // level makes the final level test pass; here the prerequisites are also swapped for
    // STRUCT_MISS alone.
    if (side == HOUSE_BADGUY && Is_Named(type, vehicle, "STNK") && level == 11) {
        level = type->BuildLevel;
        required = Type_Bit(STRUCT_MISS);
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
    // Each required bit must be in the mask: required 0101 passes with mask 0111 but fails with
    // 0110, where only 0100 is left.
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
    ::Blast_Damage(object->Body_Centre(), 32767, nullptr, warhead);
}

// The house's objects out of limbo, in heap order, taken before any blow:
// a blast may kill others of any house, and the heap closes up behind it.
template <class T>
int Snapshot(ObjectHeap<T>& heap, const House* house, T** list)
{
    int count = 0;
    for (int32_t i = 0; i < heap.Count(); ++i) {
        T* object = heap[i];
        // No bounds check is made, so the caller's list must have room for the whole heap; the
        // callers size theirs by the heap's maximum.
        if (object->House == house && !object->In_Limbo()) list[count++] = object;
    }
    return count;
}

// Still the house's own object in its slot.
template <class T>
bool Still_Here(ObjectHeap<T>& heap, T* object, const House* house)
{
    // The slot is tested first, so House is not read from an object that has been freed.
    return heap.Is_Slot_Used(heap.Index_Of(object)) && object->House == house;
}

template <class T>
void Blow_Up(ObjectHeap<T>& heap, T* object, const House* house)
{
    for (int blow = 0; blow < 6; ++blow) {
        // An object whose strength is already used up is left to finish dying on its own.
        if (!Still_Here(heap, object, house) || object->Strength <= 0) return;
        Blast(object, 1);
    }
    // Whatever outlasts six blows is deleted outright, so the house is sure to lose it.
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
            // Aircraft take one direct hit instead of a blast, so nothing around them is harmed by
            // it here.
            list[i]->Absorb_Damage(damage, 0, 1, nullptr);
        }
    }
    {
        Building* list[BUILDING_MAX];
        const int count = Snapshot(Buildings, this, list);
        for (int i = 0; i < count; ++i) {
            if (!Still_Here(Buildings, list[i], this)) continue;
            // Set before the first blow, as the building may be destroyed by it.
            list[i]->BFlags |= Building::NO_SURVIVORS;
            Blow_Up(Buildings, list[i], this);
        }
    }
    {
        InfantryObject* list[INFANTRY_MAX];
        // This list is taken after the buildings have gone, so soldiers who appeared during the
        // earlier steps are caught as well.
        const int count = Snapshot(Infantry, this, list);
        for (int i = 0; i < count; ++i) {
            InfantryObject* soldier = list[i];
            if (!Still_Here(Infantry, soldier, this)) continue;
            // One warhead from 0 to 3 is drawn per soldier and kept for all his rounds.
            const uint8_t warhead = uint8_t(Random_In_Range(0, 3));
            for (int round = 0; round < 6; ++round) {
                if (!Still_Here(Infantry, soldier, this)) break;
                Blast(soldier, warhead);
                // The blast may have freed the soldier, so he is looked up again before the direct
                // hit, and once more at the start of the next round.
                if (!Still_Here(Infantry, soldier, this)) break;
                int32_t damage = 32767;
                soldier->Absorb_Damage(damage, 0, warhead, nullptr);
            }
            if (Still_Here(Infantry, soldier, this)) delete soldier;
        }
    }
}

namespace {

constexpr int TEXT_PLAYER_DEFEATED = 298;
constexpr int TEXT_COMPUTER_NAME = 693;
constexpr int DEFEAT_TICKS = 600;

void Post_Defeat(const char* name, int colour)
{
    const char* format = Text_String(TEXT_PLAYER_DEFEATED);
    char line[160];
    Format_Names(line, sizeof line, format, name, nullptr);
    OnScreenMessages.Post_Message_Line(line, Player_Text_Colour(colour), House::MESSAGE_STYLE, DEFEAT_TICKS, 0, 0);
}

int Player_Count()
{
    // Clamped because callers use it to index the player arrays, which a count outside 0 to
    // MPLAYER_MAX would overrun.
    return MPlayerCount < 0 ? 0 : MPlayerCount > MPLAYER_MAX ? MPLAYER_MAX : MPlayerCount;
}

// The houses in play: the lobby's slots, humans on random ones, computers on
// the rest.
int Houses_In_Play()
{
    // Clamped so that Game_Over's list of MPLAYER_MAX houses cannot overflow.
    return MPlayerMax < 0 ? 0 : MPlayerMax > MPLAYER_MAX ? MPLAYER_MAX : MPlayerMax;
}

// The multiplayer houses still in the game: over when all are allies, one
// or none is left, or no human is.
bool Game_Over()
{
    const House* left[MPLAYER_MAX];
    int count = 0;
    int humans = 0;
    for (int i = 0; i < Houses_In_Play(); ++i) {
        const House* house = House::Find_By_Type(HOUSE_MULTI1 + i);
        if (!house || house->Is_Defeated()) continue;
        left[count++] = house;
        if (house->Is_Human()) ++humans;
    }
    if (count <= 1 || humans == 0) return true;
    // Friendship is asked in both directions, so a house that is friendly to another without being
    // answered in kind keeps the game going.
    for (int a = 0; a < count; ++a) {
        for (int b = 0; b < count; ++b) {
            if (a != b && !left[a]->Friendly_To_House(left[b])) return false;
        }
    }
    return true;
}

void Record_Scores()
{
    const int players = Player_Count();
    const int column = MPlayerScores.Column();
    MPlayerScores.GameIndex = column;
    for (int i = 0; i < players; ++i) {
        MPlayerScore* record = MPlayerScores.Record_For(MPlayerNames[i]);
        if (!record) continue;
        // Kills are zeroed in a pass of their own, since the second pass adds to this column.
        record->Kills[column] = 0;
        // The colour sits above the low four bits: an id of 0x35 gives colour 3.
        record->Colour = PlayerIds[i] >> 4;
    }
    for (int i = 0; i < players; ++i) {
        MPlayerScore* record = MPlayerScores.Record_For(MPlayerNames[i]);
        const House* house = House::Find_By_Type(MPlayerHouses[i]);
        if (!record || !house) continue;
        // With several allied survivors each gets a win, and LastWinner ends up as the last of
        // them in player order.
        if (!house->Is_Defeated()) {
            MPlayerScores.LastWinner = int32_t(record - MPlayerScores.Records);
            ++record->Wins;
        }
        for (int id = 0; id < HOUSE_TYPE_COUNT; ++id) {
            record->Kills[column] += house->UnitsKilled[id] + house->BuildingsKilled[id];
        }
    }
}

}  // namespace

void House::MPlayer_Defeated()
{
    // Set before anything else, because Game_Over leaves out defeated houses and AI uses the flag
    // to avoid a second call.
    Flags |= IS_DEFEATED;
    if (GameType != 0 && (SpecialFlags & CAPTURE_THE_FLAG)) {
        // With no known location for the flag, its home cell is used in its place.
        Flag_Remove(FlagLocation != TARGET_NONE ? FlagLocation : As_Target(FlagHome), true);
    }
    if (this == PlayerHouse) {
        MapRevealed = true;
        LocalPlayerOut = true;
        if (HiddenPage.Width > 0 && HiddenPage.Offset) HiddenPage.Clear(0);
        MapScreen.Mark_Dirty(true);
        Post_Defeat(PlayerName, PlayerColour);
    } else if (Is_Human()) {
        const char* name = Text_String(TEXT_COMPUTER_NAME);
        int colour = RemapColour;
        for (int i = 0; i < Player_Count(); ++i) {
            if (MPlayerHouses[i] != Class_Id()) continue;
            name = MPlayerNames[i];
            colour = PlayerIds[i] >> 4;
            break;
        }
        Post_Defeat(name, colour);
    }
    MapScreen.Mark_Dirty(false);

    if (!Game_Over()) return;
    // Judged by the local player's own state, so a player who was beaten earlier loses even though
    // the game ends with another house's defeat.
    if (PlayerHouse && PlayerHouse->Is_Defeated()) {
        PlayerLoses = true;
    } else {
        PlayerWins = true;
    }
    Record_Scores();
    // This must follow Record_Scores, which walks the players by MPlayerCount and would record
    // nobody once that is zero.
    if (GameType == 3 || GameType == 4) {
        Remove_All_Peers();
        MPlayerCount = 0;
    }
    MapScreen.Paint();
}

const TechnoType* Type_From_Kind(int kind, int id)
{
    // Kinds come in pairs that share a type table, and Slot_Of_Kind pairs them the same way, so
    // both kinds of a pair compete for one factory.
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
    // An empty slot holds -1, and a stored index may outlive its factory, so the heap is asked
    // before the pointer is taken.
    return Factories.Is_Slot_Used(index) ? Factories.Slot_Object(index) : nullptr;
}

}  // namespace

// Returns 0 when production starts, 2 for a kind without a slot and 3 when the order is refused.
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
    if (this == PlayerHouse) MapScreen.Attach_Factory(Factories.Index_Of(factory), kind, id);
    return 0;
}

int House::Hold_Build(int kind)
{
    const int slot = Slot_Of_Kind(kind);
    if (slot < 0) return 2;
    Factory* factory = Slot_Factory(this, slot);
    if (!factory) return 3;
    // The factory stays in its slot, so a later Begin_Build can take the work up again.
    factory->Pause_Production();
    if (this == PlayerHouse) {
        MapScreen.Redraw_Strips();
    }
    return 0;
}

int House::Cancel_Build(int kind)
{
    const int slot = Slot_Of_Kind(kind);
    if (slot < 0) return 2;
    Factory* factory = Slot_Factory(this, slot);
    if (!factory) return 3;
    // The sidebar is told while the slot still holds the factory's index, before the factory is
    // deleted.
    if (this == PlayerHouse) MapScreen.Cancel_Build_Item(kind, FactorySlots[slot]);
    // The pending pointers may refer to the building in this factory, so they are dropped before
    // Cancel gives it up.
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
    // A result of 1 means the order is settled, either placed or with nothing to place; 0 means
    // the attempt failed and the object stays in its factory.
    if (kind < 1 || kind > 8) return 1;
    // The cell comes from a peer: the factory building's own way out, or a cell of the map.
    if (cell != -1 && (cell < 0 || cell >= MAP_CELL_TOTAL)) return 0;
    Factory* factory = Slot_Factory(this, Slot_Of_Kind(kind));
    if (!factory || !factory->Finished()) return 1;
    TechnoObject* object = factory->Object();
    if (!object) return 0;
    Building* builder = object->Builder_For();
    // With no cell given, the producing building lets the object out itself.
    if (cell == -1) {
        if (!builder || !builder->Let_Out(object)) return 0;
        // The object has left the factory by now, so Clear_Done runs before Cancel_Build disposes
        // of the factory and empties the slot.
        factory->Clear_Done();
        Cancel_Build(kind);
        return 1;
    }
    if (!builder) return 0;
    // Only buildings must stand next to the house's own; other objects skip this test.
    if (object->Kind_Of() == ClassKind::Structure &&
        !Building::Adjacent_To_Own(this, static_cast<const BuildingType&>(object->Type_Of()), CellIndex(cell))) {
        return 0;
    }
    // Contact is made before the object enters the map and broken off again if it can't be placed,
    // so a failed try leaves no link behind. The factory is untouched then, and the player can try
    // another cell.
    builder->Send_Radio(RADIO_HELLO, object);
    if (!object->Put_On_Map(Cell_Coord(CellIndex(cell)))) {
        if (this == PlayerHouse) Say(SPEECH_CANNOT_DEPLOY);
        builder->Send_Radio(RADIO_OVER_OUT, object);
        return 0;
    }
    factory->Clear_Done();
    Cancel_Build(kind);
    if (this == PlayerHouse) {
        Play_Effect_At(SOUND_PLACE_BUILDING, 0);
        MapScreen.Set_Placement_Shape(nullptr);
        MapScreen.PendingObject = nullptr;
        MapScreen.PendingType = nullptr;
        MapScreen.PendingHouse = OWNER_NONE;
    }
    return 1;
}
