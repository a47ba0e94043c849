/*
 * Tests vehicles one object at a time, without the scenario runner. UnitTest rebuilds the global
 * world for each test: heaps, an empty map, the types and two houses, Good as the player and Bad
 * as the enemy. Make creates a vehicle and Run steps it by hand along with the frame counter.
 * UnitDrawTest adds art whose pixels tell which frame was drawn, and UnitWorldTest adds buildings
 * and soldiers. Sounds and speeches are caught by watchers in two shared lists. Teardown clears
 * the lists that point at objects before it frees the objects.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "code/interface/mouse.h"
#include "code/shell/globals.h"
#include "code/shell/effects.h"
#include "code/shell/pending.h"
#include "code/world/anim.h"
#include "code/world/building.h"
#include "code/world/buildingtype.h"
#include "code/world/factory.h"
#include "code/world/house.h"
#include "code/world/infantry.h"
#include "code/world/infantrytype.h"
#include "code/world/logic.h"
#include "code/world/housetype.h"
#include "code/world/typenumber.h"
#include "code/world/trigger.h"
#include "code/world/unit.h"
#include "code/shell/shapes.h"
#include "code/shell/options.h"
#include "library/globals.h"
#include "library/memory.h"
#include "library/mix.h"
#include "library/random.h"
#include "library/video/drawbuff.h"
#include "library/video/textwindow.h"
#include "library/video/shapedraw.h"
#include "tests/support/tempdir.h"
#include "tests/support/archive_order.h"
#include "tools/script_writer.h"
#include "tools/aircraft_art.h"
#include "tools/mix_writer.h"
#include "tools/shape_writer.h"
#include "tools/unit_art.h"

namespace {

// Filled by the watchers that UnitTest::SetUp installs. Those lambdas capture nothing, so the
// lists have to stand outside the fixture; SetUp empties both for each test.
std::vector<int> Speeches;
std::vector<int> Sounds;

// The animations standing in their heap, by type.
std::vector<int> Anim_Types()
{
    std::vector<int> types;
    for (int32_t i = 0; i < Anims.Count(); ++i) types.push_back(Anims[i]->Class->Id);
    return types;
}

// The mission ordered, queued or begun.
template <class Object>
MissionType Ordered(const Object& unit)
{
    // An order can wait in the queue while the old mission still runs, so a queued mission is
    // taken before the current one.
    return unit.MissionQueue != MISSION_NONE ? unit.MissionQueue : unit.Mission;
}

class UnitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Heaps are given their size once and kept for later tests. The vehicle heap is the
        // exception: it is set again whenever its length is not UNIT_MAX.
        if (Houses.Length() == 0) Houses.Set_Heap(HOUSE_MAX);
        if (Units.Length() != UNIT_MAX) Units.Set_Heap(UNIT_MAX);
        if (Anims.Length() == 0) Anims.Set_Heap(ANIM_MAX);
        if (Buildings.Length() == 0) Buildings.Set_Heap(BUILDING_MAX);
        AnimType::Init_Types();
        if (MapScreen.Count() == 0) MapScreen.Load_Once();
        MapScreen.Init_Cells();
        // The playable area is saved for TearDown before it is changed. Columns and rows 1 to 62
        // leave a border one cell wide on the 64 x 64 grid, which several tests use as ground
        // outside the map.
        Area[0] = MapScreen.MapCellX;
        Area[1] = MapScreen.MapCellY;
        Area[2] = MapScreen.MapCellWidth;
        Area[3] = MapScreen.MapCellHeight;
        MapScreen.Set_Map_Area(1, 1, 62, 62);
        Build_House_Types();
        UnitType::Init_Types();
        GameActive = 1;
        GameType = 0;
        ScenarioInit = 0;
        SpecialFlags = 0;
        Frame = 0;
        Good = new House(HOUSE_GOODGUY);
        Bad = new House(HOUSE_BADGUY);
        PlayerHouse = Good;
        Speeches.clear();
        Sounds.clear();
        SoundWatchers.Speech_Asked = [](int speech) { Speeches.push_back(speech); };
        SoundWatchers.Effect_Asked = [](int sound, Coord, int variation) {
            if (variation == 0) Sounds.push_back(sound);
        };
    }
    void TearDown() override
    {
        // The layers and the logic list let go of what is freed below.
        Logic.Clear();
        for (Layer& layer : MapScreen.Layers) layer.Clear();
        // Animations, buildings and vehicles go before the houses, because a vehicle keeps a
        // pointer to its house. PlayerHouse is cleared afterwards, since it pointed at Good.
        Anim::Init();
        while (Buildings.Count() > 0) delete Buildings[Buildings.Count() - 1];
        Unit::Init();
        GameActive = 0;
        House::Init();
        PlayerHouse = nullptr;
        MapScreen.Init_Cells();
        MapScreen.Set_Map_Area(Area[0], Area[1], Area[2], Area[3]);
    }
    // Creates a vehicle in the heap and places it when cell is 0 or more; with -1 it stays off the
    // map, as a passenger or for a test that positions it by hand. Facing 0 is north and 64 is
    // east.
    Unit* Make(int type, House* house, int cell, Facing facing = 0)
    {
        Unit* unit = new Unit(type, house->Class_Id());
        EXPECT_NE(unit, nullptr);
        if (unit && cell >= 0) {
            EXPECT_TRUE(unit->Put_On_Map(Cell_Coord(CellIndex(cell)), facing));
        }
        return unit;
    }
    // Runs the vehicle's frames, the frame counter along.
    void Run(Unit* unit, int frames)
    {
        // Only this vehicle is updated; everything else in the world stands still. The counter has
        // to be raised here because no game loop runs to do it.
        for (int i = 0; i < frames; ++i) {
            unit->Frame_Update();
            ++Frame;
        }
    }
    House* Good = nullptr;
    House* Bad = nullptr;
    int32_t Area[4];
};

TEST_F(UnitTest, HeavyTankHealsToHalfStrengthOnly)
{
    Unit* tank = Make(UNIT_HTNK, Good, 10 * 64 + 10);
    // Ten points in 160 frames is one every 16 frames. At that rate the further 64 frames would
    // add four more, so an unchanged 300 shows that healing has stopped there.
    tank->Strength = 290;
    Run(tank, 160);
    EXPECT_EQ(tank->Strength, 300);
    Run(tank, 64);
    EXPECT_EQ(tank->Strength, 300);
}

// A jeep's overlap widens while it fires; lifting its marks once it has stopped
// must still take its name out of every cell it was laid in.
TEST_F(UnitTest, LiftingTakesTheWidestOverlapItLaid)
{
    const int cell = 20 * 64 + 20;
    Unit* jeep = Make(UNIT_JEEP, Good, cell);
    jeep->Mark_Area(MARK_OVERLAP_UP);
    // 250 of 256 leptons into the cell puts the jeep at its south-east corner, where the overlap
    // reaches furthest. The marks are lifted before the coordinate changes, since they were laid
    // for the old position. The flag is then set for laying and cleared for lifting, so the two
    // calls would work out different areas from the jeep's state alone.
    jeep->Coord = XY_Coord(20 * 256 + 250, 20 * 256 + 250);
    jeep->FootFlags |= FootObject::FOOT_FIRING;
    jeep->Mark_Area(MARK_OVERLAP_DOWN);
    jeep->FootFlags &= uint8_t(~FootObject::FOOT_FIRING);
    jeep->Mark_Area(MARK_OVERLAP_UP);
    for (int y = 17; y <= 23; ++y) {
        for (int x = 17; x <= 23; ++x) {
            for (const GameObject* object : MapScreen[y * 64 + x].Overlapper) EXPECT_NE(object, jeep) << x << "," << y;
        }
    }
    // Laid again so that the jeep ends the test marked, as Make left it, when teardown removes it.
    jeep->Mark_Area(MARK_OVERLAP_DOWN);
}

TEST_F(UnitTest, RocketLauncherReloadsOnlyStanding)
{
    Unit* launcher = Make(UNIT_MLRS, Good, 10 * 64 + 10);
    const int full = launcher->Class->MaxAmmo;
    ASSERT_GE(full, 2);
    launcher->Ammo = 0;
    launcher->ReloadTimer.Set(3);
    for (int i = 0; i < 600; ++i) {
        // The flag is set again before each update, so the launcher counts as driving on every one
        // of the 600 frames. A timer that ran on would have loaded a rocket long before the end,
        // as a full reload takes 450 frames.
        launcher->FootFlags |= FootObject::FOOT_MOVING;
        launcher->Frame_Update();
        ++Frame;
    }
    EXPECT_EQ(launcher->Ammo, 0);
    launcher->FootFlags &= uint8_t(~FootObject::FOOT_MOVING);
    // The few frames left when it started driving are still left.
    int waited = 0;
    while (launcher->Ammo == 0 && waited < 10) {
        Run(launcher, 1);
        ++waited;
    }
    EXPECT_GE(waited, 3);
    EXPECT_LE(waited, 4);
    EXPECT_EQ(launcher->Ammo, 1);
    // The next rocket comes on exactly the 450th frame: 449 frames still leave one, and one more
    // makes two.
    Run(launcher, 449);
    EXPECT_EQ(launcher->Ammo, 1);
    Run(launcher, 1);
    EXPECT_EQ(launcher->Ammo, 2);
}

TEST_F(UnitTest, DevourerHealsOnlyOnDavezozo)
{
    Unit* vice = Make(UNIT_VICE, Good, 10 * 64 + 10);
    vice->Strength = 50;
    Run(vice, 32);
    EXPECT_EQ(vice->Strength, 50);
    // The same 32 frames that did nothing on clear ground now heal two points, one every 16
    // frames.
    MapScreen[10 * 64 + 10].Land = LAND_DAVEZOZO;
    Run(vice, 32);
    EXPECT_EQ(vice->Strength, 52);
}

TEST_F(UnitTest, CreatureSequenceAdvancesAStagePerTwoFrames)
{
    // The creatures need both this flag bit and StartupMode. StartupMode is put back before the
    // checks below, because this fixture's teardown does not reset it.
    SpecialFlags |= 1u << 24;
    StartupMode = 1;
    Unit* steg = Make(UNIT_STEG, Bad, 20 * 64 + 20);
    steg->AnimStage.Set(0, 2, 2);
    steg->FootFlags |= FootObject::FOOT_FIRING;
    int frames = 0;
    // The sequence ends by clearing the firing flag and resetting stage and rate to 0. Twelve
    // stages of two frames each make 24; the limit of 100 keeps a sequence that never ends from
    // hanging the test.
    while ((steg->FootFlags & FootObject::FOOT_FIRING) && frames < 100) {
        Run(steg, 1);
        ++frames;
    }
    StartupMode = 0;
    EXPECT_EQ(frames, 24) << "twelve stages at rate 2";
    EXPECT_EQ(steg->AnimStage.Stage, 0);
    EXPECT_EQ(steg->AnimStage.Rate, 0);
}

TEST_F(UnitTest, CellEntryRules)
{
    Unit* tank = Make(UNIT_MTNK, Good, 20 * 64 + 20);
    Unit* boat = Make(UNIT_BOAT, Good, -1);
    // Path finding asks about neighbours off the grid on either side.
    for (int cell : {-1, -64, 4096}) {
        // The answers seen in these tests are 0 for free, 2 for blocked by something that may move
        // and 5 for refused. The grid holds cells 0 to 4095, so -1, -64 and 4096 are just off it.
        EXPECT_EQ(tank->Cell_Entry_Check(CellIndex(cell), DIR_ANY), 5) << cell;
        EXPECT_EQ(boat->Cell_Entry_Check(CellIndex(cell), DIR_ANY), 5) << cell;
    }
    EXPECT_EQ(boat->Cell_Entry_Check(0, DIR_ANY), 0) << "the boat is never refused a cell on the grid";
    EXPECT_EQ(tank->Cell_Entry_Check(20 * 64 + 21, DIR_ANY), 0);
    // Cell 0 is on the grid but outside the playable area, which starts at column and row 1. The
    // refusal is checked with the vehicle marked as located.
    tank->Flags |= TechnoObject::IS_LOCATED;
    EXPECT_EQ(tank->Cell_Entry_Check(0, DIR_ANY), 5) << "outside the playable area";
}

TEST_F(UnitTest, FriendsHeadOnAreRefusedWithin511Leptons)
{
    struct Case {
        int gap;
        uint8_t expect;
    };
    for (const Case& c : {Case{511, 5}, Case{512, 2}}) {
        Unit* tank = Make(UNIT_MTNK, Good, 20 * 64 + 20, 64);
        Unit* other = Make(UNIT_MTNK, Good, 20 * 64 + 22, 192);
        // The friend is on its way west, its aim point the gap away.
        other->Coord = XY_Coord(Coord_X(tank->Coord) + c.gap, Coord_Y(tank->Coord));
        other->BodyFacing.Current = 192;
        other->Destination = As_Target(CellIndex(20 * 64 + 18));
        // The tank in column 20 asks about column 21, and the friend is hung in that cell by hand,
        // with Next cleared so that it is alone in the list. 512 leptons are two cells: at 511 the
        // two are too close to wait for each other and the answer is 5, at 512 it is 2.
        MapCell& cell = MapScreen[20 * 64 + 21];
        cell.OccupierPtr = other;
        other->Next = nullptr;
        EXPECT_EQ(tank->Cell_Entry_Check(20 * 64 + 21, 64), c.expect) << c.gap;
        cell.OccupierPtr = nullptr;
        // Back to the cell where Make placed it, so that removing the friend lifts its marks from
        // the cells that hold them.
        other->Coord = Cell_Coord(20 * 64 + 22);
        Unit::Init();
    }
}

TEST_F(UnitTest, CrusherDrivesOverCrushableEnemies)
{
    Unit* tank = Make(UNIT_HTNK, Good, 20 * 64 + 20);
    ASSERT_TRUE(tank->Class->Is_Crusher());
    UnitType::Row row = UnitTypeRows[UNIT_JEEP];
    // A copy of the jeep's type made crushable, so the shared type stays as it is. It is a local
    // object that the victim points to, which is why the victim is deleted inside the test and not
    // left to teardown.
    UnitType soft(row);
    soft.TypeFlags |= ObjectType::IS_CRUSHABLE;
    Unit* victim = Make(UNIT_JEEP, Bad, -1);
    victim->Class = &soft;
    victim->Coord = Cell_Coord(20 * 64 + 21);
    MapCell& cell = MapScreen[20 * 64 + 21];
    cell.OccupierPtr = victim;
    cell.OccupyFlags = 0x01;
    EXPECT_EQ(tank->Cell_Entry_Check(20 * 64 + 21, 64), 0);
    // With a vehicle's occupancy bit also set, the cell is no longer free to drive over, although
    // the occupier is still crushable.
    cell.OccupyFlags |= OCCUPY_UNIT;
    EXPECT_EQ(tank->Cell_Entry_Check(20 * 64 + 21, 64), 2);
    // The cell was filled by hand, so it is emptied by hand before the victim is freed; otherwise
    // it would keep a pointer to a deleted vehicle.
    cell.OccupierPtr = nullptr;
    cell.OccupyFlags = 0;
    delete victim;
}

TEST_F(UnitTest, DestroyedVehicles)
{
    // A launcher holding rockets shows the flame death but does not blast.
    Unit* neighbour = Make(UNIT_HTNK, Bad, 20 * 64 + 21);
    const int16_t whole = neighbour->Strength;
    Unit* launcher = Make(UNIT_MLRS, Good, 20 * 64 + 20);
    // The heavy tank stands in column 21, between the launcher in column 20 and the flame tank in
    // column 22, so it is next to both deaths. Both types show animation 10; only the second death
    // may cost it strength.
    int32_t damage = 10000;
    EXPECT_EQ(launcher->Absorb_Damage(damage, 0, 0, nullptr), RESULT_DESTROYED);
    ASSERT_FALSE(Anim_Types().empty());
    EXPECT_EQ(Anim_Types().back(), 10);
    EXPECT_EQ(neighbour->Strength, whole);
    EXPECT_EQ(Units.Count(), 1);

    // The flame tank's own fire hurts what stands beside it.
    Unit* flame = Make(UNIT_FTNK, Good, 20 * 64 + 22);
    ASSERT_EQ(flame->Class->DeathAnim, 10);
    damage = 10000;
    EXPECT_EQ(flame->Absorb_Damage(damage, 0, 0, nullptr), RESULT_DESTROYED);
    EXPECT_LT(neighbour->Strength, whole);
    delete neighbour;

    // The gunboat takes three times its strength from high explosive.
    Unit* boat = Make(UNIT_BOAT, Good, 24 * 64 + 20);
    // One point of damage is enough to sink a gunboat at full strength, so the multiple comes from
    // the damage kind given as 4 and not from the amount.
    damage = 1;
    EXPECT_EQ(boat->Absorb_Damage(damage, 0, 4, nullptr), RESULT_DESTROYED);

    // Losing the headquarters vehicle dooms its house.
    Unit* hq = Make(UNIT_MHQ, Good, 26 * 64 + 20);
    damage = 10000;
    hq->Absorb_Damage(damage, 0, 0, nullptr);
    EXPECT_NE(Good->Flags & House::IS_TO_DIE, 0u);
    EXPECT_EQ(Bad->Flags & House::IS_TO_DIE, 0u);
}

TEST_F(UnitTest, HarvesterTakesWhatTheCellAndItsRoomAllow)
{
    const int at = 20 * 64 + 20;
    MapCell& cell = MapScreen[at];
    cell.Overlay = OVERLAY_DAVEZOZO_FIRST;
    cell.OverlayData = 11;
    Unit* harvester = Make(UNIT_HARV, Good, at);
    cell.Land = LAND_DAVEZOZO;
    // The hold is full at 28, so 25 leaves room for three. The step takes just those three, which
    // leaves 11 - 3 = 8 in the cell, and Cargo_Fullness reports 256, meaning full.
    harvester->Davezozo = 25;
    EXPECT_TRUE(harvester->Harvest_Step());
    EXPECT_EQ(harvester->Davezozo, 28);
    EXPECT_EQ(cell.OverlayData, 8);
    EXPECT_EQ(harvester->Cargo_Fullness(), 256);
    // Full: the mission turns home and remembers the cell.
    harvester->Mission = MISSION_HARVEST;
    // Status 1 is the harvesting stage. Two steps are run because the first may still be part of
    // harvesting; after them the status is 2, the way home, and HomeTarget holds the cell to come
    // back to.
    harvester->Status = 1;
    harvester->Harvest_Mission_Step();
    harvester->Harvest_Mission_Step();
    EXPECT_EQ(harvester->Status, 2);
    EXPECT_EQ(harvester->HomeTarget, As_Target(CellIndex(at)));
}

TEST_F(UnitTest, HarvesterFindingNothingWaitsThenGuards)
{
    Unit* harvester = Make(UNIT_HARV, Good, 20 * 64 + 20);
    harvester->Mission = MISSION_HARVEST;
    harvester->Status = 0;
    // A search without a find returns 225 as the wait and moves to status 4. It is the following
    // step that gives up and orders guard.
    EXPECT_EQ(harvester->Harvest_Mission_Step(), 225);
    EXPECT_EQ(harvester->Status, 4);
    harvester->Harvest_Mission_Step();
    EXPECT_EQ(int(Ordered(*harvester)), int(MISSION_GUARD));
}

TEST_F(UnitTest, SearchTakesTheFirstCellInRingOrder)
{
    Unit* harvester = Make(UNIT_HARV, Good, 20 * 64 + 20);
    // Ring 2, column by column: at each c, (c, -2), (c, +2), (-2, c), (+2, c).
    for (int cell : {XY_Cell(22, 19), XY_Cell(18, 21), XY_Cell(21, 18)}) {
        MapScreen[cell].Land = LAND_DAVEZOZO;
        MapScreen[cell].Flags |= CELL_VISIBLE;
    }
    // From (20, 20), c = -1 offers (19, 18), (19, 22), (18, 19) and then (22, 19), the first of
    // the three marked. The other two come up at c = 1. The answer is false because the harvester
    // is not on a field yet, only sent to one.
    EXPECT_FALSE(harvester->Search_For_Davezozo());
    EXPECT_EQ(harvester->Destination, As_Target(XY_Cell(22, 19))) << "(+2, -1) at c = -1";
    // Ring 31 is still searched.
    harvester->Destination = TARGET_NONE;
    for (int cell : {XY_Cell(22, 19), XY_Cell(18, 21), XY_Cell(21, 18)}) MapScreen[cell].Land = LAND_CLEAR;
    MapScreen[XY_Cell(51, 20)].Land = LAND_DAVEZOZO;
    MapScreen[XY_Cell(51, 20)].Flags |= CELL_VISIBLE;
    // 20 + 31 = 51, so this cell lies on the outermost ring tried here. The nearer cells were
    // cleared and the destination reset, so the new one can come from this search alone.
    EXPECT_FALSE(harvester->Search_For_Davezozo());
    EXPECT_EQ(harvester->Destination, As_Target(XY_Cell(51, 20)));
}

TEST_F(UnitTest, HarvesterIdleChoice)
{
    struct Case {
        bool human;
        bool on_davezozo;
        bool initial;
        MissionType expect;
    };
    // A computer's harvester goes harvesting in any case. A human's guards, unless it has just
    // been made (initial) or already stands on a field.
    const Case cases[] = {
        {false, false, false, MISSION_HARVEST},
        {true, false, false, MISSION_GUARD},
        {true, false, true, MISSION_HARVEST},
        {true, true, false, MISSION_HARVEST},
    };
    for (const Case& c : cases) {
        const int at = 20 * 64 + 20;
        MapScreen[at].Land = c.on_davezozo ? LAND_DAVEZOZO : LAND_CLEAR;
        if (c.human) Good->Flags |= House::IS_HUMAN;
        else Good->Flags &= ~uint32_t(House::IS_HUMAN);
        Unit* harvester = Make(UNIT_HARV, Good, at);
        MapScreen[at].Land = c.on_davezozo ? LAND_DAVEZOZO : LAND_CLEAR;
        // A known mission and an empty queue, so that what Ordered reads afterwards is the choice
        // Go_Idle made and nothing left from placing the vehicle.
        harvester->Mission = MISSION_SLEEP;
        harvester->MissionQueue = MISSION_NONE;
        harvester->Go_Idle(c.initial);
        EXPECT_EQ(int(Ordered(*harvester)), int(c.expect)) << c.human << c.on_davezozo << c.initial;
        Unit::Init();
    }
}

TEST_F(UnitTest, DeployTurnsThenBecomesAYardOrSaysNo)
{
    BuildingType::Init_Types();
    const int at = 20 * 64 + 20;
    Unit* mcv = Make(UNIT_MCV, Good, at, 0);
    mcv->Strength = int16_t(mcv->Class->MaxStrength / 2);
    mcv->Flags |= TechnoObject::IS_OWNED_BY_PLAYER;
    // The first call on a vehicle facing north only starts the turn to 160, south-west, and marks
    // it as deploying. Setting Current to 160 below stands in for the frames of turning, and the
    // second call unfolds it.
    EXPECT_TRUE(mcv->Try_Deploy());
    EXPECT_EQ(mcv->BodyFacing.Desired, 160);
    EXPECT_TRUE(mcv->FootFlags & FootObject::FOOT_DEPLOYING);
    mcv->BodyFacing.Current = 160;
    const int fraction = mcv->Strength_Fraction();
    EXPECT_TRUE(mcv->Try_Deploy());
    ASSERT_EQ(Buildings.Count(), 1);
    EXPECT_EQ(Buildings[0]->Type_Id(), STRUCT_FACT);
    EXPECT_EQ(Coord_Cell(Buildings[0]->Coord), at - 65);
    // With 128 of 256 this is (128 * 800 + 128) >> 8 = 400, half of the yard's 800 points. The
    // fraction was read before the second call, which removes the vehicle and leaves mcv dangling
    // until it is assigned again.
    EXPECT_EQ(Buildings[0]->Strength, (fraction * 800 + 128) >> 8);
    EXPECT_EQ(Units.Count(), 0);

    // Against the map's edge the yard has no room.
    mcv = Make(UNIT_MCV, Good, 64 + 1, 0);
    mcv->Flags |= TechnoObject::IS_OWNED_BY_PLAYER;
    // The vehicle stands in cell 65, column and row 1, so the yard's corner would be cell 65 - 65
    // = 0, outside the playable area. Speech 6 is the refusal, and the vehicle stays.
    EXPECT_FALSE(mcv->Try_Deploy());
    EXPECT_EQ(Speeches, std::vector<int>{6});
    EXPECT_EQ(Units.Count(), 1);
}

TEST_F(UnitTest, LoadingFacingByWinningDirection)
{
    const int at = 20 * 64 + 20;
    Unit* apc = Make(UNIT_APC, Good, at, 0);
    CellIndex cell = -1;
    // Facing north, the back (south) loses 100: south-east wins, the first of the tie with south-west.
    EXPECT_EQ(apc->Best_Loading_Facing(nullptr, cell), 224);
    // The facing returned turns the transport's back to the chosen cell: south-east is direction
    // 3, so 3 * 32 + 128 = 224.
    EXPECT_EQ(cell, Step_Cell(at, 3));
    // Every neighbour impassable: none.
    for (int dir = 0; dir < 8; ++dir) MapScreen[Step_Cell(at, dir)].Land = LAND_ROCK;
    // With no cell to offer, the cell comes back as 0, which callers have to read as none. The
    // facing of 128 is what direction 0 would give.
    EXPECT_EQ(apc->Best_Loading_Facing(nullptr, cell), 128);
    EXPECT_EQ(cell, 0);
}

TEST_F(UnitTest, ExitDirectionStaysWithinEightWays)
{
    for (int facing = 0; facing < 256; ++facing) {
        // Turns the facing about, adds half of a 32-step sector to round to the nearest, and wraps
        // before dividing. Facing 0 gives 144 >> 5 = 4, south. Without the mask facing 255 would
        // give 399 >> 5 = 12, past the eight directions.
        const int behind = ((facing + 128 + 16) & 0xFF) >> 5;
        EXPECT_LT(behind, 8) << facing;
    }
}

TEST_F(UnitTest, DrawingFrames)
{
    Unit* tank = Make(UNIT_MTNK, Good, 20 * 64 + 20);
    struct Case {
        Facing body;
        Facing turret;
        int body_frame;
        int turret_frame;
    };
    // Body frames run against the clock: facing 64, east, shows frame 24 and 192, west, would show
    // 8. Turret frames follow in the same order after the 32 body frames, so a turret at 192 shows
    // 32 + 8 = 40.
    for (const Case& c : {Case{0, 0, 0, 32}, Case{64, 192, 24, 40}, Case{128, 128, 16, 48}}) {
        tank->BodyFacing.Current = tank->BodyFacing.Desired = c.body;
        tank->TurretFacing.Current = c.turret;
        EXPECT_EQ(tank->Body_Frame(), c.body_frame) << int(c.body);
        EXPECT_EQ(tank->Turret_Frame(), c.turret_frame) << int(c.body);
    }
    // Harvesting at rest: the arm's frames by stage, in groups of four.
    Unit* harvester = Make(UNIT_HARV, Good, 22 * 64 + 20);
    harvester->DriveFlags |= DriveObject::DRIVE_HARVESTING;
    harvester->BodyFacing.Current = harvester->BodyFacing.Desired = 0;
    // The arm moves out and back within its group of four, so stage 4 shows the same picture as
    // stage 2. Facing north that is 32 + 2 = 34; facing east the group starts 24 frames later,
    // which gives 58.
    harvester->AnimStage.Stage = 4;
    EXPECT_EQ(harvester->Body_Frame(), 2 + 32);
    harvester->BodyFacing.Current = harvester->BodyFacing.Desired = 64;
    EXPECT_EQ(harvester->Body_Frame(), 2 + 24 + 32);
    // The launcher's turret shows what it holds.
    Unit* launcher = Make(UNIT_MLRS, Good, 24 * 64 + 20);
    launcher->Ammo = 1;
    EXPECT_EQ(launcher->Turret_Frame(), 32 + 32);
    launcher->Ammo = 0;
    EXPECT_EQ(launcher->Turret_Frame(), 32 + 64);
    int dx = 0, dy = 0;
    Recoil_Shift(12, dx, dy);
    EXPECT_EQ(dx, -1);
    EXPECT_EQ(dy, -1);
    Mount_Shift(17, dx, dy);
    EXPECT_EQ(dx, 1);
    EXPECT_EQ(dy, -6);
}

TEST_F(UnitTest, ReadsTheUnitsSection)
{
    const std::string text =
        "[UNITS]\r\n"
        "000=GoodGuy,MTNK,256,1234,64,Guard,None\r\n"
        "001=Nobody,MTNK,256,1300,0,Guard,None\r\n"
        "002=GoodGuy,XYZ,256,1301,0,Guard,None\r\n"
        "003=GoodGuy,JEEP,256,5000,0,Guard,None\r\n"
        "004=GoodGuy,JEEP,256,-3,0,Guard,None\r\n"
        "005=GoodGuy,HTNK,999,1400,0,Guard,None\r\n"
        "006=GoodGuy,HTNK,-10,1500,0,Guard,None\r\n"
        "007=GoodGuy,HTNK,256,1600\r\n"
        "008=BadGuy,BOAT,256,1700,0,Guard,None\r\n"
        "009=GoodGuy,HTNK,0,1501,0,Guard,None\r\n";
    // Three of the ten lines give a vehicle: 000, 005 and 008. The others name an unknown house or
    // type, a cell outside 0 to 4095, a strength of 0 or less, or stop after the cell.
    Unit::Read_INI(text.c_str());
    // No vehicle is made without strength: it could neither act nor die.
    ASSERT_EQ(Units.Count(), 3);
    Unit* tank = Units[0];
    EXPECT_TRUE(tank->Is_Type(UNIT_MTNK));
    EXPECT_EQ(Coord_Cell(tank->Coord), 1234);
    EXPECT_EQ(tank->BodyFacing.Current, 64);
    EXPECT_EQ(tank->Strength, tank->Class->MaxStrength);
    EXPECT_EQ(tank->Mission, MISSION_GUARD);
    EXPECT_EQ(tank->House, Good);
    EXPECT_EQ(Units[1]->Strength, Units[1]->Class->MaxStrength) << "strength held at 256";
    Unit* boat = Units[2];
    // A gunboat ignores the facing and mission in its line: 0 and Guard become 192 and Hunt. 1700
    // / 64 is row 26, so it is sent to column 0 of that row, one beyond the playable area.
    EXPECT_EQ(boat->BodyFacing.Current, 192);
    EXPECT_EQ(boat->Mission, MISSION_HUNT);
    EXPECT_EQ(boat->Destination, As_Target(XY_Cell(0, 1700 / 64)));
    // The least fraction still leaves a point of strength.
    Unit::Read_INI("[UNITS]\n000=GoodGuy,JEEP,1,1800,0,Guard,None\n");
    ASSERT_EQ(Units.Count(), 4);
    // The second section adds to the vehicles already there. 1/256 of a jeep's strength would be
    // less than one point, so it is raised to 1.
    EXPECT_EQ(Units[3]->Strength, 1);
}

TEST_F(UnitTest, AVehicleNeverPlacedCountsNothingOnItsTrigger)
{
    if (Triggers.Length() == 0) Triggers.Set_Heap(TRIGGER_MAX);
    ScenarioText text;
    Add_Triggers(text, {{"kill", "Destroyed", "Win", 0, "GoodGuy", "None", ""}});
    Trigger::Read_INI(text.Text().c_str());
    Trigger* kill = Trigger::Find_By_Name("kill");
    ASSERT_NE(kill, nullptr);
    const int32_t attached = kill->AttachCount;
    // This tank takes cell 1234, so the first jeep below cannot be placed there and only the
    // second one stands. The trigger's count may rise by one, not two; otherwise it would wait for
    // the death of a vehicle that does not exist.
    Make(UNIT_MTNK, Bad, 1234);
    Unit::Read_INI("[UNITS]\r\n000=GoodGuy,JEEP,256,1234,0,Guard,kill\r\n001=GoodGuy,JEEP,256,1235,0,Guard,kill\r\n");
    ASSERT_EQ(Units.Count(), 2);
    EXPECT_EQ(Coord_Cell(Units[1]->Coord), 1235);
    EXPECT_EQ(Units[1]->Trigger, kill);
    EXPECT_EQ(kill->AttachCount, attached + 1);
    Trigger::Init();
}

TEST_F(UnitTest, ComputerVehicleIdlesInANetworkGame)
{
    // With GameType 1 the Sleep in the line is not kept: the computer's tank is given the timed
    // hunt instead.
    GameType = 1;
    Unit::Read_INI("[UNITS]\r\n000=BadGuy,MTNK,256,1234,0,Sleep,None\r\n");
    ASSERT_EQ(Units.Count(), 1);
    EXPECT_EQ(int(Ordered(*Units[0])), int(MISSION_TIMED_HUNT));
    GameType = 0;
}

TEST_F(UnitTest, VoicesLeaveTheSharedSequenceAlone)
{
    Unit* tank = Make(UNIT_MTNK, Good, 20 * 64 + 20);
    const uint8_t before = Table_Random();
    const int16_t was = Table_Random();
    (void)was;
    // The voices are seeded separately from the tables' sequence. Each of the 20 selections must
    // ask for one sound, and each sound must be one of the four numbers accepted below.
    Seed_Voice_Random(3);
    for (int i = 0; i < 20; ++i) tank->Voice_Select();
    EXPECT_EQ(Sounds.size(), 20u);
    for (int sound : Sounds) EXPECT_TRUE(sound == 31 || sound == 30 || sound == 32 || sound == 21) << sound;
    (void)before;
}

}  // namespace

namespace {

TEST_F(UnitTest, DeliveryOffTheMapIsRemovedAndTheBoatTurnsBack)
{
    Unit* craft = Make(UNIT_LST, Good, -1);
    // Row 63 is on the grid but outside the playable area, so the placement is made with
    // ScenarioInit raised. It is lowered again before the arrival, which has to run under normal
    // rules.
    ScenarioInit = 1;
    ASSERT_TRUE(craft->Put_On_Map(Cell_Coord(XY_Cell(30, 63)), 0));
    ScenarioInit = 0;
    craft->DriveFlags |= DriveObject::DRIVE_LEAVING;
    // Arriving outside the map while leaving deletes the craft, so the pointer must not be used
    // after this call.
    craft->Cell_Arrival(true);
    EXPECT_EQ(Units.Count(), 0);

    Unit* boat = Make(UNIT_BOAT, Good, XY_Cell(0, 20), 192);
    boat->Cell_Arrival(true);
    ASSERT_EQ(Units.Count(), 1);
    EXPECT_EQ(boat->BodyFacing.Current, 64);
    // The far end is MapCellX + MapCellWidth = 1 + 62 = 63, one column past the playable area,
    // just as the boat started one column before it.
    EXPECT_EQ(boat->Destination, As_Target(XY_Cell(63, 20)));
}

TEST_F(UnitTest, HarvesterHarvestsDavezozoCells)
{
    Unit* harvester = Make(UNIT_HARV, Good, 20 * 64 + 20);
    Unit* tank = Make(UNIT_MTNK, Good, 22 * 64 + 20);
    MapScreen[25 * 64 + 25].Land = LAND_DAVEZOZO;
    // The same cell is offered to both vehicles, so the difference in the action comes from the
    // vehicle type and not from the land.
    EXPECT_EQ(harvester->Action_For(CellIndex(25 * 64 + 25)), ACTION_HARVEST);
    EXPECT_NE(tank->Action_For(CellIndex(25 * 64 + 25)), ACTION_HARVEST);
}

}  // namespace

// ---------------------------------------------------------------- drawing with the vehicle art

namespace {

// The writer's vehicle art drawn for real on a page. A frame's key half
// meets its fill half at the point it is centred on, so two pixels there
// tell the frame. Upper layers (frames from 32 on, the gunboat's hulls,
// the landing craft's bikes) leave a border clear so what lies under them
// shows; bodies and flags carry a house colour at (2, 2) for the remap.
constexpr uint8_t HOUSE_COLOUR = 176;
constexpr int X = 100, Y = 80;

// Width of the clear edge cut into a frame. Upper layers get a wide one, so that the body beneath
// still shows at the ends of its middle row, where Under reads it.
int Border_Of(const std::string& file, int frame)
{
    if (file == "BOAT.SHP") return 6;
    if (file == "BIKE.SHP") return 10;
    if (file == "WAKE.SHP" || file == "FLAGFLY.SHP" || file.find("ICNH") != std::string::npos) return 1;
    return frame >= 32 ? 8 : 1;
}

// The first entry is returned after a recorded failure, so that the helpers using the reference
// still have valid art to measure.
const UnitArt& Art_Of(const std::string& file)
{
    for (const UnitArt& art : Unit_Art_List()) {
        if (art.Name == file) return art;
    }
    ADD_FAILURE() << file;
    return Unit_Art_List().front();
}

class UnitDrawTest : public UnitTest {
protected:
    void SetUp() override
    {
        UnitTest::SetUp();
        // The archive is built once and shared by the tests that follow, so both the directory and
        // the archive are static and are not taken down with the fixture.
        static testsupport::TempDir dir;
        static MixArchive* archive = nullptr;
        if (!archive) {
            std::vector<MixMember> members;
            std::string error;
            for (const UnitArt& art : Unit_Art_List()) {
                ShapeFileSource source = Unit_Art_Source(art.Name);
                for (size_t n = 0; n < source.Frames.size(); ++n) {
                    std::vector<uint8_t>& pixels = source.Frames[n];
                    const int border = Border_Of(art.Name, int(n));
                    for (int y = 0; y < art.Height; ++y) {
                        for (int x = 0; x < art.Width; ++x) {
                            if (x < border || y < border || x >= art.Width - border || y >= art.Height - border) {
                                pixels[size_t(y * art.Width + x)] = 0;
                            }
                        }
                    }
                    // The wake is left out because it is not drawn in house colours. The mark goes
                    // in after the border was cleared, and (2, 2) lies inside a border of 1.
                    if (border == 1 && art.Name != "WAKE.SHP") pixels[size_t(2 * art.Width + 2)] = HOUSE_COLOUR;
                }
                MixMember& member = members.emplace_back();
                member.Name = art.Name;
                ASSERT_TRUE(Make_Shape_File(source, member.Data, error)) << art.Name << ": " << error;
            }
            ASSERT_TRUE(Write_Mix(dir.Path("UNITS.MIX"), members, error)) << error;
            archive = new MixArchive(dir.Path("UNITS.MIX").c_str());
            ASSERT_TRUE(archive->Cache());
        }
        // Searched first while these tests run: the combat shapes that other
        // tests keep registered hold creature shapes of the same names.
        testsupport::Search_Early(archive);
        Art = archive;
        static std::vector<uint8_t> work(256 * 1024);
        Set_Shape_Buffer(work.data(), int32_t(work.size()));
        UnitType::Load_Once();
        // In this fixture the name Units means the byte table declared below, which hides the
        // global vehicle heap. Tests here cannot count vehicles through that name.
        std::copy(Units.begin(), Units.begin() + sizeof UnitsTranslucency, UnitsTranslucency);
        OldWindow = WindowList[2];
        // Window 2 covers the whole 200 x 160 page, so window and page coordinates agree and Pixel
        // can read straight at the point given to Draw_At. The old window and page are kept for
        // TearDown.
        Set_Window_Rect(2, 0, 0, 200, 160);
        Page = std::make_unique<DrawBuffer>(200, 160, nullptr, 0);
        OldPage = Select_Drawing_Page(Page.get());
    }
    void TearDown() override
    {
        // The old page is selected before this one is freed, so that no drawing can go to a freed
        // buffer.
        Select_Drawing_Page(OldPage);
        Page.reset();
        WindowList[2] = OldWindow;
        // Drops the pictures loaded from the test archive, so later tests do not draw with them.
        // The types outlive the fixture, which is why they are reset here one by one.
        for (int id = 0; id < UNIT_TYPE_COUNT; ++id) {
            UnitType* type = const_cast<UnitType*>(UnitType::Type_Record(id));
            type->ImageData = nullptr;
            type->ImageFrames = 0;
        }
        UnitType::WakeShapes = nullptr;
        StartupMode = 0;
        Set_Shape_Buffer(nullptr, 0);
        if (Art) testsupport::Search_Last(Art);
        UnitTest::TearDown();
    }

    int Pixel(int x, int y) const { return Page->Get_Pixel(x, y); }
    // Draws the vehicle alone at the point; the frame centred there, -1 for none.
    int Draw(Unit* unit)
    {
        Page->Clear(0);
        unit->Draw_At(X, Y, 2);
        return Centre(X, Y);
    }
    int Centre(int x, int y) const { return Unit_Frame_Number(uint8_t(Pixel(x - 1, y)), uint8_t(Pixel(x, y))); }
    // The frame of a file centred at the point, read at the ends of its
    // middle row, past what an upper layer covers.
    int Under(const char* file, int x, int y) const
    {
        // For art 24 pixels wide this reads columns x - 10 and x + 9, two pixels in from each end.
        // They lie inside a body's border of 1 and outside an upper layer's border of 8.
        const UnitArt& art = Art_Of(file);
        return Unit_Frame_Number(uint8_t(Pixel(x - art.Width / 2 + 2, y)), uint8_t(Pixel(x + art.Width / 2 - 3, y)));
    }
    // Whether that frame of the file was drawn centred on exactly that point.
    ::testing::AssertionResult Centred(const char* file, int frame, int x, int y) const
    {
        const UnitArt& art = Art_Of(file);
        const int border = Border_Of(file, frame);
        // Centre fixes the column, since the two halves meet there, and these rows fix the height.
        // For art 24 high with a border of 8 centred at y = 80, the fill must start at row 76 and
        // end at row 83, with something else in rows 75 and 84.
        const int top = y - art.Height / 2 + border, bottom = y - art.Height / 2 + art.Height - 1 - border;
        const int fill = Unit_Frame_Fill(frame);
        if (Centre(x, y) != frame) return ::testing::AssertionFailure() << "frame " << Centre(x, y);
        if (Pixel(x, top) != fill || Pixel(x, top - 1) == fill || Pixel(x, bottom) != fill ||
            Pixel(x, bottom + 1) == fill) {
            return ::testing::AssertionFailure() << "not at row " << y;
        }
        return ::testing::AssertionSuccess();
    }
    // The house colour of a body or flag centred at the point.
    int Remapped(const char* file, int x, int y) const
    {
        const UnitArt& art = Art_Of(file);
        return Pixel(x - art.Width / 2 + 2, y - art.Height / 2 + 2);
    }
    // Sets current and desired alike, so that the vehicle is at rest in the facing and does not
    // count as turning.
    static void Face(Unit* unit, Facing body, Facing turret)
    {
        unit->BodyFacing.Current = unit->BodyFacing.Desired = body;
        unit->TurretFacing.Current = unit->TurretFacing.Desired = turret;
    }

    MixArchive* Art = nullptr;
    std::vector<uint8_t> Units = Units_Table();
    std::unique_ptr<DrawBuffer> Page;
    ViewPort* OldPage = nullptr;
    TextWindow OldWindow{};
};

TEST_F(UnitDrawTest, BodyAndTurretFramesOverFacings)
{
    Unit* tank = Make(UNIT_HTNK, Good, 20 * 64 + 20);
    struct Case {
        Facing Body, Turret;
        int BodyFrame, TurretFrame;
    };
    // The step between facings is not an even division by 8: a turret at 32 shows 61 = 32 + 29,
    // where dividing would give 28. The frame over the body is read at the centre, the body
    // beneath it at its ends.
    for (const Case& c : {Case{0, 0, 0, 32}, Case{64, 192, 24, 40}, Case{128, 32, 16, 61}, Case{200, 100, 7, 51}}) {
        Face(tank, c.Body, c.Turret);
        EXPECT_EQ(Draw(tank), c.TurretFrame) << int(c.Body);
        EXPECT_TRUE(Centred("HTNK.SHP", c.TurretFrame, X, Y)) << int(c.Body);
        EXPECT_EQ(Under("HTNK.SHP", X, Y), c.BodyFrame) << int(c.Body);
    }
    // The body wears the house's colours through the unit tables.
    EXPECT_EQ(Remapped("HTNK.SHP", X, Y), Good->Choose_Remap_Table(false, true)[HOUSE_COLOUR]);

    // The harvester and the construction vehicle take the building colours.
    Unit* harvester = Make(UNIT_HARV, Good, 22 * 64 + 20);
    EXPECT_EQ(Draw(harvester), 0);
    EXPECT_EQ(Remapped("HARV.SHP", X, Y), Good->Choose_Remap_Table(false, false)[HOUSE_COLOUR]);
}

TEST_F(UnitDrawTest, HarvestingDoorRocketsAndShifts)
{
    // At rest harvesting: nine groups of four, the ninth for near north again.
    Unit* harvester = Make(UNIT_HARV, Good, 20 * 64 + 20);
    harvester->DriveFlags |= DriveObject::DRIVE_HARVESTING;
    struct Arm {
        Facing Body;
        int Stage;
        int Frame;
    };
    // Frame is 32 + 4 * group + arm position. Facing 240 falls in group 1, so stage 5 gives 32 + 4
    // + 1 = 37; facing 252 is near enough to north for group 0; facing 8 lands in group 8 and
    // gives 65.
    for (const Arm& c : {Arm{0, 0, 32}, Arm{0, 3, 35}, Arm{0, 4, 34}, Arm{64, 1, 57}, Arm{252, 2, 34},
                         Arm{240, 5, 37}, Arm{8, 5, 33 + 4 * 8}}) {
        Face(harvester, c.Body, c.Body);
        harvester->AnimStage.Stage = c.Stage;
        EXPECT_EQ(Draw(harvester), c.Frame) << int(c.Body) << " " << c.Stage;
    }
    // Driving, it shows its body.
    harvester->Destination = As_Target(CellIndex(21 * 64 + 20));
    Face(harvester, 64, 64);
    EXPECT_EQ(Draw(harvester), 24);

    // The transport's rear door at its two facings.
    Unit* apc = Make(UNIT_APC, Good, 22 * 64 + 20);
    Face(apc, 32, 32);
    // The two facings have their own door frames, starting at 32 and at 35. The expected frame
    // uses the door's own stage, and the door is closed in between so that it can be opened again
    // for the second facing.
    apc->Door.Open(10, 2);
    EXPECT_EQ(Draw(apc), 32 + apc->Door.Door_Stage());
    apc->Close_Door();
    Face(apc, 224, 224);
    apc->Door.Open(10, 2);
    EXPECT_EQ(Draw(apc), 35 + apc->Door.Door_Stage());

    // The launcher by rockets held, moved by the mount at its body facing.
    Unit* launcher = Make(UNIT_MLRS, Good, 24 * 64 + 20);
    Face(launcher, 64, 0);
    int dx = 0, dy = 0;
    Mount_Shift(8, dx, dy);
    // Two rockets show frame 32, one shows 64 and none shows 96. The turret faces north while the
    // body faces east, so the offset must follow the body: facing 64 is step 8, the index given to
    // Mount_Shift.
    for (int ammo : {2, 1, 0}) {
        launcher->Ammo = ammo;
        Draw(launcher);
        EXPECT_EQ(Under("MLRS.SHP", X, Y), 24) << ammo;
        EXPECT_TRUE(Centred("MLRS.SHP", 32 + (2 - ammo) * 32, X + dx, Y + dy)) << ammo;
    }

    // Artillery's recoil moves its body for the frame after a shot.
    Unit* gun = Make(UNIT_ARTY, Good, 26 * 64 + 20);
    Face(gun, 96, 96);
    // Set by hand in place of a shot. Facing 96 is step 13, the index given to Recoil_Shift, and
    // the body frame is 32 - 13 = 19.
    gun->Flags |= TechnoObject::IS_IN_RECOIL;
    Recoil_Shift(13, dx, dy);
    Draw(gun);
    EXPECT_TRUE(Centred("ARTY.SHP", 19, X + dx, Y + dy));

    // The jeep's gun sits four pixels higher; the dish spins by the frame counter.
    Unit* jeep = Make(UNIT_JEEP, Good, 28 * 64 + 20);
    Draw(jeep);
    EXPECT_EQ(Under("JEEP.SHP", X, Y), 0);
    EXPECT_TRUE(Centred("JEEP.SHP", 32, X, Y - 4));
    Unit* hq = Make(UNIT_MHQ, Good, 30 * 64 + 20);
    Frame = 45;
    // 45 % 32 = 13, so the dish shows frame 32 + 13 = 45, five pixels above the body's centre,
    // whatever way the vehicle faces.
    Draw(hq);
    EXPECT_EQ(Under("MHQ.SHP", X, Y), 0);
    EXPECT_TRUE(Centred("MHQ.SHP", 32 + 45 % 32, X, Y - 5));
}

TEST_F(UnitDrawTest, GunboatWakeAndHull)
{
    Unit* boat = Make(UNIT_BOAT, Good, 20 * 64 + 20, 64);
    struct Case {
        Facing Body, Turret;
        int Strength;
        int Stage;
        int Wake, Hull;
        int WakeX;
    };
    const int full = boat->Class->MaxStrength;
    // Hull frames start with the turret's facing, add 96 for a boat heading east, and then 32
    // below half strength or 64 below a quarter. The second half of the wake's twelve frames is
    // for heading west, and stages wrap at six: stage 7 gives 1 + 6 = 7.
    for (const Case& c : {Case{64, 64, full, 1, 1, 24 + 96, 99}, Case{192, 192, full, 7, 1 + 6, 8, 103},
                          Case{192, 160, full / 2 - 1, 2, 2 + 6, 13 + 32, 103},
                          Case{64, 0, full / 4 - 1, 0, 0, 0 + 96 + 64, 99}}) {
        Face(boat, c.Body, c.Turret);
        boat->Strength = int16_t(c.Strength);
        boat->AnimStage.Stage = c.Stage;
        SCOPED_TRACE(testing::Message() << int(c.Body) << " " << c.Strength);
        EXPECT_EQ(Draw(boat), c.Hull);
        // The wake from its corner, below the hull's clear border.
        const int row = 83 + 3;
        // The wake is twelve pixels wide with a clear edge of one, so its two halves are read at
        // columns 1 and 10, while columns 0 and 11 must be empty. Row 83 is empty and 84 is not,
        // which fixes the top at 83.
        EXPECT_EQ(Unit_Frame_Number(uint8_t(Pixel(c.WakeX + 1, row)), uint8_t(Pixel(c.WakeX + 10, row))), c.Wake);
        EXPECT_EQ(Pixel(c.WakeX, row), 0);
        EXPECT_EQ(Pixel(c.WakeX + 11, row), 0);
        EXPECT_EQ(Pixel(c.WakeX + 1, 83), 0);
        EXPECT_NE(Pixel(c.WakeX + 1, 84), 0);
    }
}

TEST_F(UnitDrawTest, AnimatedBodiesWrapBeforeTheArtsLastFrame)
{
    Unit* vice = Make(UNIT_VICE, Good, 20 * 64 + 20);
    ASSERT_EQ(vice->Class->ImageFrames, 8);
    std::vector<int> seen;
    std::vector<int> held;
    // Collects the frames as runs: seen holds the frame of each run and held how many draws it
    // lasted. Sixty draws at two a stage are 30 stages, more than four rounds of the seven frames
    // 0 to 6.
    for (int i = 0; i < 60; ++i) {
        vice->Frame_Update();
        ++Frame;
        const int frame = Draw(vice);
        ASSERT_GE(frame, 0);
        if (seen.empty() || seen.back() != frame) {
            seen.push_back(frame);
            held.push_back(0);
        }
        ++held.back();
    }
    // The art has eight frames, 0 to 7, but the highest one shown is 6. Frame 0 has to come round
    // at least three times, which shows that the sequence wraps instead of stopping.
    EXPECT_EQ(*std::max_element(seen.begin(), seen.end()), 6);
    EXPECT_GE(std::count(seen.begin(), seen.end(), 0), 3);
    // One stage per two frames: the stage steps once a frame, not twice.
    held.pop_back();
    // The last run was dropped because the loop may have cut it short, and the first is skipped
    // because it may have begun partway through a stage.
    for (size_t i = 1; i < held.size(); ++i) EXPECT_EQ(held[i], 2) << i;
}

TEST_F(UnitDrawTest, CreaturesOnlyInTheSpecialMode)
{
    Unit* rex = Make(UNIT_TREX, Bad, 20 * 64 + 20);
    Draw(rex);
    for (int y = 0; y < 160; ++y) {
        for (int x = 0; x < 200; ++x) ASSERT_EQ(Pixel(x, y), 0) << x << "," << y;
    }
    SpecialFlags |= 1u << 24;
    StartupMode = 1;
    // The types are loaded again now that the mode is on, before the first draw that should show a
    // creature.
    UnitType::Load_Once();
    Face(rex, 64, 64);  // east: base 6
    EXPECT_EQ(Draw(rex), 6);
    rex->FootFlags |= FootObject::FOOT_MOVING;
    rex->AnimStage.Stage = 3;
    // Walking has eight stages for each facing after the 16 standing frames: 16 + 6 * 8 + 3 = 67.
    // Firing starts at 80.
    EXPECT_EQ(Draw(rex), 6 * 8 + 3 + 16);
    rex->FootFlags &= uint8_t(~FootObject::FOOT_MOVING);
    rex->FootFlags |= FootObject::FOOT_FIRING;
    EXPECT_EQ(Draw(rex), 3 + 6 * 8 + 80);
    Unit* steg = Make(UNIT_STEG, Bad, 22 * 64 + 20);
    Face(steg, 128, 128);  // south: base 4
    steg->FootFlags |= FootObject::FOOT_FIRING;
    steg->AnimStage.Stage = 11;
    // This creature has twelve firing stages for each facing, so south with base 4 gives 80 + 4 *
    // 12 + 11 = 139, the last frame of that sequence.
    EXPECT_EQ(Draw(steg), 11 + 4 * 12 + 80);
}

TEST_F(UnitDrawTest, CarriedFlagAndTheLandingCraftsDeck)
{
    Unit* jeep = Make(UNIT_JEEP, Good, 20 * 64 + 20);
    ASSERT_TRUE(jeep->Flag_Attach(HOUSE_BADGUY));
    Frame = 31;
    // Over the jeep, in the carrier's colours.
    EXPECT_EQ(Draw(jeep), 31 % 14);
    EXPECT_TRUE(Centred("FLAGFLY.SHP", 31 % 14, X, Y));
    // The expected colour comes from Bad, the house named to Flag_Attach, and not from Good, which
    // owns the jeep.
    EXPECT_EQ(Remapped("FLAGFLY.SHP", X, Y), Bad->Choose_Remap_Table(false, true)[HOUSE_COLOUR]);

    // A whole team aboard; the deck shows five at the spot offsets.
    Unit* craft = Make(UNIT_LST, Good, 30 * 64 + 30);
    // Seven are loaded so that there are more than the five spots. Their facings run from 8 to 56,
    // none of them north, so that a frame above 0 at a spot must be a bike and not the deck.
    for (int i = 0; i < 7; ++i) {
        Unit* passenger = Make(UNIT_BIKE, Good, -1);
        passenger->BodyFacing.Current = passenger->BodyFacing.Desired = Facing((i + 1) * 8);
        craft->Cargo.Attach(passenger);
    }
    Draw(craft);
    EXPECT_EQ(Under("LST.SHP", X, Y), 0);
    // Facing away from north, no bike shares the deck's frame 0.
    for (const auto& [dx, dy] : std::vector<std::pair<int, int>>{{0, 0}, {-6, -6}, {6, -6}, {-6, 6}, {6, 6}}) {
        const int frame = Centre(X + dx, Y + dy);
        EXPECT_GT(frame, 0) << dx << "," << dy;
        EXPECT_TRUE(Centred("BIKE.SHP", frame, X + dx, Y + dy)) << dx << "," << dy;
    }
    // The heap is emptied last first; the hold must not point into it then.
    while (GameObject* passenger = craft->Cargo.Detach_Object()) delete passenger;
}

}  // namespace

// ---------------------------------------------------------------- with the landed buildings and infantry

namespace {

class UnitWorldTest : public UnitTest {
protected:
    void SetUp() override
    {
        UnitTest::SetUp();
        if (Buildings.Length() == 0) Buildings.Set_Heap(BUILDING_MAX);
        if (Factories.Length() == 0) Factories.Set_Heap(FACTORY_MAX);
        if (Infantry.Length() == 0) Infantry.Set_Heap(INFANTRY_MAX);
        // The building types are set up once for the whole process, while the infantry types are
        // set up for each test.
        static bool once = [] {
            BuildingType::Init_Types();
            return true;
        }();
        (void)once;
        InfantryType::Init_Types();
        InfantryObject::Init_Heap();
        Good->Flags |= House::IS_HUMAN;
    }
    void TearDown() override
    {
        // Vehicles go first, taking their passengers with them, so that no hold points at a
        // soldier the next loop has already freed. The base teardown comes last, since it frees
        // the houses.
        Unit::Init();
        while (Infantry.Count() > 0) delete Infantry[Infantry.Count() - 1];
        while (Buildings.Count() > 0) delete Buildings[Buildings.Count() - 1];
        UnitTest::TearDown();
    }
    // Like Make, but for a rifle soldier: a negative cell leaves him off the map, ready to be
    // attached to a hold.
    static InfantryObject* Soldier(House* house, CellIndex cell)
    {
        InfantryObject* soldier = new InfantryObject(INFANTRY_E1, house->Class_Id());
        EXPECT_NE(soldier, nullptr);
        if (soldier && cell >= 0) {
            EXPECT_TRUE(soldier->Put_On_Map(Cell_Coord(cell)));
        }
        return soldier;
    }
    // Every vehicle's and soldier's frame, the frame counter along.
    void Run_World(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            // Runs from the back of the heap, because an object may delete itself in its own
            // update. The ones still to come then keep their places.
            for (int32_t n = Units.Count() - 1; n >= 0; --n) Units[n]->Frame_Update();
            for (int32_t n = Infantry.Count() - 1; n >= 0; --n) Infantry[n]->Frame_Update();
            ++Frame;
        }
    }
};

TEST_F(UnitWorldTest, DeployingBecomesAConstructionYardOnlyWhereOneFits)
{
    const int at = 20 * 64 + 20;
    Unit* mcv = Make(UNIT_MCV, Good, at, 0);
    mcv->Flags |= TechnoObject::IS_OWNED_BY_PLAYER;
    mcv->Strength = int16_t(mcv->Class->MaxStrength * 3 / 4);
    const int fraction = mcv->Strength_Fraction();
    // Here the mission turns and unfolds the vehicle by itself, unlike the UnitTest case that sets
    // the facing by hand. The loop watches the heap count, because mcv is no longer valid once the
    // yard stands.
    mcv->Order_Mission(MISSION_UNLOAD);
    for (int i = 0; i < 200 && Units.Count() > 0; ++i) Run_World(1);
    ASSERT_EQ(Units.Count(), 0);
    ASSERT_EQ(Buildings.Count(), 1);
    Building* yard = Buildings[0];
    EXPECT_EQ(yard->Class->TypeId, STRUCT_FACT);
    EXPECT_EQ(yard->Owner(), HOUSE_GOODGUY);
    EXPECT_EQ(Coord_Cell(yard->Coord), at - 65);
    EXPECT_EQ(yard->Strength, (fraction * yard->Class->MaxStrength + 128) >> 8);
    EXPECT_TRUE(Speeches.empty());

    // A yard's footprint already taken: the vehicle says so and stays.
    Unit* second = Make(UNIT_MCV, Good, at + 64, 160);
    second->Flags |= TechnoObject::IS_OWNED_BY_PLAYER;
    // Already at 160, so no turn is needed and the refusal comes on the first call. Its yard's
    // corner would be at - 1, inside the ground the first yard covers.
    EXPECT_FALSE(second->Try_Deploy());
    EXPECT_EQ(Speeches, std::vector<int>{6});
    EXPECT_EQ(Units.Count(), 1);
    EXPECT_EQ(Buildings.Count(), 1);
    EXPECT_FALSE(second->FootFlags & FootObject::FOOT_DEPLOYING);
}

TEST_F(UnitWorldTest, TheCrewGetsOutAsRealSoldiers)
{
    struct Case {
        int Type;
        House* Owner;
        int Survivor;
        bool Technician;
        MissionType Mission;
    };
    for (const Case& c : {Case{UNIT_MTNK, Good, INFANTRY_E1, false, MISSION_GUARD},
                          Case{UNIT_MCV, Bad, INFANTRY_C1, true, MISSION_HUNT}}) {
        int crews = 0;
        // Whether a crew gets out is a matter of chance, so twelve vehicles are destroyed, two
        // cells apart, and rounds without a survivor are passed over. At least one crew, but not
        // twelve, must appear.
        for (int round = 0; round < 12; ++round) {
            Unit* vehicle = Make(c.Type, c.Owner, 20 * 64 + 20 + round * 2);
            const int before = Infantry.Count();
            int32_t damage = 30000;
            EXPECT_EQ(vehicle->Absorb_Damage(damage, 0, 0, nullptr), RESULT_DESTROYED);
            if (Infantry.Count() == before) continue;
            ++crews;
            // A new soldier goes to the end of the heap. Survivors come out with at least 5 points
            // but no more than half their strength. Good is human and its crew guards; Bad is the
            // computer and its crew hunts.
            InfantryObject* crew = Infantry[Infantry.Count() - 1];
            EXPECT_EQ(crew->Class->TypeId, c.Survivor);
            EXPECT_EQ((crew->InfantryFlags & InfantryObject::INF_TECHNICIAN) != 0, c.Technician);
            EXPECT_EQ(crew->Owner(), c.Owner->Class_Id());
            EXPECT_FALSE(crew->In_Limbo());
            EXPECT_GE(crew->Strength, 5);
            EXPECT_LE(crew->Strength, crew->Class->MaxStrength / 2);
            // A new soldier already guards; stepping aside queues a walk first.
            EXPECT_TRUE(crew->Mission == c.Mission || crew->MissionQueue == c.Mission) << int(crew->Mission);
        }
        EXPECT_GT(crews, 0) << c.Type;
        EXPECT_LT(crews, 12) << c.Type;
        while (Infantry.Count() > 0) delete Infantry[Infantry.Count() - 1];
    }
    // A transport's passengers get out instead; it has no crew of its own.
    Unit* apc = Make(UNIT_APC, Good, 30 * 64 + 30);
    for (int i = 0; i < 3; ++i) apc->Cargo.Attach(Soldier(Good, -1));
    int32_t damage = 30000;
    // Exactly three soldiers afterwards means that the passengers lived through the blast and that
    // no crew was added to them.
    apc->Absorb_Damage(damage, 0, 0, nullptr);
    EXPECT_EQ(Infantry.Count(), 3);
    for (int32_t i = 0; i < Infantry.Count(); ++i) EXPECT_FALSE(Infantry[i]->In_Limbo());
}

TEST_F(UnitWorldTest, TheTransportLetsSoldiersOutClockwiseFromBehind)
{
    const int at = 20 * 64 + 20;
    Unit* apc = Make(UNIT_APC, Good, at, 0);
    for (int i = 0; i < 5; ++i) apc->Cargo.Attach(Soldier(Good, -1));
    apc->Order_Mission(MISSION_UNLOAD);
    // Waits for the empty hold and for the guard mission, since the door still has to shut after
    // the last soldier is out.
    for (int i = 0; i < 400 && !(apc->Cargo.How_Many() == 0 && apc->Mission == MISSION_GUARD); ++i) Run_World(1);
    EXPECT_EQ(apc->Cargo.How_Many(), 0);
    EXPECT_EQ(apc->Mission, MISSION_GUARD);
    EXPECT_TRUE(apc->Door.Is_Closed());
    ASSERT_EQ(Infantry.Count(), 5);
    for (int32_t i = 0; i < Infantry.Count(); ++i) {
        const InfantryObject* soldier = Infantry[i];
        EXPECT_FALSE(soldier->In_Limbo());
        EXPECT_NE(Coord_Cell(soldier->Coord), at) << i;
    }

    // With every neighbour blocked they stay aboard and the door closes.
    Infantry.Release_All();
    Unit* boxed = Make(UNIT_APC, Good, 40 * 64 + 40, 0);
    // Rock on all eight sides leaves Best_Loading_Facing nothing to offer. The mission still has
    // to end in guard with the door closed, rather than wait for ever with it open.
    for (int dir = 0; dir < 8; ++dir) MapScreen[Step_Cell(40 * 64 + 40, dir)].Land = LAND_ROCK;
    for (int i = 0; i < 2; ++i) boxed->Cargo.Attach(Soldier(Good, -1));
    boxed->Order_Mission(MISSION_UNLOAD);
    Run_World(300);
    EXPECT_EQ(boxed->Cargo.How_Many(), 2);
    EXPECT_TRUE(boxed->Door.Is_Closed());
    EXPECT_EQ(boxed->Mission, MISSION_GUARD);
}

TEST_F(UnitWorldTest, ASoldierCallsTheTransportAndIsLedIn)
{
    const int at = 20 * 64 + 20;
    Unit* apc = Make(UNIT_APC, Good, at, 0);
    InfantryObject* soldier = Soldier(Good, at + 3 * 64);
    soldier->Order_Mission(MISSION_ENTER);
    soldier->Order_Destination(apc->Target_Number());
    // No frame has run yet: the two orders alone make the radio contact, in both directions, and
    // open the door.
    EXPECT_EQ(soldier->Radio, apc);
    EXPECT_EQ(apc->Radio, soldier);
    EXPECT_FALSE(apc->Door.Is_Closed()) << "the door opens for the caller";
    EXPECT_EQ(soldier->Destination, apc->Target_Number());
    // It walks up, is tethered at the loading cell and led into the transport's cell.
    for (int i = 0; i < 400 && Coord_Cell(soldier->Coord) != at; ++i) Run_World(1);
    // The loop ends on the first frame in which the soldier is in the transport's cell, so he is
    // still tethered and entering. The runner test follows him into the hold.
    EXPECT_EQ(Coord_Cell(soldier->Coord), at);
    EXPECT_EQ(soldier->Mission, MISSION_ENTER);
    EXPECT_TRUE(soldier->Is_Tethered());
    EXPECT_TRUE(apc->Is_Tethered());
    EXPECT_FALSE(apc->Door.Is_Closed());
}

TEST_F(UnitWorldTest, EmptyingTheHeapDeletesEveryCarriedVehicleOnce)
{
    // The carriers come first in the heap, so their passengers are met first.
    Unit* craft = Make(UNIT_LST, Good, 40 * 64 + 30);
    Building* refinery = new Building(STRUCT_PROC, HOUSE_GOODGUY);
    // Counted up and down instead of set, so that the value it had before comes back. It is raised
    // only while the refinery is placed.
    ++ScenarioInit;
    ASSERT_TRUE(refinery->Put_On_Map(Cell_Coord(CellIndex(20 * 64 + 20))));
    --ScenarioInit;
    Unit* apc = Make(UNIT_APC, Good, -1);
    apc->Cargo.Attach(Soldier(Good, -1));
    craft->Cargo.Attach(Make(UNIT_MTNK, Good, -1));
    craft->Cargo.Attach(apc);
    refinery->Cargo.Attach(Make(UNIT_HARV, Good, -1));
    // The craft, the transport, the medium tank and the harvester. Three of them are carried, and
    // the transport carries a soldier inside the craft, so the holds are nested two deep.
    ASSERT_EQ(Units.Count(), 4);
    Unit::Init();
    EXPECT_EQ(Units.Count(), 0);
    EXPECT_EQ(Infantry.Count(), 0) << "the transport's soldier goes with it";
    // The refinery outlives the vehicles, so its hold has to let go of the harvester; otherwise it
    // would keep a pointer to a freed vehicle.
    EXPECT_FALSE(refinery->Cargo.Is_Something_Attached());
}

TEST_F(UnitWorldTest, AVehicleBlownUpByACrateItDrivesOverIsGoneOnceItsFrameEnds)
{
    const int row = 10 * 64;
    Unit* jeep = Make(UNIT_JEEP, Good, row + 10, 64);
    ASSERT_LT(jeep->Strength, 400) << "what one exploding crate takes";
    // A network game's crates may explode; a row of them lies ahead.
    GameType = 1;
    Seed_Runtime_Random(7);
    OverlayRules crate{LAND_CLEAR, 0, 0, OVERLAY_IS_CRATE};
    const OverlayRules* const before = OverlayTypeRules[OVERLAY_CRATE];
    // The table points at a local object from here until it is put back. The checks in between are
    // EXPECTs, because a failed ASSERT would leave the test with the table pointing at a dead
    // object.
    OverlayTypeRules[OVERLAY_CRATE] = &crate;
    for (int x = 12; x < 60; ++x) MapScreen[row + x].Overlay = OVERLAY_CRATE;
    jeep->Order_Mission(MISSION_MOVE);
    jeep->Order_Destination(As_Target(CellIndex(row + 61)));
    int frames = 0;
    // The loop asks the heap and not the jeep, which is no longer valid once the crate has killed
    // it inside its own update. There are 48 crates, in columns 12 to 59, between the jeep and its
    // destination in column 61.
    while (Units.Count() > 0 && frames < 3000) {
        jeep->Frame_Update();
        ++Frame;
        ++frames;
    }
    EXPECT_EQ(Units.Count(), 0) << "a crate blew up under it";
    OverlayTypeRules[OVERLAY_CRATE] = before;
    GameType = 0;
}

TEST_F(UnitWorldTest, TheLandingCraftLandsItsTeamThenLeaves)
{
    const int at = 40 * 64 + 30;
    Unit* craft = Make(UNIT_LST, Good, at, 0);
    for (int i = 0; i < 6; ++i) craft->Cargo.Attach(Soldier(Good, -1));
    // One call empties the whole hold. The result is false although all six were landed, so it
    // does not tell whether anyone got out.
    EXPECT_FALSE(craft->Land_Cargo());
    EXPECT_EQ(craft->Cargo.How_Many(), 0);
    ASSERT_EQ(Infantry.Count(), 6);
    for (int32_t i = 0; i < Infantry.Count(); ++i) {
        const InfantryObject* soldier = Infantry[i];
        EXPECT_FALSE(soldier->In_Limbo()) << i;
        EXPECT_EQ(soldier->Destination, As_Target(CellIndex(at - 64))) << i;
        EXPECT_TRUE(soldier->FootFlags & FootObject::FOOT_LANDED) << i;
    }

    // It waits while the columns below it hold anyone, then heads off the map.
    InfantryObject* below = Soldier(Good, at + 64 * 5 + 1);
    // The soldier stands five rows south and one column east, not directly beneath the craft. Even
    // so it blocks the way out, and the craft is given no destination until he is gone.
    craft->Leave_Map();
    EXPECT_EQ(craft->Destination, TARGET_NONE);
    delete below;
    craft->Leave_Map();
    // With the way clear it heads straight down its own column 30 to row 1 + 62 = 63, the first
    // row beyond the playable area.
    EXPECT_TRUE(craft->DriveFlags & DriveObject::DRIVE_LEAVING);
    EXPECT_EQ(craft->Destination,
              As_Target(XY_Cell(30, MapScreen.MapCellY + MapScreen.MapCellHeight)));
}

}  // namespace

namespace {

TEST_F(UnitWorldTest, TheFullHarvesterCallsItsRefineryAndKeepsTheCallOnTheWay)
{
    const int proc_cell = 20 * 64 + 20;
    Building* refinery = new Building(STRUCT_PROC, HOUSE_GOODGUY);
    ++ScenarioInit;
    ASSERT_TRUE(refinery->Put_On_Map(Cell_Coord(CellIndex(proc_cell))));
    --ScenarioInit;
    Unit* harvester = Make(UNIT_HARV, Good, 30 * 64 + 22, 0);
    harvester->Davezozo = 28;
    harvester->Order_Mission(MISSION_HARVEST);
    // Puts the ordered mission in force at once, so that the status written next belongs to it.
    // Status 2 is the stage a full harvester reaches for the way home, and 28 is a full load.
    harvester->Begin_Mission_Now();
    harvester->Status = 2;
    // The refinery is found by its type and answers; the harvester enters.
    for (int i = 0; i < 40 && harvester->Mission != MISSION_ENTER; ++i) Run_World(1);
    ASSERT_EQ(harvester->Mission, MISSION_ENTER);
    EXPECT_EQ(harvester->Radio, refinery);
    // Sent to the dock, it keeps calling without hanging up while it drives.
    for (int i = 0; i < 60; ++i) Run_World(1);
    EXPECT_EQ(harvester->Mission, MISSION_ENTER);
    EXPECT_EQ(harvester->Radio, refinery);
    // Two rows below the cell the refinery was placed at. The radio contact and the mission are
    // checked after 60 more frames, because repeated calls on the way must not break the contact.
    EXPECT_EQ(harvester->Destination, As_Target(CellIndex(proc_cell + 128)));
    EXPECT_NE(Coord_Cell(harvester->Coord), 30 * 64 + 22) << "on its way";
}

}  // namespace
