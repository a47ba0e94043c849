// Infantry read from [INFANTRY] and run headless by the runner with real
// buildings and vehicles: walking corridors, capture, sabotage, davezozo,
// crews and survivors, and the same run twice.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "code/interface/mouse.h"
#include "code/shell/effects.h"
#include "code/shell/pending.h"
#include "code/world/building.h"
#include "code/world/house.h"
#include "code/world/infantry.h"
#include "code/world/unit.h"
#include "code/shell/options.h"
#include "library/globals.h"
#include "tests/code/world/runner_fixture.h"
#include "tests/support/tempdir.h"
#include "tools/infantry_scenario.h"
#include "tools/simrun/runner.h"

namespace {

using namespace infantry_scene;

// Runs two small scenarios through the headless runner and checks what infantry do over many
// frames of a live game. SetUp writes the scenario files into a working directory and starts the
// runner; a test then loads one, finds its actors by cell, gives an order and steps frames until a
// condition holds. The heaps and the map are global, so lookups come after Load, and pointers
// taken from one world must not be used after the next Load.
class InfantryRunnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.Entered());
        for (const auto& [name, scenario] : {std::pair{"SCI01EA", Infantry_Specials_Scenario()},
                                             std::pair{"SCI02EA", Infantry_Battle_Scenario()}}) {
            Dir.Write(std::string(name) + ".INI", scenario.Text);
            Dir.Write(std::string(name) + ".BIN", scenario.Map);
        }
        Runner_Start_Up();
    }
    void TearDown() override
    {
        runnertest::Leave_World();
    }

    void Load(const char* name, uint32_t seed = 3)
    {
        RunnerOptions options;
        options.Seed = seed;
        std::string error;
        ASSERT_TRUE(Runner_Load(name, options, error)) << error;
    }
    // Goes by where soldiers are now and returns the first in heap order, so an actor is looked up
    // before it moves and its pointer kept. A null result means nobody stands in the cell.
    static InfantryObject* At(int cell)
    {
        for (int32_t i = 0; i < Infantry.Count(); ++i) {
            if (Coord_Cell(Infantry[i]->Coord) == cell) return Infantry[i];
        }
        return nullptr;
    }
    // Matches the cell of the building's own Coord, not the other cells it may cover.
    static Building* Building_At(int cell)
    {
        for (int32_t i = 0; i < Buildings.Count(); ++i) {
            if (Coord_Cell(Buildings[i]->Coord) == cell) return Buildings[i];
        }
        return nullptr;
    }
    // What a player's order does when its event is carried out.
    static void Order(TechnoObject* object, MissionType mission, Target target, Target destination)
    {
        // The tests here pass no fire target, so a soldier that gets one while under way has
        // picked it itself.
        object->Order_Mission(mission);
        object->Order_Target(target);
        object->Order_Destination(destination);
    }
    // Frames until the condition holds, at most limit; -1 when it never did.
    template <class Until>
    static int Run_Until(int limit, Until until)
    {
        // The condition is tested before each frame, so 0 means it held already and no frame ran.
        // After the last frame it is tested once more, which can return limit itself. Conditions
        // may also record what they see, as they run once a frame.
        for (int frame = 0; frame < limit; ++frame) {
            if (until()) return frame;
            Runner_Frame();
        }
        return until() ? limit : -1;
    }

    testsupport::WorkingDir Dir;
};

TEST_F(InfantryRunnerTest, GoodLinesArePlacedOnTheirSpotsAndBadOnesSkipped)
{
    Load("SCI01EA");
    EXPECT_EQ(Infantry.Count(), GOOD_LINES);
    InfantryObject* walker = At(NORTH_WALKER);
    ASSERT_NE(walker, nullptr);
    EXPECT_EQ(walker->Coord, Cell_Coord(NORTH_WALKER));
    EXPECT_EQ(walker->BodyFacing.Current, 64);
    ASSERT_NE(At(BLOCKERS[0]), nullptr);
    EXPECT_EQ(At(BLOCKERS[0])->Strength, 13);  // a quarter of 50, rounded
    EXPECT_EQ(At(BLOCKERS[0])->Mission, MISSION_SLEEP);
}

TEST_F(InfantryRunnerTest, ASoldierWalksTheFreeCorridorAndNeverIntoAWall)
{
    Load("SCI01EA");
    InfantryObject* walker = At(NORTH_WALKER);
    ASSERT_NE(walker, nullptr);
    // The wall and the cell just north of the corridor both answer 5, so the two rows of the
    // corridor are the way through.
    EXPECT_EQ(walker->Cell_Entry_Check(WALL, 0), 5);
    EXPECT_EQ(walker->Cell_Entry_Check(Cell(20, NORTH_ROW - 1), 0), 5);
    Order(walker, MISSION_MOVE, TARGET_NONE, As_Target(NORTH_GOAL));
    bool strayed = false;
    const int frames = Run_Until(3000, [&] {
        const int cell = Coord_Cell(walker->Coord);
        // A cell number is y * 64 + x: cell 1300 is x 20, y 20. Rows are checked between the
        // corridor's ends alone, as the soldier may take any row outside them.
        const int x = cell & 63, y = cell >> 6;
        if (x >= CORRIDOR_WEST && x <= CORRIDOR_EAST && y != NORTH_ROW && y != NORTH_ROW + 1) strayed = true;
        // The soldier's position falls in the goal cell before it has stopped, and the destination
        // checked below is settled on arrival, so the wait includes standing still.
        return cell == NORTH_GOAL && !walker->Is_Moving();
    });
    EXPECT_GE(frames, 0);
    EXPECT_FALSE(strayed);
    EXPECT_EQ(walker->Destination, TARGET_NONE);
}

