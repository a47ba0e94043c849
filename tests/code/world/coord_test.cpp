/*
 * Checks packed map coordinates, facing tables, movement, distance, overlap lists and table-driven
 * random numbers against fixed expected values. A coordinate holds Y in its upper 16 bits and X in
 * its lower 16, with 256 steps to a cell and 64 cells to a row, so cell 65 is column 1, row 1. The
 * random draws share the global RandomTableIndex, which the last test sets before drawing and puts
 * back to 0 when it ends.
 */
#include "code/world/coord.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Copies up to the CELL_LIST_END mark, so that EXPECT_EQ compares contents, order and length. A
// list without the mark would be read past its end.
std::vector<int> List_Of(const CellIndex* list)
{
    std::vector<int> out;
    for (; *list != CELL_LIST_END; ++list) out.push_back(*list);
    return out;
}

TEST(CoordTest, CellsAndCentres)
{
    EXPECT_EQ(Cell_Coord(0), 0x00800080u);
    EXPECT_EQ(Cell_Coord(4095), 0x3F803F80u);
    EXPECT_EQ(Coord_Cell(0x3F803F80u), 4095);
    EXPECT_EQ(Coord_Cell(Cell_Coord(65)), 65);
    EXPECT_EQ(Coord_Snap(0x12345678u), 0x12805680u);
    EXPECT_TRUE(Coord_Off_Map(0x00004000u));
    EXPECT_TRUE(Coord_Off_Map(XY_Coord(-1, 0x80)));
    EXPECT_FALSE(Coord_Off_Map(0x3FFF3FFFu));
    EXPECT_EQ(Facing_Dir(15), DIR_N);
    // A direction covers 32 facings centred on its own: 16 is the first to round up to north-east,
    // and 240 + 16 wraps to 0, which is north.
    EXPECT_EQ(Facing_Dir(16), DIR_NE);
    EXPECT_EQ(Facing_Dir(240), DIR_N);
    EXPECT_EQ(Dir_Facing(DIR_W), 192);
}

TEST(CoordTest, FacingTablesKeepTheirOwnEntries)
{
    EXPECT_EQ(FacingY[0], 127);
    EXPECT_EQ(FacingY[108], -111);
    EXPECT_EQ(FacingY[128], -126);
    EXPECT_EQ(FacingY[230], 101);
    EXPECT_EQ(FacingY[236], 111);
    EXPECT_EQ(FacingY[64], 0);
    EXPECT_EQ(FacingX[38], 101);
    EXPECT_EQ(FacingX[44], 111);
    EXPECT_EQ(FacingX[172], -111);
    EXPECT_EQ(FacingX[192], -126);
    EXPECT_EQ(FacingX[64], 127);
    // The X table is the Y table turned a quarter: FacingX[38] equals FacingY[230] because (38 -
    // 64) & 255 is 230.
    for (int f = 0; f < 256; ++f) EXPECT_EQ(FacingX[f], FacingY[(f - 64) & 255]) << f;
}

TEST(CoordTest, AdvancePointShiftsTowardMinusInfinity)
{
    struct Case {
        Facing facing;
        int distance;
        int16_t x, y;
    } cases[] = {
        {64, 256, 100 + 254, 100},  // 127 x 256 >> 7
        {64, -1, 99, 100},          // -127 >> 7 is -1, not 0
        {0, 1, 100, 100},           // 127 >> 7 is 0
        {0, -1, 100, 101},
        {192, 1, 99, 100},          // -126 >> 7
        {128, 1, 100, 101},
    };
    for (const Case& c : cases) {
        // Y grows southwards, so the Y step is subtracted: facing 0 at distance -1 gives 127 x -1
        // >> 7 = -1, and 100 - (-1) is 101.
        int16_t x = 100, y = 100;
        Advance_Point(x, y, c.facing, c.distance);
        EXPECT_EQ(x, c.x) << int(c.facing) << " " << c.distance;
        EXPECT_EQ(y, c.y) << int(c.facing) << " " << c.distance;
    }
}

TEST(CoordTest, OffsetPastTheWestEdgeIsOffMapAndJitterKeepsTheInput)
{
    const Coord west_edge = XY_Coord(0x0010, 0x0580);
    // The step is -126 x 256 >> 7 = -252, and 16 - 252 is -236: X has to stay negative for the
    // off-map test to notice it.
    const Coord moved = Offset_Coord(west_edge, 192, 256);
    EXPECT_LT(Coord_X(moved), 0);
    EXPECT_TRUE(Coord_Off_Map(moved));
    // Every facing but the eastern half leaves the map from here.
    for (int i = 0; i < 20; ++i) {
        const Coord jittered = Jitter_Coord(XY_Coord(0, 0), 1000, false);
        EXPECT_FALSE(Coord_Off_Map(jittered));
    }
    EXPECT_EQ(Jitter_Coord(XY_Coord(0, 0), 30000, true), 0x00800080u);
}

