/*
 * Tests houses from their type records up to saved images: money, power, threat, alliances,
 * triggers, walls, flags and removal. Tests of plain tables and counters stand alone, while the
 * rest use HouseTest, which gives each one an empty world and clears it afterwards. Many raise
 * ScenarioInit around a call and lower it again, because houses and buildings behave differently
 * while a scenario is being read. Where a test loops over cases that read houses, it calls
 * House::Init between them so that the next case starts with none.
 */
#include "tests/code/world/house_fixture.h"

#include <cstring>

#include "code/network/counter.h"
#include "code/world/housetype.h"
#include "tools/house_writer.h"
#include "tools/script_writer.h"

using namespace housetest;

// Names match in any letter case. The result is narrowed to a byte, so an unknown, empty or null
// name compares as 255.
TEST(HouseTypeTest, FindByNameTypeRecordAndSuffix)
{
    const struct {
        const char* Name;
        int Id;
    } cases[] = {{"goodguy", 0}, {"Multi6", 9}, {"BADGUY", 1}, {"None", 255}, {"", 255}, {nullptr, 255}};
    for (const auto& c : cases) EXPECT_EQ(uint8_t(HouseType::Find_By_Name(c.Name)), c.Id) << (c.Name ? c.Name : "null");

    // Records exist for types 0 to 9; the values on either side, and 255 for no house, must give
    // null and not index the table.
    EXPECT_EQ(HouseType::Type_Record(255), nullptr);
    EXPECT_EQ(HouseType::Type_Record(-1), nullptr);
    EXPECT_EQ(HouseType::Type_Record(10), nullptr);
    ASSERT_NE(HouseType::Type_Record(3), nullptr);
    EXPECT_STREQ(HouseType::Type_Record(3)->Suffix, "JP");
    EXPECT_EQ(HouseType::Type_Record(9)->Prefix, 'M');

    // The suffix keeps three characters, so a longer one is cut and still ends properly.
    HouseType cut(HOUSE_GOODGUY, "X", 0, "ABCDE", 0, 0, 0, 0, nullptr, 'X');
    EXPECT_STREQ(cut.Suffix, "ABC");
}

// GoodGuy, Multi5 and Neutral draw in unchanged colours, so their tables map each index to itself.
TEST(HouseTypeTest, RemapTables)
{
    for (int id : {HOUSE_GOODGUY, HOUSE_MULTI5, HOUSE_NEUTRAL}) {
        const uint8_t* table = HouseType::Type_Record(id)->RemapTable;
        for (int i = 0; i < 256; ++i) ASSERT_EQ(table[i], i) << id;
    }
    for (int id : {HOUSE_BADGUY, HOUSE_MULTI4}) {
        const uint8_t* table = HouseType::Type_Record(id)->RemapTable;
        // Only the ends of the recoloured range are checked, 176 and 191, together with their
        // outer neighbours 175 and 192, which must stay as they are.
        EXPECT_EQ(table[176], 161);
        EXPECT_EQ(table[191], 114);
        EXPECT_EQ(table[175], 175);
        EXPECT_EQ(table[192], 192);
    }
    EXPECT_EQ(HouseType::Type_Record(HOUSE_MULTI1)->RemapIndex, 2);
}

// Bit 24 of SpecialFlags isn't enough by itself: the colours change from 205 to 123 and 127 only
// once StartupMode is 1 as well. The change lands in the shared type record, which TearDown
// rebuilds.
TEST_F(HouseTest, LoadOnceRecoloursSpecialOnlyInTheSpecialMode)
{
    HouseType::Load_Once();
    EXPECT_EQ(HouseType::Type_Record(HOUSE_SPECIAL)->Colour, 205);
    SpecialFlags = 1u << 24;
    HouseType::Load_Once();
    EXPECT_EQ(HouseType::Type_Record(HOUSE_SPECIAL)->Colour, 205);
    StartupMode = 1;
    HouseType::Load_Once();
    EXPECT_EQ(HouseType::Type_Record(HOUSE_SPECIAL)->Colour, 123);
    EXPECT_EQ(HouseType::Type_Record(HOUSE_SPECIAL)->SecondColour, 127);
}

TEST(CounterArrayTest, CountsAndChangesOrderOnce)
{
    // Three counters have indices 0 to 2, so the increments of 3 and -1 below must be ignored.
    CounterArray counters(3);
    counters.Increment(1);
    counters.Increment(1);
    counters.Increment(2);
    counters.Decrement(2);
    counters.Increment(3);
    counters.Increment(-1);
    EXPECT_EQ(counters.Value(1), 2u);
    EXPECT_EQ(counters.Value(2), 0u);
    counters.Data()[0] = 0x01020304;
    // The second call must do nothing; swapping twice would put the bytes back in host order.
    counters.To_Network_Order();
    counters.To_Network_Order();
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(counters.Data());
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[3], 4);
    // Counter 1 fills bytes 4 to 7, and its value 2 in network order puts the 2 in the last of
    // them.
    EXPECT_EQ(bytes[7], 2);
    counters.To_Host_Order();
    counters.To_Host_Order();
    EXPECT_EQ(counters.Value(0), 0x01020304u);
    EXPECT_EQ(counters.Value(1), 2u);
    counters.Clear();
    EXPECT_EQ(counters.Value(0), 0u);
}

