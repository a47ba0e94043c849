/*
 * Builds the dialog's gadgets on the stack, links them into one chain headed by the OK button, and
 * loops over the chain's input until the dialog ends. Gadget codes come back as KN_BUTTON combined
 * with an id, and the matching case reads the gadget's state and passes it to Options or Music at
 * once. TrackList keeps the theme number in front of the text of its line, so the selection leads
 * straight back to a theme. However the loop ends, the settings are written and the former drawing
 * page is selected again.
 */
#include "code/interface/soundcontrols.h"

#include <cstdio>

#include "code/interface/button.h"
#include "code/interface/optionsmenu.h"
#include "code/interface/printer.h"
#include "code/interface/slider.h"
#include "code/shell/options.h"
#include "code/shell/picture.h"
#include "code/shell/shapes.h"
#include "code/shell/theme.h"
#include "library/video/drawbuff.h"
#include "library/video/mouse.h"

namespace {

// One byte for the theme number and 99 for the text with its terminator.
constexpr int32_t LINE_SIZE = 100;
constexpr int32_t LIST = 0, STOP = 605, PLAY = 606, SHUFFLE = 607, REPEAT = 608, OK = 609, MUSIC = 610,
                  SOUND = 611;
constexpr KeyCode KN_SPACE = 32;

// Gives the text id for the button's present state. The caption does not follow the state by
// itself, so it is assigned again after a toggle.
int On_Text(const TextButton& button)
{
    return (button.ButtonState & BUTTON_ON) ? 189 : 190;
}

}  // namespace

TrackList::~TrackList()
{
    // The pointer is kept and the entry removed before the memory is freed, so the list never
    // holds a freed line.
    while (Count() > 0) {
        const char* line = Lines[0];
        Remove_Entry(line);
        delete[] line;
    }
}

void TrackList::Paint_Entry(int32_t index, int32_t x, int32_t y, int32_t width, bool selected)
{
    // Past the theme number.
    Paint_Text(Lines[index] + 1, x, y, width, selected);
}

// Times are split into minutes and two-digit seconds, so 125 becomes 2:05, and the tabs match the
// dialog's tab stops. Text too long for the buffer is cut off, and a missing name becomes empty
// text. The theme has to fit in one byte.
int32_t TrackList::Append_Track(int theme, int row)
{
    char* line = new char[LINE_SIZE];
    line[0] = char(uint8_t(theme));
    const int seconds = ThemePlayer::Track_Length(theme);
    const char* name = ThemePlayer::Display_Name_Id(theme);
    std::snprintf(line + 1, LINE_SIZE - 1, "Track %d\t%d:%02d\t%s", row, seconds / 60, seconds % 60, name ? name : "");
    return Append_Entry(line);
}

int TrackList::Selected_Theme() const
{
    // The unsigned comparison also rejects a negative index. Reading the byte as uint8_t keeps
    // themes above 127 from turning negative, where they could be mistaken for the -1 result.
    if (Count() <= 0 || uint32_t(SelectedIndex) >= uint32_t(Count())) return -1;
    return uint8_t(Lines[SelectedIndex][0]);
}

// The layout is 292 by 146 units, multiplied by Scale and centred in the view. Scale is declared
// before the other members and so is initialised before they use it.
SoundControlsDialog::SoundControlsDialog()
    : Scale(Dialog_Scale()),
      X((Dialog_View_Width() - 292 * Scale) / 2),
      Y((Dialog_View_Height() - 146 * Scale) / 2),
      Width(292 * Scale),
      Height(146 * Scale)
{
}

