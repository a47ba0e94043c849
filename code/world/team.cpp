/*
 * Runs teams: groups of one house's units that follow the mission list of their team type.
 * All_Frame_Update gives active teams their turn in AI, which judges strength, recruits, steps
 * through the list and passes orders to members through the Coordinate methods. Members hang on a
 * single list linked by NextMember; Add_Member and Drop_Member keep that list, the counts and the
 * STRENGTH_CHANGED flag in step, and AI acts on the flag at its next turn. AI may delete its own
 * team, so after it returns false the team must not be touched.
 */
#include "code/world/team.h"

#include "code/interface/display.h"
#include "code/interface/mouse.h"
#include "code/shell/globals.h"
#include "code/world/house.h"
#include "code/world/objectimage.h"
#include "code/world/building.h"
#include "code/world/foot.h"
#include "code/world/infantry.h"
#include "code/world/map.h"
#include "code/world/path.h"
#include "code/world/unit.h"
#include "library/random.h"

#include <cstring>


namespace {

// Finds the counter of living teams for a type, or null for no type or a slot outside the table.
// The constructor raises it and the destructor lowers it.
uint8_t* Live_Slot(const TeamType* type)
{
    const int32_t slot = type ? TeamTypes.Index_Of(type) : -1;
    return slot >= 0 && slot < TEAMTYPE_MAX ? &TeamTypeLive[slot] : nullptr;
}

}  // namespace

// A new team is under strength with its strength marked as changed, so the first AI call judges
// it. MissionIndex starts at -1 because AI steps it before reading the list, which makes entry 0
// the first mission.
Team::Team(TeamType* type, ::House* house)
    : Class(type), House(house), Flags(IS_UNDER_STRENGTH | STRENGTH_CHANGED | IS_NEXT_MISSION), Center(0),
      LeadCell(0), MissionTarget(TARGET_NONE), TeamTarget(TARGET_NONE), MemberCount(0), TotalStrength(0),
      SuspendTimer{}, MissionIndex(-1), MissionTimer{}, Member(nullptr), ClassCount{}
{
    SuspendTimer.Set(0);
    MissionTimer.Set(0);
    if (uint8_t* live = Live_Slot(Class)) ++*live;
}

Team::~Team()
{
    if (!GameActive) return;
    // The scenario clear frees team types first: a type no longer live is
    // never asked anything.
    const int32_t slot = Class ? TeamTypes.Index_Of(Class) : -1;
    // With Class null, the counter, the class lookup inside Drop_Member and the transient test
    // below all skip the type.
    if (!Class || !TeamTypes.Is_Slot_Used(slot)) Class = nullptr;
    if (uint8_t* live = Live_Slot(Class)) {
        if (*live > 0) --*live;
    }
    // The next member is taken before this one is dropped.
    for (FootObject* member = Member; member;) {
        FootObject* next = member->NextMember;
        Drop_Member(member);
        member = next;
    }
    if (Class && Class->Is(TeamType::IS_TRANSIENT) && Class->Live_Count() == 0) {
        TeamType* type = Class;
        // The pointer is cleared first, so this team no longer refers to the type while that is
        // being destroyed.
        Class = nullptr;
        delete type;
    }
}

// Since this is noexcept, a null slot makes the new expression yield null without running the
// constructor, so whoever creates a team must test the result.
void* Team::operator new(size_t) noexcept { return Take_Object_Slot(Teams); }

void Team::operator delete(void* pointer)
{
    if (pointer) Teams.Release_Object(pointer);
}

void Team::Init()
{
    while (Teams.Count() > 0) delete Teams[0];
    // The destructor returns early while GameActive is false and leaves the counters as they were,
    // so they are zeroed here.
    for (uint8_t& live : TeamTypeLive) live = 0;
}

void Team::All_Frame_Update()
{
    // The list as the pass starts: a team that deletes itself moves the
    // last one into its place, which must still get its turn.
    Team* list[TEAM_MAX];
    int32_t count = 0;
    for (int32_t i = 0; i < Teams.Count() && count < TEAM_MAX; ++i) list[count++] = Teams[i];
    for (int32_t i = 0; i < count; ++i) {
        // Tested at its turn and not when the list was made, because an earlier team's AI may have
        // changed things since.
        if (list[i]->Is_Active()) list[i]->AI();
    }
}

HouseTypeId Team::Owner() const { return House && House->Class ? House->Class->House : HOUSE_NONE; }

Target Team::As_Target() const { return Build_Target(TargetKind::Team, Teams.Index_Of(this)); }