// A new house registers itself for Find_By_Type, is allied to itself alone and names itself as the
// last to hurt it, so none of these needs a separate step after construction.
TEST_F(HouseTest, ConstructorDefaults)
{
    House* house = Make(HOUSE_BADGUY);
    ASSERT_NE(house, nullptr);
    EXPECT_EQ(House::Find_By_Type(HOUSE_BADGUY), house);
    EXPECT_EQ(House::Find_By_Type(HOUSE_GOODGUY), nullptr);
    // All three bomb parts are held from the start, which is why the bomb test has to clear them
    // first.
    EXPECT_EQ(house->Flags, House::IS_ACTIVE | House::IS_RECALC_NEEDED | House::HAS_BOMB_PART_1 |
                                House::HAS_BOMB_PART_2 | House::HAS_BOMB_PART_3);
    EXPECT_EQ(house->Allies, 1u << HOUSE_BADGUY);
    EXPECT_STREQ(house->Name, "Computer");
    EXPECT_EQ(house->JustBuilt, 255);
    EXPECT_EQ(house->WhoLastHurtMe, HOUSE_BADGUY);
    EXPECT_EQ(house->RemapTable, HouseType::Type_Record(HOUSE_BADGUY)->RemapTable);
    EXPECT_EQ(house->RemapColour, 5);
    // -1 marks a slot with no factory; 0 would be a valid index.
    for (int32_t slot : house->FactorySlots) EXPECT_EQ(slot, -1);
    EXPECT_EQ(house->PowerTime.Delay, 900);
    EXPECT_EQ(house->AITime.Delay, 90);
    EXPECT_EQ(house->SpeakAttackDelay.Delay, 1);
    EXPECT_EQ(house->IonCannon.RechargeTime, 9000);
    EXPECT_EQ(house->AirStrike.ChargingSpeech, 255);
    EXPECT_EQ(house->NukeStrike.SuspendedSpeech, 16);
    // The number of types each counter array covers, in the order of the Counters indices. An
    // index at or above its size is not counted.
    const int32_t sizes[House::COUNTER_COUNT] = {5, 20, 22, 65, 5, 20, 22, 65, 65, 15};
    for (int i = 0; i < House::COUNTER_COUNT; ++i) {
        ASSERT_NE(house->Counters[i], nullptr);
        EXPECT_EQ(house->Counters[i]->Count(), sizes[i]);
    }
}

TEST_F(HouseTest, MoneyAndStorage)
{
    House* house = Make(HOUSE_GOODGUY);
    house->Capacity = 1000;
    house->Davezozo = 900;
    // Only 100 of the 300 fit under the capacity of 1000, yet Harvested counts the full 300.
    house->Gather(300);
    EXPECT_EQ(house->Davezozo, 1000);
    EXPECT_EQ(house->Harvested, 300);
    EXPECT_TRUE(house->Flags & House::IS_MAXED_OUT);

    house->Davezozo = 200;
    house->Credits = 1000;
    // Stored money goes first: 200 comes from Davezozo and the other 300 from Credits, leaving
    // 700.
    house->Pay_Money(500);
    EXPECT_EQ(house->Davezozo, 0);
    EXPECT_EQ(house->Credits, 700);
    EXPECT_EQ(house->Spent, 500);
    EXPECT_EQ(house->Total_Money(), 700);

    // Cleared so that the checks below show which form of Change_Storage sets it.
    house->Flags &= ~House::IS_MAXED_OUT;
    house->Capacity = 1000;
    house->Davezozo = 800;
    house->Credits = 0;
    // Capacity falls to 400, so 400 of the 800 stored no longer fit. With false they move to
    // Credits and the call reports no loss.
    EXPECT_EQ(house->Change_Storage(-600, false), 0);
    EXPECT_EQ(house->Capacity, 400);
    EXPECT_EQ(house->Davezozo, 400);
    EXPECT_EQ(house->Credits, 400);
    EXPECT_FALSE(house->Flags & House::IS_MAXED_OUT);

    house->Capacity = 1000;
    house->Davezozo = 800;
    // The same shrink with true loses the 400 that don't fit: they are returned, Credits stays at
    // 400 and the house is marked as maxed out.
    EXPECT_EQ(house->Change_Storage(-600, true), 400);
    EXPECT_EQ(house->Credits, 400);
    EXPECT_TRUE(house->Flags & House::IS_MAXED_OUT);
    // Taking away more than there is stops at a capacity of 0 and doesn't go negative.
    EXPECT_EQ(house->Change_Storage(-5000, false), 0);
    EXPECT_EQ(house->Capacity, 0);
}

