/*
 * Runs the global Music player on a headless sound device with a clock the tests move by hand.
 * Before each test the sound set's SCORES.MIX is registered and a fresh player scans it, so the
 * archive has to exist before Scan. The tests then either ask for picks directly or request songs
 * and step through frames, noting which themes start. SpecialFlags, ScenarioNumber and GameType
 * decide what is allowed, so the tests write them directly and the fixture puts them back.
 */
#include "code/shell/theme.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "code/shell/globals.h"
#include "code/shell/pending.h"
#include "code/shell/options.h"
#include "library/gamefile.h"
#include "library/globals.h"
#include "library/mix.h"
#include "library/random.h"
#include "library/sound/sound.h"
#include "platform/config.h"
#include "platform/timer.h"
#include "tests/support/tempdir.h"
#include "tools/sound_set.h"
#include "tests/support/texts.h"

namespace {

// The sound system on the recording device and SCORES.MIX of the sound set:
// themes 2 and 3 (normal), 28 (from mission 5, under the hidden switch, with
// a .VAR) and 34 (the score screens').
class Themes : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SCORES.MIX is opened below by its bare name, so the current directory must already be
        // the temporary one. A failed ASSERT here skips the test body, but TearDown still runs.
        ASSERT_TRUE(Here.Entered());
        platform::Mutable_Config().Audio = platform::AudioBackend::Headless;
        platform::Mutable_Config().ManualClock = true;
        platform::Reset_Headless_Audio();
        GameInFocus = 1;
        Defer_Stream_Reads = 0;
        ASSERT_EQ(Sound_Init(nullptr, 16, 0, 22050), 1);
        std::string error;
        ASSERT_TRUE(Write_Sound_Set(Dir.Path(), error)) << error;
        Scores = new MixArchive("SCORES.MIX");
        OldFlags = SpecialFlags;
        OldScenario = ScenarioNumber;
        OldType = GameType;
        SpecialFlags = 0;
        ScenarioNumber = 1;
        GameType = 0;
        // A new player drops whatever the previous test left in this global. Scan comes after it,
        // because a fresh player has not yet looked for its themes.
        Music = ThemePlayer();
        Music.Scan();
    }
    void TearDown() override
    {
        // The music stops while the sound system is still up, and the archive goes only after
        // Sound_End.
        Music.Stop();
        Music = ThemePlayer();
        Sound_End();
        // Tests that remove the archive themselves set Scores to null, so this never frees it
        // twice.
        delete Scores;
        for (int i = 0; i < FILE_TABLE_SIZE; ++i) FileTable[i].Close();
        platform::Reset_Headless_Audio();
        platform::Mutable_Config().ManualClock = false;
        SpecialFlags = OldFlags;
        ScenarioNumber = OldScenario;
        GameType = OldType;
    }
    // The picks in order from theme, count of them.
    static std::vector<int> Picks(int theme, int count)
    {
        std::vector<int> seen;
        // Each pick becomes the current theme for the next one, so the list shows the whole walk:
        // from -1 with themes 2 and 3 it reads 2, 3, 2, 3.
        for (int i = 0; i < count; ++i) seen.push_back(theme = Music.Pick_Next_Song(theme));
        return seen;
    }
    // Frames of 15 ms with the music's update, noting each theme started.
    static std::vector<int> Played(int milliseconds)
    {
        std::vector<int> seen;
        for (int t = 0; t < milliseconds; t += 15) {
            // A start is a change from silent to playing across one Update, so a theme is noted
            // once however many frames it lasts. A call with 100 runs seven frames, from 0 to 90
            // ms.
            const bool before = Music.Still_Playing();
            Music.Update();
            if (!before && Music.Still_Playing()) seen.push_back(Music.Current);
            platform::Advance_Clock(15);
        }
        return seen;
    }

    // Dir must stand before Here, which takes its path. Members are destroyed in reverse, so the
    // current directory is left before the folder goes.
    testsupport::TempDir Dir;
    testsupport::CurrentDir Here{Dir.Path()};
    MixArchive* Scores = nullptr;
    uint32_t OldFlags = 0;
    int32_t OldScenario = 0;
    uint8_t OldType = 0;
};

