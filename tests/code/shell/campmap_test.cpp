// The campaign world map run for real, headless on the manual clock: every
// wait's Call_Back advances one tick, records what the screen shows and the
// samples and texts it starts, and plays the scripted clicks.
#include "tests/support/texts.h"
#include "code/shell/campmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "code/interface/printer.h"
#include "code/shell/colorpair.h"
#include "code/shell/countrybox.h"
#include "code/shell/effects.h"
#include "code/shell/globals.h"
#include "code/shell/mapscript.h"
#include "code/shell/pending.h"
#include "code/shell/scoreanim.h"
#include "code/shell/startup.h"
#include "library/globals.h"
#include "library/keyboard.h"
#include "library/mix.h"
#include "library/random.h"
#include "library/shell.h"
#include "library/timer.h"
#include "library/video/drawbuff.h"
#include "library/video/font.h"
#include "library/video/palette.h"
#include "platform/config.h"
#include "platform/timer.h"
#include "platform/window.h"
#include "tests/code/shell/campmap_fixture.h"
#include "tests/support/key_procedure.h"
#include "tests/support/tempdir.h"
#include "tools/campaign_art.h"
#include "tools/file_io.h"
#include "tools/gadget_art.h"
#include "tools/mix_writer.h"

namespace {

// Runs the map screen and its parts, the choice, the dissolve, the palette cycling and the country
// box, and checks what they show, play and store. The tests set the scenario globals and call the
// code directly; its waits call Hook, which moves the clock, notes the visible frame and new
// texts, and posts the clicks. Sample_Watch adds the sounds. Both write to the Trace that Now
// points at, so Now must be set while the hook is installed. MapChoice runs the choice alone,
// MapScript the whole screen, and both read the results from Record afterwards.
struct Started {
    std::string Name;
    int Tick;
    int Frame;  // of the work page when it started
};
// A text found in one of the animation slots. Tick and Frame belong to the first Call_Back that
// sees it, which can be later than the moment it was put there.
struct Typed {
    std::string Text;
    int X;
    int Y;
    int Tick;
    int Frame;
};

// What the hook sees and does, shared with the static callbacks.
struct Trace {
    // Counts the calls of Hook, which is not the same as clock time; Times holds that.
    int Tick = 0;
    uint32_t Period = 16;
    std::vector<int> Shown;  // the frame on the visible page at each tick, -1 none
    std::vector<int32_t> Times;  // the system clock then
    std::vector<Started> Samples;
    std::vector<Typed> Texts;
    // The data address last seen in each slot. A different address that is not null counts as a
    // new text, and an emptied slot makes the same address count again.
    const void* SlotData[SCORE_ANIMATION_SLOTS] = {};
    // Clicks in picture coordinates, each posted once the choice waits.
    std::vector<std::pair<int, int>> Clicks;
    int MaskSeen = -1;  // the tick the click mask first showed in the picture page
    // Makes Hook set ScoreSkip instead of pressing SPACE, to test the other way of closing the
    // box.
    bool Skip = false;
    // The number of clicks posted so far, which spaces the following ones out.
    int Keys = 0;
};
// Hook uses this without a check, while Sample_Watch accepts null and records nothing.
Trace* Now = nullptr;

int Work_Frame()
{
    // The test art can be told apart by colour, so one pixel of the work page gives the frame
    // number. Without a work page the answer is -1.
    return ScoreWorkPage ? Campaign_Art_Frame(uint8_t(ScoreWorkPage->Get_Pixel(300, 100))) : -1;
}

void Hook()
{
    Trace& t = *Now;
    platform::Advance_Clock(t.Period);
    ++t.Tick;
    // Point (600, 200) of the 640x400 page is (300, 100) of the 320x200 picture, the same point
    // that Work_Frame reads.
    t.Shown.push_back(Campaign_Art_Frame(uint8_t(VisiblePage.Get_Pixel(600, 200))));
    t.Times.push_back(SystemClock.Time());
    for (int i = 0; i < SCORE_ANIMATION_SLOTS; ++i) {
        ScoreAnimation* a = ScoreObjs[i];
        const void* data = a ? a->Data : nullptr;
        // Texts are told apart by address, not by content, which works because Text_Of gives each
        // number a string of its own that stays in place.
        if (data && data != t.SlotData[i]) {
            t.Texts.push_back({static_cast<const char*>(data), a->XPos, a->YPos, t.Tick, Work_Frame()});
        }
        t.SlotData[i] = data;
    }
    if (t.MaskSeen < 0 && campmaptest::Mask_In_Picture()) t.MaskSeen = t.Tick;
    // The prompts take 40 ticks before the choice empties the queue.
    if (t.MaskSeen >= 0 && !t.Clicks.empty() && t.Tick >= t.MaskSeen + 45 + 5 * int(t.Keys)) {
        const auto [x, y] = t.Clicks.front();
        t.Clicks.erase(t.Clicks.begin());
        ++t.Keys;
        // Clicks are kept in picture coordinates and doubled here for the window.
        const std::string script = "click " + std::to_string(2 * x) + " " + std::to_string(2 * y);
        EXPECT_TRUE(platform::Headless_Input(script.c_str()));
    } else if (t.MaskSeen >= 0 && t.Clicks.empty() && !campmaptest::Mask_In_Picture() && t.Tick % 40 == 0) {
        // The box closes on any key once its texts are typed.
        if (t.Skip) {
            ScoreSkip = true;
        } else {
            EXPECT_TRUE(platform::Headless_Input("press SPACE"));
        }
    }
}

void Sample_Watch(const char* file, int, int, int, int)
{
    // The watcher runs as the sample starts, so the frame is the one on the work page at that
    // moment.
    if (Now) Now->Samples.push_back({file, Now->Tick, Work_Frame()});
}

const char* Text_Of(int number)
{
    static std::map<int, std::string> texts;
    // Tested first because the range below also contains 577.
    if (number == 577) return "OK";
    if ((number >= 338 && number <= 577) || (number >= 744 && number <= 750)) {
        // Entries of a std::map do not move when others are added, so a pointer handed out earlier
        // stays good.
        std::string& text = texts[number];
        if (text.empty()) text = "T" + std::to_string(number);
        return text.c_str();
    }
    return nullptr;
}

class CampaignMap : public campmaptest::MapScreenTest<::testing::Test> {
protected:
    // Builds the art once for a whole suite, since each test needs the same members. The suites
    // derived from this class get their own call and their own teardown.
    static void SetUpTestSuite()
    {
        std::vector<MixMember> members;
        campmaptest::Make_Art(members);
        if (HasFatalFailure()) return;
        Art = new std::vector<MixMember>(std::move(members));
    }
    static void TearDownTestSuite()
    {
        delete Art;
        Art = nullptr;
    }
    void SetUp() override
    {
        Open_Screen("map");
        if (HasFatalFailure()) return;
        Write_Art(*Art);
        if (HasFatalFailure()) return;
        // Must come before the hook is installed, because Hook follows this pointer on every call.
        Now = &Record;
        Record.Period = Timers->Period();
        ShellHooks hooks = Default_Shell_Hooks();
        hooks.Call_Back = Hook;
        Install_Shell_Hooks(hooks);
        SoundWatchers.Sample_Started = Sample_Watch;
        testsupport::Install_Texts(Text_Of);
        // The fonts are members of the archive, so this has to wait until Write_Art has opened it.
        Load_Fonts();
        Seed_Runtime_Random(7);
        KeptNumber = ScenarioNumber;
        KeptHouse = ChosenHouse;
        KeptDirection = ScenarioDirection;
        KeptVariant = ScenarioVariant;
    }
    void TearDown() override
    {
        // The hook goes first: once Now is null, a further call of Hook would follow a null
        // pointer.
        Install_Shell_Hooks(Default_Shell_Hooks());
        Now = nullptr;
        Close_Screen();
        ScoreSkip = false;
        ScenarioNumber = KeptNumber;
        ChosenHouse = KeptHouse;
        ScenarioDirection = KeptDirection;
        ScenarioVariant = KeptVariant;
    }
    void Campaign(int house, int number, uint8_t direction)
    {
        ChosenHouse = HouseTypeId(house);
        ScenarioNumber = number;
        ScenarioDirection = direction;
        // A marker: a variant still at 9 afterwards shows that the screen stored none.
        ScenarioVariant = 9;
    }
    std::vector<std::string> Sample_Names() const
    {
        std::vector<std::string> names;
        for (const Started& s : Record.Samples) names.push_back(s.Name);
        return names;
    }