// Storage pictures depend on how many whole fifths of the capacity are filled. A change of money
// asks for a redraw only when that number changes, and only for storage buildings of the same
// house.
TEST_F(HouseTest, StorageImagesFollowTheFillLevelInFifths)
{
    BuildingType::Init_Types();
    GameActive = 1;
    House* house = Make(HOUSE_GOODGUY);
    House* other = Make(HOUSE_BADGUY);
    // ScenarioInit is raised just for the placement. Placing may itself ask for a redraw, so the
    // bit is cleared to leave only later requests visible.
    auto place = [](int type, House* owner, int cell) {
        Building* building = new Building(type, owner->Class_Id());
        ++ScenarioInit;
        EXPECT_TRUE(building->Put_On_Map(Cell_Coord(cell)));
        --ScenarioInit;
        building->Bits &= ~uint32_t(GameObject::IS_TO_REDRAW);
        return building;
    };
    Building* silo = place(STRUCT_SILO, house, 1040);
    Building* plant = place(STRUCT_NUKE, house, 1300);
    Building* theirs = place(STRUCT_SILO, other, 1560);
    // Reads the three redraw requests and then clears them, so each check covers only what
    // happened since the one before.
    auto redrawn = [&] {
        std::vector<bool> seen = {silo->Redraw_Requested(), plant->Redraw_Requested(), theirs->Redraw_Requested()};
        for (Building* building : {silo, plant, theirs}) building->Bits &= ~uint32_t(GameObject::IS_TO_REDRAW);
        return seen;
    };
    house->Capacity = 1000;
    house->Davezozo = 0;
    // 100 of 1000 is still below the first fifth at 200, so the picture stays the same.
    house->Gather(100);
    EXPECT_EQ(redrawn(), (std::vector<bool>{false, false, false}));
    // The total of 250 passes 200 and moves the level from 0 to 1.
    house->Gather(150);
    EXPECT_EQ(redrawn(), (std::vector<bool>{true, false, false})) << "only the house's own storage";
    house->Credits = 1000;
    // Although there are credits, the 60 comes out of storage: 250 drops to 190, back to level 0.
    house->Pay_Money(60);
    EXPECT_EQ(redrawn(), (std::vector<bool>{true, false, false}));
    // The level was already 0 at 190, and it remains 0 when the capacity is gone, without a
    // division by zero.
    house->Change_Storage(-house->Capacity, false);
    EXPECT_EQ(redrawn(), (std::vector<bool>{false, false, false})) << "0 of no capacity is 0, as before";
    delete theirs;
    delete plant;
    delete silo;
}

// The ratio is output over drain with 256 standing for one: 100 over 200 gives 128, and 300 over
// 100 gives 768, so a surplus isn't capped. Zero or negative drain counts as fully supplied, and
// negative output as none.
TEST_F(HouseTest, PowerRatio)
{
    House* house = Make(HOUSE_GOODGUY);
    const struct {
        int32_t Output, Drain, Ratio;
    } cases[] = {{100, 200, 128}, {100, 0, 256}, {0, 200, 0}, {-50, 200, 0}, {100, -5, 256}, {300, 100, 768}};
    for (const auto& c : cases) {
        house->Power = c.Output;
        house->Drain = c.Drain;
        EXPECT_EQ(house->Power_Ratio(), c.Ratio) << c.Output << "/" << c.Drain;
    }
}

// Threat spreads over a grid with 18 regions to a row: the region itself takes the full amount,
// its four direct neighbours half and the four diagonal ones a quarter. Here -20 gives -10 and -5.
TEST_F(HouseTest, ThreatAndBombParts)
{
    House* house = Make(HOUSE_GOODGUY);
    house->Distribute_Threat(100, -20);
    EXPECT_EQ(house->Threat[100], -20);
    for (int region : {99, 101, 82, 118}) EXPECT_EQ(house->Threat[region], -10) << region;
    for (int region : {81, 83, 117, 119}) EXPECT_EQ(house->Threat[region], -5) << region;
    EXPECT_EQ(house->Threat[102], 0);
    // Region 0 is a corner, so the neighbours that would lie off the grid have to be skipped. Its
    // diagonal neighbour 19 gets 8 / 4 = 2.
    house->Distribute_Threat(0, 8);
    EXPECT_EQ(house->Threat[0], 8);
    EXPECT_EQ(house->Threat[19], 2);

    const uint32_t all = House::HAS_BOMB_PART_1 | House::HAS_BOMB_PART_2 | House::HAS_BOMB_PART_3;
    house->Flags &= ~all;
    // With -1 the house receives a part it lacks: part 3 first, then 2, then 1.
    house->Gather_Bomb_Part(-1);
    EXPECT_EQ(house->Flags & all, House::HAS_BOMB_PART_3);
    house->Gather_Bomb_Part(-1);
    EXPECT_EQ(house->Flags & all, House::HAS_BOMB_PART_3 | House::HAS_BOMB_PART_2);
    // The whole-bomb check is made on a human house: two parts are too few, three are enough.
    house->Flags |= House::IS_HUMAN;
    EXPECT_FALSE(house->Has_Whole_Bomb());
    house->Gather_Bomb_Part(-1);
    EXPECT_EQ(house->Flags & all, all);
    EXPECT_TRUE(house->Has_Whole_Bomb());
}