TEST_F(InfantryRunnerTest, EnemiesHoldingTheCorridorAreAttackedOnTheWay)
{
    Load("SCI01EA");
    InfantryObject* walker = At(SOUTH_WALKER);
    ASSERT_NE(walker, nullptr);
    // The numbers are taken while both blockers stand in their cells; later At may find neither,
    // but comparing numbers needs no living object.
    const Target blockers[2] = {At(BLOCKERS[0])->Target_Number(), At(BLOCKERS[1])->Target_Number()};
    Order(walker, MISSION_MOVE, TARGET_NONE, As_Target(SOUTH_GOAL));
    bool attacked = false;
    const int frames = Run_Until(4000, [&] {
        // Latched, because the fire target may have changed again by the time the goal is reached.
        if (walker->FireTarget == blockers[0] || walker->FireTarget == blockers[1]) attacked = true;
        return Coord_Cell(walker->Coord) == SOUTH_GOAL;
    });
    EXPECT_TRUE(attacked);
    EXPECT_GE(frames, 0);
    // At least one of them fell to clear the way.
    EXPECT_TRUE(At(BLOCKERS[0]) == nullptr || At(BLOCKERS[1]) == nullptr);
}

TEST_F(InfantryRunnerTest, AnEngineerCapturesTheRefinery)
{
    Load("SCI01EA");
    InfantryObject* engineer = At(ENGINEER);
    Building* refinery = Building_At(REFINERY);
    ASSERT_NE(engineer, nullptr);
    ASSERT_NE(refinery, nullptr);
    EXPECT_EQ(engineer->Action_For(refinery), ActionType(9));
    // The building to capture is given as the destination, not as the fire target.
    Order(engineer, MISSION_CAPTURE, TARGET_NONE, refinery->Target_Number());
    const int frames = Run_Until(2000, [&] { return refinery->Owner() == HOUSE_GOODGUY; });
    EXPECT_GE(frames, 0);
    // One fewer also shows that nobody else was lost in the meantime.
    EXPECT_EQ(Infantry.Count(), GOOD_LINES - 1);  // the engineer went in
}

TEST_F(InfantryRunnerTest, ACommandosChargeGoesOffTwentyFramesAfterArrival)
{
    Load("SCI01EA");
    InfantryObject* commando = At(COMMANDO);
    Building* plant = Building_At(POWER_PLANT);
    ASSERT_NE(commando, nullptr);
    ASSERT_NE(plant, nullptr);
    EXPECT_EQ(commando->Action_For(plant), ActionType(15));
    // The global keeps its value between runs, so it is reset to tell this explosion from an
    // earlier one.
    SabotagedType = -1;
    Order(commando, MISSION_SABOTAGE, TARGET_NONE, plant->Target_Number());
    // Run_Until returns as soon as the flag is seen, without running another frame, so the
    // countdown below starts from the frame that planted the charge.
    ASSERT_GE(Run_Until(2000, [&] { return plant->Has_Flag(Building::CHARGE_PLANTED); }), 0);
    EXPECT_EQ(plant->WhomToRepay, commando->Target_Number());
    // Off it runs.
    EXPECT_NE(commando->Destination, plant->Target_Number());
    // After 19 frames the plant must still have strength; the next two frames cover the 20th and
    // the one after it.
    for (int i = 0; i < 19; ++i) Runner_Frame();
    EXPECT_GT(plant->Strength, 0);
    Runner_Frame();
    Runner_Frame();
    EXPECT_EQ(SabotagedType, int(STRUCT_NUKE));
    // The plant may already have left the game or may still be there with no strength left; either
    // counts as destroyed.
    EXPECT_TRUE(!plant->Is_Active() || plant->Strength == 0);
}