void Team::Forget(Target target)
{
    // Only the team's own two targets are cleared; orders already given to members stay as they
    // are.
    if (MissionTarget == target) MissionTarget = TARGET_NONE;
    if (TeamTarget == target) TeamTarget = TARGET_NONE;
}

Target Team::Mission_Argument_Target(const TeamMissionEntry& entry)
{
    const int32_t argument = entry.Argument;
    switch (entry.Mission) {
    case TMISSION_MOVE:
    case TMISSION_UNLOAD: {
        // The argument is a waypoint number here, and the waypoint itself may be unset or off the
        // map. Both are checked before a cell target is built.
        if (argument < 0 || argument >= WAYPOINT_COUNT) return TARGET_NONE;
        const int16_t cell = MapScreen.Waypoints[argument];
        if (cell < 0 || cell >= MAP_CELL_TOTAL) return TARGET_NONE;
        return ::As_Target(CellIndex(cell));
    }
    case TMISSION_MOVE_TO_CELL:
        if (argument < 0 || argument >= MAP_CELL_TOTAL) return TARGET_NONE;
        return ::As_Target(CellIndex(argument));
    case TMISSION_ATTACK_TARCOM: {
        // The argument is a whole target value here, so it must fit 16 bits and be more than 0,
        // which means no target. An object is accepted only if it is alive now.
        if (argument <= 0 || argument > 0xFFFF) return TARGET_NONE;
        const Target target = Target(argument);
        if (Is_Target_Cell(target)) return Target_Index(target) < MAP_CELL_TOTAL ? target : TARGET_NONE;
        return Target_To_Live_Object(target) ? target : TARGET_NONE;
    }
    default: return TARGET_NONE;
    }
}

void Team::Assign_Mission_Target(Target target)
{
    // Members still heading for or firing at the old mission target are put on guard first, or
    // they would go on pursuing it. With no old target the loop does not run, so idle members are
    // not disturbed.
    for (FootObject* member = Member; member && MissionTarget != TARGET_NONE; member = member->NextMember) {
        if (member->Destination == MissionTarget) {
            member->Order_Mission(MISSION_GUARD);
            member->Order_Destination(TARGET_NONE);
        } else if (member->FireTarget == MissionTarget) {
            member->Order_Mission(MISSION_GUARD);
            member->Order_Target(TARGET_NONE);
        }
    }
    // The team target follows only if it was empty or the same as the old mission target. One
    // picked up elsewhere, as Took_Damage does, survives the change.
    if (TeamTarget == TARGET_NONE || TeamTarget == MissionTarget) TeamTarget = target;
    MissionTarget = target;
}

