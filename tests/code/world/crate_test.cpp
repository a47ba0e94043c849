// Crates picked up in a scenario the runner loads: every bonus reaches the
// houses, the animations, the vehicle and infantry types and the blasts.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "code/world/anim.h"
#include "code/world/cell.h"
#include "code/world/crate.h"
#include "code/world/house.h"
#include "code/world/infantry.h"
#include "code/world/logic.h"
#include "code/world/overlay.h"
#include "code/world/unit.h"
#include "tests/code/world/map_fixture.h"
#include "tests/code/world/runner_fixture.h"
#include "tests/support/tempdir.h"
#include "tools/map_writer.h"
#include "tools/simrun/runner.h"

namespace {

// Cell numbers are row x 64 + column. The tank starts four cells west of the crate and never
// drives there, since the tests hand the collector straight to Collect_Crate and run no frames.
constexpr CellIndex CRATE_CELL = 30 * 64 + 30;
constexpr CellIndex TANK_CELL = 30 * 64 + 26;
constexpr CellIndex ENEMY_CELL = 20 * 64 + 10;

class CrateTest : public ::testing::Test {
protected:
    // The scenario files must be in the working directory before Load reads them, and the type
    // rules are installed before the runner starts up. A fatal failure here makes gtest skip the
    // test body, but TearDown still runs.
    void SetUp() override
    {
        ASSERT_TRUE(Dir.Entered());
        MapGrid grid;
        Dir.Write("SCC01EA.BIN", grid.Bytes());
        ScenarioText text;
        text.Section("MAP").Key("X", 1).Key("Y", 1).Key("Width", 62).Key("Height", 62);
        text.Section("UNITS")
            .Key("0", ("GoodGuy,HTNK,256," + std::to_string(TANK_CELL) + ",0,Sleep,None").c_str())
            .Key("1", ("BadGuy,HTNK,256," + std::to_string(ENEMY_CELL) + ",0,Sleep,None").c_str());
        Dir.Write("SCC01EA.INI", text.Text());
        maptest::Clear_Type_Rules();
        Rules.Install();
        Runner_Start_Up();
    }
    void TearDown() override { runnertest::Leave_World(); }

    void Load(uint8_t network)
    {
        RunnerOptions options;
        options.Seed = 9;
        options.Network = network;
        std::string error;
        ASSERT_TRUE(Runner_Load("SCC01EA", options, error)) << error;
        ASSERT_EQ(Units.Count(), 2);
        // The tanks are told apart by owner, so the tests do not depend on the order in which the
        // loader created them.
        Tank = Units[0]->Owner() == HOUSE_GOODGUY ? Units[0] : Units[1];
        Enemy = Units[0] == Tank ? Units[1] : Units[0];
        Good = House::Find_By_Type(HOUSE_GOODGUY);
        ASSERT_NE(Good, nullptr);
    }

    // A crate on the cell, taken by the object; the ids of the animations it made.
    std::vector<int> Take(GameObject* collector, uint8_t overlay = OVERLAY_CRATE)
    {
        // Earlier animations are cleared first, so the returned ids belong to this pickup alone
        // and can be compared as a whole list.
        Anim::Init();
        MapScreen[CRATE_CELL].Overlay = overlay;
        // The return value is kept in the fixture because Take itself returns the ids; read Answer
        // before the next Take overwrites it.
        Answer = MapScreen[CRATE_CELL].Collect_Crate(collector);
        std::vector<int> ids;
        for (int32_t i = 0; i < Anims.Count(); ++i) ids.push_back(Anims[i]->Class->Id);
        return ids;
    }

