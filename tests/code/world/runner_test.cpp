/*
 * Writes a small scenario, its map and an art archive into a temporary directory, then plays it
 * through the runner and compares the checksum taken after each frame. RunnerTest prepares the
 * files and starts the engine once per test; Run loads the scenario, lays the fields and steps the
 * frames. World state is global, so a second Run in one test also shows whether loading clears
 * what the first left. TearDown empties that state for the next test.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/code/world/map_fixture.h"
#include "tests/code/world/runner_fixture.h"
#include "tests/support/tempdir.h"
#include "code/world/anim.h"
#include "code/world/bullet.h"
#include "tools/combat_shapes.h"
#include "tools/map_writer.h"
#include "tools/simrun/runner.h"

namespace {

class RunnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The scenario is loaded by bare name, so the directory must be entered first. A failed
        // ASSERT in SetUp also keeps the test body from running.
        ASSERT_TRUE(Dir.Entered());
        MapGrid grid;
        grid.Stamp({5 * 64 + 5, 1, 2, 2});
        grid.Stamp({40 * 64 + 40, 166, 1, 1});
        std::vector<uint8_t> map = grid.Bytes();
        Dir.Write("SCM01EA.BIN", map);
        ScenarioText text;
        text.Section("MAP").Key("X", 2).Key("Y", 3).Key("Width", 60).Key("Height", 58);
        Dir.Write("SCM01EA.INI", text.Text());
        // The shapes give the animations their lengths.
        std::vector<MixMember> art;
        std::string error;
        ASSERT_TRUE(Make_Combat_Shapes(art, error)) << error;
        ASSERT_TRUE(Write_Mix(Dir.Path("KORVANE.MIX"), art, error)) << error;
        maptest::Clear_Type_Rules();
        Rules.Install();
        Runner_Start_Up();
    }
    void TearDown() override { runnertest::Leave_World(); }

    // The scenario read, davezozo laid in a few fields, and the checksum of every frame.
    std::vector<uint32_t> Run(uint32_t seed, int frames, int32_t explosions = 0)
    {
        RunnerOptions options;
        options.Seed = seed;
        options.Explosions = explosions;
        options.Special = (1u << 19) | (1u << 20);
        std::string error;
        // EXPECT and not ASSERT, because ASSERT can only return from a void function and Run gives
        // back a vector.
        EXPECT_TRUE(Runner_Load("SCM01EA", options, error)) << error;
        for (int field = 0; field < 6; ++field) {
            // Each field is 3 x 3 cells, eight rows and nine columns on from the one before: field
            // 0 starts at cell 8 * 64 + 6 = 518, field 5 at 48 * 64 + 51 = 3123.
            int corner = (8 + field * 8) * 64 + 6 + field * 9;
            for (int i = 0; i < 9; ++i) {
                MapCell& cell = MapScreen[corner + (i / 3) * 64 + i % 3];
                cell.Overlay = 6;
                cell.OverlayData = uint8_t(5 + i % 5);
                // Land is derived from the overlay, so it is worked out again after the overlay is
                // set; the seed test counts cells by Land.
                cell.Recompute_Land();
            }
        }
        std::vector<uint32_t> sums;
        for (int frame = 0; frame < frames; ++frame) {
            Runner_Frame();
            sums.push_back(Runner_Checksum());
        }
        return sums;
    }

    testsupport::WorkingDir Dir;
    maptest::TypeRules Rules;
};

TEST_F(RunnerTest, OneSeedGivesTheSameRunTwice)
{
    std::vector<uint32_t> first = Run(77, 2000);
    EXPECT_EQ(Frame, 2000);
    EXPECT_EQ(MapScreen.MapCellX, 2);
    EXPECT_EQ(MapScreen.MapCellHeight, 58);
    // Copied now, since the second run overwrites the globals both values come from.
    uint32_t crc = ScenarioCRC;
    std::string report = Runner_Report();
    std::vector<uint32_t> second = Run(77, 2000);
    EXPECT_EQ(first, second);
    EXPECT_EQ(ScenarioCRC, crc);
    EXPECT_EQ(Runner_Report(), report);
    EXPECT_NE(report.find("Frame 2000 Units 0"), std::string::npos) << report;

    // The davezozo grew and spread, and another seed took another road.
    int fields = 0;
    for (int i = 0; i < MapScreen.Count(); ++i) fields += MapScreen[i].Land == LAND_DAVEZOZO;
    // Six fields of nine cells were laid, so more than 54 means new ones appeared.
    EXPECT_GT(fields, 54);
    std::vector<uint32_t> other = Run(78, 2000);
    EXPECT_NE(first.back(), other.back());
}

TEST_F(RunnerTest, TwoHundredExplosionsEndWithinTheRunAndRepeat)
{
    ASSERT_EQ(AnimType::Type_Record(ANIM_SMOKE_M)->ImageCount, 68);
    std::vector<uint32_t> first = Run(91, 2000, 200);
    EXPECT_EQ(Anims.Count(), 0);
    EXPECT_EQ(Bullets.Count(), 0);
    std::string report = Runner_Report();
    std::vector<uint32_t> second = Run(91, 2000, 200);
    EXPECT_EQ(first, second);
    EXPECT_EQ(Runner_Report(), report);
    // Something happened: the state moved while the explosions went on.
    EXPECT_NE(first[10], first[999]);
    // Scorches and craters stay on the ground.
    int marked = 0;
    for (int i = 0; i < MapScreen.Count(); ++i) marked += MapScreen[i].Smudge != SMUDGE_NONE;
    EXPECT_GT(marked, 10);
}

TEST_F(RunnerTest, AScenarioWithoutItsMapIsRefused)
{
    RunnerOptions options;
    std::string error;
    EXPECT_FALSE(Runner_Load("SCM02EA", options, error));
    // Neither file exists yet and the error names the INI, so that one is looked for first; once
    // it is written, the BIN is named.
    EXPECT_NE(error.find("SCM02EA.INI"), std::string::npos);
    ScenarioText text;
    text.Section("MAP").Key("X", 1);
    Dir.Write("SCM02EA.INI", text.Text());
    EXPECT_FALSE(Runner_Load("SCM02EA", options, error));
    EXPECT_NE(error.find("SCM02EA.BIN"), std::string::npos);
}

TEST_F(RunnerTest, ASaveResumesFrameForFrameAndAMissingSlotIsRefused)
{
    Run(77, 300, 40);
    std::string error;
    ASSERT_TRUE(Runner_Save(3, error)) << error;
    // The original world goes on from frame 300 to give the sums the loaded one must match.
    std::vector<uint32_t> going_on;
    for (int frame = 0; frame < 300; ++frame) {
        Runner_Frame();
        going_on.push_back(Runner_Checksum());
    }
    RunnerOptions options;
    // The same bits as in Run. The seed is left alone because the random state must come from the
    // save.
    options.Special = (1u << 19) | (1u << 20);
    ASSERT_TRUE(Runner_Load_Saved(3, options, error)) << error;
    EXPECT_EQ(Frame, 300);
    std::vector<uint32_t> resumed;
    for (int frame = 0; frame < 300; ++frame) {
        Runner_Frame();
        resumed.push_back(Runner_Checksum());
    }
    EXPECT_EQ(resumed, going_on);

    EXPECT_FALSE(Runner_Load_Saved(4, options, error));
    EXPECT_NE(error.find("SIMRUN.004"), std::string::npos) << error;
    // The runner's own file without the saved game beside it.
    std::rename("SIMRUN.003", "SIMRUN.004");
    EXPECT_FALSE(Runner_Load_Saved(4, options, error));
    // rfind from position 0 gives 0 only when the error starts with these words.
    EXPECT_EQ(error.rfind("cannot read saved game 4", 0), 0u) << error;
    EXPECT_EQ(GameActive, 0);
}

}  // namespace
