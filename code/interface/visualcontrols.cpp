/*
 * Runs the picture-settings dialog as a modal loop that writes slider values straight into
 * Options. Process puts the gadgets on one chain headed by the Back button, then repeats a pass:
 * draw what is flagged, read one key from the chain, act on it. Mouse moves and keyboard paging
 * both end in Apply, while buttons and Escape set a command handled at the foot of the pass. The
 * focus index ties the keyboard, the label highlight and the button states together.
 */
#include "code/interface/visualcontrols.h"

#include "code/interface/button.h"
#include "code/interface/optionsmenu.h"
#include "code/interface/printer.h"
#include "code/interface/slider.h"
#include "code/shell/options.h"
#include "library/video/drawbuff.h"
#include "library/video/mouse.h"

namespace {

constexpr int32_t RESET = 5, BACK = 6;
constexpr int SLIDER_COUNT = 4;
constexpr int FOCUS_RESET = 4, FOCUS_BACK = 5;
// Same order as the sliders array, the values array and the cases in Apply; a row moved in one
// must move in all.
constexpr int Labels[SLIDER_COUNT] = {72, 79, 76, 75};

void Apply(int slider, int value)
{
    switch (slider) {
        case 0: Options.Set_Brightness(value); break;
        case 1: Options.Set_Color(value); break;
        case 2: Options.Set_Contrast(value); break;
        default: Options.Set_Tint(value); break;
    }
}

}  // namespace

// Centres the box by halving the space left over: at scale 2 it is 432 wide, so a 640-wide view
// gives X = 104.
VisualControlsDialog::VisualControlsDialog()
    : Scale(Dialog_Scale()),
      X((Dialog_View_Width() - 216 * Scale) / 2),
      Y((Dialog_View_Height() - 122 * Scale) / 2),
      Width(216 * Scale),
      Height(122 * Scale)
{
}

// Blocks until Back is chosen or Dialog_Pass returns false. Both ways out reach the last line,
// which puts back the drawing page that was selected on entry.
void VisualControlsDialog::Process()
{
    const int32_t s = Scale;
    ViewPort* old_page = Select_Drawing_Page(&VisiblePageView);

    TextButton back(BACK, 59, 0x16, 0, Y + 102 * s);
    // Placed after construction because the right alignment needs the button's own width.
    back.X = X + Width - back.Width - 15 * s;
    TextButton reset(RESET, 214, 0x16, X + 15 * s, Y + 102 * s);
    Slider brightness(1, X + 105 * s, Y + 30 * s, 70 * s, 5 * s);
    Slider colour(2, X + 105 * s, Y + 41 * s, 70 * s, 5 * s);
    Slider contrast(3, X + 105 * s, Y + 52 * s, 70 * s, 5 * s);
    Slider tint(4, X + 105 * s, Y + 63 * s, 70 * s, 5 * s);
    Gadget area(X, Y, Width, Height, INPUT_LEFT_PRESS);
    // Shares BACK's number, so a press it reports closes the dialog just as the button does. It
    // overlaps the whole dialog, hence its place at the end of the chain, behind area.
    ControlGadget outside(BACK, 0, 0, Dialog_View_Width(), Dialog_View_Height(), INPUT_LEFT_PRESS | INPUT_RIGHT_PRESS);
    Slider* sliders[SLIDER_COUNT] = {&brightness, &colour, &contrast, &tint};
    const int values[SLIDER_COUNT] = {Options.Get_Brightness(), Options.Get_Color(), Options.Get_Contrast(),
                                      Options.Get_Tint()};
    reset.Append_To(back);
    for (int i = 0; i < SLIDER_COUNT; ++i) {
        sliders[i]->Set_Knob_Size(20);
        sliders[i]->Set_Value(values[i]);
        sliders[i]->Append_To(back);
    }
    area.Append_To(back);
    outside.Append_To(back);
    TextButton* focus_buttons[2] = {&reset, &back};

    // 0 to 3 are the sliders, 4 is Reset and 5 is Back.
    int focus = 0;
    bool full = true, labels = true, done = false;
    while (!done) {
        if (!Dialog_Pass(full, DialogOrder::FRAME_FIRST)) break;
        if (full) {
            full = false;
            // Painting the box covers the labels and gadgets, so they must be drawn again in the
            // same pass.
            labels = true;
            Hide_Cursor();
            Draw_Dialog_Box(62, X, Y, Width, Height);
            Show_Cursor();
        }
        if (labels) {
            labels = false;
            Hide_Cursor();
            for (int i = 0; i < SLIDER_COUNT; ++i) {
                Print_Text_Id(Labels[i], X + 105 * s - 8, sliders[i]->Y, 3, 0, 0x0216 | (focus == i ? 0x2000 : 0x4000));
            }
            back.Paint_Chain(true);
            Show_Cursor();
        }

        const KeyCode key = back.Input();
        // Sliders have no on state and show focus through their label, so indexes below 4 are
        // ignored; 4 and 5 map to entries 0 and 1 of focus_buttons.
        auto switch_button = [&](int index, bool on) {
            if (index < FOCUS_RESET) return;
            TextButton* button = focus_buttons[index - FOCUS_RESET];
            if (on) {
                button->Switch_On();
            } else {
                button->Switch_Off();
            }
            button->Mark_Dirty();
        };
        int32_t command = 0;
        switch (key) {
            case KN_LEFT:
            case KN_RIGHT:
                if (focus < SLIDER_COUNT) {
                    sliders[focus]->Page(key == KN_LEFT);
                    // Paging by key is applied here, not through the KN_BUTTON cases below.
                    Apply(focus, sliders[focus]->Get_Value());
                } else {
                    switch_button(focus, false);
                    focus = focus == FOCUS_RESET ? FOCUS_BACK : FOCUS_RESET;
                    switch_button(focus, true);
                }
                break;
            case KN_UP:
                switch_button(focus, false);
                // Up from either button goes to the last slider, and from the first slider to
                // Reset. Back gets focus solely through Left or Right from Reset.
                focus = focus >= FOCUS_RESET ? SLIDER_COUNT - 1 : (focus == 0 ? FOCUS_RESET : focus - 1);
                switch_button(focus, true);
                labels = true;
                break;
            case KN_DOWN:
                switch_button(focus, false);
                focus = focus >= FOCUS_RESET ? 0 : focus + 1;
                switch_button(focus, true);
                labels = true;
                break;
            case KN_RETURN:
                // Return on a slider leaves command at 0 and does nothing.
                if (focus == FOCUS_RESET) command = RESET;
                if (focus == FOCUS_BACK) command = BACK;
                break;
            case KN_ESC:
                command = BACK;
                break;
            case KN_BUTTON | 1:
            case KN_BUTTON | 2:
            case KN_BUTTON | 3:
            case KN_BUTTON | 4: {
                // Gadget numbers start at 1 and indexes at 0: KN_BUTTON | 3 gives 2, contrast.
                const int i = (key & ~KN_BUTTON) - 1;
                Apply(i, sliders[i]->Get_Value());
                break;
            }
            case KN_BUTTON | RESET:
            case KN_BUTTON | BACK:
                command = key & ~KN_BUTTON;
                break;
            default:
                break;
        }
        if (command == RESET) {
            // Moving the knobs does not call Apply, so Options is set separately to match.
            for (Slider* slider : sliders) slider->Set_Value(128);
            Options.Set_Brightness(128);
            Options.Set_Contrast(128);
            Options.Set_Color(128);
            Options.Set_Tint(128);
        } else if (command == BACK) {
            done = true;
        }
    }
    Select_Drawing_Page(old_page);
}
