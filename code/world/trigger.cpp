/*
 * Reads scenario triggers from INI text, springs them when their event is offered and removes them
 * once spent. Read_INI builds triggers through Fill_In and hangs them on house lists.
 * Spring_Object, Spring_Cell and Spring filter by event, then meet in Spring_Matched, which
 * handles the countdowns, calls Run_Action and deletes a volatile trigger whose action succeeded.
 * Springing and SpringDepth form a shared stack that tells an outer call its trigger is gone.
 * Houses and team types must exist before Read_INI, since names are resolved at once. When saving,
 * Swizzle_Pointers comes before Save_Image; after Load_Image, Unswizzle_Pointers restores the
 * team.
 */
#include "code/world/trigger.h"

#include <cstdlib>
#include <cstring>

#include "code/interface/display.h"
#include "code/interface/mouse.h"
#include "code/shell/globals.h"
#include "code/shell/ini.h"
#include "code/shell/pending.h"
#include "code/world/aircraft.h"
#include "code/world/anim.h"
#include "code/world/building.h"
#include "code/world/cell.h"
#include "code/world/house.h"
#include "code/world/objectimage.h"
#include "code/world/reinforce.h"
#include "code/world/team.h"
#include "code/world/infantry.h"
#include "code/world/target.h"
#include "code/world/teamtype.h"
#include "code/world/terrain.h"
#include "code/world/unit.h"
#include "library/misc.h"


namespace {

// The order must match TriggerEvent, because Name_Index returns the position as the event value:
// "Credits" at index 9 is EVENT_CREDITS.
const char* const EventNames[EVENT_COUNT] = {
    "Player Enters", "Discovered",    "Attacked",      "Destroyed",     "Any",          "House Discov.",
    "Units Destr.",  "Bldgs Destr.",  "All Destr.",    "Credits",       "Time",         "# Bldgs Dstr.",
    "# Units Dstr.", "No Factories",  "Civ. Evac.",    "Built It",
};

// Paired with TriggerAction in the same way: "Reinforce." at index 6 is TACTION_REINFORCEMENTS.
// Names are compared whole, so respelling one stops scenarios that use it from matching.
const char* const ActionNames[TACTION_COUNT] = {
    "Win",         "Lose",          "Production",        "Create Team",       "Dstry Teams",
    "All to Hunt", "Reinforce.",    "DZ at 'Z'",         "Airstrike",         "Nuclear Missile",
    "Ion Cannon",  "Dstry Trig 'XXXX'", "Dstry Trig 'YYYY'", "Dstry Trig 'ZZZZ'", "Autocreate",
    "Cap=Win/Des=Lose", "Allow Win",
};

constexpr int WAYPOINT_Z = 25;
constexpr int SIDEBAR_SPECIAL = 24;
constexpr int SIDEBAR_AIR_STRIKE = 3;

// Every active mover of the computer houses leaves its team and hunts.
template <class T>
void Send_To_Hunt(ObjectHeap<T>& heap)
{
    for (int32_t i = 0; i < heap.Count(); ++i) {
        T* object = heap[i];
        // House is tested for null before Is_Human reads it. Objects in limbo and those of human
        // players keep their orders.
        if (!object->Is_Active() || object->In_Limbo() || !object->House || object->House->Is_Human()) continue;
        if (object->Team) object->Team->Drop_Member(object);
        object->Order_Mission(MISSION_HUNT);
    }
}

void All_To_Hunt()
{
    Send_To_Hunt(Units);
    Send_To_Hunt(Infantry);
}

uint8_t Name_Index(const char* name, const char* const* names, int count)
{
    if (name) {
        for (int i = 0; i < count; ++i) {
            // Case is ignored and the first match wins. Both tables are far shorter than 255, so
            // the index fits the byte and cannot collide with the value for no match.
            if (Compare_No_Case(names[i], name) == 0) return uint8_t(i);
        }
    }
    // Equals EVENT_NONE and TACTION_NONE, so an absent or unknown name becomes no event or no
    // action.
    return 255;
}

// The house of a type id, only while it is in play.
House* Live_House(int id) { return id == HOUSE_NONE ? nullptr : House::Find_By_Type(id); }

HouseTypeId Player_Type() { return PlayerHouse ? PlayerHouse->Class_Id() : HOUSE_NONE; }

template <class Heap>
void Clear_Object_Triggers(Heap& heap, const Trigger* trigger)
{
    for (int32_t i = 0; i < heap.Count(); ++i) {
        if (heap[i]->Trigger == trigger) heap[i]->Trigger = nullptr;
    }
}

// The triggers being sprung: an action that removes one ends its springing.
Trigger* Springing[TRIGGER_MAX];
// Springs can nest when an action sets off another trigger, so this is the number of slots of
// Springing in use, the innermost last.
int SpringDepth = 0;

}  // namespace

