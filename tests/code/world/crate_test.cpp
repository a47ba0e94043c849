#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "tests/code/world/map_fixture.h"

namespace {

using maptest::MapTest;
using maptest::TestObject;

// What the crates asked of the world, call by call.
struct Record {
    std::vector<int> Anims;
    std::vector<int32_t> Credits;
    std::vector<int> Kinds;
    std::vector<int> Specials;
    std::vector<int> Vehicles;
    std::vector<int> Infantry;
    std::vector<int32_t> Blasts;
    int BombParts = 0;
    bool Revealed = false;
    bool AnyVehicle = true;
};
Record* Log = nullptr;

void Install_Recorder(Record& record)
{
    Log = &record;
    CrateRules.Make_Anim = [](int anim, Coord) { Log->Anims.push_back(anim); };
    CrateRules.Owns_Structure = [](HouseTypeId, int type) { return type == -1; };
    CrateRules.Total_Money = [](HouseTypeId) { return int32_t(5000); };
    CrateRules.Structure_Cost = [](int) { return int32_t(1000); };
    CrateRules.Give_Credits = [](HouseTypeId, int32_t credits) { Log->Credits.push_back(credits); };
    CrateRules.Gather_Bomb_Part = [](HouseTypeId) { ++Log->BombParts; };
    CrateRules.Enable_Special = [](HouseTypeId, int special) {
        Log->Specials.push_back(special);
        return true;
    };
    CrateRules.Map_Revealed = [](HouseTypeId) { return Log->Revealed; };
    CrateRules.Set_Map_Revealed = [](HouseTypeId) { Log->Revealed = true; };
    CrateRules.Count_Crate = [](HouseTypeId, int kind) { Log->Kinds.push_back(kind); };
    CrateRules.Vehicle_Qualifies = [](int type, HouseTypeId) { return Log->AnyVehicle && type == 3; };
    CrateRules.Make_Vehicle = [](int type, HouseTypeId) -> GameObject* {
        Log->Vehicles.push_back(type);
        return nullptr;
    };
    CrateRules.Spawn_Infantry = [](int type, int, HouseTypeId) { Log->Infantry.push_back(type); };
    CrateRules.Blast_Damage = [](Coord, int32_t damage, uint8_t warhead) { Log->Blasts.push_back(damage * 10 + warhead); };
}

class CrateTest : public MapTest {
protected:
    void SetUp() override
    {
        MapTest::SetUp();
        Install_Recorder(Rec);
        PlayerHouse = &Player;
    }
    void TearDown() override
    {
        Log = nullptr;
        MapTest::TearDown();
    }

    // A crate at the cell, taken by a fresh collector of the player's house.
    bool Take(int cell, uint8_t overlay = OVERLAY_CRATE, HouseTypeId owner = HOUSE_MULTI1)
    {
        Cell(cell).Overlay = overlay;
        TestObject& collector = Make(ClassKind::Vehicle, Cell(cell).Cell_Centre(), true, owner);
        return Cell(cell).Collect_Crate(&collector);
    }