    static std::vector<MixMember>* Art;
    Trace Record;
    int32_t KeptNumber = 0;
    HouseTypeId KeptHouse = HOUSE_GOODGUY;
    uint8_t KeptDirection = 0;
    uint8_t KeptVariant = 0;
};
std::vector<MixMember>* CampaignMap::Art = nullptr;

}  // namespace

namespace {

bool Palette_Black()
{
    // 768 bytes are 256 colours of three components each.
    for (int i = 0; i < 768; ++i) {
        if (CurrentPalette[i] != 0) return false;
    }
    return true;
}

TEST_F(CampaignMap, StepsOutsideTheCampaignShowNothingAndKeepTheState)
{
    struct Case {
        int House;
        int Number;
        uint8_t Direction;
    };
    // Side 1's steps follow the 14 of side 0 in the table, so a number out of range can still
    // point at a real row. Side 0 with 15 would land on side 1's first row, side 1 with 0 on row
    // 14 and side 1 with -7 on row 7. The number therefore has to be judged by its side's own
    // range, not by the row alone.
    const Case cases[] = {
        {0, 15, 0}, {1, 13, 0}, {0, 0, 0}, {1, 0, 0}, {2, 3, 0}, {0, 3, 7}, {0, 30, 0}, {1, -7, 0}, {0, -7, 0},
    };
    // Static because a lambda used as a plain callback cannot capture, so the count is set back
    // for each case.
    static int themes;
    SoundWatchers.Theme_Asked = [](int) { ++themes; };
    for (const Case& c : cases) {
        themes = 0;
        Record = Trace{};
        // A fresh Trace starts with its default period, so the timer's own has to be put in again.
        Record.Period = Timers->Period();
        // Gives the palette colours to lose, so that black at the end is the work of the screen.
        Install_Palette(GamePalette);
        Campaign(c.House, c.Number, c.Direction);
        Campaign_Map_Screen();
        SCOPED_TRACE(std::to_string(c.House) + " " + std::to_string(c.Number) + " " + std::to_string(c.Direction));
        EXPECT_EQ(ScenarioDirection, c.Direction);
        EXPECT_EQ(ScenarioVariant, 9);
        EXPECT_EQ(ScenarioNumber, c.Number);
        EXPECT_EQ(Record.Tick, 0);
        EXPECT_TRUE(Record.Samples.empty());
        EXPECT_EQ(themes, 0);
        EXPECT_EQ(ScoreWorkPage, nullptr);
        EXPECT_TRUE(Palette_Black());
    }
}

// A row of CampaignMapTable together with the direction column to read in it.
struct Reachable {
    int Row;
    int Dir;
};
std::vector<Reachable> Reachable_Steps()
{
    std::vector<Reachable> steps;
    // Row 0 is left out, as a campaign step of 0 lies outside the campaign.
    for (int row = 1; row < CAMPAIGN_MAP_ROWS; ++row) steps.push_back({row, 0});
    // Only the W choices of steps 3 and 4 lead to a W column.
    steps.push_back({4, 1});
    steps.push_back({5, 1});
    return steps;
}

class MapChoice : public CampaignMap {
protected:
    // Fills in by hand what the choice needs, so that it can run without the rest of the screen.
    // Row 26 gives side 1, the last step and prompts at x 200; row 14 is also a last step but
    // belongs to side 0, with prompts at 0. The samples are fetched from the archive open now, so
    // a test that replaces the archive must do so before calling this.
    CampaignMapRun Run_For(int row, int dir)
    {
        CampaignMapRun run = {};
        run.Side = row > 14 ? 1 : 0;
        run.Row = row;
        run.Dir = dir;
        run.Last = row == 14 || row == 26;
        run.PromptX = run.Side == 1 && run.Last ? 200 : 0;
        run.Picture = MovieBuffer;
        for (int i = 0; i < MAP_SAMPLES; ++i) run.Samples[i] = MixArchive::Fetch_Member(MapSampleNames[i]);
        return run;
    }
    int Count(const char* name) const
    {
        const std::vector<std::string> names = Sample_Names();
        return int(std::count(names.begin(), names.end(), name));
    }
    // Runs the choice with the clicks and answers the region taken.
    int Choose(int row, int dir, std::vector<std::pair<int, int>> clicks)
    {
        // The trace is replaced first and the clicks put in after it, or they would be lost with
        // the old one.
        Record = Trace{};
        Record.Period = Timers->Period();
        Record.Clicks = std::move(clicks);
        Keyboard::Clear();
        // The value 77 is a marker, so a direction or variant that was not stored cannot pass for
        // a right one.
        ScenarioDirection = 77;
        ScenarioVariant = 77;
        CampaignMapRun run = Run_For(row, dir);
        Campaign_Map_Choice(run);
        return run.Choice;
    }
};

TEST_F(MapChoice, AClickInARegionsBandStoresItsNextDirectionAndVariant)
{
    for (const Reachable& step : Reachable_Steps()) {
        const CampaignMapEntry& entry = CampaignMapTable[step.Row];
        for (int i = 0; i < entry.Count[step.Dir]; ++i) {
            SCOPED_TRACE("row " + std::to_string(step.Row) + " dir " + std::to_string(step.Dir) + " region " +
                         std::to_string(i));
            const int colour = entry.Colour[step.Dir][i];
            EXPECT_EQ(Choose(step.Row, step.Dir, {{Click_Band_X(uint8_t(colour)), 100}}), i);
            EXPECT_EQ(ScenarioDirection, entry.NextDirection[step.Dir][i]);
            EXPECT_EQ(ScenarioVariant, entry.NextVariant[step.Dir][i]);
            EXPECT_EQ(Count("WORLD2.AUD"), 1);
            // The regions are tried in order and each one passed over scolds once, so region 0
            // gives no scold and region 2 gives two.
            EXPECT_EQ(Count("SCOLD1.AUD"), i);
        }
    }
}

TEST_F(MapChoice, MissesScoldOncePerRegionOnPressAndReleaseAndOnlyLeftClicksCount)
{
    // VUD 8's single region is painted in 128 and 129 besides 160.
    for (int colour : {128, 129, 160}) {
        EXPECT_EQ(Choose(22, 0, {{Click_Band_X(uint8_t(colour)), 20}}), 0) << colour;
        EXPECT_EQ(ScenarioVariant, 0);
    }
    // Three regions, one miss between the bands: three scolds on the press, three on the release.
    EXPECT_EQ(Choose(3, 0, {{2, 100}, {Click_Band_X(131), 100}}), 2);
    // The last two come from the click in 131: it is the third region, and the two before it are
    // tried first. Its release adds no more.
    EXPECT_EQ(Count("SCOLD1.AUD"), 3 + 3 + 2);
    EXPECT_EQ(Count("WORLD2.AUD"), 1);

    // A right click and keys on the region are ignored; the left click after them takes it.
    Record = Trace{};
    Record.Period = Timers->Period();
    Keyboard::Clear();
    static bool posted;
    // A static keeps its value when the test is repeated in the same process, so it is cleared
    // here.
    posted = false;
    ShellHooks hooks = Default_Shell_Hooks();
    hooks.Call_Back = [] {
        Hook();
        // Record.Clicks is empty in this part, so Hook posts nothing itself while the mask shows,
        // and the three steps at ticks 50, 60 and 70 are the whole input.
        if (!posted && Now->Tick == 50) {
            posted = true;
            const int x = 2 * Click_Band_X(149);
            const std::string script = "click " + std::to_string(x) + " 200 right\npress A\npress RETURN";
            EXPECT_TRUE(platform::Headless_Input(script.c_str()));
        }
        if (Now->Tick == 60) {
            // Window point (4, 200) is (2, 100) in the picture, which lies outside the bands.
            EXPECT_TRUE(platform::Headless_Input("click 4 200"));
        }
        if (Now->Tick == 70) {
            const std::string script = "click " + std::to_string(2 * Click_Band_X(149)) + " 200";
            EXPECT_TRUE(platform::Headless_Input(script.c_str()));
        }
    };
    Install_Shell_Hooks(hooks);
    CampaignMapRun run = Run_For(1, 0);
    Campaign_Map_Choice(run);
    EXPECT_GE(Record.Tick, 70);
    // Both scolds come from the miss on tick 60, one for its press and one for its release, as
    // this step has a single region. The right click and the keys add none.
    EXPECT_EQ(Count("SCOLD1.AUD"), 2);
    EXPECT_EQ(Count("WORLD2.AUD"), 1);
}

TEST_F(MapChoice, WithoutItsMaskAnyLeftClickTakesTheFirstRegion)
{
    std::vector<MixMember> art;
    for (const MixMember& m : *Art) {
        if (m.Name != "CLICK_E.CPS") art.push_back(m);
    }
    // This closes the old archive, so Run_For has to come after it to fetch samples from the new
    // one.
    Write_Art(art);
    // No mask is ever seen, so the click goes in by tick.
    Record = Trace{};
    Record.Period = Timers->Period();
    ShellHooks hooks = Default_Shell_Hooks();
    hooks.Call_Back = [] {
        Hook();
        // Tick 50 lies beyond the 40 ticks of the prompts, after which the choice empties the
        // queue. A click posted earlier would be thrown away.
        if (Now->Tick == 50) {
            EXPECT_TRUE(platform::Headless_Input("click 4 4"));
        }
    };
    Install_Shell_Hooks(hooks);
    CampaignMapRun run = Run_For(3, 0);
    Campaign_Map_Choice(run);
    EXPECT_EQ(run.Choice, 0);
    EXPECT_EQ(ScenarioDirection, 1);
    EXPECT_EQ(ScenarioVariant, 0);
}

// Random pixels on a 320 x 200 page.
void Scatter(DrawBuffer& page, uint32_t seed)
{
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            // The same seed gives the same page on every run. The product wraps at 32 bits, and
            // the top byte is taken because the low bits of such a generator repeat after few
            // steps.
            seed = seed * 1103515245u + 12345u;
            page.Put_Pixel(x, y, uint8_t(seed >> 24));
        }
    }
}