Trigger::Trigger()
    : Team(nullptr), Flags(IS_ACTIVE), IsPersistent(VOLATILE), AttachCount(0), Event(EVENT_NONE),
      Action(TACTION_NONE), House(HOUSE_NONE), Data(0), DataCopy(0), Name{}
{
}

Trigger::~Trigger()
{
    if (GameActive && House != HOUSE_NONE && Action == TACTION_ALLOWWIN) {
        // The scenario clear frees the houses first: only a live one is touched.
        if (::House* house = Live_House(House)) {
            // Gives back the blocker that Read_INI counted for this trigger; the test keeps the
            // count from dropping below zero.
            if (house->WinBlockers > 0) --house->WinBlockers;
            house->EndStateTime.Set(60);
        }
    }
    Flags = 0;
}

// Being noexcept, a null from the heap skips the constructor and reaches the caller, which is why
// Read_INI tests the result of new.
void* Trigger::operator new(size_t) noexcept { return Triggers.Allocate_Object(); }

void Trigger::operator delete(void* pointer)
{
    if (pointer) Triggers.Release_Object(pointer);
}

// Through Remove: no cell, object or house list keeps a freed trigger.
void Trigger::Init()
{
    while (Triggers.Count() > 0) Remove(Triggers[0]);
}

uint8_t Trigger::Event_From_Name(const char* name) { return Name_Index(name, EventNames, EVENT_COUNT); }
uint8_t Trigger::Action_From_Name(const char* name) { return Name_Index(name, ActionNames, TACTION_COUNT); }
const char* Trigger::Event_Name(int event) { return event >= 0 && event < EVENT_COUNT ? EventNames[event] : "None"; }
const char* Trigger::Action_Name(int action)
{
    return action >= 0 && action < TACTION_COUNT ? ActionNames[action] : "None";
}

Trigger* Trigger::Find_By_Name(const char* name)
{
    if (!name) return nullptr;
    for (int32_t i = 0; i < Triggers.Count(); ++i) {
        if (Compare_No_Case(Triggers[i]->Name, name) == 0) return Triggers[i];
    }
    return nullptr;
}

void Trigger::Fill_In(const char* name, const char* value)
{
    std::memset(Name, 0, sizeof Name);
    // Holds four characters and the NUL, just enough for names such as "XXXX" that the destroy
    // actions look up.
    Copy_Bounded(Name, sizeof Name, name);

    char buffer[256];
    Copy_Bounded(buffer, sizeof buffer, value);
    const char* fields[6] = {};
    int count = 0;
    // Cuts the buffer at its commas. "Time,Win,30" gives three fields and leaves the other three
    // null; an empty field between two commas keeps its place, and text after a sixth field is
    // ignored.
    for (char* rest = buffer; rest && count < 6;) {
        fields[count++] = rest;
        char* comma = std::strchr(rest, ',');
        if (comma) *comma = '\0';
        rest = comma ? comma + 1 : nullptr;
    }

    Event = Event_From_Name(fields[0]);
    Action = Action_From_Name(fields[1]);
    // Data is counted down by time triggers, so DataCopy keeps the scenario's number to restart
    // from.
    Data = DataCopy = fields[2] ? int32_t(std::strtol(fields[2], nullptr, 10)) : 0;
    House = HouseType::Find_By_Name(fields[3]);
    // A "Player Enters" trigger that names no house goes to the player's, so that Read_INI does
    // not leave it off the house lists.
    if (House == HOUSE_NONE && Event == EVENT_PLAYER_ENTERED) House = Player_Type();
    // Looked up now and kept as a pointer, so a team type read later than this trigger would not
    // be found.
    Team = (fields[4] && Compare_No_Case(fields[4], "None") != 0) ? TeamType::Find_By_Name(fields[4]) : nullptr;
    IsPersistent = fields[5] ? uint8_t(std::strtol(fields[5], nullptr, 10)) : uint8_t(VOLATILE);
}

