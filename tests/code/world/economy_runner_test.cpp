// A house's economy run headless by the runner on scenarios the tests write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code/shell/globals.h"
#include "code/world/aircraft.h"
#include "code/world/building.h"
#include "code/world/factory.h"
#include "code/world/house.h"
#include "code/world/infantry.h"
#include "code/world/logic.h"
#include "code/world/target.h"
#include "code/world/teamtype.h"
#include "code/world/unit.h"
#include "code/world/unittype.h"
#include "tests/code/world/map_fixture.h"
#include "tests/code/world/runner_fixture.h"
#include "tests/support/tempdir.h"
#include "tools/house_writer.h"
#include "tools/map_writer.h"
#include "tools/script_writer.h"
#include "tools/simrun/runner.h"

namespace {

// Scenario text wants the cell as a decimal number: Cell(10, 10) gives "650". The same string
// serves as a value for objects and as a key for overlays.
std::string Cell(int x, int y)
{
    return std::to_string(y * 64 + x);
}

// A one-team squad of the house that production starts at once and the
// autocreate trigger forms: the house's factories have a job to do.
void Add_Autocreated_Squad(ScenarioText& text, const char* house, const char* type, int count)
{
    TeamTypeLine squad;
    squad.Name = "squad";
    squad.House = house;
    squad.Autocreate = 1;
    squad.MaxAllowed = 1;
    squad.Classes = {{type, count}};
    squad.Missions = {{"Guard", 10}};
    Add_Team_Types(text, {squad});
    // The production trigger has time 1 and the autocreate trigger time 2, so building is switched
    // on before the team is called for.
    Add_Triggers(text, {{"make", "Time", "Production", 1, house, "None", "0"},
                        {"auto", "Time", "Autocreate", 2, house, "None", "0"}});
}

class EconomyRunnerTest : public ::testing::Test {
protected:
    // The empty map is written once and serves each game of a test; Load rewrites just the
    // scenario text.
    void SetUp() override
    {
        ASSERT_TRUE(Dir.Entered());
        Dir.Write("SCG05EA.BIN", MapGrid().Bytes());
        Start_Up();
    }
    void TearDown() override { runnertest::Leave_World(); }

    // Also between the games of one test: leaving a world clears the rules.
    void Start_Up()
    {
        maptest::Clear_Type_Rules();
        Rules.Install();
        Runner_Start_Up();
    }
    // Pointers to units, buildings or houses belong to the world being left, so they must be
    // fetched again after the next Load. Tests that loop call this after their last game too, and
    // TearDown then leaves a world that was started but not loaded.
    void Next_Game()
    {
        runnertest::Leave_World();
        Start_Up();
    }

    // Adds the MAP section to the caller's text and writes the file, so a test has to finish its
    // own sections first. Width and height 62 from cell 1 leave a border one cell wide around the
    // 64 x 64 grid.
    void Load(ScenarioText& text, uint8_t network, uint32_t special = 0)
    {
        text.Section("MAP").Key("X", 1).Key("Y", 1).Key("Width", 62).Key("Height", 62);
        Dir.Write("SCG05EA.INI", text.Text());
        RunnerOptions options;
        options.Seed = 3;
        options.Network = network;
        options.Special = special;
        std::string error;
        ASSERT_TRUE(Runner_Load("SCG05EA", options, error)) << error;
    }

