/*
 * Drives vehicles over a text-drawn map and checks how they follow curved tracks, refuse cells,
 * crush infantry, unload, aim and shoot. Start_Of_Move turns the moves in Path into a track,
 * Track_Step spends speed credit to advance along it, and the turret tests ask Fire_Readiness and
 * Frame_Update when a shot may go. The vehicles live on the stack, while types, houses, heaps,
 * recorded sounds and the clock are global, so the fixtures fill the unit and bullet type tables
 * before a test builds its first vehicle.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "library/misc.h"

#include "code/shell/effects.h"
#include "code/shell/pending.h"
#include "code/world/anim.h"
#include "code/world/building.h"
#include "code/world/bullet.h"
#include "code/world/unittype.h"
#include "tests/code/world/grid_mover.h"
#include "tests/code/world/probe.h"

namespace {

using movetest::TextGrid;

// A vehicle of the track, turret and targeting layers whose cells are read
// from a text grid; not in any heap, active from birth.
class DriveMover : public TargetingObject {
public:
    DriveMover(const TextGrid* grid, int type, ::House* house = Good_Side()) : TargetingObject(type, HOUSE_NONE), Grid(grid)
    {
        ActiveFlags = IS_ACTIVE;
        House = house;
    }
    // Builds on type 0 and then swaps Class, so a test can drive a type that is not in the table.
    // The pointer is kept, so the type has to outlive the mover.
    DriveMover(const TextGrid* grid, const UnitType* type, ::House* house = Good_Side()) : DriveMover(grid, 0, house)
    {
        Class = type;
    }
    // Leaves the cell chain it may have joined.
    ~DriveMover() override { Mark_Area(MARK_UP); }
    void Draw_At(int, int, int) override {}
    ClassKind Kind_Of() const override { return ClassKind::Vehicle; }
    uint8_t Cell_Entry_Check(CellIndex cell, Facing) const override
    {
        // 4096 is 64 x 64, the whole map. Outside it the answer is 5, a refusal; without a grid
        // each cell on the map is free.
        if (cell < 0 || cell >= 4096) return 5;
        return Grid ? Grid->Code(cell) : 0;
    }
    // Stands at a cell's centre facing a way, down in the map.
    void Stand(int cell, Facing facing)
    {
        Coord = Cell_Coord(CellIndex(cell));
        // Current and Desired are set together so that no turn is under way. The flags below are
        // set by hand without Mark_Area, so standing here does not link the vehicle into the
        // cell's occupiers.
        BodyFacing.Current = BodyFacing.Desired = facing;
        TurretFacing.Current = TurretFacing.Desired = facing;
        Bits &= ~IN_LIMBO;
        Flags |= IS_LOCATED;
    }
    void Plan(std::vector<uint8_t> moves)
    {
        // The rest of Path is filled with end marks, so no move of an earlier plan survives. Moves
        // beyond FOOT_PATH_MAX are dropped.
        for (int i = 0; i < FOOT_PATH_MAX; ++i) Path[i] = i < int(moves.size()) ? moves[i] : MOVE_END;
    }
    const TextGrid* Grid;
};

std::vector<std::pair<int, Coord>> Sounds;
void Record_Sound(int sound, Coord coord, int variation)
{
    if (variation == 0) Sounds.emplace_back(sound, coord);
}

class DriveTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        UnitType::Init_Types();
        SoundWatchers.Effect_Asked = Record_Sound;
        Sounds.clear();
        SavedFlags = SpecialFlags;
    }
    void TearDown() override
    {
        SpecialFlags = SavedFlags;
        WorldTest::TearDown();
    }
    uint32_t SavedFlags;
    // One free cell is enough: the tests drive far outside this text and count on cells beyond it
    // reading as open.
    TextGrid Open{{"."}};
};

TEST_F(DriveTest, SpeedCreditStepsOnlyAboveTen)
{
    UnitType::Row row = UnitTypeRows[4];  // MTNK
    row.MaxSpeed = 10;
    UnitType slow(row);
    DriveMover tank(&Open, &slow);
    tank.Stand(10 * 64 + 10, 0);
    tank.Begin_Track(0, Cell_Coord(9 * 64 + 10));  // north, one cell
    // Full throttle adds 10 credit a call here. A track step costs 10 but is taken only while the
    // credit is above 10, so the first call reaches 10 and waits; the second reaches 20, takes one
    // step and keeps 10. That step is 11 leptons, from y 2688 to 2677.
    tank.Set_Drive_Speed(255);
    const Coord start = tank.Coord;
    EXPECT_TRUE(tank.Track_Step());
    EXPECT_EQ(tank.SpeedAccum, 10);
    EXPECT_EQ(tank.Coord, start) << "10 is not more than 10";
    EXPECT_TRUE(tank.Track_Step());
    EXPECT_EQ(tank.SpeedAccum, 10);
    EXPECT_EQ(tank.TrackIndex, 1);
    EXPECT_EQ(tank.Coord, XY_Coord(10 * 256 + 128, 9 * 256 + 128 + 245));
    // Not moving: the credit goes.
    tank.End_Drive();
    EXPECT_FALSE(tank.Track_Step());
    EXPECT_EQ(tank.SpeedAccum, 0);
}

TEST_F(DriveTest, NorthThenNorthEastThenEastHandsOverWithoutStopping)
{
    DriveMover tank(&Open, UNIT_MTNK);
    const int start = 20 * 64 + 20;
    tank.Stand(start, 0);
    tank.Destination = As_Target(CellIndex(18 * 64 + 23));
    tank.Plan({DIR_N, DIR_NE, DIR_E, DIR_E});
    // False means a track was begun. It takes two moves at once, north to row 19 and north-east to
    // column 21, row 18, which leaves the two east moves in the plan.
    EXPECT_FALSE(tank.Start_Of_Move());
    EXPECT_EQ(tank.TrackNumber, 1) << "north into north-east";
    EXPECT_EQ(tank.StepCoord, Cell_Coord(18 * 64 + 21));
    EXPECT_EQ(tank.Path[0], DIR_E);
    bool switched = false;
    Coord last = tank.Coord;
    for (int frame = 0; frame < 200 && !switched; ++frame) {
        const int before = tank.TrackIndex;
        ASSERT_TRUE(tank.Is_Moving()) << "no standing frame, frame " << frame;
        tank.Track_Step();
        const int dx = Coord_X(tank.Coord) - Coord_X(last);
        const int dy = Coord_Y(tank.Coord) - Coord_Y(last);
        // The limit is 432, just under 21 leptons a frame, so a jump where one track hands over to
        // the next would fail here.
        EXPECT_LE(dx * dx + dy * dy, 3 * 12 * 12) << frame;
        last = tank.Coord;
        if (tank.TrackNumber == 10) {
            switched = true;
            EXPECT_LE(before, 37);
            EXPECT_EQ(tank.StepCoord, Cell_Coord(18 * 64 + 22));
        }
    }
    EXPECT_TRUE(switched);
    // On to the end of the curve and its cell.
    for (int frame = 0; frame < 200 && tank.TrackNumber != -1; ++frame) tank.Track_Step();
    EXPECT_EQ(tank.Coord, Cell_Coord(18 * 64 + 22));
    EXPECT_EQ(tank.BodyFacing.Current, 64);
}

TEST_F(DriveTest, EachRefusalOfTheNextCell)
{
    // Each code is put in the cell north of the tank. Only code 2 keeps the plan and only code 3
    // stays silent, while the player's move flag is cleared in every case. Start_Of_Move returns
    // true when it begins no track.
    struct Case {
        char code;
        bool keeps_plan;
        bool refusal_sound;
    } cases[] = {{'1', false, true}, {'2', true, true}, {'3', false, false}, {'4', false, true}, {'5', false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const TextGrid grid({"...", std::string(".") + c.code + ".", "..."});
        DriveMover tank(&grid, UNIT_MTNK);
        tank.Stand(2 * 64 + 1, 0);
        tank.Destination = As_Target(CellIndex(1));
        tank.Plan({DIR_N, DIR_N});
        tank.FootFlags |= FootObject::FOOT_PLAYER_MOVE;
        Sounds.clear();
        EXPECT_TRUE(tank.Start_Of_Move());
        EXPECT_EQ(tank.TrackNumber, -1);
        EXPECT_EQ(tank.Has_Path(), c.keeps_plan);
        EXPECT_FALSE(tank.Is_Moving());
        EXPECT_EQ(tank.FootFlags & FootObject::FOOT_PLAYER_MOVE, 0);
        EXPECT_EQ(!Sounds.empty() && Sounds[0].first == 61, c.refusal_sound);
    }
    // A body not yet facing the move turns first.
    DriveMover tank(&Open, UNIT_MTNK);
    tank.Stand(2 * 64 + 1, 64);
    tank.Destination = As_Target(CellIndex(1));
    tank.Plan({DIR_N});
    EXPECT_TRUE(tank.Start_Of_Move());
    EXPECT_EQ(tank.BodyFacing.Desired, 0);
    EXPECT_EQ(tank.TrackNumber, -1);
    // A turn of 135 degrees has no track: the plan goes.
    tank.Stand(2 * 64 + 1, 0);
    tank.Plan({DIR_N, DIR_SE});
    EXPECT_TRUE(tank.Start_Of_Move());
    EXPECT_FALSE(tank.Has_Path());
    EXPECT_EQ(tank.TrackNumber, -1);
}

// Infantry in the real heap, so that Crush_Test can destroy it and the heap's count shows it. The
// slot is taken in a noexcept operator new, so a null slot skips the constructor and gives a null
// pointer, which callers have to check.
class Soldier : public InfantryObject {
public:
    Soldier() { ActiveFlags = IS_ACTIVE; }
    static void* operator new(size_t) noexcept { return Take_Object_Slot(Infantry); }
    static void operator delete(void* pointer) { Infantry.Release_Object(pointer); }
    const ObjectType& Type_Of() const override { return Crushable(); }
    void Draw_At(int, int, int) override {}
    static const TechnoType& Crushable()
    {
        static movetest::MoverType type;
        type.TypeFlags |= ObjectType::IS_CRUSHABLE;
        return type;
    }
};

TEST_F(DriveTest, ACrusherCrushesOnlyTheNearEnemy)
{
    const int cell = 10 * 64 + 10;
    DriveMover tank(&Open, UNIT_MTNK);
    tank.Stand(cell, 0);
    Soldier* near = new Soldier;
    Soldier* far = new Soldier;
    ASSERT_TRUE(near && far);
    near->House = far->House = Bad_Side();
    near->Coord = Coord_Add(Cell_Coord(cell), 100);
    far->Coord = Coord_Add(Cell_Coord(cell), XY_Coord(100, 100));  // 100 + 100 / 2
    near->Bits &= ~GameObject::IN_LIMBO;
    far->Bits &= ~GameObject::IN_LIMBO;
    // Crush_Test is given a cell, so both must be linked into its occupiers to be found. Distance
    // is the longer side plus half the shorter: 100 for near and 150 for far, and the crush limit
    // lies between them.
    ASSERT_TRUE(near->Mark_Area(MARK_DOWN));
    ASSERT_TRUE(far->Mark_Area(MARK_DOWN));
    const int before = Infantry.Count();
    tank.Crush_Test(cell, false);

    EXPECT_EQ(Infantry.Count(), before - 1);
    ASSERT_EQ(Sounds.size(), 1u);
    EXPECT_EQ(Sounds[0].first, 64);
    EXPECT_EQ(MapScreen[cell].OccupierPtr, far);
    // A friend is never crushed; a non-crusher crushes nothing.
    far->House = Good_Side();
    // Right under the tank, so distance can no longer spare him: first his house does, then the
    // jeep's type.
    far->Coord = Cell_Coord(cell);
    tank.Crush_Test(cell, false);
    EXPECT_EQ(Infantry.Count(), before - 1);
    far->House = Bad_Side();
    DriveMover jeep(&Open, UNIT_JEEP);
    jeep.Stand(cell, 0);
    jeep.Crush_Test(cell, false);
    EXPECT_EQ(Infantry.Count(), before - 1);
    // He leaves the chain before he is deleted, or the cell would keep a pointer to a released
    // slot.
    far->Mark_Area(MARK_UP);
    delete far;
}

TEST_F(DriveTest, BailsCargoAndTheRepairBay)
{
    DriveMover harvester(&Open, UNIT_HARV);
    harvester.Davezozo = 28;
    EXPECT_EQ(harvester.Cargo_Fullness(), 256);
    const uint32_t flags = Good_Side()->Flags;
    Good_Side()->Flags |= House::IS_HUMAN;
    int32_t human = 0;
    while (int32_t credits = harvester.Unload_Bail()) human += credits;
    // 28 bails at 25 credits each; the computer's 19824 below is 28 at 708. Unload_Bail returns 0
    // once the bails are gone, which ends the loop.
    EXPECT_EQ(human, 700);
    Good_Side()->Flags &= ~House::IS_HUMAN;
    harvester.Davezozo = 28;
    int32_t computer = 0;
    while (int32_t credits = harvester.Unload_Bail()) computer += credits;
    EXPECT_EQ(computer, 19824);
    Good_Side()->Flags = flags;
    DriveMover tank(&Open, UNIT_MTNK);
    tank.Davezozo = 28;
    EXPECT_EQ(tank.Cargo_Fullness(), 0);

    // A bay already talking to someone sends the vehicle nowhere.
    auto* bay = Make_In<Dummy<Building>>(Buildings);
    ASSERT_NE(bay, nullptr);
    bay->Coord = Cell_Coord(5 * 64 + 5);
    DriveMover other(&Open, UNIT_JEEP);
    // The link is set by hand on the bay's side alone, so it is also cleared by hand before the
    // bay is destroyed.
    bay->Radio = &other;
    BuildingType::Init_Types();
    bay->Class = BuildingType::Type_Record(STRUCT_FIX);
    tank.Stand(10 * 64 + 10, 0);
    tank.Order_Destination(bay->Target_Number());
    EXPECT_EQ(tank.Destination, TARGET_NONE);
    bay->Radio = nullptr;
    Destroy_In(Buildings, bay);
}

TEST_F(DriveTest, PointerCodingOfTheClassAndTheTeamList)
{
    DriveMover tank(&Open, UNIT_HTNK);
    // Swizzling overwrites the pointer fields with plain numbers, so Class must not be followed
    // until Unswizzle_Pointers has turned the id back into a type record.
    tank.Swizzle_Pointers();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(tank.Class), uintptr_t(UNIT_HTNK));
    EXPECT_EQ(tank.Team, nullptr);
    EXPECT_EQ(tank.NextMember, nullptr);
    tank.Unswizzle_Pointers();
    EXPECT_EQ(tank.Class, UnitType::Type_Record(UNIT_HTNK));
    // A saved type id outside the table, or a next member that is no mover.
    tank.Class = reinterpret_cast<const UnitType*>(uintptr_t(40));
    tank.NextMember = reinterpret_cast<FootObject*>(uintptr_t(As_Target(CellIndex(9))));
    tank.Unswizzle_Pointers();
    EXPECT_EQ(tank.Class, nullptr);
    EXPECT_EQ(tank.NextMember, nullptr);
}

TEST_F(DriveTest, TheWheeledArcKeepsALongPlanWhole)
{
    SpecialFlags |= 1u << 18;
    DriveMover jeep(&Open, UNIT_JEEP);
    jeep.Stand(30 * 64 + 30, 64);  // facing east
    uint8_t moves[PATH_BUFFER_SIZE];
    for (int i = 0; i < 150; ++i) moves[i] = DIR_N;
    moves[150] = MOVE_END;
    uint8_t visited[512] = {};
    // The length of 151 counts the end mark after 150 moves, hence Length - 1 below. Fixup_Path
    // edits moves in place, so the buffer needs room for what the arc adds.
    PathRecord path{CellIndex(30 * 64 + 30), 150, 151, moves, visited, -1, -1};
    jeep.Fixup_Path(path);
    int count = 0;
    while (count < PATH_BUFFER_SIZE && moves[count] != MOVE_END) ++count;
    EXPECT_EQ(count, path.Length - 1);
    EXPECT_GE(count, 150) << "the plan is not cut at 40 moves";
    EXPECT_LE(count, PATH_BUFFER_SIZE - 1);
    EXPECT_EQ(moves[0], DIR_E) << "the arc starts along the body";
}


class TurretTest : public DriveTest {
protected:
    void SetUp() override
    {
        DriveTest::SetUp();
        BulletType::Init_Types();
    }
    void TearDown() override
    {
        // By now the test's own movers are gone, so tests that end with shots in flight call
        // Clear_Shots themselves first.
        Clear_Shots();
        DriveTest::TearDown();
    }
    static void Clear_Shots()
    {
        // Deleting a bullet lowers the count, so the loop below takes slot 0 each time until none
        // is left.
        Anim::Init();
        while (Bullets.Count() > 0) delete Bullets[0];
    }
    const int Here = 20 * 64 + 20;
};

TEST_F(TurretTest, TheRocketLaunchersBentLaunch)
{
    DriveMover mlrs(&Open, UNIT_MLRS);
    // Facings run from 0 to 255 with east at 64. Due east and due west bend by 16 towards north,
    // to 48 and 208; 96 bends by 12, while north and south stay as they are.
    const struct {
        int turret, fire;
    } cases[] = {{64, 48}, {96, 84}, {128, 128}, {0, 0}, {192, 208}};
    for (const auto& c : cases) {
        mlrs.TurretFacing.Current = Facing(c.turret);
        EXPECT_EQ(mlrs.Fire_Facing(), c.fire) << c.turret;
    }
    DriveMover tank(&Open, UNIT_MTNK);
    tank.TurretFacing.Current = 64;
    EXPECT_EQ(tank.Fire_Facing(), 64);
    DriveMover arty(&Open, UNIT_ARTY);
    // The body's 32 is the expected answer: a type without a turret fires along its body, whatever
    // TurretFacing holds.
    arty.BodyFacing.Current = 32;
    arty.TurretFacing.Current = 64;
    EXPECT_EQ(arty.Fire_Facing(), 32);
}

TEST_F(TurretTest, FacingErrorsAndTheFlameTank)
{
    DriveMover tank(&Open, UNIT_MTNK);
    tank.Stand(Here, 0);
    const Target north = As_Target(CellIndex(17 * 64 + 20));
    // The error may be at most 7 either way. The 249 below is -7 on the circle, so the difference
    // has to wrap at 256.
    tank.TurretFacing.Current = tank.TurretFacing.Desired = 7;
    EXPECT_EQ(tank.Fire_Readiness(north, 0), FIRE_OK);
    tank.TurretFacing.Current = tank.TurretFacing.Desired = 8;
    EXPECT_EQ(tank.Fire_Readiness(north, 0), FIRE_FACING);
    tank.TurretFacing.Current = 249;
    EXPECT_EQ(tank.Fire_Readiness(north, 0), FIRE_OK);
    // Turning: not yet, unless firing already or homing.
    tank.TurretFacing.Current = 0;
    tank.FootFlags |= FootObject::FOOT_TURRET_ROTATING;
    EXPECT_EQ(tank.Fire_Readiness(north, 0), FIRE_ROTATING);
    tank.FootFlags |= FootObject::FOOT_FIRING;
    EXPECT_EQ(tank.Fire_Readiness(north, 0), FIRE_OK);
    tank.FootFlags = 0;
    // A homing weapon's wider error.
    DriveMover rockets(&Open, UNIT_MSAM);
    rockets.Stand(Here, 0);
    rockets.TurretFacing.Current = rockets.TurretFacing.Desired = 31;
    EXPECT_EQ(rockets.Fire_Readiness(north, 0), FIRE_OK);
    rockets.TurretFacing.Current = rockets.TurretFacing.Desired = 32;
    EXPECT_EQ(rockets.Fire_Readiness(north, 0), FIRE_FACING);

    DriveMover flamer(&Open, UNIT_FTNK);
    // The body 10 off due east: a target due east snaps to the body's way.
    flamer.Stand(Here, 74);
    const Target east_south = As_Target(CellIndex(Here + 2));
    EXPECT_EQ(flamer.Fire_Readiness(east_south, 0), FIRE_OK);
    const Target south_east = As_Target(CellIndex(Here + 65));
    EXPECT_EQ(flamer.Fire_Readiness(south_east, 0), FIRE_FACING);
    // A turretless type that drives does not fire.
    flamer.Destination = As_Target(CellIndex(Here + 5));
    EXPECT_EQ(flamer.Fire_Readiness(east_south, 0), FIRE_MOVING);
}

TEST_F(TurretTest, ATurretlessTrackedVehicleTurnsOnlyOnceStopped)
{
    DriveMover arty(&Open, UNIT_ARTY);
    arty.Stand(Here, 0);
    arty.FireTarget = As_Target(CellIndex(20 * 64 + 24));  // due east
    // Its own cell still counts as a destination, and that is enough to hold back the turn and the
    // shot.
    arty.Destination = As_Target(CellIndex(Here));
    arty.Frame_Update();
    EXPECT_EQ(arty.BodyFacing.Desired, 0) << "no turning while it has somewhere to go";
    EXPECT_EQ(Bullets.Count(), 0);
    arty.Destination = TARGET_NONE;
    for (int frame = 0; frame < 80 && Bullets.Count() == 0; ++frame) {
        arty.Frame_Update();
        arty.ReloadCount = 0;
    }
    const Coord aim = Target_To_Coord(arty.FireTarget);
    const Facing toward = Facing_Between_Points(Coord_X(arty.Coord), Coord_Y(arty.Coord), Coord_X(aim), Coord_Y(aim));
    EXPECT_EQ(arty.BodyFacing.Desired, toward);
    // The casts wrap the difference into -128 to 127, so 250 counts as -6. The limit of 7 is the
    // one Fire_Readiness showed for the tank.
    EXPECT_LE(std::abs(int8_t(uint8_t(toward - arty.BodyFacing.Current))), 7);
    EXPECT_GT(arty.BodyFacing.Current, 32) << "it turned first";
    EXPECT_EQ(Bullets.Count(), 1);
    // The shots go before the movers that fired them.
    Clear_Shots();
}

TEST_F(TurretTest, TheDishSpinsAndTwoRocketsStartOneReload)
{
    DriveMover mhq(&Open, UNIT_MHQ);
    mhq.Stand(Here, 0);
    for (int frame = 1; frame <= 3; ++frame) {
        mhq.Frame_Update();
        // The dish turns by 8 a frame, to 8, 16 and 24, without raising the flag that marks a
        // turret as rotating.
        EXPECT_EQ(mhq.TurretFacing.Current, 8 * frame);
        EXPECT_EQ(mhq.FootFlags & FootObject::FOOT_TURRET_ROTATING, 0);
    }

    DriveMover mlrs(&Open, UNIT_MLRS);
    mlrs.Stand(Here, 0);
    const Target north = As_Target(CellIndex(15 * 64 + 20));
    Frame = 100;
    ASSERT_NE(mlrs.Shoot_At(north, 0), nullptr);
    EXPECT_EQ(mlrs.ReloadTimer.Start, 100);
    EXPECT_EQ(mlrs.ReloadTimer.Delay, 450);
    // Lets the second rocket go at once. ReloadTimer is still running then and keeps its start, so
    // it is due at frame 550 rather than 555.
    mlrs.ReloadCount = 0;
    Frame = 105;
    ASSERT_NE(mlrs.Shoot_At(north, 0), nullptr);
    EXPECT_EQ(mlrs.ReloadTimer.Start, 100) << "the running countdown is kept";
    EXPECT_EQ(Bullets.Count(), 2);
    Clear_Shots();
}

TEST_F(TurretTest, MuzzlePoints)
{
    const Coord centre = Cell_Coord(CellIndex(Here));
    DriveMover tank(&Open, UNIT_MTNK);
    tank.Stand(Here, 0);
    EXPECT_EQ(Coord_X(tank.Muzzle_Coord(0)), Coord_X(centre));
    // y grows to the south, so a muzzle north of the centre lies at minus 240. The margins allow
    // for rounding.
    EXPECT_NEAR(Coord_Y(tank.Muzzle_Coord(0)), Coord_Y(centre) - 240, 3);
    DriveMover heavy(&Open, UNIT_HTNK);
    heavy.Stand(Here, 0);
    const int left = Coord_X(heavy.Muzzle_Coord(0));
    heavy.Flags |= TechnoObject::IS_SECOND_SHOT;
    const int right = Coord_X(heavy.Muzzle_Coord(0));
    // The second-shot flag moves the muzzle of weapon 0 from the left side to the right, 80
    // leptons over.
    EXPECT_NEAR(right - left, 80, 3);
    EXPECT_NEAR(Coord_X(heavy.Muzzle_Coord(1)) - Coord_X(centre), 64, 2);
    DriveMover boat(&Open, UNIT_BOAT);
    boat.Stand(Here, 64);
    EXPECT_NEAR(Coord_X(boat.Muzzle_Coord(0)) - Coord_X(centre), 149 + 96, 3);
    DriveMover harvester(&Open, UNIT_HARV);
    harvester.Stand(Here, 64);
    EXPECT_EQ(harvester.Muzzle_Coord(0), centre);
}

}  // namespace
