/*
 * Checks the unit type records and the questions asked of them: the values of each record, lookup
 * by name, prices, sizes, footprints, pip counts and the choice of a factory. Init_Types has to
 * run before Type_Record or Find_By_Name is used, so both fixtures call it in SetUp. The first two
 * tests need only those records. The last also needs live buildings in a world, which its fixture
 * makes and destroys, because Builder_For picks among the factories standing at that moment.
 */
#include <gtest/gtest.h>

#include <vector>

#include "code/world/building.h"
#include "code/world/unittype.h"
#include "tests/code/world/probe.h"

namespace {

// Fills the type table anew before each test. Nothing is torn down, so a test that wants to alter
// a type should build its own UnitType instead of writing to the shared record.
class UnitTypeTest : public ::testing::Test {
protected:
    void SetUp() override { UnitType::Init_Types(); }
};

TEST_F(UnitTypeTest, TheTwentyTwoRecords)
{
    // Rows are filled by position, so the order of these fields is the order of the numbers in
    // each row; swapping two int fields would still compile. Owners is a bit mask: 0x3F9 and 0x3FA
    // differ only in their two lowest bits, and 0x3FB has both. Ammo is -1 in every row except
    // MLRS, which has 2.
    struct Expect {
        const char* Name;
        int Strength, Armor, Cost, Speed, Turn, Class, Sight, Ammo, Primary, Secondary, Owners, Death;
        uint32_t UnitFlags;
        uint32_t TechnoFlags;
    };
    using U = UnitType;
    using TT = TechnoType;
    // The flags that eleven of the rows have in common. A row that lacks even one of them spells
    // out its flags in full, as APC does because it has no CREW_ESCAPES and MHQ because it has no
    // SELECTS_AS_LEADER.
    const uint32_t LRBC = TT::SELECTS_AS_LEADER | TT::REPAIRABLE | TT::BUILDABLE | TT::CREW_ESCAPES;
    // By type id.
    const Expect table[UNIT_TYPE_COUNT] = {
        {"HTNK", 600, 3, 1500, 12, 5, 1, 4, -1, 11, 13, 0x3F9, 7, U::CRUSHER | U::LARGE_OVERLAP,
         LRBC | TT::HAS_TURRET | TT::FIRES_TWICE},
        {"MTNK", 400, 3, 800, 18, 5, 1, 3, -1, 10, -1, 0x3F9, 3, U::CRUSHER | U::LARGE_OVERLAP, LRBC | TT::HAS_TURRET},
        {"LTNK", 300, 3, 600, 18, 5, 1, 3, -1, 9, -1, 0x3FA, 2, U::CRUSHER, LRBC | TT::HAS_TURRET},
        {"STNK", 110, 2, 900, 30, 5, 1, 4, -1, 4, -1, 0x3FA, 3, U::CRUSHER | U::IS_CLOAKABLE, LRBC | TT::FIRES_TWICE},
        {"FTNK", 300, 3, 800, 18, 5, 1, 4, -1, 6, -1, 0x3FA, 10, U::CRUSHER, LRBC | TT::FIRES_TWICE},
        {"VICE", 150, 1, 800, 18, 5, 1, 4, -1, 7, -1, 0x3FF, 9, U::CRUSHER | U::IS_ANIMATED,
         TT::SELECTS_AS_LEADER | TT::SHOWS_TRUE_NAME},
        {"APC", 200, 3, 700, 35, 5, 1, 4, -1, 16, -1, 0x3FB, 3, U::CRUSHER,
         TT::SELECTS_AS_LEADER | TT::REPAIRABLE | TT::BUILDABLE | TT::CARRIES_PASSENGERS},
        {"MSAM", 100, 2, 800, 18, 5, 1, 4, -1, 14, -1, 0x3FB, 7, U::NO_FIRE_ON_MOVE,
         LRBC | TT::HAS_TURRET | TT::FIRES_TWICE},
        {"JEEP", 150, 2, 400, 30, 10, 3, 2, -1, 16, -1, 0x3F9, 2, 0, LRBC | TT::HAS_TURRET},
        {"BGGY", 140, 2, 300, 30, 10, 3, 2, -1, 16, -1, 0x3FA, 2, 0, LRBC | TT::HAS_TURRET},
        {"HARV", 600, 2, 1400, 12, 5, 3, 2, -1, -1, -1, 0x3FB, 0, U::CRUSHER | U::IS_HARVESTER | U::LARGE_OVERLAP,
         TT::SHOWS_TRUE_NAME | TT::REPAIRABLE | TT::BUILDABLE | TT::CREW_ESCAPES},
        {"ARTY", 75, 2, 450, 12, 2, 1, 4, -1, 15, -1, 0x3FA, 7, 0, LRBC},
        {"MLRS", 120, 2, 750, 18, 5, 1, 4, 2, 22, -1, 0x3FA, 3, U::NO_FIRE_ON_MOVE | U::LARGE_OVERLAP,
         LRBC | TT::HAS_TURRET},
        {"LST", 400, 2, 300, 30, 127, 5, 3, -1, -1, -1, 0x3FB, 0, U::IS_VESSEL | U::LARGE_OVERLAP,
         TT::SHOWS_TRUE_NAME | TT::CARRIES_PASSENGERS},
        {"MHQ", 110, 2, 600, 18, 5, 1, 5, -1, -1, -1, 0x3FB, 3, U::CRUSHER | U::SPINS_TURRET,
         TT::REPAIRABLE | TT::BUILDABLE | TT::CREW_ESCAPES},
        {"BOAT", 700, 3, 300, 8, 1, 6, 5, -1, 17, -1, 0x3FB, 0, U::IS_VESSEL | U::LARGE_OVERLAP,
         TT::SELECTS_AS_LEADER | TT::SHOWS_TRUE_NAME | TT::HAS_TURRET | TT::FIRES_TWICE | TT::CREW_ESCAPES},
        {"MCV", 600, 2, 5000, 12, 5, 3, 2, -1, -1, -1, 0x3FB, 0, U::CRUSHER | U::LARGE_OVERLAP,
         TT::BUILDABLE | TT::CREW_ESCAPES},
        {"BIKE", 160, 1, 500, 40, 10, 3, 2, -1, 4, -1, 0x3FA, 2, 0, LRBC},
        {"TRIC", 700, 3, 0, 8, 5, 1, 5, -1, 23, -1, 0x008, 73,
         U::IS_CREATURE | U::CRUSHER | U::ATTACK_ANIMATES | U::LARGE_OVERLAP, TT::SELECTS_AS_LEADER | TT::SHOWS_TRUE_NAME},
        {"TREX", 750, 3, 0, 18, 5, 1, 5, -1, 24, -1, 0x008, 74,
         U::IS_CREATURE | U::CRUSHER | U::ATTACK_ANIMATES | U::LARGE_OVERLAP, TT::SELECTS_AS_LEADER | TT::SHOWS_TRUE_NAME},
        {"RAPT", 180, 3, 0, 40, 5, 1, 5, -1, 24, -1, 0x008, 76, U::IS_CREATURE | U::ATTACK_ANIMATES | U::LARGE_OVERLAP,
         TT::SELECTS_AS_LEADER | TT::SHOWS_TRUE_NAME},
        {"STEG", 600, 3, 0, 8, 5, 1, 5, -1, 23, -1, 0x008, 75,
         U::IS_CREATURE | U::CRUSHER | U::ATTACK_ANIMATES | U::LARGE_OVERLAP, TT::SELECTS_AS_LEADER | TT::SHOWS_TRUE_NAME},
    };
    // The loop index is both the type id and the row number, so the rows must stay in id order; a
    // row moved by one place would be compared with the wrong record.
    for (int id = 0; id < UNIT_TYPE_COUNT; ++id) {
        const UnitType* type = UnitType::Type_Record(id);
        // An ASSERT rather than an EXPECT, since every check below reads through the pointer.
        ASSERT_NE(type, nullptr) << id;
        const Expect& e = table[id];
        SCOPED_TRACE(e.Name);
        EXPECT_STREQ(type->IniName, e.Name);
        EXPECT_EQ(type->TypeId, id);
        EXPECT_EQ(type->Kind_Of(), ClassKind::VehicleType);
        EXPECT_EQ(type->MaxStrength, e.Strength);
        EXPECT_EQ(type->Armor, e.Armor);
        EXPECT_EQ(type->Cost, e.Cost);
        EXPECT_EQ(type->MaxSpeed, e.Speed);
        EXPECT_EQ(type->TurnRate, e.Turn);
        EXPECT_EQ(type->MovementClass, e.Class);
        EXPECT_EQ(type->SightRange, e.Sight);
        EXPECT_EQ(type->MaxAmmo, e.Ammo);
        EXPECT_EQ(type->PrimaryWeapon, e.Primary);
        EXPECT_EQ(type->SecondaryWeapon, e.Secondary);
        EXPECT_EQ(type->OwnerMask, e.Owners);
        EXPECT_EQ(type->DeathAnim, e.Death);
        EXPECT_EQ(type->UnitFlags, e.UnitFlags);
        EXPECT_EQ(type->Flags, e.TechnoFlags);
        // BOAT is the one type with a turret set off from its middle, so this value is tested by
        // id and has no column in the table.
        EXPECT_EQ(type->TurretOffset, id == UNIT_BOAT ? 14 : 0);
        EXPECT_TRUE(type->Needs_Logic());
        EXPECT_FALSE(type->Is_Flammable());
    }
    // Fields outside the table are checked on single records. 131072 is 1 << 17, a mask with one
    // bit set.
    EXPECT_EQ(UnitType::Type_Record(UNIT_HTNK)->Prerequisites, 131072u);
    EXPECT_EQ(UnitType::Type_Record(UNIT_VICE)->FullName, 652);
    EXPECT_EQ(UnitType::Type_Record(UNIT_MLRS)->BuildLevel, 98);
    EXPECT_EQ(UnitType::Type_Record(UNIT_MLRS)->MultiBuildLevel, 7);
    EXPECT_TRUE(UnitType::Type_Record(UNIT_BIKE)->Is_Crushable());
    EXPECT_TRUE(UnitType::Type_Record(UNIT_LST)->Is_Immune());
    EXPECT_FALSE(UnitType::Type_Record(UNIT_LST)->Is_Selectable());
    // Ids run from 0 to 21, so 22 is the first one past the end. An id out of range, negative ones
    // included, gives nullptr and not a neighbouring record.
    EXPECT_EQ(UnitType::Type_Record(-1), nullptr);
    EXPECT_EQ(UnitType::Type_Record(22), nullptr);
    EXPECT_EQ(UnitType::Type_Record(255), nullptr);
}

TEST_F(UnitTypeTest, NamesPricesSizesFootprintsAndPips)
{
    // The lookup ignores case and returns the type id, or -1 for an unknown name or a null
    // pointer.
    EXPECT_EQ(UnitType::Find_By_Name("htnk"), 0);
    EXPECT_EQ(UnitType::Find_By_Name("Steg"), 21);
    EXPECT_EQ(UnitType::Find_By_Name("XYZ"), -1);
    EXPECT_EQ(UnitType::Find_By_Name(nullptr), -1);

    // HTNK costs 1500 for 600 strength (2.5 a point) and JEEP 400 for 150 (about 2.7), and both
    // come to 4. LST, at 300 for 400 (0.75 a point), comes to 1.
    EXPECT_EQ(UnitType::Type_Record(UNIT_HTNK)->Repair_Price(), 4);
    EXPECT_EQ(UnitType::Type_Record(UNIT_JEEP)->Repair_Price(), 4);
    EXPECT_EQ(UnitType::Type_Record(UNIT_LST)->Repair_Price(), 1);
    EXPECT_EQ(UnitType::Type_Record(UNIT_LST)->Repair_Increment(), 4);

    // A 48 by 40 image gives 48, but MSAM and MLRS give 26 whatever the dimensions passed. JEEP
    // shows the floor: 4 by 6 is raised to 8, and 8 is also the answer when the last argument is
    // false.
    EXPECT_EQ(UnitType::Image_Size_For(UNIT_HTNK, 48, 40, true), 48);
    EXPECT_EQ(UnitType::Image_Size_For(UNIT_MSAM, 48, 40, true), 26);
    EXPECT_EQ(UnitType::Image_Size_For(UNIT_MLRS, 4, 4, true), 26);
    EXPECT_EQ(UnitType::Image_Size_For(UNIT_JEEP, 4, 6, true), 8);
    EXPECT_EQ(UnitType::Image_Size_For(UNIT_JEEP, 0, 0, false), 8);
    // The source rows are not in id order: row 5 holds HTNK, whose id is 0. The assertion below
    // guards that index, and setting ImageSize on this local object leaves the shared record
    // alone.
    UnitType htnk(UnitTypeRows[5]);
    ASSERT_EQ(htnk.TypeId, UNIT_HTNK);
    htnk.ImageSize = 48;
    int width = 0;
    int height = 0;
    // Both sides come to 36, three quarters of the image size of 48. BOAT, below, has a size that
    // is not square.
    htnk.Pixel_Size(width, height);
    EXPECT_EQ(width, 36);
    EXPECT_EQ(height, 36);
    UnitType::Type_Record(UNIT_BOAT)->Pixel_Size(width, height);
    EXPECT_EQ(width, 46);
    EXPECT_EQ(height, 18);

    // Copies a footprint up to its CELL_LIST_END marker, so that order and length are both
    // compared. A list without the marker would be read past its end.
    auto list = [](const CellIndex* cells) {
        std::vector<int> out;
        for (; *cells != CELL_LIST_END; ++cells) out.push_back(*cells);
        return out;
    };
    EXPECT_EQ(list(UnitType::Type_Record(UNIT_BOAT)->Footprint(false)), (std::vector<int>{0, -1, 1}));
    EXPECT_EQ(list(UnitType::Type_Record(UNIT_MTNK)->Footprint(false)), (std::vector<int>{0}));

    // HARV and APC have capacities of their own; HTNK, which neither harvests nor carries
    // passengers, has 0.
    EXPECT_EQ(UnitType::Type_Record(UNIT_HARV)->Pip_Capacity(), 7);
    EXPECT_EQ(UnitType::Type_Record(UNIT_APC)->Pip_Capacity(), 5);
    EXPECT_EQ(UnitType::Type_Record(UNIT_HTNK)->Pip_Capacity(), 0);
}

// Adds factories to the world fixture. Made remembers each one so that TearDown can take it out of
// Buildings before the base class ends the world.
class BuilderTest : public WorldTest {
protected:
    void SetUp() override
    {
        // The world is set up first and the type tables after it; Factory then takes its class
        // from the building table.
        WorldTest::SetUp();
        UnitType::Init_Types();
        BuildingType::Init_Types();
    }
    void TearDown() override
    {
        for (Building* building : Made) Destroy_In(Buildings, building);
        WorldTest::TearDown();
    }
    // The default house is evaluated at each call, so it belongs to the world of the running test.
    Building* Factory(::House* house = Good_Side())
    {
        auto* building = Make_In<Dummy<Building>>(Buildings);
        building->House = house;
        building->Class = BuildingType::Type_Record(STRUCT_WEAP);
        // Builder_For passes over anything in limbo, so the bit is cleared to make the factory
        // count as standing.
        building->Bits &= ~GameObject::IN_LIMBO;
        Made.push_back(building);
        return building;
    }
    std::vector<Building*> Made;
};

// Each step changes one condition on the same two factories, and later steps rely on what earlier
// ones left. In particular, first stays the leader from the moment the flag is set.
TEST_F(BuilderTest, ThePrimaryFactoryWinsElseTheLaterOne)
{
    const UnitType& tank = *UnitType::Type_Record(UNIT_MTNK);  // GoodGuy may own it
    EXPECT_EQ(tank.Builder_For(false, false, HOUSE_GOODGUY), nullptr);
    Building* first = Factory();
    Building* second = Factory();
    EXPECT_EQ(tank.Builder_For(false, false, HOUSE_GOODGUY), second);
    first->Flags |= TechnoObject::IS_LEADER;
    EXPECT_EQ(tank.Builder_For(false, false, HOUSE_GOODGUY), first);
    // In limbo, or of another side: passed over.
    first->Bits |= GameObject::IN_LIMBO;
    // Being the leader does not help a factory in limbo, so the choice falls back to second.
    EXPECT_EQ(tank.Builder_For(false, false, HOUSE_GOODGUY), second);
    EXPECT_EQ(tank.Builder_For(false, false, HOUSE_BADGUY), nullptr);
    // Busy delivering: passed over unless in theory. Selling: passed over.
    first->Bits &= ~GameObject::IN_LIMBO;
    // A non-null Radio is what marks the factory as busy. With the first argument true that is
    // ignored, and the leader wins again.
    first->Radio = second;
    EXPECT_EQ(tank.Builder_For(false, false, HOUSE_GOODGUY), second);
    EXPECT_EQ(tank.Builder_For(true, false, HOUSE_GOODGUY), first);
    // The radio link is cleared first, so the mission alone rules the factory out, and it does so
    // even in theory.
    first->Radio = nullptr;
    first->Mission = MISSION_DECONSTRUCTION;
    EXPECT_EQ(tank.Builder_For(true, false, HOUSE_GOODGUY), second);
    // A type the house may not own.
    EXPECT_EQ(UnitType::Type_Record(UNIT_LTNK)->Builder_For(false, false, HOUSE_GOODGUY), nullptr);
}

}  // namespace
