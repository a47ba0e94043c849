// FootObject: the techno objects that move (vehicles, infantry, aircraft):
// a destination, a short plan of moves, the next step, a speed fraction,
// team membership and the mission steps movers share.
#pragma once

#include <cstdint>

#include "code/world/mission.h"
#include "code/world/path.h"
#include "code/world/techno.h"

class Team;

constexpr int FOOT_PATH_MAX = 9;

class FootObject : public TechnoObject {
public:
    // FootFlags.
    enum : uint8_t {
        FOOT_TEAM = 0x01,
        FOOT_PLAYER_MOVE = 0x02,
        FOOT_CURVE_MIDDLE = 0x04,
        FOOT_DEPLOYING = 0x08,
        FOOT_FIRING = 0x10,
        FOOT_TURRET_ROTATING = 0x20,
        FOOT_MOVING = 0x40,
        FOOT_LANDED = 0x80,
    };

    FootObject();
    explicit FootObject(NoInitClass x) : TechnoObject(x) {}

    void Clear_Path() { Path[0] = MOVE_END; }
    bool Has_Path() const { return Path[0] != MOVE_END; }
    bool Is_Moving() const { return (FootFlags & FOOT_MOVING) != 0; }
    // Moves the plan up by count, refilling with the terminator.
    void Shift_Path(int count);

    uint8_t FootFlags;
    uint8_t Speed;
    Target HomeTarget;
    Target Destination;
    Target SuspendedDestination;
    ::Team* Team;
    FootObject* NextMember;
    uint8_t Path[FOOT_PATH_MAX];
    FrameCountdown PathDelay;
    int32_t PathTries;
    FrameCountdown HelpTimer;
    ::Coord StepCoord;
};