bool Team::AI()
{
    // A suspended team does nothing until its timer runs out, then carries on with the rest of
    // this same turn.
    if (Is(IS_SUSPENDED)) {
        if (!SuspendTimer.Expired()) return true;
        Set(IS_SUSPENDED, false);
    }

    if (Is(STRENGTH_CHANGED)) {
        const bool was_under = Is(IS_UNDER_STRENGTH);
        if (MemberCount > 0) {
            int32_t sum = 0;
            for (int c = 0; Class && c < Class->ClassCount; ++c) sum += Class->DesiredNum[c];
            Set(IS_FULL_STRENGTH, MemberCount == sum);
            // A human's team with at least one member never counts as under strength, so it is not
            // called back for losses.
            if (House && House->Is_Human()) {
                Set(IS_UNDER_STRENGTH, false);
            } else if (Class && Class->Is(TeamType::IS_REINFORCABLE)) {
                // Under strength means a third of the wanted number or fewer: of 10 wanted, 10 / 3
                // is 3, so 3 members are too few and 4 are enough. With 2 wanted the limit is 0
                // and one member will do.
                Set(IS_UNDER_STRENGTH, sum / 3 >= MemberCount);
            } else {
                // A team that takes no reinforcements is under strength until it has set out, and
                // afterwards fights on with whatever is left.
                Set(IS_UNDER_STRENGTH, !Is(HAS_SET_OUT));
            }
            Set(STRENGTH_CHANGED, false);
        } else {
            Set(IS_UNDER_STRENGTH, true);
            Set(IS_FULL_STRENGTH, false);
            Center = 0;
            // An empty team that has set out, or belongs to a human, is finished. Any other stays
            // to recruit.
            if ((House && House->Is_Human()) || Is(HAS_SET_OUT)) {
                delete this;
                return false;
            }
        }
        // Crossing the line either way marks the team as changed, which holds the script back
        // until the members have regrouped.
        if (was_under != Is(IS_UNDER_STRENGTH)) Set(IS_CHANGED, true);
    }

    if (Is(IS_RUNNING) && Is(IS_UNDER_STRENGTH)) {
        // A running team that has become too weak gives up its script and falls back. If it fills
        // up again it starts over from entry 0.
        MissionIndex = -1;
        Set(IS_RUNNING, false);
        // Retreat dereferences Member and measures from Center, so it needs at least one member
        // and a centre worked out just before.
        if (MemberCount > 0) {
            Calc_Center();
            Retreat();
            Coordinate_Move();
        } else {
            Center = 0;
        }
        return true;
    }

    if (!Is(IS_RUNNING) && (Is(IS_FULL_STRENGTH) || Is(IS_FORCED_ACTIVE))) {
        Set(HAS_SET_OUT, true);
        Set(IS_RUNNING, true);
        Set(IS_UNDER_STRENGTH, false);
        // Read before IS_FORCED_ACTIVE is cleared on the next line. Members of a forced team count
        // as joined wherever they stand.
        const bool join_all = Is(IS_CHANGED) || Is(IS_FORCED_ACTIVE);
        Set(IS_FORCED_ACTIVE, false);
        // One draw serves the whole team, so all its infantry start the same action.
        const int action = Random_In_Range(1, 2) == 1 ? 27 : 29;
        for (FootObject* member = Member; member; member = member->NextMember) {
            if (member->Kind_Of() == ClassKind::Infantry && !member->In_Limbo()) {
                static_cast<InfantryObject*>(member)->Start_Action(action, false);
            }
            if (join_all) member->FootFlags |= FootObject::FOOT_TEAM;
        }
        MissionIndex = -1;
        Set(IS_NEXT_MISSION, true);
    }

    // A Center of 0 stands for no centre yet.
    if (Is(IS_CHANGED) || Is(IS_RUNNING) || Center == 0) Calc_Center();

    // A team recruits while it waits to start. Once running, it does so only if it is short, may
    // be reinforced and belongs to a house not played by a human.
    if (Class && (!Is(IS_RUNNING) || (!Is(IS_FULL_STRENGTH) && Class->Is(TeamType::IS_REINFORCABLE) && House &&
                                      !House->Is_Human()))) {
        for (int c = 0; c < Class->ClassCount; ++c) {
            if (ClassCount[c] < Class->DesiredNum[c]) Recruit(c);
        }
    }

    // This catches a team forced into action with no members: it was marked as set out above, and
    // if recruiting found nobody it ends here.
    if (MemberCount == 0 && Is(HAS_SET_OUT)) {
        delete this;
        return false;
    }

    // A changed team does not move on to its next mission; IS_NEXT_MISSION stays set until the
    // regrouping below has cleared IS_CHANGED.
    if (Is(IS_RUNNING) && !Is(IS_CHANGED) && Is(IS_NEXT_MISSION)) {
        Set(IS_NEXT_MISSION, false);
        ++MissionIndex;
        // Running past the last entry is the normal end of a team. Its destructor releases the
        // members.
        if (!Class || MissionIndex >= Class->MissionCount) {
            delete this;
            return false;
        }
        const TeamMissionEntry& entry = Class->MissionList[MissionIndex];
        // The limit in units of 90 frames, held where it would not fit.
        const int64_t frames = int64_t(entry.Argument) * 90;
        MissionTimer.Set(frames > INT32_MAX ? INT32_MAX : frames < 0 ? 0 : int32_t(frames));
        // Cleared first, because Assign_Mission_Target would otherwise keep a team target that
        // differs from the old mission target.
        TeamTarget = TARGET_NONE;
        Assign_Mission_Target(Mission_Argument_Target(entry));
    }

    if (MemberCount > 0 && Is(IS_RUNNING) && !Is(IS_CHANGED) && !Is(IS_UNDER_STRENGTH) && Class &&
        MissionIndex >= 0 && MissionIndex < Class->MissionCount) {
        if (TeamTarget == TARGET_NONE) TeamTarget = MissionTarget;
        const TeamMissionEntry& entry = Class->MissionList[MissionIndex];
        // Attack-tarcom uses entry 4 and the other attack missions index the table by their own
        // number, so those numbers must stay below 5.
        static const uint16_t threats[] = {0x0020, 0x0018, 0x0100, 0, 0};
        switch (entry.Mission) {
        case TMISSION_ATTACK_BASE:
        case TMISSION_ATTACK_UNITS:
        case TMISSION_ATTACK_CIVILIANS:
        case TMISSION_RAMPAGE:
        case TMISSION_ATTACK_TARCOM: {
            if (MissionTarget == TARGET_NONE) {
                const int pick = entry.Mission == TMISSION_ATTACK_TARCOM ? 4 : entry.Mission;
                Assign_Mission_Target(Member->Pick_Best_Threat(threats[pick]));
            }
            // Nothing left to attack: the script moves on next turn, though a team target taken
            // from an attacker is still fought in this one.
            if (MissionTarget == TARGET_NONE) Set(IS_NEXT_MISSION, true);
            Coordinate_Attack();
            break;
        }
        case TMISSION_DEFEND_BASE:
        case TMISSION_MOVE:
        case TMISSION_RETREAT: Coordinate_Move(); break;
        case TMISSION_MOVE_TO_CELL: break;
        case TMISSION_GUARD: Coordinate_Regroup(); break;
        case TMISSION_LOOP:
            // Continues with the mission named; one outside the script ends it.
            if (entry.Argument < 0 || entry.Argument >= Class->MissionCount) {
                delete this;
                return false;
            }
            // One less than the entry named, since the next turn adds one before reading: argument
            // 2 stores 1 and entry 2 runs. Argument 0 stores -1, which is valid.
            MissionIndex = entry.Argument - 1;
            Set(IS_NEXT_MISSION, true);
            break;
        case TMISSION_UNLOAD: Coordinate_Unload(); break;
        default: Set(IS_NEXT_MISSION, true); break;
        }
        // Only the missions listed here end by the clock. The others are left to finish by their
        // own rules, as their argument names a place, a target or a script entry.
        switch (entry.Mission) {
        case TMISSION_ATTACK_BASE:
        case TMISSION_ATTACK_UNITS:
        case TMISSION_ATTACK_CIVILIANS:
        case TMISSION_RAMPAGE:
        case TMISSION_DEFEND_BASE:
        case TMISSION_RETREAT:
        case TMISSION_GUARD:
        case TMISSION_UNLOAD:
            if (MissionTimer.Expired()) Set(IS_NEXT_MISSION, true);
            break;
        default: break;
        }
    } else if (!Is(IS_RUNNING)) {
        Coordinate_Move();
    } else {
        // The flag is dropped first and raised again if anyone is still away from the centre, so
        // the script waits until Coordinate_Regroup reports everyone gathered.
        Set(IS_CHANGED, false);
        if (MemberCount > 0 && !Coordinate_Regroup()) Set(IS_CHANGED, true);
    }
    return true;
}

