/*
 * Checks the counters and bars of the score screen by the numbers they print, and the format of
 * the elapsed time. The tallies report through Score_Counter_Printed, and Watch files the values
 * by screen position, so a test can read back the whole count of one counter with At. Watch can
 * also press a key after a chosen print, which is how a cut-short count is tested. Printed, Prints
 * and KeyAfterPrints are shared, so they are reset before a tally whose prints are to be read
 * apart.
 */
#include "tests/support/texts.h"
#include "code/shell/tallies.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "code/shell/globals.h"
#include "code/shell/pending.h"
#include "code/shell/score.h"
#include "code/shell/scoreanim.h"
#include "code/shell/shapes.h"
#include "code/world/house.h"
#include "code/world/scenario.h"
#include "library/heap.h"
#include "library/keyboard.h"
#include "library/mix.h"
#include "tests/code/shell/score_fixture.h"
#include "tests/support/tempdir.h"
#include "tools/mix_writer.h"
#include "tools/score_art.h"

namespace {

// What each tally printed, by position.
std::map<std::pair<int32_t, int32_t>, std::vector<int64_t>> Printed;
// The number of the print after which a key is put in. Prints counts up from 1, so -1 never
// matches and means no key.
int KeyAfterPrints = -1;
int Prints = 0;

void Watch(int64_t value, int32_t x, int32_t y)
{
    Printed[{x, y}].push_back(value);
    if (++Prints == KeyAfterPrints) Keyboard::Queue.Put(0x41);
}

class Tallies : public scoretest::ScorePages {
protected:
    // The directory is entered before the archive is written and opened in it. The watch and the
    // player's house must be in place before a tally runs, and waiting keys are cleared because
    // one would cut the count short.
    void SetUp() override
    {
        ASSERT_TRUE(Dir.Entered());
        ScorePages::SetUp();
        std::vector<MixMember> fetched, read;
        std::string error;
        ASSERT_TRUE(Make_Score_Art(fetched, read, error)) << error;
        ASSERT_TRUE(Write_Mix(Dir.Path("SCORE.MIX"), fetched, error)) << error;
        Archive = new MixArchive("SCORE.MIX");
        ASSERT_TRUE(Archive->Cache());
        Picture.Init(320, 200, nullptr, 0, 0);
        MovieBuffer = &Picture;
        Printed.clear();
        Prints = 0;
        KeyAfterPrints = -1;
        Score_Counter_Printed = Watch;
        if (Houses.Length() == 0) Houses.Set_Heap(HOUSE_MAX);
        Kept = PlayerHouse;
        PlayerHouse = new House(HOUSE_GOODGUY);
        ScoreRecord = MissionScore{};
        Keyboard::Clear();
    }
    // PlayerHouse goes back to its old value before House::Init, and the rig closes last, after
    // the archive that holds the bar shapes is gone.
    void TearDown() override
    {
        PlayerHouse = Kept;
        House::Init();
        ScoreRecord = MissionScore{};
        Score_Counter_Printed = nullptr;
        MovieBuffer = nullptr;
        Keyboard::Clear();
        delete Archive;
        ScorePages::TearDown();
    }
    // A place where nothing was printed gives an empty list, so a counter at the wrong position
    // fails the comparison.
    std::vector<int64_t> At(int32_t x, int32_t y) { return Printed[{x, y}]; }

