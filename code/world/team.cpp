#include "code/world/team.h"

#include "code/interface/display.h"
#include "code/interface/mouse.h"
#include "code/shell/globals.h"
#include "code/world/house.h"
#include "code/world/map.h"

ObjectHeap<Team> Teams;

namespace {

uint8_t* Live_Slot(const TeamType* type)
{
    const int32_t slot = type ? TeamTypes.Index_Of(type) : -1;
    return slot >= 0 && slot < TEAMTYPE_MAX ? &TeamTypeLive[slot] : nullptr;
}

}  // namespace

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
    if (uint8_t* live = Live_Slot(Class)) {
        if (*live > 0) --*live;
    }
    // Members are dropped by the mover's half of the team; none can join
    // before movers carry team links. The scenario clear frees team types
    // first, so only a type still live is deleted with its last team.
    if (Class && Class->Is(TeamType::IS_ACTIVE) && Class->Is(TeamType::IS_TRANSIENT) && Class->Live_Count() == 0) {
        TeamType* type = Class;
        Class = nullptr;
        delete type;
    }
}

void* Team::operator new(size_t) noexcept { return Take_Object_Slot(Teams); }

void Team::operator delete(void* pointer)
{
    if (pointer) Teams.Release_Object(pointer);
}

void Team::Init()
{
    while (Teams.Count() > 0) delete Teams[0];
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
        if (list[i]->Is_Active()) list[i]->AI();
    }
}

HouseTypeId Team::Owner() const { return House && House->Class ? House->Class->House : HOUSE_NONE; }

Target Team::As_Target() const { return Build_Target(TargetKind::Team, Teams.Index_Of(this)); }

void Team::Forget(Target target)
{
    if (MissionTarget == target) MissionTarget = TARGET_NONE;
    if (TeamTarget == target) TeamTarget = TARGET_NONE;
}

Target Team::Mission_Argument_Target(const TeamMissionEntry& entry)
{
    const int32_t argument = entry.Argument;
    switch (entry.Mission) {
    case TMISSION_MOVE:
    case TMISSION_UNLOAD: {
        if (argument < 0 || argument >= WAYPOINT_COUNT) return TARGET_NONE;
        const int16_t cell = MapScreen.Waypoints[argument];
        if (cell < 0 || cell >= MAP_CELL_TOTAL) return TARGET_NONE;
        return ::As_Target(CellIndex(cell));
    }
    case TMISSION_MOVE_TO_CELL:
        if (argument < 0 || argument >= MAP_CELL_TOTAL) return TARGET_NONE;
        return ::As_Target(CellIndex(argument));
    case TMISSION_ATTACK_TARCOM: {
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
    // Members are ordered to guard by the mover's half of the team.
    if (TeamTarget == TARGET_NONE || TeamTarget == MissionTarget) TeamTarget = target;
    MissionTarget = target;
}

bool Team::AI()
{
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
            if (House && House->Is_Human()) {
                Set(IS_UNDER_STRENGTH, false);
            } else if (Class && Class->Is(TeamType::IS_REINFORCABLE)) {
                Set(IS_UNDER_STRENGTH, sum / 3 >= MemberCount);
            } else {
                Set(IS_UNDER_STRENGTH, !Is(HAS_SET_OUT));
            }
            Set(STRENGTH_CHANGED, false);
        } else {
            Set(IS_UNDER_STRENGTH, true);
            Set(IS_FULL_STRENGTH, false);
            Center = 0;
            if ((House && House->Is_Human()) || Is(HAS_SET_OUT)) {
                delete this;
                return false;
            }
        }
        if (was_under != Is(IS_UNDER_STRENGTH)) Set(IS_CHANGED, true);
    }

    if (Is(IS_RUNNING) && Is(IS_UNDER_STRENGTH)) {
        MissionIndex = -1;
        Set(IS_RUNNING, false);
        if (MemberCount == 0) Center = 0;
        return true;
    }

    if (!Is(IS_RUNNING) && (Is(IS_FULL_STRENGTH) || Is(IS_FORCED_ACTIVE))) {
        Set(HAS_SET_OUT, true);
        Set(IS_RUNNING, true);
        Set(IS_UNDER_STRENGTH, false);
        Set(IS_FORCED_ACTIVE, false);
        MissionIndex = -1;
        Set(IS_NEXT_MISSION, true);
    }

    if (MemberCount == 0 && Is(HAS_SET_OUT)) {
        delete this;
        return false;
    }

    if (Is(IS_RUNNING) && !Is(IS_CHANGED) && Is(IS_NEXT_MISSION)) {
        Set(IS_NEXT_MISSION, false);
        ++MissionIndex;
        if (!Class || MissionIndex >= Class->MissionCount) {
            delete this;
            return false;
        }
        const TeamMissionEntry& entry = Class->MissionList[MissionIndex];
        // The limit in units of 90 frames, held where it would not fit.
        const int64_t frames = int64_t(entry.Argument) * 90;
        MissionTimer.Set(frames > INT32_MAX ? INT32_MAX : frames < 0 ? 0 : int32_t(frames));
        TeamTarget = TARGET_NONE;
        Assign_Mission_Target(Mission_Argument_Target(entry));
    }

    if (MemberCount > 0 && Is(IS_RUNNING) && !Is(IS_CHANGED) && !Is(IS_UNDER_STRENGTH) && MissionIndex >= 0 &&
        Class && MissionIndex < Class->MissionCount) {
        if (TeamTarget == TARGET_NONE) TeamTarget = MissionTarget;
        const TeamMissionEntry& entry = Class->MissionList[MissionIndex];
        if (entry.Mission == TMISSION_LOOP) {
            // Continues with the mission named; one outside the script ends it.
            if (entry.Argument < 0 || entry.Argument >= Class->MissionCount) {
                delete this;
                return false;
            }
            MissionIndex = entry.Argument - 1;
            Set(IS_NEXT_MISSION, true);
        }
    }
    // The members' regrouping sets it again once movers carry team links.
    else if (Is(IS_RUNNING)) {
        Set(IS_CHANGED, false);
    }
    return true;
}
