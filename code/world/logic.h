// The logic pass: once a frame, crates, teams, every object that needs
// per-frame logic, the houses' type masks, the map, factories and houses.
#pragma once

#include <cstdint>

#include "code/world/layer.h"

class LogicLayer : public Layer {
public:
    void Frame_Update();
};

// Every placed object whose type needs per-frame logic.
extern LogicLayer Logic;

// The network crate timer, on the logic frame counter.
struct CrateTimer {
    int32_t Start;
    int32_t Delay;
    int32_t Running;

    void Begin(int32_t delay);
    bool Expired() const;
    void Stop() { Start = Delay = Running = 0; }
};
extern CrateTimer CrateTime;
// Crates a network map is meant to keep.
extern int32_t CrateCount;