namespace {

// One set of keys is written for all the houses, so a single case can be checked on each of the
// ten.
std::string House_Scenario(const HouseSection& keys)
{
    ScenarioText text;
    text.Section("Basic").Key("Name", "test");
    Add_House_Sections(text, keys);
    return text.Text();
}

}  // namespace

// Unit and building limits below 150 are raised to it and higher ones kept. An edge name matches
// in any letter case, and an unknown or empty one gives 0.
TEST_F(HouseTest, ReadIniLimitsCreditsAndEdge)
{
    const struct {
        long MaxUnit;
        long Credits;
        const char* Edge;
        int32_t WantUnits;
        // Credits are multiplied by 100 and must still fit 32 bits. They are therefore limited to
        // 21474836 hundreds either way, which gives the 2147483600 below.
        int32_t WantCredits;
        int WantEdge;
    } cases[] = {
        {20, 5, "West", 150, 500, 3},
        {300, 0, "ocean", 300, 0, 10},
        {150, 99999999, "Nowhere", 150, 2147483600, 0},
        {-7, -99999999, "", 150, -2147483600, 0},
    };
    for (const auto& c : cases) {
        HouseSection keys;
        keys.MaxUnit = c.MaxUnit;
        keys.MaxBuilding = c.MaxUnit;
        keys.Credits = c.Credits;
        keys.Edge = c.Edge;
        const std::string text = House_Scenario(keys);
        ++ScenarioInit;
        House::Read_INI(text.c_str());
        --ScenarioInit;
        ASSERT_EQ(Houses.Count(), 10);
        for (int id = 0; id < HOUSE_TYPE_COUNT; ++id) {
            House* house = House::Find_By_Type(id);
            ASSERT_NE(house, nullptr);
            EXPECT_EQ(house->MaxUnit, c.WantUnits);
            EXPECT_EQ(house->MaxBuilding, c.WantUnits);
            EXPECT_EQ(house->Credits, c.WantCredits);
            EXPECT_EQ(house->InitialCredits, c.WantCredits);
            EXPECT_EQ(house->Edge, c.WantEdge);
        }
        // Removes this case's ten houses; otherwise the next read would add to them and the count
        // of 10 would fail.
        House::Init();
    }
}

// A house's own bit is present whatever the key says. Commas, spaces and tabs all separate names,
// and unknown names and empty entries are passed over: "Nobody, BadGuy" leaves bits 0 and 1.
TEST_F(HouseTest, ReadIniAllies)
{
    const struct {
        const char* Allies;
        uint32_t Want;
    } cases[] = {
        {"BadGuy,Multi1", 1u << 0 | 1u << 1 | 1u << 4},
        {" Neutral \tSpecial,,Multi6 ", 1u << 0 | 1u << 2 | 1u << 3 | 1u << 9},
        {"Nobody, BadGuy", 1u << 0 | 1u << 1},
        {"", 1u << 0 | 1u << 2},
    };
    for (const auto& c : cases) {
        ScenarioText text;
        HouseSection good;
        good.Name = "GoodGuy";
        good.Allies = c.Allies;
        HouseSection bad;
        bad.Name = "BadGuy";
        bad.Allies = "";
        Add_House_Section(text, good);
        Add_House_Section(text, bad);
        ++ScenarioInit;
        House::Read_INI(text.Text().c_str());
        --ScenarioInit;
        EXPECT_EQ(House::Find_By_Type(HOUSE_GOODGUY)->Allies, c.Want) << c.Allies;
        // Only GoodGuy takes Neutral when its key is empty.
        EXPECT_EQ(House::Find_By_Type(HOUSE_BADGUY)->Allies, 1u << 1);
        EXPECT_EQ(House::Find_By_Type(HOUSE_GOODGUY)->MaxUnit, 150);
        House::Init();
    }
    // Network games take no allies from the scenario.
    GameType = 3;
    ScenarioText text;
    HouseSection good;
    good.Name = "GoodGuy";
    good.Allies = "BadGuy";
    Add_House_Section(text, good);
    ++ScenarioInit;
    House::Read_INI(text.Text().c_str());
    --ScenarioInit;
    // Just the house's own bit: the BadGuy entry was ignored.
    EXPECT_EQ(House::Find_By_Type(HOUSE_GOODGUY)->Allies, 1u);
}