// ---------------------------------------------------------------- members

namespace {

// Being on the member list is not the same as having joined: this flag marks members that have
// reached the group, and only they count towards its centre.
bool Is_Joined(const FootObject* member) { return (member->FootFlags & FootObject::FOOT_TEAM) != 0; }
void Set_Joined(FootObject* member, bool on)
{
    member->FootFlags = on ? uint8_t(member->FootFlags | FootObject::FOOT_TEAM)
                           : uint8_t(member->FootFlags & ~FootObject::FOOT_TEAM);
}
int Cell_Of(const GameObject* object) { return Coord_Cell(object->Coord); }
int Cells_Between(int a, int b) { return Map::Cells_Apart(a, b); }

}  // namespace

// Types are compared by address, and the first match in the team type's list wins. The result is
// -1 for a type the team does not use.
int Team::Class_Of(const FootObject* object) const
{
    if (!Class || !object) return -1;
    for (int c = 0; c < Class->ClassCount; ++c) {
        if (Class->Class[c] == &object->Type_Of()) return c;
    }
    return -1;
}

bool Team::Is_A_Member(const FootObject* object) const { return object && object->Team == this; }

bool Team::Add_Member(FootObject* object, int class_index)
{
    if (!object || object->Strength <= 0 || !Class) return false;
    // Objects off the map are accepted only while a scenario is being set up.
    if (object->In_Limbo() && !ScenarioInit) return false;
    if (object->In_Radio_Contact() || object->House != House) return false;
    if (object->Team == this) return true;
    const MissionType mission = object->Current_Mission();
    if (mission == MISSION_SLEEP || mission == MISSION_STICKY || mission == MISSION_HARVEST ||
        mission == MISSION_GUARD_AREA || mission == MISSION_HUNT) {
        return false;
    }
    // A member can be taken only from a team of lower priority: priority 7 takes from 5 but not
    // from another 7.
    if (object->Team && object->Team->Class && object->Team->Class->RecruitPriority >= Class->RecruitPriority) {
        return false;
    }
    if (class_index < 0) class_index = Class_Of(object);
    if (class_index < 0 || class_index >= Class->ClassCount) return false;
    if (ClassCount[class_index] >= Class->DesiredNum[class_index]) return false;

    // The old team must let go first, because an object has one NextMember link and the old list
    // runs through it. An emptied team is not deleted here; its own AI sees to that.
    if (object->Team) object->Team->Drop_Member(object);
    ++ClassCount[class_index];
    // The first member joins at once, giving the team a centre; later ones must come near it
    // first. This has to be read before Member is changed below.
    Set_Joined(object, Member == nullptr);
    object->NextMember = Member;
    Member = object;
    object->Team = this;
    ++MemberCount;
    TotalStrength += object->Threat_Weight();
    if (Center == 0) Calc_Center();
    Set(STRENGTH_CHANGED, true);
    return true;
}