TEST_F(InfantryRunnerTest, DavezozoHurtsARiflemanButNotTheChemicalSoldier)
{
    Load("SCI01EA");
    ASSERT_EQ(MapScreen[DAVEZOZO].Land, LAND_DAVEZOZO);
    for (int from : {RIFLE_BY_DAVEZOZO, CHEM_BY_DAVEZOZO}) {
        InfantryObject* soldier = At(from);
        ASSERT_NE(soldier, nullptr);
        // Damage is measured against the strength before the walk, so the test does not depend on
        // what the scenario gave the soldier.
        const int whole = soldier->Strength;
        Order(soldier, MISSION_MOVE, TARGET_NONE, As_Target(DAVEZOZO));
        ASSERT_GE(Run_Until(1000, [&] { return Coord_Cell(soldier->Coord) == DAVEZOZO && !soldier->Is_Moving(); }), 0);
        const bool chemical = soldier->Class->TypeId == INFANTRY_E5;
        EXPECT_EQ(soldier->Strength, chemical ? whole : whole - 2) << from;
        // The soldier is let settle into guard before it is sent back. Walking back also clears
        // the cell before the second soldier is ordered in.
        ASSERT_GE(Run_Until(100, [&] { return soldier->Mission == MISSION_GUARD; }), 0);
        Order(soldier, MISSION_MOVE, TARGET_NONE, As_Target(from));
        ASSERT_GE(Run_Until(1000, [&] { return Coord_Cell(soldier->Coord) == from && !soldier->Is_Moving(); }), 0);
    }
}

TEST_F(InfantryRunnerTest, AWreckedJeepAndARuinedBarracksLetOutInfantry)
{
    int crews = 0, survivors = 0;
    // Whether anyone gets out is a matter of chance, so the scene is loaded afresh with twelve
    // fixed seeds and the totals are judged at the end.
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        Load("SCI01EA", seed);
        const int before = Infantry.Count();
        TechnoObject* jeep = static_cast<TechnoObject*>(MapScreen[JEEP].Unit_Here());
        ASSERT_NE(jeep, nullptr);
        // Absorb_Damage takes the amount by reference, so it needs a variable, set anew for the
        // building.
        int32_t damage = 1000;
        jeep->Absorb_Damage(damage, 0, 0, nullptr);
        for (int i = 0; i < 5; ++i) Runner_Frame();
        // Newcomers are taken to be at the end of the heap, so those from the old count onwards
        // are the crew.
        for (int32_t i = before; i < Infantry.Count(); ++i) {
            InfantryObject* crew = Infantry[i];
            EXPECT_EQ(crew->Class->TypeId, INFANTRY_E1);
            EXPECT_EQ(crew->Owner(), HOUSE_BADGUY);
            EXPECT_GE(crew->Strength, 5);
            EXPECT_LE(crew->Strength, 25);
            ++crews;
        }
        const int middle = Infantry.Count();
        Building* hand = Building_At(SURVIVORS_BUILDING);
        ASSERT_NE(hand, nullptr);
        damage = 5000;
        hand->Absorb_Damage(damage, 0, 0, nullptr);
        // Counted after the hit, so the wait lasts until a building leaves the heap, which gives
        // survivors time to come out.
        const int32_t buildings = Buildings.Count();
        Run_Until(300, [&] { return Buildings.Count() < buildings; });
        for (int32_t i = middle; i < Infantry.Count(); ++i) {
            EXPECT_EQ(Infantry[i]->Owner(), HOUSE_BADGUY);
            EXPECT_FALSE(Infantry[i]->In_Limbo());
            ++survivors;
        }
    }
    // Each comes out one time in two or three.
    EXPECT_GT(crews, 0);
    // Fewer than twelve from twelve wrecks means at least one jeep let nobody out.
    EXPECT_LT(crews, 12);
    EXPECT_GT(survivors, 0);
}

TEST_F(InfantryRunnerTest, EveryTypeFightsTheSameTwiceWhateverThisMachineHearsOrSelects)
{
    // Plays one battle from the same seed, with or without local activity, and returns the
    // checksums and the number left. Sounds, voices and selection belong to one machine, so they
    // must not change the game's course; if they did, the sums would part.
    const auto run = [&](bool local) {
        Load("SCI02EA", 11);
        EXPECT_EQ(Infantry.Count(), 40);
        if (local) {
            SoundWatchers.Effect_Asked = [](int, Coord, int) {};
        }
        std::vector<uint32_t> sums;
        for (int frame = 0; frame < 5000; ++frame) {
            Runner_Frame();
            if (local && frame % 7 == 0) {
                for (int32_t i = 0; i < Infantry.Count(); ++i) {
                    InfantryObject* soldier = Infantry[i];
                    soldier->Voice_Select();
                    soldier->Voice_Move();
                    // A soldier selected in the fog grows its overlap into sight and
                    // is discovered the sooner: only those already seen are picked.
                    if (i % 4 == frame % 4 && soldier->Is_Discovered_By_Player()) {
                        soldier->Select();
                    } else {
                        soldier->Unselect();
                    }
                }
            }
            // Taken after the local activity of the same frame. Frames 0 to 4950 give 100 sums,
            // and the closing one makes 101.
            if (frame % 50 == 0) sums.push_back(Runner_Checksum());
        }
        Clear_Selection();
        sums.push_back(Runner_Checksum());
        // The watchers are global, so the listener is removed before anything else runs.
        SoundWatchers = SoundWatch{};
        return std::make_pair(sums, Infantry.Count());
    };
    const auto first = run(false);
    // Without losses the battle might have been idle, and two equal runs would prove little.
    EXPECT_LT(first.second, 40);  // they fought
    const auto second = run(true);
    EXPECT_EQ(first, second);
}

}  // namespace
