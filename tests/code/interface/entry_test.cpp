// The entry points a reinforcement arrives at in a network game are the
// same on every machine, whatever each player's view shows.
#include <gtest/gtest.h>

#include "code/interface/mouse.h"
#include "code/shell/globals.h"
#include "code/world/coord.h"
#include "library/random.h"
#include "tools/simrun/runner.h"

namespace {

// Two seats with different views ask for the same entry points. Game type 0 is the control: there
// the view must change the answer, which gives the agreement under type 3 its meaning.
TEST(EntryPoints, NetworkGamesLeaveTheViewOut)
{
    Runner_Start_Up();
    // MapScreen outlives the test, so its values are kept here and put back at the end. The checks
    // use EXPECT, which carries on after a failure and still reaches the restoring lines.
    const int16_t waypoint = MapScreen.Waypoints[WAYPOINT_REINFORCEMENTS];
    const int16_t home = MapScreen.Waypoints[WAYPOINT_HOME];
    const Coord view = MapScreen.TacticalCoord;
    const int32_t width = MapScreen.TacLeptonWidth, height = MapScreen.TacLeptonHeight;
    const int32_t x = MapScreen.MapCellX, y = MapScreen.MapCellY, w = MapScreen.MapCellWidth, h = MapScreen.MapCellHeight;
    MapScreen.MapCellX = 10;
    MapScreen.MapCellY = 12;
    MapScreen.MapCellWidth = 20;
    MapScreen.MapCellHeight = 18;
    MapScreen.TacLeptonWidth = 5 * 256;
    MapScreen.TacLeptonHeight = 4 * 256;
    // With no reinforcement waypoint the network answer has to be home, cell 15,20, inside a map
    // of x 10 to 29 and y 12 to 29.
    MapScreen.Waypoints[WAYPOINT_REINFORCEMENTS] = -1;
    MapScreen.Waypoints[WAYPOINT_HOME] = int16_t(XY_Cell(15, 20));

    struct Seat {
        Coord View;
        CellIndex Air, Visible;
    };
    for (uint8_t mode : {uint8_t(0), uint8_t(3)}) {
        GameType = mode;
        Seat seats[2] = {{Cell_Coord(XY_Cell(40, 40)), 0, 0}, {Cell_Coord(XY_Cell(2, 3)), 0, 0}};
        for (Seat& seat : seats) {
            MapScreen.TacticalCoord = seat.View;
            // The same seed and the same order of calls leave the view as the only difference
            // between the seats.
            Seed_Runtime_Random(9);
            seat.Air = MapScreen.Entry_Point_Cell(6, nullptr);
            seat.Visible = MapScreen.Entry_Point_Cell(7, nullptr);
        }
        if (mode == 0) {
            EXPECT_NE(seats[0].Air, seats[1].Air) << "a single player's planes come to the view";
            EXPECT_EQ(seats[1].Air, XY_Cell(2, 3));
            continue;
        }
        EXPECT_EQ(seats[0].Air, XY_Cell(15, 20));
        EXPECT_EQ(seats[1].Air, XY_Cell(15, 20));
        EXPECT_EQ(seats[0].Visible, seats[1].Visible);
        EXPECT_TRUE(MapScreen.In_Map(seats[0].Visible));
    }
    GameType = 0;
    MapScreen.Waypoints[WAYPOINT_REINFORCEMENTS] = waypoint;
    MapScreen.Waypoints[WAYPOINT_HOME] = home;
    MapScreen.TacticalCoord = view;
    MapScreen.TacLeptonWidth = width;
    MapScreen.TacLeptonHeight = height;
    MapScreen.MapCellX = x;
    MapScreen.MapCellY = y;
    MapScreen.MapCellWidth = w;
    MapScreen.MapCellHeight = h;
}

}  // namespace
