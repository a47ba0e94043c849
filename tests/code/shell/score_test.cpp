/*
 * Checks the score calculation on plain numbers, the gathering of the house counters, and the
 * whole score screen played without a person. Show_Score_Screen runs to its end in one call, so
 * the tests steer it from inside: the call-back hook and the text and counter watches write what
 * they see into the ScreenRun that Current points at, and the call back also supplies the keys. A
 * test sets the houses and switches first, calls the screen, then reads that record and
 * HALLFAME.DAT. The state is global, so SetUp and TearDown must stay matched.
 */
#include "tests/support/texts.h"
#include "code/shell/score.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "code/interface/printer.h"
#include "code/shell/globals.h"
#include "code/shell/hallfame.h"
#include "code/shell/pending.h"
#include "code/shell/scoreanim.h"
#include "code/shell/tallies.h"
#include "code/world/house.h"
#include "code/world/scenario.h"
#include "library/file.h"
#include "library/globals.h"
#include "library/heap.h"
#include "library/keyboard.h"
#include "library/mix.h"
#include "library/sound/sound.h"
#include "library/video/palette.h"
#include "library/video/shapecache.h"
#include "platform/audio.h"
#include "platform/config.h"
#include "platform/window.h"
#include "tests/code/shell/score_fixture.h"
#include "tests/support/tempdir.h"
#include "tools/file_io.h"
#include "tools/mix_writer.h"
#include "tools/score_art.h"

