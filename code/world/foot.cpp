#include "code/world/foot.h"

FootObject::FootObject()
    : FootFlags(0),
      Speed(0),
      HomeTarget(TARGET_NONE),
      Destination(TARGET_NONE),
      SuspendedDestination(TARGET_NONE),
      Team(nullptr),
      NextMember(nullptr),
      PathTries(10),
      StepCoord(0)
{
    for (uint8_t& move : Path) move = MOVE_END;
    PathDelay.Set(0);
    HelpTimer.Set(0);
}

void FootObject::Shift_Path(int count)
{
    if (count <= 0) return;
    for (int i = 0; i < FOOT_PATH_MAX; ++i) Path[i] = i + count < FOOT_PATH_MAX ? Path[i + count] : MOVE_END;
}
