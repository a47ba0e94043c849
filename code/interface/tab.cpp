/*
 * Adds the top row of tabs and the credit counter on top of the sidebar layer. On a frame update
 * the bar looks at the mouse first and clears a click it has used, then moves the counter and
 * hands the rest to Sidebar. Drawing goes the other way: the sidebar first, then the tabs, then
 * the counter. Money shown is decided in CreditCounter::Frame_Update, which leaves flags that
 * Animation_Step later turns into a redraw and a sound.
 */
#include "code/interface/tab.h"

#include "code/interface/mouse.h"
#include "code/interface/printer.h"
#include "code/network/queue.h"
#include "code/shell/pending.h"
#include "code/shell/shapes.h"
#include "code/shell/effects.h"
#include "code/shell/globals.h"
#include "code/world/house.h"
#include "library/globals.h"
#include "library/video/drawbuff.h"

namespace {

// Shared by the static drawing functions, so Load_Once has to run before any of them.
const void* TabShape;

enum : int { SOUND_COUNT_UP = 69, SOUND_COUNT_DOWN = 70 };
constexpr uint32_t SCROLL_AT_TOP = 0x08000000;

}  // namespace

void TabBar::Load_Once()
{
    TabWidth = ScreenWidth == 320 ? 80 : 160;
    TabHeight = ScreenWidth == 320 ? 8 : 16;
    Sidebar::Load_Once();
    TabShape = Fetch_Shape(ScreenWidth == 320 ? "TABS.SHP" : "HTABS.SHP");
}

void TabBar::Frame_Update(KeyCode& key, int x, int y)
{
    // The first and last pixel columns are left out of the row. At width 640 the tabs claim x from
    // 4 to 159 and from 481 to 636.
    const bool on_row = y >= 0 && y < TabHeight && x > 0 && x < ScreenWidth - 1;
    const bool in_tabs = (x > 3 && x < TabWidth) || (x > ScreenWidth - TabWidth && x < ScreenWidth - 3);
    // The top pixel row is the edge scroller's unless the tabs claim it.
    if (on_row && (y > 0 || ((SpecialFlags & SCROLL_AT_TOP) && in_tabs))) {
        if (key == KN_LMOUSE) {
            // A click between the tabs leaves tab at -1 and the key untouched, so the sidebar
            // still receives it.
            int tab = -1;
            if (x > ScreenWidth - TabWidth) tab = 1;
            if (x < TabWidth) tab = 0;
            if (tab != -1) {
                Activate_Tab(tab);
                key = 0;
            }
        }
        MapScreen.Force_Cursor_Shape(0, false);
    }
    Credits.Frame_Update(false);
    Sidebar::Frame_Update(key, x, y);
}

void TabBar::Activate_Tab(int tab)
{
    if (tab == 0) Post_Options_Request();
    if (tab == 1) Toggle_Sidebar();
}

void TabBar::Draw_Credits_Tab() { Draw_Shape(TabShape, 0, ScreenWidth - 320, 0, 0, 0, nullptr, nullptr); }

void TabBar::Draw_Options_Tab()
{
    Draw_Shape(TabShape, 1, 0, 0, 0, 0, nullptr, nullptr);
    Print_Text_Id(179, 80, 0, 11, 0, 0x4108);
}

void TabBar::Draw_At(bool complete)
{
    Sidebar::Draw_At(complete);
    // Repainting the bar wipes the counter as well, so the same flag forces Credits to draw again
    // below.
    const bool drawn = complete || (TabFlags & TAB_REDRAW);
    if (drawn && LogicPage) {
        if (LogicPage->Lock()) {
            // The fill stops one row early, because the last row belongs to the line drawn after
            // the shapes. With height 16 it covers rows 0 to 14 and the line is row 15.
            LogicPage->Fill_Rect(0, 0, int16_t(ScreenWidth - 1), int16_t(TabHeight - 2), 12);
            LogicPage->Unlock();
        }
        Draw_Shape(TabShape, 0, 0, 0, 0, 0, nullptr, nullptr);
        Draw_Shape(TabShape, 0, ScreenWidth - TabWidth, 0, 0, 0, nullptr, nullptr);
        Draw_Credits_Tab();
        if (LogicPage->Lock()) {
            LogicPage->Draw_Line(0, TabHeight - 1, ScreenWidth - 1, TabHeight - 1, 12);
            LogicPage->Unlock();
        }
        Print_Text_Id(179, TabWidth / 2, 0, 11, 0, 0x4109);
        Print_Text_Id(178, ScreenWidth - TabWidth / 2, 0, 11, 0, 0x4109);
    }
    Credits.Animation_Step(drawn);
    TabFlags &= uint8_t(~TAB_REDRAW);
}

void CreditCounter::Frame_Update(bool forced)
{
    const int32_t money = PlayerHouse ? PlayerHouse->Total_Money() : 0;
    // A debt is shown as 0, and so is a missing player house.
    Target = money < 0 ? 0 : money;
    if (Shown == Target) return;
    if (forced) {
        Shown = Target;
        Flags &= uint8_t(~CREDITS_TICK);
    } else if (Countdown > 0) {
        // A step every second call.
        --Countdown;
    } else {
        // The step is a 32nd of the distance, kept from 1 to 143, so the roll slows near the end
        // and cannot overshoot. A distance of 4000 moves by 125, 6400 by 143 and 10 by 1.
        const int32_t distance = Target > Shown ? Target - Shown : Shown - Target;
        int32_t step = distance / 32;
        if (step < 1) step = 1;
        if (step > 143) step = 143;
        const bool up = Target > Shown;
        Shown += up ? step : -step;
        Countdown = 1;
        // The old direction is cleared before the new one is set, since the sound is picked from
        // it.
        Flags = uint8_t((Flags | CREDITS_TICK) & ~CREDITS_UP);
        if (up) Flags |= CREDITS_UP;
    }
    Flags |= CREDITS_REDRAW;
    MapScreen.Mark_Dirty(false);
}

void CreditCounter::Animation_Step(bool forced)
{
    // The tab background is drawn before the number to erase the old digits. Clearing the tick
    // flag at the end keeps one step from sounding twice.
    if (!forced && !(Flags & CREDITS_REDRAW)) return;
    if (Flags & CREDITS_TICK) Play_Effect((Flags & CREDITS_UP) ? SOUND_COUNT_UP : SOUND_COUNT_DOWN, 25);
    TabBar::Draw_Credits_Tab();
    Print_Format("%ld", ScreenWidth == 320 ? ScreenWidth - 120 : ScreenWidth - 240, 0, 11, 0, 0x4109, long(Shown));
    Flags &= uint8_t(~(CREDITS_REDRAW | CREDITS_TICK));
}