void SoundControlsDialog::Process()
{
    const int32_t s = Scale;
    static int32_t stops[3];
    stops[0] = 55 * s;
    stops[1] = 72 * s;
    stops[2] = 90 * s;

    TextButton ok(OK, 182, 0x16, X + 200 * s - 16, Y + 130 * s, 85 * s + 22);
    TrackList list(LIST, X + s, Y + 54 * s, 290 * s, 73 * s, 0x16, Hires_Shape("BTN-UP.SHP"),
                   Hires_Shape("BTN-DN.SHP"));
    ShapeButton stop(STOP, Fetch_Shape(s == 1 ? "BTN-ST.SHP" : "BTN-STH.SHP"), X + 5 * s, Y + 129 * s);
    ShapeButton play(PLAY, Fetch_Shape(s == 1 ? "BTN-PL.SHP" : "BTN-PLH.SHP"), X + 23 * s, Y + 129 * s);
    TextButton shuffle(SHUFFLE, 190, 0x16, X + 91 * s, Y + 130 * s, 25 * s);
    TextButton repeat(REPEAT, 190, 0x16, X + 166 * s, Y + 130 * s, 25 * s);
    Slider music(MUSIC, X + 147 * s, Y + 28 * s, 108 * s, 5 * s);
    Slider sound(SOUND, X + 147 * s, Y + 40 * s, 108 * s, 5 * s);
    Gadget area(X, Y, Width, Height, INPUT_LEFT_PRESS);
    // This covers the whole view and carries OK's id, so a press it reports closes the dialog as
    // OK does. It is appended after area, which covers the dialog's own rectangle.
    ControlGadget outside(OK, 0, 0, Dialog_View_Width(), Dialog_View_Height(), INPUT_LEFT_PRESS | INPUT_RIGHT_PRESS);

    list.Set_Tab_Stops(stops, 3);
    for (TextButton* button : {&shuffle, &repeat}) button->ButtonState |= BUTTON_TOGGLE;
    if (Options.Is_Score_Shuffle()) shuffle.Switch_On();
    if (Options.Is_Score_Repeat()) repeat.Switch_On();
    // Captions are chosen after the switches above, because On_Text reads the state they set.
    shuffle.Assign_Text(On_Text(shuffle));
    repeat.Assign_Text(On_Text(repeat));
    // Range, page size and value go in this order because each is clamped by the ones before. With
    // 255 and 16 the sliders reach 239 at most.
    music.Set_Range(255);
    music.Set_Knob_Size(16);
    music.Set_Value(Options.ScoreVolume);
    sound.Set_Range(255);
    sound.Set_Knob_Size(16);
    sound.Set_Value(Options.Volume);
    ViewPort* old_page = Select_Drawing_Page(&VisiblePageView);

    int row = 0;
    for (int theme = 0; theme < THEME_COUNT; ++theme) {
        // Themes that are not allowed get no row, so row numbers run on without gaps and differ
        // from theme numbers: if theme 1 is left out, theme 2 is shown as Track 2.
        if (!Music.Is_Allowed(theme)) continue;
        const int32_t index = list.Append_Track(theme, ++row);
        if (theme == Music.Current) list.Select_Index(index);
    }
    list.Append_To(ok);
    stop.Append_To(ok);
    play.Append_To(ok);
    shuffle.Append_To(ok);
    repeat.Append_To(ok);
    music.Append_To(ok);
    sound.Append_To(ok);
    area.Append_To(ok);
    outside.Append_To(ok);

    bool redraw = true, done = false;
    while (!done) {
        if (!Dialog_Pass(redraw, DialogOrder::FRAME_FIRST)) break;
        if (redraw) {
            redraw = false;
            // The visible page is being painted directly, so the cursor is hidden meanwhile.
            Hide_Cursor();
            Draw_Dialog_Box(60, X, Y, Width, Height);
            Print_Text_Id(187, X + 147 * s - 5, Y + 28 * s - 2, 3, 0, 0x4216);
            Print_Text_Id(188, X + 147 * s - 5, Y + 40 * s - 2, 3, 0, 0x4216);
            Print_Text_Id(185, X + 91 * s - 5, Y + 130 * s + 1, 3, 0, 0x4216);
            Print_Text_Id(186, X + 166 * s - 5, Y + 130 * s + 1, 3, 0, 0x4216);
            ok.Paint_Chain(true);
            Show_Cursor();
        }

        const KeyCode key = ok.Input();
        switch (key) {
            case KN_SPACE:
            case KN_BUTTON | PLAY:
                // With no lines Selected_Theme would give -1, which must not be requested as a
                // song.
                if (list.Count() > 0) Music.Request_Song(list.Selected_Theme());
                break;
            case KN_BUTTON | STOP:
                Music.Request_Song(THEME_QUEUE_NONE);
                break;
            case KN_BUTTON | SHUFFLE:
                shuffle.Assign_Text(On_Text(shuffle));
                Options.Set_Music_Shuffle((shuffle.ButtonState & BUTTON_ON) ? 1 : 0);
                break;
            case KN_BUTTON | REPEAT:
                repeat.Assign_Text(On_Text(repeat));
                Options.Set_Music_Repeat((repeat.ButtonState & BUTTON_ON) ? 1 : 0);
                break;
            case KN_BUTTON | MUSIC:
                Options.Set_Music_Volume(music.Get_Value());
                break;
            case KN_BUTTON | SOUND:
                Options.Set_Effects_Volume(sound.Get_Value(), true);
                break;
            // Escape ends the dialog just as OK does; there is nothing to undo, since changes were
            // applied as they were made.
            case KN_BUTTON | OK:
            case KN_ESC:
                done = true;
                break;
            default:
                break;
        }
    }

    // This also runs when Dialog_Pass ends the loop, so changes made until then are kept.
    if (Options.ScoreVolume == 0) Music.Stop();
    Options.Write_Settings();
    Select_Drawing_Page(old_page);
}
