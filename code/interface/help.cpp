/*
 * Keeps one tip at a time, waiting or on show over the map. Tip_Text records the request and
 * starts HelpTimer; while that runs, Frame_Update either restarts it because the mouse moved or
 * has Assign_Text place the box, so that Draw_At finds the position ready when the time is up.
 * Taking a tip away redraws the cells in HelpOverlap, which count from the view's top-left cell,
 * so the tip has to go before the view moves.
 */
#include "code/interface/help.h"

#include <cstdio>

#include "code/interface/printer.h"
#include "code/world/coord.h"
#include "library/video/drawbuff.h"
#include "library/video/font.h"
#include "platform/window.h"

CountdownTimer HelpTimer;
int16_t HelpOverlap[HELP_OVERLAP_MAX] = {CELL_LIST_END};

namespace {

enum : int { TIP_STYLE = 23, TIP_BACKGROUND = 12 };

void Mouse_At(int& x, int& y) { platform::Get_Cursor_Position(&x, &y); }

}  // namespace

Help::Help()
    : HelpFlags(0), Cost(0), RequestX(0), RequestY(0), TipX(0), TipY(0), TextWidth(0), TextNumber(0), TextColour(14)
{
}

void Help::Clear_Map_State() { TabBar::Clear_Map_State(); }

void Help::Tip_Text(int text, int x, int y, int colour, bool quick, int32_t cost)
{
    // A repeated request for the current text leaves the delay running, but a new place, colour or
    // cost is then ignored as well.
    if (text == TextNumber) return;
    // HelpOverlap still lists the cells of the old box here; Assign_Text rewrites it for the new
    // one later.
    if (TextNumber != 0) Redraw_Cells(Coord_Cell(TacticalCoord), HelpOverlap);
    int mouse_x = 0;
    int mouse_y = 0;
    Mouse_At(mouse_x, mouse_y);
    RequestX = x == -1 ? mouse_x : x;
    RequestY = y == -1 ? mouse_y : y;
    HelpFlags = uint8_t(x == -1 && y == -1 ? HelpFlags & ~HELP_FIXED : HelpFlags | HELP_FIXED);
    HelpTimer.Set(quick ? 1 : TIP_DELAY);
    TextColour = colour;
    TextNumber = text;
    Cost = cost;
}

void Help::Frame_Update(KeyCode& key, int x, int y)
{
    const bool fixed = (HelpFlags & HELP_FIXED) != 0;
    const bool moved = x != RequestX || y != RequestY;
    // Once the time is up, movement removes the tip; before that it just starts the wait again. A
    // fixed tip ignores the mouse in both cases.
    if (HelpTimer.Time_Left() == 0) {
        if (TextNumber != 0 && !fixed && moved) Tip_Text(0, -1, -1, 14, false, 0);
    } else if (TextNumber != 0) {
        if (!fixed && moved) {
            RequestX = x;
            RequestY = y;
            HelpTimer.Set(TIP_DELAY);
        } else {
            Assign_Text(TextNumber);
        }
    }
    TabBar::Frame_Update(key, x, y);
}

void Help::Assign_Text(int text)
{
    if (text == 0) return;
    // Printing nothing selects the tip's font, which Text_Width and FontHeight below depend on.
    Print_Text_Id(0, 0, 0, 0, 0, TIP_STYLE);
    TextWidth = Text_Width(Text_String(text));
    if (HelpFlags & HELP_FIXED) {
        TipX = RequestX - TextWidth;
        TipY = RequestY;
    } else {
        int mouse_x = 0;
        int mouse_y = 0;
        Mouse_At(mouse_x, mouse_y);
        TipX = mouse_x + 10;
        TipY = mouse_y;
        // With TacPixelX 0 and a view 480 wide, right is 477: a text 60 wide for a mouse at 450
        // starts at 417, not 460. The left and top limits come last and so win when the text is
        // larger than the view.
        const int right = TacPixelX + View_Pixel_Width() - 3;
        if (TipX + TextWidth > right) TipX = right - TextWidth;
        const int bottom = TacPixelY + View_Pixel_Height() - 1;
        if (TipY + FontHeight > bottom) TipY = bottom - FontHeight;
        if (TipX < TacPixelX + 1) TipX = TacPixelX + 1;
        if (TipY < TacPixelY + 1) TipY = TacPixelY + 1;
    }
    const int16_t* cells = Text_Overlap_Cells(Text_String(text), TipX - 1, TipY, Cost ? 2 : 1);
    int i = 0;
    for (; i < HELP_OVERLAP_MAX - 1 && cells[i] != CELL_LIST_END; ++i) HelpOverlap[i] = cells[i];
    // A box over more cells than fit keeps the list closed.
    HelpOverlap[i] = CELL_LIST_END;
}

void Help::Draw_At(bool complete)
{
    TabBar::Draw_At(complete);
    if (TextNumber == 0 || (!complete && HelpTimer.Time_Left() != 0) || !LogicPage) return;
    Print_Text_Id(TextNumber, TipX, TipY, TextColour, TIP_BACKGROUND, TIP_STYLE);
    const int height = FontHeight;
    LogicPage->Draw_Rect(int16_t(TipX - 1), int16_t(TipY - 1), int16_t(TipX + TextWidth + 1), int16_t(TipY + height),
                         uint8_t(TextColour));
    if (Cost) {
        Print_Format("$%d", TipX, TipY + height, TextColour, TIP_BACKGROUND, TIP_STYLE, int(Cost));
        char line[16];
        std::snprintf(line, sizeof line, "$%d", int(Cost));
        const int width = Text_Width(line);
        LogicPage->Draw_Rect(int16_t(TipX - 1), int16_t(TipY + height), int16_t(TipX + width + 1),
                             int16_t(TipY + 2 * height - 1), uint8_t(TextColour));
        if (LogicPage->Lock()) {
            // The two frames share an edge. Painting it in the background colour over the narrower
            // width joins them into one outline.
            const int shared = width < TextWidth ? width : TextWidth;
            LogicPage->Draw_Line(TipX, TipY + height, TipX + shared, TipY + height, TIP_BACKGROUND);
            LogicPage->Unlock();
        }
    }
}

bool Help::Shift_View(int facing, int& distance, bool really)
{
    // A call that does not really scroll leaves the tip alone.
    if (really) Tip_Text(0, -1, -1, 14, false, 0);
    return TabBar::Shift_View(facing, distance, really);
}

void Help::Move_Tactical_View(Coord coord)
{
    if (coord != TacticalCoord) Tip_Text(0, -1, -1, 14, false, 0);
    TabBar::Move_Tactical_View(coord);
}
