// The help layer: a one-line tip (a numbered text, with an optional cost
// line) in a framed box near the mouse once it has rested, or where the
// caller puts it; gone when the mouse moves on, erased by redrawing the
// map cells under it.
#pragma once

#include <cstdint>

#include "code/interface/tab.h"
#include "library/timer.h"

enum : uint8_t { HELP_FIXED = 0x01 };
constexpr int HELP_OVERLAP_MAX = 30;
constexpr int TIP_DELAY = 60;

class Help : public TabBar {
public:
    Help();

    void Clear_Map_State() override;
    void Frame_Update(KeyCode& key, int x, int y) override;
    void Draw_At(bool complete) override;
    // x and y -1 mean the mouse; quick waits 1 tick, not 60; text 0 removes the tip.
    void Tip_Text(int text, int x, int y, int colour, bool quick, int32_t cost) override;
    bool Shift_View(int facing, int& distance, bool really) override;
    void Move_Tactical_View(Coord coord) override;
    // Measures and places the box.
    void Assign_Text(int text);

    uint8_t HelpFlags;
    int32_t Cost;
    int32_t RequestX;
    int32_t RequestY;
    int32_t TipX;
    int32_t TipY;
    int32_t TextWidth;
    int32_t TextNumber;
    int32_t TextColour;
};

// Runs on the game clock.
extern CountdownTimer HelpTimer;
// The map cells under the box, relative to the view's top-left cell.
extern int16_t HelpOverlap[HELP_OVERLAP_MAX];
