/*
 * Tests the path finder on small maps drawn as text, where '#' marks an obstacle and a digit gives
 * a cell's entry code. Plot_Path fills a caller's buffer with direction codes ended by MOVE_END,
 * and Moves_Of and Cells_Of turn these into lists that can be compared. Other tests call the steps
 * beneath it directly: Step_Cell, Register_Move, Optimize_Moves and Step_Cost. The threat tests
 * also need a loaded map and a house, which their fixture sets up. A cell number is row * 64 +
 * column.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "code/interface/mouse.h"
#include "code/world/cell.h"
#include "code/world/house.h"
#include "code/world/map.h"
#include "code/world/path.h"
#include "code/world/team.h"
#include "code/world/teamtype.h"
#include "library/globals.h"
#include "tests/code/world/grid_mover.h"

namespace {

using movetest::FootMover;
using movetest::TextGrid;

std::vector<int> Moves_Of(const PathRecord& path)
{
    std::vector<int> out;
    for (int i = 0; i < path.Length && path.Moves[i] != MOVE_END; ++i) out.push_back(path.Moves[i]);
    return out;
}

// The cells a list of moves passes, the start excluded.
std::vector<int> Cells_Of(int start, const std::vector<int>& moves)
{
    std::vector<int> cells;
    int cell = start;
    for (int move : moves) {
        cell = Step_Cell(cell, move);
        cells.push_back(cell);
    }
    return cells;
}

struct Planned {
    int Start;
    int Destination;
    int Cost;
    std::vector<int> Moves;
    std::vector<int> Cells;
};

Planned Plan(const TextGrid& grid, int threshold = 4, HouseTypeId owner = HOUSE_GOODGUY)
{
    FootMover mover(&grid, owner);
    const int start = grid.Find('S');
    const int destination = grid.Find('D');
    mover.Stand_At(start);
    // The moves live in this local buffer, so they are copied into vectors before the function
    // returns.
    uint8_t buffer[PATH_BUFFER_SIZE];
    const PathRecord* path = Plot_Path(mover, CellIndex(destination), buffer, PATH_BUFFER_SIZE, threshold);
    Planned out{start, destination, path->Cost, Moves_Of(*path), {}};
    out.Cells = Cells_Of(start, out.Moves);
    return out;
}

TEST(StepCellTest, RefusesRowEndsAndTheGridsEdges)
{
    EXPECT_EQ(Step_Cell(65, DIR_N), 1);
    EXPECT_EQ(Step_Cell(65, DIR_SE), 130);
    // Cell 63 ends row 0, so a plain + 1 would land at the start of row 1; stepping west from 64
    // is the same case backwards. CELL_NONE also answers a start outside the grid and a direction
    // of 8.
    EXPECT_EQ(Step_Cell(63, DIR_E), CELL_NONE);
    EXPECT_EQ(Step_Cell(64, DIR_W), CELL_NONE);
    EXPECT_EQ(Step_Cell(64, DIR_NW), CELL_NONE);
    EXPECT_EQ(Step_Cell(5, DIR_N), CELL_NONE);
    EXPECT_EQ(Step_Cell(4095, DIR_S), CELL_NONE);
    EXPECT_EQ(Step_Cell(4095, DIR_E), CELL_NONE);
    EXPECT_EQ(Step_Cell(-1, DIR_E), CELL_NONE);
    EXPECT_EQ(Step_Cell(4096, DIR_W), CELL_NONE);
    EXPECT_EQ(Step_Cell(100, 8), CELL_NONE);
    EXPECT_EQ(Step_Cell(100, DIR_SW), 163);
}

TEST(PathTest, OnTheDestinationAndStraightAhead)
{
    TextGrid same({"S..."});
    FootMover mover(&same);
    mover.Stand_At(2);
    uint8_t buffer[PATH_BUFFER_SIZE];
    const PathRecord* path = Plot_Path(mover, 2, buffer, PATH_BUFFER_SIZE, 4);
    EXPECT_EQ(path->Cost, 0);
    EXPECT_EQ(buffer[0], MOVE_END);

    const Planned line = Plan(TextGrid({"S....D"}));
    EXPECT_EQ(line.Moves, std::vector<int>(5, DIR_E));
    EXPECT_EQ(line.Cost, 5);
    // Costs of the move codes: 2 costs 3.
    const Planned costly = Plan(TextGrid({"S.2.D"}));
    // Four steps, of which the one onto code 2 costs 3: 1 + 3 + 1 + 1 = 6.
    EXPECT_EQ(costly.Cost, 6);
    EXPECT_EQ(Plot_Path(mover, 5, nullptr, PATH_BUFFER_SIZE, 4), nullptr);
}

TEST(PathTest, ADestinationInsideAnObstacleStopsInFrontOfIt)
{
    const TextGrid grid({
        "S...###",
        "....###",
        "....###",
    });
    FootMover mover(&grid);
    // The mover starts in row 1, not at the drawn S. The goal, cell 69, is column 5 inside the
    // block, so the path ends at 67, the last open cell before column 4.
    mover.Stand_At(64);
    uint8_t buffer[PATH_BUFFER_SIZE];
    const PathRecord* path = Plot_Path(mover, 64 + 5, buffer, PATH_BUFFER_SIZE, 4);
    const std::vector<int> cells = Cells_Of(64, Moves_Of(*path));
    EXPECT_EQ(cells, (std::vector<int>{65, 66, 67}));
    EXPECT_EQ(path->Cost, 3);
}

TEST(PathTest, AUShapeTakesTheShorterDetourAndTheRightOneOnATie)
{
    // Open at the bottom: the way round the top is shorter.
    const Planned shorter = Plan(TextGrid({
        "..........",
        "...####...",
        "S..#..#..D",
        "...#..#...",
        "...#..#...",
        "...#..#...",
        "..........",
    }));
    ASSERT_FALSE(shorter.Moves.empty());
    EXPECT_EQ(shorter.Cells.back(), shorter.Destination);
    for (int cell : shorter.Cells) EXPECT_LE(cell >> 6, 2) << "over the top";

    // Symmetric: the right edge (clockwise from the blocked direction, east)
    // runs round the south side.
    const Planned tie = Plan(TextGrid({
        "...........",
        "....###....",
        "....#......",
        "S...#.....D",
        "....#......",
        "....###....",
        "...........",
    }));
    ASSERT_FALSE(tie.Moves.empty());
    EXPECT_EQ(tie.Cells.back(), tie.Destination);
    int below = 0;
    for (int cell : tie.Cells) below += (cell >> 6) > 3;
    EXPECT_GT(below, 0);
}

TEST(PathTest, TheOptimiserMergesAndRemovesMovesAndRecountsTheCost)
{
    TextGrid open({"."});
    FootMover mover(&open);
    mover.Stand_At(10 * 64 + 10);
    // The shortened moves must end in the same cell: N then SE is one column right and -1 + 1 = 0
    // rows, which is E. A reversed pair such as N, S vanishes, and what becomes adjacent is looked
    // at again.
    struct Case {
        std::vector<uint8_t> In;
        std::vector<int> Out;
    } cases[] = {
        {{DIR_N, DIR_E}, {DIR_NE}},
        {{DIR_N, DIR_S}, {}},
        {{DIR_E, DIR_N, DIR_S, DIR_E}, {DIR_E, DIR_E}},
        {{DIR_NE, DIR_SE}, {DIR_E, DIR_E}},
        {{DIR_N, DIR_SE}, {DIR_E}},
        {{DIR_NE, DIR_S}, {DIR_E}},
        {{DIR_N, DIR_N, DIR_NE}, {DIR_N, DIR_N, DIR_NE}},
    };
    for (const Case& c : cases) {
        uint8_t moves[16];
        for (size_t i = 0; i < c.In.size(); ++i) moves[i] = c.In[i];
        moves[c.In.size()] = MOVE_END;
        uint8_t visited[512] = {};
        // Cost starts at a wrong 99 to prove that it is counted anew from the moves left. Length
        // includes the end mark, hence the + 1 here and in the check below.
        PathRecord path{CellIndex(10 * 64 + 10), 99, int32_t(c.In.size() + 1), moves, visited, -1, -1};
        Optimize_Moves(mover, path, 4);
        EXPECT_EQ(Moves_Of(path), c.Out);
        EXPECT_EQ(path.Cost, int(c.Out.size()));
        EXPECT_EQ(path.Length, int(c.Out.size()) + 1);
    }
    // NE then SE becomes E, E only where the cell after the first E is open.
    TextGrid wall({"...........", "...........", "...........", "...........", "...........",
                   "...........", "...........", "...........", "...........", "...........",
                   "...........#"});
    FootMover walled(&wall);
    uint8_t moves[3] = {DIR_NE, DIR_SE, MOVE_END};
    uint8_t visited[512] = {};
    PathRecord path{CellIndex(10 * 64 + 10), 0, 3, moves, visited, -1, -1};
    Optimize_Moves(walled, path, 4);
    // The wall stands at row 10, column 11, directly east of the start, so E, E would run into it.
    // The diagonal pair passes above it and must stay.
    EXPECT_EQ(Moves_Of(path), (std::vector<int>{DIR_NE, DIR_SE}));
}

TEST(PathTest, LoopsAreCutAndReversalsKeepTheirCost)
{
    TextGrid open({"S.2"});
    FootMover mover(&open);
    mover.Stand_At(65);
    uint8_t buffer[PATH_BUFFER_SIZE];
    Plot_Path(mover, 65, buffer, PATH_BUFFER_SIZE, 4);  // the search the cut costs are taken from

    uint8_t moves[16];
    uint8_t visited[512] = {};
    // One bit per cell: byte cell / 8, bit cell % 8, so 512 bytes cover the 4096 cells. Cell 66 is
    // byte 8, bit 2.
    auto marked = [&](int cell) { return (visited[cell >> 3] & (1 << (cell & 7))) != 0; };
    PathRecord path{65, 0, 0, moves, visited, -1, -1};
    visited[65 >> 3] |= 1 << (65 & 7);
    ASSERT_TRUE(Register_Move(path, 66, DIR_E, 1));
    ASSERT_TRUE(Register_Move(path, 2, DIR_N, 3));
    ASSERT_TRUE(Register_Move(path, 66, DIR_S, 1));
    // The step back south removes the move north and is not stored itself. The cost stays 1 + 3 =
    // 4: the 3 for going north is kept and the 1 for coming back is not added.
    EXPECT_EQ(path.Length, 1);
    EXPECT_EQ(path.Cost, 4) << "a reversal is not refunded";
    EXPECT_FALSE(marked(2));

    // Round a square back to the second cell: the loop is cut there and the
    // cut moves' costs, recomputed, are taken back.
    ASSERT_TRUE(Register_Move(path, 67, DIR_E, 1));
    ASSERT_TRUE(Register_Move(path, 131, DIR_S, 1));
    ASSERT_TRUE(Register_Move(path, 130, DIR_W, 1));
    ASSERT_TRUE(Register_Move(path, 66, DIR_N, 1));
    EXPECT_EQ(path.Length, 1);
    // The three moves to 67, 131 and 130 brought the cost to 7; the cut takes their 3 back,
    // leaving 4. LoopMarker keeps the cell where the loop closed.
    EXPECT_EQ(path.Cost, 4);
    EXPECT_EQ(path.LoopMarker, 66);
    EXPECT_TRUE(marked(66));
    EXPECT_FALSE(marked(67));
    EXPECT_FALSE(marked(131));
    // A second loop at the same cell fails.
    ASSERT_TRUE(Register_Move(path, 67, DIR_E, 1));
    ASSERT_TRUE(Register_Move(path, 131, DIR_S, 1));
    ASSERT_TRUE(Register_Move(path, 130, DIR_W, 1));
    EXPECT_FALSE(Register_Move(path, 66, DIR_N, 1));
}

// Threat in the regions of rows 8 to 11, but for a gap at columns 28 to 31
// when asked.
void Fill_Band(House& house, bool gap)
{
    for (int region = 0; region < int(sizeof house.Threat / sizeof house.Threat[0]); ++region) {
        // A region is 4 by 4 cells and the array has a border one region wide, hence the - 1. Cell
        // rows 8 to 11 are region row 2, cell columns 28 to 31 region column 7. Each entry is
        // written, so a second call replaces the first band entirely.
        const int row = region / REGION_WIDTH - 1;
        const int column = region % REGION_WIDTH - 1;
        house.Threat[region] = row == 2 && !(gap && column == 7) ? 100 : 0;
    }
}

// Gives each test a house with an unbroken band of threat and a team whose type avoids it. The map
// and the heap of houses are global and outlive a test, so they are set up only when still empty;
// the house is deleted and GameType restored afterwards.
class PathThreatTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (MapScreen.Count() == 0) MapScreen.Load_Once();
        MapScreen.Init_Cells();
        if (Houses.Length() == 0) Houses.Set_Heap(HOUSE_MAX);
        Threatened = new House(HOUSE_GOODGUY);
        Fill_Band(*Threatened, false);
        Roundabout.Flags |= TeamType::IS_ROUNDABOUT;
        Squad.TotalStrength = 10;
        SavedGameType = GameType;
    }
    void TearDown() override
    {
        GameType = SavedGameType;
        delete Threatened;
    }
    // Plans from row 2 to row 20 in column 5, straight across the band in rows 8 to 11. The direct
    // way is 18 steps south, so a longer path is a detour. Clearing Roundabout_Team leaves the
    // mover without a team.
    std::vector<int> Plan_Down()
    {
        FootMover mover(&Open);
        mover.Stand_At(2 * 64 + 5);
        mover.Team = Roundabout_Team ? &Squad : nullptr;
        uint8_t buffer[PATH_BUFFER_SIZE];
        const PathRecord* path = Plot_Path(mover, 20 * 64 + 5, buffer, PATH_BUFFER_SIZE, 4);
        return Cells_Of(2 * 64 + 5, Moves_Of(*path));
    }
    // A team whose type goes round danger.
    TeamType Roundabout;
    Team Squad{&Roundabout, nullptr};
    bool Roundabout_Team = true;
    uint8_t SavedGameType;
    House* Threatened = nullptr;
    TextGrid Open{{"."}};
};

TEST_F(PathThreatTest, AThreatenedTeamGoesRoundTheDangerInSinglePlayerOnly)
{
    GameType = 0;
    Fill_Band(*Threatened, true);
    const std::vector<int> round = Plan_Down();
    ASSERT_FALSE(round.empty());
    EXPECT_EQ(round.back(), 20 * 64 + 5);
    for (int cell : round) {
        if ((cell >> 6) >= 8 && (cell >> 6) <= 11) {
            EXPECT_GE(cell & 63, 28) << "through the gap";
        }
    }
    // Outside such a team, or in a network game, the threat counts for nothing.
    Roundabout_Team = false;
    EXPECT_EQ(Plan_Down().size(), 18u);
    Roundabout_Team = true;

    GameType = 1;
    const std::vector<int> straight = Plan_Down();
    EXPECT_EQ(straight.size(), 18u);
}

TEST_F(PathThreatTest, ADestinationOnlyReachableThroughDangerIsReachedOnceTheLimitIsRelaxed)
{
    // SetUp left the band without a gap, so there is no way round and the path has to cross it.
    GameType = 0;
    const std::vector<int> cells = Plan_Down();
    ASSERT_FALSE(cells.empty());
    EXPECT_EQ(cells.back(), 20 * 64 + 5);
}

TEST(PathTest, ObstaclesOnTheGridsEdges)
{
    // A wall from the north edge: the way round is to the south; the mover
    // never tries to pass north of row 0 or west of column 0.
    const Planned north = Plan(TextGrid({
        "S..#..D",
        "...#...",
        "...#...",
        ".......",
    }));
    ASSERT_FALSE(north.Moves.empty());
    EXPECT_EQ(north.Cells.back(), north.Destination);
    const Planned west = Plan(TextGrid({
        "S......",
        "###....",
        ".......",
        "D......",
    }));
    ASSERT_FALSE(west.Moves.empty());
    EXPECT_EQ(west.Cells.back(), west.Destination);
    // A destination walled in against the corner: the path ends in front.
    const Planned corner = Plan(TextGrid({
        "D#....",
        "##....",
        ".....S",
    }));
    // The goal is cell 0, closed in on its open sides, so the path must not claim to enter it.
    for (int cell : corner.Cells) EXPECT_NE(cell, 0);
}

TEST(PathTest, RandomGridsGiveOnlyAcceptedInGridMoves)
{
    // The fixed seed makes a failing round repeat on the next run.
    std::mt19937 random(1234);
    for (int round = 0; round < 300; ++round) {
        const int width = 8 + int(random() % 56);
        const int height = 8 + int(random() % 56);
        std::vector<std::string> rows(size_t(height), std::string(size_t(width), '.'));
        for (std::string& row : rows) {
            for (char& c : row) {
                const unsigned roll = random() % 100;
                // Of 100 rolls about 28 give a wall, 5 a code from 1 to 4 and the rest open
                // ground. Start and destination are drawn separately, so they may fall on walls or
                // on each other.
                c = roll < 28 ? '#' : (roll < 33 ? char('1' + random() % 4) : '.');
            }
        }
        TextGrid grid(rows);
        const int start = int(random() % unsigned(height)) * 64 + int(random() % unsigned(width));
        const int destination = int(random() % unsigned(height)) * 64 + int(random() % unsigned(width));
        FootMover mover(&grid);
        mover.Stand_At(start);
        const int threshold = 1 + int(random() % 4);
        uint8_t buffer[PATH_BUFFER_SIZE];
        const PathRecord* path = Plot_Path(mover, CellIndex(destination), buffer, PATH_BUFFER_SIZE, threshold);
        ASSERT_LE(path->Length, PATH_BUFFER_SIZE);
        int moves = 0;
        int cell = start;
        for (; moves < path->Length && buffer[moves] != MOVE_END; ++moves) {
            ASSERT_LT(buffer[moves], 8);
            cell = Step_Cell(cell, buffer[moves]);
            ASSERT_NE(cell, CELL_NONE) << "round " << round;
            ASSERT_LE(grid.Code(cell), std::max(threshold, 1)) << "round " << round << " move " << moves;
        }
        EXPECT_LE(moves, PATH_BUFFER_SIZE - 1);
    }
}

}  // namespace

// A mover that may not enter heading east.
class EastShy : public FootMover {
public:
    using FootMover::FootMover;
    // Code 5 is above the threshold of 4 used below, so a step east costs 0, meaning refused,
    // while other headings are judged by the grid.
    uint8_t Cell_Entry_Check(CellIndex cell, Facing facing) const override
    {
        return facing == DIR_E ? 5 : FootMover::Cell_Entry_Check(cell, facing);
    }
};

TEST(EntryCheckMemoTest, KeepsChecksApartAndForgetsThemAtItsEnd)
{
    TextGrid grid({"...."});
    EastShy mover(&grid);
    FootMover other(&grid);
    mover.Stand_At(0);
    other.Stand_At(0);
    {
        // The same cell is asked about with three headings while the memo lives, because an answer
        // kept per cell alone would let the result for one heading stand in for another.
        const EntryCheckMemo memo(mover);
        EXPECT_EQ(Step_Cost(mover, 2, DIR_N, -1, 4), MoveCost[0]);
        EXPECT_EQ(Step_Cost(mover, 2, DIR_E, -1, 4), 0);
        EXPECT_EQ(Step_Cost(mover, 2, DIR_ANY, -1, 4), MoveCost[0]);
        // The ground changes under the memo. The other mover must see the wall at once, since the
        // memo was made for mover alone.
        grid.Rows[0][2] = '#';
        EXPECT_EQ(Step_Cost(other, 2, DIR_N, -1, 4), 0);
    }
    // The memo has ended with its block, so the wall is seen now; a new memo must also start
    // without the old answers.
    EXPECT_EQ(Step_Cost(mover, 2, DIR_N, -1, 4), 0);
    const EntryCheckMemo again(mover);
    EXPECT_EQ(Step_Cost(mover, 2, DIR_N, -1, 4), 0);
}
