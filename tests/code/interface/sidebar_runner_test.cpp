// The strips driven by the world the runner loads: a click on a vehicle's
// icon starts its job, the finished vehicle is let out, and a recorder hands
// each posted event to its target at once, as the executor will.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code/interface/mouse.h"
#include "code/network/queue.h"
#include "code/shell/effects.h"
#include "code/shell/globals.h"
#include "code/shell/pending.h"
#include "code/world/building.h"
#include "code/world/house.h"
#include "code/world/unit.h"
#include "tests/code/world/map_fixture.h"
#include "tests/code/world/runner_fixture.h"
#include "tests/support/tempdir.h"
#include "tools/house_writer.h"
#include "tools/map_writer.h"
#include "tools/scenario_writer.h"
#include "tools/script_writer.h"
#include "tools/simrun/runner.h"

namespace {

// Filled by the speech watcher that SetUp installs. Play empties it again after the load, so what
// stays is what the click led to.
std::vector<int> Speeches;

// Gives the number of a map cell as text, counting 64 cells to a row: Cell(10, 10) is 10 * 64 + 10
// = 650.
std::string Cell(int x, int y) { return std::to_string(y * 64 + x); }

class SidebarRunnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.Entered());
        Dir.Write("SCG35EA.BIN", MapGrid().Bytes());
        // The rules go in before the runner starts up. A test that starts a second world repeats
        // these three calls in the same order.
        maptest::Clear_Type_Rules();
        Rules.Install();
        Runner_Start_Up();
        Speeches.clear();
        SoundWatchers.Speech_Asked = [](int speech) { Speeches.push_back(speech); };
        // MapScreen is global and outlives the test, so the view's size is kept here and put back
        // in TearDown.
        OldWidth = MapScreen.TacLeptonWidth;
        OldHeight = MapScreen.TacLeptonHeight;
    }
    void TearDown() override
    {
        OutList.Clear();
        runnertest::Leave_World();
        MapScreen.TacLeptonWidth = OldWidth;
        MapScreen.TacLeptonHeight = OldHeight;
    }

    void Load()
    {
        // The fixed seed and the fixed buildings make two loads start alike, which the comparison
        // of two runs rests on.
        ScenarioText text;
        text.Section("Basic").Key("Player", "GoodGuy");
        HouseSection keys;
        keys.Credits = 50;
        Add_House_Sections(text, keys);
        text.Section("STRUCTURES")
            .Key("0", "GoodGuy,FACT,256," + Cell(10, 10) + ",0,None")
            .Key("1", "GoodGuy,NUKE,256," + Cell(14, 10) + ",0,None")
            .Key("2", "GoodGuy,WEAP,256," + Cell(18, 10) + ",0,None")
            .Key("3", "GoodGuy,NUKE,256," + Cell(14, 14) + ",0,None")
            .Key("4", "GoodGuy,NUKE,256," + Cell(10, 14) + ",0,None");
        text.Section("MAP").Key("X", 1).Key("Y", 1).Key("Width", 62).Key("Height", 62);
        Dir.Write("SCG35EA.INI", text.Text());
        RunnerOptions options;
        options.Seed = 5;
        std::string error;
        ASSERT_TRUE(Runner_Load("SCG35EA", options, error)) << error;
    }

    // What the strips posted reaches its target now; answers what was posted.
    static std::vector<int> Deliver()
    {
        std::vector<int> types;
        while (OutList.Count > 0) {
            // The event is copied before Next takes it off the list. Byte 6 holds the kind, and
            // from byte 7 follows a 32-bit id for a produce event or a 16-bit cell for a place
            // event. Events of other types are only recorded.
            const GameEvent event = OutList.First();
            OutList.Next();
            types.push_back(event.Type());
            if (event.Type() == EVENT_PRODUCE) PlayerHouse->Begin_Build(int8_t(event.Get8(6)), int32_t(event.Get32(7)));
            if (event.Type() == EVENT_PLACE) PlayerHouse->Place_Produced_Object(int8_t(event.Get8(6)), int16_t(event.Get16(7)));
        }
        return types;
    }

    // Clicks the first vehicle of the right strip and plays until it is out.
    uint32_t Play(std::vector<int>& posted, int& out)
    {
        // Events are appended to posted, so the caller passes an empty vector. The answer is the
        // world's checksum at the end, or 0 if no vehicle could be clicked.
        Load();
        const SidebarStrip& strip = MapScreen.Column[1];
        int row = -1;
        for (int i = 0; i < strip.EntryCount && row < 0; ++i) {
            if (strip.Entries[i].Kind == 4) row = i;
        }
        EXPECT_GE(row, 0) << "the weapons factory lists its vehicles";
        EXPECT_LT(row, STRIP_ROWS);
        // The checks above don't leave the function, and ASSERT can't be used where a value is
        // returned. Without this return, row -1 would index the entries.
        if (row < 0 || row >= STRIP_ROWS) return 0;
        // Set by hand so that money can't hold up the job. The speeches of the load are dropped at
        // the same point.
        PlayerHouse->Credits = 5000;
        Speeches.clear();
        KeyCode key = 0;
        MapScreen.Column[1].Click_Action(row, INPUT_LEFT_PRESS, key);
        // Until the vehicle is out, and a while after.
        int after = 100;
        // The 100 further frames count down only while the last event is the place event. If the
        // vehicle never comes, the loop gives up after 30000 frames.
        for (int frame = 0; frame < 30000 && after > 0; ++frame) {
            if (!posted.empty() && posted.back() == EVENT_PLACE) --after;
            // Delivery comes before the world's frame, so an event the strips post in Frame_Update
            // acts at the start of the next round.
            for (int type : Deliver()) posted.push_back(type);
            Runner_Frame();
            KeyCode none = 0;
            MapScreen.Frame_Update(none, 0, 0);
        }
        // The last Frame_Update ran after the last delivery, so it may have left an event behind.
        for (int type : Deliver()) posted.push_back(type);
        out = 0;
        // Each unit that is on the map adds 1, and one in limbo adds 0.
        for (int32_t i = 0; i < Units.Count(); ++i) out += !Units[i]->In_Limbo();
        EXPECT_EQ(strip.Entries[row].Factory, -1);
        return Runner_Checksum();
    }

    testsupport::WorkingDir Dir;
    maptest::TypeRules Rules;
    int32_t OldWidth = 0;
    int32_t OldHeight = 0;
};

