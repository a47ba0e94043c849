// StageTimer: a stage number stepped every rate frames; animations, the
// cloak's progress and the door share its shape.
#pragma once

#include <cstdint>

struct StageTimer {
    uint16_t Stage = 0;
    uint8_t Countdown = 0;
    uint8_t Rate = 0;  // 0: stopped

    // True when the stage advanced.
    bool Step()
    {
        if (Rate == 0) return false;
        if (Countdown > 0) --Countdown;
        if (Countdown != 0) return false;
        ++Stage;
        Countdown = Rate;
        return true;
    }
    void Set(uint16_t stage, uint8_t countdown, uint8_t rate)
    {
        Stage = stage;
        Countdown = countdown;
        Rate = rate;
    }
};