void Trigger::Read_INI(const char* text)
{
    static char names[4096];
    char value[256];
    if (!Get_Ini_String("Triggers", nullptr, "", names, sizeof names, text)) return;
    // The keys lie one after another, each ended by a NUL, and an empty key ends the list.
    for (const char* key = names; *key; key += std::strlen(key) + 1) {
        Get_Ini_String("Triggers", key, "", value, sizeof value, text);
        Trigger* trigger = new Trigger;
        if (!trigger) return;
        trigger->Fill_In(key, value);
        // Without a house the trigger stays in the heap, where Find_By_Name can reach it, but it
        // joins no house list and counts as no blocker.
        if (trigger->House == HOUSE_NONE) continue;
        if (::House* house = Live_House(trigger->House)) {
            // Holds back the win of this house until the destructor takes the count down again.
            if (trigger->Action == TACTION_ALLOWWIN) ++house->WinBlockers;
        }
        House_Triggers(trigger->House).Append(trigger);
        // The house list counts as one attachment; semi-persistent triggers count these down in
        // Spring_Matched.
        ++trigger->AttachCount;
    }
}

void Trigger::Remove(Trigger* trigger)
{
    if (!trigger || !trigger->Is_Active()) return;
    for (int32_t cell = 0; cell < CellTriggers.Slot_Capacity(); ++cell) {
        if (CellTriggers[cell] != trigger) continue;
        CellTriggers[cell] = nullptr;
        // The cell's flag mirrors the entry in CellTriggers, so both are cleared together. The
        // bound guards the map array, whose size is separate from the slot capacity.
        if (cell < MapScreen.Count()) MapScreen[cell].Flags &= ~uint32_t(CELL_TRIGGER);
    }
    Clear_Object_Triggers(Infantry, trigger);
    Clear_Object_Triggers(Buildings, trigger);
    Clear_Object_Triggers(Units, trigger);
    Clear_Object_Triggers(Terrains, trigger);
    Clear_Object_Triggers(Aircraft, trigger);
    for (int id = 0; id < HOUSE_TYPE_COUNT; ++id) {
        DynamicVector<Trigger*>& list = House_Triggers(id);
        // Walks from the end so that taking an entry out does not make the loop skip the one after
        // it.
        for (int32_t at = list.Used_Count() - 1; at >= 0; --at) {
            if (list[at] == trigger) list.Remove_At(at);
        }
    }
    // Comes last, once the cells, objects and house lists no longer point at it. The destructor
    // may still release a win blocker.
    delete trigger;
}

bool Trigger::Spring_Object(Trigger* trigger, TriggerEvent event, GameObject* object)
{
    if (!trigger || !trigger->Is_Active()) return false;
    // EVENT_ANY matches whatever happens to the object; cell and house events need the exact
    // event.
    if (trigger->Event != event && trigger->Event != EVENT_ANY) return false;
    return Spring_Matched(trigger, event, Via::Object, object, 0);
}

bool Trigger::Spring_Cell(Trigger* trigger, TriggerEvent event, CellIndex cell)
{
    if (!trigger || !trigger->Is_Active() || trigger->Event != event) return false;
    return Spring_Matched(trigger, event, Via::Cell, nullptr, cell);
}

bool Trigger::Spring(Trigger* trigger, TriggerEvent event, HouseTypeId house, int32_t value)
{
    if (!trigger || !trigger->Is_Active() || trigger->Event != event || trigger->House != house) return false;
    switch (event) {
    case EVENT_CREDITS:
    case EVENT_NBUILDINGS_DESTROYED:
    case EVENT_NUNITS_DESTROYED:
        // Data is a threshold: with 1000, a value of 999 is refused and 1000 springs it.
        if (value < trigger->Data) return false;
        break;
    case EVENT_BUILD:
        // Here Data is an exact number that the value must equal, not a threshold.
        if (value != trigger->Data) return false;
        break;
    default: break;
    }
    return Spring_Matched(trigger, event, Via::House, nullptr, 0);
}

