/*
 * Tests how overlays and smudges are written into map cells, both one at a time and from a
 * scenario's text section. Create makes a short-lived object that puts its type and data into the
 * cell and is gone when the call returns, so the tests read the results from Cell(n). SmudgeOnMap
 * builds on OverlayOnMap, whose SetUp picks the theater and opens the whole 64 by 64 grid. Cell
 * numbers are row * 64 + column, which makes the cell to the south n + 64.
 */
#include "tests/code/world/ground_fixture.h"
#include "tools/map_writer.h"

namespace {

using groundtest::GroundTest;

class OverlayOnMap : public GroundTest {
protected:
    void SetUp() override
    {
        GroundTest::SetUp();
        Use_Theater(THEATER_TEMPERATE);
        MapScreen.Set_Map_Area(0, 0, 64, 64);
    }

    // Create returns true even when the cell turns the overlay down, so this only proves that the
    // object was made and has left the heap again. Whether it took effect must be read from the
    // cell.
    void Put(int type, int cell, uint8_t house = OWNER_NONE)
    {
        EXPECT_TRUE(Overlay::Create(type, CellIndex(cell), house));
        EXPECT_EQ(Overlays.Count(), 0);
    }

    static int Type(const char* name) { return OverlayType::From_Name(name); }
};

TEST_F(OverlayOnMap, TableNamesAndFlags)
{
    EXPECT_EQ(Type("conc"), 0);
    EXPECT_EQ(Type("TI12"), 17);
    EXPECT_EQ(Type("SCRATE"), 29);
    EXPECT_EQ(Type(nullptr), 255);
    EXPECT_EQ(Type("TI13"), 255);
    EXPECT_TRUE(OverlayType::Type_Record(Type("WOOD"))->Is_Crushable());
    EXPECT_TRUE(OverlayType::Type_Record(Type("BRIK"))->Is_Wall());
    EXPECT_EQ(OverlayType::Type_Record(Type("BRIK"))->DamageLevels, 3);
    EXPECT_FALSE(OverlayType::Type_Record(Type("BRIK"))->Is_Crushable());
    EXPECT_TRUE(OverlayType::Type_Record(Type("V12"))->Is_Theater_Image());
}

TEST_F(OverlayOnMap, TheSectionUsesCells64To4032AndNoCratesInNetworkGames)
{
    ScenarioText text;
    text.Section("OVERLAY")
        .Key("63", "TI1")
        .Key("64", "TI1")
        .Key("4032", "BRIK")
        .Key("4033", "TI1")
        .Key("500", "WCRATE")
        .Key("501", "NOPE");
    // In this network setting the crate entry is skipped while the rest is read. The second pass,
    // with GameType 0, reads the same text and must place and count the crate.
    GameType = 3;
    Overlay::Read_INI(text.Text().c_str());
    EXPECT_EQ(Cell(63).Overlay, OVERLAY_NONE);
    EXPECT_EQ(Cell(64).Overlay, 6);
    EXPECT_EQ(Cell(4032).Overlay, 3);  // its south neighbour lies off the grid
    EXPECT_EQ(Cell(4032).OverlayData, 0);
    EXPECT_EQ(Cell(4033).Overlay, OVERLAY_NONE);
    EXPECT_EQ(Cell(500).Overlay, OVERLAY_NONE);
    GameType = 0;
    Overlay::Read_INI(text.Text().c_str());
    EXPECT_EQ(Cell(500).Overlay, OVERLAY_CRATE);
    EXPECT_EQ(CrateCount, 1);
}

TEST_F(OverlayOnMap, WallsRefusedOnTheFlagSpotAndShapedByTheirNeighbours)
{
    Put(OVERLAY_FLAG_SPOT, 300);
    Put(Type("SBAG"), 300);
    EXPECT_EQ(Cell(300).Overlay, OVERLAY_FLAG_SPOT);

    Put(Type("BRIK"), 400, 1);
    Put(Type("BRIK"), 401);
    Put(Type("BRIK"), 464);
    // One bit for each joined side: north 1, east 2, south 4, west 8. Cell 400 was laid first, so
    // 0x06 also shows that later walls reshape their neighbours: 401 lies to its east and 464 =
    // 400 + 64 to its south.
    EXPECT_EQ(Cell(400).OverlayData, 0x02 | 0x04);  // east and south
    EXPECT_EQ(Cell(401).OverlayData, 0x08);         // west
    EXPECT_EQ(Cell(464).OverlayData, 0x01);         // north
    EXPECT_EQ(Cell(400).Owner, 1);
    EXPECT_EQ(Cell(401).Owner, OWNER_NONE);
    EXPECT_EQ(Cell(400).Land, LAND_WALL);
    // Another kind of wall does not join.
    Put(Type("SBAG"), 402);
    EXPECT_EQ(Cell(401).OverlayData, 0x08);
}

TEST_F(OverlayOnMap, RoadsConcreteAndDavezozo)
{
    Put(OVERLAY_ROAD, 300);
    EXPECT_EQ(Cell(300).OverlayData, 0);
    Put(OVERLAY_ROAD, 300);
    EXPECT_EQ(Cell(300).OverlayData, 1);
    EXPECT_EQ(Cell(300).Land, LAND_ROAD);

    // An even column pairs with the cell to its right, an odd one with its left.
    Cell(700).Smudge = 6;
    Put(OVERLAY_CONCRETE, 700);
    EXPECT_EQ(Cell(700).Overlay, OVERLAY_CONCRETE);
    EXPECT_EQ(Cell(701).Overlay, OVERLAY_CONCRETE);
    EXPECT_EQ(Cell(700).Smudge, SMUDGE_NONE);
    EXPECT_EQ(Cell(699).Overlay, OVERLAY_NONE);
    Put(OVERLAY_CONCRETE, 801);
    EXPECT_EQ(Cell(800).Overlay, OVERLAY_CONCRETE);
    EXPECT_EQ(Cell(802).Overlay, OVERLAY_NONE);
    // Cell 4095, odd: its pair is 4094 and its south neighbour is off the grid.
    Put(OVERLAY_CONCRETE, 4095);
    EXPECT_EQ(Cell(4094).Overlay, OVERLAY_CONCRETE);
    // A corner closed by new concrete is laid as the overlay lays it, pair and all.
    Put(OVERLAY_CONCRETE, 1237);
    // Cell 1301 lies below 1237 and left of 1302, so this second piece closes that corner. 1301 is
    // column 21, odd, so filling it brings 1300 along as well.
    Put(OVERLAY_CONCRETE, 1302);
    EXPECT_EQ(Cell(1301).Overlay, OVERLAY_CONCRETE);
    EXPECT_EQ(Cell(1300).Overlay, OVERLAY_CONCRETE);

    Put(Type("TI5"), 1000);
    EXPECT_EQ(Cell(1000).Overlay, 10);
    EXPECT_EQ(Cell(1000).Land, LAND_DAVEZOZO);
    EXPECT_EQ(Cell(1000).OverlayData, 0);  // no neighbours yet
    Put(Type("TI5"), 1001);
    EXPECT_EQ(Cell(1001).OverlayData, 1);
    // Not on a cell that holds something already, nor on unbuildable land.
    Put(Type("TI1"), 300);
    EXPECT_EQ(Cell(300).Overlay, OVERLAY_ROAD);
    Cell(1200).TType = uint8_t(TemplateType::From_Name("W1"));
    // Recomputes the land from the template just written by hand, so that the overlay is refused
    // for the ground and not for an occupied cell.
    Cell(1200).Recompute_Land();
    Put(Type("V12"), 1200);
    EXPECT_EQ(Cell(1200).Overlay, OVERLAY_NONE);
    // SQUISH marks nothing and may be written over.
    Put(OVERLAY_SQUISH, 1400);
    EXPECT_EQ(Cell(1400).Overlay, OVERLAY_NONE);
}

TEST_F(OverlayOnMap, RadarTilesEndAtTheImagesFrames)
{
    const OverlayType* ti = OverlayType::Type_Record(Type("TI1"));
    ASSERT_NE(ti->ImageData, nullptr);
    ASSERT_NE(ti->Radar_Tile(11), nullptr);
    EXPECT_EQ(ti->Radar_Tile(11)[4], Shape_Frame_Colour("TI1", 11));
    // Frames 0 to 11 exist, so 12 is the first index past the end; an index outside the range
    // gives null.
    EXPECT_EQ(ti->Radar_Tile(12), nullptr);
    EXPECT_EQ(ti->Radar_Tile(255), nullptr);
    EXPECT_EQ(ti->Radar_Tile(-1), nullptr);
    EXPECT_NE(OverlayType::Type_Record(Type("CONC"))->ImageData, nullptr);  // the plain shapes too
}

class SmudgeOnMap : public OverlayOnMap {
protected:
    void Put_Smudge(const char* name, int cell)
    {
        EXPECT_TRUE(Smudge::Create(SmudgeType::From_Name(name), Cell_Coord(CellIndex(cell)), OWNER_NONE));
        EXPECT_EQ(Smudges.Count(), 0);
    }
};

TEST_F(SmudgeOnMap, CratersDeepenToFourAndScorchMarksLeaveThemBe)
{
    for (int i = 0; i < 3; ++i) Put_Smudge("CR4", 300);
    EXPECT_EQ(Cell(300).Smudge, 0);  // the centre's spot picks CR1
    EXPECT_EQ(Cell(300).SmudgeData, 2);
    // The data stood at 2 and three more craters would make 5, but it stops at 4.
    for (int i = 0; i < 3; ++i) Put_Smudge("CR1", 300);
    EXPECT_EQ(Cell(300).SmudgeData, 4);
    Put_Smudge("SC2", 300);
    EXPECT_EQ(Cell(300).Smudge, 0);
    EXPECT_EQ(Cell(300).SmudgeData, 4);
    // A crater aimed off centre takes its spot's type.
    EXPECT_TRUE(Smudge::Create(SmudgeType::From_Name("CR1"), Cell_Coord(301) + 0x00400040, OWNER_NONE));
    EXPECT_EQ(Cell(301).Smudge, 4);
}

TEST_F(SmudgeOnMap, BibsMarkTheirPiecesAndStopAtTheRightEdge)
{
    // The owner passed to Create, 2, wins over the pending one, and the pending owner is cleared
    // by the call.
    SmudgePendingOwner = 1;
    EXPECT_TRUE(Smudge::Create(SmudgeType::From_Name("BIB2"), Cell_Coord(700), 2));
    EXPECT_EQ(SmudgePendingOwner, OWNER_NONE);
    const int cells[6] = {700, 701, 702, 764, 765, 766};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(Cell(cells[i]).Smudge, 13);
        EXPECT_EQ(Cell(cells[i]).SmudgeData, i);
        EXPECT_EQ(Cell(cells[i]).Owner, 2);
    }
    // The building went: its bib goes, but not under a wall.
    Cell(765).Overlay = 3;
    Smudge::Disown(700, 13);
    EXPECT_EQ(Cell(700).Smudge, SMUDGE_NONE);
    EXPECT_EQ(Cell(700).Owner, OWNER_NONE);
    EXPECT_EQ(Cell(765).Smudge, 13);

