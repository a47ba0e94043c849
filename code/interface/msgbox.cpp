/*
 * Runs two modal dialogs that measure their text, centre a box on the visible page and loop on the
 * input of their button chain until there is an answer. MessageBox::Process takes up to three
 * buttons, returns the position of the chosen one counted from the left, and can put back the
 * pixels it covered. Confirm_Dialog returns 1 for yes and 0 for no, and keeps a network game
 * running underneath. Both draw again when the display has been restored, and both put the former
 * drawing page back at the end.
 */
#include "code/interface/msgbox.h"

#include <cstdio>
#include <cstring>

#include "code/interface/button.h"
#include "code/interface/printer.h"
#include "code/shell/gameframe.h"
#include "code/shell/pending.h"
#include "library/globals.h"
#include "library/keyboard.h"
#include "library/shell.h"
#include "library/timer.h"
#include "library/video/ddraw.h"
#include "library/video/drawbuff.h"
#include "library/video/font.h"
#include "library/video/mouse.h"
#include "platform/timer.h"

namespace {

const char* Button_Text(int number)
{
    // Number 0 stands for no button.
    return number ? Text_String(number) : nullptr;
}

bool Present(const char* text)
{
    return text && *text;
}

int32_t Larger(int32_t a, int32_t b)
{
    return a > b ? a : b;
}

// What the visible page showed before the box, to draw over again when
// the display comes back.
class ScreenCopy {
public:
    ScreenCopy()
    {
        if (VisiblePage.Width <= 0 || VisiblePage.Height <= 0) return;
        Page = new DrawBuffer(VisiblePage.Width, VisiblePage.Height, nullptr);
        Copy(VisiblePage, *Page);
    }
    ~ScreenCopy() { delete Page; }
    // The object owns its page, so a copy would delete it twice.
    ScreenCopy(const ScreenCopy&) = delete;
    ScreenCopy& operator=(const ScreenCopy&) = delete;

    void Restore()
    {
        // Without a saved page this does nothing.
        if (Page) Copy(*Page, VisiblePage);
    }

private:
    static void Copy(DrawBuffer& from, DrawBuffer& to)
    {
        // Both pages must be locked for the blit. If the second lock fails, the first is still
        // released.
        if (!from.Lock()) return;
        if (to.Lock()) {
            from.Blit(to, 0, 0, 0, 0, from.Width, from.Height, 0);
            to.Unlock();
        }
        from.Unlock();
    }
    DrawBuffer* Page = nullptr;
};

// One game frame beneath a dialog of a network game; false once the game is over.
bool Dialog_Frame()
{
    if (GameType == 0) {
        Call_Back();
        return true;
    }
    // Run_Game_Frame returns true at the end of the game, hence the negation.
    return !Run_Game_Frame();
}

}  // namespace

int MessageBox::Process_Ids(int text, int button1, int button2, int button3, bool preserve)
{
    return Process(Text_String(text), Button_Text(button1), Button_Text(button2), Button_Text(button3), preserve);
}

int MessageBox::Process_Button_Ids(const char* text, int button1, int button2, int button3, bool preserve)
{
    return Process(text, Button_Text(button1), Button_Text(button2), Button_Text(button3), preserve);
}

