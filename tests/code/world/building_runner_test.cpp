// A base read from [STRUCTURES] and run headless by the runner: the same seed
// gives the same run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "code/shell/pending.h"
#include "code/world/anim.h"
#include "code/world/building.h"
#include "code/world/factory.h"
#include "code/world/teamtype.h"
#include "code/world/aircraft.h"
#include "code/world/baselist.h"
#include "code/world/bullet.h"
#include "code/world/house.h"
#include "code/world/logic.h"
#include "code/world/infantry.h"
#include "code/world/reinforce.h"
#include "code/world/unit.h"
#include "tests/code/interface/view_fixture.h"
#include "tests/code/world/map_fixture.h"
#include "tests/code/world/runner_fixture.h"
#include "tests/support/tempdir.h"
#include "tools/combat_shapes.h"
#include "tools/house_writer.h"
#include "tools/mix_writer.h"
#include "tools/map_writer.h"
#include "tools/script_writer.h"
#include "tools/simrun/runner.h"

namespace {

// The runner's houses live in their heap until the next scenario; the last
// ones go when the tests end, before the heap itself does.
class FreeHousesAtTheEnd : public ::testing::Environment {
public:
    // googletest calls this once the tests have run, so no test body can still be holding a house
    // when the heap is emptied.
    void TearDown() override { House::Init(); }
};
// The variable exists for its initialiser: the environment has to be registered before the tests
// start, and googletest then owns and deletes the object.
[[maybe_unused]] ::testing::Environment* const FreeHouses =
    ::testing::AddGlobalTestEnvironment(new FreeHousesAtTheEnd);

// The runner in a directory of its own with an empty map; each test writes
// its scenario.
class BuildingRunnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so a test whose directory
        // could not be entered writes no scenario into some other place.
        ASSERT_TRUE(Dir.Entered());
        MapGrid grid;
        Dir.Write("SCB01EA.BIN", grid.Bytes());
        maptest::Clear_Type_Rules();
        Rules.Install();
        // The start-up comes last, when the map file lies in the directory and the type rules have
        // been cleared and installed again.
        Runner_Start_Up();
    }
    void TearDown() override
    {
        runnertest::Leave_World();
    }

    // Adds the MAP section to the caller's text and saves it, so one text should pass through here
    // once. The playing area starts at cell 1,1 and is 62 cells each way, which leaves a border
    // one cell wide on the 64 by 64 grid.
    void Write(ScenarioText& text)
    {
        text.Section("MAP").Key("X", 1).Key("Y", 1).Key("Width", 62).Key("Height", 62);
        Dir.Write("SCB01EA.INI", text.Text());
    }
    // Every building is in sight of every other in a network game, so each
    // house sees its own come into play.
    static void Load(uint32_t seed)
    {
        // Reads the scenario file that Write left in the directory. The ASSERT below returns from
        // this function alone, so the calling test goes on after a failed load and stops at its
        // own next assertion.
        RunnerOptions options;
        options.Seed = seed;
        options.Network = 2;
        std::string error;
        ASSERT_TRUE(Runner_Load("SCB01EA", options, error)) << error;
    }
    void Load(ScenarioText& text, uint32_t seed = 3)
    {
        Write(text);
        Load(seed);
    }

    // Loads the scenario afresh, so nothing of an earlier run is meant to carry over, then takes
    // one checksum after each frame. When two runs differ, the first unequal index is the frame in
    // which they parted.
    std::vector<uint32_t> Run(uint32_t seed, int frames)
    {
        Load(seed);
        std::vector<uint32_t> sums;
        for (int frame = 0; frame < frames; ++frame) {
            Runner_Frame();
            sums.push_back(Runner_Checksum());
        }
        return sums;
    }

    testsupport::WorkingDir Dir;
    maptest::TypeRules Rules;
};

