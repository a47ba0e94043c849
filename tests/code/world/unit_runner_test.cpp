/*
 * Plays whole scenarios through the simulation runner and checks what became of the vehicles after
 * many frames. The fixtures write SCM01EA.BIN and SCM01EA.INI into a directory of the test's own,
 * load them with Runner_Load and step the world with Runner_Frame. The map file has to be there
 * before the load, and the type rules are cleared and installed before the runner starts up.
 * Units, Infantry, Buildings and Anims are global heaps shared by runner and tests, so teardown
 * empties the vehicles and leaves the world before the next test begins.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "code/world/anim.h"
#include "code/world/building.h"
#include "code/world/buildingtype.h"
#include "code/world/house.h"
#include "code/world/infantry.h"
#include "code/world/unit.h"
#include "tests/code/world/map_fixture.h"
#include "tests/code/world/runner_fixture.h"
#include "tests/support/tempdir.h"
#include "tools/map_writer.h"
#include "tools/simrun/runner.h"

namespace {

// Runs in a directory of its own, where the scenario files are written.
class ScenarioDirTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.Entered());
    }
    void TearDown() override
    {
        // The vehicles go first, while the world they stand in is still there. TankBattleTest
        // repeats this pair between its two rounds.
        Unit::Init();
        runnertest::Leave_World();
    }
    // Writes the scenario and loads it through the runner with seed 3.
    void Start(ScenarioText& text)
    {
        // The caller must have written SCM01EA.BIN already. A failed ASSERT in here ends only
        // Start, not the test or SetUp that called it, so tests that depend on the load check the
        // heap counts for themselves.
        Dir.Write("SCM01EA.INI", text.Text());
        maptest::Clear_Type_Rules();
        Rules.Install();
        Runner_Start_Up();
        RunnerOptions options;
        options.Seed = 3;
        std::string error;
        ASSERT_TRUE(Runner_Load("SCM01EA", options, error)) << error;
    }

    testsupport::WorkingDir Dir;
    maptest::TypeRules Rules;
};

// A scenario with a vehicle of every type, the harvesters next to fields.
class UnitRunnerTest : public ScenarioDirTest {
protected:
    void SetUp() override
    {
        ScenarioDirTest::SetUp();
        MapGrid grid;
        Dir.Write("SCM01EA.BIN", grid.Bytes());
        ScenarioText text;
        text.Section("MAP").Key("X", 2).Key("Y", 3).Key("Width", 60).Key("Height", 58);
        text.Section("UNITS");
        static const char* const Names[] = {"HTNK", "MTNK", "LTNK", "STNK", "FTNK", "VICE", "APC",  "MSAM",
                                            "JEEP", "BGGY", "HARV", "ARTY", "MLRS", "LST",  "MHQ",  "BOAT",
                                            "MCV",  "BIKE", "TRIC", "TREX", "RAPT", "STEG"};
        int n = 0;
        for (const char* name : Names) {
            const bool good = n % 2 == 0;
            // Six vehicles to a row, eight cells apart both ways. For n = 7 the row is 10 + 8 = 18
            // and the column 8 + 8 = 16, which gives cell 18 * 64 + 16 = 1168. Houses alternate,
            // and every third vehicle hunts.
            const int cell = (10 + (n / 6) * 8) * 64 + 8 + (n % 6) * 8;
            char key[8];
            std::snprintf(key, sizeof key, "%03d", n);
            std::string value = std::string(good ? "GoodGuy," : "BadGuy,") + name + ",256," + std::to_string(cell) +
                                ",0," + (n % 3 == 0 ? "Hunt" : "Guard") + ",None";
            text.Key(key, value.c_str());
            ++n;
        }
        // The names above take the keys 000 to 021, so 100 cannot clash. This second harvester is
        // the 23rd vehicle that Run counts; cell 2000 is column 16 of row 31.
        text.Key("100", "BadGuy,HARV,200,2000,64,Harvest,None");
        Dir.Write("SCM01EA.INI", text.Text());
        // The same preparation as in Start, but without the load: Run loads the files itself, so
        // one test can play the scenario twice from its beginning.
        maptest::Clear_Type_Rules();
        Rules.Install();
        Runner_Start_Up();
    }
    void TearDown() override
    {
        SpecialFlags = 0;
        ScenarioDirTest::TearDown();
    }

    // Loads the scenario afresh and plays it, returning a checksum after frame 0 and every 50th
    // frame, and one more at the end: 5000 frames give 100 + 1 sums. The count of 23 on a second
    // call shows that nothing of the earlier run was left in the heap.
    std::vector<uint32_t> Run(uint32_t seed, int frames, bool voices)
    {
        RunnerOptions options;
        options.Seed = seed;
        std::string error;
        EXPECT_TRUE(Runner_Load("SCM01EA", options, error)) << error;
        EXPECT_EQ(Units.Count(), 23);
        for (int field = 0; field < 4; ++field) {
            // Field n starts at row 20 + 6n, column 14 + 9n, so field 1 lies at row 26, column 23.
            // Each is a 3 x 3 block with richness 5 to 9. The land is worked out again after the
            // overlay is written, or the cell would keep the land type it had before.
            const int corner = (20 + field * 6) * 64 + 14 + field * 9;
            for (int i = 0; i < 9; ++i) {
                MapCell& cell = MapScreen[corner + (i / 3) * 64 + i % 3];
                cell.Overlay = 6;
                cell.OverlayData = uint8_t(5 + i % 5);
                cell.Recompute_Land();
            }
        }
        std::vector<uint32_t> sums;
        for (int frame = 0; frame < frames; ++frame) {
            Runner_Frame();
            if (voices) {
                // The count is read on each pass because vehicles die during the run. The voices
                // are asked for every frame, so a single draw from the simulation's random
                // sequence would soon show in the checksums.
                for (int32_t i = 0; i < Units.Count(); ++i) {
                    Units[i]->Voice_Select();
                    Units[i]->Voice_Move();
                }
            }
            if (frame % 50 == 0) sums.push_back(Runner_Checksum());
        }
        sums.push_back(Runner_Checksum());
        return sums;
    }
};

TEST_F(UnitRunnerTest, EveryTypeRunsTheSameTwiceAndVoicesChangeNothing)
{
    const std::vector<uint32_t> first = Run(5, 5000, false);
    const std::string report = Runner_Report();
    // If every vehicle had died, two equal runs would prove little. The report is taken here
    // because the second Run replaces the world it describes.
    EXPECT_EQ(report.find("Units 0 "), std::string::npos) << report;
    const std::vector<uint32_t> second = Run(5, 5000, true);
    EXPECT_EQ(first, second);
    EXPECT_EQ(Runner_Report(), report);
}

// A small world written with the scenario writer: water rows for the
// gunboat, a field of chosen richness, one yard site clear and one taken,
// and [UNITS] lines good and bad.
class UnitScenarioTest : public ScenarioDirTest {
protected:
    // Cells are row * 64 + column: the two yard sites are 1300 and 1320, and the field starts at
    // 2590.
    static constexpr int CLEAR_MCV = 20 * 64 + 20;
    static constexpr int BLOCKED_MCV = 20 * 64 + 40;
    static constexpr int FIELD = 40 * 64 + 30;
    static constexpr int WATER_ROW = 50;

    void SetUp() override
    {
        ScenarioDirTest::SetUp();
        MapGrid grid;
        // Template 1 is a 2 x 2 water block (its icon 1 rock).
        for (int x = 2; x < 62; x += 2) ASSERT_TRUE(grid.Stamp({WATER_ROW * 64 + x, 1, 2, 2}));
        Dir.Write("SCM01EA.BIN", grid.Bytes());
        ScenarioText text;
        text.Section("Basic").Key("Player", "GoodGuy");
        text.Section("MAP").Key("X", 2).Key("Y", 3).Key("Width", 60).Key("Height", 58);
        // A yard is placed with its corner one row up and one column left of the vehicle, so a
        // silo directly north of the vehicle stands inside the yard's top row.
        text.Section("STRUCTURES").Key("000", "GoodGuy,SILO,256," + std::to_string(BLOCKED_MCV - 64) + ",0,None");
        text.Section("OVERLAY");
        for (int i = 0; i < 4; ++i) text.Key(std::to_string(FIELD + i), "TI1");
        text.Section("UNITS")
            .Key("000", "GoodGuy,MCV,192," + std::to_string(CLEAR_MCV) + ",0,Unload,None")
            .Key("001", "GoodGuy,MCV,256," + std::to_string(BLOCKED_MCV) + ",0,Unload,None")
            .Key("002", "GoodGuy,HARV,256," + std::to_string(FIELD) + ",64,Harvest,None")
            .Key("003", "BadGuy,BOAT,256," + std::to_string((WATER_ROW + 1) * 64 + 40) + ",64,Guard,None")
            .Key("004", "GoodGuy,HTNK,999,1000,0,Guard,None")
            .Key("005", "GoodGuy,LTNK,-10,1010,0,Guard,None")
            .Key("006", "GoodGuy,XYZ,256,1020,0,Guard,None")
            .Key("007", "Nobody,LTNK,256,1030,0,Guard,None")
            .Key("008", "GoodGuy,LTNK,256,5000,0,Guard,None")
            .Key("009", "GoodGuy,LTNK,256,-3,0,Guard,None")
            .Key("010", "GoodGuy,LTNK,256,1040");
        Start(text);
        // Set after the load, so the field starts at 11 whatever richness the loader gave it. The
        // harvest test later looks for less than 11 in the first cell.
        for (int i = 0; i < 4; ++i) {
            MapCell& cell = MapScreen[FIELD + i];
            cell.OverlayData = uint8_t(11);
            cell.Recompute_Land();
        }
    }
    // The first vehicle in the heap standing in that cell, or null. Tests use the null as proof
    // that a line was skipped or that a vehicle has gone.
    static Unit* At(int cell)
    {
        for (int32_t i = 0; i < Units.Count(); ++i) {
            if (Coord_Cell(Units[i]->Coord) == cell) return Units[i];
        }
        return nullptr;
    }
};

TEST_F(UnitScenarioTest, TheLinesThatMakeSenseArePlaced)
{
    // Unknown names, cells off the grid, short lines and lines without
    // strength are skipped.
    EXPECT_EQ(Units.Count(), 5);
    const Unit* heavy = At(1000);
    ASSERT_NE(heavy, nullptr);
    EXPECT_EQ(heavy->Strength, heavy->Class->MaxStrength);
    EXPECT_EQ(At(1010), nullptr);
    EXPECT_EQ(At(1040), nullptr);
    const Unit* boat = At((WATER_ROW + 1) * 64 + 40);
    ASSERT_NE(boat, nullptr);
    // The line gives facing 64, but a gunboat starts out facing west at 192. It heads for column
    // MapCellX - 1 = 1 of its own row, just left of the playable area.
    EXPECT_EQ(boat->BodyFacing.Current, 192);
    EXPECT_EQ(boat->Destination, As_Target(CellIndex((WATER_ROW + 1) * 64 + MapScreen.MapCellX - 1)));
    // The houses know what they field.
    const House* good = House::Find_By_Type(HOUSE_GOODGUY);
    ASSERT_NE(good, nullptr);
    EXPECT_TRUE(good->Masks[House::KIND_UNIT].Present & House::Type_Bit(UNIT_MCV));
    EXPECT_FALSE(good->Masks[House::KIND_UNIT].Present & House::Type_Bit(UNIT_BOAT));
}

TEST_F(UnitScenarioTest, YardsUnfoldWhereTheyFitAndTheHarvesterFillsUp)
{
    Unit* harvester = At(FIELD);
    ASSERT_NE(harvester, nullptr);
    // Read before the frames run, because the vehicle is gone once it has unfolded and its
    // strength is then to be found only in the yard.
    const int fraction = At(CLEAR_MCV)->Strength_Fraction();
    for (int frame = 0; frame < 300; ++frame) Runner_Frame();
    const Building* yard = nullptr;
    for (int32_t i = 0; i < Buildings.Count(); ++i) {
        if (Buildings[i]->Class->TypeId == STRUCT_FACT) yard = Buildings[i];
    }
    ASSERT_NE(yard, nullptr);
    EXPECT_EQ(Coord_Cell(yard->Coord), CLEAR_MCV - 65);
    // Strength is carried over as a fraction of 256, and the 128 rounds to the nearest point. A
    // vehicle at 192 of 256 would give a yard of 800 points (192 * 800 + 128) >> 8 = 600.
    EXPECT_EQ(yard->Strength, (fraction * yard->Class->MaxStrength + 128) >> 8);
    EXPECT_EQ(At(CLEAR_MCV), nullptr);
    // The silo takes part of the other site: it stays a vehicle.
    const Unit* blocked = At(BLOCKED_MCV);
    ASSERT_NE(blocked, nullptr);
    EXPECT_TRUE(blocked->Is_Type(UNIT_MCV));
    // It harvests the field it was set down on.
    EXPECT_GT(harvester->Davezozo, 0);
    EXPECT_LT(MapScreen[FIELD].OverlayData, 11);
}

}  // namespace

namespace {

// A transport and a soldier of one house on open ground.
class TransportRunnerTest : public ScenarioDirTest {
protected:
    // Cells 1300 and 1558: the soldier starts four rows south and two columns east of the
    // transport, so it has to walk up before it can board.
    static constexpr int APC_CELL = 20 * 64 + 20;
    static constexpr int SOLDIER_CELL = 24 * 64 + 22;

    void SetUp() override
    {
        ScenarioDirTest::SetUp();
        MapGrid grid;
        Dir.Write("SCM01EA.BIN", grid.Bytes());
        ScenarioText text;
        text.Section("Basic").Key("Player", "GoodGuy");
        text.Section("MAP").Key("X", 2).Key("Y", 3).Key("Width", 60).Key("Height", 58);
        text.Section("UNITS").Key("000", "GoodGuy,APC,256," + std::to_string(APC_CELL) + ",0,Guard,None");
        text.Section("INFANTRY").Key("000", "GoodGuy,E1,256," + std::to_string(SOLDIER_CELL) + ",0,Guard,0,None");
        Start(text);
    }
};

TEST_F(TransportRunnerTest, ASoldierOrderedIntoTheTransportEndsInItsHold)
{
    ASSERT_EQ(Units.Count(), 1);
    ASSERT_EQ(Infantry.Count(), 1);
    Unit* apc = Units[0];
    InfantryObject* soldier = Infantry[0];
    Runner_Frame();
    soldier->Order_Mission(MISSION_ENTER);
    soldier->Order_Destination(apc->Target_Number());
    // Going into the hold takes the soldier off the map, which is what In_Limbo reports. The limit
    // of 1500 frames keeps a soldier that never arrives from hanging the test.
    for (int i = 0; i < 1500 && !soldier->In_Limbo(); ++i) Runner_Frame();
    EXPECT_TRUE(soldier->In_Limbo());
    EXPECT_EQ(apc->Cargo.How_Many(), 1);
    EXPECT_EQ(apc->Cargo.First(), soldier);
    // The door shuts behind it and the transport is free again.
    for (int i = 0; i < 100; ++i) Runner_Frame();
    EXPECT_TRUE(apc->Door.Is_Closed());
    EXPECT_FALSE(apc->In_Radio_Contact());
    EXPECT_FALSE(apc->Is_Tethered());
}

}  // namespace

namespace {

// The player's medium tank in a row with a weak enemy flame tank and light tank.
class TankBattleTest : public ScenarioDirTest {
protected:
    static constexpr int ROW = 30 * 64;

    // Places the three tanks in columns 30, 32 and 33 of row 30, with the player's line either
    // ahead of the enemies' or after them. The enemies sleep at 8/256 of their strength, a
    // thirty-second part, so a few hits settle the fight. The order of the lines sets the order in
    // which the vehicles are made.
    void Battle(bool player_first)
    {
        MapGrid grid;
        Dir.Write("SCM01EA.BIN", grid.Bytes());
        ScenarioText text;
        text.Section("Basic").Key("Player", "GoodGuy");
        text.Section("MAP").Key("X", 2).Key("Y", 3).Key("Width", 60).Key("Height", 58);
        const std::string player = "GoodGuy,MTNK,256," + std::to_string(ROW + 30) + ",64,Guard,None";
        const std::string flame = "BadGuy,FTNK,8," + std::to_string(ROW + 32) + ",192,Sleep,None";
        const std::string light = "BadGuy,LTNK,8," + std::to_string(ROW + 33) + ",192,Sleep,None";
        text.Section("UNITS");
        if (player_first) text.Key("000", player);
        text.Key("001", flame).Key("002", light);
        if (!player_first) text.Key("003", player);
        Start(text);
    }
};

// Which line comes first must not decide whether the tanks fight; the
// flame tank's own blast ends its neighbour while the shell that killed it
// still holds both.
TEST_F(TankBattleTest, TheTanksFightWhicheverLineComesFirst)
{
    for (const bool player_first : {true, false}) {
        SCOPED_TRACE(player_first);
        Battle(player_first);
        ASSERT_EQ(Units.Count(), 3);
        for (int frame = 0; frame < 600 && Units.Count() > 1; ++frame) Runner_Frame();
        ASSERT_EQ(Units.Count(), 1);
        EXPECT_TRUE(Units[0]->Is_Type(UNIT_MTNK));
        // The next round loads a new scenario in the same test, so the world is left here as
        // TearDown would leave it.
        Unit::Init();
        runnertest::Leave_World();
    }
}


// An open map of the test's own [UNITS] and [STRUCTURES] lines.
class BattleRunnerTest : public ScenarioDirTest {
protected:
    // Keys count up from 0 in each section, and either list may be empty. The playable area is
    // columns and rows 1 to 62, wider than in the other fixtures.
    void Start_With(const std::vector<std::string>& units, const std::vector<std::string>& structures)
    {
        MapGrid grid;
        Dir.Write("SCM01EA.BIN", grid.Bytes());
        ScenarioText text;
        text.Section("Basic").Key("Player", "GoodGuy");
        text.Section("MAP").Key("X", 1).Key("Y", 1).Key("Width", 62).Key("Height", 62);
        text.Section("UNITS");
        for (size_t i = 0; i < units.size(); ++i) text.Key(std::to_string(i), units[i]);
        text.Section("STRUCTURES");
        for (size_t i = 0; i < structures.size(); ++i) text.Key(std::to_string(i), structures[i]);
        Start(text);
    }
    static Unit* First_Unit(HouseTypeId owner, int type)
    {
        for (int32_t i = 0; i < Units.Count(); ++i) {
            if (Units[i]->Owner() == owner && Units[i]->Is_Type(type)) return Units[i];
        }
        return nullptr;
    }
};

TEST_F(BattleRunnerTest, AHarvesterOnAreaGuardGoesBackToHarvesting)
{
    Start_With({"GoodGuy,HARV,256,2080,0,Area Guard,None"}, {});
    Unit* harvester = First_Unit(HOUSE_GOODGUY, UNIT_HARV);
    ASSERT_NE(harvester, nullptr);
    EXPECT_EQ(harvester->Current_Mission(), MISSION_GUARD_AREA);
    // Stops at the first frame on which the mission changes, so the check below sees the mission
    // that directly followed area guard.
    for (int frame = 0; frame < 30 && harvester->Current_Mission() == MISSION_GUARD_AREA; ++frame) Runner_Frame();
    EXPECT_EQ(harvester->Current_Mission(), MISSION_HARVEST);
}

TEST_F(BattleRunnerTest, AHitHarvesterOfTheComputerCallsItsTanksToTheRescue)
{
    // The tanks stand far beyond their own sight of the attacker.
    Start_With({"GoodGuy,HTNK,256,1300,0,Sleep,None", "BadGuy,HARV,256,1303,0,Sleep,None",
                "BadGuy,LTNK,256,2900,0,Guard,None", "BadGuy,LTNK,256,2910,0,Guard,None",
                "BadGuy,LTNK,256,2920,0,Guard,None"},
               {});
    Unit* attacker = First_Unit(HOUSE_GOODGUY, UNIT_HTNK);
    Unit* harvester = First_Unit(HOUSE_BADGUY, UNIT_HARV);
    ASSERT_NE(attacker, nullptr);
    ASSERT_NE(harvester, nullptr);
    attacker->Order_Target(harvester->Target_Number());
    attacker->Order_Mission(MISSION_ATTACK);
    // The attacker is in row 20, three columns west of the harvester, and the light tanks are in
    // row 45. A tank counts as a rescuer once its own fire target is the attacker, so closeness
    // alone does not pass the test.
    int rescuers = 0;
    for (int frame = 0; frame < 600 && rescuers == 0; ++frame) {
        Runner_Frame();
        for (int32_t i = 0; i < Units.Count(); ++i) {
            if (Units[i]->Is_Type(UNIT_LTNK) && Units[i]->FireTarget == attacker->Target_Number()) ++rescuers;
        }
    }
    EXPECT_GT(rescuers, 0);
}

TEST_F(BattleRunnerTest, ADefenceShowsItsMuzzleFlashOnItself)
{
    Start_With({"GoodGuy,HTNK,256,1300,0,Sleep,None"}, {"BadGuy,GUN,256,1296,0,None"});
    ASSERT_EQ(Buildings.Count(), 1);
    const Building* gun = Buildings[0];
    bool flashed = false;
    for (int frame = 0; frame < 300 && !flashed; ++frame) {
        Runner_Frame();
        // An animation may stand in the heap for a few frames only, so the heap is searched after
        // every frame and one match is remembered. What counts is that the animation is attached
        // to the gun itself.
        for (int32_t i = 0; i < Anims.Count(); ++i) flashed |= Anims[i]->Object == gun;
    }
    EXPECT_TRUE(flashed);
}

}  // namespace