TEST_F(CampaignMap, DissolveCopiesTheRectangleOnlyAndPacesItsOddSteps)
{
    DrawBuffer source(320, 200, nullptr, 320 * 200);
    DrawBuffer destination(320, 200, nullptr, 320 * 200);
    Scatter(source, 3);
    destination.Clear(0);
    Dissolve_Copy(10, 20, 50, 30, source, destination, 0, false);
    int inside = 0, outside = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            // The rectangle is given by corner and size, so it covers x 10 to 59 and y 20 to 49,
            // with the far edges left out.
            const bool in = x >= 10 && x < 60 && y >= 20 && y < 50;
            if (in) inside += destination.Get_Pixel(x, y) == source.Get_Pixel(x, y);
            // The destination was cleared to 0, so anything else out here was written by the
            // dissolve.
            if (!in) outside += destination.Get_Pixel(x, y) != 0;
        }
    }
    EXPECT_EQ(inside, 50 * 30);
    EXPECT_EQ(outside, 0);

    // A single pixel goes in step 0, after one Call_Back; the wipe's point (160, 0) comes with it.
    destination.Clear(0);
    Record.Tick = 0;
    Dissolve_Copy(5, 5, 1, 1, source, destination, 1, true);
    EXPECT_EQ(Record.Tick, 1);
    EXPECT_EQ(destination.Get_Pixel(5, 5), source.Get_Pixel(5, 5));
    EXPECT_EQ(destination.Get_Pixel(160, 0), source.Get_Pixel(160, 0));
    EXPECT_EQ(destination.Get_Pixel(161, 0), 0);

    // The whole page: 200 steps, a tick on each odd one per delay.
    destination.Clear(0);
    Record.Tick = 0;
    Dissolve_Copy(0, 0, 320, 200, source, destination, 0, true);
    const int undelayed = Record.Tick;
    Record.Tick = 0;
    Dissolve_Copy(0, 0, 320, 200, source, destination, 1, false);
    // Taking away the count at delay 0 leaves the ticks that the delay itself costs: 200 steps,
    // half of them odd, one tick each.
    EXPECT_EQ(Record.Tick - undelayed, 100);
    EXPECT_EQ(std::memcmp(destination.Offset, source.Offset, 320 * 200), 0);
}