// Cells count 64 to a row, so 1300 is column 20 of row 20. The OBLI of one side stands there and
// the SILO of the other at 1306, six cells along the same row, which brings the beam into the
// fight.
TEST_F(BuildingRunnerTest, ABaseRunsTheSameTwiceWithOneSeed)
{
    ScenarioText text;
    text.Section("STRUCTURES")
        .Key("0", "GoodGuy,FACT,256,650,0,None")
        .Key("1", "GoodGuy,NUKE,256,654,0,None")
        .Key("2", "GoodGuy,PYLE,200,906,0,None")
        .Key("3", "GoodGuy,SILO,256,1306,0,None")
        .Key("4", "BadGuy,OBLI,256,1300,0,None")
        .Key("5", "BadGuy,NUKE,256,1430,0,None")
        .Key("6", "BadGuy,NUKE,256,1434,0,None")
        .Key("7", "BadGuy,SAM,256,1610,64,None")
        .Key("8", "BadGuy,GUN,256,1500,32,None")
        .Key("9", "BadGuy,PROC,0,2000,0,None")
        .Key("10", "GoodGuy,BRIK,256,2600,0,None");
    Write(text);
    // The wall became an overlay; the refinery at strength 0 fell on the first frame.
    Run(11, 1);
    // Eleven lines were written. The BRIK wall is no building any more and the PROC with strength
    // 0 is gone, which leaves nine.
    EXPECT_EQ(Buildings.Count(), 9);
    EXPECT_EQ(MapScreen[2600].Owner, uint8_t(HOUSE_GOODGUY));
    EXPECT_NE(MapScreen[2600].Overlay, OVERLAY_NONE);
    // The yard stands on its bib.
    EXPECT_NE(MapScreen[650 + 64].Smudge, SMUDGE_NONE);
    EXPECT_NE(Runner_Report().find("Buildings 9"), std::string::npos) << Runner_Report();
    // Seen by the player and by its owner, each building counts its drain once.
    for (HouseTypeId side : {HOUSE_GOODGUY, HOUSE_BADGUY}) {
        const House* house = House::Find_By_Type(side);
        ASSERT_NE(house, nullptr);
        int32_t drain = 0;
        for (int i = 0; i < Buildings.Count(); ++i) {
            // The expected drain is summed from the types of the buildings that stand,
            // independently of the house's own running total. A building counted once for the
            // player and again for its owner would make the house's figure too large.
            if (Buildings[i]->House == house) drain += Buildings[i]->Class->PowerDrain;
        }
        EXPECT_EQ(house->Drain, drain) << int(side);
    }
    // The defences fight on; one seed still gives the same battle, whether
    // this machine's view shows the beam or clips it.
    std::vector<uint32_t> first, second;
    std::string report;
    int shown = 0;
    {
        // A view as large as the grid sees every beam.
        viewtest::ViewOnPage view(MAP_CELL_W * 24, MAP_CELL_H * 24);
        // The view lives in its own block, so it is gone before the next one is built. The report
        // is copied here because the second run replaces the world it describes.
        first = Run(11, 400);
        report = Runner_Report();
        shown = view.Count(127);
    }
    {
        viewtest::ViewOnPage view(24, 24);
        // A tactical view of no width and no height clips the beam away, while the world itself is
        // to run on unchanged.
        MapScreen.TacLeptonWidth = MapScreen.TacLeptonHeight = 0;
        second = Run(11, 400);
        EXPECT_EQ(view.Count(127), 0);
    }
    // Without this check the comparison would prove nothing, for a beam missing from both runs
    // would also give equal checksums.
    EXPECT_GT(shown, 0);
    EXPECT_EQ(first, second);
    EXPECT_EQ(Runner_Report(), report);
}

}  // namespace

