// FlightState: the speed of aircraft and projectiles and the sub-step
// movement that carries leptons below ten from frame to frame.
#pragma once

#include <cstdint>

#include "library/types.h"

enum ImpactType : uint8_t { IMPACT_NONE = 0, IMPACT_NORMAL = 1, IMPACT_EDGE = 2 };

struct FlightState {
    int32_t Accumulator = 0;
    uint8_t Speed = 0;  // leptons per frame

    void Set_Speed(int fraction, int maximum) { Speed = uint8_t((maximum * fraction + 128) >> 8); }
    // Moves the coordinate along the facing in whole steps of ten leptons;
    // a move off the map is undone.
    ImpactType Physics(Coord& coord, Facing facing);
};
