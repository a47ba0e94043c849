// A scenario read with its theater's art: the screen's paint draws the
// tactical area of the view the scenario opens on.
#include <gtest/gtest.h>

#include <memory>

#include "code/interface/mouse.h"
#include "code/shell/globals.h"
#include "library/video/drawbuff.h"
#include "tests/code/interface/view_fixture.h"
#include "tests/code/world/runner_fixture.h"
#include "tests/support/tempdir.h"
#include "tools/display_art.h"
#include "tools/mix_writer.h"
#include "tools/scenario_writer.h"
#include "tools/simrun/runner.h"
#include "tools/theater_writer.h"

namespace {

TEST(DisplayPaint, ALoadedScenarioPaintsItsView)
{
    testsupport::TempDir dir;
    testsupport::CurrentDir here(dir.Path());
    const WholeScenario world = Demo_Scenario(false);
    dir.Write("SCG30EA.INI", world.Text);
    dir.Write("SCG30EA.BIN", std::vector<unsigned char>(world.Map.begin(), world.Map.end()));
    TheaterFiles files;
    std::vector<MixMember> art;
    std::string error;
    ASSERT_TRUE(Build_Theater(THEATER_TEMPERATE, files, error)) << error;
    ASSERT_TRUE(Make_Display_Art(art, error)) << error;
    ASSERT_TRUE(Write_Mix(dir.Path(files.ArchiveName), files.Archive, error)) << error;
    ASSERT_TRUE(Write_Mix(dir.Path(files.IconArchiveName), files.IconArchive, error)) << error;
    ASSERT_TRUE(Write_Mix(dir.Path("KORVANE.MIX"), art, error)) << error;

    Runner_Start_Up();
    RunnerOptions options;
    ASSERT_TRUE(Runner_Load("SCG30EA", options, error)) << error;
    EXPECT_EQ(MapScreen.Theater, THEATER_TEMPERATE);
    // The view opens on the home waypoint, inside the playable area.
    EXPECT_TRUE(MapScreen.In_Map(Coord_Cell(MapScreen.TacticalCoord)));

    DrawBuffer hidden(640, 400, nullptr, 0);
    hidden.Clear(0);
    const ViewPort old_hidden = HiddenPageView;
    HiddenPageView.Attach(&hidden, 0, 0, 640, 400);
    {
        viewtest::ViewOnPage visible(640, 400);
        MapScreen.Set_Tactical_Size(0, 0, -1, -1);
        MapScreen.Mark_Dirty(true);
        MapScreen.Paint();
        // Every pixel of the view is a cell's, a shroud edge's or the unexplored fill.
        int drawn = 0, unexplored = 0;
        ASSERT_TRUE(hidden.Lock());
        for (int y = 0; y < 400; ++y) {
            for (int x = 0; x < 640; ++x) {
                const uint8_t pixel = hidden.Offset[y * hidden.Stride() + x];
                drawn += pixel != 0;
                unexplored += pixel == 12;
            }
        }
        hidden.Unlock();
        EXPECT_GT(drawn, 640 * 400 * 9 / 10);
        EXPECT_GT(unexplored, 0);
        EXPECT_LT(unexplored, drawn);
        // And the paint showed it.
        EXPECT_EQ(visible.Count(12), unexplored);
    }
    HiddenPageView = old_hidden;
    runnertest::Leave_World();
}

}  // namespace
