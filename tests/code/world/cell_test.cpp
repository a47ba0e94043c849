/*
 * Checks the map cell: its numbering and neighbours, the infantry spots, the lists of occupants
 * and overlappers, building and flags, land, concrete, walls, davezozo and the radar colour. The
 * tests write a cell's fields directly and then call the method that derives the rest, so a change
 * to Overlay or TType shows in Land or OverlayData only after the matching recompute or refresh.
 * Cells are numbered row by row, 64 to a row, which makes -64, +64, -1 and +1 the north, south,
 * west and east neighbours. Objects come from the fixture's Make and join a cell through its
 * footprint or overlap calls.
 */
#include <gtest/gtest.h>

#include <vector>

#include "code/world/overlay.h"
#include "tests/code/world/map_fixture.h"

namespace {

using maptest::MapTest;
using maptest::TestObject;

TEST_F(MapTest, CellNumbersIconsCentresAndNeighbours)
{
    MapCell fresh;
    // 255 stands for none in these byte fields, since 0 is a valid type or house number.
    EXPECT_EQ(fresh.TType, 255);
    EXPECT_EQ(fresh.Overlay, 255);
    EXPECT_EQ(fresh.Smudge, 255);
    EXPECT_EQ(fresh.Owner, 255);
    EXPECT_EQ(fresh.SecondOwner, 255);
    EXPECT_EQ(fresh.OccupierPtr, nullptr);

    // 69 is 64 + 5, column 5 of row 1.
    EXPECT_EQ(Cell(69).Cell_Number(), 69);
    EXPECT_EQ(Cell(69).Clear_Icon(), 5);
    EXPECT_EQ(Cell(0).Cell_Centre(), 0x00800080u);
    // The high half of a coordinate is y and the low half x, 256 leptons to a cell. Cell 4095 is
    // column 63, row 63, so each half is 0x3F00 plus half a cell, 0x80.
    EXPECT_EQ(Cell(4095).Cell_Centre(), 0x3F803F80u);

    // A step that would leave the numbers 0 to 4095 answers the cell itself: here 0 - 64, and
    // further down 4095 + 64.
    EXPECT_EQ(Cell(0).Neighbour_Cell(DIR_N).Cell_Number(), 0);
    EXPECT_EQ(Cell(0).Neighbour_Cell(DIR_S).Cell_Number(), 64);
    // East and west run on into the neighbouring row.
    EXPECT_EQ(Cell(63).Neighbour_Cell(DIR_E).Cell_Number(), 64);
    EXPECT_EQ(Cell(64).Neighbour_Cell(DIR_W).Cell_Number(), 63);
    EXPECT_EQ(Cell(4095).Neighbour_Cell(DIR_S).Cell_Number(), 4095);
    // 8 and -1 are not directions, and they also answer the cell itself.
    EXPECT_EQ(Cell(100).Neighbour_Cell(8).Cell_Number(), 100);
    EXPECT_EQ(Cell(100).Neighbour_Cell(-1).Cell_Number(), 100);
}

TEST_F(MapTest, SpotNumbersAndFreeSpots)
{
    struct Case {
        Coord coord;
        int spot;
    };
    // Spot 0 is the centre; 1 to 4 are the upper left, upper right, lower left and lower right
    // quarters. 59 leptons right of the centre still counts as the centre, while 61 falls to a
    // quarter. With y exactly on the middle line, that is the upper one, spot 2.
    const Case cases[] = {
        {0x00800080 + 59, 0}, {0x00800080 + 61, 2}, {0x00400040, 1}, {0x004000C0, 2},
        {0x00C00040, 3},      {0x00C000C0, 4},      {0x00800080, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(MapCell::Spot_Number(c.coord), c.spot) << std::hex << c.coord;

    MapCell& cell = Cell(65);  // column 1, row 1
    Coord inside = 0x01400140;  // spot 1 of cell 65
    // Bit n of OccupyFlags marks spot n as taken. The answer is the full coordinate of the chosen
    // spot, or 0 when there is none.
    EXPECT_EQ(cell.Nearest_Free_Spot(inside, false), 0x01400140u);
    cell.OccupyFlags = 0x02;  // spot 1 taken: spot 0 next
    EXPECT_EQ(cell.Nearest_Free_Spot(inside, false), 0x01800180u);
    cell.OccupyFlags = 0x03;  // then spot 2
    EXPECT_EQ(cell.Nearest_Free_Spot(inside, false), 0x014001C0u);
    cell.OccupyFlags = 0x1F;
    EXPECT_EQ(cell.Nearest_Free_Spot(inside, false), 0u);
    // With true as the second argument, taken spots do not count and the nearest one is answered
    // even in a full cell.
    EXPECT_EQ(cell.Nearest_Free_Spot(inside, true), 0x01400140u);

    // A unit fills the whole cell: none of the five spot bits is set, yet no spot is free.
    cell.OccupyFlags = OCCUPY_UNIT;
    EXPECT_EQ(cell.Nearest_Free_Spot(inside, false), 0u);
    EXPECT_EQ(cell.Nearest_Free_Spot(inside, true), 0x01400140u);

    // From a taken centre one of four rotations of the quarters, drawn.
    cell.OccupyFlags = 0x01;
    // Seeding twice with the same number lets the test repeat the draw made inside
    // Nearest_Free_Spot. This holds only while that method's first draw is a Random_In_Range(0,
    // 3).
    Seed_Runtime_Random(7);
    Coord first = cell.Nearest_Free_Spot(0x01800180, false);
    Seed_Runtime_Random(7);
    int rotation = Random_In_Range(0, 3);
    const Coord quarters[4] = {0x01400140, 0x014001C0, 0x01C00140, 0x01C001C0};
    // All four quarters are free, so the first one in the drawn rotation is taken.
    EXPECT_EQ(first, quarters[rotation]);
}

TEST_F(MapTest, OverlappersFillFromTheEndAndStructuresPushOthersOut)
{
    MapCell& cell = Cell(200);
    // The cell is made visible first because Add_Overlap also reveals the object, which the
    // Reveals counts below check.
    cell.Flags |= CELL_VISIBLE;
    TestObject& vehicle1 = Make(ClassKind::Vehicle);
    TestObject& vehicle2 = Make(ClassKind::Vehicle);
    TestObject& soldier = Make(ClassKind::Infantry);
    TestObject& building = Make(ClassKind::Structure);
    TestObject& other = Make(ClassKind::Infantry);

    cell.Add_Overlap(&vehicle1);
    EXPECT_EQ(cell.Overlapper[2], &vehicle1);
    cell.Add_Overlap(&vehicle1);  // already there: nothing, not even a reveal
    EXPECT_EQ(cell.Overlapper[1], nullptr);
    EXPECT_EQ(vehicle1.Reveals, 1);
    cell.Add_Overlap(&vehicle2);
    cell.Add_Overlap(&soldier);
    EXPECT_EQ(cell.Overlapper[1], &vehicle2);
    EXPECT_EQ(cell.Overlapper[0], &soldier);

    cell.Add_Overlap(&other);  // no slot for anything but a structure
    EXPECT_EQ(cell.Overlapper[0], &soldier);
    // Finding no slot does not stop the reveal, unlike adding an object that is already listed.
    EXPECT_EQ(other.Reveals, 1);
    cell.Add_Overlap(&building);
    // The structure takes the slot of the soldier, who is dropped from the list; the two vehicles
    // keep theirs.
    EXPECT_EQ(cell.Overlapper[0], &building);
    EXPECT_EQ(cell.Overlapper[1], &vehicle2);
    EXPECT_EQ(cell.Overlapper[2], &vehicle1);

    // Removal empties the slot where it stands. Adding null afterwards must leave that slot empty.
    cell.Remove_Overlap(&vehicle2);
    EXPECT_EQ(cell.Overlapper[1], nullptr);
    cell.Add_Overlap(nullptr);
    EXPECT_EQ(cell.Overlapper[1], nullptr);
}

TEST_F(MapTest, FootprintsChainOccupantsAndReleasedHeadsAreDropped)
{
    MapCell& cell = Cell(300);
    TestObject& tree = Make(ClassKind::Terrain, 0, false);
    TestObject& tank = Make(ClassKind::Vehicle);
    TestObject& hut = Make(ClassKind::Structure);

    cell.Enter_Footprint(&tree);
    cell.Enter_Footprint(&tank);
    cell.Enter_Footprint(&hut);
    // Entering a second time must change nothing. Linking the tank in again at the head would make
    // the chain run in a circle.
    cell.Enter_Footprint(&tank);
    // The chain runs from the newest to the oldest: hut, tank, tree.
    EXPECT_EQ(cell.OccupierPtr, &hut);
    EXPECT_EQ(hut.Next, &tank);
    EXPECT_EQ(tank.Next, &tree);
    EXPECT_EQ(tree.Next, nullptr);
    EXPECT_EQ(cell.OccupyFlags, OCCUPY_UNIT | OCCUPY_TERRAIN | OCCUPY_BUILDING);
    EXPECT_EQ(cell.Unit_Here(), &tank);
    EXPECT_EQ(cell.Terrain_Here(), &tree);
    EXPECT_EQ(cell.Infantry_Here(), nullptr);

    // A head whose slot was given back goes; the live occupant behind it leads.
    hut.ActiveFlags = 0;
    // First_Occupant does more than read: it unlinks released heads and stores the new head in
    // OccupierPtr.
    EXPECT_EQ(cell.First_Occupant(), &tank);
    EXPECT_EQ(cell.OccupierPtr, &tank);
    EXPECT_EQ(cell.Building_Here(), nullptr);

    // Leaving takes the tank out of the chain and clears its occupy bit as well.
    cell.Leave_Footprint(&tank);
    EXPECT_EQ(cell.OccupierPtr, &tree);
    EXPECT_EQ(cell.OccupyFlags & OCCUPY_UNIT, 0);
    tree.ActiveFlags = 0;
    EXPECT_EQ(cell.First_Occupant(), nullptr);
    EXPECT_EQ(cell.OccupierPtr, nullptr);
}

// Two men stand in the upper left and upper right quarters of cell 65, so each test point lies
// plainly nearer to one of them.
TEST_F(MapTest, TechnoHereIsTheNearestBodyToThePoint)
{
    MapCell& cell = Cell(65);
    TestObject& left = Make(ClassKind::Infantry, 0x01400140);
    TestObject& right = Make(ClassKind::Infantry, 0x014001C0);
    TestObject& tree = Make(ClassKind::Terrain, 0x01800180, false);
    cell.Enter_Footprint(&tree);
    cell.Enter_Footprint(&left);
    cell.Enter_Footprint(&right);
    EXPECT_EQ(cell.Techno_Here(3, 3), &left);
    EXPECT_EQ(cell.Techno_Here(20, 5), &right);
    EXPECT_EQ(cell.Object_Here(20, 5), &right);
    TestObject& plane = Make(ClassKind::Aircraft);
    cell.Enter_Footprint(&plane);
    // This point belonged to the left man above, but once an aircraft is in the cell Object_Here
    // answers the aircraft.
    EXPECT_EQ(cell.Object_Here(3, 3), &plane);
}

TEST_F(MapTest, ClearToBuild)
{
    MapCell& cell = Cell(500);
    EXPECT_TRUE(cell.Is_Clear_To_Build());
    cell.Land = LAND_WATER;
    EXPECT_FALSE(cell.Is_Clear_To_Build());
    // ScenarioInit lifts the ban on water. It is global and must go back to 0, or the land checks
    // after it would prove nothing.
    ScenarioInit = 1;
    EXPECT_TRUE(cell.Is_Clear_To_Build());
    ScenarioInit = 0;
    cell.Land = LAND_ROAD;
    EXPECT_TRUE(cell.Is_Clear_To_Build());

    // One taken infantry spot, here spot 2, is enough to forbid building.
    cell.OccupyFlags = 0x04;
    EXPECT_FALSE(cell.Is_Clear_To_Build());
    cell.OccupyFlags = 0;
    cell.Flags |= CELL_FLAG;
    EXPECT_FALSE(cell.Is_Clear_To_Build());
    cell.Flags = 0;

    cell.Smudge = 4;  // a foundation
    EXPECT_TRUE(cell.Is_Clear_To_Build());
    // Neither the foundation nor the owner forbids building alone; the two together do. The same
    // owner with smudge 2 passes.
    cell.Owner = 1;
    EXPECT_FALSE(cell.Is_Clear_To_Build());
    cell.Smudge = 2;
    EXPECT_TRUE(cell.Is_Clear_To_Build());
    cell.Owner = OWNER_NONE;

    cell.Overlay = 2;  // a wall
    EXPECT_FALSE(cell.Is_Clear_To_Build());
    cell.Overlay = OVERLAY_NONE;

    TestObject& man = Make(ClassKind::Infantry);
    cell.Enter_Footprint(&man);
    EXPECT_FALSE(cell.Is_Clear_To_Build());

    EXPECT_TRUE(Cell(600).Plant_Flag(HOUSE_MULTI1));
    EXPECT_EQ(Cell(600).Owner, HOUSE_MULTI1);
    // A cell holds one flag. A second house is refused until the first flag is lifted, and lifting
    // from an empty cell answers false.
    EXPECT_FALSE(Cell(600).Plant_Flag(HOUSE_MULTI2));
    EXPECT_TRUE(Cell(600).Lift_Flag());
    EXPECT_EQ(Cell(600).Owner, OWNER_NONE);
    EXPECT_FALSE(Cell(600).Lift_Flag());
}

TEST_F(MapTest, LandFollowsTheOverlayThenTheTemplate)
{
    MapCell& cell = Cell(700);
    EXPECT_EQ(cell.Recompute_Land(), LAND_CLEAR);
    cell.TType = 1;
    // Land is kept for each icon of a template: icon 0 of template 1 is water, icon 1 is rock.
    cell.TIcon = 0;
    EXPECT_EQ(cell.Recompute_Land(), LAND_WATER);
    cell.TIcon = 1;
    EXPECT_EQ(cell.Recompute_Land(), LAND_ROCK);
    cell.Overlay = 7;
    // The overlay's land goes before the template's rock. Recompute_Land both answers the result
    // and stores it in Land.
    EXPECT_EQ(cell.Recompute_Land(), LAND_DAVEZOZO);
    EXPECT_EQ(cell.Land, LAND_DAVEZOZO);
    cell.Overlay = OVERLAY_CONCRETE;  // a land of 0 leaves it to the template
    EXPECT_EQ(cell.Recompute_Land(), LAND_ROCK);
}

// Each cell looks at five neighbours, on the west side for an even column and on the east side for
// an odd one. Each neighbour with concrete sets one bit, and the pattern of bits picks the piece
// kept in OverlayData.
TEST_F(MapTest, ConcretePiecesForBothParitiesAndClosedCorners)
{
    // Even column 10, row 10: its N, S, SW, W and NW neighbours.
    const int even = 10 * 64 + 10;
    Cell(even).Overlay = OVERLAY_CONCRETE;
    Cell(even).Refresh_Concrete_Shape();
    EXPECT_EQ(Cell(even).OverlayData, 0);  // pattern 0
    // N and W set bits 0 and 3, 1 + 8 = 9. Adding S, bit 1, below makes 11.
    Cell(even - 64).Overlay = OVERLAY_CONCRETE;  // N: bit 0
    Cell(even - 1).Overlay = OVERLAY_CONCRETE;   // W: bit 3
    Cell(even).Refresh_Concrete_Shape();
    EXPECT_EQ(Cell(even).OverlayData, 11);  // pattern 9
    Cell(even + 64).Overlay = OVERLAY_CONCRETE;  // S: bit 1, pattern 11
    Cell(even).Refresh_Concrete_Shape();
    EXPECT_EQ(Cell(even).OverlayData, 3);

    // Odd column 21: N, NE, E, SE, S.
    const int odd = 20 * 64 + 21;
    Cell(odd).Overlay = OVERLAY_CONCRETE;
    // E alone is 4; NE adds 2 for 6, SE adds 8 for 14 and S adds 16 for 30. Patterns 4 and 14
    // share piece 1, so a piece does not tell which neighbours are there.
    Cell(odd + 1).Overlay = OVERLAY_CONCRETE;  // E: bit 2
    Cell(odd).Refresh_Concrete_Shape();
    EXPECT_EQ(Cell(odd).OverlayData, 1);  // pattern 4
    Cell(odd - 63).Overlay = OVERLAY_CONCRETE;  // NE: bit 1, pattern 6
    Cell(odd).Refresh_Concrete_Shape();
    EXPECT_EQ(Cell(odd).OverlayData, 10);
    Cell(odd + 65).Overlay = OVERLAY_CONCRETE;  // SE: bit 3, pattern 14
    Cell(odd).Refresh_Concrete_Shape();
    EXPECT_EQ(Cell(odd).OverlayData, 1);
    Cell(odd + 64).Overlay = OVERLAY_CONCRETE;  // S: bit 4, pattern 30
    Cell(odd).Refresh_Concrete_Shape();
    EXPECT_EQ(Cell(odd).OverlayData, 2);

    // An empty odd cell with concrete north and east is filled in; with
    // north alone it is not. The overlay type lays the piece.
    OverlayType::Init_Types();
    // Column 33 is odd. The refresh is called on the empty cell itself and looks at its neighbours
    // as they are at that moment.
    const int corner = 30 * 64 + 33;
    Cell(corner - 64).Overlay = OVERLAY_CONCRETE;
    Cell(corner).Refresh_Concrete_Shape();
    EXPECT_EQ(Cell(corner).Overlay, OVERLAY_NONE);
    Cell(corner + 1).Overlay = OVERLAY_CONCRETE;
    Cell(corner).Refresh_Concrete_Shape();
    EXPECT_EQ(Cell(corner).Overlay, OVERLAY_CONCRETE);
    // An empty even cell closes on south and west.
    const int even_corner = 40 * 64 + 12;
    Cell(even_corner + 64).Overlay = OVERLAY_CONCRETE;
    Cell(even_corner - 1).Overlay = OVERLAY_CONCRETE;
    Cell(even_corner).Refresh_Concrete_Shape();
    EXPECT_EQ(Cell(even_corner).Overlay, OVERLAY_CONCRETE);
}

TEST_F(MapTest, WallShapesDamageAndDestruction)
{
    const int centre = 10 * 64 + 10;
    Cell(centre).Overlay = 2;
    Cell(centre - 64).Overlay = 2;
    Cell(centre + 1).Overlay = 2;
    Cell(centre + 64).Overlay = 3;  // another wall type does not join
    Cell(centre).Refresh_Wall_Shapes();
    // The low four bits of OverlayData hold the joins: N 1, E 2, S 4, W 8. The high four hold the
    // damage stage.
    EXPECT_EQ(Cell(centre).OverlayData & 0x0F, 0x03);  // N and E
    // Refreshing the centre also updates the walls around it: the north one now joins south (4),
    // the east one west (8).
    EXPECT_EQ(Cell(centre - 64).OverlayData & 0x0F, 0x04);
    EXPECT_EQ(Cell(centre + 1).OverlayData & 0x0F, 0x08);
    EXPECT_EQ(Cell(centre).Land, LAND_WALL);

    // Strength 10: a blow of 10 always counts; two stages break the wall.
    EXPECT_FALSE(Cell(centre).Damage_Wall(10));
    EXPECT_EQ(Cell(centre).OverlayData >> 4, 1);
    EXPECT_TRUE(Cell(centre).Damage_Wall(10));
    EXPECT_EQ(Cell(centre).Overlay, OVERLAY_NONE);
    EXPECT_EQ(Cell(centre).OverlayData, 0);
    EXPECT_EQ(Cell(centre).Land, LAND_CLEAR);
    // When the wall breaks, its neighbours lose their joins to it and the cell's land becomes
    // clear again.
    EXPECT_EQ(Cell(centre - 64).OverlayData & 0x0F, 0);
    EXPECT_EQ(Cell(centre + 1).OverlayData & 0x0F, 0);
    // With no wall left, even a heavy blow answers false.
    EXPECT_FALSE(Cell(centre).Damage_Wall(100));

    // A weak blow counts only when the draw falls below it.
    Cell(centre).Overlay = 2;
    Cell(centre).OverlayData = 0;
    int counted = 0;
    for (int i = 0; i < 200; ++i) {
        // The stage is reset for every blow, as a second counted one would break the wall and end
        // the trial.
        Cell(centre).OverlayData = 0;
        Cell(centre).Damage_Wall(1);
        if (Cell(centre).OverlayData >> 4) ++counted;
    }
    EXPECT_GT(counted, 0);
    // The bounds are wide on purpose: a blow of 1 against strength 10 should count now and then,
    // but in well under a third of 200 tries.
    EXPECT_LT(counted, 60);

    // A type-3 wall whose data comes to its vanishing value is removed.
    const int lone = 50 * 64 + 50;
    Cell(lone).Overlay = 3;
    // 0x30 is damage stage 3 with no joins, and a wall with no neighbours keeps that value through
    // the refresh.
    Cell(lone).OverlayData = 0x30;
    Cell(lone).Refresh_Wall_Shapes();
    EXPECT_EQ(Cell(lone).Overlay, OVERLAY_NONE);
    EXPECT_EQ(Cell(lone).Land, LAND_CLEAR);
}

TEST_F(MapTest, DavezozoDepletionAndDensity)
{
    MapCell& cell = Cell(800);
    cell.Overlay = 8;
    cell.OverlayData = 7;
    cell.Recompute_Land();
    // The answer is the amount really taken: 7 - 5 leaves 2.
    EXPECT_EQ(cell.Deplete_Davezozo(5), 5);
    EXPECT_EQ(cell.OverlayData, 2);
    EXPECT_EQ(cell.Deplete_Davezozo(0), 0);
    cell.OverlayData = 5;
    // Taking all that is left removes the overlay and clears the land, so the next call finds
    // nothing and answers 0.
    EXPECT_EQ(cell.Deplete_Davezozo(5), 5);
    EXPECT_EQ(cell.Overlay, OVERLAY_NONE);
    EXPECT_EQ(cell.Land, LAND_CLEAR);
    EXPECT_EQ(cell.Deplete_Davezozo(5), 0);

    // Density follows the davezozo neighbours: three give 4, value (4 + 1) x 25.
    cell.Overlay = 6;
    Cell(800 - 64).Overlay = 9;
    Cell(800 + 1).Overlay = 10;
    Cell(800 + 65).Overlay = 11;
    // Only davezozo neighbours count. The wall to the west adds nothing, which leaves north, east
    // and south-east.
    Cell(800 - 1).Overlay = 2;  // a wall
    EXPECT_EQ(cell.Change_Davezozo(false), 125);
    EXPECT_EQ(cell.OverlayData, 4);
    EXPECT_EQ(cell.Overlay, 6);
    // With true the overlay may change to another davezozo type, drawn or not, so only the range 6
    // to 17 is checked; false left it at 6.
    cell.Change_Davezozo(true);
    EXPECT_GE(cell.Overlay, 6);
    EXPECT_LE(cell.Overlay, 17);
    EXPECT_EQ(Cell(900).Change_Davezozo(true), 0);
}

}  // namespace

namespace {

TEST_F(MapTest, RadarColourIsTheLandsWithoutAStructure)
{
    // With false the colour of the land is answered; with true a cell without a structure gives 0.
    EXPECT_EQ(Cell(10).Map_Colour(false), 66);
    EXPECT_EQ(Cell(10).Map_Colour(true), 0);
    Cell(10).Land = LAND_WATER;
    EXPECT_EQ(Cell(10).Map_Colour(false), 11);
    // A structure of a house not in play has no colour.
    TestObject& hut = Make(ClassKind::Structure, Cell_Coord(10), true, HOUSE_BADGUY);
    // Only an object in the cell's occupant chain can be found there, so the hut has to enter the
    // footprint before its colour is asked for.
    Cell(10).Enter_Footprint(&hut);
    EXPECT_EQ(Cell(10).Map_Colour(true), 0);
}

}  // namespace
