/*
 * Turns an object's standing order into periodic handler calls. Orders wait in the queue until
 * Begin_Mission_Now moves them into Mission, while Change_Mission writes Mission directly.
 * Frame_Update runs the current mission's handler each time the timer expires and uses the
 * handler's return value as the next delay. Push_Mission and Resume_Mission add one suspended slot
 * on top of the same queue.
 */
#include "code/world/mission.h"

#include "library/misc.h"

#include "code/shell/globals.h"

void FrameCountdown::Set(int32_t delay)
{
    Start = Frame;
    Delay = delay;
}

int32_t FrameCountdown::Remaining() const
{
    // With Start 100 and Delay 15, frame 110 leaves 5; from frame 115 on the result is 0.
    const int64_t left = int64_t(Delay) - (int64_t(Frame) - int64_t(Start));
    if (left <= 0) return 0;
    return left > INT32_MAX ? INT32_MAX : int32_t(left);
}

namespace {

const char* const MissionNames[MISSION_COUNT] = {
    "Sleep",   "Attack", "Move",    "Retreat",   "Guard",        "Sticky",  "Enter",  "Capture",
    "Harvest", "Area Guard", "Return", "Stop", "Ambush", "Hunt", "Timed Hunt", "Unload",
    "Sabotage", "Construction", "Selling", "Repair", "Rescue", "Missile",
};

}  // namespace

MissionObject::MissionObject()
    : Mission(MISSION_NONE), SuspendedMission(MISSION_NONE), MissionQueue(MISSION_NONE), Status(0)
{
    Timer.Set(0);
}

MissionType MissionObject::Current_Mission() const
{
    return Mission == MISSION_NONE ? MissionQueue : Mission;
}

void MissionObject::Order_Mission(MissionType mission)
{
    // An order equal to the running mission is dropped and leaves the queue untouched.
    if (mission == MISSION_NONE || mission == Mission) return;
    MissionQueue = mission;
}

bool MissionObject::Begin_Mission_Now()
{
    if (MissionQueue == MISSION_NONE) return false;
    Mission = MissionQueue;
    MissionQueue = MISSION_NONE;
    // The new handler starts at state 0, and the zero delay lets it run at the next Frame_Update.
    Status = 0;
    Timer.Set(0);
    return true;
}

void MissionObject::Change_Mission(MissionType mission)
{
    Mission = mission;
    MissionQueue = MISSION_NONE;
}

void MissionObject::Push_Mission(MissionType mission, Target, Target)
{
    // A queued order is newer than the running one, so it is the one kept for later. The single
    // slot is overwritten by a second push.
    SuspendedMission = MissionQueue != MISSION_NONE ? MissionQueue : Mission;
    Order_Mission(mission);
}

bool MissionObject::Resume_Mission()
{
    if (SuspendedMission == MISSION_NONE) return false;
    Order_Mission(SuspendedMission);
    SuspendedMission = MISSION_NONE;
    return true;
}

int MissionObject::Run_Mission_Step(MissionType mission)
{
    switch (mission) {
    case MISSION_ATTACK: return Attack_Mission_Step();
    case MISSION_MOVE: return Move_Mission_Step();
    case MISSION_RETREAT: return Retreat_Mission_Step();
    case MISSION_GUARD: return Guard_Mission_Step();
    case MISSION_ENTER: return Enter_Mission_Step();
    case MISSION_CAPTURE:
    case MISSION_SABOTAGE: return Capture_Mission_Step();
    case MISSION_HARVEST: return Harvest_Mission_Step();
    case MISSION_GUARD_AREA: return Area_Guard_Mission_Step();
    case MISSION_RETURN: return Return_Mission_Step();
    case MISSION_STOP: return Stop_Mission_Step();
    case MISSION_AMBUSH: return Ambush_Mission_Step();
    case MISSION_HUNT:
    case MISSION_RESCUE: return Hunt_Mission_Step();
    case MISSION_TIMED_HUNT: return Timed_Hunt_Mission_Step();
    case MISSION_UNLOAD: return Unload_Mission_Step();
    case MISSION_CONSTRUCTION: return Construction_Mission_Step();
    case MISSION_DECONSTRUCTION: return Selling_Mission_Step();
    case MISSION_REPAIR: return Repair_Mission_Step();
    case MISSION_MISSILE: return Missile_Mission_Step();
    // MISSION_NONE and any mission without its own case end here, so the timer still gets a delay.
    default: return Sleep_Mission_Step();
    }
}

void MissionObject::Frame_Update()
{
    if (!Timer.Expired()) return;
    if (Strength <= 0) return;
    Timer.Set(Run_Mission_Step(Mission));
}

MissionType Mission_By_Name(const char* name)
{
    if (!name) return MISSION_NONE;
    for (int i = 0; i < MISSION_COUNT; ++i) {
        if (Compare_No_Case(name, MissionNames[i]) == 0) return MissionType(i);
    }
    return MISSION_NONE;
}

const char* Mission_Title(int mission)
{
    if (mission < 0 || mission >= MISSION_COUNT) return "None";
    return MissionNames[mission];
}
