// FacingPair: a current and a desired facing, turned step by step (bodies,
// turrets, noses, projectiles), and the table that gives a facing's image
// among 32.
#pragma once

#include <array>
#include <cstdint>

#include "library/types.h"

// The 32-step image of each facing; narrower near the screen's diagonals.
extern const std::array<uint8_t, 256> FacingFrame;
inline int Facing_Frame(Facing facing) { return FacingFrame[facing]; }

struct FacingPair {
    Facing Current = 0;
    Facing Desired = 0;

    // False when already so.
    bool Set_Desired(Facing facing);
    bool Set_Current(Facing facing);
    // Turns at most rate (127 at most) toward the desired facing, the short
    // way; true when the image changed.
    bool Turn_Step(int rate);
    bool Is_Rotating() const { return Current != Desired; }
    // How far the desired facing lies from the current one, -128..127.
    int Difference() const { return int8_t(uint8_t(Desired - Current)); }
};
