/*
 * Moves the map view while the mouse lies on the outermost pixels of the screen and lets it coast
 * after the mouse leaves. Frame_Update turns the mouse point into a direction, probes the move
 * with half a step, picks the arrow cursor from the answer and then makes the full step.
 * SpeedCounter links one call to the next: it rises at the edge and falls away from it, paced by
 * ScrollTimer, and a higher count selects a longer step.
 */
#include "code/interface/scroll.h"

#include "code/shell/pending.h"
#include "code/shell/options.h"
#include "library/globals.h"
#include "library/keyboard.h"
#include "library/misc.h"
#include "platform/window.h"

const int16_t ScrollDistance[9] = {448, 384, 320, 256, 192, 128, 64, 32, 16};

namespace {

// The direction of the last scroll, kept while the view glides.
Facing LastDirection = 0;

int Scroll_Rate()
{
    const int rate = int(Options.ScrollRate);
    // 8 or more would index past the table and drive the counter negative.
    return rate < 0 ? 0 : (rate > 7 ? 7 : rate);
}

// The stretched mouse point the direction is taken toward: near a corner
// the diagonal wins, along the middle of an edge the straight direction.
Facing Edge_Direction(int x, int y)
{
    const int w = ScreenWidth, h = ScreenHeight;
    // The outer 50 pixels are stretched threefold across and twofold down, and the rest of the
    // width is pulled halfway to the centre. On a 640 wide screen x 40 becomes 20, while x 100
    // becomes 210.
    int px = x < 50 ? 3 * x - 100 : x;
    if (px < 0) px = 0;
    if (px > w - 50) px = 3 * px - 2 * w + 100;
    if (px > w) px = w;
    if (px > 50 && px < w - 50) px += (w / 2 - px) / 2;
    int py = y < 50 ? 2 * y - 50 : y;
    if (py < 0) py = 0;
    if (py > h - 50) py = 2 * py - h + 50;
    if (py > h) py = h;
    return Facing_Between_Points(w / 2, h / 2, px, py);
}

}  // namespace

Scroll::Scroll() : ScrollFlags(SCROLL_AUTO), SpeedCounter(0)
{
    ScrollTimer.Set(1);
}

void Scroll::Clear_Map_State()
{
    Help::Clear_Map_State();
}

void Scroll::Build_Buttons()
{
    ScrollTimer.Set(0);
    Help::Build_Buttons();
}

bool Scroll::Set_Autoscroll(int control)
{
    const bool old = (ScrollFlags & SCROLL_AUTO) != 0;
    bool on = old;
    if (control == -1) on = !old;
    if (control == 0) on = false;
    if (control == 1) on = true;
    ScrollFlags = on ? uint8_t(ScrollFlags | SCROLL_AUTO) : uint8_t(ScrollFlags & ~SCROLL_AUTO);
    return old;
}

void Scroll::Frame_Update(KeyCode& key, int x, int y)
{
    const int w = ScreenWidth, h = ScreenHeight;
    const bool tabs = (SpecialFlags & SPECIAL_TAB_SCROLLING) && y == 0 &&
                      ((x > 3 && x < TAB_WIDTH) || (x > w - TAB_WIDTH && x < w - 3));
    if (!(DisplayFlags & DISPLAY_BAND) && !tabs) {
        const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
        if (edge || SpeedCounter > 0) {
            if (edge) LastDirection = Edge_Direction(x, y);
            Facing direction = LastDirection;
            const int arrow = ((direction + 16) / 32) % 8;
            int speed = 8 - SpeedCounter;
            const int rate = Scroll_Rate();
            // With a rate of 3 the index stops at 4, a step of 192, and the counter is set back to
            // 4, so coasting starts from the speed in use.
            if (speed < rate + 1) {
                speed = rate + 1;
                SpeedCounter = 7 - rate;
            }
            if (Keyboard::Down(platform::VK_RBUTTON)) {
                ++speed;
                if (speed < 4) speed = 4;
                if (speed > 8) speed = 8;
            }
            const bool free = Options.Is_Free_Scrolling();
            // Rounds to the nearest of eight directions: 50 becomes 64, and 240 wraps to 0.
            if (!free) direction = Facing((direction + 16) & 0xE0);
            int distance = ScrollDistance[speed] / 2;
            if (!Shift_View(direction, distance, false)) {
                Force_Cursor_Shape(9 + arrow, false);
            } else {
                Force_Cursor_Shape(1 + arrow, false);
                if (Keyboard::Down(platform::VK_LBUTTON) || (ScrollFlags & SCROLL_AUTO)) {
                    distance = ScrollDistance[speed];
                    Shift_View(direction, distance, true);
                    if (ScrollTimer.Time_Left() == 0 && edge) {
                        ScrollTimer.Set(1);
                        ++SpeedCounter;
                    }
                }
            }
        }
        // Off the edge the count drains by one per timer run, so from 3 the view coasts at 128, 64
        // and 32, then stops.
        if (!edge && ScrollTimer.Time_Left() == 0) {
            if (SpeedCounter > 0) --SpeedCounter;
            ScrollTimer.Set(1);
        }
    }
    Help::Frame_Update(key, x, y);
}
