/*
 * Writes a small scenario to a temporary directory, plays it through the simulation runner for 900
 * frames and checks how it ends. Write_Mission makes the .INI and .BIN pair, Play loads it and
 * steps the frames, and the test plays it twice with one seed and compares the outcomes. The
 * runner works on global state, so Play starts it up anew each time and copies what it needs into
 * an Outcome before the next run replaces the world.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "code/shell/globals.h"
#include "code/world/baselist.h"
#include "code/world/house.h"
#include "code/world/team.h"
#include "code/world/teamtype.h"
#include "code/world/trigger.h"
#include "tests/code/world/runner_fixture.h"
#include "tests/support/tempdir.h"
#include "tools/house_writer.h"
#include "tools/map_writer.h"
#include "tools/script_writer.h"
#include "tools/simrun/runner.h"

namespace {

void Write_Mission(const testsupport::TempDir& dir, const std::string& name)
{
    ScenarioText text;
    text.Section("Basic").Key("Name", name).Key("Player", "GoodGuy");
    text.Section("Map").Key("X", 1).Key("Y", 1).Key("Width", 62).Key("Height", 62);
    TeamTypeLine wave;
    wave.Name = "wave";
    wave.House = "BadGuy";
    wave.MaxAllowed = 2;
    wave.Classes = {{"E1", 3}};
    wave.Missions = {{"Move", 3}, {"Loop", 0}};
    Add_Team_Types(text, {wave});
    HouseSection keys;
    keys.Credits = 50;
    keys.Edge = "North";
    Add_House_Sections(text, keys);
    // Win carries 10, so it takes ten offers: nine gaps of 90 frames put the last one 810 frames
    // after the first.
    Add_Triggers(text, {{"tim1", "Time", "Win", 10, "GoodGuy", "None", "0"},
                        {"wav1", "Time", "Create Team", 2, "BadGuy", "wave", "2"},
                        {"ente", "Player Enters", "Lose", 0, "GoodGuy", "None", "0"}});
    Add_Waypoints(text, {{3, 1000}, {25, 1100}, {26, 2080}});
    Add_Cell_Triggers(text, {{1500, "ente"}});
    Add_Base(text, {{"FACT", 0x0A000A00}, {"PROC", 0x0A000D00}});
    const std::string& body = text.Text();
    dir.Write(name + ".INI", std::vector<unsigned char>(body.begin(), body.end()));
    const std::vector<uint8_t> map = MapGrid().Bytes();
    dir.Write(name + ".BIN", std::vector<unsigned char>(map.begin(), map.end()));
}

struct Outcome {
    uint32_t Checksum;
    bool Won;
    int WonAt;
    int Teams;
};

Outcome Play(const testsupport::TempDir& dir, const std::string& name, uint32_t seed)
{
    Runner_Start_Up();
    // The mission is loaded by bare name, so the process stands in the mission's directory for the
    // load and goes back before the checks.
    const std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    RunnerOptions options;
    options.Seed = seed;
    std::string error;
    const bool loaded = Runner_Load(name, options, error);
    std::filesystem::current_path(here);
    EXPECT_TRUE(loaded) << error;
    EXPECT_EQ(TeamTypes.Count(), 1);
    EXPECT_EQ(Triggers.Count(), 3);
    EXPECT_EQ(Base.Nodes.Used_Count(), 2);
    Outcome outcome{0, false, -1, 0};
    // The win is due at 825, so 900 frames leave some to run after it.
    for (int frame = 0; frame < 900; ++frame) {
        Runner_Frame();
        // The first frame that shows the win is kept; -1 is left if none does.
        if (PlayerWins && outcome.WonAt < 0) outcome.WonAt = frame;
    }
    outcome.Checksum = Runner_Checksum();
    outcome.Won = PlayerWins;
    outcome.Teams = Teams.Count();
    return outcome;
}

}  // namespace

using ScriptRunnerTest = runnertest::LeavesNoWorld;

TEST_F(ScriptRunnerTest, AMissionPlaysToItsScriptedEndTheSameEveryRun)
{
    testsupport::TempDir dir;
    Write_Mission(dir, "SCG03EA");
    const Outcome first = Play(dir, "SCG03EA", 11);
    const Outcome second = Play(dir, "SCG03EA", 11);
    EXPECT_TRUE(first.Won);
    // The tenth offer comes 810 frames after the first, the win 15 later.
    EXPECT_EQ(first.WonAt, 825);
    // BadGuy's first turn proposes one, under the type's limit of two, and
    // an offer forms the second; past the limit a trigger's offer forms no
    // more while a team of the type still waits for its first recruit.
    EXPECT_EQ(first.Teams, 2);
    EXPECT_EQ(first.Checksum, second.Checksum);
    EXPECT_EQ(first.WonAt, second.WonAt);
    // The last field of its line is 0, so tim1 is gone once it has fired.
    EXPECT_EQ(Trigger::Find_By_Name("tim1"), nullptr);
}