bool Trigger::Spring_Matched(Trigger* trigger, TriggerEvent event, Via via, GameObject* object, CellIndex cell)
{
    if (trigger->Event == EVENT_TIME) {
        // Counts the offers down. With Data at 3 the first two calls return false, the third sees
        // 1 and springs, and Data starts again from DataCopy. A value of 1 or less springs at the
        // first offer.
        const int32_t was = trigger->Data--;
        if (was >= 2) return false;
        trigger->Data = trigger->DataCopy;
    }

    // A semi-persistent trigger waits until its attachments are used up. Each spring from an
    // object or a cell detaches that one holder; springs from a house skip the count.
    if (trigger->IsPersistent == SEMIPERSISTENT && via != Via::House) {
        if (via == Via::Object && object) object->Trigger = nullptr;
        if (via == Via::Cell && cell < MapScreen.Count()) MapScreen[cell].Flags &= ~uint32_t(CELL_TRIGGER);
        const int32_t was = trigger->AttachCount--;
        // With a count of 3, two springs return false and the third goes on to the action.
        if (was >= 2) return false;
        // The last attachment is used up, so the trigger may now be deleted once its action
        // succeeds.
        trigger->IsPersistent = VOLATILE;
    }

    // Keeps nested springs within the Springing array; a deeper one is refused.
    if (SpringDepth >= TRIGGER_MAX) return false;
    const int depth = SpringDepth;
    Springing[SpringDepth++] = trigger;
    const bool done = trigger->Run_Action(event, via, object);
    // An action that removed its own trigger ended it there.
    const bool gone = Springing[depth] == nullptr;
    --SpringDepth;
    // The trigger is already deleted, so nothing below may read it.
    if (gone) return true;
    if (done && trigger->IsPersistent == VOLATILE) {
        // The springing list must not keep it once it is deleted.
        Remove(trigger);
    }
    // Reinforcements that could not be created are tried again at the next offer, instead of after
    // the full countdown.
    if (!done && trigger->Event == EVENT_TIME && trigger->Action == TACTION_REINFORCEMENTS) trigger->Data = 1;
    return true;
}

bool Trigger::Run_Action(TriggerEvent event, Via via, GameObject* object)
{
    ::House* player = PlayerHouse;
    ::House* house = Live_House(House);
    switch (Action) {
    case TACTION_WIN:
        if (player) player->Schedule_Win();
        break;
    case TACTION_LOSE:
        if (player) player->Schedule_Loss();
        break;
    case TACTION_BEGIN_PRODUCTION: {
        ::House* target = house;
        // Sprung from a cell, production starts for the side opposing the player, not the
        // trigger's own house: a HOUSE_GOODGUY player starts HOUSE_BADGUY, and any other player
        // starts HOUSE_GOODGUY.
        if (via == Via::Cell) target = Live_House(Player_Type() == HOUSE_GOODGUY ? HOUSE_BADGUY : HOUSE_GOODGUY);
        if (target) target->Flags |= ::House::IS_STARTED;
        break;
    }
    case TACTION_CREATE_TEAM:
        if (Team) {
            // Raised just for the duration of Form_Team. It is counted up and down rather than
            // set, so an outer raise survives.
            ++ScenarioInit;
            Team->Form_Team();
            --ScenarioInit;
        }
        break;
    case TACTION_DESTROY_TEAM:
        if (Team) Team->Destroy_Teams();
        break;
    case TACTION_ALL_HUNT:
        All_To_Hunt();
        break;
    case TACTION_REINFORCEMENTS:
        // False when no team is set or nothing was created, which makes Spring_Matched keep the
        // trigger.
        return Team ? Create_Reinforcement(Team) != 0 : false;
    case TACTION_DZ: {
        const int16_t cell = MapScreen.Waypoints[WAYPOINT_Z];
        // A waypoint that is negative or beyond the map drops no smoke.
        if (cell >= 0 && cell < MapScreen.Count()) Anim::Create(ANIM_SMOKLAND, Cell_Coord(CellIndex(cell)));
        break;
    }
    case TACTION_AIRSTRIKE:
        if (via == Via::Object) {
            // An object spring just marks the player as granted; the strike itself is not enabled
            // here.
            if (player) player->Flags |= ::House::IS_AIR_STRIKE_GRANTED;
            break;
        }
        {
            ::House* granted = via == Via::Cell ? house : player;
            if (!granted) break;
            granted->AirStrike.Enable(false, true, false);
            // The sidebar belongs to the player, so another house gets the strike without an entry
            // or a forced charge.
            if (granted->Class_Id() == Player_Type()) {
                granted->AirStrike.Force_Charged(true);
                MapScreen.Add(SIDEBAR_SPECIAL, SIDEBAR_AIR_STRIKE);
            }
        }
        break;
    case TACTION_NUKE:
        if (::House* bad = Live_House(HOUSE_BADGUY)) {
            bad->NukeStrike.Enable(true, false, false);
            // Charged at once just when the player is the owner. The ion cannon below follows the
            // same rule for HOUSE_GOODGUY.
            bad->NukeStrike.Force_Charged(Player_Type() == HOUSE_BADGUY);
        }
        break;
    case TACTION_ION:
        if (::House* good = Live_House(HOUSE_GOODGUY)) {
            good->IonCannon.Enable(true, false, false);
            good->IonCannon.Force_Charged(Player_Type() == HOUSE_GOODGUY);
        }
        break;
    case TACTION_DESTROY_XXXX:
    case TACTION_DESTROY_YYYY:
    case TACTION_DESTROY_ZZZZ: {
        static const char* const names[3] = {"XXXX", "YYYY", "ZZZZ"};
        // The three actions have consecutive values, so the difference picks the name:
        // TACTION_DESTROY_YYYY gives 1, "YYYY".
        Trigger* doomed = Find_By_Name(names[Action - TACTION_DESTROY_XXXX]);
        if (!doomed) break;
        for (int i = 0; i < SpringDepth; ++i) {
            // Tells each Spring_Matched still running this trigger that it is gone, before the
            // memory is released.
            if (Springing[i] == doomed) Springing[i] = nullptr;
        }
        // May delete the very trigger that is running, so no member may be used after this point.
        Remove(doomed);
        break;
    }
    case TACTION_AUTOCREATE:
        if (via == Via::Object) {
            if (object && object->Has_Techno_Layer()) {
                if (::House* owner = Live_House(object->Owner())) owner->Flags |= ::House::IS_ALERTED;
            }
        } else if (via == Via::Cell) {
            // A cell spring alerts all houses, an object spring just the object's owner, and a
            // house spring the trigger's own house.
            for (int32_t i = 0; i < Houses.Count(); ++i) Houses[i]->Flags |= ::House::IS_ALERTED;
        } else if (house) {
            house->Flags |= ::House::IS_ALERTED;
        }
        break;
    case TACTION_WINLOSE:
        if (via != Via::Object || !player) break;
        if (event == EVENT_DESTROYED) {
            // Losing the object does no harm once the player is already set to win and nothing
            // blocks that win.
            if (!((player->Flags & ::House::IS_TO_WIN) && player->WinBlockers <= 0)) player->Schedule_Loss();
        } else if (event == EVENT_PLAYER_ENTERED) {
            // Likewise, a loss already scheduled is not turned into a win.
            if (!(player->Flags & ::House::IS_TO_LOSE)) player->Schedule_Win();
        } else {
            // Other events count as not done, so a volatile trigger survives to wait for the
            // capture or the destruction.
            return false;
        }
        break;
    default: break;
    }
    return true;
}