// No Special house is made here, so allying with it succeeds only while ScenarioInit is raised;
// BadGuy exists and can be joined at any time. Repeating an alliance still returns true.
TEST_F(HouseTest, AlliancesInSinglePlayer)
{
    House* good = Make(HOUSE_GOODGUY);
    House* bad = Make(HOUSE_BADGUY);
    EXPECT_FALSE(good->Join_Alliance(HOUSE_SPECIAL));
    ++ScenarioInit;
    EXPECT_TRUE(good->Join_Alliance(HOUSE_SPECIAL));
    --ScenarioInit;
    EXPECT_TRUE(good->Join_Alliance(HOUSE_SPECIAL));  // already allied
    EXPECT_FALSE(good->Join_Alliance(255));
    EXPECT_FALSE(good->Join_Alliance(10));

    // Defeat of either side blocks a new alliance, whichever of the two asks.
    bad->Flags |= House::IS_DEFEATED;
    EXPECT_FALSE(good->Join_Alliance(HOUSE_BADGUY));
    EXPECT_FALSE(bad->Join_Alliance(HOUSE_GOODGUY));
    bad->Flags &= ~House::IS_DEFEATED;
    EXPECT_TRUE(good->Join_Alliance(HOUSE_BADGUY));
    EXPECT_FALSE(bad->Friendly_To(HOUSE_GOODGUY));  // one-sided
    // Single-player alliances are silent; the message lines belong to multiplayer.
    EXPECT_TRUE(Messages().Texts.empty());

    // Type numbers outside 0 to 9 are refused before they can be used as a bit position, since
    // shifting a 32-bit mask by 255 would be undefined.
    for (int id : {-1, 10, 255, 300}) EXPECT_FALSE(good->Friendly_To(id)) << id;
    EXPECT_TRUE(good->Friendly_To_House(bad));
    EXPECT_FALSE(good->Friendly_To_House(nullptr));
    EXPECT_FALSE(good->Friendly_To_Object(nullptr));
}

// Joining is one-sided, but leaving clears the bit on both houses. Each change puts one line on
// the message list.
TEST_F(HouseTest, MultiplayerJoinDropsAlliedTargetsAndLeavingClearsBothSides)
{
    GameType = 3;
    ++ScenarioInit;  // houses are made while the scenario is read
    House* good = Make(HOUSE_MULTI1);
    House* bad = Make(HOUSE_MULTI2);
    --ScenarioInit;
    good->Set_Name("Alice-with-a-long-name");
    // Names are held to 11 characters.
    EXPECT_STREQ(good->Name, "Alice-with-");
    // A name is a peer's text and must go into the message as an argument, never as a format.
    // These percent signs have to come out unchanged.
    bad->Set_Name("Bo%s%n");

    TestVehicle* hunter = new TestVehicle(good);
    TestVehicle* victim = new TestVehicle(bad);
    TestVehicle* waiting = new TestVehicle(good);
    // Both are taken out of limbo by hand, since the join looks only at units in play when it
    // drops targets.
    hunter->Bits &= ~GameObject::IN_LIMBO;
    victim->Bits &= ~GameObject::IN_LIMBO;
    hunter->FireTarget = victim->Target_Number();
    waiting->FireTarget = victim->Target_Number();  // in limbo: keeps it

    EXPECT_TRUE(good->Join_Alliance(HOUSE_MULTI2));
    EXPECT_EQ(hunter->FireTarget, TARGET_NONE);
    EXPECT_EQ(waiting->FireTarget, victim->Target_Number());
    ASSERT_EQ(Messages().Texts.size(), 1u);
    EXPECT_EQ(Messages().Texts[0], "Alice-with- s'allie avec Bo%s%n.");
    EXPECT_EQ(Messages().Colours[0], MultiplayerColours[good->RemapColour]) << "in its player colour's text colour";
    EXPECT_EQ(Messages().Ticks[0], 1200);

    // Makes the alliance mutual, so that the single call to leave below has two bits to clear.
    EXPECT_TRUE(bad->Join_Alliance(HOUSE_MULTI1));
    EXPECT_TRUE(good->Leave_Alliance(HOUSE_MULTI2));
    EXPECT_FALSE(good->Friendly_To(HOUSE_MULTI2));
    EXPECT_FALSE(bad->Friendly_To(HOUSE_MULTI1));
    EXPECT_EQ(Messages().Texts.back(), "Alice-with- rompt son alliance avec Bo%s%n.");
    // The line for a broken alliance stays 600 ticks, half as long as the one for a new one.
    EXPECT_EQ(Messages().Ticks.back(), 600);
    // With the alliance already gone there is nothing to leave, so the call returns false.
    EXPECT_FALSE(good->Leave_Alliance(HOUSE_MULTI2));
    EXPECT_FALSE(good->Leave_Alliance(255));
}

