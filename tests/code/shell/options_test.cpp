/*
 * Checks how the game options are read from KORVANE.INI, held within their ranges, applied and
 * written back. Most tests work on the global Options object and on a file in the test's own
 * directory, since the read and write calls take no path. Setting the brightness also changes the
 * global palettes, so the fixture saves them before each test and puts them back after it.
 */
#include "code/shell/options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>

#include "code/shell/globals.h"
#include "tests/support/tempdir.h"

namespace {

class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must hold before anything is written: the settings file is found by its bare name, so
        // the working directory decides which file is touched.
        ASSERT_TRUE(Dir.Entered());
        std::copy(std::begin(GamePalette), std::end(GamePalette), Game);
        std::copy(std::begin(UnadjustedPalette), std::end(UnadjustedPalette), Unadjusted);
        Slow = SlowPalette;
    }
    void TearDown() override
    {
        std::copy(std::begin(Game), std::end(Game), GamePalette);
        std::copy(std::begin(Unadjusted), std::end(Unadjusted), UnadjustedPalette);
        SlowPalette = Slow;
    }
    // What a fresh object reads from the text.
    static GameOptions Read(const testsupport::WorkingDir& dir, const std::string& text)
    {
        // Overwrites the file, then puts a fresh object in the global so that no value from an
        // earlier read can hide a missing key. The caller gets a copy, but SlowPalette is a
        // separate global and changes as well.
        dir.Write("KORVANE.INI", text);
        Options = GameOptions();
        Options.Read_Settings();
        return Options;
    }

    testsupport::WorkingDir Dir;
    uint8_t Game[768];
    uint8_t Unadjusted[768];
    int32_t Slow = 1;
};

TEST_F(OptionsTest, MissingKeysTakeTheReadDefaultsAndNoFileReadsNothing)
{
    // With no file the object keeps what it held, 224 and 144. A file that merely lacks a value
    // gives other numbers, 160 and 255 below, so the two cases must stay apart.
    Options.Read_Settings();
    EXPECT_EQ(Options.Volume, 224);
    EXPECT_EQ(Options.ScoreVolume, 144);
    EXPECT_TRUE(Options.Is_Death_Announce());

    const GameOptions read = Read(Dir, "[Options]\r\nVolume=\r\nSlowPalette=0\r\n");
    EXPECT_EQ(read.GameSpeed, 4);
    EXPECT_EQ(read.ScrollRate, 4);
    EXPECT_EQ(read.Volume, 160);
    EXPECT_EQ(read.ScoreVolume, 255);
    EXPECT_EQ(read.Get_Brightness(), 128);
    EXPECT_TRUE(read.Is_Auto_Scroll());
    EXPECT_FALSE(read.Is_Death_Announce());
    EXPECT_FALSE(read.Is_Score_Repeat() || read.Is_Score_Shuffle() || read.Is_Free_Scrolling());
    EXPECT_EQ(SlowPalette, 0);
}

TEST_F(OptionsTest, ValuesOutsideTheirRangesAreBroughtToTheNearestEnd)
{
    // Each row pushes all six values past one end. Speed and scroll rate run from 0 to 7,
    // brightness and contrast from 64 to 192, colour and tint from 0 to 255.
    const struct {
        const char* Line;
        int GameSpeed, ScrollRate, Brightness, Contrast, Color, Tint;
    } cases[] = {
        {"GameSpeed=99\r\nScrollRate=99\r\nBrightness=1000\r\nContrast=9999\r\nColor=300\r\nTint=256\r\n", 7, 7, 192,
         192, 255, 255},
        {"GameSpeed=-1\r\nScrollRate=-1\r\nBrightness=-50\r\nContrast=-1\r\nColor=-3\r\nTint=-300\r\n", 0, 0, 64, 64, 0,
         0},
    };
    for (const auto& c : cases) {
        const GameOptions read = Read(Dir, std::string("[Options]\r\n") + c.Line);
        EXPECT_EQ(read.GameSpeed, c.GameSpeed) << c.Line;
        EXPECT_EQ(read.ScrollRate, c.ScrollRate) << c.Line;
        EXPECT_EQ(read.Brightness, c.Brightness) << c.Line;
        EXPECT_EQ(read.Contrast, c.Contrast) << c.Line;
        EXPECT_EQ(read.Color, c.Color) << c.Line;
        EXPECT_EQ(read.Tint, c.Tint) << c.Line;
    }
    GameOptions options;
    options.Set_Game_Speed(12);
    options.Set_Scroll_Rate(-4);
    EXPECT_EQ(options.GameSpeed, 7);
    EXPECT_EQ(options.ScrollRate, 0);
    options.Set_Effects_Volume(-5, false);
    EXPECT_EQ(options.Volume, 0);
    options.Set_Effects_Volume(300, false);
    EXPECT_EQ(options.Volume, 255);
    // At volume 255 an input of 255 loses one and gives 254. The large input, 1048576, is held at
    // 65535, the top of 16 bits.
    EXPECT_EQ(options.Scale_Volume(255), 254);
    EXPECT_EQ(options.Scale_Volume(1 << 20), 65535);
}