TEST_F(CampaignMap, PaletteCyclingMovesTheSixColoursEveryFourthTick)
{
    for (int k = 0; k < 4; ++k) {
        for (int n : {1, 4, 16, 24}) {
            uint8_t palette[768] = {};
            // The six colours get the red values 1 to 6, so each can be recognised wherever it has
            // moved.
            for (int i = 249; i <= 254; ++i) palette[i * 3] = uint8_t(i - 248);
            MapPaletteCounter = k;
            Cycle_Map_Palette(n, palette);
            // The counter carries ticks over between calls. With k 3 and n 16 there are 19 / 4 = 4
            // moves, colour 249 then holds 1 + 4 = 5, and 19 % 4 = 3 stays in the counter. With k
            // 3 and n 24 there are 6 moves, which brings the colours back to where they began.
            const int moves = (k + n) / 4 - k / 4;
            for (int i = 0; i < 6; ++i) {
                EXPECT_EQ(palette[(249 + i) * 3], 1 + (i + moves) % 6) << "k " << k << " n " << n;
            }
            EXPECT_EQ(MapPaletteCounter, (k + n) % 4);
        }
    }
    // The counter is a global, so it is put back for whatever runs next.
    MapPaletteCounter = 0;
}

TEST(CountryBox, RecordsAndOrigins)
{
    struct Case {
        int Side;
        int Index;
        int Record;
    };
    // For side 1 the records run one ahead of the index up to 14 and two ahead from 15, because
    // record 16 is left out of the run and answers to index 32 alone. An index past the end or an
    // unknown side gives -1.
    const Case records[] = {{0, 0, 0}, {0, 21, 21}, {0, 22, -1}, {1, 0, 1},   {1, 14, 15},
                            {1, 15, 17}, {1, 20, 22}, {1, 21, -1}, {1, 32, 16}, {2, 0, -1}};
    for (const Case& c : records) EXPECT_EQ(Country_Record(c.Side, c.Index), c.Record) << c.Side << " " << c.Index;
    struct Origin {
        int X, Y, BoxX, BoxY;
    };
    // The box goes to the quarter opposite the point. Up to x 128 it stands at 136 and from 129 at
    // 8; up to y 100 it stands at 98 and from 101 at 8.
    const Origin origins[] = {{128, 100, 136, 98}, {129, 101, 8, 8}, {0, 199, 136, 8}, {319, 0, 8, 98}};
    for (const Origin& o : origins) {
        int bx = 0, by = 0;
        Country_Box_Origin(o.X, o.Y, &bx, &by);
        EXPECT_EQ(bx, o.BoxX) << o.X;
        EXPECT_EQ(by, o.BoxY) << o.Y;
    }
}