bool Team::Drop_Member(FootObject* object, int class_index)
{
    if (!object || object->Team != this) return true;
    if (class_index < 0) class_index = Class_Of(object);
    if (class_index >= 0 && ClassCount[class_index] > 0) --ClassCount[class_index];
    // The walk holds the address of each link, so the head and a middle member are unlinked in the
    // same way.
    for (FootObject** link = &Member; *link; link = &(*link)->NextMember) {
        if (*link != object) continue;
        *link = object->NextMember;
        break;
    }
    object->NextMember = nullptr;
    object->Team = nullptr;
    Set_Joined(object, false);
    --MemberCount;
    TotalStrength -= object->Threat_Weight();
    bool any_joined = false;
    for (FootObject* member = Member; member; member = member->NextMember) any_joined = any_joined || Is_Joined(member);
    // If nobody left has joined, the first member is made the new core, and a Center of 0 has the
    // next AI turn work it out from there.
    if (!any_joined) {
        if (Member) Set_Joined(Member, true);
        Center = 0;
    }
    Set(STRENGTH_CHANGED, true);
    return true;
}

int Team::Recruit(int class_index)
{
    if (!Class || class_index < 0 || class_index >= Class->ClassCount) return 0;
    const TechnoType* wanted = Class->Class[class_index];
    if (!wanted || ClassCount[class_index] >= Class->DesiredNum[class_index]) return 0;
    int joined = 0;
    if (wanted->Kind_Of() == ClassKind::InfantryType) {
        for (int32_t i = 0; i < Infantry.Count() && ClassCount[class_index] < Class->DesiredNum[class_index]; ++i) {
            InfantryObject* soldier = Infantry[i];
            // Members are skipped here because Add_Member returns true for them, and they would be
            // counted as newly joined.
            if (soldier->House == House && &soldier->Type_Of() == wanted && soldier->Team != this &&
                Add_Member(soldier, class_index)) {
                ++joined;
            }
        }
    } else if (wanted->Kind_Of() == ClassKind::VehicleType) {
        for (int32_t i = 0; i < Units.Count() && ClassCount[class_index] < Class->DesiredNum[class_index]; ++i) {
            Unit* vehicle = Units[i];
            if (vehicle->House != House || &vehicle->Type_Of() != wanted || vehicle->Team == this) continue;
            if (!Add_Member(vehicle, class_index)) continue;
            ++joined;
            // Passengers come along with their vehicle. The -1 makes Add_Member look up their own
            // class, which has its own quota.
            for (GameObject* cargo = vehicle->Cargo.First(); cargo; cargo = cargo->Next) {
                const ClassKind kind = cargo->Kind_Of();
                if (kind == ClassKind::Infantry || kind == ClassKind::Vehicle || kind == ClassKind::Aircraft) {
                    if (Add_Member(static_cast<FootObject*>(cargo), -1)) ++joined;
                }
            }
        }
    }
    return joined;
}

int Team::Target_Cell() const
{
    // The result is -1 for no usable place, so callers can test for 0 or more.
    if (TeamTarget == TARGET_NONE) return -1;
    const ::Coord coord = Target_To_Coord(TeamTarget);
    if (coord == COORD_NONE || coord == 0 || Coord_Off_Map(coord)) return -1;
    return Coord_Cell(coord);
}

void Team::Calc_Center()
{
    int64_t x = 0, y = 0;
    int counted = 0;
    const int target = Target_Cell();
    int best = -1;
    for (FootObject* member = Member; member; member = member->NextMember) {
        // Those still on their way or carried aboard are left out, or they would drag the centre
        // towards them.
        if (!Is_Joined(member) || member->In_Limbo()) continue;
        const int cell = Cell_Of(member);
        x += Cell_X(CellIndex(cell));
        y += Cell_Y(CellIndex(cell));
        ++counted;
        // LeadCell is the cell of the joined member closest to the target. Without a target cell
        // it keeps its old value.
        if (target >= 0 && (best < 0 || Cells_Between(cell, target) < best)) {
            best = Cells_Between(cell, target);
            LeadCell = CellIndex(cell);
        }
    }
    // The averages are cut to whole cells and packed as x + y * 64: members at (10,20) and (11,20)
    // average to (10,20), cell 1290.
    Center = counted ? CellIndex(int(x / counted) + int(y / counted) * 64) : CellIndex(0);
}