TEST_F(Themes, TheOrderWalksTheAllowedThemesAndRepeatKeepsTheCurrent)
{
    struct Case {
        uint32_t Flags;
        int32_t Scenario;
        uint8_t Game;
        std::vector<int> Expected;
    } cases[] = {
        {0, 1, 0, {2, 3, 2, 3}},
        // 28 under the hidden switch from mission 5; 34 never by choice.
        {0x2000000, 5, 0, {2, 3, 28, 2}},
        {0x2000000, 4, 0, {2, 3, 2, 3}},
        // A network game has no mission to wait for.
        {0x2000000, 1, 3, {2, 3, 28, 2}},
    };
    for (const Case& c : cases) {
        SpecialFlags = c.Flags;
        ScenarioNumber = c.Scenario;
        GameType = c.Game;
        // -1 means no current theme, so the first pick is the lowest allowed one. In the second
        // case the walk goes 2, 3, 28 and wraps to 2, passing over 34.
        EXPECT_EQ(Picks(-1, 4), c.Expected) << c.Flags << " " << c.Scenario;
        EXPECT_FALSE(Music.Is_Allowed(34));
    }
    // A theme past the table counts as none.
    EXPECT_EQ(Music.Pick_Next_Song(40), 2);
    EXPECT_FALSE(Music.Is_Allowed(40));
    // Repeating themes and the repeat option keep the current one.
    EXPECT_EQ(Music.Pick_Next_Song(34), 34);
    Options.Set_Music_Repeat(1);
    EXPECT_EQ(Picks(3, 2), (std::vector<int>{3, 3}));
    // With no current theme there is nothing to repeat, and the pick falls back to the first
    // allowed theme.
    EXPECT_EQ(Music.Pick_Next_Song(-1), 2);
}

TEST_F(Themes, TheShuffleDrawsItsOwnNumbersAmongTheAllowedOthers)
{
    SpecialFlags = 0x2000000;
    ScenarioNumber = 5;
    Options.Set_Music_Shuffle(1);
    Seed_Runtime_Random(77);
    // The state of the shared generator is compared after the draws: a shuffle that took numbers
    // from it would shift every later user of that sequence.
    const uint32_t shared = Runtime_Random_State();
    std::set<int> drawn;
    int theme = 2;
    // Forty draws make it practically certain that all three allowed themes turn up, including 2,
    // which is not in the set at the start.
    for (int i = 0; i < 40; ++i) {
        const int next = Music.Pick_Next_Song(theme);
        EXPECT_NE(next, theme);
        EXPECT_TRUE(Music.Is_Allowed(next)) << next;
        drawn.insert(theme = next);
    }
    EXPECT_EQ(drawn, (std::set<int>{2, 3, 28}));
    EXPECT_EQ(Runtime_Random_State(), shared);
}

TEST_F(Themes, WithNoAllowedThemeThePickIsNoneWithoutLooping)
{
    delete Scores;
    Scores = nullptr;
    Music.Scan();
    EXPECT_EQ(Music.Pick_Next_Song(-1), -1);
    EXPECT_EQ(Music.Pick_Next_Song(2), -1);
    Options.Set_Music_Shuffle(1);
    EXPECT_EQ(Music.Pick_Next_Song(2), -1);
}

