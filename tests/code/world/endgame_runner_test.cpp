// Whole games played to their end by the runner with nobody giving orders:
// the computer's base earns, builds and attacks until the human has lost,
// and the human's hunters wipe out a computer camp.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "code/shell/globals.h"
#include "code/world/building.h"
#include "code/world/buildingtype.h"
#include "code/world/factory.h"
#include "code/world/house.h"
#include "code/world/logic.h"
#include "code/world/unit.h"
#include "tests/code/world/map_fixture.h"
#include "tests/code/world/runner_fixture.h"
#include "tests/support/tempdir.h"
#include "tools/scenario_writer.h"
#include "tools/simrun/runner.h"

namespace {

constexpr int LAST_FRAME = 30000;

class EndgameRunnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.Entered());
        maptest::Clear_Type_Rules();
        Rules.Install();
        Runner_Start_Up();
    }
    void TearDown() override { runnertest::Leave_World(); }

    // The mission's number sets a build level that allows every building.
    static const char* Name(bool computer_wins) { return computer_wins ? "SCG12EA" : "SCG13EA"; }

    void Write(bool computer_wins)
    {
        const WholeScenario scenario = Endgame_Scenario(computer_wins);
        Dir.Write(std::string(Name(computer_wins)) + ".INI", scenario.Text);
        Dir.Write(std::string(Name(computer_wins)) + ".BIN", scenario.Map);
    }

    struct Game {
        std::vector<std::string> Log;
        std::string Report;
        int Loads = 0;
        std::set<int> Built;  // the computer's factory buildings that finished a job
    };

    // One frame after another until the game is decided or the frame limit,
    // or up to frame `stop`; a save is written at frame `save_at`.
    static void Play(Game& game, int stop = LAST_FRAME, int save_at = -1)
    {
        bool held = false;
        while (Frame < stop && !PlayerWins && !PlayerLoses) {
            if (Frame == save_at) {
                std::string error;
                EXPECT_TRUE(Runner_Save(5, error)) << error;
            }
            Runner_Frame();
            game.Log.push_back(Runner_Log_Line());
            bool docked = false;
            for (int32_t i = 0; i < Buildings.Count(); ++i) {
                Building* building = Buildings[i];
                if (building->Owner() != HOUSE_BADGUY) continue;
                if (building->Is(STRUCT_PROC) && building->Cargo.Is_Something_Attached()) docked = true;
                if (building->Factory && building->Factory->Finished()) game.Built.insert(building->Type_Id());
            }
            if (docked && !held) ++game.Loads;
            held = docked;
        }
        game.Report = Runner_Report();
    }

    static RunnerOptions Options()
    {
        RunnerOptions options;
        options.Seed = 7;
        return options;
    }

    testsupport::WorkingDir Dir;
    maptest::TypeRules Rules;
};

TEST_F(EndgameRunnerTest, ComputerBaseEarnsBuildsAndAttacksUntilTheHumanLoses)
{
    Write(true);
    std::string error;
    Game first;
    ASSERT_TRUE(Runner_Load(Name(true), Options(), error)) << error;
    Play(first);
    EXPECT_TRUE(PlayerLoses) << first.Report;
    EXPECT_FALSE(PlayerWins);
    EXPECT_LT(int(Frame), LAST_FRAME);
    EXPECT_GE(first.Loads, 3) << "the harvester came back again and again";
    for (int type : {STRUCT_FACT, STRUCT_HAND, STRUCT_PYLE, STRUCT_WEAP, STRUCT_AFLD}) {
        EXPECT_EQ(first.Built.count(type), 1u) << BuildingType::Type_Record(type)->Name();
    }

    PlayerWins = PlayerLoses = false;
    Game second;
    ASSERT_TRUE(Runner_Load(Name(true), Options(), error)) << error;
    Play(second);
    EXPECT_EQ(first.Log, second.Log) << "one seed, one game";
    EXPECT_EQ(first.Report, second.Report);
}

TEST_F(EndgameRunnerTest, GameSavedWhileTheBattleIsOnResumesFrameForFrame)
{
    Write(true);
    std::string error;
    ASSERT_TRUE(Runner_Load(Name(true), Options(), error)) << error;
    Game whole;
    Play(whole, 3000, 2000);
    ASSERT_EQ(whole.Log.size(), 3000u) << whole.Report;
    ASSERT_TRUE(Runner_Load_Saved(5, Options(), error)) << error;
    EXPECT_EQ(int(Frame), 2000);
    Game resumed;
    Play(resumed, 3000);
    EXPECT_EQ(std::vector<std::string>(whole.Log.begin() + 2000, whole.Log.end()), resumed.Log);
    EXPECT_EQ(whole.Report, resumed.Report);
}

// Waits for an enemy standing in sight to become known to the player: until
// then the hunters never see the gun that picks them off.
TEST_F(EndgameRunnerTest, HumanHuntersWipeOutTheCampAndWin)
{
    Write(false);
    std::string error;
    ASSERT_TRUE(Runner_Load(Name(false), Options(), error)) << error;
    Game game;
    Play(game);
    EXPECT_TRUE(PlayerWins) << game.Report;
    EXPECT_FALSE(PlayerLoses);
    EXPECT_LT(int(Frame), LAST_FRAME);
}

}  // namespace