TEST_F(OptionsTest, BrightnessSurvivesSaveAndLoad)
{
    Dir.Write("KORVANE.INI", "");
    Options.Set_Brightness(255);
    EXPECT_EQ(Options.Brightness, 192);
    ASSERT_TRUE(Options.Write_Settings());
    // The file uses another scale than the object. The numbers fit (value - 64) * 2: 192 is
    // written as 256, while 128 is written as 128.
    EXPECT_NE(Dir.Read("KORVANE.INI").find("Brightness=256\r\n"), std::string::npos);
    Options = GameOptions();
    Options.Read_Settings();
    EXPECT_EQ(Options.Brightness, 192);

    Options = GameOptions();
    // Repeats the round trip because a small mismatch between the scales for saving and loading
    // would add up with each cycle; 128 must come back as 128.
    for (int cycle = 0; cycle < 3; ++cycle) {
        ASSERT_TRUE(Options.Write_Settings());
        Options.Read_Settings();
    }
    EXPECT_EQ(Options.Brightness, 128);
    EXPECT_EQ(Options.Contrast, 128);
}

TEST_F(OptionsTest, DelaysScaleByTheGameSpeed)
{
    // Delays of 5 and 10 fit delay * 8 / (speed + 1): 10 at speed 4 is 80 / 5 = 16. Smaller ones
    // do not follow it: 4 at speed 0 gives 7, not 32, and 4 at speed 7 gives 2.
    const struct {
        int Speed, Delay, Scaled;
    } cases[] = {
        {4, 10, 16}, {0, 3, 5}, {0, 0, 0}, {7, 1, 1}, {0, 1, 2}, {7, 4, 2}, {0, 4, 7}, {7, 5, 5}, {0, 10, 80},
    };
    for (const auto& c : cases) {
        GameOptions options;
        options.Set_Game_Speed(c.Speed);
        EXPECT_EQ(options.Scale_Delay_For_Speed(c.Delay), c.Scaled) << c.Speed << " " << c.Delay;
    }
}

TEST_F(OptionsTest, TheLastColourIsNeverAdjusted)
{
    // The three channels are 40, 41 and 42 in every colour, so entries 765 to 767, the last
    // colour, must still read 40 to 42 after the change.
    for (int i = 0; i < 768; ++i) UnadjustedPalette[i] = uint8_t(40 + i % 3);
    Options.Set_Brightness(0);
    EXPECT_LT(GamePalette[0], UnadjustedPalette[0]);
    EXPECT_EQ(GamePalette[765], 40);
    EXPECT_EQ(GamePalette[767], 42);
    Options.Set_Brightness(255);
    EXPECT_GT(GamePalette[0], UnadjustedPalette[0]);
}

TEST_F(OptionsTest, AWriteKeepsTheOtherLinesAndTheFilesLetterCase)
{
    // The name is in lower case on purpose: the write has to find this file and keep its name, not
    // make a second one in capitals.
    Dir.Write("korvane.ini",
              "[Intro]\r\nPlayIntro=No\r\n[Options]\r\nResolution=1\r\nGameSpeed=2\r\n[MultiPlayer]\r\n"
              "Handle=Joueur\r\n");
    Options.Set_Game_Speed(6);
    ASSERT_TRUE(Options.Write_Settings());
    const std::string text = Dir.Read("korvane.ini");
    // Searching backwards from position 0 matches only at the very start. A key the file lacked,
    // FreeScrolling, goes in right below the section's heading, while GameSpeed is replaced where
    // it stood.
    EXPECT_EQ(text.rfind("[Intro]\r\nPlayIntro=No\r\n[Options]\r\nFreeScrolling=0\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("\r\nResolution=1\r\nGameSpeed=6\r\n[MultiPlayer]\r\nHandle=Joueur\r\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("\r\nBrightness=128\r\n"), std::string::npos) << text;
    EXPECT_FALSE(Dir.Exists("KORVANE.INI"));
    // One entry in the directory shows that the write left no helper file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir.Path()), {}), 1);
}

TEST_F(OptionsTest, AFailedWriteLeavesTheOldFile)
{
    const std::string old = "[Options]\r\nGameSpeed=2\r\n";
    Dir.Write("KORVANE.INI", old);
    // Nothing can be made under the name written beside it.
    std::filesystem::create_directories(Dir.Path("KORVANE.INI.NEW/busy"));
    Options.Set_Game_Speed(6);
    // The failure has to be reported, and the old text must survive whole, with speed 2 and not 6.
    EXPECT_FALSE(Options.Write_Settings());
    EXPECT_EQ(Dir.Read("KORVANE.INI"), old);
}

TEST_F(OptionsTest, ALinkStaysALink)
{
    std::filesystem::create_directories(Dir.Path("real"));
    Dir.Write("real/settings.ini", "[Options]\r\nGameSpeed=2\r\n");
    // The target is relative, so it is resolved from the directory that holds the link. The new
    // text has to reach the real file; putting a new file in place of the link's name would break
    // the link.
    std::filesystem::create_symlink("real/settings.ini", Dir.Path("KORVANE.INI"));
    Options.Set_Game_Speed(5);
    ASSERT_TRUE(Options.Write_Settings());
    EXPECT_TRUE(std::filesystem::is_symlink(Dir.Path("KORVANE.INI")));
    EXPECT_NE(Dir.Read("real/settings.ini").find("GameSpeed=5\r\n"), std::string::npos);
}

}  // namespace