void Team::Took_Damage(FootObject*, TechnoObject* attacker)
{
    if (!Is(IS_RUNNING) || !Class || Class->Is(TeamType::IS_SUICIDE) || !attacker || !Member) return;
    if (attacker->Kind_Of() != ClassKind::Infantry && attacker->Kind_Of() != ClassKind::Vehicle &&
        attacker->Kind_Of() != ClassKind::Aircraft && attacker->Kind_Of() != ClassKind::Structure) {
        return;
    }
    // Hits by a fellow member are ignored. Structures are kept out of the cast, since only the
    // other three kinds let in above are foot objects.
    if (attacker->Has_Techno_Layer() && attacker->Kind_Of() != ClassKind::Structure &&
        static_cast<FootObject*>(attacker)->Team == this) {
        return;
    }
    if (Member->Kind_Of() == ClassKind::Aircraft) return;
    const Target by = attacker->Target_Number();
    if (TeamTarget == by) return;
    if (TechnoObject* current = Target_To_Techno(TeamTarget)) {
        // The team keeps its present target if that is armed and can reach the centre; otherwise
        // it turns on the attacker.
        if (current->Has_Weapon() && current->Within_Reach(Cell_Coord(Center), 0)) return;
    }
    // Only the team target changes. MissionTarget still holds the script's goal.
    TeamTarget = by;
}

void Team::Suspend_Teams(int32_t priority)
{
    for (int32_t i = 0; i < Teams.Count(); ++i) {
        Team* team = Teams[i];
        // Teams of all houses below the given priority are suspended; equal priority is spared.
        if (!team->Class || team->Class->RecruitPriority >= priority) continue;
        for (FootObject* member = team->Member; member;) {
            FootObject* next = member->NextMember;
            team->Drop_Member(member);
            member = next;
        }
        // When the 1800 frames are over, the team is judged again: one that had set out is deleted
        // as empty, another recruits afresh.
        team->Set(STRENGTH_CHANGED, true);
        team->Set(IS_SUSPENDED, true);
        team->SuspendTimer.Set(1800);
    }
}

// ---------------------------------------------------------------- coordination

void Team::Coordinate_Conscript(FootObject* member)
{
    if (Is_Joined(member) || member->In_Limbo()) return;
    if (Cells_Between(Cell_Of(member), Center) > 2) {
        // The order is given only to a member without a destination, so one already travelling is
        // not sent off anew each turn.
        if (member->Destination == TARGET_NONE) {
            member->Order_Mission(MISSION_MOVE);
            member->Order_Target(TARGET_NONE);
            member->Order_Destination(::As_Target(Center));
        }
    } else {
        Set_Joined(member, true);
    }
}

void Team::Coordinate_Attack()
{
    if (TeamTarget == TARGET_NONE) TeamTarget = MissionTarget;
    if (TeamTarget == TARGET_NONE) {
        Set(IS_NEXT_MISSION, true);
        return;
    }
    for (FootObject* member = Member; member; member = member->NextMember) {
        Coordinate_Conscript(member);
        if (!Is_Joined(member) || member->In_Limbo()) continue;
        const MissionType mission = member->Current_Mission();
        // Members entering or capturing something keep that mission and are only given the team's
        // target.
        if (mission != MISSION_ATTACK && mission != MISSION_ENTER && mission != MISSION_CAPTURE) {
            member->Order_Mission(MISSION_ATTACK);
            member->Order_Target(TARGET_NONE);
            member->Order_Destination(TARGET_NONE);
        }
        if (member->FireTarget != TeamTarget) member->Order_Target(TeamTarget);
    }
}

bool Team::Coordinate_Regroup()
{
    bool gathered = true;
    for (FootObject* member = Member; member; member = member->NextMember) {
        // A member carried aboard a transport travels with it.
        if (member->In_Limbo()) continue;
        Coordinate_Conscript(member);
        const MissionType mission = member->Current_Mission();
        const bool near = Cells_Between(Cell_Of(member), Center) <= 2;
        // Within two cells of the centre is near enough. A member guarding its area and busy with
        // a target counts as gathered too, so a fight does not hold up the team.
        if ((Is_Joined(member) && near) || (mission == MISSION_GUARD_AREA && member->FireTarget != TARGET_NONE)) {
            Set_Joined(member, true);
            if (mission != MISSION_GUARD_AREA) {
                member->Order_Mission(MISSION_GUARD);
                member->Order_Destination(TARGET_NONE);
            }
            continue;
        }
        gathered = false;
        if (mission == MISSION_MOVE && member->Destination != TARGET_NONE) {
            const ::Coord to = Target_To_Coord(member->Destination);
            // A move that ends within two cells of the centre is left standing, so a small shift
            // of the centre does not restart it.
            if (to != COORD_NONE && !Coord_Off_Map(to) && Cells_Between(Coord_Cell(to), Center) <= 2) continue;
        }
        member->Order_Mission(MISSION_MOVE);
        member->Order_Destination(::As_Target(Center));
    }
    return gathered;
}

