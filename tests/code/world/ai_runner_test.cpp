// Two computer houses run headless by the runner: the one with the base plan
// rebuilds what it loses at its planned spot, teams form and fight, and one
// seed gives the same run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "code/shell/globals.h"
#include "code/world/baselist.h"
#include "code/world/factory.h"
#include "code/world/building.h"
#include "code/world/house.h"
#include "code/world/logic.h"
#include "code/world/scenario.h"
#include "code/world/team.h"
#include "code/world/teamtype.h"
#include "code/world/trigger.h"
#include "code/world/unit.h"
#include "tests/code/world/map_fixture.h"
#include "tests/code/world/runner_fixture.h"
#include "tests/support/tempdir.h"
#include "tools/house_writer.h"
#include "tools/map_writer.h"
#include "tools/script_writer.h"
#include "tools/simrun/runner.h"

namespace {

constexpr int NUKE_CELL = 654;

// A building stands at the top left corner of its cell.
unsigned long Spot(int cell) { return XY_Coord((cell & 63) * 256, (cell >> 6) * 256); }

class AIRunnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.Entered());
        Dir.Write("SCB02EA.BIN", MapGrid().Bytes());
        ScenarioText text;
        // The player sits it out: GoodGuy follows the plan, BadGuy raids it.
        text.Section("Basic").Key("Player", "Neutral");
        text.Section("MAP").Key("X", 1).Key("Y", 1).Key("Width", 62).Key("Height", 62);
        HouseSection keys;
        keys.Credits = 100;
        Add_House_Sections(text, keys);
        text.Section("STRUCTURES")
            .Key("0", "GoodGuy,FACT,256,650,0,None")
            .Key("1", "GoodGuy,NUKE,256,654,0,None")
            .Key("2", "GoodGuy,PYLE,256,906,0,None")
            .Key("3", "BadGuy,FACT,256,2580,0,None")
            .Key("4", "BadGuy,NUKE,256,2584,0,lost");
        text.Section("UNITS")
            .Key("0", "BadGuy,MTNK,256,2456,0,Guard,None")
            .Key("1", "BadGuy,MTNK,256,2458,0,Guard,None")
            .Key("2", "BadGuy,MTNK,256,2460,0,Guard,None")
            .Key("3", "GoodGuy,MTNK,256,1100,0,Hunt,lost");
        TeamTypeLine raid;
        raid.Name = "raid";
        raid.House = "BadGuy";
        raid.MaxAllowed = 1;
        raid.Classes = {{"MTNK", 2}};
        raid.Missions = {{"Move", 0}, {"Attack Units", 20}, {"Loop", 1}};
        Add_Team_Types(text, {raid});
        // A semi-persistent trigger on two objects and a cell: the run and
        // the next scenario's clear leave nothing of them behind.
        Add_Triggers(text, {{"make", "Time", "Production", 1, "GoodGuy", "None", "0"},
                            {"lost", "Destroyed", "Autocreate", 0, "BadGuy", "None", "1"},
                            {"came", "Player Enters", "Production", 0, "BadGuy", "None", "0"}});
        Add_Waypoints(text, {{0, 1166}});
        Add_Cell_Triggers(text, {{1166, "came"}, {1167, "came"}});
        Add_Base(text, {{"FACT", Spot(650)}, {"NUKE", Spot(NUKE_CELL)}, {"PYLE", Spot(906)}});
        Dir.Write("SCB02EA.INI", text.Text());
        maptest::Clear_Type_Rules();
        Rules.Install();
        Runner_Start_Up();
    }
    void TearDown() override
    {
        runnertest::Leave_World();
    }

    static Building* Building_At(int cell)
    {
        for (int32_t i = 0; i < Buildings.Count(); ++i) {
            if (Buildings[i]->Coord == Spot(cell) && !Buildings[i]->In_Limbo()) return Buildings[i];
        }
        return nullptr;
    }

    struct Run {
        std::vector<uint32_t> Sums;
        std::string Report;
        int TeamsSeen = 0;
        bool Rebuilt = false;
        int32_t Hurt = 0;
        int Lost = 0;
    };

    Run Play(uint32_t seed, int frames)
    {
        RunnerOptions options;
        options.Seed = seed;
        // Every object is in sight of every house in a network game.
        options.Network = 2;
        std::string error;
        EXPECT_TRUE(Runner_Load("SCB02EA", options, error)) << error;
        EXPECT_EQ(Base.House, HOUSE_GOODGUY);
        const Trigger* lost = Trigger::Find_By_Name("lost");
        // BadGuy's list, the tank and the power plant.
        EXPECT_EQ(lost ? lost->AttachCount : -1, 3);
        Run run;
        for (int frame = 0; frame < frames; ++frame) {
            if (frame == 200) {
                Building* nuke = Building_At(NUKE_CELL);
                EXPECT_NE(nuke, nullptr);
                if (nuke) {
                    int32_t damage = 10000;
                    nuke->Absorb_Damage(damage, 0, 1, nullptr);
                }
            }
            Runner_Frame();
            if (Teams.Count() > run.TeamsSeen) run.TeamsSeen = Teams.Count();
            if (frame > 300 && Building_At(NUKE_CELL) && Building_At(NUKE_CELL)->Is(STRUCT_NUKE)) run.Rebuilt = true;
            if (frame % 50 == 0) run.Sums.push_back(Runner_Checksum());
        }
        for (int32_t i = 0; i < Units.Count(); ++i) run.Hurt += 400 - Units[i]->Strength;
        run.Lost = 4 - Units.Count();
        run.Report = Runner_Report();
        return run;
    }

    testsupport::WorkingDir Dir;
    maptest::TypeRules Rules;
};

TEST_F(AIRunnerTest, TwoComputerHousesRunTheSameTwiceAndTheBaseIsRebuilt)
{
    const Run first = Play(5, 3000);
    // No network scenario sets the build level: one left by a mission before
    // is no part of this game.
    BuildLevel = 3;
    const Run second = Play(5, 3000);
    EXPECT_EQ(first.Sums, second.Sums);
    EXPECT_EQ(first.Report, second.Report);
    // The power plant lost on frame 200 stands again where the plan keeps it.
    EXPECT_TRUE(first.Rebuilt) << first.Report;
    // BadGuy's raid forms from its tanks, drives to GoodGuy's base and fights there.
    EXPECT_GT(first.TeamsSeen, 0);
    EXPECT_GT(first.Hurt, 0);
    EXPECT_GE(first.Lost, 1);
}

}  // namespace
