// The edge scrolling layer: the view moves while the mouse rests at a
// screen edge, faster the longer it stays, and glides on a moment after
// it leaves; the arrow cursors tell whether the view can move that way.
#pragma once

#include <cstdint>

#include "code/interface/help.h"
#include "library/timer.h"

enum : uint8_t { SCROLL_AUTO = 0x01 };

// Bit 27 of SpecialFlags: the top row's tab areas take the clicks there.
constexpr uint32_t SPECIAL_TAB_SCROLLING = 0x08000000u;
constexpr int TAB_WIDTH = 160;

// The distance of one step, in leptons, by speed index 0-8.
extern const int16_t ScrollDistance[9];

class Scroll : public Help {
public:
    Scroll();

    void Clear_Map_State() override;
    void Frame_Update(KeyCode& key, int x, int y) override;
    void Build_Buttons() override;
    // -1 toggle, 0 off, 1 on; answers the previous state.
    bool Set_Autoscroll(int control);

    uint8_t ScrollFlags;
    int32_t SpeedCounter;  // 0-7
    CountdownTimer ScrollTimer;
};