    testsupport::WorkingDir Dir;
    maptest::TypeRules Rules;
};

// Loads docked in a row, counted as the refinery takes its harvester in.
int Loads_Delivered(Building* refinery, Unit* harvester, int frames)
{
    int loads = 0;
    bool held = false;
    for (int i = 0; i < frames; ++i) {
        Runner_Frame();
        const bool now = refinery->Cargo.First() == harvester;
        // Counts the change from outside to inside, not the frames spent there: a harvester held
        // for 50 frames is one load. One already inside on the first frame counts as well.
        if (now && !held) ++loads;
        held = now;
    }
    return loads;
}

// A single-player game: the refinery and harvester of a human house and of a
// computer house, each the only ones of their kind on the map.
TEST_F(EconomyRunnerTest, HarvesterDeliversLoadAfterLoadForHumanAndComputer)
{
    // The base belongs to GoodGuy in both games. Naming BadGuy as the player is what hands that
    // same base to the computer.
    for (const char* player : {"GoodGuy", "BadGuy"}) {
        SCOPED_TRACE(player);
        ScenarioText text;
        text.Section("Basic").Key("Player", player);
        HouseSection keys;
        keys.Credits = 10;
        Add_House_Sections(text, keys);
        text.Section("STRUCTURES")
            .Key("0", "GoodGuy,FACT,256," + Cell(10, 10) + ",0,None")
            .Key("1", "GoodGuy,PROC,256," + Cell(14, 10) + ",0,None")
            .Key("2", "GoodGuy,SILO,256," + Cell(18, 10) + ",0,None");
        text.Section("OVERLAY");
        // A patch of 6 x 4 cells, columns 10 to 15 and rows 20 to 23. The harvester starts at
        // column 12 in the row directly above it.
        for (int y = 20; y < 24; ++y) {
            for (int x = 10; x < 16; ++x) text.Key(Cell(x, y), "TI1");
        }
        text.Section("UNITS").Key("0", "GoodGuy,HARV,256," + Cell(12, 19) + ",0,Harvest,None");
        Load(text, 0);
        ASSERT_EQ(Units.Count(), 1);
        // Objects are found by their position in the scenario section: entry "1" is the refinery.
        Building* refinery = Buildings[1];
        Unit* harvester = Units[0];
        House* good = harvester->House;
        EXPECT_EQ(good->Is_Human(), std::string(player) == "GoodGuy");
        const int32_t money = good->Total_Money();
        // Money is noted before any frame runs, so the final comparison covers the deliveries made
        // in these 9000 frames.
        EXPECT_GE(Loads_Delivered(refinery, harvester, 9000), 3);
        EXPECT_GT(good->Total_Money(), money);
        Next_Game();
    }
}

// Each barracks lets its soldiers out onto the map: the human's one order,
// and the computer's for the team it wants filled.
TEST_F(EconomyRunnerTest, BarracksLetSoldiersOutForHumanAndComputer)
{
    for (const char* barracks : {"HAND", "PYLE"}) {
        for (const char* player : {"GoodGuy", "BadGuy"}) {
            SCOPED_TRACE(std::string(barracks) + " " + player);
            ScenarioText text;
            text.Section("Basic").Key("Player", player);
            HouseSection keys;
            keys.Credits = 50;
            Add_House_Sections(text, keys);
            text.Section("STRUCTURES")
                .Key("0", "GoodGuy,FACT,256," + Cell(10, 10) + ",0,None")
                .Key("1", "GoodGuy,NUKE,256," + Cell(14, 10) + ",0,None")
                .Key("2", std::string("GoodGuy,") + barracks + ",256," + Cell(18, 10) + ",0,None");
            // The squad is written for both players, but its three soldiers are what drives the
            // computer's barracks. The human house builds from the explicit order below, hence the
            // different counts expected at the end.
            Add_Autocreated_Squad(text, "GoodGuy", "E1", 3);
            Load(text, 0);
            House* house = Buildings[0]->House;
            const Building* builder = Buildings[2];
            const bool human = house->Is_Human();
            // As the sidebar asks once the soldier is done.
            if (human) {
                EXPECT_EQ(house->Begin_Build(2, 0), 0);
            }
            // Taken after the order but before the first frame, so the cost must be drawn while
            // the frames run, or the last check fails.
            const int32_t money = house->Total_Money();
            for (int i = 0; i < 3000; ++i) {
                Runner_Frame();
                // Asked on each frame with the result ignored, because the test does not know when
                // the soldier will be done. The first argument matches the one given to
                // Begin_Build.
                if (human) house->Place_Produced_Object(2, -1);
            }
            int out = 0;
            for (int32_t i = 0; i < Infantry.Count(); ++i) {
                const InfantryObject* soldier = Infantry[i];
                // A soldier in limbo exists but is not on the map, so he does not count as let
                // out.
                if (soldier->In_Limbo()) continue;
                ++out;
                EXPECT_NE(MapScreen[Coord_Cell(soldier->Coord)].Building_Here(), builder) << "walked clear of its door";
            }
            if (human) {
                // Exactly one: the repeated placing requests must not produce a second soldier
                // from the single order.
                EXPECT_EQ(out, 1);
            } else {
                EXPECT_GE(out, 3) << "the team's soldiers at least";
            }
            EXPECT_LT(house->Total_Money(), money) << "paid for, not refunded";
            Next_Game();
        }
    }
}

// A computer base buying tanks at its airstrip; the strip's ring of exits
// walled in when asked.
ScenarioText Airfield_Scenario(bool drop_zone, bool walled)
{
    // BadGuy owns the base and is run by the computer, because the player is GoodGuy, whose one
    // building stands far off at (40, 40).
    ScenarioText text;
    text.Section("Basic").Key("Player", "GoodGuy");
    HouseSection keys;
    keys.Credits = 50;
    Add_House_Sections(text, keys);
    text.Section("STRUCTURES")
        .Key("0", "BadGuy,FACT,256," + Cell(10, 10) + ",0,None")
        .Key("1", "BadGuy,NUKE,256," + Cell(14, 10) + ",0,None")
        .Key("2", "BadGuy,NUKE,256," + Cell(14, 14) + ",0,None")
        .Key("3", "BadGuy,AFLD,256," + Cell(18, 10) + ",0,None")
        .Key("4", "GoodGuy,FACT,256," + Cell(40, 40) + ",0,None");
    if (walled) {
        int key = 10;
        // These 16 offsets from the strip's top left cell (18, 10) enclose an area of 4 x 2 cells:
        // -65 is (17, 9) and 132 is (22, 12). Moving the strip in the section above means changing
        // the base cell here too.
        for (int offset : {-65, -1, 63, 127, -64, 128, -63, 129, -62, 130, -61, 131, -60, 4, 68, 132}) {
            // Keys start at 10 to stay clear of entries 0 to 4, which the tests also use as
            // indexes into Buildings.
            text.Key(std::to_string(key++), "BadGuy,SBAG,256," + std::to_string(18 + 10 * 64 + offset) + ",0,None");
        }
    }
    Add_Autocreated_Squad(text, "BadGuy", "LTNK", 2);
    if (drop_zone) Add_Waypoints(text, {{27, 30 * 64 + 30}});
    return text;
}

// No delivery's team type outlives its team.
int Orphan_Team_Types()
{
    int orphans = 0;
    for (int32_t i = 0; i < TeamTypes.Count(); ++i) {
        // A type named TEMP with no live team left is counted as a leftover. Types of other names,
        // such as the scenario's own squad, are ignored.
        if (std::string(TeamTypes[i]->Name()) == "TEMP" && TeamTypes[i]->Live_Count() == 0) ++orphans;
    }
    return orphans;
}

TEST_F(EconomyRunnerTest, AirstripsTankComesByCargoPlaneWithOrWithoutADropZone)
{
    for (bool drop_zone : {false, true}) {
        SCOPED_TRACE(drop_zone);
        ScenarioText text = Airfield_Scenario(drop_zone, false);
        Load(text, 0);
        const Building* strip = Buildings[3];
        bool landed = false;
        bool out = false;
        int frame = 0;
        // Stops early once a tank is out and no aircraft remains. Needing the tank first keeps the
        // loop from ending before the first plane has appeared.
        for (; frame < 6000 && !(out && Aircraft.Count() == 0); ++frame) {
            Runner_Frame();
            for (int32_t a = 0; a < Aircraft.Count(); ++a) {
                // Checked on each frame and latched, since the plane is near the dock for just
                // part of its flight. 256 is the length of one cell.
                landed |= Aircraft[a]->Class->TypeId == AIRCRAFT_CARGO &&
                          Distance(Aircraft[a]->Coord, strip->Dock_Point()) < 256;
            }
            for (int32_t u = 0; u < Units.Count(); ++u) {
                // The scenario places no units of its own, so one that is out of limbo within four
                // cells of the strip is a delivered tank.
                out |= !Units[u]->In_Limbo() && Distance(Units[u]->Coord, strip->Body_Centre()) < 4 * 256;
            }
        }
        EXPECT_TRUE(landed) << "the plane came down on the strip";
        EXPECT_TRUE(out) << "and the tank drove off it";
        EXPECT_EQ(Aircraft.Count(), 0) << "the plane went home, frame " << frame;
        EXPECT_EQ(Orphan_Team_Types(), 0);
        Next_Game();
    }
}

TEST_F(EconomyRunnerTest, TankThatCannotLeaveTheStripIsFlownHomeAndRefunded)
{
    ScenarioText text = Airfield_Scenario(true, true);
    Load(text, 0);
    House* bad = Buildings[0]->House;
    int flights = 0;
    int32_t low = bad->Total_Money();
    for (int frame = 0; frame < 4000; ++frame) {
        const int32_t before = Aircraft.Count();
        Runner_Frame();
        // A rise in the number of aircraft within one frame counts as a flight; two planes
        // appearing in the same frame would count once.
        if (Aircraft.Count() > before) ++flights;
        if (bad->Total_Money() < low) low = bad->Total_Money();
    }
    // Without a flight the next check would pass for the wrong reason: no tank would have been
    // sent at all.
    EXPECT_GT(flights, 0);
    for (int32_t u = 0; u < Units.Count(); ++u) EXPECT_TRUE(Units[u]->In_Limbo()) << "no tank got out";
    // Only what is being paid for now is spent; every tank flown home came back as money.
    EXPECT_GE(bad->Total_Money() + UnitType::Type_Record(UNIT_LTNK)->Cost * 2, 5000);
    EXPECT_EQ(Orphan_Team_Types(), 0);
}

// The special mode plays the side the front end chose; a plain game the
// scenario's own house.
TEST_F(EconomyRunnerTest, SpecialModePlaysTheChosenSide)
{
    const HouseTypeId chosen = ChosenHouse;
    // The choice has to differ from the scenario's player, otherwise both modes would give the
    // same side. It is a global, so the old value is put back at the end.
    ChosenHouse = HOUSE_BADGUY;
    for (const uint32_t special : {0u, 1u << 24}) {
        SCOPED_TRACE(special);
        ScenarioText text;
        text.Section("Basic").Key("Player", "GoodGuy");
        Add_House_Sections(text, HouseSection{});
        Load(text, 0, special);
        ASSERT_NE(PlayerHouse, nullptr);
        EXPECT_EQ(PlayerHouse->Class_Id(), HOUSE_GOODGUY);
        // The special bit changes the side the house acts as, not the house itself: Class_Id stays
        // GoodGuy in both games.
        EXPECT_EQ(PlayerHouse->ActLike, special ? HOUSE_BADGUY : HOUSE_GOODGUY);
        Next_Game();
    }
    ChosenHouse = chosen;
}

// Asked for the economy, a raider sees only the harvester and the buildings
// that store; with neither left it finds nothing.
TEST_F(EconomyRunnerTest, EconomyThreatsAreHarvestersAndStores)
{
    ScenarioText text;
    text.Section("Basic").Key("Player", "GoodGuy");
    Add_House_Sections(text, HouseSection{});
    text.Section("STRUCTURES")
        .Key("0", "GoodGuy,NUKE,256," + Cell(20, 20) + ",0,None")
        .Key("1", "GoodGuy,PROC,256," + Cell(24, 20) + ",0,None")
        .Key("2", "GoodGuy,SILO,256," + Cell(20, 24) + ",0,None");
    // The light tank stands right beside the raider, nearer than the harvester, so a search that
    // ignored the economy flag would have an easy wrong pick. No frames are run, so the positions
    // stay as written.
    text.Section("UNITS")
        .Key("0", "BadGuy,MTNK,256," + Cell(22, 27) + ",0,Sleep,None")
        .Key("1", "GoodGuy,HARV,256," + Cell(26, 26) + ",0,Sleep,None")
        .Key("2", "GoodGuy,LTNK,256," + Cell(23, 27) + ",0,Sleep,None");
    Load(text, 2);
    Unit* raider = Units[0];
    // Vehicles and buildings are both asked for, which leaves it to the economy flag to rule out
    // the tank and the power plant.
    const auto economy = [&] { return raider->Pick_Best_Threat(THREAT_ECONOMY | THREAT_VEHICLES | THREAT_BUILDINGS); };
    // Three rounds for three valid targets: harvester, refinery and silo. The order is left open;
    // each pick is lifted off the map so that the next search has to find another.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const Target picked = economy();
        GameObject* target = Target_To_Object(picked);
        ASSERT_NE(target, nullptr);
        const bool harvester = target == Units[1];
        // The kind is tested first because the cast to Building holds only for structures; the
        // harvester stops at the left side of the condition.
        const bool store =
            target->Kind_Of() == ClassKind::Structure && static_cast<Building*>(target)->Class->Storage > 0;
        EXPECT_TRUE(harvester || store);
        // The pick gone, the next one is looked for.
        target->Lift_Off_Map();
    }
    EXPECT_EQ(economy(), TARGET_NONE) << "the power plant and the tank are no economy";
}

}  // namespace