TEST_F(SidebarRunnerTest, AClickedVehicleIsBuiltAndLetOutTheSameEveryRun)
{
    std::vector<int> posted;
    int out = 0;
    const uint32_t first = Play(posted, out);
    EXPECT_TRUE(MapScreen.Is_On());
    EXPECT_GT(MapScreen.Column[0].EntryCount, 0) << "the construction yard lists its buildings";
    EXPECT_EQ(posted, std::vector<int>({EVENT_PRODUCE, EVENT_PLACE}));
    std::vector<int> said;
    for (int speech : Speeches) {
        // Speech 5 is what the strips say when something new joins them. Left over are 14 for the
        // started job and 3 for the finished vehicle.
        if (speech != 5) said.push_back(speech);
    }
    EXPECT_EQ(said, std::vector<int>({14, 3}));
    EXPECT_EQ(out, 1);

    // The second run needs a fresh world, set up in SetUp's order. With the same seed and the same
    // click, its checksum has to match the first.
    runnertest::Leave_World();
    maptest::Clear_Type_Rules();
    Rules.Install();
    Runner_Start_Up();
    std::vector<int> again;
    EXPECT_EQ(Play(again, out), first);
}

// Losing the factory drops its vehicles from the strip.
TEST_F(SidebarRunnerTest, ADestroyedFactoryTakesItsEntriesAlong)
{
    Load();
    // Reads the strip anew at each call, so the same lambda serves before and after the loss.
    const auto vehicles = [] {
        int count = 0;
        const SidebarStrip& strip = MapScreen.Column[1];
        for (int i = 0; i < strip.EntryCount; ++i) count += strip.Entries[i].Kind == 4;
        return count;
    };
    ASSERT_GT(vehicles(), 0);
    Building* factory = nullptr;
    for (int32_t i = 0; i < Buildings.Count(); ++i) {
        if (std::string(Buildings[i]->Class->Name()) == "WEAP") factory = Buildings[i];
    }
    ASSERT_NE(factory, nullptr);
    const int32_t standing = Buildings.Count();
    int32_t damage = 10000;
    ASSERT_EQ(factory->Absorb_Damage(damage, 0, 1, nullptr), RESULT_DESTROYED);
    // A destroyed building stays in the heap for a while, so the world runs on until the count
    // falls, for 200 frames at most.
    for (int frame = 0; frame < 200 && Buildings.Count() == standing; ++frame) Runner_Frame();
    ASSERT_EQ(Buildings.Count(), standing - 1);
    Runner_Frame();
    EXPECT_EQ(vehicles(), 0);
    EXPECT_GT(MapScreen.Column[0].EntryCount, 0) << "the yard still builds";
}

// A network game opens with the players' names where the radar goes.
TEST_F(SidebarRunnerTest, ANetworkGameShowsThePlayersNames)
{
    // Both settings are tried, so the flag must be clear without a network as well as set with
    // one.
    for (uint8_t network : {uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(int(network));
        const WholeScenario scenario = Multiplayer_Scenario(2);
        Dir.Write("SCM01EA.INI", scenario.Text);
        Dir.Write("SCM01EA.BIN", std::vector<unsigned char>(scenario.Map.begin(), scenario.Map.end()));
        RunnerOptions options;
        options.Seed = 3;
        options.Network = network;
        options.Players = 2;
        options.Houses = 2;
        std::string error;
        ASSERT_TRUE(Runner_Load("SCM01EA", options, error)) << error;
        EXPECT_EQ((MapScreen.RadarFlags & RADAR_NAMES) != 0, network != 0);
        // The next pass loads again and needs a fresh start. After the last pass, TearDown leaves
        // the world started here.
        runnertest::Leave_World();
        maptest::Clear_Type_Rules();
        Rules.Install();
        Runner_Start_Up();
    }
}

}  // namespace