    Record Rec;
    HouseType PlayerType{HOUSE_MULTI1, 0, "MULTI1"};
    House Player{&PlayerType};
};

TEST_F(CrateTest, SinglePlayerCratesAreMoney)
{
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(Take(1000 + i));
    EXPECT_EQ(Rec.Credits, std::vector<int32_t>(20, 2000));
    EXPECT_EQ(Rec.Anims, std::vector<int>(20, 62));
    EXPECT_EQ(Cell(1000).Overlay, OVERLAY_NONE);
    EXPECT_EQ(CrateCount, -20);
    EXPECT_FALSE(CrateTime.Running);
}

TEST_F(CrateTest, WhatIsNoCrateIsLeftAlone)
{
    TestObject& man = Make();
    Cell(100).Overlay = 2;
    EXPECT_TRUE(Cell(100).Collect_Crate(&man));
    EXPECT_EQ(Cell(100).Overlay, 2);
    Cell(100).Overlay = OVERLAY_CRATE;
    EXPECT_TRUE(Cell(100).Collect_Crate(nullptr));
    EXPECT_EQ(Cell(100).Overlay, OVERLAY_CRATE);
    EXPECT_TRUE(Rec.Anims.empty());

    // A device part goes to the second side only.
    EXPECT_TRUE(Take(200, OVERLAY_DEVICE_PART, HOUSE_GOODGUY));
    EXPECT_EQ(Rec.BombParts, 0);
    EXPECT_EQ(Cell(200).Overlay, OVERLAY_NONE);
    EXPECT_TRUE(Take(201, OVERLAY_DEVICE_PART, HOUSE_BADGUY));
    EXPECT_EQ(Rec.BombParts, 1);
    EXPECT_EQ(Rec.Anims, std::vector<int>{64});
    EXPECT_EQ(CrateCount, 0);
}

// Many network pickups on a seeded generator: each kind the table offers
// comes up, and what each did matches the kind it was counted as.
TEST_F(CrateTest, EveryNetworkKindDoesWhatItSays)
{
    GameType = 4;
    Seed_Runtime_Random(12345);
    TestObject& friendly = Make(ClassKind::Vehicle, 0x20802080, true, HOUSE_MULTI1);
    friendly.Strength = 10;
    Logic.Add_Object(&friendly);
    MapScreen.Layers[LAYER_GROUND].Add_Object(&friendly);

    std::set<int> seen;
    for (int i = 0; i < 400; ++i) {
        int cell = 32 * 64 + 32;
        Record before = Rec;
        Cell(cell).Flags = 0;
        MapScreen[5].Flags |= CELL_MAPPED;
        friendly.Strength = 10;
        friendly.Flags &= ~0x002u;
        Rec.Revealed = false;
        bool may_enter = Take(cell);
        ASSERT_EQ(Rec.Kinds.size(), before.Kinds.size() + 1);
        int kind = Rec.Kinds.back();
        seen.insert(kind);
        std::vector<int> anims(Rec.Anims.begin() + long(before.Anims.size()), Rec.Anims.end());
        SCOPED_TRACE(kind);
        switch (kind) {
        case 0:
            EXPECT_EQ(anims, std::vector<int>{62});
            ASSERT_EQ(Rec.Credits.size(), before.Credits.size() + 1);
            EXPECT_GE(Rec.Credits.back(), 100);
            EXPECT_LE(Rec.Credits.back(), 2000);
            EXPECT_EQ(Rec.Credits.back() % 100, 0);
            EXPECT_TRUE(may_enter);
            break;
        case 1:
            // The only qualifying type; its heap is full, so nothing stands there.
            EXPECT_EQ(Rec.Vehicles.back(), 3);
            EXPECT_TRUE(may_enter);
            break;
        case 2: EXPECT_EQ(anims, std::vector<int>{60}); break;
        case 4:
        case 5:
        case 6: {
            const int anim[7] = {0, 0, 0, 0, 69, 63, 61};
            const int special[7] = {0, 0, 0, 0, 2, 1, 3};
            EXPECT_EQ(anims, std::vector<int>{anim[kind]});
            EXPECT_EQ(Rec.Specials.back(), special[kind]);
            break;
        }
        case 7:
            EXPECT_EQ(anims, std::vector<int>{65});
            EXPECT_EQ(friendly.Strength, 100);
            break;
        case 8:
            EXPECT_EQ(anims, std::vector<int>{68});
            EXPECT_NE(friendly.Flags & 0x002u, 0u);
            break;
        case 9:
            EXPECT_EQ(anims, std::vector<int>(5, 0));
            EXPECT_EQ(Rec.Blasts.size(), before.Blasts.size() + 5);
            EXPECT_EQ(Rec.Blasts.back(), 4001);
            break;
        case 10:
            EXPECT_EQ(anims, std::vector<int>{10});
            EXPECT_EQ(Rec.Blasts.back(), 6003);
            break;
        case 11:
            EXPECT_EQ(Rec.Infantry.size(), before.Infantry.size() + 5);
            EXPECT_LE(Rec.Infantry.back(), 6);
            EXPECT_FALSE(may_enter);
            break;
        case 12: EXPECT_EQ(Rec.Vehicles.back(), 5); break;
        case 13:
            EXPECT_EQ(anims, std::vector<int>{64});
            EXPECT_EQ(MapScreen[5].Flags & CELL_MAPPED, 0u);
            EXPECT_GT(friendly.SightReveals, 0);
            break;
        case 14:
            EXPECT_EQ(anims, std::vector<int>{64});
            EXPECT_TRUE(Rec.Revealed);
            EXPECT_NE(MapScreen[4000].Flags & CELL_MAPPED, 0u);
            break;
        default: ADD_FAILURE() << "kind " << kind; break;
        }
        for (int32_t c = 0; c < MapScreen.Count(); ++c) MapScreen[c].Flags = 0;
        friendly.SightReveals = 0;
    }
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
    // The last crate of a network map starts the timer for the next one.
    EXPECT_TRUE(CrateTime.Running);
    EXPECT_EQ(CrateTime.Delay, 1);
}

TEST_F(CrateTest, AFreeVehicleNobodyMayHaveIsMoney)
{
    GameType = 4;
    Rec.AnyVehicle = false;
    for (uint32_t seed = 1; seed < 200; ++seed) {
        Seed_Runtime_Random(seed);
        Take(700);
    }
    EXPECT_TRUE(Rec.Vehicles.empty() || std::set<int>(Rec.Vehicles.begin(), Rec.Vehicles.end()) == std::set<int>{5});
    for (int kind : Rec.Kinds) EXPECT_NE(kind, 1);
}

}  // namespace
