/*
 * Shows the title screen and runs its column of buttons until an entry is picked, a chat packet
 * arrives or the wait runs out. The buttons live on the heap and hang in one chain, and both
 * painting and input go through its head. The row chosen by keyboard is kept apart, as an index
 * that serves as array slot and as answer alike. Each pass looks at the clock, lost surfaces and
 * the network before it reads input, and the buttons are deleted on the way out.
 */
#include "code/shell/titlemenu.h"

#include "code/network/chatlink.h"
#include "platform/timer.h"

#include "code/interface/button.h"
#include "code/interface/printer.h"
#include "code/shell/cmdline.h"
#include "code/shell/expansion.h"
#include "code/shell/globals.h"
#include "code/shell/mainloop.h"
#include "code/shell/pending.h"
#include "code/shell/picture.h"
#include "code/world/map.h"
#include "library/keyboard.h"
#include "library/shell.h"
#include "library/timer.h"
#include "library/video/ddraw.h"
#include "library/video/drawbuff.h"
#include "library/video/mouse.h"

namespace {

constexpr uint16_t MENU_STYLE = 0x4116;
constexpr int MENU_BUTTONS = 7;
constexpr int EXIT_ROW = 6;

struct MenuEntry {
    int32_t Id;
    int Text;
    int32_t X;
    int32_t Width;
};
// In screen order, top to bottom.
constexpr MenuEntry Entries[MENU_BUTTONS] = {
    {200, 713, 196, 250}, {201, 25, 196, 250}, {203, 53, 196, 250}, {204, 210, 196, 250},
    {202, 734, 196, 250}, {205, 26, 196, 250}, {206, 64, 236, 166},
};

void Show_Mouse_Fully()
{
    while (Cursor_State() > 0) Show_Cursor();
}

}  // namespace

int Title_Menu(unsigned timeout)
{
    const bool expansion = Extra_Missions_Available();
    const int32_t step = expansion ? 26 : 30;
    // Indexed by id - 200, the order the up and down keys walk.
    TextButton* buttons[MENU_BUTTONS] = {};
    int32_t y = 50;
    for (const MenuEntry& entry : Entries) {
        // Without the extra missions the button of id 200 is still built, so the array has no gap,
        // but it takes no row: 201 then stands at 50 and 203 at 80.
        const bool shown = entry.Id != 200 || expansion;
        buttons[entry.Id - 200] = new TextButton(entry.Id, entry.Text, MENU_STYLE, entry.X, shown ? y : 50,
                                                 entry.Width, 18, false);
        if (shown) y += step;
    }
    Select_Drawing_Page(&VisiblePageView);
    Keyboard::Clear();
    const int32_t start = SystemClock.Time();

    // Id 201 heads the chain because it is shown in both cases; 200 is appended only when it may
    // be seen.
    TextButton& head = *buttons[1];
    if (expansion) buttons[0]->Append_To(head);
    for (int i = 2; i < MENU_BUTTONS; ++i) buttons[i]->Append_To(head);

    const int lowest = expansion ? 0 : 1;
    int selected = lowest;
    buttons[selected]->Switch_On();

    Keyboard::Clear();
    Print_Text(nullptr, 0, 0, 0, 0, MENU_STYLE);
    Show_Mouse_Fully();
    const int version = Read_Version_Text();

    bool redraw = true;
    bool done = false;
    int result = 0;
    int32_t counted = start;
    while (!done) {
        // An unpaced loop: on the manual clock each pass lets time go on.
        platform::Clock_Idle();
        if (Unattended_Title_Done(counted)) {
            result = EXIT_ROW;
            break;
        }
        if (SurfaceList.Take_Restored()) redraw = true;
        // The pass is still finished after a timeout, so a packet or key found in it replaces the
        // -1.
        if (timeout != 0 && unsigned(SystemClock.Time() - start) > timeout) {
            result = -1;
            done = true;
        }
        Call_Back();
        // Picture and panel are put together on the hidden page and copied with the cursor hidden.
        // The buttons then go straight to the visible page, so the drawing page must be switched
        // back before they are painted.
        if (redraw) {
            Load_PCX_To_Page("XTITLE.PCX", HiddenPageView, PicturePalette);
            Copy_Hidden_Page();
            Select_Drawing_Page(&HiddenPageView);
            Draw_Dialog_Background(170, 0, 304, 272);
            Draw_Dialog_Title(0, 170, 0, 304);
            Print_Format("V.%d%s", 464, 252, 13, 0, 0x241, version, VersionText);
            Hide_Cursor();
            Copy_Hidden_Page();
            Show_Cursor();
            Select_Drawing_Page(&VisiblePageView);
            head.Paint_Chain(true);
            redraw = false;
        }
        if (ChatLink.Take_Packet()) {
            result = 2;
            done = true;
        }
        const KeyCode key = head.Input();
        if (key == KN_RETURN) {
            buttons[selected]->ButtonState |= BUTTON_PRESSED;
            buttons[selected]->Draw(true);
            result = selected;
            done = true;
        } else if (key == KN_UP || key == KN_DOWN) {
            buttons[selected]->Switch_Off();
            buttons[selected]->Mark_Dirty();
            if (key == KN_UP) {
                // With lowest at 1, up from 1 leads to 6 and down from 6 to 1, so the unchained
                // slot 0 is not reached.
                selected = selected - 1 < lowest ? MENU_BUTTONS - 1 : selected - 1;
            } else {
                selected = selected + 1 > MENU_BUTTONS - 1 ? lowest : selected + 1;
            }
            buttons[selected]->Switch_On();
            buttons[selected]->Mark_Dirty();
        } else if (key >= (KN_BUTTON | 200) && key <= (KN_BUTTON | 206)) {
            // A clicked button comes as a key that carries its id: KN_BUTTON | 203 answers 3.
            result = (key & ~KN_BUTTON) - 200;
            done = true;
        }
    }
    for (TextButton* button : buttons) delete button;
    return result;
}