TEST_F(HouseTest, PlayerSetupAndRemapChoice)
{
    GameType = 3;
    House* house = Make(HOUSE_MULTI1);
    // Sets both credit fields, the side and the colour, and also writes the colours into the type
    // record that every house of this type shares.
    house->Assign_Player_Setup(3, HOUSE_BADGUY, 2500);
    EXPECT_EQ(house->Credits, 2500);
    EXPECT_EQ(house->InitialCredits, 2500);
    EXPECT_EQ(house->ActLike, HOUSE_BADGUY);
    EXPECT_EQ(house->RemapColour, 3);
    EXPECT_EQ(house->RemapTable, HouseRemaps.Table[3]);
    EXPECT_EQ(HouseType::Type_Record(HOUSE_MULTI1)->Colour, 26);
    EXPECT_EQ(HouseType::Type_Record(HOUSE_MULTI1)->SecondColour, 24);
    EXPECT_EQ(house->Choose_Remap_Table(false, true), HouseRemaps.Table[3]);

    // A peer's four-bit colour and side that name nothing.
    house->Assign_Player_Setup(15, 12, 0);
    // Colour 15 falls back to 0 and side 12 to the house's own type, so neither can index past a
    // table.
    EXPECT_EQ(house->RemapColour, 0);
    EXPECT_EQ(house->ActLike, HOUSE_MULTI1);
    EXPECT_EQ(HouseType::Type_Record(HOUSE_MULTI1)->Colour, 157);

    GameType = 0;
    House* bad = Make(HOUSE_BADGUY);
    // Outside multiplayer the second argument matters: BadGuy gets table 1 without it and table 5
    // with it.
    EXPECT_EQ(bad->Choose_Remap_Table(false, false), HouseRemaps.Table[1]);
    EXPECT_EQ(bad->Choose_Remap_Table(false, true), HouseRemaps.Table[5]);
    // A flash draws through the white table's one row.
    EXPECT_EQ(bad->Choose_Remap_Table(true, true), WhiteTranslucency + 256);
}

// Attacked does two separate things for a human house: it springs the house's triggers, and it
// speaks if this is the player's house and the countdown has run out. A computer house gets
// neither.
TEST_F(HouseTest, AttackedSpeaksOncePerCountdownAndSpringsTheHousesTriggers)
{
    Set_Script_Heaps();
    House* house = Make(HOUSE_GOODGUY);
    House* other = Make(HOUSE_BADGUY);
    house->Flags |= House::IS_HUMAN;
    ScenarioText text;
    // One trigger for each house with the same action, so IS_STARTED shows whose trigger sprang.
    Add_Triggers(text, {{"hit", "Attacked", "Production", 0, "GoodGuy", "None", "0"},
                        {"hit2", "Attacked", "Production", 0, "BadGuy", "None", "0"}});
    Trigger::Read_INI(text.Text().c_str());
    PlayerHouse = house;
    other->Attacked();
    EXPECT_TRUE(Calls.Speeches.empty());
    EXPECT_FALSE(other->Flags & House::IS_STARTED) << "a computer house springs nothing";
    EXPECT_FALSE(house->Flags & House::IS_STARTED);
    // Moves past the countdown of 1 that the house was made with. The first call then speaks and
    // starts the long countdown, and the second falls inside it.
    Frame = 5;
    house->Attacked();
    house->Attacked();
    EXPECT_EQ(Calls.Speeches, std::vector<int>{18});
    EXPECT_TRUE(house->Flags & House::IS_STARTED) << "its trigger sprang";
    // The countdown is speed 4's length of 1800 frames.
    Frame = 5 + 2879;
    // 2879 frames after the speech the countdown still runs; one frame later, below, it is over
    // and the house speaks again.
    house->Attacked();
    EXPECT_EQ(Calls.Speeches.size(), 1u);
    Frame = 5 + 2880;
    house->Attacked();
    EXPECT_EQ(Calls.Speeches.size(), 2u);
    // Another machine's human: its event and countdown as on its own
    // machine, its speech never heard here.
    other->Flags |= House::IS_HUMAN;
    other->Attacked();
    other->Attacked();
    EXPECT_EQ(Calls.Speeches.size(), 2u);
    EXPECT_TRUE(other->Flags & House::IS_STARTED) << "its trigger sprang";
    // TearDown doesn't touch the trigger heap, so the triggers are cleared here.
    Trigger::Init();
}

TEST_F(HouseTest, SellWallPieceRefundsHalfTheWallsPrice)
{
    BuildingType::Init_Types();
    // Building type 62 is the wall that stands on the map as overlay 3; its price decides the
    // refund.
    const BuildingType* brick = BuildingType::Type_Record(62);
    ASSERT_NE(brick, nullptr);
    House* house = Make(HOUSE_GOODGUY);
    MapCell& cell = MapScreen[200];
    cell.Overlay = 3;
    cell.Owner = HOUSE_GOODGUY;
    // The overlay was written straight into the cell, so the land type has to be worked out again
    // to match.
    cell.Recompute_Land();
    // Three refusals: a cell beyond the map, a negative cell, and a wall that belongs to another
    // house. None of them may pay or remove anything.
    house->Sell_Wall_Piece(5000);
    house->Sell_Wall_Piece(-1);
    Make(HOUSE_BADGUY)->Sell_Wall_Piece(200);
    EXPECT_EQ(cell.Overlay, 3);
    EXPECT_EQ(house->Credits, 0);
    house->Sell_Wall_Piece(200);
    // Half the price, rounded down by the whole-number division.
    EXPECT_EQ(house->Credits, brick->Price() / 2);
    EXPECT_EQ(cell.Overlay, OVERLAY_NONE);
    EXPECT_EQ(cell.Owner, OWNER_NONE);
    EXPECT_EQ(cell.OverlayData, 0);
}

