/*
 * Checks how a walking object plans and steers: paths round blocked cells, closing in on a target,
 * guarding an anchor, rating targets, mission delays and radio orders. Plan_Path reads Destination
 * and the grid and writes its moves to Path, which Walker reads back as a list and replays to find
 * where they lead. Cells are numbered row * 64 + column and are 256 leptons wide. The map area and
 * the clock are global, while each walker points to a grid that must outlive its planning.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/code/world/grid_mover.h"
#include "tests/code/world/probe.h"

namespace {

using movetest::TextGrid;

// Armed with weapon 4 (range 1024), speed 10, threat 5.
class ArmedType : public TechnoType {
public:
    ArmedType()
        : TechnoType(true, false, false, false, true, true, false, false, 0, "ARMED", 0, 100, 0, 2, 100, 1, 1, 0, 1,
                     10, -1, 0x3FF, 4, -1)
    {
        ThreatValue = 5;
    }
    bool Spawn_At(CellIndex, HouseTypeId) const override { return false; }
    GameObject* Make_Instance(HouseTypeId) const override { return nullptr; }
};
ArmedType Armed;

class Walker : public movetest::GridMover<FootObject> {
public:
    explicit Walker(const TextGrid* grid) : GridMover(grid)
    {
        TypeRecord = &Armed;
        ActiveFlags = IS_ACTIVE;
        Flags |= IS_LOCATED;
    }
    // Path has no count of its own: the first end mark closes it, or the end of the array does.
    std::vector<uint8_t> Plan() const
    {
        std::vector<uint8_t> moves;
        for (uint8_t move : Path) {
            if (move == MOVE_END) break;
            moves.push_back(move);
        }
        return moves;
    }
    // Replays the moves from where the walker stands now, so it must be asked before the walker is
    // moved on.
    int End_Cell() const
    {
        int cell = Coord_Cell(Coord);
        for (uint8_t move : Plan()) cell = Step_Cell(cell, move);
        return cell;
    }
};

class FootTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // Leaves a border one cell wide, out of the 64 x 64 cells, outside the playing area.
        MapScreen.Set_Map_Area(1, 1, 62, 62);
    }
    TextGrid Open{{"."}};
};

TEST_F(FootTest, PlanPathTakesAFreeNeighbourOfABlockedFarGoal)
{
    // The goal and the cell south of it are walls: the plan ends beside
    // them, on the walker's side, not below them.
    std::vector<std::string> rows(12, std::string(20, '.'));
    rows[10][10] = '#';
    rows[11][10] = '#';
    const TextGrid grid(rows);
    Walker walker(&grid);
    walker.Stand_At(20 * 64 + 10);
    walker.Destination = As_Target(CellIndex(10 * 64 + 10));
    Frame = 50;
    EXPECT_TRUE(walker.Plan_Path());
    EXPECT_EQ(walker.PathDelay.Remaining(), 15);
    // Row 20 to row 11 is nine rows, and a diagonal step covers a row as well, so nine moves are
    // enough.
    EXPECT_EQ(walker.Plan().size(), 9u) << "nine moves reach the walker";
    // The clock has not moved and PathDelay is still running, yet the call below plans again:
    // Plan_Path itself does not wait for the delay.
    walker.Stand_At(14 * 64 + 10);
    EXPECT_TRUE(walker.Plan_Path());
    // Column 9, row 11 touches the goal at column 10, row 10 by a corner.
    EXPECT_EQ(walker.End_Cell(), 11 * 64 + 9);

    // No destination, or nowhere to go: no plan.
    walker.Destination = TARGET_NONE;
    EXPECT_FALSE(walker.Plan_Path());
    // This is the cell it stands in. The old plan must be gone as well, or the walker would follow
    // moves towards a goal it no longer has.
    walker.Destination = As_Target(CellIndex(14 * 64 + 10));
    EXPECT_FALSE(walker.Plan_Path());
    EXPECT_FALSE(walker.Has_Path());
}

TEST_F(FootTest, AStrictSearchWinsWhenItCostsUnderHalfAsMuchAgain)
{
    // A band of code 3 (cost 8) across the way: a short way round it is
    // taken, a long one is not.
    auto band_cells = [](int width) {
        std::vector<std::string> rows(14, std::string(40, '.'));
        for (int x = 0; x < width; ++x) rows[8][x] = '3';
        return TextGrid(rows);
    };
    // Straight down is 7 moves, one of them through the band. At width 7 the gap at column 7 is
    // reached diagonally and the way still takes 7 moves. At width 30 the gap is 25 columns off
    // and 25 back, about 50 moves, so crossing wins.
    struct Case {
        int width;
        bool crosses;
    } cases[] = {{7, false}, {30, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const TextGrid grid = band_cells(c.width);
        Walker walker(&grid);
        walker.Stand_At(5 * 64 + 5);
        walker.Destination = As_Target(CellIndex(12 * 64 + 5));
        ASSERT_TRUE(walker.Plan_Path());
        int cell = Coord_Cell(walker.Coord);
        bool crossed = false;
        for (uint8_t move : walker.Plan()) {
            cell = Step_Cell(cell, move);
            crossed |= grid.Code(cell) == 3;
        }
        EXPECT_EQ(crossed, c.crosses);
    }
}

TEST_F(FootTest, CloseInTriesTheRingInsideTheRangeFirst)
{
    Walker walker(&Open);
    walker.Stand_At(20 * 64 + 20);
    walker.FireTarget = As_Target(CellIndex(20 * 64 + 25));  // five cells east
    walker.Close_In_On_Target();
    ASSERT_TRUE(Is_Target_Cell(walker.Destination));
    const Coord target = Cell_Coord(CellIndex(20 * 64 + 25));
    // 192 is west, back towards the walker. 1024 - 183 is 841 leptons, a little over three cells,
    // which puts the point in column 22.
    const Coord point = Offset_Coord(target, 192, 1024 - 183);
    EXPECT_EQ(Target_To_Cell(walker.Destination), Coord_Cell(point));
    EXPECT_EQ(Target_To_Cell(walker.Destination), 20 * 64 + 22);

    // Every approach blocked: the target itself.
    std::vector<std::string> rows(40, std::string(64, '#'));
    Walker boxed(new TextGrid(rows));
    boxed.Stand_At(20 * 64 + 20);
    boxed.FireTarget = walker.FireTarget;
    boxed.Close_In_On_Target();
    EXPECT_EQ(boxed.Destination, boxed.FireTarget);
    delete boxed.Grid;

    // In reach already, or with somewhere to go: nothing.
    Walker near(&Open);
    // Two cells from the target are 512 leptons, inside the weapon's range of 1024.
    near.Stand_At(20 * 64 + 23);
    near.FireTarget = walker.FireTarget;
    near.Close_In_On_Target();
    EXPECT_EQ(near.Destination, TARGET_NONE);
}

TEST_F(FootTest, AreaGuardReturnsToItsAnchor)
{
    Walker walker(&Open);
    walker.HomeTarget = As_Target(CellIndex(20 * 64 + 20));
    struct Case {
        int column;
        bool target;
        bool returns;
    } cases[] = {
        {26, true, true},    // 1536 > 1024 + 256
        {25, true, false},   // 1280: still within reach + 256
        {23, false, true},   // 768 > 512 without a target
        {22, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        walker.Stand_At(20 * 64 + c.column);
        // Cleared for each case, or a return ordered in the case before would still show.
        walker.Destination = TARGET_NONE;
        walker.FireTarget = c.target ? As_Target(CellIndex(20 * 64 + 30)) : TARGET_NONE;
        const int delay = walker.Area_Guard_Mission_Step();
        EXPECT_EQ(walker.Destination == walker.HomeTarget, c.returns);
        EXPECT_GE(delay, 1);
        EXPECT_LE(delay, 19);
    }
    // An anchor is taken where it stands.
    Walker fresh(&Open);
    fresh.Stand_At(100);
    fresh.Area_Guard_Mission_Step();
    EXPECT_EQ(fresh.HomeTarget, As_Target(CellIndex(100)));
}

TEST_F(FootTest, RescueRatingAndMissionDelays)
{
    Walker walker(&Open);
    walker.Stand_At(20 * 64 + 20);
    EXPECT_EQ(walker.Rescue_Rating(TARGET_NONE), 0);
    const Target near = As_Target(CellIndex(20 * 64 + 22));
    EXPECT_EQ(walker.Rescue_Rating(near), 5 * 256);
    // 3000 leptons off, 1024 in reach: 1976 / 10 = 197 frames away.
    const Target far = As_Target(CellIndex(20 * 64 + 20 + 12));
    // Twelve cells are 3072 leptons, so d is 2048: 204 frames at speed 10, and 1280 / 204 gives 6.
    // Distance alone does not push the rating below 1.
    const int32_t d = walker.Distance(far) - 1024;
    EXPECT_EQ(walker.Rescue_Rating(far), 5 * 256 / (d / 10) > 1 ? 5 * 256 / (d / 10) : 1);
    walker.FireTarget = near;
    // Minus the threat value of 5, because the walker already has this target.
    EXPECT_EQ(walker.Rescue_Rating(near), -5);
    walker.FireTarget = TARGET_NONE;
    walker.Mission = MISSION_HARVEST;
    EXPECT_EQ(walker.Rescue_Rating(near), 0);
    walker.Mission = MISSION_NONE;

    EXPECT_EQ(walker.Move_Mission_Step(), 18);
    EXPECT_EQ(walker.Attack_Mission_Step(), 17);
    EXPECT_EQ(walker.Capture_Mission_Step(), 13);
    EXPECT_EQ(walker.Hunt_Mission_Step(), 20);
    EXPECT_EQ(walker.Enter_Mission_Step(), 7);
    // The guard delay may differ from call to call, so it is sampled and held to a range.
    for (int i = 0; i < 20; ++i) {
        const int guard = walker.Guard_Mission_Step();
        EXPECT_GE(guard, 15);
        EXPECT_LE(guard, 19);
    }
}

TEST_F(FootTest, DrivingAndTheRadio)
{
    Walker walker(&Open);
    walker.Stand_At(20 * 64 + 20);
    EXPECT_FALSE(walker.Begin_Drive(0));
    EXPECT_TRUE(walker.Begin_Drive(Cell_Coord(20 * 64 + 21)));
    EXPECT_TRUE(walker.Is_Moving());
    EXPECT_EQ(walker.Steer_To(), Cell_Coord(20 * 64 + 21));
    walker.Set_Drive_Speed(200);
    EXPECT_TRUE(walker.End_Drive());
    EXPECT_EQ(walker.Speed, 0);
    EXPECT_FALSE(walker.Is_Moving());
    EXPECT_FALSE(walker.End_Drive());

    // param works both ways: RADIO_NEED_TO_MOVE writes the current destination into it, so it is
    // set anew before each message.
    int32_t param = As_Target(CellIndex(5));
    EXPECT_EQ(walker.Hear_Radio(nullptr, RADIO_NEED_TO_MOVE, param), RADIO_ROGER);
    walker.Mission = MISSION_GUARD;
    param = As_Target(CellIndex(5));
    EXPECT_EQ(walker.Hear_Radio(nullptr, RADIO_MOVE_HERE, param), RADIO_ROGER);
    EXPECT_EQ(walker.Destination, As_Target(CellIndex(5)));
    EXPECT_EQ(walker.MissionQueue, MISSION_MOVE);
    param = 0;
    EXPECT_EQ(walker.Hear_Radio(nullptr, RADIO_NEED_TO_MOVE, param), RADIO_NEGATIVE);
    EXPECT_EQ(Target(param), As_Target(CellIndex(5)));
    // The walker stands in this cell already, so it reports its arrival instead of agreeing to
    // move.
    param = As_Target(CellIndex(20 * 64 + 20));
    EXPECT_EQ(walker.Hear_Radio(nullptr, RADIO_MOVE_HERE, param), RADIO_ON_DEPOT);

    // Forgetting the destination drops the plan too.
    walker.Path[0] = DIR_N;
    walker.Forget(As_Target(CellIndex(5)), false);
    EXPECT_EQ(walker.Destination, TARGET_NONE);
    EXPECT_FALSE(walker.Has_Path());
}

}  // namespace