// The result is 0 for the left button, 1 for the middle one of three and n - 1 for the right one.
// With no buttons the box stays up for a short time and the result is 0.
int MessageBox::Process(const char* text, const char* button1, const char* button2, const char* button3, bool preserve)
{
    ScreenCopy screen;
    const int32_t s = Screen_Factor();
    int n = 0;
    // A button counts only if those before it are present, so a third text without a second is
    // ignored.
    if (Present(button1)) {
        n = 1;
        if (Present(button2)) n = Present(button3) ? 3 : 2;
    }

    // Selects the button font, on which all the measurements below rest.
    Print_Text(nullptr, 0, 0, 0, 0, 0x16);
    const int32_t bh = FontHeight + FontYSpacing + 2 * s;
    // The outer buttons share the larger width. At a factor of 2, texts 50 and 30 wide need 66 and
    // 46, so both become 66; a middle button keeps its own width.
    int32_t bw = Larger(Text_Width(button1) + 8 * s, 30 * s);
    if (n >= 2) bw = Larger(bw, Text_Width(button2) + 8 * s);

    char wrapped[PRINT_BUFFER_SIZE + 8];
    // Text beyond 509 characters is cut off.
    std::snprintf(wrapped, 510, "%s", text ? text : "");
    int32_t widest = 0, tall = 0;
    Wrap_Text(wrapped, 255 * s, &widest, &tall, int32_t(sizeof wrapped));

    // At a factor of 1, a text 100 wide gives a box of 140, and one 20 wide is raised to 50 and
    // gives 90.
    const int32_t w = Larger(widest, 50 * s) + 40 * s;
    const int32_t h = tall + (n ? 60 * s : 30 * s);
    const int32_t x = (VisiblePage.Width - w) / 2;
    const int32_t y = (VisiblePage.Height - h) / 2;
    ViewPort* old_page = Select_Drawing_Page(&VisiblePage);

    // Positions from the left hold b1, b3, b2.
    TextButton* positions[3] = {};
    TextButton* b1 = nullptr;
    TextButton* b2 = nullptr;
    TextButton* b3 = nullptr;
    const int32_t row = y + h - 5 * s - bh;
    if (n >= 1) b1 = new TextButton(1, button1, 0x4016, n == 1 ? x + (w - bw) / 2 : x + 10 * s, row, bw);
    if (n >= 2) {
        b2 = new TextButton(2, button2, 0x4016, x + w - bw - 10 * s, row, bw);
        b2->Append_To(*b1);
    }
    if (n == 3) {
        b3 = new TextButton(3, button3, 0x4016, x, row);
        // The button was made at a provisional place because its width is known only once it
        // exists.
        b3->X = x + (w - b3->Width) / 2;
        b3->Append_To(*b1);
    }
    positions[0] = b1;
    if (n == 2) positions[1] = b2;
    if (n == 3) {
        positions[1] = b3;
        positions[2] = b2;
    }
    int highlight = 0;
    // A single button has nothing to be told apart from, so it gets no highlight.
    if (n >= 2) b1->Switch_On();

    Hide_Cursor();
    uint8_t* under = nullptr;
    if (preserve && w > 0 && h > 0) {
        // One byte per pixel, taken before the box is drawn and with the cursor hidden, so that
        // neither ends up in the saved pixels.
        under = new uint8_t[size_t(w) * size_t(h)];
        if (VisiblePage.Lock()) {
            VisiblePage.To_Buffer(x, y, w, h, under, w * h);
            VisiblePage.Unlock();
        }
    }
    // The cursor must be hidden around each call, as both callers do.
    auto draw = [&]() {
        Draw_Dialog_Background(x, y, w, h);
        Draw_Dialog_Title(Caption, x, y, w);
        // The text is shown as it stands: it may hold names and replies with a '%'.
        Print_Format("%s", x + 20 * s, y + 25 * s, 3, 0, 0x4016, wrapped);
        if (b1) b1->Paint_Chain(true);
    };
    draw();
    Show_Cursor();

    int chosen = 0;
    if (n) {
        chosen = -1;
        while (chosen < 0) {
            if (SurfaceList.Take_Restored()) {
                // The whole screen comes back first, then the box on top of it.
                screen.Restore();
                Hide_Cursor();
                draw();
                Show_Cursor();
            }
            Call_Back();
            platform::Clock_Idle();
            const KeyCode key = b1->Input();
            switch (key) {
                case KN_LEFT:
                case KN_RIGHT:
                    if (n >= 2) {
                        positions[highlight]->Switch_Off();
                        // Wraps at both ends: with three buttons, left from 0 gives (0 + 2) % 3 =
                        // 2, and right from 2 gives 0.
                        highlight = key == KN_LEFT ? (highlight + n - 1) % n : (highlight + 1) % n;
                        positions[highlight]->Switch_On();
                    }
                    break;
                case KN_RETURN:
                    chosen = highlight;
                    break;
                case KN_ESC:
                    // Escape takes the rightmost button, which is also the only one when n is 1.
                    chosen = n - 1;
                    break;
                case KN_BUTTON | 1:
                    chosen = 0;
                    break;
                // Button ids are not positions: id 2 sits on the right and id 3 in the middle.
                case KN_BUTTON | 2:
                    chosen = n - 1;
                    break;
                case KN_BUTTON | 3:
                    chosen = 1;
                    break;
                default:
                    break;
            }
        }
    } else if (TimerSystemRunning) {
        // With no button to press, the box stays for 60 ticks and then closes by itself.
        CountdownTimer wait(0, 60, true);
        while (wait.Time_Left() > 0) {
            const int32_t left = wait.Time_Left();
            Call_Back();
            // On the manual clock nothing else may move time on.
            if (wait.Time_Left() == left) platform::Clock_Idle();
        }
        // Keys typed during the wait must not reach whatever reads input next.
        Keyboard::Clear();
    } else {
        // No clock to wait on: the keys typed meanwhile still go.
        Keyboard::Clear();
    }

    if (under) {
        Hide_Cursor();
        ViewPort::From_Buffer(x, y, w, h, under, VisiblePage);
        Show_Cursor();
        delete[] under;
    }
    delete b3;
    delete b2;
    delete b1;
    Select_Drawing_Page(old_page);
    return chosen;
}

