/*
 * Checks the map as a whole: sight rings and revealing, the playable area, the binary cell file,
 * the integrity check, the nearest object, total value and crates, and the sweep that grows and
 * spreads davezozo. Most tests set cells directly, call one operation of MapScreen and read the
 * cells back. The file tests work in a directory of their own, with the file lying loose or inside
 * an archive. Cells are numbered row * 64 + column on a 64 x 64 grid, and the expected numbers
 * rely on that.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "tests/code/world/map_fixture.h"
#include "tests/support/tempdir.h"
#include "code/world/terrain.h"
#include "library/mix.h"
#include "tools/map_writer.h"
#include "tools/mix_writer.h"

namespace {

using maptest::MapTest;
using maptest::TestObject;

// Runs a test inside a fresh directory, where the game files find names as given.
class MapFileTest : public MapTest {
protected:
    // A failed assertion in SetUp keeps the test body from running, so no file is written unless
    // the directory was entered.
    void SetUp() override
    {
        MapTest::SetUp();
        ASSERT_TRUE(Dir.Entered());
    }
    void TearDown() override
    {
        MapTest::TearDown();
    }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) { Dir.Write(name, bytes); }

    testsupport::WorkingDir Dir;
};

// counts[r] is the number of cells up to distance r, so ring r fills the table from counts[r - 1]
// to counts[r] - 1; ring 1, for instance, is entries 1 to 8.
TEST(SightTable, RingsHoldTheCellsAtEachDistanceInOrder)
{
    const int counts[11] = {1, 9, 21, 37, 61, 89, 121, 161, 205, 253, 309};
    const int16_t* table = Sight_Table();
    for (int radius = 0; radius <= 10; ++radius) {
        EXPECT_EQ(Sight_Count(radius), counts[radius]) << radius;
        int first = radius ? counts[radius - 1] : 0;
        for (int i = first; i < counts[radius]; ++i) {
            // Splits an offset into columns and rows. The sum is positive for the whole table, and
            // the shift by 32 lets the column run from -32 to 31. For -63 it is 1249, whose low
            // six bits are 33, so dx is 1 and dy is (-63 - 1) / 64 = -1.
            int dx = ((table[i] + 64 * 20 + 32) & 63) - 32;
            int dy = (table[i] - dx) / 64;
            EXPECT_EQ(Octagonal_Distance(dx, dy), radius) << table[i];
            if (i > first) {
                // Strictly rising offsets within a ring also mean that no cell is listed twice.
                EXPECT_LT(table[i - 1], table[i]);
            }
        }
    }
    EXPECT_EQ(table[0], 0);
    // Radius 10 is the last one tabled; beyond it the count is 0.
    EXPECT_EQ(Sight_Count(11), 0);
}

TEST_F(MapTest, AreaInMapDistancesAndRegions)
{
    // A left edge of -5 is moved to 0 and a width of 100 cut to 64. From row 60 only 64 - 60 = 4
    // rows remain of the ten asked for.
    MapScreen.Set_Map_Area(-5, 60, 100, 10);
    EXPECT_EQ(MapScreen.MapCellX, 0);
    EXPECT_EQ(MapScreen.MapCellY, 60);
    EXPECT_EQ(MapScreen.MapCellWidth, 64);
    EXPECT_EQ(MapScreen.MapCellHeight, 4);
    // A left edge of 70 becomes 64, which leaves no columns, and a negative height becomes 0. An
    // area without cells contains nothing, as the last check shows.
    MapScreen.Set_Map_Area(70, 2, 5, -3);
    EXPECT_EQ(MapScreen.MapCellX, 64);
    EXPECT_EQ(MapScreen.MapCellWidth, 0);
    EXPECT_EQ(MapScreen.MapCellHeight, 0);
    EXPECT_FALSE(MapScreen.In_Map(2 * 64 + 64));

    MapScreen.Set_Map_Area(2, 3, 10, 5);
    // The area covers columns 2 to 11 and rows 3 to 7. Cell 7 * 64 + 11 is its last; the next
    // column and the next row are already outside, as are numbers off the grid.
    EXPECT_TRUE(MapScreen.In_Map(3 * 64 + 2));
    EXPECT_TRUE(MapScreen.In_Map(7 * 64 + 11));
    EXPECT_FALSE(MapScreen.In_Map(7 * 64 + 12));
    EXPECT_FALSE(MapScreen.In_Map(8 * 64 + 2));
    EXPECT_FALSE(MapScreen.In_Map(-1));
    EXPECT_FALSE(MapScreen.In_Map(4096));

    // The distance is the longer side plus half the shorter, rounded down: 5 + 1 = 6 here, and 63
    // + 31 = 94 from corner to corner.
    EXPECT_EQ(Map::Cells_Apart(0, 3 * 64 + 5), 6);
    EXPECT_EQ(Map::Cells_Apart(4095, 0), 94);
    EXPECT_EQ(Map::Region_Of(0), 19);
    // Regions are 4 x 4 cells, 18 to a row, and cell 0 is in region 19. Column 9 gives 2 and row 5
    // gives 1, hence 2 + 18 + 19 = 39.
    EXPECT_EQ(Map::Region_Of(5 * 64 + 9), 2 + 18 + 19);
}

TEST_F(MapTest, RevealFromWalksTheSightRingsWithinTheRow)
{
    HouseType type(HOUSE_GOODGUY, 0, "GOODGUY");
    House player(&type);
    // player is a local of this test, so PlayerHouse must not keep pointing at it; it is set to
    // null near the end.
    PlayerHouse = &player;
    MapScreen.Set_Map_Area(0, 0, 64, 64);
    auto mapped = [] {
        int count = 0;
        for (int i = 0; i < MapScreen.Count(); ++i) count += (MapScreen[i].Flags & CELL_MAPPED) ? 1 : 0;
        return count;
    };

    // Radii 11 and 0 both lie outside the range of 1 to 10 and must change nothing.
    MapScreen.Reveal_From(20 * 64 + 20, 11, false);
    MapScreen.Reveal_From(20 * 64 + 20, 0, false);
    EXPECT_EQ(mapped(), 0);
    MapScreen.Reveal_From(20 * 64 + 20, 1, true);
    EXPECT_EQ(mapped(), 9);
    // The ring beyond is seen, not mapped.
    EXPECT_EQ(Cell(20 * 64 + 22).Flags & (CELL_MAPPED | CELL_VISIBLE), CELL_VISIBLE);
    MapScreen.Clear_Map_State();
    MapScreen.Reveal_From(20 * 64 + 20, 10, false);
    // And the cells of the edge whose every side is mapped.
    EXPECT_EQ(mapped(), 312);

    // Incremental: only the two outer rings.
    MapScreen.Clear_Map_State();
    MapScreen.Reveal_From(20 * 64 + 20, 3, true);
    // 37 cells lie within distance 3 and 9 within distance 1. The difference of 28 is rings 2 and
    // 3, so the cell right beside the centre stays unmapped and the one three columns away does
    // not.
    EXPECT_EQ(mapped(), 37 - 9);
    EXPECT_EQ(Cell(20 * 64 + 21).Flags & CELL_MAPPED, 0u);
    EXPECT_NE(Cell(20 * 64 + 23).Flags & CELL_MAPPED, 0u);

    // Column 0 never reaches column 63 of the row above.
    MapScreen.Clear_Map_State();
    // From column 0 an offset of -1 gives 10 * 64 - 1, which is column 63 of row 9, so such cells
    // have to be rejected by their column.
    MapScreen.Reveal_From(10 * 64, 3, false);
    for (int row = 0; row < 64; ++row) EXPECT_EQ(Cell(row * 64 + 63).Flags & CELL_MAPPED, 0u) << row;
    EXPECT_NE(Cell(10 * 64 + 3).Flags & CELL_MAPPED, 0u);

    // Outside the playable area nothing is revealed; another house reveals nothing.
    MapScreen.Clear_Map_State();
    MapScreen.Set_Map_Area(1, 1, 62, 62);
    MapScreen.Reveal_From(0, 3, false);
    EXPECT_EQ(mapped(), 0);
    PlayerHouse = nullptr;
    MapScreen.Reveal_From(100, 3, false);
    EXPECT_EQ(mapped(), 0);
}

TEST_F(MapFileTest, MapFilesRoundTripAndFoldTheirBytes)
{
    MapGrid grid;
    // A stamp gives cell, template, width and height, and its icons are numbered row by row. Cells
    // 65, 66, 129 and 130 get icons 0 to 3, so the absent one falls on cell 130.
    grid.Stamp({65, 1, 2, 2});  // icon 3 of template 1 is absent
    grid.Stamp({200, 7, 3, 2});
    grid[300] = MapTile{220, 4};  // beyond the table
    grid[301] = MapTile{1, 9};    // beyond its block
    grid[302] = MapTile{0, 13};   // the clear template shows 16 icons
    grid[4095] = MapTile{5, 2};
    std::vector<uint8_t> bytes = grid.Bytes();
    Write("SCM01EA.BIN", bytes);

    // A start other than 0 shows that the fold goes on from the value passed in and does not begin
    // afresh.
    uint32_t crc = 0x1234;
    ASSERT_TRUE(MapScreen.Read_Binary("SCM01EA.BIN", crc));
    EXPECT_EQ(Cell(65).TType, 1);
    EXPECT_EQ(Cell(66).TIcon, 1);
    EXPECT_EQ(Cell(66).Land, LAND_ROCK);
    EXPECT_EQ(Cell(65).Land, LAND_WATER);
    EXPECT_EQ(Cell(130).TType, 255);  // absent icon
    EXPECT_EQ(Cell(130).TIcon, 0);
    // A tile the rules do not allow is stored as template 255 with icon 0, whatever icon the file
    // held.
    EXPECT_EQ(Cell(300).TType, 255);
    EXPECT_EQ(Cell(300).TIcon, 0);
    EXPECT_EQ(Cell(301).TType, 255);
    EXPECT_EQ(Cell(302).TType, 0);
    EXPECT_EQ(Cell(302).TIcon, 13);
    // The fixture has no rules for template 7, so its tiles are kept as read. Cell 265 is the
    // second row, second column of the 3 x 2 stamp: icon 3 + 1 = 4.
    EXPECT_EQ(Cell(265).TType, 7);
    EXPECT_EQ(Cell(265).TIcon, 4);

    // The fold of what was stored, type before icon.
    uint32_t expect = 0x1234;
    for (int i = 0; i < 4096; ++i) {
        Fold_CRC(expect, MapScreen[i].TType);
        Fold_CRC(expect, MapScreen[i].TIcon);
    }
    EXPECT_EQ(crc, expect);
    EXPECT_TRUE(MapScreen.Check_Integrity());

    ASSERT_TRUE(MapScreen.Write_Binary("COPY.BIN"));
    std::string copy = Dir.Read("COPY.BIN");
    // Two bytes for each cell, template first and then icon, make 4096 x 2 = 8192.
    ASSERT_EQ(copy.size(), 8192u);
    EXPECT_EQ(uint8_t(copy[130 * 2]), 255);
    EXPECT_EQ(uint8_t(copy[265 * 2 + 1]), 4);
    MapScreen.Clear_Map_State();
    uint32_t again = 0x1234;
    // The copy was written from cells already corrected, so reading it changes nothing more and
    // gives the same fold.
    ASSERT_TRUE(MapScreen.Read_Binary("COPY.BIN", again));
    EXPECT_EQ(again, expect);
}

TEST_F(MapFileTest, TheMapComesOutOfAnArchiveToo)
{
    MapGrid grid;
    grid.Stamp({4000, 3, 2, 1});
    std::string error;
    ASSERT_TRUE(Write_Mix(Dir.Path("SC000.MIX"), {{"SCM07EA.BIN", grid.Bytes()}}, error)) << error;
    {
        // The name resolves only while this archive is open; after the block the same read has to
        // fail.
        MixArchive archive("SC000.MIX");
        uint32_t crc = 0;
        ASSERT_TRUE(MapScreen.Read_Binary("SCM07EA.BIN", crc));
        EXPECT_EQ(Cell(4001).TType, 3);
        EXPECT_EQ(Cell(4001).TIcon, 1);
    }
    uint32_t crc = 0;
    EXPECT_FALSE(MapScreen.Read_Binary("SCM07EA.BIN", crc));
}

TEST_F(MapFileTest, ShortAndMissingMapFiles)
{
    uint32_t crc = 0;
    EXPECT_FALSE(MapScreen.Read_Binary("NONE.BIN", crc));
    // A file that is not there must leave the caller's crc untouched.
    EXPECT_EQ(crc, 0u);
    EXPECT_FALSE(MapScreen.Read_Binary(nullptr, crc));

    // 8000 bytes are 4000 whole records, for cells 0 to 3999. The odd byte at the end must not
    // become the template of cell 4000.
    std::vector<uint8_t> bytes(8000);
    for (size_t i = 0; i < bytes.size(); i += 2) bytes[i] = 7, bytes[i + 1] = 1;
    bytes.push_back(9);  // half a record
    Write("SHORT.BIN", bytes);
    EXPECT_FALSE(MapScreen.Read_Binary("SHORT.BIN", crc));
    // The read reports failure, yet the records before the break have been stored; the cell after
    // them is 255.
    EXPECT_EQ(Cell(3999).TType, 7);
    EXPECT_EQ(Cell(4000).TType, 255);
}

TEST_F(MapTest, IntegrityCheckFindsBadCells)
{
    EXPECT_TRUE(MapScreen.Check_Integrity());
    struct Case {
        void (*spoil)(MapCell&);
    };
    // Each entry spoils one property of a cell. Overlay 30 and smudge 15 are the first numbers
    // refused, as 29 and 14 pass further down.
    const Case cases[] = {
        {[](MapCell& c) { c.TType = 216; }},   {[](MapCell& c) { c.TType = 1, c.TIcon = 4; }},
        {[](MapCell& c) { c.TType = 1, c.TIcon = 3; }}, {[](MapCell& c) { c.Overlay = 30; }},
        {[](MapCell& c) { c.Smudge = 15; }},   {[](MapCell& c) { c.Land = 7; }},
    };
    for (const Case& c : cases) {
        // Each fault is tried on a cleared map, so a failure can only come from the one just made.
        MapScreen.Clear_Map_State();
        c.spoil(Cell(1234));
        EXPECT_FALSE(MapScreen.Check_Integrity());
    }
    MapScreen.Clear_Map_State();
    Cell(10).TType = 1;
    Cell(10).TIcon = 2;
    Cell(11).Overlay = 29;
    Cell(12).Smudge = 14;
    EXPECT_TRUE(MapScreen.Check_Integrity());

    // An occupant that no heap holds.
    TestObject& stray = Make();
    // stray is allocated on its own and not in an object heap, so the check cannot find it there.
    // The occupier link is cleared before the overlapper is set, so each is judged alone.
    Cell(20).OccupierPtr = &stray;
    EXPECT_FALSE(MapScreen.Check_Integrity());
    Cell(20).OccupierPtr = nullptr;
    Cell(20).Overlapper[1] = &stray;
    EXPECT_FALSE(MapScreen.Check_Integrity());
}

// A terrain object in a slot of the terrain heap.
class HeapTerrain : public Terrain {
public:
    const ObjectType& Type_Of() const override { return maptest::Test_Type(); }
    void Draw_At(int, int, int) override {}
};
// The heap's slots are sized for a Terrain, so a class built inside one may not be larger.
static_assert(sizeof(HeapTerrain) == sizeof(Terrain));

TEST_F(MapTest, IntegrityCheckAcceptsOnlyLivePlacedObjects)
{
    // The heap is global, so it is given its size only if nothing has done so yet.
    if (Terrains.Length() == 0) Terrains.Set_Heap(TERRAIN_MAX);
    void* slot = Take_Object_Slot(Terrains);
    ASSERT_NE(slot, nullptr);
    // The slot is bare memory: the object is built in place and later has to be destroyed by hand
    // and its slot released, never deleted.
    HeapTerrain* tree = ::new (slot) HeapTerrain();
    tree->Coord = Cell_Coord(300);
    // An object that cells point to must be out of limbo, or the check refuses it, as is tried
    // below.
    tree->Bits &= ~GameObject::IN_LIMBO;
    Cell(300).OccupierPtr = tree;
    // An overlapper may stand in another cell than the one that lists it; here the tree is in 300
    // and listed in 301 too.
    Cell(301).Overlapper[0] = tree;
    EXPECT_TRUE(MapScreen.Check_Integrity());

    tree->Bits |= GameObject::IN_LIMBO;
    EXPECT_FALSE(MapScreen.Check_Integrity());
    tree->Bits &= ~GameObject::IN_LIMBO;
    tree->Coord = XY_Coord(0x0080, 0x4080);  // row 64: past the grid
    EXPECT_FALSE(MapScreen.Check_Integrity());
    tree->Coord = Cell_Coord(300);

    // An overlapper's chain link must be a live object too.
    TestObject& stray = Make();
    tree->Next = &stray;
    EXPECT_FALSE(MapScreen.Check_Integrity());
    tree->Next = nullptr;

    // The two cells still point at the slot after its release, so the check has to tell a free
    // slot from a live one.
    tree->~HeapTerrain();
    Terrains.Release_Object(slot);
    EXPECT_FALSE(MapScreen.Check_Integrity());
    Cell(300).OccupierPtr = nullptr;
    Cell(301).Overlapper[0] = nullptr;
    EXPECT_TRUE(MapScreen.Check_Integrity());
}

TEST_F(MapTest, NearestObjectWithin181Leptons)
{
    MapScreen.Set_Map_Area(0, 0, 64, 64);
    const int cell = 10 * 64 + 10;
    // 181 leptons east of the centre of cell (10, 10), in the next cell.
    TestObject& near = Make(ClassKind::Infantry, Cell_Coord(cell) + 181);
    Cell(cell + 1).Enter_Footprint(&near);
    EXPECT_EQ(MapScreen.Nearest_Object_To(Cell_Coord(cell)), &near);
    // One lepton more, 182, is already out of reach.
    near.Coord = Cell_Coord(cell) + 182;
    EXPECT_EQ(MapScreen.Nearest_Object_To(Cell_Coord(cell)), nullptr);

    // A structure counts by the centre of the cell it stands in, below 182.
    TestObject& hut = Make(ClassKind::Structure, Cell_Coord(cell + 64));
    Cell(cell + 64).Enter_Footprint(&hut);
    // The hut's cell centre is 256 leptons below the first one. A probe 75 down is 256 - 75 = 181
    // away from it, a probe 74 down is 182 and finds nothing.
    Coord probe = Cell_Coord(cell) + (75u << 16);  // 181 leptons from the hut's cell centre
    EXPECT_EQ(MapScreen.Nearest_Object_To(probe), &hut);
    probe = Cell_Coord(cell) + (74u << 16);
    EXPECT_EQ(MapScreen.Nearest_Object_To(probe), nullptr);

    // The nearer of two wins; the first found on a tie.
    TestObject& close = Make(ClassKind::Vehicle, Cell_Coord(cell) + 10);
    Cell(cell).Enter_Footprint(&close);
    EXPECT_EQ(MapScreen.Nearest_Object_To(Cell_Coord(cell)), &close);
}

TEST_F(MapTest, TotalValueLeavesOutTheLastRowAndCratesNeedRoom)
{
    MapScreen.Set_Map_Area(2, 2, 4, 3);
    // The area has rows 2 to 4. The 25 comes from this cell alone, as the equal overlay in row 4
    // adds nothing.
    Cell(2 * 64 + 2).Overlay = 6;  // first row
    Cell(4 * 64 + 5).Overlay = 6;  // last row: left out
    EXPECT_EQ(MapScreen.Total_Value(), 25);

    MapScreen.Set_Map_Area(5, 5, 0, 4);
    // An area without columns is refused before a random number is drawn, so the generator's state
    // must not move.
    uint32_t state = Runtime_Random_State();
    EXPECT_FALSE(MapScreen.Drop_Random_Crate());
    EXPECT_EQ(Runtime_Random_State(), state);

    MapScreen.Set_Map_Area(5, 5, 1, 1);
    Cell(5 * 64 + 5).Land = LAND_WATER;
    EXPECT_FALSE(MapScreen.Drop_Random_Crate());
    Cell(5 * 64 + 5).Land = LAND_CLEAR;
    // A value other than 0 shows that the call hands ScenarioInit back as it found it.
    ScenarioInit = 3;
    EXPECT_TRUE(MapScreen.Drop_Random_Crate());
    EXPECT_EQ(ScenarioInit, 3);
    EXPECT_EQ(Cell(5 * 64 + 5).Overlay, OVERLAY_CRATE);
    // The only cell of the area now holds a crate, so there is no room for a second.
    EXPECT_FALSE(MapScreen.Drop_Random_Crate());
}

class SweepTest : public MapTest {
protected:
    // Setting the overlay by hand does not update the cell's land, so it is recomputed after the
    // overlay and its density are in.
    void Davezozo(int cell, uint8_t density)
    {
        Cell(cell).Overlay = 6;
        Cell(cell).OverlayData = density;
        Cell(cell).Recompute_Land();
    }
};

TEST_F(SweepTest, TwentyNineNewCellsAFrameAndNothingWhenOff)
{
    MapScreen.Logic();
    EXPECT_EQ(MapScreen.ScanPosition, 0);
    SpecialFlags = 1u << 19;
    MapScreen.Logic();
    EXPECT_EQ(MapScreen.ScanPosition, 29);
    MapScreen.Logic();
    EXPECT_EQ(MapScreen.ScanPosition, 58);

    // Cell 29 is looked at in both batches.
    MapScreen.Clear_Map_State();
    Davezozo(29, 3);
    MapScreen.Logic();
    MapScreen.Logic();
    // One cell makes two entries: a batch looks at thirty cells but moves on by 29, and an entry
    // is not checked for being there already.
    EXPECT_EQ(MapScreen.GrowthCount, 2);

    // The end of a sweep grows one entry and turns the sweep round.
    MapScreen.Clear_Map_State();
    Davezozo(4000, 3);
    int frames = 0;
    // The position is 0 both at the start and at the end of a sweep, so the frame count is needed
    // to get the loop going.
    while (MapScreen.ScanPosition != 0 || frames == 0) {
        MapScreen.Logic();
        ++frames;
    }
    // 141 batches of 29 reach cell 4089, and one more covers the rest: 142 frames.
    EXPECT_EQ(frames, 142);
    EXPECT_EQ(Cell(4000).OverlayData, 4);
    EXPECT_EQ(MapScreen.ScanFlags & SCAN_FORWARD, 0);
    EXPECT_EQ(MapScreen.GrowthCount, 0);

    // With nothing to grow, the end draws nothing.
    MapScreen.Clear_Map_State();
    // 4090 + 29 goes past the last cell, so a single call completes the sweep.
    MapScreen.ScanPosition = 4090;
    uint32_t state = Runtime_Random_State();
    MapScreen.Logic();
    EXPECT_EQ(MapScreen.ScanPosition, 0);
    EXPECT_EQ(Runtime_Random_State(), state);
}

TEST_F(SweepTest, SpreadNeverReachesIntactBridgesOrOccupiedCells)
{
    // Bit 20 is set without bit 19, so this test is about spreading and not growth.
    SpecialFlags = 1u << 20;
    MapScreen.Set_Map_Area(0, 0, 64, 64);
    const int source = 20 * 64 + 20;
    Davezozo(source, 9);
    for (int direction = 0; direction < 8; ++direction) {
        MapCell& next = Cell(source + AdjacentCell[direction]);
        // Eight directions over four numbers put each of these templates on two neighbours, so the
        // source is fully ringed.
        next.TType = uint8_t(165 + 2 * (direction % 4));  // 165, 167, 169, 171
    }
    // Three full sweeps give the source several chances to spread, and none of the neighbours may
    // take it.
    for (int sweep = 0; sweep < 3; ++sweep) {
        // The position is 0 before a sweep as well, so it can only be tested after the first step.
        do {
            MapScreen.Logic();
        } while (MapScreen.ScanPosition != 0);
    }
    for (int direction = 0; direction < 8; ++direction) {
        EXPECT_EQ(Cell(source + AdjacentCell[direction]).Overlay, OVERLAY_NONE) << direction;
    }

    // A broken bridge (166) takes it; the new davezozo is of land 5.
    Cell(source + 1).TType = 166;
    // The other seven neighbours are still intact bridges, so a single sweep has to bring the
    // davezozo to this cell.
    do {
        MapScreen.Logic();
    } while (MapScreen.ScanPosition != 0);
    // Any of the overlays 6 to 17 will do for the new cell, but its density has to start at 1.
    EXPECT_GE(Cell(source + 1).Overlay, 6);
    EXPECT_LE(Cell(source + 1).Overlay, 17);
    EXPECT_EQ(Cell(source + 1).OverlayData, 1);
    EXPECT_EQ(Cell(source + 1).Land, LAND_DAVEZOZO);
}

}  // namespace