TEST_F(CampaignMap, TheBoxTypesSideOnesPercentagesAndTheSkipFlagClosesIt)
{
    // Called on its own, the box finds no pages made by the map screen, so the test supplies both.
    ScoreWorkPage = new DrawBuffer(320, 200, nullptr, 320 * 200);
    ScoreTextPage = new DrawBuffer(640, 400, nullptr, 640 * 400);
    ChosenHouse = HOUSE_BADGUY;
    // No mask appears here; a tick of 0 opens the closing branch of Hook, which then sets
    // ScoreSkip on every 40th tick.
    Record.MaskSeen = 0;
    Record.Skip = true;
    // Mask colour 160 of VUD 8: record 16.
    Show_Country_Info(160 & 127, 129, 101);
    std::vector<std::string> texts;
    for (const Typed& t : Record.Texts) texts.push_back(t.Text);
    const std::vector<std::string> want = {"T536", "T507", "T367", "T514", "45%",  "T509", "T420",
                                           "T510", "T560", "T515", "3%",   "T516", "T442", "T512",
                                           "T493", "T517", "T575", "T518", "100%", "OK"};
    EXPECT_EQ(texts, want);
    ASSERT_FALSE(Record.Texts.empty());
    EXPECT_EQ(Record.Texts[0].X, 8);
    EXPECT_EQ(Record.Texts[0].Y, 8);
    EXPECT_EQ(Record.Texts[1].Y, 24);
    // The value follows its label at six pixels a character.
    EXPECT_EQ(Record.Texts[2].X, 8 + 6 * 4);
    for (ScoreAnimation* a : ScoreObjs) EXPECT_EQ(a, nullptr);
    delete ScoreWorkPage;
    delete ScoreTextPage;
    // Other tests take a null work page to mean that no screen is open, and Work_Frame would read
    // a deleted page.
    ScoreWorkPage = ScoreTextPage = nullptr;
    Clear_Dirty_Areas(ScoreDirtyAreas);
}

}  // namespace