bool Team::Lagging_Units()
{
    // Coordinate_Move raises this flag when the team has spread out; it stays up until nobody is
    // more than two cells from LeadCell.
    if (!Is(IS_LAGGING)) return false;
    bool lagged = false;
    for (FootObject* member = Member; member; member = member->NextMember) {
        if (member->In_Limbo()) continue;
        if (Cells_Between(Cell_Of(member), LeadCell) > 2) {
            lagged = true;
            const ::Coord to = member->Destination ? Target_To_Coord(member->Destination) : COORD_NONE;
            const bool heading = member->Current_Mission() == MISSION_MOVE && to != COORD_NONE &&
                                 !Coord_Off_Map(to) && Cells_Between(Coord_Cell(to), LeadCell) <= 2;
            if (!heading) {
                member->Order_Mission(MISSION_MOVE);
                member->Order_Destination(::As_Target(LeadCell));
            }
        } else {
            // Members already near the leader wait on guard while the stragglers close up.
            member->Order_Mission(MISSION_GUARD);
        }
    }
    Set(IS_LAGGING, lagged);
    return lagged;
}

void Team::Coordinate_Move()
{
    if (TeamTarget == TARGET_NONE) TeamTarget = MissionTarget;
    // Stays true when the target gives no cell, so a move with nowhere to go is passed over.
    bool finished = true;
    const int target = Target_Cell();
    if (TeamTarget != TARGET_NONE && target >= 0) {
        if (Lagging_Units()) return;
        const bool next_is_move = Class && MissionIndex + 1 < Class->MissionCount &&
                                  Class->MissionList[MissionIndex + 1].Mission == TMISSION_MOVE;
        for (FootObject* member = Member; member; member = member->NextMember) {
            Coordinate_Conscript(member);
            const bool aircraft = member->Kind_Of() == ClassKind::Aircraft;
            if (Is_Joined(member) && !aircraft && Cells_Between(Cell_Of(member), Center) > 2) {
                Set(IS_LAGGING, true);
                finished = false;
            }
            // An aircraft with ammunition left is not finished even at the target, unless the next
            // mission is another move.
            if (Cells_Between(Cell_Of(member), target) > 2 || (aircraft && member->Ammo != 0 && !next_is_move)) {
                if (member->Current_Mission() != MISSION_MOVE || member->Destination != TeamTarget) {
                    member->Order_Mission(MISSION_MOVE);
                    member->Order_Destination(TeamTarget);
                }
                finished = false;
            } else if (member->Current_Mission() == MISSION_MOVE && member->Destination == TARGET_NONE) {
                member->Order_Mission(MISSION_GUARD);
            }
        }
    }
    // A team gathering before its start also comes through here, and must not advance a script it
    // has not begun.
    if (finished && Is(IS_RUNNING)) Set(IS_NEXT_MISSION, true);
}

void Team::Coordinate_Unload()
{
    bool carrying = false;
    for (FootObject* member = Member; member;) {
        // Taken early because Drop_Member clears the link.
        FootObject* next = member->NextMember;
        Coordinate_Conscript(member);
        if (Is_Joined(member) && member->Cargo.Is_Something_Attached()) {
            carrying = true;
            if (member->Flags & TechnoObject::IS_DELIVERY) {
                // A transport on loan delivers on its own and goes home.
                Drop_Member(member);
                member->Go_Idle(false);
                member->Begin_Mission_Now();
            } else if (member->Current_Mission() != MISSION_UNLOAD) {
                member->Order_Mission(MISSION_UNLOAD);
                member->Order_Destination(TeamTarget);
            }
        }
        member = next;
    }
    // The mission ends once no joined member carries anything.
    if (!carrying) Set(IS_NEXT_MISSION, true);
}

