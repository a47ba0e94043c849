/*
 * Runs a small scenario through the simulation runner to check that its ground sections reach the
 * map and that equal seeds give equal runs. The fixture writes theater archives, a map and a
 * scenario text into a scratch directory and then starts the runner. Run loads the scenario, steps
 * it and collects a report every 100 frames, and the test compares the reports of two runs.
 */
#include <unistd.h>

#include <string>
#include <vector>

#include "code/world/overlay.h"
#include "code/world/smudge.h"
#include "code/world/template.h"
#include "code/world/terrain.h"
#include "tests/code/world/map_fixture.h"
#include "tests/code/world/runner_fixture.h"
#include "tests/support/tempdir.h"
#include "tools/map_writer.h"
#include "tools/simrun/runner.h"
#include "tools/theater_writer.h"

namespace {

// A temperate scenario with trees, seeders, walls, davezozo and craters, its
// theater archives and the plain overlays beside it.
class GroundRunner : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.Entered());
        std::string error;
        TheaterFiles files;
        ASSERT_TRUE(Build_Theater(2, files, error)) << error;
        ASSERT_TRUE(Write_Mix(Dir.Path(files.ArchiveName), files.Archive, error)) << error;
        ASSERT_TRUE(Write_Mix(Dir.Path(files.IconArchiveName), files.IconArchive, error)) << error;
        std::vector<MixMember> plain;
        ASSERT_TRUE(Build_Plain_Overlays(plain, error)) << error;
        ASSERT_TRUE(Write_Mix(Dir.Path("KORVANE.MIX"), plain, error)) << error;

        MapGrid grid;
        grid.Stamp({10 * 64 + 10, 165, 4, 4});
        Dir.Write("SCG01EA.BIN", grid.Bytes());
        ScenarioText text;
        text.Section("MAP").Key("Theater", "TEMPERATE").Key("X", 1).Key("Y", 1).Key("Width", 62).Key("Height", 62);
        text.Section("TERRAIN").Key("300", "T01,None").Key("310", "T10,None").Key("500", "SPLIT2,None");
        text.Key("520", "SPLIT3,None").Key("700", "ROCK1,None");
        text.Section("OVERLAY");
        for (int i = 0; i < 6; ++i) text.Key(std::to_string(1200 + i), "BRIK");
        // TI1 to TI9 fill a 3 x 3 block from cell 2000: the fifth, i = 4, goes to 2000 + 64 + 1 =
        // 2065, the middle cell checked below.
        for (int i = 0; i < 9; ++i) text.Key(std::to_string(2000 + (i / 3) * 64 + i % 3), "TI" + std::to_string(1 + i));
        text.Key("2500", "CONC").Key("2600", "WCRATE");
        text.Section("SMUDGE").Key("1", "CR1,1500,2").Key("2", "SC1,1501").Key("3", "BIB2,1700");
        Dir.Write("SCG01EA.INI", text.Text());
        Runner_Start_Up();
    }
    void TearDown() override { runnertest::Leave_World(); }

    std::vector<std::string> Run(uint32_t seed, int frames)
    {
        RunnerOptions options;
        options.Seed = seed;
        options.Special = (1u << 19) | (1u << 20);
        std::string error;
        EXPECT_TRUE(Runner_Load("SCG01EA", options, error)) << error;
        std::vector<std::string> reports;
        for (int frame = 0; frame < frames; ++frame) {
            Runner_Frame();
            // The first report comes after 100 frames, so 3000 frames give 30.
            if (frame % 100 == 99) reports.push_back(Runner_Report());
        }
        return reports;
    }

    testsupport::WorkingDir Dir;
};

TEST_F(GroundRunner, TheGroundSectionsAreReadAndRunTheSameTwice)
{
    std::vector<std::string> first = Run(42, 3000);
    EXPECT_EQ(Terrains.Count(), 4);  // the desert rock is not made
    EXPECT_EQ(MapScreen[10 * 64 + 10].TType, 165);
    EXPECT_EQ(MapScreen[1200].Overlay, 3);
    // The wall at 1201 stands between those at 1200 and 1202, and its low four bits have one set
    // for each of the two.
    EXPECT_EQ(MapScreen[1201].OverlayData & 0x0F, 0x0A);
    EXPECT_EQ(MapScreen[2065].Land, LAND_DAVEZOZO);
    // Only 2500 is named in the text; the concrete covers the cell beside it too.
    EXPECT_EQ(MapScreen[2501].Overlay, OVERLAY_CONCRETE);
    EXPECT_EQ(MapScreen[2600].Overlay, OVERLAY_CRATE);
    EXPECT_EQ(MapScreen[1500].SmudgeData, 2);  // the centre gives CR1, the type named
    EXPECT_EQ(MapScreen[1500].Smudge, 0);
    // 1766 is 1700 + 64 + 2, one row down and two columns along in the bib, which is 3 cells wide:
    // 1 * 3 + 2 = 5.
    EXPECT_EQ(MapScreen[1766].SmudgeData, 5);
    // These objects only carry their data into the cells, so none may be left over.
    EXPECT_EQ(Templates.Count() + Overlays.Count() + Smudges.Count(), 0);
    // The second load starts from a world already 3000 frames old, so anything it failed to reset
    // could make the reports differ.
    std::vector<std::string> second = Run(42, 3000);
    EXPECT_EQ(first, second);

    std::string error;
    EXPECT_TRUE(Runner_Write_Picture(Dir.Path("map.png"), error)) << error;
}

}  // namespace