namespace {

// Runs the whole screen with one click and offers ways to read the record: the frames shown with
// their stays, the zoom's sounds and the texts.
class MapScript : public CampaignMap {
protected:
    void Run(int house, int number, int click_colour)
    {
        Record = Trace{};
        Record.Period = Timers->Period();
        Record.Clicks = {{Click_Band_X(uint8_t(click_colour)), 100}};
        Campaign(house, number, 0);
        Campaign_Map_Screen();
        // A click still waiting means the choice never got its input, so the checks that follow
        // would say nothing about the region.
        ASSERT_TRUE(Record.Clicks.empty());
    }
    // The frames shown, each with the ticks it stayed.
    // Each frame shown in turn, with the clock ticks it stayed.
    std::vector<std::pair<int, int>> Runs() const
    {
        std::vector<std::pair<int, int>> runs;
        for (size_t i = 0; i < Record.Shown.size(); ++i) {
            // A stay is measured to the next call's clock time, and the last entry counts as 1
            // because nothing follows it. Frames 5, 5, 6 at times 100, 101, 103 give 5 for three
            // ticks and 6 for one.
            const int ticks = i + 1 < Record.Times.size() ? Record.Times[i + 1] - Record.Times[i] : 1;
            if (!runs.empty() && runs.back().first == Record.Shown[i]) {
                runs.back().second += ticks;
            } else {
                runs.push_back({Record.Shown[i], ticks});
            }
        }
        return runs;
    }
    // Where the frames appear one after the other in the runs; -1 when they do not.
    static int Find(const std::vector<std::pair<int, int>>& runs, const std::vector<int>& frames)
    {
        // The frames must stand next to each other in the runs. Adding the size to the position,
        // rather than subtracting it, avoids wrapping below zero when the runs are shorter than
        // the list.
        for (size_t at = 0; at + frames.size() <= runs.size(); ++at) {
            bool all = true;
            for (size_t i = 0; i < frames.size() && all; ++i) all = runs[at + i].first == frames[i];
            if (all) return int(at);
        }
        return -1;
    }
    // The zoom's samples with the zoom frame each came with.
    std::vector<std::pair<std::string, int>> Zoom_Sounds() const
    {
        std::vector<std::pair<std::string, int>> sounds;
        bool in = false;
        for (const Started& s : Record.Samples) {
            // Collecting starts with this sample and ends after TARGET2.AUD. If that one never
            // plays, everything up to the end of the record is returned.
            if (s.Name == "SFX4.AUD") in = true;
            if (!in) continue;
            // Each frame's sounds start before it is drawn over the one before.
            sounds.push_back({s.Name, s.Frame + 1});
            if (s.Name == "TARGET2.AUD") break;
        }
        return sounds;
    }
    // Gives the first text that matches, or null. The pointer leads into Record.Texts and is good
    // until the next Run replaces the record.
    const Typed* Text(const std::string& text) const
    {
        for (const Typed& t : Record.Texts) {
            if (t.Text == text) return &t;
        }
        return nullptr;
    }
    void Expect_Tables(const std::vector<std::string>& names)
    {
        for (const std::string& name : names) {
            std::error_code error;
            // A missing file makes file_size return its error value instead of throwing, so it
            // fails here by name. A table holds 256 x 256 bytes.
            EXPECT_EQ(std::filesystem::file_size(Dir.Path(name), error), 65536u) << name;
        }
    }
};

// Pairs as Zoom_Sounds gives them, in the order of playing and with its step of one frame already
// counted in.
const std::vector<std::pair<std::string, int>> FullZoomSounds = {
    {"SFX4.AUD", 2},     {"TEXT2.AUD", 2},   {"TEXT2.AUD", 16},  {"TARGET1.AUD", 21}, {"TARGET1.AUD", 27},
    {"TEXT2.AUD", 33},   {"TEXT2.AUD", 44},  {"BEEPY6.AUD", 45}, {"BEEPY6.AUD", 47},  {"BEEPY6.AUD", 49},
    {"WORLD2.AUD", 51},  {"TEXT2.AUD", 70},  {"BEEPY2.AUD", 70}, {"BEEPY2.AUD", 72},  {"TEXT2.AUD", 73},
    {"TARGET2.AUD", 74},
};

TEST_F(MapScript, AnOrdinaryStepOfSideZero)
{
    // ZUZ 3: three regions, the third one taken.
    Run(0, 3, 131);
    EXPECT_EQ(ScenarioDirection, 0);
    EXPECT_EQ(ScenarioVariant, 0);
    EXPECT_EQ(Zoom_Sounds(), FullZoomSounds);
    // The analysis lines by zoom frame; 745 never shows.
    const std::vector<std::pair<std::string, int>> lines = {
        {"T744", 1}, {"ANALYZING", 17}, {"T746", 34}, {"T747", 45}, {"T748", 71}, {"T749", 74}};
    for (const auto& [text, frame] : lines) {
        const Typed* typed = Text(text);
        ASSERT_NE(typed, nullptr) << text;
        // Seen on the wait after its frame was drawn.
        EXPECT_EQ(typed->Frame, frame) << text;
    }
    EXPECT_EQ(Text("T745"), nullptr);
    // The labels at tx 0: 500 then 501, and the prompts at x 0.
    ASSERT_NE(Text("T500"), nullptr);
    EXPECT_EQ(Text("T500")->X, 0);
    EXPECT_EQ(Text("T500")->Y, 2);
    ASSERT_NE(Text("T501"), nullptr);
    EXPECT_EQ(Text("T501")->Y, 12);
    ASSERT_NE(Text("T505"), nullptr);
    EXPECT_EQ(Text("T505")->X, 0);
    // The closing run: T+0..T+4, (T+3, T+4) four more times, T+5..T+12, six ticks each.
    const int t = CampaignMapTable[3].End[0];
    std::vector<int> closing = {t, t + 1, t + 2, t + 3, t + 4};
    for (int i = 0; i < 4; ++i) closing.insert(closing.end(), {t + 3, t + 4});
    for (int e = 5; e <= 12; ++e) closing.push_back(t + e);
    const std::vector<std::pair<int, int>> runs = Runs();
    const int at = Find(runs, closing);
    ASSERT_GE(at, 0);
    // The first and the last frame are left out, since how long they stay also depends on what is
    // shown before and after the run.
    for (size_t i = 1; i + 1 < closing.size(); ++i) EXPECT_EQ(runs[size_t(at) + i].second, 6) << i;
    // The box names the country of mask colour 131.
    EXPECT_NE(Text("T521"), nullptr);
    Expect_Tables({"MAP1.PAL", "MAP_LOCL.PAL", "MAP_GRY2.PAL", "MAP_PROG.PAL", "MAP_LOC2.PAL"});
    EXPECT_EQ(ScoreWorkPage, nullptr);
    EXPECT_EQ(ScoreTextPage, nullptr);
    EXPECT_TRUE(Palette_Black());

    // A second showing uses the tables it finds and writes none.
    const std::vector<uint8_t> marked(65536, 7);
    for (const char* name : {"MAP1.PAL", "MAP_LOCL.PAL", "MAP_GRY2.PAL", "MAP_PROG.PAL", "MAP_LOC2.PAL"}) {
        Dir.Write(name, marked);
    }
    Run(0, 3, 129);
    EXPECT_EQ(ScenarioDirection, 1);
    for (const char* name : {"MAP1.PAL", "MAP_LOCL.PAL", "MAP_GRY2.PAL", "MAP_PROG.PAL", "MAP_LOC2.PAL"}) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(Read_Host_File(Dir.Path(name), bytes));
        EXPECT_EQ(bytes, marked) << name;
    }
}