    testsupport::WorkingDir Dir;
    MixArchive* Archive = nullptr;
    DrawBuffer Picture;
    House* Kept = nullptr;
};

// The last value is included just when a step lands on it. Steps(0, 5, 7) would give 0 and 5, so
// the callers add such an end value themselves.
std::vector<int64_t> Steps(int64_t first, int64_t step, int64_t last)
{
    std::vector<int64_t> values;
    for (int64_t v = first; v <= last; v += step) values.push_back(v);
    return values;
}

TEST_F(Tallies, CreditsCountUpInTheirSteps)
{
    // The count to 1000 goes by 20 up to 900 and then by 10, which slows it towards the end.
    std::vector<int64_t> thousand = Steps(0, 20, 900);
    for (int64_t v : Steps(910, 10, 1000)) thousand.push_back(v);
    // 99 steps of 123 lead from 73 to 12250. Another full step would pass 12345, so the last one
    // is cut to land on it.
    std::vector<int64_t> many = Steps(73, 123, 12250);
    many.push_back(12345);
    const struct {
        int32_t Credits;
        int Key;
        std::vector<int64_t> Want;
    } cases[] = {
        {0, -1, {0}}, {7, -1, {0, 5, 7}}, {1000, -1, thousand}, {12345, -1, many}, {12345, 3, {73, 196, 319, 12345}},
    };
    for (const auto& c : cases) {
        Printed.clear();
        Prints = 0;
        KeyAfterPrints = c.Key;
        PlayerHouse->Credits = c.Credits;
        Show_Credits_Tally(0, 1);
        EXPECT_EQ(At(228, 177), c.Want) << c.Credits;
        EXPECT_FALSE(Score_Animation_Live(ScoreObjs[1])) << "the counter is gone";
        Delete_Score_Animations();
    }
}

TEST_F(Tallies, BarsGrowFivePixelsAUnitBelowTwenty)
{
    // Two zero counts still print once each, so the figures don't stay blank. They stand 2 and 14
    // rows below the row passed in.
    Show_Tally_Bars(Fetch_Shape("BAR3YLW.SHP"), Fetch_Shape("BAR3RED.SHP"), 0, 0, 88);
    EXPECT_EQ(At(297, 90), std::vector<int64_t>{0});
    EXPECT_EQ(At(297, 102), std::vector<int64_t>{0});

    Printed.clear();
    Show_Tally_Bars(Fetch_Shape("BAR3YLW.SHP"), Fetch_Shape("BAR3RED.SHP"), 3, 10, 136);
    // 3 units at 5 pixels make 15 steps and one closing print. The first figure stays at 0 through
    // the steps and shows 3 in that last print.
    std::vector<int64_t> first(15, 0);
    first.push_back(3);
    EXPECT_EQ(At(297, 138), first);
    const std::vector<int64_t> second = At(297, 150);
    // 10 units make 50 steps and the closing print. This figure moves with its bar, reaching 1 at
    // the fifth step and 10 at the fiftieth.
    ASSERT_EQ(second.size(), 51u);
    EXPECT_EQ(second[4], 1);
    EXPECT_EQ(second[49], 10);
    // The first bar ends 15 columns long in its frame's colour.
    EXPECT_EQ(Pixel(Work, 172 + 14, 136), Score_Art_Colour(15));
    EXPECT_NE(Pixel(Work, 172 + 15, 136), Score_Art_Colour(15));
}

TEST_F(Tallies, MoreThanFiftyTwoCasualtiesCountInFiftyTwoSteps)
{
    Set_Score_Word(SCORE_GOODGUY_UNITS_LOST, 100);
    Show_Soldier_Tally();
    const std::vector<int64_t> good = At(248, 90);
    // 52 steps of three prints and one final print make 157. After the first step the figure is
    // 100 / 52, which is 1 in whole numbers, and the final print makes up what the division
    // dropped.
    ASSERT_EQ(good.size(), 52u * 3 + 1);
    EXPECT_EQ(good[2], 100 / 52);
    EXPECT_EQ(good.back(), 100);
    EXPECT_EQ(At(248, 102).back(), 0);
    EXPECT_EQ(At(248, 114).back(), 0);
}

TEST_F(Tallies, AWaitingKeyEndsTheBuildingCountAtOnce)
{
    // The largest value would take far too long to count, so the test ends quickly just because
    // the waiting key is heeded. A negative count is shown as 0.
    Set_Score_Word(SCORE_BADGUY_BUILDINGS_LOST, INT32_MAX);
    Set_Score_Word(SCORE_NEUTRAL_BUILDINGS_LOST, -4);
    Keyboard::Queue.Put(0x41);
    Show_Building_Tally();
    EXPECT_EQ(At(264, 140), std::vector<int64_t>{INT32_MAX});
    EXPECT_EQ(At(264, 152), std::vector<int64_t>{0});
}

TEST(ElapsedTime, LanguageFormatsWhenTheyHoldTheirNumbers)
{
    // The text table is global, so its pointer and size are kept and put back after the loop,
    // before the test's strings can be asked for again.
    const void* kept = TextTable;
    const int32_t kept_size = TextTableSize;
    struct Case {
        const char* Hours;
        const char* Minutes;
        int32_t Value;
        const char* Want;
    };
    // Static, because the lambda passed below captures nothing and can still reach them. They also
    // outlive the loop whose pointers are handed out.
    static std::string hours, minutes;
    // A format is used if it takes the right numbers: two for hours, one for minutes. "%s et %d"
    // and "%dh" don't, so 61 becomes 1:01 and 125 becomes 2:05, and "%d %d" falls back to a bare
    // 5. A doubled percent sign is plain text. The change to hours comes at 60, and 10000 minutes
    // stop at 9h59.
    const Case cases[] = {
        {"%dh%02d", "%d mn", 59, "59 mn"},      {"%dh%02d", "%d mn", 60, "1h00"}, {"%dh%02d", "%d mn", 10000, "9h59"},
        {"%s et %d", "%d mn", 61, "1:01"},      {"%dh%02d", "%d %d", 5, "5"},     {"%dh", "%d", 125, "2:05"},
        {"100%% %d:%d", "%d", 90, "100% 1:30"},
    };
    for (const Case& c : cases) {
        hours = c.Hours;
        minutes = c.Minutes;
        testsupport::Install_Texts([](int number) -> const char* {
            return number == 593 ? hours.c_str() : number == 594 ? minutes.c_str() : "";
        });
        char text[64];
        Format_Elapsed_Time(c.Value, text);
        EXPECT_STREQ(text, c.Want) << c.Hours << " " << c.Minutes << " " << c.Value;
    }
    TextTable = kept;
    TextTableSize = kept_size;
}

}  // namespace
