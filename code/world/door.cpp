/*
 * Runs a door through four states: Open and Close start a timed move, and Frame_Update counts it
 * down until the door comes to rest.
 */
#include "code/world/door.h"

void DoorState::Start(uint8_t state, int rate, int stages)
{
    State = state;
    Countdown = Rate = uint8_t(rate);
    LastStage = uint8_t(stages - 1);
    Stage = 0;
}

bool DoorState::Open(int rate, int stages)
{
    if (State != DOOR_CLOSED && State != DOOR_CLOSING) return false;
    Start(DOOR_OPENING, rate, stages);
    return true;
}

bool DoorState::Close(int rate, int stages)
{
    if (State != DOOR_OPENING && State != DOOR_OPEN) return false;
    Start(DOOR_CLOSING, rate, stages);
    return true;
}

void DoorState::Frame_Update()
{
    if (Rate == 0) return;
    if (Countdown > 0) --Countdown;
    if (Countdown != 0) return;
    ++Stage;
    Countdown = Rate;
    Flags |= REDRAW;
    if (Stage >= LastStage) {
        Countdown = Rate = 0;
        if (State == DOOR_OPENING) State = DOOR_OPEN;
        if (State == DOOR_CLOSING) State = DOOR_CLOSED;
    }
}

int DoorState::Door_Stage() const
{
    switch (State) {
    case DOOR_OPENING: return Stage;
    case DOOR_OPEN: return LastStage - 1;
    // With 5 stages LastStage is 4: opening draws 0, 1, 2, 3, the open door holds 3, and closing
    // draws 3, 2, 1, 0.
    case DOOR_CLOSING: return LastStage - Stage - 1;
    default: return 0;
    }
}
