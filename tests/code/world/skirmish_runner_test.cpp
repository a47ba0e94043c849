// Network skirmishes run by the runner: a game with computer players plays
// on past its first frames, and the same game seen from another seat runs
// the same world.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code/shell/globals.h"
#include "code/world/house.h"
#include "code/world/infantry.h"
#include "code/world/target.h"
#include "code/world/unit.h"
#include "tests/code/world/map_fixture.h"
#include "tests/code/world/runner_fixture.h"
#include "tests/support/tempdir.h"
#include "tools/scenario_writer.h"
#include "tools/simrun/runner.h"

namespace {

class SkirmishRunnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.Entered());
        const WholeScenario scenario = Multiplayer_Scenario(6);
        Dir.Write("SCM01EA.INI", scenario.Text);
        Dir.Write("SCM01EA.BIN", std::vector<unsigned char>(scenario.Map.begin(), scenario.Map.end()));
        maptest::Clear_Type_Rules();
        Rules.Install();
        Runner_Start_Up();
    }
    void TearDown() override { runnertest::Leave_World(); }

    static RunnerOptions Lobby(int players, int houses, int local)
    {
        RunnerOptions options;
        options.Seed = 11;
        options.Network = 1;
        options.Players = players;
        options.Houses = houses;
        options.LocalPlayer = local;
        options.Computers = true;
        options.Bases = true;
        options.Units = 12;
        return options;
    }

    testsupport::WorkingDir Dir;
    maptest::TypeRules Rules;
};

TEST_F(SkirmishRunnerTest, ComputerPlayersKeepTheGameGoing)
{
    // Humans take random slots: seeds put the one human in every slot.
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        RunnerOptions options = Lobby(1, 4, 0);
        options.Seed = seed;
        std::string error;
        ASSERT_TRUE(Runner_Load("SCM01EA", options, error)) << error;
        for (int frame = 0; frame < 60; ++frame) Runner_Frame();
        EXPECT_FALSE(PlayerWins) << seed;
        EXPECT_FALSE(PlayerLoses) << seed;
        EXPECT_EQ(GameActive, 1) << seed;
        // Only computers left: the human has lost.
        ASSERT_NE(PlayerHouse, nullptr);
        PlayerHouse->MPlayer_Defeated();
        EXPECT_TRUE(PlayerLoses) << seed;
        EXPECT_FALSE(PlayerWins) << seed;
        PlayerLoses = false;
    }
}

TEST_F(SkirmishRunnerTest, EverySeatRunsTheSameWorld)
{
    // Every human's forces crowd onto a cell beside their mobile base, so
    // that soldiers are refused steps near their goal: the rule is the
    // owner's, never this machine's.
    auto play = [](int local) {
        std::string error;
        EXPECT_TRUE(Runner_Load("SCM01EA", Lobby(2, 4, local), error)) << error;
        auto order = [](FootObject* object) {
            if (!object->Is_Human_Owned()) return;
            for (int32_t u = 0; u < Units.Count(); ++u) {
                if (!Units[u]->Is_Type(UNIT_MCV) || Units[u]->House != object->House || Units[u] == object) continue;
                object->Order_Mission(MISSION_MOVE);
                object->Order_Destination(As_Target(CellIndex(Coord_Cell(Units[u]->Coord) + 2)));
            }
        };
        for (int32_t i = 0; i < Infantry.Count(); ++i) order(Infantry[i]);
        for (int32_t i = 0; i < Units.Count(); ++i) order(Units[i]);
        std::vector<uint32_t> sums;
        for (int frame = 0; frame < 900; ++frame) {
            Runner_Frame();
            sums.push_back(Runner_Checksum());
        }
        return sums;
    };
    const std::vector<uint32_t> first = play(0);
    ASSERT_NE(PlayerHouse, nullptr);
    const HouseTypeId seat = PlayerHouse->Class_Id();
    const std::vector<uint32_t> second = play(1);
    ASSERT_NE(PlayerHouse, nullptr);
    EXPECT_NE(PlayerHouse->Class_Id(), seat);
    ASSERT_EQ(first.size(), second.size());
    for (size_t frame = 0; frame < first.size(); ++frame) ASSERT_EQ(first[frame], second[frame]) << frame;
}

// The demo set's skirmish map, four houses, one seed: two runs of 2,000
// frames log the same world every frame.
TEST_F(SkirmishRunnerTest, TheSkirmishMapPlaysAlikeTwiceOnOneSeed)
{
    auto play = [] {
        std::string error;
        EXPECT_TRUE(Runner_Load("SCM01EA", Lobby(1, 4, 0), error)) << error;
        std::vector<uint32_t> sums;
        for (int frame = 0; frame < 2000; ++frame) {
            Runner_Frame();
            sums.push_back(Runner_Checksum());
        }
        return sums;
    };
    const std::vector<uint32_t> first = play();
    EXPECT_EQ(Frame, 2000);
    EXPECT_EQ(GameActive, 1);
    const std::vector<uint32_t> second = play();
    ASSERT_EQ(first.size(), second.size());
    for (size_t frame = 0; frame < first.size(); ++frame) ASSERT_EQ(first[frame], second[frame]) << frame;
}

// Capture the flag is bit 8 of the special word the runner takes: a
// human's mobile base starts with the flag, and a defeated house loses it.
TEST_F(SkirmishRunnerTest, ADefeatedHouseLosesItsFlagInACaptureTheFlagGame)
{
    for (const uint32_t special : {0x100u, 0u}) {
        SCOPED_TRACE(special);
        RunnerOptions options = Lobby(2, 4, 0);
        options.Special = special;
        std::string error;
        ASSERT_TRUE(Runner_Load("SCM01EA", options, error)) << error;
        for (int frame = 0; frame < 30; ++frame) Runner_Frame();
        // The other human, whose mobile base carries the flag.
        House* loser = nullptr;
        for (int i = 0; i < Houses.Count(); ++i) {
            if (Houses[i] != PlayerHouse && Houses[i]->Is_Human()) loser = Houses[i];
        }
        ASSERT_NE(loser, nullptr);
        EXPECT_EQ(loser->FlagLocation != TARGET_NONE, special != 0);
        loser->MPlayer_Defeated();
        EXPECT_EQ(loser->FlagLocation, TARGET_NONE);
        Runner_Frame();
        runnertest::Leave_World();
        maptest::Clear_Type_Rules();
        Rules.Install();
        Runner_Start_Up();
    }
}

}  // namespace