namespace {

// The buildings with the partners that have landed: vehicles, infantry and
// aircraft of their own tables.
class BuildingPartnerTest : public BuildingRunnerTest {};

// The docking talk is skipped: the test puts a full harvester straight into the refinery's hold
// and starts the unloading. What it checks is the pace of the bails, the money and the way out.
TEST_F(BuildingPartnerTest, RefineryUnloadsAHarvesterBailByBailAndLetsItOut)
{
    ScenarioText text;
    text.Section("STRUCTURES").Key("0", "GoodGuy,PROC,256,1300,0,None").Key("1", "GoodGuy,SILO,256,1310,0,None");
    text.Section("UNITS").Key("0", "GoodGuy,HARV,256,1496,0,Guard,None");
    Load(text);
    House* good = House::Find_By_Type(HOUSE_GOODGUY);
    ASSERT_NE(good, nullptr);
    Runner_Frame();
    ASSERT_GT(good->Capacity, 0);
    Building* refinery = Buildings[0];
    ASSERT_EQ(Units.Count(), 1);
    Unit* harvester = Units[0];
    // Backed in full: the vehicles' side of the docking brings it this far.
    harvester->Davezozo = DriveObject::BAILS_MAX;
    // An object in a hold stands nowhere on the map, so the harvester leaves its cell before it is
    // attached as cargo.
    ASSERT_TRUE(harvester->Lift_Off_Map());
    refinery->Cargo.Attach(harvester);
    refinery->Change_Mission(MISSION_HARVEST);
    const int32_t start = good->Total_Money();
    int32_t last = good->Harvested;
    int rises = 0;
    int track = -1;
    // The frame limit turns a refinery that never finishes into a failed check instead of an
    // endless loop.
    for (int i = 0; i < 3000 && refinery->Mission == MISSION_HARVEST; ++i) {
        Runner_Frame();
        // Counts the frames in which the total rose, not the amount. Two bails taken in one frame
        // would count once and leave the sum short of BAILS_MAX.
        if (good->Harvested > last) ++rises;
        last = good->Harvested;
        // Keeps the track of the first frame in which the harvester is back on the map; a later
        // reading could find it on another track or on none.
        if (!harvester->In_Limbo() && track < 0) track = harvester->TrackNumber;
    }
    EXPECT_EQ(rises, DriveObject::BAILS_MAX) << "one bail at a time";
    EXPECT_GT(good->Total_Money(), start);
    EXPECT_EQ(harvester->Davezozo, 0);
    EXPECT_FALSE(harvester->In_Limbo());
    EXPECT_EQ(track, 65) << "out along the refinery's exit track";
    EXPECT_EQ(harvester->Mission, MISSION_HARVEST) << "and back to harvesting";
    EXPECT_FALSE(refinery->Cargo.Is_Something_Attached());
    EXPECT_NE(refinery->Mission, MISSION_HARVEST);
}

// The tank starts at 64 of 256, a quarter of its strength, and is only told to enter the bay.
// Finding it, docking and paying are left to the two objects themselves.
TEST_F(BuildingPartnerTest, RepairBayMendsADamagedTankAndTheHousePays)
{
    ScenarioText text;
    text.Section("GoodGuy").Key("Credits", 20);
    text.Section("STRUCTURES").Key("0", "GoodGuy,FIX,256,1300,0,None");
    text.Section("UNITS").Key("0", "GoodGuy,MTNK,64,1500,0,Guard,None");
    Load(text);
    Runner_Frame();
    Building* bay = Buildings[0];
    ASSERT_EQ(Units.Count(), 1);
    Unit* tank = Units[0];
    House* good = tank->House;
    const int32_t money = good->Total_Money();
    const int16_t hurt = tank->Strength;
    ASSERT_GT(money, 0);
    tank->Order_Mission(MISSION_ENTER);
    tank->Order_Destination(bay->Target_Number());
    for (int i = 0; i < 4000 && tank->Strength < tank->Class->MaxStrength; ++i) Runner_Frame();
    EXPECT_EQ(tank->Strength, tank->Class->MaxStrength);
    EXPECT_EQ(Coord_Cell(tank->Coord), Coord_Cell(bay->Body_Centre())) << "repaired on the bay";
    // Division rounded up, because the last step costs its full price even when it mends less.
    // With 95 points missing and 10 a step this gives (95 + 9) / 10 = 10 steps.
    const int steps = (tank->Class->MaxStrength - hurt + tank->Class->Repair_Increment() - 1) /
                      tank->Class->Repair_Increment();
    EXPECT_EQ(good->Total_Money(), money - steps * tank->Class->Repair_Price());
}

TEST_F(BuildingPartnerTest, HarvesterFillsUpUnloadsAtItsRefineryAndGoesBackToItsField)
{
    // Row 30, column 30, which is cell 1950: the corner of the field and the harvester's starting
    // cell.
    const int field = 30 * 64 + 30;
    ScenarioText text;
    text.Section("STRUCTURES").Key("0", "GoodGuy,PROC,256,1300,0,None").Key("1", "GoodGuy,SILO,256,1310,0,None");
    text.Section("OVERLAY");
    // Twelve cells in three rows of four. For i = 5 the key is field + 64 + 1, the second cell of
    // the second row.
    for (int i = 0; i < 12; ++i) text.Key(std::to_string(field + (i / 4) * 64 + i % 4), "TI1");
    text.Section("UNITS").Key("0", "GoodGuy,HARV,256," + std::to_string(field) + ",0,Harvest,None");
    Load(text);
    House* good = House::Find_By_Type(HOUSE_GOODGUY);
    ASSERT_NE(good, nullptr);
    Building* refinery = Buildings[0];
    ASSERT_EQ(Units.Count(), 1);
    Unit* harvester = Units[0];
    bool full = false;
    bool docked = false;
    bool out = false;
    int again = 0;
    for (int i = 0; i < 12000 && again == 0; ++i) {
        Runner_Frame();
        // The four marks can only be set in order, each asking for the one before it: full, in the
        // hold, out and empty, loading again. A harvester that skips a stage leaves the later
        // marks unset and the loop runs to its limit.
        full |= harvester->Davezozo == DriveObject::BAILS_MAX;
        docked |= full && refinery->Cargo.First() == harvester;
        out |= docked && !harvester->In_Limbo() && harvester->Davezozo == 0;
        // The line above needs an empty harvester and this one a loaded one, so a later frame than
        // the one that set the mark has to fill it.
        if (out && harvester->Davezozo > 0) again = i;
    }
    EXPECT_TRUE(full);
    EXPECT_TRUE(docked) << "in the refinery's hold";
    EXPECT_TRUE(out) << "let out empty";
    EXPECT_GT(again, 0) << "and harvesting once more";
    EXPECT_GT(good->Harvested, 0);
    EXPECT_EQ(harvester->Mission, MISSION_HARVEST);
    // Distances are in leptons, 256 to a cell, so this allows four cells from the field's corner.
    EXPECT_LE(Distance(harvester->Coord, Cell_Coord(CellIndex(field))), 4 * 256) << "on its own field";
}

TEST_F(BuildingPartnerTest, VehicleDrivesOutOfTheWeaponsFactoryAndTheDoorCloses)
{
    ScenarioText text;
    text.Section("STRUCTURES").Key("0", "GoodGuy,WEAP,256,1300,0,None");
    Load(text);
    Building* factory = Buildings[0];
    Unit* tank = new Unit(UNIT_MTNK, HOUSE_GOODGUY);
    ASSERT_NE(tank, nullptr);
    // The new tank is not on the map yet; the factory places it and keeps it as its radio contact
    // until it has driven clear.
    ASSERT_TRUE(factory->Let_Out(tank));
    EXPECT_EQ(factory->Contact_With_Whom(), tank);
    bool opened = false;
    int track = -1;
    // The door is closed before anything happens too, so the loop must have seen it open before a
    // closed door counts as the end.
    for (int i = 0; i < 600 && !(opened && factory->Door.Is_Closed() && factory->Mission == MISSION_GUARD); ++i) {
        Runner_Frame();
        opened |= !factory->Door.Is_Closed();
        if (track < 0 && tank->TrackNumber > 0) track = tank->TrackNumber;
    }
    EXPECT_TRUE(opened);
    EXPECT_TRUE(factory->Door.Is_Closed()) << "shut behind it";
    EXPECT_EQ(factory->Mission, MISSION_GUARD);
    EXPECT_EQ(track, 66);
    EXPECT_FALSE(factory->In_Radio_Contact());
    EXPECT_FALSE(tank->In_Limbo());
    // One row down and one column to the left is 64 - 1 = 63 cells on, the cell south-west of the
    // factory's centre.
    EXPECT_EQ(Coord_Cell(tank->Coord), CellIndex(Coord_Cell(factory->Body_Centre()) + 63)) << "at the track's end";
}

TEST_F(BuildingPartnerTest, ComputerRebuildsItsPlannedBaseWhereThePlanSays)
{
    const CellIndex planned = CellIndex(XY_Cell(30, 20));
    // The mask clears the low byte of both halves of the coordinate, the position inside the cell,
    // and leaves the cell's corner, written as a decimal number for the plan.
    const std::string spot = std::to_string(Cell_Coord(planned) & 0xFF00FF00u);
    ScenarioText text;
    text.Section("BASIC").Key("Player", "GoodGuy");
    text.Section("Base").Key("Count", 1).Key("000", ("NUKE," + spot).c_str());
    text.Section("STRUCTURES").Key("0", "BadGuy,FACT,256,1300,0,None");
    Load(text);
    Building* yard = Buildings[0];
    House* bad = House::Find_By_Type(HOUSE_BADGUY);
    ASSERT_NE(bad, nullptr);
    ASSERT_NE(Base.Next_Buildable(255), nullptr);
    // Two rounds show that the plan opens again after a loss and can be filled a second time, not
    // just once.
    for (int round = 0; round < 2; ++round) {
        Building* plant = new Building(STRUCT_NUKE, HOUSE_BADGUY);
        // The survivors of the last one stand on the spot until they are scattered.
        int result = yard->Let_Out_Result(plant);
        // A result of 1 means the spot is not free yet and the plant is still the caller's to
        // offer again; 2 means it was placed.
        for (int i = 0; i < 300 && result == 1; ++i) {
            Runner_Frame();
            result = yard->Let_Out_Result(plant);
        }
        ASSERT_EQ(result, 2) << round;
        EXPECT_EQ(Coord_Cell(plant->Coord), planned);
        EXPECT_EQ(Base.Next_Buildable(255), nullptr) << "the plan is whole";
        // Destroyed, the plan asks for it again.
        int32_t damage = 10000;
        plant->Absorb_Damage(damage, 0, 0, nullptr);
        // A destroyed building stays in the heap for some frames, so the plan is looked at after
        // the heap is down to the yard alone.
        for (int i = 0; i < 200 && Buildings.Count() > 1; ++i) Runner_Frame();
        ASSERT_EQ(Buildings.Count(), 1);
        EXPECT_NE(Base.Next_Buildable(255), nullptr);
    }
    // Without a node of the type there is nowhere to put it.
    Building* other = new Building(STRUCT_SILO, HOUSE_BADGUY);
    EXPECT_EQ(yard->Let_Out_Result(other), 0);
    // A result of 0 leaves the object with the caller, who has to delete it.
    delete other;
}

TEST_F(BuildingPartnerTest, AirstripsDeliveryComesByCargoPlane)
{
    ScenarioText text;
    text.Section("STRUCTURES").Key("0", "BadGuy,AFLD,256,1300,0,None");
    Load(text);
    Building* strip = Buildings[0];
    // The planes come in at the reinforcement waypoint, on the west edge.
    MapScreen.Waypoints[WAYPOINT_REINFORCEMENTS] = int16_t(XY_Cell(1, 20));
    Unit* tank = new Unit(UNIT_MTNK, HOUSE_BADGUY);
    ASSERT_NE(tank, nullptr);
    // The tank passed in is used up by this call, so its pointer is not read again; what is
    // checked afterwards comes from the heap.
    EXPECT_EQ(strip->Let_Out_Result(tank), 2);
    ASSERT_EQ(Aircraft.Count(), 1);
    EXPECT_EQ(Aircraft[0]->Class->TypeId, AIRCRAFT_CARGO);
    EXPECT_EQ(Aircraft[0]->House, strip->House);
    // The factory's own is gone: the plane brings one of the type aboard.
    ASSERT_EQ(Units.Count(), 1);
    EXPECT_EQ(Units[0]->Class->TypeId, UNIT_MTNK);
    EXPECT_TRUE(Units[0]->In_Limbo());
    EXPECT_EQ(Aircraft[0]->Cargo.First(), Units[0]);
}

TEST_F(BuildingPartnerTest, TemplesMissileRisesAndComesDownOnItsCell)
{
    const CellIndex aim = CellIndex(XY_Cell(40, 30));
    ScenarioText text;
    text.Section("STRUCTURES")
        .Key("0", "GoodGuy,TMPL,256,1300,0,None")
        .Key("1", "BadGuy,NUKE,256," + std::to_string(aim) + ",0,None");
    Load(text);
    Building* temple = Buildings[0];
    Building* plant = Buildings[1];
    // The target is set before the mission starts, because the missile's aim is taken from the
    // house.
    temple->House->NukeTarget = aim;
    temple->Change_Mission(MISSION_MISSILE);
    bool rose = false;
    bool fell = false;
    int32_t lowest = 0x7FFFFFFF;
    for (int i = 0; i < 2000 && !(fell && Bullets.Count() == 0); ++i) {
        Runner_Frame();
        for (int b = 0; b < Bullets.Count(); ++b) {
            // On the way up a bullet is away from the target cell while the temple is still in
            // status 3. From status 4 on the bullets count as falling, and the nearest distance to
            // the target is kept.
            rose |= Coord_Cell(Bullets[b]->Coord) != aim && Bullets[b]->Coord && temple->Mission == MISSION_MISSILE &&
                    temple->Status == 3;
            if (temple->Status >= 4) {
                fell = true;
                lowest = std::min<int32_t>(lowest, Distance(Bullets[b]->Coord, Cell_Coord(aim)));
            }
        }
    }
    EXPECT_TRUE(rose);
    EXPECT_TRUE(fell);
    EXPECT_LT(lowest, 256) << "it comes down on the target cell";
    for (int i = 0; i < 300; ++i) Runner_Frame();
    EXPECT_EQ(temple->Mission, MISSION_GUARD);
    // The order of the two halves matters: with one building left the plant has been deleted, and
    // the test must not go on to read its strength.
    EXPECT_TRUE(Buildings.Count() == 1 || plant->Strength < plant->Class->MaxStrength) << "the blast hurts what stands there";
}

// The world as a single-player game plays it, GoodGuy the human player,
// each fault's own scenario written by the test.
class PlayRunnerTest : public BuildingRunnerTest {
protected:
    void SetUp() override
    {
        BuildingRunnerTest::SetUp();
        // The shapes give the animations their lengths.
        std::vector<MixMember> art;
        std::string error;
        ASSERT_TRUE(Make_Combat_Shapes(art, error)) << error;
        ASSERT_TRUE(Write_Mix(Dir.Path("KORVANE.MIX"), art, error)) << error;
        // The first start-up, in the base SetUp, ran before the archive existed; this second one
        // finds it.
        Runner_Start_Up();
    }
    // No network option is set here, so the scenario's Player entry decides which house is the
    // human one.
    void Load_Single(ScenarioText& text, uint32_t seed = 5)
    {
        text.Section("Basic").Key("Player", "GoodGuy");
        Write(text);
        RunnerOptions options;
        options.Seed = seed;
        std::string error;
        ASSERT_TRUE(Runner_Load("SCB01EA", options, error)) << error;
    }
    static void Frames(int count)
    {
        for (int i = 0; i < count; ++i) Runner_Frame();
    }
    // Compares addresses and reads nothing through the pointer, so it may be asked about an object
    // that has been deleted already.
    static int Attached_Anims(const GameObject* object)
    {
        int count = 0;
        for (int32_t i = 0; i < Anims.Count(); ++i) count += Anims[i]->Object == object;
        return count;
    }
};

TEST_F(PlayRunnerTest, AHurtBuildingBurnsAndADestroyedOneExplodes)
{
    ScenarioText text;
    text.Section("STRUCTURES").Key("0", "BadGuy,NUKE,256,1300,0,None");
    Load_Single(text);
    ASSERT_EQ(Buildings.Count(), 1);
    Building* plant = Buildings[0];
    // Down to its last point of strength.
    plant->Strength = 2;
    DamageResult result = RESULT_NONE;
    // Raises the raw damage until a blow tells, since the smallest ones may be scaled down to
    // nothing. Each try gets a fresh variable because the argument is passed by reference, and the
    // plant has to be left with its last point of strength.
    for (int32_t raw = 1; raw < 50 && result == RESULT_NONE; ++raw) {
        int32_t damage = raw;
        result = plant->Absorb_Damage(damage, 0, 1, nullptr);
    }
    ASSERT_EQ(result, RESULT_MAJOR);
    EXPECT_GT(Attached_Anims(plant), 0) << "fires on its cells";
    int32_t damage = 100;
    ASSERT_EQ(plant->Absorb_Damage(damage, 0, 1, nullptr), RESULT_DESTROYED);
    int fireballs = 0;
    for (int32_t i = 0; i < Anims.Count(); ++i) fireballs += Anims[i]->Class_Of().Id == 0;
    EXPECT_GT(fireballs, 0) << "it explodes";
    Frames(60);
    EXPECT_EQ(Buildings.Count(), 0);
    EXPECT_EQ(Attached_Anims(plant), 0) << "nothing burns on where it stood";
}

TEST_F(PlayRunnerTest, AllToHuntSendsOnlyTheComputersMoversHunting)
{
    ScenarioText text;
    text.Section("UNITS")
        .Key("000", "BadGuy,MTNK,256,1300,0,Guard,None")
        .Key("001", "GoodGuy,MTNK,256,2600,0,Guard,None");
    text.Section("INFANTRY").Key("000", "BadGuy,E1,256,1310,0,Guard,0,None");
    Add_Triggers(text, {{"hunt", "Time", "All to Hunt", 1, "BadGuy", "None", "0"}});
    Load_Single(text);
    ASSERT_EQ(Units.Count(), 2);
    ASSERT_EQ(Infantry.Count(), 1);
    // The two tanks are told apart by their house, so the test does not depend on the order in
    // which the section was read.
    Unit* theirs = Units[0]->House->Class_Id() == HOUSE_BADGUY ? Units[0] : Units[1];
    Unit* mine = theirs == Units[0] ? Units[1] : Units[0];
    // An order may still be waiting in the queue behind the running mission; either place counts
    // as hunting.
    auto hunting = [](const TechnoObject* object) {
        return object->Mission == MISSION_HUNT || object->MissionQueue == MISSION_HUNT;
    };
    for (int i = 0; i < 300 && !hunting(theirs); ++i) Runner_Frame();
    EXPECT_TRUE(hunting(theirs));
    EXPECT_TRUE(hunting(Infantry[0]));
    EXPECT_FALSE(hunting(mine)) << "the player's own stay";
}

TEST_F(PlayRunnerTest, TheDropZoneFlareBurnsAtWaypointZ)
{
    ScenarioText text;
    // Waypoints are lettered from A = 0, so Z is number 25. It is set to cell 2000.
    Add_Waypoints(text, {{25, 2000}});
    Add_Triggers(text, {{"flar", "Time", "DZ at 'Z'", 1, "GoodGuy", "None", "0"}});
    Load_Single(text);
    bool flared = false;
    for (int i = 0; i < 120 && !flared; ++i) {
        Runner_Frame();
        for (int32_t a = 0; a < Anims.Count(); ++a) {
            flared |= Anims[a]->Class_Of().Id == ANIM_SMOKLAND && Coord_Cell(Anims[a]->Coord) == 2000;
        }
    }
    EXPECT_TRUE(flared);
}

TEST_F(PlayRunnerTest, ABoughtHelipadComesWithItsAircraft)
{
    ScenarioText text;
    text.Section("GoodGuy").Key("Credits", 100);
    text.Section("STRUCTURES").Key("0", "GoodGuy,FACT,256,1300,0,None");
    Load_Single(text);
    House* good = House::Find_By_Type(HOUSE_GOODGUY);
    ASSERT_NE(good, nullptr);
    ASSERT_TRUE(good->Is_Human());
    ASSERT_EQ(good->Begin_Build(7, STRUCT_HPAD), 0);
    Factory* job = Factories.Slot_Object(good->FactorySlots[House::SLOT_BUILDING]);
    for (int i = 0; i < 20000 && !job->Finished(); ++i) Runner_Frame();
    ASSERT_TRUE(job->Finished());
    // The pad has to remember its full price, for that is what entitles it to the aircraft when it
    // comes into play; a pad that cost its bare price gets none.
    EXPECT_EQ(job->Object()->PricePaid, BuildingType::Type_Record(STRUCT_HPAD)->Price()) << "the price is kept";
    // Beside the yard, as the player must build.
    ASSERT_EQ(good->Place_Produced_Object(7, 1303), 1);
    Frames(300);
    ASSERT_EQ(Aircraft.Count(), 1) << "its aircraft lands on it";
    EXPECT_EQ(Aircraft[0]->House, good);
}

// The tank is part paid when its only factory is destroyed. Nothing else in this scenario earns or
// spends for the house, so the refund can be checked to the last credit.
TEST_F(PlayRunnerTest, LosingTheLastFactoryOfAKindEndsItsProduction)
{
    ScenarioText text;
    text.Section("GoodGuy").Key("Credits", 100);
    text.Section("STRUCTURES").Key("0", "GoodGuy,WEAP,256,1300,0,None");
    Load_Single(text);
    House* good = House::Find_By_Type(HOUSE_GOODGUY);
    const int32_t before = good->Credits;
    ASSERT_EQ(good->Begin_Build(3, UNIT_MTNK), 0);
    Frames(300);
    EXPECT_LT(good->Credits, before) << "the job is being paid for";
    Building* factory = Buildings[0];
    int32_t damage = 30000;
    ASSERT_EQ(factory->Absorb_Damage(damage, 0, 1, nullptr), RESULT_DESTROYED);
    Frames(60);
    // A slot of -1 holds no job.
    EXPECT_EQ(good->FactorySlots[House::SLOT_UNIT], -1);
    EXPECT_EQ(Factories.Count(), 0);
    EXPECT_EQ(good->Credits, before) << "what it had paid comes back";
}

}  // namespace