namespace {

// The bytes are widened to unsigned before shifting, so a top byte of 128 or more doesn't overflow
// a signed int. Bytes 1, 2, 0, 0 give 1 + 512 = 513.
int32_t Read_LE32(const uint8_t* at)
{
    return int32_t(uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24);
}

// Leadership and economy are percentages and the total grows with the build level. In the first
// row 10 survivors against 10 losses make 50. Without the losses leadership is 100 and the total
// rises from 138 to 178.
TEST(ScoreArithmetic, Table)
{
    struct Case {
        const char* What;
        ScoreInputs In;
        int32_t Leadership, Economy, Total;
    };
    // Fills the inputs by name, so the rows below can stay short. MissionTime keeps its default,
    // as it is tested apart after the loop.
    auto in = [](int64_t s, int32_t units, int32_t buildings, int32_t money, int32_t harvest, int32_t initial,
                 int32_t level) {
        ScoreInputs inputs;
        inputs.Survivors = s;
        inputs.GoodGuyUnitsLost = units;
        inputs.GoodGuyBuildingsLost = buildings;
        inputs.Money = money;
        inputs.Harvested = harvest;
        inputs.InitialCredits = initial;
        inputs.BuildLevel = level;
        return inputs;
    };
    // Rows from the third on sit at edges: no survivors, money one past a limit, a ratio near 0,
    // negative counters. Level 2 turns 100 into 300, and the highest level must stop at INT32_MAX
    // instead of wrapping round.
    const Case cases[] = {
        {"worked", in(10, 5, 5, 1000, 3000, 1000, 1), 50, 25, 138},
        {"no losses", in(10, 0, 0, 1000, 3000, 1000, 1), 100, 25, 178},
        {"no survivors count as one", in(0, 1, 0, 0, 0, 0, 0), 50, 100, 80},
        {"M = H + 1", in(1, 0, 0, 4000, 3000, 1000, 0), 100, 100, 100},
        {"ratio 0 raised to 1", in(1, 0, 0, 0, 100000, 0, 0), 100, 0, 86},
        {"level 0", in(1, 0, 0, 0, 0, 0, 0), 100, 100, 100},
        {"level 2 triples", in(1, 0, 0, 0, 0, 0, 2), 100, 100, 300},
        {"credits 167,772 stay at 100", in(1, 0, 0, 167772, 0, 0, 0), 100, 100, 100},
        {"the total keeps to 32 bits", in(1, 0, 0, 0, 0, 0, INT32_MAX), 100, 100, INT32_MAX},
        {"counters below 0 count as 0", in(1, -50, -50, -7, -9, -9, -3), 100, 100, 100},
    };
    // The row's name is added to a failure, since the checks share the same source lines for the
    // whole table.
    for (const Case& c : cases) {
        const ScoreResult result = Compute_Score(c.In);
        EXPECT_EQ(result.Leadership, c.Leadership) << c.What;
        EXPECT_EQ(result.Economy, c.Economy) << c.What;
        EXPECT_EQ(result.Total, c.Total) << c.What;
    }
    ScoreInputs time;
    // 3600 ticks make a minute, so this is two minutes and 5 ticks, and the started minute counts:
    // 3.
    time.MissionTime = 3600 * 2 + 5;
    EXPECT_EQ(Compute_Score(time).Minutes, 3);
}

TEST(ScoreRecordWords, GatherCopiesTheHouseCounters)
{
    ScoreRecord = MissionScore{};
    // The heap is shared by the tests in the process, so it gets its size just once, by whichever
    // test comes first.
    if (Houses.Length() == 0) Houses.Set_Heap(HOUSE_MAX);
    House* good = new House(HOUSE_GOODGUY);
    House* bad = new House(HOUSE_BADGUY);
    // Four different bytes, so a copy that drops or swaps part of the word can't pass.
    good->UnitsLost = 0x01020304;
    good->BuildingsLost = 7;
    good->Harvested = 300;
    good->Credits = 900;
    good->InitialCredits = 1000;
    bad->UnitsLost = 11;
    bad->BuildingsLost = 12;
    bad->Harvested = 13;
    House* kept = PlayerHouse;
    PlayerHouse = good;
    // Set before gathering, to show that Gather_Score fills in the house counters without wiping
    // the mission time.
    Set_Score_Word(SCORE_MISSION_TIME, 40);
    const ScoreInputs in = Gather_Score(HOUSE_GOODGUY);
    // Put back before the checks, so that the global doesn't go on pointing at a house once
    // House::Init has run.
    PlayerHouse = kept;
    House::Init();
    EXPECT_EQ(ScoreRecord.UnitsLostGoodGuy, 0x01020304);
    EXPECT_EQ(Score_Word(SCORE_BADGUY_UNITS_LOST), 11);
    EXPECT_EQ(Score_Word(SCORE_NEUTRAL_UNITS_LOST), 0);
    EXPECT_EQ(Score_Word(SCORE_BADGUY_BUILDINGS_LOST), 12);
    EXPECT_EQ(Score_Word(SCORE_GOODGUY_BUILDINGS_LOST), 7);
    EXPECT_EQ(Score_Word(SCORE_BADGUY_HARVESTED), 13);
    EXPECT_EQ(Score_Word(SCORE_GOODGUY_HARVESTED), 300);
    EXPECT_EQ(Score_Word(SCORE_MISSION_TIME), 40);
    EXPECT_EQ(in.Survivors, 0);
    EXPECT_EQ(in.Money, 900);
    EXPECT_EQ(in.Harvested, 300);
    EXPECT_EQ(in.InitialCredits, 1000);
    ScoreRecord = MissionScore{};
}

// ------------------------------------------------------------ the screen

struct ScreenRun {
    std::vector<int> Texts;
    std::vector<std::string> Sounds;
    std::vector<int64_t> Leadership;
    int CallBacks = 0;
    // Whether a sample was playing at the last call back, by its index in SampleData. That list
    // must not grow past 8 entries.
    bool Busy[8] = {};
    int Typed = 0;
    // Asks for Ctrl and F2 to be pressed at the 30th call back.
    bool SkipAt = false;
    // A text number after which one key is put in the queue, or 0 for none. KeyPut keeps it to one
    // key, and SinceText counts the call backs made while that text is the latest.
    int KeyAfterText = 0;
    bool KeyPut = false;
    int SinceText = 0;
};
// Where the watches write. Null makes the text and counter watches do nothing, but Watch_Call_Back
// uses it unchecked, so it must be set before the screen runs.
ScreenRun* Current = nullptr;
// Sample names with the address of their data, the address being what Sample_Busy is asked about.
std::vector<std::pair<std::string, const void*>> SampleData;

void Watch_Text(int number)
{
    // The elapsed time's formats are asked on every step.
    if (Current && number != 593 && number != 594) Current->Texts.push_back(number);
}

void Watch_Call_Back()
{
    ScreenRun& run = *Current;
    ++run.CallBacks;
    for (size_t i = 0; i < SampleData.size(); ++i) {
        const bool busy = Sample_Busy(SampleData[i].second) != 0;
        // A sound is noted when it turns from idle to busy, so a long one is listed once. Sounds
        // starting between the same two call backs come in the order of SampleData, not of their
        // start.
        if (busy && !run.Busy[i]) run.Sounds.push_back(SampleData[i].first);
        run.Busy[i] = busy;
    }
    // The name is typed once row 1's entry cursor stands on the text page.
    const bool named = !run.Texts.empty() && run.Texts.back() == 591;
    const uint8_t cursor = ScoreTextPage ? ScoreTextPage->Offset[255 * ScoreTextPage->Stride() + 40] : 0;
    // One key goes in per call back, and just when the queue is empty and the cursor colour shows.
    // After A, B, C and RETURN the count is 4 and nothing more is typed.
    if (named && (cursor == 10 || cursor == 12) && !Keyboard::Check() && run.Typed < 4) {
        static const KeyCode keys[4] = {'A', 'B', 'C', KEY_VK_BIT | 0x0D};
        Keyboard::Queue.Put(keys[run.Typed++]);
    }
    // A little into the count-up, past the queue's emptying at its start.
    if (run.KeyAfterText && !run.KeyPut && !run.Texts.empty() && run.Texts.back() == run.KeyAfterText &&
        ++run.SinceText == 20) {
        Keyboard::Queue.Put(0x41);
        run.KeyPut = true;
    }
    // Both keys stay down for the rest of the run, as no release is sent. TearDown resets the
    // window state so that the next test doesn't start with them held.
    if (run.SkipAt && run.CallBacks == 30) {
        platform::Headless_Input("down CTRL\ndown F2\n");
        platform::WindowMessage message;
        while (platform::Peek_Message(&message, true)) {
        }
    }
}

void Watch_Counter(int64_t value, int32_t x, int32_t y)
{
    // Counters are told apart by where they print. The leadership is the one at 264, 26, and the
    // others are passed over.
    if (Current && x == 264 && y == 26) Current->Leadership.push_back(value);
}

class ScoreScreen : public scoretest::ScorePages {
protected:
    // The order matters. The directory is entered before files are written, the headless audio is
    // chosen before Sound_Init, the rig is opened before FontFile is used, and the archive is
    // cached before the samples are fetched from it.
    void SetUp() override
    {
        ASSERT_TRUE(Dir.Entered());
        platform::Mutable_Config().Audio = platform::AudioBackend::Headless;
        platform::Reset_Headless_Audio();
        GameInFocus = 1;
        ScorePages::SetUp();
        ASSERT_EQ(Sound_Init(nullptr, 16, 0, 22050), 1);
        std::vector<MixMember> fetched, read;
        std::string error;
        ASSERT_TRUE(Make_Score_Art(fetched, read, error)) << error;
        ASSERT_TRUE(Write_Mix(Dir.Path("KORVANE.MIX"), fetched, error)) << error;
        // The art comes in two lists. The first went into the archive above, and this one is
        // written as separate files in the test directory.
        for (const MixMember& member : read) ASSERT_TRUE(Write_Host_File(Dir.Path(member.Name), member.Data, error));
        Archive = new MixArchive("KORVANE.MIX");
        ASSERT_TRUE(Archive->Cache());
        SampleData.clear();
        for (const ScoreSampleArt& sample : Score_Sample_List()) {
            // The address is kept because the call back later asks for the same one. Null would
            // mean the art lacks a sample the screen plays.
            SampleData.push_back({sample.Name, Fetch_Score_Sample(sample.Name).Data});
            ASSERT_NE(SampleData.back().second, nullptr);
        }
        Picture.Init(320, 200, nullptr, 0, 0);
        MovieBuffer = &Picture;
        KeptFont = Font12GreenGrad;
        Font12GreenGrad = FontFile.data();
        // The same word serves for any text number. The tests look at the numbers asked for, which
        // reach them through Text_Watch.
        testsupport::Install_Texts([](int) -> const char* { return "TEXTE"; });
        Text_Watch = Watch_Text;
        Current = &Result;
        // Replaces the rig's counting call back. The rig saved the hooks before that, so its Close
        // still brings back the first ones.
        ShellHooks hooks = Current_Shell_Hooks();
        hooks.Call_Back = Watch_Call_Back;
        Install_Shell_Hooks(hooks);
        Score_Counter_Printed = Watch_Counter;
        // Values run from 0 to 63 and start again, which keeps them within the 6 bits of a VGA
        // colour part. The pattern isn't uniform, so the palette comparison after the screen means
        // something.
        for (int i = 0; i < 768; ++i) GamePalette[i] = uint8_t(i % 64);
        ShapeCacheChoice = 1;
        ShapeCacheEnabled = 1;
        if (Houses.Length() == 0) Houses.Set_Heap(HOUSE_MAX);
        Good = new House(HOUSE_GOODGUY);
        Bad = new House(HOUSE_BADGUY);
        new House(HOUSE_NEUTRAL);
        Kept = PlayerHouse;
        ScoreRecord = MissionScore{};
        Keyboard::Clear();
    }
    // Watches and texts are taken out first, and sound ends before the archive holding the sample
    // data is deleted. The rig closes last, since the font and pages are its own.
    void TearDown() override
    {
        PlayerHouse = Kept;
        House::Init();
        ScoreRecord = MissionScore{};
        Text_Watch = nullptr;
        testsupport::Install_Texts(nullptr);
        Score_Counter_Printed = nullptr;
        Current = nullptr;
        Font12GreenGrad = KeptFont;
        MovieBuffer = nullptr;
        Sound_End();
        delete Archive;
        for (int i = 0; i < FILE_TABLE_SIZE; ++i) FileTable[i].Close();
        platform::Reset_Headless_Audio();
        platform::Reset_Window_State();
        Keyboard::Clear();
        ShapeCacheChoice = ShapeCacheEnabled = 0;
        ScorePages::TearDown();
    }
    // A file that can't be opened gives an empty vector, so a missing hall of fame fails the size
    // check.
    std::vector<uint8_t> Hall() const
    {
        std::ifstream in(Dir.Path("HALLFAME.DAT"), std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // What the screen must leave behind however it ended: the game's palette showing, the shape
    // cache on again, no skip, no work page, no animation or dirty area, and a hall of fame of
    // full size.
    void Expect_Left_Clean()
    {
        EXPECT_EQ(std::memcmp(CurrentPalette, GamePalette, 768), 0);
        EXPECT_EQ(ShapeCacheEnabled, 1);
        EXPECT_FALSE(ScoreSkip);
        EXPECT_EQ(ScoreWorkPage, nullptr);
        EXPECT_EQ(ScoreDirtyAreas.Count, 0);
        for (ScoreAnimation* slot : ScoreObjs) EXPECT_EQ(slot, nullptr);
        EXPECT_EQ(Hall().size(), 140u);
    }

    testsupport::WorkingDir Dir;
    MixArchive* Archive = nullptr;
    DrawBuffer Picture;
    const void* KeptFont = nullptr;
    House* Good = nullptr;
    House* Bad = nullptr;
    House* Kept = nullptr;
    ScreenRun Result;
};

TEST_F(ScoreScreen, GoodGuySideInOrder)
{
    PlayerHouse = Good;
    Good->UnitsLost = 3;
    Bad->UnitsLost = 10;
    Good->Credits = 120;
    ScenarioNumber = 4;
    const int32_t start = Ticks();
    Show_Score_Screen();
    EXPECT_GT(Ticks() - start, 600);
    // The order is the point here. 587 and 595 come twice, and 591 must be last because the call
    // back waits for it before typing the name.
    const std::vector<int> texts = {581, 582, 583, 584, 585, 587, 595, 588, 587, 595, 592, 591};
    EXPECT_EQ(Result.Texts, texts);
    ASSERT_GE(Result.Sounds.size(), 4u);
    EXPECT_EQ(Result.Sounds[0], "COUNTRY4.AUD");
    EXPECT_EQ(Result.Sounds[1], "SFX4.AUD");
    EXPECT_EQ(Result.Sounds[2], "BEEPY6.AUD");
    EXPECT_NE(std::find(Result.Sounds.begin(), Result.Sounds.end(), "CLOCK1.AUD"), Result.Sounds.end());
    // The leadership counts up by one a step to its value and stays.
    ASSERT_EQ(Result.Leadership.size(), 161u);
    EXPECT_EQ(Result.Leadership[10], 10);
    EXPECT_EQ(Result.Leadership.back(), Compute_Score(Gather_Score(0)).Leadership);
    EXPECT_EQ(Score_Word(SCORE_GOODGUY_UNITS_LOST), 3);
    Expect_Left_Clean();
    const std::vector<uint8_t> hall = Hall();
    // The expected total is worked out again from the same houses instead of being written as a
    // number. It sits at byte 12, with the scenario number 4 after it at byte 16.
    EXPECT_EQ(Read_LE32(hall.data() + 12), Compute_Score(Gather_Score(0)).Total);
    EXPECT_EQ(Read_LE32(hall.data() + 16), 4);
    EXPECT_STREQ(reinterpret_cast<const char*>(hall.data()), "ABC");
}

// The order differs from the other side's: 592 comes before the buildings' 585, and 586, 589 and
// 590 are asked for as well.
TEST_F(ScoreScreen, BadGuySideShowsTheScenes)
{
    PlayerHouse = Bad;
    Good->UnitsLost = 60;
    Good->BuildingsLost = 2;
    Show_Score_Screen();
    const std::vector<int> texts = {581, 582, 583, 584, 592, 585, 586, 587, 595, 589, 590, 586, 587, 595, 591};
    EXPECT_EQ(Result.Texts, texts);
    Expect_Left_Clean();
}

TEST_F(ScoreScreen, AKeyInTheCountUpJumpsToTheEnd)
{
    PlayerHouse = Good;
    Good->UnitsLost = 1;  // leadership 50: the key comes long before it
    // The key goes in at the 20th call back after text 584. Fewer than 20 printed values with 50
    // as the last can come about just by a jump, since counting from 0 to 50 takes 51.
    Result.KeyAfterText = 584;
    Show_Score_Screen();
    ASSERT_GE(Result.Leadership.size(), 2u);
    EXPECT_LT(Result.Leadership.size(), 20u);
    EXPECT_EQ(Result.Leadership.back(), 50);
    Expect_Left_Clean();
}

TEST_F(ScoreScreen, HiddenSpecialModeShowsNothingAndLeavesTheRecord)
{
    PlayerHouse = Good;
    Good->UnitsLost = 9;
    const uint32_t flags = SpecialFlags;
    const uint32_t mode = StartupMode;
    SpecialFlags |= 1u << 24;
    StartupMode = 1;
    Show_Score_Screen();
    // Restored straight after the call, before any check, so a failure can't leave the special
    // mode on for later tests.
    SpecialFlags = flags;
    StartupMode = mode;
    // The house lost 9 units, so a 0 here shows that the counters weren't gathered at all.
    EXPECT_EQ(Score_Word(SCORE_GOODGUY_UNITS_LOST), 0);
    EXPECT_EQ(Result.CallBacks, 0);
    EXPECT_FALSE(std::filesystem::exists(Dir.Path("HALLFAME.DAT")));
}

TEST_F(ScoreScreen, CtrlF2MakesTheRestOnePassEach)
{
    PlayerHouse = Good;
    const int32_t start = Ticks();
    Result.SkipAt = true;
    Show_Score_Screen();
    const int32_t skipped = Ticks() - start;
    // The count-up alone waits 161 ticks at full length.
    EXPECT_LT(skipped, 400);
    Expect_Left_Clean();
}

}  // namespace
