#include "code/shell/pickside.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "code/shell/globals.h"
#include "code/shell/movie.h"
#include "tests/code/shell/frontend_fixture.h"
#include "tools/side_art.h"

namespace {

using frontendtest::FrontEndTest;

class PickSide : public FrontEndTest {
protected:
    // Runs the screen with the clicks given, after its set-up has emptied the key queue.
    void Run(const std::string& clicks)
    {
        ASSERT_TRUE(platform::Headless_Input(("wait 300\n" + clicks).c_str()));
        Pick_Side_Screen();
    }
    // The CHOOSE frame each tick showed; -1 for none of its colours.
    static std::vector<int32_t> Frames_Shown()
    {
        std::vector<int32_t> frames;
        for (const frontendtest::Tick& tick : Ticks()) {
            const int32_t frame = tick.Shown - Choose_Colour(0);
            frames.push_back(frame >= 0 && frame < CHOOSE_FRAMES ? frame : -1);
        }
        return frames;
    }
};

std::string Click(int32_t x, int32_t y) { return "click " + std::to_string(x) + " " + std::to_string(y) + "\n"; }

TEST_F(PickSide, EachHalfChoosesItsSideAndTheGapsAndEdgesChooseNothing)
{
    Write_Art();
    struct Case {
        int32_t X, Y;
        int Side;  // -1 none
    } cases[] = {
        {37, 200, 0},  {295, 200, 0}, {36, 200, -1},  {296, 200, -1}, {320, 200, -1}, {321, 200, 1},
        {599, 200, 1}, {600, 200, -1}, {150, 97, 0},  {150, 96, -1},  {450, 299, 1},  {450, 300, -1},
    };
    for (const Case& c : cases) {
        // The second click, on the other half, is ignored after a choice and chooses after none.
        const int follow = c.X < 308 ? 1 : 0;
        Ticks().clear();
        ChosenHouse = HOUSE_NONE;
        ScenarioSide = 9;
        Run(Click(c.X, c.Y) + "wait 200\n" + Click(follow ? 450 : 150, 200));
        const int side = c.Side >= 0 ? c.Side : follow;
        const std::string label = std::to_string(c.X) + "," + std::to_string(c.Y);
        EXPECT_EQ(ChosenHouse, side ? HOUSE_BADGUY : HOUSE_GOODGUY) << label;
        EXPECT_EQ(ScenarioSide, side) << label;
        EXPECT_EQ(Ever_Played("ZUZ_SLC3.AUD"), side == 0) << label;
        EXPECT_EQ(Ever_Played("VUD_SLC3.AUD"), side == 1) << label;
        Keyboard::Clear();
    }
}

TEST_F(PickSide, TheScreenLeavesWhenTheSidesFrameComesBackAfterItsSpeech)
{
    Write_Art();
    for (int side : {0, 1}) {
        Ticks().clear();
        Run(Click(side ? 450 : 150, 200));
        const char* speech = side ? "VUD_SLC3.AUD" : "ZUZ_SLC3.AUD";
        const std::vector<int32_t> frames = Frames_Shown();
        ASSERT_FALSE(frames.empty());
        // Each pass shows a frame for three ticks; the index had reached the stop frame
        // after the last one shown, and no earlier pass with that index came after the speech.
        size_t last = frames.size();
        while (last > 0 && frames[last - 1] < 0) --last;
        ASSERT_GT(last, 0u);
        const int32_t stop = side ? 14 : 0;
        EXPECT_EQ((frames[last - 1] + 1) % CHOOSE_FRAMES, stop) << side;
        size_t speech_end = 0;
        for (size_t i = 0; i < Ticks().size(); ++i) {
            if (Ticks()[i].Playing.count(speech)) speech_end = i + 1;
        }
        ASSERT_GT(speech_end, 0u) << side;
        EXPECT_LT(speech_end, last) << side;
        // At most one loop of the animation after the speech.
        EXPECT_LE(last - speech_end, size_t(3 * CHOOSE_FRAMES + 3)) << side;
        // The preview of the side follows.
        ASSERT_FALSE(Movies().empty());
        EXPECT_EQ(Movies().back(), side ? "VUD1PRE" : "ZUZ1");
        Movies().clear();
    }
}

TEST_F(PickSide, AShortOrMissingAnimationStillLeavesOnceTheSpeechEnds)
{
    for (bool missing : {false, true}) {
        SideArtOptions options;
        options.ChooseFrames = 5;
        Write_Art(options);
        if (missing) Remove("CHOOSE.QSA");
        for (int side : {0, 1}) {
            Ticks().clear();
            Run(Click(side ? 450 : 150, 200));
            EXPECT_EQ(ScenarioSide, side) << missing;
            // Within a pass of the speech's end.
            size_t speech_end = 0;
            const char* speech = side ? "VUD_SLC3.AUD" : "ZUZ_SLC3.AUD";
            for (size_t i = 0; i < Ticks().size(); ++i) {
                if (Ticks()[i].Playing.count(speech)) speech_end = i + 1;
            }
            EXPECT_GT(speech_end, 0u);
            EXPECT_LE(Ticks().size(), speech_end + 3 * 6 + 10) << missing << " " << side;
        }
    }
}

TEST_F(PickSide, TheStruggleSoundRestartsEvery63Ticks)
{
    Write_Art();
    // The struggle sound lasts longer than its period, so only the countdown restarts it.
    Run("wait 4000\n" + Click(150, 200));
    const std::vector<size_t> starts = Starts("STRUGGLE.AUD");
    ASSERT_GE(starts.size(), 4u);
    for (size_t i = 2; i < starts.size(); ++i) {
        EXPECT_EQ(Ticks()[starts[i]].Time - Ticks()[starts[i - 1]].Time, 63) << i;
    }
    // It was still playing when the screen freed it.
    EXPECT_TRUE(Ticks().back().Playing.count("STRUGGLE.AUD"));
    EXPECT_TRUE(Samples_Stopped());
}

TEST_F(PickSide, TheGoodGuyPreviewTakesTheTablesAfterTheBadGuyOnes)
{
    Write_Art();
    Run(Click(150, 200));
    ASSERT_EQ(Movies(), std::vector<std::string>{"ZUZ1"});
    // The table installed with the preview's palette is ZUZ1.VQP's, not the first one loaded.
    std::vector<uint8_t> vqa, vqp;
    std::string error;
    const std::vector<std::string>& names = Side_Movie_Names();
    const int32_t zuz = int32_t(std::find(names.begin(), names.end(), "ZUZ1") - names.begin());
    ASSERT_TRUE(Make_Card_Movie(Movie_Mark(zuz), vqa, vqp, error)) << error;
    const uint8_t* row = vqp.data() + 4;
    bool same = true;
    for (int r = 0; r < 256; row += ++r) {
        for (int c = 0; c <= r; ++c) same = same && ColorPairTable[r * 256 + c] == row[c];
    }
    EXPECT_TRUE(same);
    EXPECT_EQ(Movie_Palette_Table_Count(), 0);
}

TEST_F(PickSide, TheIntroPlaysFirstWhenItIsDueAndMayBeCutShortAfter)
{
    Write_Art();
    SpecialFlags = 1u << 7;
    MovieEscapeAllowed = 0;
    Run(Click(450, 200));
    EXPECT_EQ(Movies(), (std::vector<std::string>{"INTRO2", "VUD1PRE"}));
    EXPECT_EQ(MovieEscapeAllowed, 1);
    EXPECT_TRUE(MovieNoFadeOnce);
}

}  // namespace