TEST_F(MapScript, AnOrdinaryStepOfSideOne)
{
    // VUD 1, the second region.
    Run(1, 1, 129);
    EXPECT_EQ(ScenarioDirection, 0);
    EXPECT_EQ(ScenarioVariant, 1);
    ASSERT_NE(Text("T501"), nullptr);
    // The labels change places for side 1: 501 comes first at y 2 and 500 below it, both belonging
    // to the right-hand column at x 204.
    EXPECT_EQ(Text("T501")->X, 204);
    EXPECT_EQ(Text("T501")->Y, 2);
    ASSERT_NE(Text("T500"), nullptr);
    EXPECT_EQ(Text("T500")->Y, 12);
    EXPECT_EQ(Text("T505")->X, 0);
    const int t = CampaignMapTable[15].End[0];
    // Only the start of the closing run is looked for here; the full run and its timing are
    // checked for side 0.
    EXPECT_GE(Find(Runs(), {t, t + 1, t + 2, t + 3, t + 4, t + 3, t + 4}), 0);
    // Colour 129 of side 1: record 2.
    EXPECT_NE(Text("T536"), nullptr);
}

TEST_F(MapScript, TheLastChoiceOfEachSide)
{
    for (int house : {0, 1}) {
        SCOPED_TRACE(house);
        // Side 0 ends with step 14 and side 1 with step 12, which are rows 14 and 26 of the table.
        Run(house, house == 0 ? 14 : 12, 130);
        EXPECT_EQ(ScenarioDirection, 0);
        EXPECT_EQ(ScenarioVariant, 1);
        // No second label, the closing run 3 .. count - 2, then the last frame.
        EXPECT_EQ(Text(house == 0 ? "T501" : "T500"), nullptr);
        std::vector<int> closing;
        // The closing picture has 41 frames, so count - 2 is 39 and the last frame is 40.
        for (int f = 3; f <= 39; ++f) closing.push_back(f);
        closing.push_back(40);
        EXPECT_GE(Find(Runs(), closing), 0);
        const Typed* line = Text("T750");
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->X, house == 0 ? 0 : 180);
        ASSERT_NE(Text("T505"), nullptr);
        EXPECT_EQ(Text("T505")->X, house == 0 ? 0 : 200);
        // Record 20 of side 0, 22 of side 1, its box away from the country's side.
        const Typed* name = Text(house == 0 ? "T534" : "T552");
        ASSERT_NE(name, nullptr);
        // By the rule of Country_Box_Origin, x 8 means that the country lies in the right half; y
        // 98 then puts it in the upper half for side 0 and y 8 in the lower half for side 1.
        EXPECT_EQ(name->X, 8);
        EXPECT_EQ(name->Y, house == 0 ? 98 : 8);
    }
    // Both runs share one working directory, so the list joins the tables of the two sides.
    Expect_Tables({"MAP1.PAL", "MAP_LOCL.PAL", "MAP_GRY2.PAL", "MAP_PROG.PAL", "LASTSCNG.PAL", "LASTSCNB.PAL",
                   "MAP_LOC3.PAL"});
}