    Put_Smudge("BIB1", 62);  // 4 x 2 from column 62: two columns fit
    // Data is row * 4 + column within the full bib even when it is cut off, so the second row
    // starts at 4. Without a stop at the edge, the last two columns would wrap to cells 64 and 65
    // at the start of the next row.
    EXPECT_EQ(Cell(62).SmudgeData, 0);
    EXPECT_EQ(Cell(63).SmudgeData, 1);
    EXPECT_EQ(Cell(126).SmudgeData, 4);
    EXPECT_EQ(Cell(127).SmudgeData, 5);
    for (int cell : {64, 65, 128, 129}) EXPECT_EQ(Cell(cell).Smudge, SMUDGE_NONE) << cell;
    // Set by hand to the same smudge type, so that Disown would be caught clearing it if it ran
    // past the right edge.
    Cell(64).Smudge = 12;
    Smudge::Disown(62, 12);
    EXPECT_EQ(Cell(63).Smudge, SMUDGE_NONE);
    EXPECT_EQ(Cell(64).Smudge, 12);
}

TEST_F(SmudgeOnMap, TheSectionAppliesDataOnlyToTheTypeNamed)
{
    ScenarioText text;
    text.Section("SMUDGE")
        .Key("1", "CR3,300,3")
        .Key("2", "SC2,301,3")
        .Key("3", "SC3")
        .Key("4", "SC3,-1")
        .Key("5", "SC3,4096,2")
        .Key("6", "XX1,302");
    Smudge::Read_INI(text.Text().c_str());
    EXPECT_EQ(Cell(300).Smudge, 0);
    // The data 3 was given for CR3, but the centre spot chose type 0, so it is not applied. SC2
    // keeps its type and gets its 3.
    EXPECT_EQ(Cell(300).SmudgeData, 0);
    EXPECT_EQ(Cell(301).Smudge, 7);
    EXPECT_EQ(Cell(301).SmudgeData, 3);
    EXPECT_EQ(Cell(302).Smudge, SMUDGE_NONE);
    // Cells 0 and 4095 would show an entry with a missing or outlying cell number being read as 0
    // or pulled back into the grid.
    EXPECT_EQ(Cell(0).Smudge, SMUDGE_NONE);
    EXPECT_EQ(Cell(4095).Smudge, SMUDGE_NONE);
    EXPECT_TRUE(SmudgeIsFoundation[12]);
    EXPECT_FALSE(SmudgeIsFoundation[0]);
}

}  // namespace