TEST(CoordTest, DistanceIsOctagonal)
{
    // The longer axis plus half the shorter, 300 + 50. The half is rounded down, so 101 adds 50 in
    // the last case.
    EXPECT_EQ(Distance(XY_Coord(0, 0), XY_Coord(300, 100)), 350);
    EXPECT_EQ(Distance(XY_Coord(300, 100), XY_Coord(0, 0)), 350);
    EXPECT_EQ(Distance(XY_Coord(10, 10), XY_Coord(10, 10)), 0);
    EXPECT_EQ(Distance(XY_Coord(0, 0), XY_Coord(101, 1001)), 1051);
}

TEST(CoordTest, OverlapOffsetsByBranch)
{
    // Small images: by which edge zone the point lies in.
    EXPECT_EQ(List_Of(Overlap_Offsets(0x00800080, 10)), (std::vector<int>{0}));
    EXPECT_EQ(List_Of(Overlap_Offsets(0x00800090, 24)), (std::vector<int>{0, 1}));
    EXPECT_EQ(List_Of(Overlap_Offsets(0x00800070, 24)), (std::vector<int>{0, -1}));
    // 0x34 lies 76 before the centre 0x80, just past the limit for size 10, so the west and north
    // neighbours and the corner between them join the list. At size 24 a shift of 16 is already
    // enough.
    EXPECT_EQ(List_Of(Overlap_Offsets(0x00340034, 10)), (std::vector<int>{0, -1, -64, -65}));
    EXPECT_EQ(List_Of(Overlap_Offsets(0x00350035, 10)), (std::vector<int>{0}));  // -75 is not beyond 75
    EXPECT_EQ(List_Of(Overlap_Offsets(0x003000D0, 10)), (std::vector<int>{0, -64, 1, -63}));
    EXPECT_EQ(List_Of(Overlap_Offsets(0x00D00030, 10)), (std::vector<int>{0, -1, 64, 63}));
    EXPECT_EQ(List_Of(Overlap_Offsets(0x00D000D0, 10)), (std::vector<int>{0, 1, 64, 65}));
    EXPECT_EQ(List_Of(Overlap_Offsets(0x00D00080, 10)), (std::vector<int>{0, 64}));
    EXPECT_EQ(List_Of(Overlap_Offsets(0x00300080, 10)), (std::vector<int>{0, -64}));

    // Middle sizes: half the size against the pixel position.
    EXPECT_EQ(List_Of(Overlap_Offsets(0x00800080, 30)), (std::vector<int>{0, -1, 1, -64, 64, -65, 65, 63, -63}));
    EXPECT_EQ(List_Of(Overlap_Offsets(0x00800080, 25)), (std::vector<int>{0, 1, 64, 65}));
    EXPECT_EQ(List_Of(Overlap_Offsets(0x00000000, 26)), (std::vector<int>{0, -1, -64, -65}));
    EXPECT_EQ(List_Of(Overlap_Offsets(0x00000080, 26)), (std::vector<int>{0, -1, 1, -64, -65, -63}));

    // Large: the 5 x 5 square wherever the point is.
    const std::vector<int> square = List_Of(Overlap_Offsets(0x12345678, 49));
    ASSERT_EQ(square.size(), 25u);
    // The square is not listed as a plain row scan, which would start at -130: -126 is two rows up
    // and two columns right.
    EXPECT_EQ(square.front(), -126);
    EXPECT_EQ(square[12], 0);
    EXPECT_EQ(square.back(), 130);
    EXPECT_EQ(List_Of(Overlap_Offsets(0, 200)), square);
}

TEST(CoordTest, TableRandomStartsAfterTheFirstEntry)
{
    bool seen[256] = {};
    for (int i = 0; i < 256; ++i) {
        EXPECT_FALSE(seen[RandomTable[i]]) << i;
        seen[RandomTable[i]] = true;
    }
    const uint8_t given[16] = {71, 206, 198, 110, 215, 159, 152, 41, 146, 12, 116, 162, 101, 32, 75, 79};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(RandomTable[i], given[i]);

    RandomTableIndex = 0;
    EXPECT_EQ(Table_Random(), 206);
    EXPECT_EQ(Table_Random(), 198);
    RandomTableIndex = 255;
    EXPECT_EQ(Table_Random(), 71);  // the index wraps to 0

    for (int i = 0; i < 300; ++i) {
        // Looks at the coming entry without moving the index; the cast wraps 255 + 1 to 0. A range
        // of two values splits the byte at 128.
        const uint8_t next = RandomTable[uint8_t(RandomTableIndex + 1)];
        EXPECT_EQ(Table_Random_Range(0, 1), next >= 128 ? 1 : 0);
        EXPECT_EQ(Table_Random_Range(5, 5), 5);
        const int r = Table_Random_Range(3, 9);
        EXPECT_GE(r, 3);
        EXPECT_LE(r, 9);
    }
    RandomTableIndex = 0;
}

}  // namespace
