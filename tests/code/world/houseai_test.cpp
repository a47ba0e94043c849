// The house's turn beyond its end states: presence masks, power, the
// player's reminders, radar and sidebar, special weapons, the grace-counted
// trigger events, multiplayer defeat and the score table, and what a
// computer house chooses to build.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "code/interface/mouse.h"
#include "code/world/anim.h"
#include "code/world/baselist.h"
#include "code/world/buildingtype.h"
#include "code/world/scenario.h"
#include "code/world/score.h"
#include "code/world/team.h"
#include "code/world/teamtype.h"
#include "code/world/trigger.h"
#include "code/world/unittype.h"
#include "tests/code/world/house_fixture.h"
#include "tools/script_writer.h"
#include "tests/support/texts.h"

namespace {

using housetest::HouseTest;
using housetest::TestBuilding;
using housetest::TestVehicle;

// The test's worth and last warhead of each building, kept outside it: a
// building's heap slot has no room for more fields.
struct Worths {
    std::map<const Building*, int32_t> Worth;
    std::map<const Building*, int> Warhead;
};
Worths Seen;

class WorthBuilding : public TestBuilding {
public:
    WorthBuilding(::House* house, int32_t worth, CellIndex cell) : TestBuilding(house)
    {
        Bits &= ~uint32_t(IN_LIMBO);
        Coord = Cell_Coord(cell);
        Strength = 100;
        Seen.Worth[this] = worth;
    }
    int32_t Target_Worth() const override { return Seen.Worth[this]; }
    DamageResult Absorb_Damage(int32_t& damage, int, uint8_t warhead, TechnoObject*) override
    {
        Strength = int16_t(Strength - damage);
        Seen.Warhead[this] = warhead;
        return RESULT_NONE;
    }
};
static_assert(sizeof(WorthBuilding) == sizeof(Building));

// Bits as the house AI reads them, given through the twins its turn copies.
void Field(House* house, int kind, uint32_t present, uint32_t active)
{
    house->Masks[kind].NewPresent = present;
    house->Masks[kind].NewActive = active;
}

uint32_t Bit(int id) { return House::Type_Bit(id); }

class HouseAITest : public HouseTest {
protected:
    void SetUp() override
    {
        HouseTest::SetUp();
        Set_Script_Heaps();
        if (Anims.Length() == 0) Anims.Set_Heap(ANIM_MAX);
        // What earlier tests left in the heaps would count for the new houses.
        Empty_Scenario();
        MapScreen.Init_Cells();
        MapScreen.Set_Map_Area(1, 1, 62, 62);
        PlayerWins = PlayerLoses = false;
        EndCheckDelay = 0;
        MPlayerCount = 0;
        BuildLevel = 10;
    }
    void TearDown() override
    {
        // Never put on the map, so they leave as they came.
        for (int32_t i = 0; i < Buildings.Count(); ++i) Buildings[i]->Bits |= GameObject::IN_LIMBO;
        Seen = Worths();
        Anim::Init();
        Trigger::Init();
        TeamType::Init();
        Team::Init();
        Base.Clear();
        MapScreen.Toggle_Sell_Mode(0);
        MapScreen.RadarFlags = 0;
        MapScreen.PendingObject = nullptr;
        MapScreen.PendingType = nullptr;
        MapScreen.PendingHouse = OWNER_NONE;
        MPlayerCount = 0;
        MPlayerMax = 0;
        SpecialFlags &= ~uint32_t(CAPTURE_THE_FLAG);
        MapRevealed = LocalPlayerOut = false;
        EndCheckDelay = 0;
        HouseTest::TearDown();
    }
};

TEST_F(HouseAITest, PresenceMasksComeFromTheLogicPassAndDescribeTheFrameJustRun)
{
    Start_Game();
    UnitType::Init_Types();
    House* bad = House::Find_By_Type(HOUSE_BADGUY);
    House* good = PlayerHouse;
    struct Case {
        House* owner;
        bool located, limbo, seen;
        bool present, active;
    } cases[] = {
        {bad, true, false, false, true, true},
        {bad, true, true, false, true, false},     // in limbo: present only
        {bad, false, false, false, false, false},  // never inside the map
        {good, true, false, false, false, false},  // the player's, not yet seen by the player
        {good, true, false, true, true, true},
    };
    for (const Case& c : cases) {
        for (House* house : {bad, good}) house->Masks[House::KIND_UNIT] = {};
        Unit* vehicle = new Unit(UNIT_MTNK, c.owner->Class_Id());
        if (c.located) vehicle->Flags |= TechnoObject::IS_LOCATED;
        if (!c.limbo) vehicle->Bits &= ~uint32_t(GameObject::IN_LIMBO);
        if (c.seen) vehicle->Flags |= TechnoObject::IS_DISCOVERED_BY_PLAYER;
        All_Type_Masks();
        // Nothing shows before the house's turn copies the twins.
        EXPECT_EQ(c.owner->Masks[House::KIND_UNIT].Present, 0u);
        c.owner->AI();
        EXPECT_EQ(c.owner->Masks[House::KIND_UNIT].Present, c.present ? Bit(UNIT_MTNK) : 0u);
        EXPECT_EQ(c.owner->Masks[House::KIND_UNIT].Active, c.active ? Bit(UNIT_MTNK) : 0u);
        EXPECT_EQ(c.owner->Masks[House::KIND_UNIT].NewPresent, 0u);
        delete vehicle;
    }
}

TEST_F(HouseAITest, PowerShortageWearsDownOnlyBuildingsAboveHalfStrength)
{
    Start_Game();
    House* bad = House::Find_By_Type(HOUSE_BADGUY);
    auto* strong = new WorthBuilding(bad, 0, 600);
    auto* weak = new WorthBuilding(bad, 0, 700);
    weak->Strength = 50;
    bad->Power = 10;
    bad->Drain = 20;
    bad->PowerTime.Set(0);
    bad->AI();
    EXPECT_EQ(strong->Strength, 99);
    EXPECT_EQ(Seen.Warhead[strong], 2);
    EXPECT_EQ(weak->Strength, 50);
    // Once every 900 frames.
    bad->AI();
    EXPECT_EQ(strong->Strength, 99);
    Frame += 900;
    bad->Power = 30;
    bad->AI();
    EXPECT_EQ(strong->Strength, 99);
}

TEST_F(HouseAITest, PlayerRemindersRadarAndSellModeFollowWhatStands)
{
    Start_Game();
    House* good = PlayerHouse;
    const uint32_t fact = Bit(STRUCT_FACT);
    good->SpeakPowerDelay.Set(0);
    good->SpeakMoneyDelay.Set(0);
    // Low power with a yard: the reminder, then not again for 1800 frames.
    good->Power = 0;
    good->Drain = 50;
    Field(good, House::KIND_BUILDING, fact, fact);
    good->AI();
    Field(good, House::KIND_BUILDING, fact, fact);
    good->AI();
    EXPECT_EQ(housetest::Calls.Speeches, std::vector<int>{15});

    // Storage nearly full with a refinery.
    housetest::Calls.Speeches.clear();
    good->Power = 100;
    good->Capacity = 1000;
    good->Davezozo = 800;
    good->Flags |= House::IS_MAXED_OUT;
    Field(good, House::KIND_BUILDING, Bit(STRUCT_PROC), Bit(STRUCT_PROC));
    good->AI();
    EXPECT_EQ(housetest::Calls.Speeches, std::vector<int>{39});
    EXPECT_FALSE(good->Flags & House::IS_MAXED_OUT);

    // The radar needs a headquarters or an uplink, and full power.
    struct Case {
        uint32_t state;
        uint32_t buildings;
        int32_t power;
        bool on;
    } cases[] = {
        {RADAR_ON, fact, 100, false},
        {0, Bit(STRUCT_HQ), 100, true},
        {0, Bit(STRUCT_EYE), 0, false},
        {RADAR_ON, Bit(STRUCT_EYE), 0, false},
        {RADAR_ON, Bit(STRUCT_EYE), 100, true},
    };
    for (const Case& c : cases) {
        MapScreen.RadarFlags = c.state;
        good->Power = c.power;
        Field(good, House::KIND_BUILDING, c.buildings, c.buildings);
        good->AI();
        EXPECT_EQ(MapScreen.Is_Radar_On(), c.on) << c.state << " " << c.buildings;
    }

    // Sell mode goes with the last building; the production recount is the player's.
    MapScreen.Toggle_Sell_Mode(1);
    good->Flags |= House::IS_RECALC_NEEDED;
    good->AI();
    EXPECT_FALSE(MapScreen.Sell_Mode());
    EXPECT_FALSE(good->Flags & House::IS_RECALC_NEEDED);
}

TEST_F(HouseAITest, SpecialWeaponsFollowTheirBuildingsAndPower)
{
    Start_Game();
    House* good = PlayerHouse;
    House* bad = House::Find_By_Type(HOUSE_BADGUY);
    const uint32_t eye = Bit(STRUCT_EYE);
    // No power: the uplink's cannon comes suspended and stays so.
    good->Power = 0;
    good->Drain = 10;
    Field(good, House::KIND_BUILDING, eye, eye);
    good->AI();
    EXPECT_TRUE(good->IonCannon.Is_Present());
    EXPECT_TRUE(good->IonCannon.Is_Suspended());
    Field(good, House::KIND_BUILDING, eye, eye);
    good->AI();
    EXPECT_TRUE(good->IonCannon.Is_Suspended());
    good->Power = 20;
    Field(good, House::KIND_BUILDING, eye, eye);
    good->AI();
    EXPECT_FALSE(good->IonCannon.Is_Suspended());
    // The uplink gone, so is the cannon.
    good->AI();
    EXPECT_FALSE(good->IonCannon.Is_Present());

    // The missile: a human house with a temple and the whole device, once in
    // single player; a computer house never.
    const uint32_t temple = Bit(STRUCT_TMPL);
    for (House* house : {good, bad}) {
        house->Power = 100;
        house->Flags |= House::HAS_BOMB_PART_1 | House::HAS_BOMB_PART_2 | House::HAS_BOMB_PART_3;
        Field(house, House::KIND_BUILDING, temple, temple);
        house->AI();
    }
    EXPECT_TRUE(good->NukeStrike.Is_Present());
    EXPECT_TRUE(good->NukeStrike.Is_One_Time());
    EXPECT_FALSE(bad->NukeStrike.Is_Present());
    // A one-time missile stays in single player when the temple falls.
    good->AI();
    EXPECT_FALSE(good->NukeStrike.Is_Present());
}

TEST_F(HouseAITest, LaunchesAnswerForAnyInputAndAComputerAimsAtTheWorthiestEnemy)
{
    Start_Game();
    House* bad = House::Find_By_Type(HOUSE_BADGUY);
    House* good = PlayerHouse;
    struct Case {
        int special;
        int cell;
        int result;
    } cases[] = {
        {SPECIAL_ION_CANNON, -1, 0}, {SPECIAL_ION_CANNON, 4096, 0}, {SPECIAL_ION_CANNON, 100, 1},  // not ready
        {0, 100, 1},                 {7, 100, 1},                   {SPECIAL_NUCLEAR_MISSILE, 100, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(bad->Launch_Special_Weapon(c.special, c.cell), c.result);
    // Single player, no temple: the missile is refused and stays ready.
    bad->NukeStrike.Enable(false, false, false);
    bad->NukeStrike.Force_Charged(false);
    EXPECT_EQ(bad->Launch_Special_Weapon(SPECIAL_NUCLEAR_MISSILE, 100), 0);
    EXPECT_TRUE(bad->NukeStrike.Is_Ready());

    new WorthBuilding(bad, 90, 300);    // its own
    new WorthBuilding(good, 20, 400);
    new WorthBuilding(good, 50, 500);
    new WorthBuilding(good, 50, 510);  // a tie goes to the first
    bad->IonCannon.Enable(false, false, false);
    bad->IonCannon.Force_Charged(false);
    bad->Flags &= ~uint32_t(House::IS_RECALC_NEEDED);
    Field(bad, House::KIND_BUILDING, Bit(STRUCT_EYE), Bit(STRUCT_EYE));
    bad->Power = 100;
    bad->AI();
    ASSERT_EQ(Anims.Count(), 1);
    EXPECT_EQ(Coord_Cell(Anims[0]->Coord), 500);
    EXPECT_EQ(Anims[0]->OwnerHouse, HOUSE_BADGUY);
    EXPECT_FALSE(bad->IonCannon.Is_Ready());
    EXPECT_TRUE(bad->IonCannon.Is_Present());
    EXPECT_TRUE(bad->Flags & House::IS_RECALC_NEEDED);
}

TEST_F(HouseAITest, DestructionEventsWaitForTheGraceAndBoatsCountOnlyForDefeat)
{
    Start_Game();
    House* bad = House::Find_By_Type(HOUSE_BADGUY);
    ScenarioText text;
    Add_Triggers(text, {{"gone", "Units Destr.", "Production", 0, "BadGuy", "None", "0"}});
    Trigger::Read_INI(text.Text().c_str());
    // A boat left: the event ignores it.
    EndCheckDelay = 450;
    Field(bad, House::KIND_UNIT, Bit(UNIT_BOAT), Bit(UNIT_BOAT));
    bad->AI();
    EXPECT_FALSE(bad->Flags & House::IS_STARTED);
    EndCheckDelay = 0;
    Field(bad, House::KIND_UNIT, Bit(UNIT_BOAT), Bit(UNIT_BOAT));
    bad->AI();
    EXPECT_TRUE(bad->Flags & House::IS_STARTED);

    // In a network game the boat keeps the house in it.
    GameType = 2;
    Frame = 10;
    Field(bad, House::KIND_UNIT, Bit(UNIT_BOAT), Bit(UNIT_BOAT));
    bad->AI();
    EXPECT_FALSE(bad->Is_Defeated());
    bad->AI();
    EXPECT_TRUE(bad->Is_Defeated());
}

TEST_F(HouseAITest, NoFactoriesSpringsOnlyWithoutAnyFactoryBuilding)
{
    Start_Game();
    House* bad = House::Find_By_Type(HOUSE_BADGUY);
    ScenarioText text;
    Add_Triggers(text, {{"fact", "No Factories", "Production", 0, "BadGuy", "None", "0"}});
    Trigger::Read_INI(text.Text().c_str());
    for (int factory : {STRUCT_WEAP, STRUCT_AFLD, STRUCT_PYLE, STRUCT_HAND}) {
        Field(bad, House::KIND_BUILDING, Bit(factory), 0);
        bad->AI();
        EXPECT_FALSE(bad->Flags & House::IS_STARTED) << factory;
    }
    Field(bad, House::KIND_BUILDING, Bit(STRUCT_NUKE), Bit(STRUCT_NUKE));
    bad->AI();
    EXPECT_TRUE(bad->Flags & House::IS_STARTED);
}

class MultiplayerDefeatTest : public HouseAITest {
protected:
    void SetUp() override
    {
        HouseAITest::SetUp();
        MPlayerScores.Reset();
        GameType = 2;
        MPlayerCount = 3;
        MPlayerMax = 3;
        // Players sit in houses of their own order, apart from their sides.
        static const char* const names[] = {"Anne", "Bert", "Cleo"};
        static const HouseTypeId houses[] = {HOUSE_MULTI3, HOUSE_MULTI1, HOUSE_MULTI2};
        for (int i = 0; i < 3; ++i) {
            std::strcpy(MPlayerNames[i], names[i]);
            MPlayerHouses[i] = houses[i];
            PlayerIds[i] = uint8_t((i + 1) << 4 | (i & 1));
            House* house = Make(houses[i]);
            house->Flags |= House::IS_HUMAN;
        }
        PlayerHouse = Multi(0);
        std::strcpy(PlayerName, "Anne");
        testsupport::Install_Texts([](int number) -> const char* { return number == 298 ? "%s est vaincu." : ""; });
    }
    void TearDown() override
    {
        for (int i = 0; i < 6; ++i) {
            PlayerIds[i] = 0;
            MPlayerHouses[i] = HOUSE_NONE;
        }
        HouseAITest::TearDown();
    }
    // Player I's house.
    static House* Multi(int i) { return House::Find_By_Type(MPlayerHouses[i]); }
};

TEST_F(MultiplayerDefeatTest, TheGameEndsWhenThoseLeftAreAllAllies)
{
    // Only one of the two counts the other as an ally: the game goes on.
    Multi(0)->Allies |= 1u << MPlayerHouses[1];
    Multi(0)->UnitsKilled[MPlayerHouses[2]] = 4;
    Multi(0)->BuildingsKilled[MPlayerHouses[2]] = 2;
    Multi(1)->UnitsKilled[MPlayerHouses[2]] = 1;
    Multi(2)->MPlayer_Defeated();
    EXPECT_TRUE(Multi(2)->Is_Defeated());
    EXPECT_FALSE(PlayerWins || PlayerLoses);
    EXPECT_EQ(housetest::Messages().Texts, std::vector<std::string>{"Cleo est vaincu."});
    EXPECT_EQ(housetest::Messages().Colours, std::vector<int>{MultiplayerColours[3]}) << "the player colour's text colour";
    EXPECT_EQ(MPlayerScores.Count, 0);

    // Both ways: over, and the player is among the winners.
    Multi(1)->Allies |= 1u << MPlayerHouses[0];
    Multi(2)->Flags &= ~uint32_t(House::IS_DEFEATED);
    Multi(2)->MPlayer_Defeated();
    EXPECT_TRUE(PlayerWins);
    EXPECT_FALSE(PlayerLoses);
    ASSERT_EQ(MPlayerScores.Count, 3);
    EXPECT_STREQ(MPlayerScores.Records[0].Name, "Anne");
    EXPECT_EQ(MPlayerScores.Records[0].Wins, 1);
    EXPECT_EQ(MPlayerScores.Records[0].Kills[0], 6);
    EXPECT_EQ(MPlayerScores.Records[0].Colour, 1);
    EXPECT_STREQ(MPlayerScores.Records[1].Name, "Bert");
    EXPECT_EQ(MPlayerScores.Records[1].Wins, 1);
    EXPECT_EQ(MPlayerScores.Records[1].Kills[0], 1);
    EXPECT_EQ(MPlayerScores.Records[2].Wins, 0);
    EXPECT_EQ(MPlayerScores.Records[2].Kills[0], 0);
    EXPECT_EQ(MPlayerScores.Records[2].Kills[1], -1);
    EXPECT_EQ(MPlayerScores.LastWinner, 1);
}

TEST_F(MultiplayerDefeatTest, ThePlayerOutLosesWhenNoHumanIsLeft)
{
    Multi(1)->Flags &= ~uint32_t(House::IS_HUMAN);
    Multi(2)->Flags |= House::IS_DEFEATED;
    PlayerHouse->MPlayer_Defeated();
    EXPECT_TRUE(MapRevealed);
    EXPECT_TRUE(LocalPlayerOut);
    EXPECT_TRUE(PlayerLoses);
    EXPECT_FALSE(PlayerWins);
}

TEST(ScoreTableTest, ANinthNameReplacesTheRecordThatSatOutLongest)
{
    MPlayerScores.Reset();
    // Trailing runs of unplayed games: 0, 1, 2, 3, 2, 3, 1, 0.
    static const int32_t kills[8][4] = {{1, 1, 1, 1},  {1, 1, 1, -1}, {1, 1, -1, -1}, {1, -1, -1, -1},
                                        {-1, 1, -1, -1}, {2, -1, -1, -1}, {-1, -1, 1, -1}, {-1, -1, -1, 5}};
    for (int i = 0; i < 8; ++i) {
        char name[12];
        std::snprintf(name, sizeof name, "p%d", i);
        MPlayerScore* record = MPlayerScores.Record_For(name);
        ASSERT_NE(record, nullptr);
        std::memcpy(record->Kills, kills[i], sizeof record->Kills);
        record->Wins = 3;
    }
    EXPECT_EQ(MPlayerScores.Record_For("p5"), &MPlayerScores.Records[5]);
    MPlayerScore* ninth = MPlayerScores.Record_For("a much longer name");
    EXPECT_EQ(ninth, &MPlayerScores.Records[3]);
    EXPECT_STREQ(ninth->Name, "a much long");
    EXPECT_EQ(ninth->Wins, 0);
    EXPECT_EQ(ninth->Kills[0], -1);
    EXPECT_EQ(MPlayerScores.Record_For("a much longer one"), ninth);
    EXPECT_EQ(MPlayerScores.Count, 8);
    MPlayerScores.GameIndex = 9;
    EXPECT_EQ(MPlayerScores.Column(), 3);
    MPlayerScores.GameIndex = -4;
    EXPECT_EQ(MPlayerScores.Column(), 0);
    MPlayerScores.Reset();
}

TEST_F(HouseAITest, ComputerChoicesFollowThePlanTheRefineryAndTheTeams)
{
    BuildingType::Init_Types();
    UnitType::Init_Types();
    Start_Game();
    House* bad = House::Find_By_Type(HOUSE_BADGUY);
    House* neutral = House::Find_By_Type(HOUSE_NEUTRAL);
    bad->Credits = 100000;
    bad->MaxUnit = bad->MaxBuilding = 50;
    Base.House = HOUSE_BADGUY;
    BaseNode unknown{-1, Cell_Coord(200)};
    BaseNode plant{STRUCT_NUKE, XY_Coord(10 * 256, 10 * 256)};
    Base.Nodes.Append(unknown);
    Base.Nodes.Append(plant);
    EXPECT_EQ(bad->Suggest_New_Object(7), BuildingType::Type_Record(STRUCT_NUKE));
    EXPECT_EQ(neutral->Suggest_New_Object(8), nullptr);  // the plan is BadGuy's
    bad->BuildingCount = 50;
    EXPECT_EQ(bad->Suggest_New_Object(7), nullptr);
    EXPECT_EQ(bad->Suggest_New_Object(9), nullptr);

    // A refinery and no harvester: a harvester first, unless on the easy switch.
    Field(bad, House::KIND_BUILDING, Bit(STRUCT_PROC), Bit(STRUCT_PROC));
    bad->AI();
    EXPECT_EQ(bad->Suggest_New_Object(3), UnitType::Type_Record(UNIT_HARV));
    DifficultyEasy = true;
    EXPECT_NE(bad->Suggest_New_Object(3), UnitType::Type_Record(UNIT_HARV));
    DifficultyEasy = false;

    // A prebuilt team type asks for its members.
    TeamTypeLine raid;
    raid.Name = "raid";
    raid.House = "BadGuy";
    raid.Classes = {{"BGGY", 2}};
    ScenarioText text;
    Add_Team_Types(text, {raid});
    TeamType::Read_INI(text.Text().c_str());
    ASSERT_EQ(TeamTypes.Count(), 1);
    Field(bad, House::KIND_BUILDING, 0, 0);
    bad->AI();
    EXPECT_EQ(bad->Suggest_New_Object(4), UnitType::Type_Record(UNIT_BGGY));
    bad->Credits = 0;
    EXPECT_EQ(bad->Suggest_New_Object(4), nullptr);
    bad->UnitCount = 50;
    bad->Credits = 100000;
    EXPECT_EQ(bad->Suggest_New_Object(4), nullptr);
}

TEST_F(HouseAITest, ManualPlacementIsThePlayersOneAtATime)
{
    Start_Game();
    House* bad = House::Find_By_Type(HOUSE_BADGUY);
    auto* yard = new WorthBuilding(PlayerHouse, 0, 650);
    auto* first = new TestVehicle(PlayerHouse);
    auto* second = new TestVehicle(PlayerHouse);
    MapScreen.Toggle_Repair_Mode(1);
    EXPECT_FALSE(bad->Begin_Manual_Placement(yard, first));
    EXPECT_FALSE(PlayerHouse->Begin_Manual_Placement(yard, nullptr));
    EXPECT_TRUE(PlayerHouse->Begin_Manual_Placement(yard, first));
    EXPECT_EQ(MapScreen.PendingObject, first);
    EXPECT_EQ(MapScreen.PendingHouse, HOUSE_GOODGUY);
    EXPECT_FALSE(MapScreen.Repair_Mode());
    EXPECT_FALSE(PlayerHouse->Begin_Manual_Placement(yard, second));
    EXPECT_EQ(MapScreen.PendingObject, first);
}

}  // namespace

namespace {

TEST_F(HouseAITest, AFlagHomeIsClearedOfWhatCannotDriveOff)
{
    Start_Game();
    GameType = 2;
    SpecialFlags |= CAPTURE_THE_FLAG;
    House* bad = House::Find_By_Type(HOUSE_BADGUY);
    bad->FlagHome = 1000;
    auto* parked = new TestVehicle(House::Find_By_Type(HOUSE_GOODGUY));
    parked->Bits &= ~uint32_t(GameObject::IN_LIMBO);
    parked->Coord = Cell_Coord(1000);
    MapScreen[1000].OccupierPtr = parked;
    parked->Strength = 30000;
    for (const Target destination : {As_Target(CellIndex(1200)), TARGET_NONE}) {
        const int16_t before = parked->Strength;
        parked->Destination = destination;
        bad->AITime.Set(0);
        bad->AI();
        // One on its way is left to drive off; one parked is blown up.
        if (destination == TARGET_NONE) {
            EXPECT_LT(parked->Strength, before);
        } else {
            EXPECT_EQ(parked->Strength, before);
        }
    }
    MapScreen[1000].OccupierPtr = nullptr;
    if (Units.Count() > 0) delete parked;
}

}  // namespace

namespace {

// A vehicle type whose factory building is the test's own.
class YardVehicleType : public housetest::TestVehicleType {
public:
    Building* Builder_For(bool, bool, HouseTypeId) const override { return Yard; }
    GameObject* Make_Instance(HouseTypeId house) const override;
    Building* Yard = nullptr;
};
YardVehicleType YardVehicle;

class YardVehicleObject : public TestVehicle {
public:
    using TestVehicle::TestVehicle;
    const ObjectType& Type_Of() const override { return YardVehicle; }
};

GameObject* YardVehicleType::Make_Instance(HouseTypeId) const { return new YardVehicleObject(); }

TEST_F(HouseAITest, PlacingAFinishedObjectNeedsItsBuilder)
{
    Start_Game();
    House* bad = House::Find_By_Type(HOUSE_BADGUY);
    bad->Credits = 10000;
    YardVehicle.Time = 108;
    bad->Power = 100;
    // A job for a vehicle the house may build, made as start-up makes vehicles.
    UnitType::Init_Types();
    int id = 0;
    while (id < UNIT_TYPE_COUNT && !bad->Can_Build_Unit(id, bad->ActLike)) ++id;
    ASSERT_LT(id, UNIT_TYPE_COUNT);
    ASSERT_EQ(bad->Begin_Build(3, id), 0);
    // The job is turned to the test's own vehicle, whose builder it names.
    Factory* factory = Factories.Slot_Object(bad->FactorySlots[House::SLOT_UNIT]);
    ASSERT_TRUE(factory->Set_Object_Type(YardVehicle, bad));
    ASSERT_TRUE(factory->Start());
    for (int frame = 0; frame < 200; ++frame) Factory::Process_All();
    ASSERT_TRUE(factory->Finished());
    // No builder, then one that will not let it out: refused, still finished.
    EXPECT_EQ(bad->Place_Produced_Object(3, -1), 0);
    EXPECT_EQ(bad->Place_Produced_Object(3, 100), 0);
    YardVehicle.Yard = new WorthBuilding(bad, 0, 650);
    EXPECT_EQ(bad->Place_Produced_Object(3, -1), 0);
    EXPECT_TRUE(factory->Finished());
    EXPECT_EQ(bad->Place_Produced_Object(3, 4096), 0);
    // At a cell of the map it is put down and the slot is emptied.
    TechnoObject* made = factory->Object();
    EXPECT_EQ(bad->Place_Produced_Object(3, 100), 1);
    EXPECT_FALSE(made->In_Limbo());
    EXPECT_EQ(Coord_Cell(made->Coord), 100);
    EXPECT_EQ(bad->FactorySlots[House::SLOT_UNIT], -1);
    EXPECT_EQ(bad->Place_Produced_Object(3, 100), 1);  // nothing left to place
    // Off the map and out of its layers before the heaps are emptied.
    made->Lift_Off_Map();
    YardVehicle.Yard = nullptr;
}

}  // namespace
