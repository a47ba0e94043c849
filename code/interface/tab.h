// The tab bar layer: the options tab at the left, the sidebar tab at the
// right and the credits tab between them, whose counter rolls the amount
// shown toward the player's money with a ticking sound.
#pragma once

#include <cstdint>

#include "code/interface/sidebar.h"

enum : uint8_t {
    CREDITS_REDRAW = 0x01,
    CREDITS_UP = 0x02,
    CREDITS_TICK = 0x04,
};

// A plain record: the screen image holds it as it stands.
class CreditCounter {
public:
    void Frame_Update(bool forced);
    void Animation_Step(bool forced);

    int32_t Target = 0;
    int32_t Shown = 0;
    uint8_t Flags = 0;
    int32_t Countdown = 0;
};

enum : uint8_t { TAB_REDRAW = 0x01 };

class TabBar : public Sidebar {
public:
    void Load_Once() override;
    void Frame_Update(KeyCode& key, int x, int y) override;
    void Draw_At(bool complete) override;

    // 0 asks for the options menu, 1 shows or hides the sidebar.
    void Activate_Tab(int tab);
    void Toggle_Sidebar() { Activate(-1); }
    static void Draw_Credits_Tab();
    static void Draw_Options_Tab();

    CreditCounter Credits;
    uint8_t TabFlags = 0;
    int32_t TabWidth = 160;
    int32_t TabHeight = 16;
};