void Team::Retreat()
{
    // The safest unarmed building near the centre: threat of its region
    // over the distance, a repair bay counting half.
    int32_t best = 0;
    CellIndex chosen = 0;
    bool found = false;
    for (int32_t i = 0; i < Buildings.Count(); ++i) {
        Building* building = Buildings[i];
        if (building->House != House || building->In_Limbo()) continue;
        const TechnoType& type = building->Techno_Type_Class();
        if (type.PrimaryWeapon >= 0) continue;
        const int cell = Cell_Of(building);
        // The lowest product wins, and the 1 added keeps distance counting where the threat is 0.
        // Threat 0 at 5 cells gives 5 and threat 2 at 3 cells gives 9, but for a repair bay 9 is
        // halved to 4 and beats the 5.
        int32_t value = (MapScreen.Region_Threat(cell, Owner()) + 1) * Cells_Between(cell, Center);
        if (std::strcmp(type.Name(), "FIX") == 0) value /= 2;
        if (found && value >= best) continue;
        // The search for a free cell comes after the value test, so it is made only for a building
        // that would win. A result of 0 means none was found and the building is passed over.
        const CellIndex free = Nearest_Free_Cell_In_Squares(*Member, Center, CellIndex(cell), 2, 4);
        if (free == 0) continue;
        best = value;
        chosen = free;
        found = true;
    }
    if (found) TeamTarget = ::As_Target(chosen);
}

// ---------------------------------------------------------------- saved games

void Team::Swizzle_Pointers()
{
    // From here until Unswizzle_Pointers the pointer fields hold codes and must not be
    // dereferenced.
    Class = Code_Pointer<TeamType>(Class ? Class->As_Target() : TARGET_NONE);
    House = Code_Pointer<::House>(uint8_t(Owner()));
    Member = Code_Pointer<FootObject>(Member ? Member->Target_Number() : TARGET_NONE);
}

void Team::Unswizzle_Pointers()
{
    Class = Target_To_TeamType(Target(Pointer_Code(Class)));
    // The house goes out as an unsigned byte and comes back through a signed one, so -1 is stored
    // as 255 and returns as -1.
    House = ::House::Find_By_Type(int8_t(uint8_t(Pointer_Code(House))));
    const Target member = Target(Pointer_Code(Member));
    const TargetKind kind = Target_Kind(member);
    Member = nullptr;
    // Only these three kinds are foot objects, so the cast is held back for them and any other
    // code leaves the team without members. The lookup needs a live object, so the heaps must be
    // filled by now.
    if (kind == TargetKind::Vehicle || kind == TargetKind::Infantry || kind == TargetKind::Aircraft) {
        Member = static_cast<FootObject*>(Target_To_Techno(member));
    }
}

void Team::Save_Image(uint8_t* bytes) const
{
    // Pointer_Code expects fields already turned into codes by Swizzle_Pointers. The order and
    // widths here must match Load_Image.
    ImageWriter out(bytes, IMAGE_SIZE);
    out.U32(Coord);
    out.U32(ActiveFlags);
    out.U32(0);
    out.U32(Pointer_Code(Class));
    out.U32(Pointer_Code(House));
    out.U16(Flags);
    out.U16(uint16_t(Center));
    out.U16(uint16_t(LeadCell));
    out.U16(MissionTarget);
    out.U16(TeamTarget);
    out.U32(uint32_t(MemberCount));
    out.U32(uint32_t(TotalStrength));
    Put_Timer(out, SuspendTimer);
    out.U32(uint32_t(MissionIndex));
    Put_Timer(out, MissionTimer);
    out.U32(Pointer_Code(Member));
    for (uint8_t count : ClassCount) out.U8(count);
}

bool Team::Load_Image(const uint8_t* bytes)
{
    ImageReader in(bytes, IMAGE_SIZE);
    Coord = in.U32();
    ActiveFlags = in.U32();
    // The unused word is read and dropped to keep the fields after it in place.
    in.U32();
    // Kept as the full 32 bits for the check at the end, where a code above 0xFFFF is refused
    // instead of being cut to a plausible target.
    const uint32_t type = in.U32();
    Class = Code_Pointer<TeamType>(type);
    const uint32_t house = in.U32();
    House = Code_Pointer<::House>(house);
    Flags = in.U16();
    Center = CellIndex(in.U16());
    LeadCell = CellIndex(in.U16());
    MissionTarget = in.U16();
    TeamTarget = in.U16();
    MemberCount = in.I32();
    TotalStrength = in.I32();
    Get_Timer(in, SuspendTimer);
    MissionIndex = in.I32();
    Get_Timer(in, MissionTimer);
    Member = Code_Pointer<FootObject>(in.U32());
    for (uint8_t& count : ClassCount) count = in.U8();
    // A team always has its type; the type's slot is checked with the
    // other numbers once every heap is read.
    return Target_Kind(Target(type)) == TargetKind::TeamType && type <= 0xFFFF && house < HOUSE_TYPE_COUNT &&
           MissionIndex >= -1 && MissionIndex <= TEAM_MISSION_MAX;
}