int Confirm_Dialog_Id(int number)
{
    return Confirm_Dialog(Text_String(number));
}

int Confirm_Dialog(const char* text)
{
    const int32_t s = Screen_Factor();
    char wrapped[240];
    // Text beyond 239 characters is cut off.
    std::snprintf(wrapped, sizeof wrapped, "%s", text ? text : "");
    Print_Text(nullptr, 0, 0, 0, 0, 0x16);
    int32_t widest = 0, tall = 0;
    Wrap_Text(wrapped, 200 * s, &widest, &tall, int32_t(sizeof wrapped));
    const int32_t w = widest + 60 * s;
    const int32_t h = tall + 60 * s;
    const int32_t x = (320 * s - w) / 2;
    const int32_t y = (200 * s - h) / 2;
    ViewPort* old_page = Select_Drawing_Page(&VisiblePage);

    const int32_t bw = Larger(Text_Width(Text_String(18)) + 8, 30);
    const int32_t bh = FontHeight + FontYSpacing + 2;
    const int32_t row = y + h - (bh + 5 * s);
    TextButton yes(1, 18, 0x4016, x + 10 * s, row, bw, bh);
    TextButton no(2, 19, 0x4016, x + w - bw - 10 * s, row, bw, bh);
    // Clicks inside the box do nothing; a click outside it answers no.
    Gadget box(x, y, w, h, INPUT_LEFT_PRESS);
    // Has the id of the no button, so both arrive as KN_BUTTON | 2. It covers the whole page, box
    // included, and therefore joins the chain last, behind the gadgets that should get a click
    // first.
    ControlGadget outside(2, 0, 0, VisiblePage.Width, VisiblePage.Height, INPUT_LEFT_PRESS | INPUT_RIGHT_PRESS);
    no.Append_To(yes);
    box.Append_To(yes);
    outside.Append_To(yes);
    TextButton* buttons[2] = {&yes, &no};
    // Starts on no, so pressing return straight away declines.
    int highlight = 1;
    no.Switch_On();

    int answer = -1;
    bool drawn = false;
    while (answer < 0) {
        // The end of the game beneath closes the dialog with a no.
        if (!Dialog_Frame()) {
            answer = 0;
            break;
        }
        // Taken first: the first paint also answers a restore still pending.
        if (SurfaceList.Take_Restored() || !drawn) {
            drawn = true;
            Hide_Cursor();
            Draw_Dialog_Background(x, y, w, h);
            Draw_Dialog_Title(215, x, y, w);
            Print_Format("%s", x + 20 * s, y + 30 * s, 3, 0, 0x4016, wrapped);
            yes.Paint_Chain(true);
            Show_Cursor();
        }
        const KeyCode key = yes.Input();
        switch (key) {
            case KN_LEFT:
            case KN_RIGHT:
                buttons[highlight]->Switch_Off();
                // Flips between 0 and 1, so left and right do the same with two buttons.
                highlight ^= 1;
                buttons[highlight]->Switch_On();
                break;
            case KN_RETURN:
                // The index runs opposite to the answer: yes is button 0 but answer 1.
                answer = highlight == 0 ? 1 : 0;
                break;
            case KN_BUTTON | 1:
                answer = 1;
                break;
            case KN_BUTTON | 2:
            case KN_ESC:
                answer = 0;
                break;
            default:
                break;
        }
    }
    Select_Drawing_Page(old_page);
    return answer;
}