// When its home cell is occupied, the flag goes to a free cell beside it, picked at random. The
// same seed must give the same cell, or machines in a network game would disagree.
TEST_F(HouseTest, FlagToCellFromABlockedHomeIsRepeatable)
{
    const int home = 32 * 64 + 32;
    int chosen[2] = {-1, -1};
    for (int run = 0; run < 2; ++run) {
        MapScreen.Init_Cells();
        MapScreen[home].OccupyFlags = OCCUPY_BUILDING;
        // The cell directly above home is blocked too, so it must not be picked even though it is
        // adjacent.
        MapScreen[home - 64].OccupyFlags = OCCUPY_BUILDING;
        House* house = Make(HOUSE_MULTI1);
        // Seeded after the house is made, so random numbers used in making it can't shift the
        // choice.
        Seed_Runtime_Random(1234);
        ASSERT_TRUE(house->Flag_To_Cell(home, true));
        chosen[run] = house->FlagHome;
        EXPECT_EQ(house->FlagLocation, As_Target(house->FlagHome));
        EXPECT_EQ(MapScreen[chosen[run]].Overlay, 27);
        EXPECT_TRUE(MapScreen[chosen[run]].Flags & CELL_FLAG);
        EXPECT_EQ(Map::Cells_Apart(home, chosen[run]), 1);
        // Removal has to undo all that placing did: the cell's flag bit, its overlay and the
        // house's FlagHome, which returns to 0.
        house->Flag_Remove(house->FlagLocation, true);
        EXPECT_FALSE(MapScreen[chosen[run]].Flags & CELL_FLAG);
        EXPECT_EQ(MapScreen[chosen[run]].Overlay, OVERLAY_NONE);
        EXPECT_EQ(house->FlagHome, 0);
        House::Init();
    }
    EXPECT_EQ(chosen[0], chosen[1]);
    EXPECT_NE(chosen[0], home - 64);
}

TEST_F(HouseTest, RemoveFromGameDeletesWhatTheHouseOwns)
{
    House* good = Make(HOUSE_GOODGUY);
    House* bad = Make(HOUSE_BADGUY);
    new TestVehicle(good);
    new TestVehicle(bad);
    Factory* job = new Factory();
    ASSERT_TRUE(job->Set_Object_Type(VehicleType, good));
    // Two vehicles made here and a third that the factory made through Make_Instance.
    ASSERT_EQ(Units.Count(), 3);
    PlayerHouse = good;
    good->Remove_From_Game();
    // What remains is BadGuy and its one vehicle. The factory's unfinished vehicle goes with its
    // job, and PlayerHouse is cleared so that it doesn't point to a deleted house.
    EXPECT_EQ(Houses.Count(), 1);
    EXPECT_EQ(Units.Count(), 1);
    EXPECT_EQ(Factories.Count(), 0);
    EXPECT_EQ(PlayerHouse, nullptr);
    EXPECT_EQ(House::Find_By_Type(HOUSE_GOODGUY), nullptr);
}

TEST_F(HouseTest, SeamsAnswerForTheHouses)
{
    House* good = Make(HOUSE_GOODGUY);
    good->Flags |= House::IS_HUMAN;
    good->Credits = 10;
}

// The alliance that counts is that of the threat's owner: GoodGuy counts Neutral as a friend and
// so doesn't threaten it, though Neutral made no alliance in return.
TEST_F(HouseTest, ThreatReachesEveryOtherHouseInPlayButAllies)
{
    House* good = Make(HOUSE_GOODGUY);
    House* bad = Make(HOUSE_BADGUY);
    House* neutral = Make(HOUSE_NEUTRAL);
    House* multi = Make(HOUSE_MULTI3);
    good->Allies |= 1u << HOUSE_NEUTRAL;
    const int cell = 5 * 64 + 9;
    const int region = MapScreen.Region_Of(cell);
    MapScreen[cell].Update_Threat(HOUSE_GOODGUY, 30);
    EXPECT_EQ(bad->Threat[region], 30);
    EXPECT_EQ(multi->Threat[region], 30);
    EXPECT_EQ(neutral->Threat[region], 0);
    EXPECT_EQ(good->Threat[region], 0);
    EXPECT_EQ(MapScreen.Region_Threat(cell, HOUSE_BADGUY), 30);
    // No Multi6 house exists, so there is no threat table to read: the answer is 0 for an unseen
    // cell and 1 once the cell is visible.
    EXPECT_EQ(MapScreen.Region_Threat(cell, HOUSE_MULTI6), 0);
    MapScreen[cell].Flags |= CELL_VISIBLE;
    EXPECT_EQ(MapScreen.Region_Threat(cell, HOUSE_MULTI6), 1);

    // A structure shows its owner's colour on the radar.
    TestBuilding* hut = new TestBuilding(bad);
    MapScreen[cell].Enter_Footprint(hut);
    EXPECT_EQ(MapScreen[cell].Map_Colour(true), bad->Class->Colour);
    // The hut must leave the cell before it is deleted, or the cell would keep a pointer to it.
    MapScreen[cell].Leave_Footprint(hut);
    delete hut;
}

