/*
 * Runs the modal dialog for game speed and scroll rate, which also leads to the visual and sound
 * dialogs. Each pass of the loop repaints what is flagged, reads one key from the gadget chain and
 * turns it into a focus move, a slider step or a command. Only a command applies the slider
 * values: the speed goes out as a queued event, the scroll rate changes at once, and the settings
 * are written. The drawing page is switched for the dialog's lifetime and put back at the end.
 */
#include "code/interface/gamecontrols.h"

#include <cstdint>

#include "code/interface/button.h"
#include "code/interface/msgbox.h"
#include "code/interface/optionsmenu.h"
#include "code/interface/printer.h"
#include "code/interface/slider.h"
#include "code/interface/soundcontrols.h"
#include "code/interface/visualcontrols.h"
#include "code/network/queue.h"
#include "code/shell/options.h"
#include "library/sound/sound.h"
#include "library/video/drawbuff.h"
#include "library/video/mouse.h"

namespace {

// These must stay consecutive and in focus order, since the code converts between a focus index
// and an identifier by adding or subtracting SPEED. Focus 3 gives 103, SOUND.
constexpr int32_t SPEED = 100, SCROLL = 101, VISUAL = 102, SOUND = 103, OK = 104;
constexpr int FOCUS_COUNT = 5;

}  // namespace

void GameControlsDialog::Process()
{
    const int32_t s = Dialog_Scale();
    const int32_t view_w = Dialog_View_Width();
    const int32_t w = 232 * s, h = 141 * s;
    const int32_t x = (view_w - w) / 2, y = (Dialog_View_Height() - h) / 2;

    // Tracks the speed last queued, not the one in force, so a second command with the slider
    // unmoved does not queue the same event again.
    int32_t old_speed = Options.GameSpeed;
    ViewPort* old_page = Select_Drawing_Page(&VisiblePageView);

    TextButton ok(OK, 182, 0x4116, 0, y + 127 * s);
    // The button is built without a width, so it can be centred only once the constructor has set
    // one.
    ok.X = (view_w - ok.Width) / 2;
    Slider speed(SPEED, x + 10 * s, y + 42 * s, 212 * s, 6 * s);
    Slider scroll(SCROLL, x + 10 * s, y + 72 * s, 212 * s, 6 * s);
    TextButton visual(VISUAL, 62, 0x4116, x + 20 * s, y + 95 * s, 192 * s, 9 * s);
    TextButton sound(SOUND, 60, 0x4116, x + 20 * s, y + 109 * s, 192 * s, 9 * s);
    for (Slider* slider : {&speed, &scroll}) {
        slider->Set_Range(7);
        slider->Set_Knob_Size(1);
    }
    // Both sliders run opposite to their settings: a GameSpeed of 2 puts the knob at 4, and
    // reading it back gives 6 - 4 = 2.
    speed.Set_Value(6 - old_speed);
    scroll.Set_Value(6 - Options.ScrollRate);
    // The OK button heads the chain, so its Input and Paint_Chain calls serve the other gadgets
    // too.
    speed.Append_To(ok);
    scroll.Append_To(ok);
    visual.Append_To(ok);
    sound.Append_To(ok);
    Slider* sliders[2] = {&speed, &scroll};
    // The focus index's buttons, from 2 on.
    TextButton* focus_buttons[FOCUS_COUNT] = {nullptr, nullptr, &visual, &sound, &ok};

    int focus = 0;
    bool full = true, labels = true, done = false;
    while (!done) {
        // When the pass fails, the loop ends without applying or writing anything.
        if (!Dialog_Pass(full, DialogOrder::FRAME_FIRST)) break;
        if (full) {
            full = false;
            labels = true;
            Hide_Cursor();
            Draw_Dialog_Box(59, x, y, w, h);
            Show_Cursor();
        }
        if (labels) {
            labels = false;
            Hide_Cursor();
            for (int i = 0; i < 2; ++i) {
                const Slider& slider = *sliders[i];
                // A focused slider is shown by the text style of its label, so focus changes have
                // to set labels.
                Print_Text_Id(i ? 78 : 77, x + 10 * s, slider.Y - 7 * s, 3, 0, focus == i ? 0x6016 : 0x4016);
                const int32_t under = slider.Y + slider.Height + 1;
                Print_Text_Id(230, x + 10 * s, under, 3, 0, 0x4016);
                Print_Text_Id(229, x + 222 * s, under, 3, 0, 0x4216);
            }
            ok.Paint_Chain(true);
            Show_Cursor();
        }

        const KeyCode key = ok.Input();
        int32_t command = 0;
        switch (key) {
            case KN_LEFT:
            case KN_RIGHT:
                if (focus < 2) sliders[focus]->Page(key == KN_LEFT);
                break;
            case KN_UP:
            case KN_DOWN: {
                // Adding FOCUS_COUNT - 1 steps back without going negative: up from 0 gives 4 % 5
                // = 4, the OK button, and down from 4 gives 0.
                const int next = (focus + (key == KN_UP ? FOCUS_COUNT - 1 : 1)) % FOCUS_COUNT;
                if (focus_buttons[focus]) {
                    focus_buttons[focus]->Switch_Off();
                    focus_buttons[focus]->Mark_Dirty();
                }
                if (focus_buttons[next]) {
                    focus_buttons[next]->Switch_On();
                    focus_buttons[next]->Mark_Dirty();
                }
                focus = next;
                labels = true;
                break;
            }
            case KN_BUTTON | SPEED:
            case KN_BUTTON | SCROLL:
                // Using a slider only moves the focus to it; its value is read later, when a
                // command is given.
                focus = (key & ~KN_BUTTON) - SPEED;
                labels = true;
                break;
            case KN_RETURN:
                // Enter acts on the focused item. On a slider it yields SPEED or SCROLL, which the
                // last switch treats like OK: apply and close.
                command = SPEED + focus;
                break;
            case KN_BUTTON | VISUAL:
            case KN_BUTTON | SOUND:
            case KN_BUTTON | OK:
                command = key & ~KN_BUTTON;
                break;
            case KN_ESC:
                done = true;
                break;
            default:
                break;
        }
        // Escape leaves through here too, so slider changes since the last command are discarded.
        if (!command) continue;

        // The speed is set when its event runs: the file gets it now, Options keeps the old until then.
        const int32_t new_speed = 6 - speed.Get_Value();
        if (new_speed != old_speed) {
            old_speed = new_speed;
            OutList.Add(GameEvent::With_Long(EVENT_GAMESPEED, uint32_t(new_speed)));
        }
        const int32_t new_scroll = 6 - scroll.Get_Value();
        if (new_scroll != Options.ScrollRate) Options.ScrollRate = new_scroll;
        const int32_t kept = Options.GameSpeed;
        Options.GameSpeed = new_speed;
        Options.Write_Settings();
        Options.GameSpeed = kept;

        switch (command) {
            case VISUAL:
                // Control returns to this dialog afterwards, so the box has to be painted again in
                // full.
                VisualControlsDialog().Process();
                full = true;
                break;
            case SOUND:
                // Without audio a message appears and this dialog stays open; otherwise the sound
                // dialog runs and this one closes after it.
                if (!Audio_Available) {
                    MessageBox().Process_Ids(692, 37);
                    full = true;
                } else {
                    SoundControlsDialog().Process();
                    done = true;
                }
                break;
            default:
                done = true;
                break;
        }
    }
    // The sliders' own plus and minus buttons go with them.
    Select_Drawing_Page(old_page);
}