TEST_F(Themes, AThemeEndsWhenTheDeviceSaysSoAndTheNextStarts)
{
    Music.Request_Song(3);
    EXPECT_EQ(Music.Queued, 3);
    // A second request waits behind the first.
    Music.Request_Song(2);
    EXPECT_EQ(Music.Queued, 3);
    // With only 2 and 3 allowed, the pick after 3 wraps to 2 and then goes on to 3.
    const std::vector<int> order = Played(3000);
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 3), (std::vector<int>{3, 2, 3}));
    EXPECT_EQ(Music.Queued, THEME_QUEUE_PICK);
    // The variant under the hidden switch.
    SpecialFlags = 0x2000000;
    EXPECT_STREQ(ThemePlayer::File_Name(28), "HEART.VAR");
    EXPECT_STREQ(ThemePlayer::File_Name(14), "AOI.AUD");
    SpecialFlags = 0;
    EXPECT_STREQ(ThemePlayer::File_Name(28), "HEART.AUD");
    // Repeat: the one playing again.
    Options.Set_Music_Repeat(1);
    // Repeat holds on to whatever is current now. The set comparison below lets it restart any
    // number of times but admits no other theme.
    const int now = Music.Current;
    const std::vector<int> again = Played(2500);
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(std::set<int>(again.begin(), again.end()), std::set<int>{now});
    // -1 fades it out for good.
    Music.Request_Song(-1);
    EXPECT_EQ(Music.Queued, THEME_QUEUE_NONE);
    // Played notes only starts, so the empty list shows that nothing new began; the check after it
    // shows that the old theme fell silent as well.
    EXPECT_EQ(Played(3000), (std::vector<int>{}));
    EXPECT_FALSE(Music.Still_Playing());
}

TEST_F(Themes, MusicVolumeZeroTakesOnlyTheFadeOut)
{
    Music.Request_Song(2);
    Played(100);
    ASSERT_TRUE(Music.Still_Playing());
    Options.ScoreVolume = 0;
    Music.Request_Song(3);
    EXPECT_EQ(Music.Queued, THEME_QUEUE_PICK);
    // At volume zero a start is refused by handing back the stream already running, and theme 2
    // stays current.
    EXPECT_EQ(Music.Start_Song(3), Music.Stream);
    EXPECT_EQ(Music.Current, 2);
    Music.Request_Song(-1);
    EXPECT_EQ(Music.Queued, THEME_QUEUE_NONE);
    EXPECT_EQ(Played(3000), (std::vector<int>{}));
    EXPECT_FALSE(Music.Still_Playing());
}

TEST_F(Themes, WithoutTheMusicArchiveEveryRequestIsIgnored)
{
    // Scan is not called again, so the player still knows the themes found in SetUp. The refusals
    // have to come from the missing archive.
    delete Scores;
    Scores = nullptr;
    EXPECT_FALSE(ThemePlayer::Can_Play());
    Music.Request_Song(2);
    EXPECT_EQ(Music.Queued, THEME_QUEUE_NONE);
    EXPECT_EQ(Music.Start_Song(2), -1);
    EXPECT_EQ(Played(500), (std::vector<int>{}));
}

TEST_F(Themes, NamesAndLengths)
{
    // Every text but 209 reads "Air", so that name finds the first theme, 0. "ctoi" lies inside
    // "Victoire" and shows that part of a title is enough, while "heart" shows that case does not
    // matter.
    testsupport::Install_Texts([](int number) { return number == 209 ? "Victoire" : "Air"; });
    struct Case {
        const char* Text;
        int Theme;
    } cases[] = {{"heart", 28}, {"VALKYRIE", 36}, {"ctoi", 34}, {"Air", 0}, {"", 255}, {nullptr, 255}, {"zzz", 255}};
    for (const Case& c : cases) EXPECT_EQ(ThemePlayer::By_Name(c.Text), c.Theme) << (c.Text ? c.Text : "null");
    EXPECT_STREQ(ThemePlayer::Base_Name(-1), "No theme");
    EXPECT_EQ(ThemePlayer::Display_Name_Id(-1), nullptr);
    EXPECT_EQ(ThemePlayer::Track_Length(36), 306);
    EXPECT_EQ(ThemePlayer::Track_Length(37), 0);
}

}  // namespace
