/*
 * Runs both campaign endings on the headless front end and checks which movies play, in what order
 * and with which palette on the screen. The score screen's hook writes into the same list as the
 * movies' marks, so one comparison covers the whole sequence. Input is scripted before an ending
 * is called, because the call returns only when the ending is over; what happens in between is
 * seen through the fixture's EachTick hook.
 */
#include "code/shell/ending.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "code/shell/globals.h"
#include "code/shell/pending.h"
#include "code/world/building.h"
#include "library/video/palette.h"
#include "tests/code/shell/frontend_fixture.h"
#include "tools/picture_writer.h"
#include "tools/side_art.h"

namespace {

using frontendtest::FrontEndTest;

using Strings = std::vector<std::string>;

// The bytes run 3, 10, 17 and so on, wrapping from 59 to 2 at i = 9, so they stay within the
// palette's six bits. The pattern differs from the one SetUp puts in GamePalette, which lets a
// comparison of all 768 bytes tell the two apart.
std::vector<uint8_t> Attract_Palette()
{
    std::vector<uint8_t> palette(768);
    for (int i = 0; i < 768; ++i) palette[size_t(i)] = uint8_t((i * 7 + 3) % 64);
    return palette;
}

class Ending : public FrontEndTest {
protected:
    void SetUp() override
    {
        FrontEndTest::SetUp();
        FrontEnd.Score_Screen = [] { Movies().push_back("score"); };
        const std::vector<uint8_t> pixels(320 * 200, 9), palette = Attract_Palette();
        std::vector<uint8_t> file;
        ASSERT_TRUE(Make_Compressed_Picture(pixels.data(), pixels.size(), palette.data(), true, file));
        Dir.Write("ATTRACT3.CPS", file);
        // Colours from 0 to 60 and round again, so a screen that falls back on the game's palette
        // can be told from one left black.
        for (int i = 0; i < 768; ++i) GamePalette[i] = uint8_t(i % 61);
    }
    void TearDown() override
    {
        TempleNuked = false;
        std::memset(GamePalette, 0, sizeof GamePalette);
        FrontEndTest::TearDown();
    }
    // The VUD ending with the clicks given, once its opening speech is over.
    void Run_Vud(const std::string& clicks, const std::string& early = "")
    {
        // Both lists are static and would still hold the case before.
        Movies().clear();
        Ticks().clear();
        ASSERT_TRUE(platform::Headless_Input((early + "wait 1500\n" + clicks).c_str()));
        VUD_Campaign_End();
        // Input the ending left unread would otherwise reach the next case.
        Keyboard::Clear();
        platform::Reset_Window_State();
    }
};

std::string Click(int32_t x, int32_t y) { return "click " + std::to_string(x) + " " + std::to_string(y) + "\n"; }

TEST_F(Ending, TheGoodGuyMoviesFollowTheTemplesFall)
{
    struct Case {
        bool Nuked, Trailer;
        Strings Order;
    } cases[] = {
        {false, true, {"ZUZFINA", "score", "ZUZEND1", "TRAILER", "HX2TEASE"}},
        {true, true, {"ZUZFINB", "score", "ZUZEND2", "TRAILER", "HX2TEASE"}},
        {false, false, {"ZUZFINA", "score", "ZUZEND1", "HX2TEASE"}},
        {true, false, {"ZUZFINB", "score", "ZUZEND2", "HX2TEASE"}},
    };
    for (const Case& c : cases) {
        // Writing the art anew brings back the TRAILER.VQA that an earlier case removed.
        Write_Art();
        if (!c.Trailer) Remove("TRAILER.VQA");
        TempleNuked = c.Nuked;
        Movies().clear();
        ZUZ_Campaign_End();
        EXPECT_EQ(Movies(), c.Order) << c.Nuked << c.Trailer;
    }
}

// The 640 by 400 screen splits at x 320 and y 200: 319,199 is still the upper left, VUDEND2, and
// 320,200 already the lower right, VUDEND4. Rows 44 and 354 are the first and last that count.
TEST_F(Ending, TheBadGuyTargetIsTheQuadrantClicked)
{
    Write_Art();
    struct Case {
        std::string Clicks;
        const char* Movie;
    } cases[] = {
        {Click(100, 100), "VUDEND2"}, {Click(100, 300), "VUDEND3"}, {Click(500, 300), "VUDEND4"},
        {Click(500, 100), "VUDEND1"}, {Click(319, 199), "VUDEND2"}, {Click(320, 200), "VUDEND4"},
        {Click(100, 44), "VUDEND2"},  {Click(100, 354), "VUDEND3"},
        // Rows 43 and 355 are outside the map: the next click decides.
        {Click(100, 43) + Click(500, 300), "VUDEND4"}, {Click(100, 355) + Click(500, 300), "VUDEND4"},
        // A right click is no choice.
        {"click 100 100 right\n" + Click(100, 300), "VUDEND3"},
    };
    for (const Case& c : cases) {
        Run_Vud(c.Clicks);
        const Strings order = {"score", "VUDFINAL", c.Movie, "TRAILER", "HX2TEASE"};
        EXPECT_EQ(Movies(), order) << c.Clicks;
        EXPECT_TRUE(Samples_Stopped()) << c.Clicks;
    }
    // Clicks during the speech are thrown away, not kept for after it.
    Run_Vud(Click(500, 300), "wait 200\n" + Click(100, 100));
    // The early click at 100,100 would have given VUDEND2.
    EXPECT_EQ(Movies(), (Strings{"score", "VUDFINAL", "VUDEND4", "TRAILER", "HX2TEASE"}));
}

// Counts the ticks whose whole palette equals the picture's, so the steps of a fade add nothing.
// At 60 ticks a second, 180 are three seconds; two more are allowed.
TEST_F(Ending, TheStillLasts180TicksWhateverKeysArePressed)
{
    Write_Art();
    Remove("TRAILER.VQA");
    static const std::vector<uint8_t> still = Attract_Palette();
    static int32_t shown;
    // Set apart from the declaration, since a static is initialised once while the test may be
    // repeated in one process.
    shown = 0;
    EachTick = [](FrontEndTest&) { shown += std::memcmp(CurrentPalette, still.data(), 768) == 0; };
    std::string keys;
    for (int i = 0; i < 40; ++i) keys += "wait 50\npress A\npress RETURN\npress ESC\n";
    ASSERT_TRUE(platform::Headless_Input(keys.c_str()));
    ZUZ_Campaign_End();
    EXPECT_GE(shown, 180);
    EXPECT_LE(shown, 182);
}

// SATSEL.PAL counts only with all 768 bytes, then comes the palette inside SATSEL.CPS, then
// GamePalette. A file of 100 bytes is passed over, so the second case gets the game's colours and
// the last the picture's.
TEST_F(Ending, TheTargetMapTakesAWholePaletteFileElseThePicturesElseTheGames)
{
    struct Case {
        int32_t PaletteBytes;
        bool PictureHasPalette;
        std::vector<uint8_t> Expected;
    } cases[] = {
        {768, false, Satsel_Palette()},
        {100, false, std::vector<uint8_t>(GamePalette, GamePalette + 768)},
        {0, false, std::vector<uint8_t>(GamePalette, GamePalette + 768)},
        {100, true, Satsel_Palette()},
    };
    for (const Case& c : cases) {
        SideArtOptions options;
        options.PaletteBytes = c.PaletteBytes;
        Write_Art(options);
        if (c.PaletteBytes == 0) Remove("SATSEL.PAL");
        if (c.PictureHasPalette) {
            // The picture's own palette, told apart from the file's by its last colour.
            std::vector<uint8_t> file;
            ASSERT_TRUE(Make_Satsel_Picture(true, file));
            Dir.Write("SATSEL.CPS", file);
        }
        static std::vector<uint8_t> installed;
        // Being static it keeps the last case's palette, and the hook fills it only when empty.
        installed.clear();
        EachTick = [](FrontEndTest&) {
            // EachTick runs after the tick is stored, so back() is the current one. The palette is
            // taken on the first tick that plays VOSKFIN3.AUD.
            if (installed.empty() && Ticks().back().Playing.count("VOSKFIN3.AUD")) {
                installed.assign(CurrentPalette, CurrentPalette + 768);
            }
        };
        Run_Vud(Click(100, 100));
        EXPECT_EQ(installed, c.Expected) << c.PaletteBytes << c.PictureHasPalette;
    }
}

}  // namespace