    testsupport::WorkingDir Dir;
    maptest::TypeRules Rules;
    Unit* Tank = nullptr;
    Unit* Enemy = nullptr;
    House* Good = nullptr;
    bool Answer = false;
};

TEST_F(CrateTest, SinglePlayerCratesAreMoneyAndDevicePartsGoToTheSecondSide)
{
    Load(0);
    const int32_t money = Good->Total_Money();
    EXPECT_EQ(Take(Tank), std::vector<int>{62});
    EXPECT_TRUE(Answer);
    EXPECT_EQ(Good->Total_Money(), money + 2000);
    EXPECT_EQ(MapScreen[CRATE_CELL].Overlay, OVERLAY_NONE);

    House* bad = House::Find_By_Type(HOUSE_BADGUY);
    ASSERT_NE(bad, nullptr);
    const uint32_t parts = House::HAS_BOMB_PART_1 | House::HAS_BOMB_PART_2 | House::HAS_BOMB_PART_3;
    const uint32_t good_parts = Good->Flags & parts;
    // With the part flags cleared first, a nonzero result below can only come from the enemy's
    // pickup. The first side's tank gets neither a new flag nor an animation from the same
    // overlay.
    bad->Flags &= ~parts;
    EXPECT_TRUE(Take(Tank, OVERLAY_DEVICE_PART).empty());
    EXPECT_EQ(Good->Flags & parts, good_parts);
    EXPECT_EQ(Take(Enemy, OVERLAY_DEVICE_PART), std::vector<int>{64});
    EXPECT_NE(bad->Flags & parts, 0u);
}

// Many network pickups: the vehicle, squad, explosion, fire and reveal
// bonuses each change the world as they say.
TEST_F(CrateTest, NetworkBonusesChangeTheWorld)
{
    Load(2);
    // Free vehicles come from the types within reach of the build level.
    BuildLevel = 10;
    std::set<std::string> seen;
    // The bonus is drawn at random, so crates are taken until five kinds have turned up. The limit
    // of 600 ends the loop if one never does, and the final comparison then shows which is absent.
    for (int i = 0; i < 600 && seen.size() < 5; ++i) {
        // Explosions hurt the collector; without a refill the damage would add up over the rounds
        // and destroy it.
        Tank->Strength = int16_t(Tank->Type_Of().MaxStrength);
        const int32_t units = Units.Count();
        const int32_t soldiers = Infantry.Count();
        const int32_t money = Good->Total_Money();
        // Cleared so that the flag, if set afterwards, comes from this crate. It tells the reveal
        // bonus from another pickup that shows animation 64.
        Good->Flags &= ~uint32_t(House::DID_CRATE_BONUS);
        const std::vector<int> anims = Take(Tank);
        ASSERT_TRUE(Units.Is_Slot_Used(Units.Index_Of(Tank))) << "the collector outlived the crate " << i;

        // Parentheses matter here: this is five animations of id 0, while the braces in the next
        // branches make a list of one id.
        if (anims == std::vector<int>(5, 0)) {
            EXPECT_LT(Tank->Strength, Tank->Type_Of().MaxStrength);
            seen.insert("explosion");
        } else if (anims == std::vector<int>{10}) {
            seen.insert("fire");
        } else if (anims == std::vector<int>{62}) {
            // Money is checked but not recorded in seen, so the test does not insist on it turning
            // up.
            EXPECT_GT(Good->Total_Money(), money);
        } else if (anims == std::vector<int>{64} && (Good->Flags & House::DID_CRATE_BONUS)) {
            seen.insert("reveal");
        } else if (Units.Count() > units) {
            // A free vehicle, or the creature: standing at the crate.
            Unit* made = Units[Units.Count() - 1];
            EXPECT_EQ(Coord_Cell(made->Coord), CRATE_CELL);
            EXPECT_FALSE(Answer);
            if (made->Owner() == HOUSE_GOODGUY) seen.insert("vehicle");
            // Removing the newcomer frees the crate's cell for the next round. One that the
            // collector's house does not own is checked for its place but not counted as a
            // vehicle.
            delete made;
        } else if (Infantry.Count() > soldiers) {
            EXPECT_FALSE(Answer);
            // New soldiers sit behind the old ones in the list, so those from the earlier count
            // onwards are the squad. They are deleted from the end, which leaves the older ones in
            // place.
            for (int32_t s = soldiers; s < Infantry.Count(); ++s) {
                EXPECT_EQ(Infantry[s]->Owner(), HOUSE_GOODGUY);
                EXPECT_EQ(Coord_Cell(Infantry[s]->Coord), CRATE_CELL);
            }
            while (Infantry.Count() > soldiers) delete Infantry[Infantry.Count() - 1];
            seen.insert("squad");
        }
    }
    EXPECT_EQ(seen, (std::set<std::string>{"explosion", "fire", "reveal", "vehicle", "squad"}));
}

}  // namespace
