/*
 * Checks that a scenario with ten houses plays out identically each time and that house state
 * reaches the checksum. A scenario is written as an .INI and a .BIN file into a temporary
 * directory, loaded by name through the runner, stepped for a number of frames and reduced to one
 * checksum. Each run replaces the world, so the houses examined belong to the latest one.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "code/world/house.h"
#include "code/world/scenario.h"
#include "tests/code/world/runner_fixture.h"
#include "tests/support/tempdir.h"
#include "tools/house_writer.h"
#include "tools/map_writer.h"
#include "tools/simrun/runner.h"

namespace {

// Runs NAME from a fresh directory; the checksum after the frames.
uint32_t Run_Scenario(const testsupport::TempDir& dir, const std::string& name, int frames, uint32_t seed)
{
    Runner_Start_Up();
    const std::filesystem::path here = std::filesystem::current_path();
    // The scenario is found by bare name, so the working directory must be the temporary one while
    // it loads. It is put back before the result is checked.
    std::filesystem::current_path(dir.Path());
    RunnerOptions options;
    options.Seed = seed;
    std::string error;
    const bool loaded = Runner_Load(name, options, error);
    std::filesystem::current_path(here);
    // A function that returns a value can't use ASSERT, so a failed load is reported and the run
    // goes on.
    EXPECT_TRUE(loaded) << error;
    EXPECT_EQ(Houses.Count(), 10);
    for (int frame = 0; frame < frames; ++frame) Runner_Frame();
    return Runner_Checksum();
}

void Write_Scenario(const testsupport::TempDir& dir, const std::string& name, long credits)
{
    ScenarioText text;
    text.Section("Basic").Key("Name", name);
    text.Section("Map").Key("X", 1).Key("Y", 1).Key("Width", 62).Key("Height", 62);
    for (const char* house : HouseSectionNames) {
        HouseSection keys;
        keys.Name = house;
        keys.MaxUnit = 100;
        // Credits are written in hundreds: 5 here becomes 500 in the house.
        keys.Credits = credits;
        keys.Edge = "South";
        if (keys.Name == "GoodGuy") keys.Allies = "Neutral, BadGuy";
        Add_House_Section(text, keys);
    }
    const std::string& body = text.Text();
    dir.Write(name + ".INI", std::vector<unsigned char>(body.begin(), body.end()));
    const std::vector<uint8_t> map = MapGrid().Bytes();
    dir.Write(name + ".BIN", std::vector<unsigned char>(map.begin(), map.end()));
}

}  // namespace

using HouseRunnerTest = runnertest::LeavesNoWorld;

TEST_F(HouseRunnerTest, TenHousesRunTheSameTwiceAndFeedTheChecksum)
{
    testsupport::TempDir dir;
    Write_Scenario(dir, "SCG01EA", 5);
    Write_Scenario(dir, "SCG02EA", 6);
    const uint32_t first = Run_Scenario(dir, "SCG01EA", 600, 42);
    ASSERT_NE(House::Find_By_Type(HOUSE_GOODGUY), nullptr);
    EXPECT_EQ(House::Find_By_Type(HOUSE_GOODGUY)->Credits, 500);
    EXPECT_EQ(House::Find_By_Type(HOUSE_MULTI6)->Edge, 2);
    // Bit 0 is GoodGuy itself, bit 1 BadGuy and bit 2 Neutral, giving 7.
    EXPECT_EQ(House::Find_By_Type(HOUSE_GOODGUY)->Allies, 0x7u);
    EXPECT_EQ(Run_Scenario(dir, "SCG01EA", 600, 42), first);
    // Money a won mission carried forward is no part of a game of its own.
    CarriedMoney = 100000;
    EXPECT_EQ(Run_Scenario(dir, "SCG01EA", 600, 42), first);
    // The second scenario differs in its name and in giving each house 600 credits instead of 500.
    EXPECT_NE(Run_Scenario(dir, "SCG02EA", 600, 42), first);
}