TEST_F(MapScript, WithoutItsFilesTheScreenLeavesOutWhatIsMissingAndStillChooses)
{
    std::vector<MixMember> fonts;
    std::string error;
    ASSERT_TRUE(Make_Game_Fonts(fonts, error)) << error;
    Write_Art(fonts);
    Record = Trace{};
    Record.Period = Timers->Period();
    ShellHooks hooks = Default_Shell_Hooks();
    // No mask ever shows: a click now and then serves the choice and the box.
    hooks.Call_Back = [] {
        Hook();
        // With no mask seen, Hook posts neither clicks nor keys, so this click on every 30th tick
        // is the only input. It takes the first region and later closes the box.
        if (Now->Tick % 30 == 0) {
            EXPECT_TRUE(platform::Headless_Input("click 4 4"));
        }
    };
    Install_Shell_Hooks(hooks);
    Campaign(0, 2, 0);
    Campaign_Map_Screen();
    EXPECT_EQ(ScenarioDirection, 0);
    EXPECT_EQ(ScenarioVariant, 0);
    EXPECT_TRUE(Record.Samples.empty());
    EXPECT_NE(Text("T519"), nullptr);
    EXPECT_TRUE(Palette_Black());
}

TEST_F(MapScript, AShortZoomLeavesOutTheFramesItLacks)
{
    std::vector<MixMember> art;
    std::string error;
    CampaignArtSizes sizes;
    // Ten frames end the zoom before frame 16, where the third of its usual sounds would come.
    sizes.ZoomFrames = 10;
    ASSERT_TRUE(Make_Game_Fonts(art, error)) << error;
    ASSERT_TRUE(Make_Campaign_Art(art, sizes, error)) << error;
    Write_Art(art);
    Run(0, 1, 149);
    EXPECT_EQ(ScenarioDirection, 0);
    // Nothing between the zoom's first two sounds and the label's.
    std::vector<std::string> names;
    for (const auto& s : Zoom_Sounds()) {
        names.push_back(s.first);
        // TARGET2.AUD is never reached in so short a zoom, so Zoom_Sounds runs on into the label's
        // sounds and the list has to be cut here.
        if (s.first == "COUNTRY1.AUD") break;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"SFX4.AUD", "TEXT2.AUD", "TEXT2.AUD", "COUNTRY1.AUD"}));
    EXPECT_NE(Text("T744"), nullptr);
    // This line belongs to frame 17 and 749 to frame 74, both past the end, while 744 comes with
    // frame 1 and is still typed.
    EXPECT_EQ(Text("ANALYZING"), nullptr);
    EXPECT_EQ(Text("T749"), nullptr);
}

}  // namespace

namespace {

TEST(CampaignMapSeam, TheGamesStartUpShowsTheMapBetweenMissions)
{
    // Holds only while nothing has filled the pointer, so it relies on Start_Up_Shell not having
    // run earlier in the same process.
    EXPECT_EQ(FrontEnd.Choose_Next_Mission, nullptr);
    Start_Up_Shell();
    EXPECT_EQ(FrontEnd.Choose_Next_Mission, &Campaign_Map_Screen);
    Install_Shell_Hooks(Default_Shell_Hooks());
}

}  // namespace