// With two houses of one type the first made is found. Deleting it must bring the second forward,
// and deleting that one must leave nothing behind.
TEST_F(HouseTest, FindingByTypeFollowsHousesMadeAndDeleted)
{
    EXPECT_EQ(House::Find_By_Type(HOUSE_BADGUY), nullptr);
    EXPECT_EQ(House::Find_By_Type(-1), nullptr);
    EXPECT_EQ(House::Find_By_Type(HOUSE_TYPE_COUNT), nullptr);
    House* first = Make(HOUSE_BADGUY);
    House* second = Make(HOUSE_BADGUY);
    House* good = Make(HOUSE_GOODGUY);
    EXPECT_EQ(House::Find_By_Type(HOUSE_BADGUY), first);
    delete first;
    EXPECT_EQ(House::Find_By_Type(HOUSE_BADGUY), second);
    EXPECT_EQ(House::Find_By_Type(HOUSE_GOODGUY), good);
    delete second;
    EXPECT_EQ(House::Find_By_Type(HOUSE_BADGUY), nullptr);
    // A new house in a freed slot is found under its own type only.
    House* multi = Make(HOUSE_MULTI1);
    EXPECT_EQ(House::Find_By_Type(HOUSE_MULTI1), multi);
    EXPECT_EQ(House::Find_By_Type(HOUSE_BADGUY), nullptr);
}

TEST_F(HouseTest, SavedImagesRoundTripAtTheirSizes)
{
    House* good = Make(HOUSE_GOODGUY);
    House* multi = Make(HOUSE_MULTI2);
    good->Credits = 12345;
    good->Threat[323] = -9;
    good->FactorySlots[House::SLOT_UNIT] = 19;
    good->IonCannon.Enable(false, false, false);
    good->Set_Name("Zed");
    good->Counters[House::BUILT_UNITS]->Increment(3);
    multi->Assign_Player_Setup(4, HOUSE_GOODGUY, 100);

    MemoryFile first;
    ASSERT_TRUE(Houses.Save_Objects(first));
    // Four bytes open the file, and each house adds two four-byte fields and its image.
    ASSERT_EQ(first.Bytes.size(), size_t(4 + 2 * (4 + 4 + House::IMAGE_SIZE)));
    House::Init();
    ASSERT_TRUE(Houses.Load_Objects(first));
    ASSERT_EQ(Houses.Count(), 2);
    House* loaded = House::Find_By_Type(HOUSE_GOODGUY);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Credits, 12345);
    EXPECT_STREQ(loaded->Name, "Zed");
    // A table's address means nothing in a later run, so RemapTable is set up again on loading:
    // from the type for GoodGuy, and from the chosen colour 4 for Multi2.
    EXPECT_EQ(loaded->RemapTable, HouseType::Type_Record(HOUSE_GOODGUY)->RemapTable);
    EXPECT_EQ(House::Find_By_Type(HOUSE_MULTI2)->RemapTable, HouseRemaps.Table[4]);
    ASSERT_NE(loaded->Counters[House::BUILT_UNITS], nullptr);
    // The counters exist again after loading but start empty; the increment made before saving
    // isn't part of the image.
    EXPECT_EQ(loaded->Counters[House::BUILT_UNITS]->Value(3), 0u);
    MemoryFile second;
    ASSERT_TRUE(Houses.Save_Objects(second));
    // Saving what was loaded must give the same bytes, which also covers the fields not checked
    // one by one.
    EXPECT_EQ(first.Bytes, second.Bytes);

    // Images that would index past a table, or of another size, are refused.
    struct Bad {
        size_t Offset;
        uint8_t Value;
    } bad[] = {{0, 10}, {4, 12}, {311, 6}, {283, 20}};
    for (const Bad& b : bad) {
        uint8_t bytes[House::IMAGE_SIZE];
        // Each case starts from a good image with one byte changed, so a refusal can only be due
        // to that byte.
        loaded->Save_Image(bytes);
        bytes[b.Offset] = b.Value;
        EXPECT_FALSE(loaded->Load_Image(bytes)) << b.Offset;
    }
    EXPECT_EQ(loaded->Credits, 12345);
    // The fields end at 1771 with the last countdown; the rest is padding.
    uint8_t bytes[House::IMAGE_SIZE];
    loaded->Save_Image(bytes);
    // Four bytes from 1767 reach up to 1770, so padding begins at 1771 and must be zero for saves
    // to compare equal.
    EXPECT_EQ(Get_LE32(bytes + 1767), 1u);
    for (int i = 1771; i < House::IMAGE_SIZE; ++i) ASSERT_EQ(bytes[i], 0) << i;
    House::Init();
    // A new file is needed because the first one's read position is already at its end.
    MemoryFile shorter;
    shorter.Bytes = first.Bytes;
    // Offset 8 follows the opening four bytes and the record's first field, which makes it the low
    // byte of the stored image size.
    shorter.Bytes[8] = uint8_t(House::IMAGE_SIZE - 1);
    EXPECT_FALSE(Houses.Load_Objects(shorter));
}