Target Trigger::As_Target() const { return Build_Target(TargetKind::Trigger, Triggers.Index_Of(this)); }

// ---------------------------------------------------------------- saved games

void Trigger::Swizzle_Pointers()
{
    // Replaces the pointer with the team type's target code in the same field. Until
    // Unswizzle_Pointers runs, Team must not be followed.
    if (Team) Team = Code_Pointer<TeamType>(Team->As_Target());
}

void Trigger::Unswizzle_Pointers()
{
    if (Team) Team = Target_To_TeamType(Target(Pointer_Code(Team)));
}

void Trigger::Save_Image(uint8_t* bytes) const
{
    // The field order is the saved format, and Load_Image must read in the same order.
    ImageWriter out(bytes, IMAGE_SIZE);
    out.U32(Pointer_Code(Team));
    out.U8(Flags);
    out.U8(IsPersistent);
    out.U32(uint32_t(AttachCount));
    out.U8(Event);
    out.U8(Action);
    out.U8(uint8_t(House));
    out.U32(uint32_t(Data));
    out.U32(uint32_t(DataCopy));
    out.Text(Name, int32_t(sizeof Name));
}

bool Trigger::Load_Image(const uint8_t* bytes)
{
    ImageReader in(bytes, IMAGE_SIZE);
    const uint32_t team = in.U32();
    // Still a code, not a usable pointer; Unswizzle_Pointers turns it into one.
    Team = Code_Pointer<TeamType>(team);
    Flags = in.U8();
    IsPersistent = in.U8();
    AttachCount = in.I32();
    Event = in.U8();
    Action = in.U8();
    House = HouseTypeId(in.U8());
    Data = in.I32();
    DataCopy = in.I32();
    in.Text(Name, int32_t(sizeof Name));
    // Ends the name even when the saved bytes hold no NUL.
    Name[sizeof Name - 1] = '\0';
    // The members are already overwritten when this check fails, so a caller must discard the
    // trigger on false. A team code must be zero or a 16-bit target of the team type kind.
    return (team == 0 || (team <= 0xFFFF && Target_Kind(Target(team)) == TargetKind::TeamType)) &&
           (uint8_t(House) < HOUSE_TYPE_COUNT || House == HOUSE_NONE) && IsPersistent <= PERSISTENT &&
           (Event < EVENT_COUNT || Event == EVENT_NONE) && (Action < TACTION_COUNT || Action == TACTION_NONE);
}
