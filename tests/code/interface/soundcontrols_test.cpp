/*
 * Runs the sound dialog against scripted keys and clicks, then compares the themes and effects it
 * asked for, the option flags and the saved settings with what each script should cause. The
 * fixture's Seen record collects the requests, while Music and Options are shared globals that the
 * tests set before Process runs. Scripts have to be loaded before Process, which returns once the
 * dialog is closed. The remaining tests check the track list's line format and the drawn layout.
 */
#include "code/interface/soundcontrols.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "code/shell/ini.h"
#include "code/shell/picture.h"
#include "tests/code/interface/dialog_fixture.h"

namespace {

using dialogtest::DialogTest;
using dialogtest::Seen;

// The dialog on the 640 x 400 view.
constexpr int32_t SX = 28, SY = 54, SW = 584, SH = 292;

class SoundControlsTest : public DialogTest {
protected:
    // Replaces the whole set of present themes, so nothing allowed by an earlier case remains. An
    // empty list leaves the dialog with no lines.
    void Allow(const std::vector<int>& themes)
    {
        std::memset(Music.Present, 0, sizeof Music.Present);
        for (const int theme : themes) Music.Present[theme] = true;
    }
};

TEST_F(SoundControlsTest, ScriptedVisitsPlayStopAndSet)
{
    const std::string Space = "press SPACE\n", Down = "press DOWN\n", Esc = "press ESC\n";
    const std::string play = Click(SX + 46 + 4, SY + 258 + 4), stop = Click(SX + 10 + 4, SY + 258 + 4);
    const std::string shuffle = Click(SX + 182 + 10, SY + 260 + 4), repeat = Click(SX + 332 + 10, SY + 260 + 4);
    // A click on the effects slider's bar, left of its thumb.
    const std::string effects = Click(SX + 294 + 50, SY + 80 + 2);
    struct Case {
        const char* Name;
        std::vector<int> Allowed;
        std::string Script;
        std::vector<int> Themes;  // asked for, in order
        uint8_t Flags;            // shuffle and repeat afterwards
        bool Effect;              // the volume test effect played
    };
    // Music.Current is 3 in every case, so the list opens on theme 3's line and one Down reaches
    // 5. Three Downs over 2, 3 and 9 stop at the last line, 9. Cases that end in Space after a
    // closing click expect no theme: had the dialog stayed open, Space would have played 3.
    const Case cases[] = {
        {"space plays the playing theme's line", {2, 3, 5}, Space + Esc, {3}, 0, false},
        {"play by its button", {2, 3, 5}, play + Esc, {3}, 0, false},
        {"the list takes the arrows first", {2, 3, 5}, Down + Space + Esc, {5}, 0, false},
        {"only allowed themes are listed", {2, 3, 9}, Down + Down + Down + Space + Esc, {9}, 0, false},
        {"stop fades out", {2, 3, 5}, stop + Esc, {THEME_QUEUE_NONE}, 0, false},
        {"an empty list plays nothing", {}, Space + play + Esc, {}, 0, false},
        {"shuffle", {3}, shuffle + Esc, {}, OPTION_SCORE_SHUFFLE, false},
        {"repeat", {3}, repeat + Esc, {}, OPTION_SCORE_REPEAT, false},
        {"shuffle twice is off", {3}, shuffle + shuffle + Esc, {}, 0, false},
        {"the effects slider plays the test effect", {3}, effects + Esc, {}, 0, true},
        {"OK closes", {3}, Click(SX + 400 - 16 + 20, SY + 260 + 4) + Space, {}, 0, false},
        {"a right click on the dialog closes", {3}, Click(SX + 100, SY + 60, "right") + Space, {}, 0, false},
        {"a left click on the dialog does not", {3}, Click(SX + 100, SY + 60) + Space + Esc, {3}, 0, false},
        {"a click outside closes", {3}, Click(5, 5) + Space, {}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Keys left unread by a case that closed early would otherwise be taken by the next
        // dialog, so the queue is emptied before and after each run. Removing the settings file
        // makes sure that the values read below were written by this case.
        Keyboard::Clear();
        Options = GameOptions();
        std::remove("KORVANE.INI");
        Allow(c.Allowed);
        Music.Current = 3;
        Seen().Themes.clear();
        Seen().Effects.clear();
        Script(c.Script);
        SoundControlsDialog().Process();
        EXPECT_EQ(Seen().Themes, c.Themes);
        EXPECT_EQ(Options.Flags & (OPTION_SCORE_SHUFFLE | OPTION_SCORE_REPEAT), c.Flags);
        EXPECT_EQ(!Seen().Effects.empty() && Seen().Effects.back() == 103, c.Effect);
        if (c.Effect) {
            // Hearing the effect is not enough; the click must also have moved the volume off 224.
            EXPECT_NE(Options.Volume, 224);
        }
        // Closing saves what was set.
        const std::string ini = Ini();
        // The default of -1 tells a key that was not written from one saved as 0.
        EXPECT_EQ(Get_Ini_Int("Options", "IsScoreShuffle", -1, ini.c_str()), (c.Flags & OPTION_SCORE_SHUFFLE) ? 1 : 0);
        EXPECT_EQ(Get_Ini_Int("Options", "Volume", -1, ini.c_str()), Options.Volume);
        Keyboard::Clear();
    }
}

TEST_F(SoundControlsTest, MusicVolumeZeroStopsTheMusicOnClosing)
{
    // Volumes 0 and 1 show that the cut lies exactly at zero: at 1 both the current theme and the
    // queued one are left alone.
    for (const int volume : {0, 1}) {
        Options.ScoreVolume = uint8_t(volume);
        Music.Current = 3;
        Music.Queued = 7;
        Script("press ESC");
        SoundControlsDialog().Process();
        EXPECT_EQ(Music.Current, volume ? 3 : -1) << volume;
        EXPECT_EQ(Music.Queued, volume ? 7 : THEME_QUEUE_NONE) << volume;
    }
}

TEST_F(SoundControlsTest, TrackLinesKeepTheirThemeByteAndTheirBuffer)
{
    // A 300 character name is longer than a line can hold, which forces Append_Track to cut it.
    std::string name(300, 'n');
    dialogtest::Own_Texts()[628] = name;  // theme 0's display name
    testsupport::Install_Texts(dialogtest::Any_Text);
    TrackList list(0, 0, 0, 200, 100, 0x16, nullptr, nullptr);
    list.Append_Track(0, 1);
    list.Append_Track(2, 2);
    ASSERT_EQ(list.Count(), 2);
    const char* first = list.Entry_Text(0);
    // Each line begins with its theme number as a raw byte. For theme 0 that byte equals a string
    // terminator, so the text has to be read from the second byte, and code that measures the line
    // from its start would find it empty.
    EXPECT_EQ(first[0], 0);
    EXPECT_EQ(std::string(first + 1, 10), "Track 1\t3:");
    // 99 bytes after the theme's, the last of them the end.
    EXPECT_EQ(std::strlen(first + 1), size_t(98));
    // The first line counts as selected without any Select_Index call, and its theme 0 is a real
    // answer, not a sign of no selection.
    EXPECT_EQ(list.Selected_Theme(), 0);
    list.Select_Index(1);
    EXPECT_EQ(list.Selected_Theme(), 2);
    EXPECT_EQ(std::string(list.Entry_Text(1) + 1, 8), "Track 2\t");
}

TEST_F(SoundControlsTest, TheDialogIsDrawnByItsLayout)
{
    Allow({2, 3, 5});
    Options.Set_Music_Shuffle(1);
    Watch_Redraw(2, "press ESC");
    SoundControlsDialog().Process();
    Snap_To_Page(Seen().Snapshot);
    Expect_Frame(SX, SY, SW, SH, "sound controls");
    // OK's top edge, 85s + 22 wide.
    EXPECT_EQ(Pixel(SX + 400 - 16 + 3, SY + 260), 14);
    // At scale 2 the button is 85 * 2 + 22 = 192 pixels wide. Probes 3 pixels inside the right end
    // and 2 pixels past it pin that width.
    EXPECT_EQ(Pixel(SX + 400 - 16 + 192 - 3, SY + 260), 14);
    EXPECT_NE(Pixel(SX + 400 - 16 + 192 + 2, SY + 260), 14);
    // The stop and play shapes of the art, their first pixel at the corner.
    EXPECT_EQ(Pixel(SX + 10, SY + 258), 32);
    EXPECT_EQ(Pixel(SX + 46, SY + 258), 32);
    // The playing theme's line is selected: its highlight fill under the list's top.
    EXPECT_GT(Count_Of(SX + 2, SY + 108, 400, 40, 140), 0);
    Capture("sound-controls.png");
    Expect_Redrawn("sound controls");
}

}  // namespace
