// Team types, teams, triggers, the base list and the house's end states,
// on scenario text the scripting writers build.
#include <gtest/gtest.h>

#include <cstring>

#include "code/interface/display.h"
#include "code/world/anim.h"
#include "code/interface/mouse.h"
#include "code/world/aircraft.h"
#include "code/world/baselist.h"
#include "code/world/logic.h"
#include "code/world/reinforce.h"
#include "code/world/team.h"
#include "code/world/teamtype.h"
#include "code/world/trigger.h"
#include "code/world/unittype.h"
#include "code/world/infantrytype.h"
#include "code/world/unit.h"
#include "tests/code/world/house_fixture.h"
#include "tools/script_writer.h"

namespace {

using housetest::HouseTest;
using housetest::MemoryFile;

// Make_Instance is only declared here, because its body needs TestSoldier complete, and
// TestSoldier in turn needs the Soldier object below for its Type_Of.
class TestSoldierType : public InfantryType {
public:
    TestSoldierType() : InfantryType(true, false, true, false, true, true, false, false, 0, "E1", 0, 50) {}
    bool Spawn_At(CellIndex, HouseTypeId) const override { return false; }
    GameObject* Make_Instance(HouseTypeId house) const override;
};
class TestTankType : public UnitType {
public:
    TestTankType() : UnitType(true, false, false, false, true, true, false, false, 0, "MTNK", 0, 300) {}
    bool Spawn_At(CellIndex, HouseTypeId) const override { return false; }
    GameObject* Make_Instance(HouseTypeId) const override { return nullptr; }
};
class TestCraftType : public UnitType {
public:
    TestCraftType() : UnitType(true, false, false, false, true, true, false, false, 0, "LST", 0, 300)
    {
        Flags |= CARRIES_PASSENGERS;
    }
    bool Spawn_At(CellIndex, HouseTypeId) const override { return false; }
    GameObject* Make_Instance(HouseTypeId) const override { return nullptr; }
};
TestSoldierType Soldier;
TestTankType Tank;
TestCraftType Craft;

using Entries = std::vector<std::pair<std::string, long>>;
// The defaults give priority 7, a limit of one team and nothing in it. What has no parameter keeps
// TeamTypeLine's own default until a test sets it on the returned line.
TeamTypeLine Line(const char* name, const char* house, long priority = 7, long max = 1, Entries classes = {},
                  Entries missions = {}, int autocreate = 0)
{
    TeamTypeLine line;
    line.Name = name;
    line.House = house;
    line.Priority = priority;
    line.MaxAllowed = max;
    line.Classes = std::move(classes);
    line.Missions = std::move(missions);
    line.Autocreate = autocreate;
    return line;
}

// A soldier put on a cell by writing its fields: the constructor clears IN_LIMBO and sets Coord
// itself, with no placement call, so the cell is not told of it. That is enough for a team to
// recruit it.
class TestSoldier : public InfantryObject {
public:
    explicit TestSoldier(::House* house, CellIndex cell)
    {
        House = house;
        Strength = 50;
        Bits &= ~uint32_t(IN_LIMBO);
        Coord = Cell_Coord(cell);
    }
    // Being noexcept, a null from here makes the new expression give null without running the
    // constructor, which is what lets Make_Instance test its result.
    static void* operator new(size_t) noexcept { return Take_Object_Slot(Infantry); }
    static void operator delete(void* pointer) { Infantry.Release_Object(pointer); }
    const ObjectType& Type_Of() const override { return Soldier; }
    void Draw_At(int, int, int) override {}
};

// The constructor takes a soldier out of limbo, so the bit is set again and the caller gets an
// object that is still to be placed. Cell 0 only fills the parameter.
GameObject* TestSoldierType::Make_Instance(HouseTypeId house) const
{
    auto* soldier = new TestSoldier(House::Find_By_Type(house), 0);
    if (soldier) soldier->Bits |= GameObject::IN_LIMBO;
    return soldier;
}

// Teams, triggers, the base list and the win flags are globals, so SetUp brings them to a known
// state and TearDown empties the heaps again, or one test's objects would turn up in the next.
class ScriptTest : public HouseTest {
protected:
    void SetUp() override
    {
        HouseTest::SetUp();
        Set_Script_Heaps();
        InfantryType::Init_Types();
        UnitType::Init_Types();
        PlayerWins = PlayerLoses = false;
        Compatibility = 0;
    }

    void TearDown() override
    {
        TeamType::Init();
        Team::Init();
        // Whatever arrived goes, carriers first since they delete what they
        // hold: no later test meets it in a display layer.
        while (Units.Count() > 0) delete Units[Units.Count() - 1];
        while (Aircraft.Count() > 0) delete Aircraft[Aircraft.Count() - 1];
        // The doubles have no type of their own to lift them off the map as
        // they go.
        for (int32_t i = 0; i < Infantry.Count(); ++i) Infantry[i]->Lift_Off_Map();
        while (Infantry.Count() > 0) delete Infantry[Infantry.Count() - 1];
        Logic.Clear();
        for (Layer& layer : MapScreen.Layers) layer.Clear();
        GameActive = 0;
        Trigger::Init();
        Base.Clear();
        HouseTest::TearDown();
    }


    // The lines name the real E1 and MTNK; the tests' own types stand in for them.
    static void Read_Team_Types(const ScenarioText& text)
    {
        TeamType::Read_INI(text.Text().c_str());
        // The swap has to follow the parsing, which turns the names into the real records.
        // TestSoldier gives Soldier as its type, so a slot left on the real E1 record would ask
        // for another type than the tests' soldiers have.
        const TechnoType* e1 = InfantryType::Type_Record(InfantryType::Find_By_Name("E1"));
        const TechnoType* mtnk = UnitType::Type_Record(UnitType::Find_By_Name("MTNK"));
        for (int32_t t = 0; t < TeamTypes.Count(); ++t) {
            TeamType* type = TeamTypes[t];
            for (int i = 0; i < type->ClassCount; ++i) {
                if (type->Class[i] == e1) type->Class[i] = &Soldier;
                if (type->Class[i] == mtnk) type->Class[i] = &Tank;
            }
        }
    }

    // Runs the houses' turns alone and advances Frame after each round. From frame 0,
    // Run_Houses(810) covers frames 0 to 809, and one more round runs frame 810; the timing tests
    // count on that.
    void Run_Houses(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            for (int32_t h = 0; h < Houses.Count(); ++h) Houses[h]->AI();
            ++Frame;
        }
    }
};

TEST_F(ScriptTest, TeamTypeLinesFillTheirFields)
{
    ScenarioText text;
    TeamTypeLine sample = Line("attack1", "GoodGuy", 7, 3, {{"E1", 4}, {"MTNK", 1}}, {{"Attack Base", 30}, {"Loop", 0}}, 1);
    // An unknown class is left out and the ones after it close up: NOPE goes, so MTNK ends at
    // index 1 and the count is 2.
    TeamTypeLine dropped = Line("dropped", "BadGuy", 5, 1, {{"E1", 2}, {"NOPE", 3}, {"MTNK", 1}}, {{"Move", 3}});
    dropped.Roundabout = dropped.Suicide = 1;
    // Left alone, both flags come out set, as attack1 shows, so turning them off takes an explicit
    // 0.
    dropped.Reinforcable = dropped.Prebuilt = "0";
    TeamTypeLine many = Line("many", "BadGuy");
    // Longer lists than a type can hold: the counts must stop at TEAM_CLASS_MAX and
    // TEAM_MISSION_MAX, since entries past those would lie outside the type's lists.
    for (int i = 0; i < 7; ++i) many.Classes.push_back({"E1", i});
    for (int i = 0; i < 22; ++i) many.Missions.push_back({"Guard", i});
    Add_Team_Types(text, {sample, dropped, many});
    Read_Team_Types(text);
    ASSERT_EQ(TeamTypes.Count(), 3);

    TeamType* type = TeamType::Find_By_Name("ATTACK1");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->House, HOUSE_GOODGUY);
    EXPECT_TRUE(type->Is(TeamType::IS_AUTOCREATE));
    EXPECT_FALSE(type->Is(TeamType::IS_SUICIDE));
    EXPECT_TRUE(type->Is(TeamType::IS_REINFORCABLE));
    EXPECT_TRUE(type->Is(TeamType::IS_PREBUILT));
    EXPECT_EQ(type->RecruitPriority, 7);
    EXPECT_EQ(type->MaxAllowed, 3);
    ASSERT_EQ(type->ClassCount, 2);
    EXPECT_EQ(type->Class[0], &Soldier);
    EXPECT_EQ(type->DesiredNum[0], 4);
    EXPECT_EQ(type->Class[1], &Tank);
    ASSERT_EQ(type->MissionCount, 2);
    EXPECT_EQ(type->MissionList[0].Mission, TMISSION_ATTACK_BASE);
    EXPECT_EQ(type->MissionList[0].Argument, 30);
    EXPECT_EQ(type->MissionList[1].Mission, TMISSION_LOOP);

    TeamType* second = TeamType::Find_By_Name("dropped");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->ClassCount, 2);
    EXPECT_EQ(second->Class[1], &Tank);
    EXPECT_TRUE(second->Is(TeamType::IS_ROUNDABOUT) && second->Is(TeamType::IS_SUICIDE));
    EXPECT_FALSE(second->Is(TeamType::IS_REINFORCABLE) || second->Is(TeamType::IS_PREBUILT));
    EXPECT_EQ(second->MissionList[0].Mission, TMISSION_MOVE);

    TeamType* limits = TeamType::Find_By_Name("many");
    EXPECT_EQ(limits->ClassCount, TEAM_CLASS_MAX);
    EXPECT_EQ(limits->MissionCount, TEAM_MISSION_MAX);
    EXPECT_EQ(TeamType::Find_By_Name(nullptr), nullptr);
    EXPECT_STREQ(TeamType::Mission_Name(0x85), "None");
    EXPECT_EQ(TeamType::Mission_From_Name("move to cell"), TMISSION_MOVE_TO_CELL);
}

TEST_F(ScriptTest, OldTeamsAreReadOnlyWithoutTeamTypesAndTeamsNeedALiveHouse)
{
    ScenarioText text;
    // With no team type section in the text the reader falls back to the older one. That form
    // brings the house, priority, limit and classes; Fear stays 0 and no mission is set.
    Add_Old_Teams(text, {Line("old", "BadGuy", 9, 2, {{"E1", 3}})});
    Read_Team_Types(text);
    ASSERT_EQ(TeamTypes.Count(), 1);
    TeamType* type = TeamTypes[0];
    EXPECT_EQ(type->RecruitPriority, 9);
    EXPECT_EQ(type->ClassCount, 1);
    EXPECT_EQ(type->MissionCount, 0);
    EXPECT_EQ(type->Fear, 0);

    // BadGuy is not in play yet; a house of none never forms.
    EXPECT_EQ(type->Form_Team(), nullptr);
    Start_Game();
    Team* first = type->Form_Team();
    Team* second = type->Form_Team();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(type->Form_Team(), nullptr);
    EXPECT_EQ(type->Live_Count(), 2);
    type->House = HOUSE_NONE;
    ++ScenarioInit;
    EXPECT_EQ(type->Form_Team(), nullptr);
    --ScenarioInit;
    type->House = HOUSE_BADGUY;
    type->Destroy_Teams();
    EXPECT_EQ(Teams.Count(), 0);
    EXPECT_EQ(type->Live_Count(), 0);
}

// A trigger or an alert forms teams past the type's limit; one that still
// waits for its first recruit is enough, or empty teams fill the heap.
TEST_F(ScriptTest, PastItsLimitATypeFormsNoSecondTeamWaitingForRecruits)
{
    Start_Game();
    MapScreen.Waypoints[3] = int16_t(XY_Cell(30, 30));
    ScenarioText text;
    Add_Team_Types(text, {Line("squad", "BadGuy", 7, 1, {{"E1", 1}}, {{"Move", 3}, {"Loop", 0}})});
    Read_Team_Types(text);
    TeamType* type = TeamTypes[0];
    ASSERT_NE(type->Form_Team(), nullptr);
    // ScenarioInit above zero lifts the type's limit. What stops these five calls is the first
    // team, which has no member yet.
    ++ScenarioInit;
    for (int call = 0; call < 5; ++call) EXPECT_EQ(type->Form_Team(), nullptr) << call;
    EXPECT_EQ(Teams.Count(), 1);
    // Once it has its soldier, the next call forms another.
    House* bad = House::Find_By_Type(HOUSE_BADGUY);
    new TestSoldier(bad, XY_Cell(10, 10));
    // The team's turn is where it recruits: the soldier created above joins it without being told
    // to.
    Team::All_Frame_Update();
    ASSERT_EQ(Teams[0]->MemberCount, 1);
    EXPECT_NE(type->Form_Team(), nullptr);
    EXPECT_EQ(type->Form_Team(), nullptr);
    --ScenarioInit;
    EXPECT_EQ(type->Live_Count(), 2);
    // Below the limit an empty team does not stop the next.
    type->Destroy_Teams();
    type->MaxAllowed = 2;
    EXPECT_NE(type->Form_Team(), nullptr);
    EXPECT_NE(type->Form_Team(), nullptr);
    type->Destroy_Teams();
}

TEST_F(ScriptTest, SuggestedTeamsWeighPresenceAndAlert)
{
    Start_Game();
    ScenarioText text;
    Add_Team_Types(text, {Line("absent", "BadGuy", 7, 1, {{"MTNK", 1}}), Line("present", "BadGuy", 4, 1, {{"E1", 1}}),
                          Line("alert", "BadGuy", 50, 1, {{"E1", 1}}, {}, 1)});
    Read_Team_Types(text);
    const House* bad = House::Find_By_Type(HOUSE_BADGUY);
    // Bit 0 of the third argument says that the house has E1. That lifts present, with priority 4,
    // over absent with 7; without the bit the plain priorities decide. The type named alert is
    // left out in spite of its 50, since it is an autocreate type and no alert is on.
    EXPECT_EQ(TeamType::Suggested_New_Team(bad, 0, House::Type_Bit(0), false), TeamType::Find_By_Name("present"));
    EXPECT_EQ(TeamType::Suggested_New_Team(bad, 0, 0, false), TeamType::Find_By_Name("absent"));
    EXPECT_EQ(TeamType::Suggested_New_Team(bad, 0, 0, true), TeamType::Find_By_Name("alert"));
    // The neutral house owns none of the three types, so not even full masks and an alert bring
    // one up.
    EXPECT_EQ(TeamType::Suggested_New_Team(House::Find_By_Type(HOUSE_NEUTRAL), ~0u, ~0u, true), nullptr);
}

TEST_F(ScriptTest, TransientTypeGoesWithItsLastTeam)
{
    Start_Game();
    TeamType* type = new TeamType;
    type->House = HOUSE_BADGUY;
    type->MaxAllowed = 1;
    // A transient type lives as long as its teams. Deleting the last one deletes the type as well,
    // so the type pointer must not be used after that.
    type->Set(TeamType::IS_TRANSIENT, true);
    Team* team = type->Form_Team();
    ASSERT_NE(team, nullptr);
    // A forming computer team without members survives its turn.
    Team::All_Frame_Update();
    EXPECT_EQ(Teams.Count(), 1);
    delete team;
    EXPECT_EQ(TeamTypes.Count(), 0);
}

TEST_F(ScriptTest, ThreeSoldiersFormATeamThatMovesAndLoops)
{
    Start_Game();
    MapScreen.Waypoints[3] = int16_t(XY_Cell(30, 30));
    ScenarioText text;
    Add_Team_Types(text, {Line("squad", "BadGuy", 7, 1, {{"E1", 3}}, {{"Move", 3}, {"Loop", 0}})});
    Read_Team_Types(text);
    House* bad = House::Find_By_Type(HOUSE_BADGUY);
    new TestSoldier(bad, XY_Cell(10, 10));
    new TestSoldier(bad, XY_Cell(11, 10));
    Team* team = TeamTypes[0]->Form_Team();
    ASSERT_NE(team, nullptr);
    // Two turns are time enough to take in both soldiers, but the type asks for three, so the team
    // does not set out.
    team->AI();
    team->AI();
    EXPECT_EQ(team->MemberCount, 2);
    EXPECT_FALSE(team->Is(Team::IS_RUNNING));
    new TestSoldier(bad, XY_Cell(10, 11));
    team->AI();
    EXPECT_EQ(team->MemberCount, 3);
    team->AI();
    EXPECT_TRUE(team->Is(Team::IS_RUNNING));
    std::vector<int> actions;
    for (int32_t i = 0; i < Infantry.Count(); ++i) actions.push_back(Infantry[i]->Doing);
    ASSERT_EQ(actions.size(), 3u);
    EXPECT_TRUE(actions[0] == 27 || actions[0] == 29);
    EXPECT_EQ(actions[1], actions[0]);
    // Setting out changed its strength: it regroups for a turn first.
    EXPECT_EQ(team->MissionIndex, -1);
    // MissionIndex -1 means that no mission has been taken up yet. This turn starts entry 0, whose
    // waypoint 3 becomes the target.
    team->AI();
    EXPECT_EQ(team->MissionIndex, 0);
    EXPECT_EQ(team->MissionTarget, As_Target(CellIndex(XY_Cell(30, 30))));

    // Arriving at the waypoint ends the move; the loop starts it again.
    for (int32_t i = 0; i < Infantry.Count(); ++i) Infantry[i]->Coord = Cell_Coord(XY_Cell(30, 30));
    bool looped = false;
    for (int turn = 0; turn < 12 && !looped; ++turn) {
        ASSERT_TRUE(team->AI());
        // MissionIndex is already 0 while the first move lasts, so a 0 in the first three turns
        // proves nothing. From the fourth on it is taken to mean that the Loop entry, index 1, has
        // sent the team back to 0.
        looped = team->MissionIndex == 0 && turn > 2;
    }
    EXPECT_TRUE(looped);
    EXPECT_EQ(team->MissionTarget, As_Target(CellIndex(XY_Cell(30, 30))));

    // Its members' end drops them; the team goes at its next turn.
    while (Infantry.Count() > 0) {
        FootObject* member = Infantry[0];
        // Dropped first, while the soldier is still whole, so that the team holds no pointer to a
        // deleted one.
        team->Drop_Member(member);
        delete member;
    }
    // False says that the team has deleted itself; the pointer is dead from here on.
    EXPECT_FALSE(team->AI());
    EXPECT_EQ(Teams.Count(), 0);
}

TEST_F(ScriptTest, RecruitPrioritiesDecideWhoTakesAMember)
{
    Start_Game();
    ScenarioText text;
    Add_Team_Types(text, {Line("seven", "BadGuy", 7, 1, {{"E1", 1}}), Line("five", "BadGuy", 5, 1, {{"E1", 1}}),
                          Line("nine", "BadGuy", 9, 1, {{"E1", 1}})});
    Read_Team_Types(text);
    House* bad = House::Find_By_Type(HOUSE_BADGUY);
    auto* soldier = new TestSoldier(bad, XY_Cell(10, 10));
    Team* seven = TeamType::Find_By_Name("seven")->Form_Team();
    Team* five = TeamType::Find_By_Name("five")->Form_Team();
    Team* nine = TeamType::Find_By_Name("nine")->Form_Team();
    // Priority 7 takes a free soldier. A team of 5 cannot take it away, one of 9 can, and the
    // loser must come out with a count of zero and an empty member list.
    EXPECT_TRUE(seven->Add_Member(soldier));
    EXPECT_FALSE(five->Add_Member(soldier));
    EXPECT_TRUE(nine->Add_Member(soldier));
    EXPECT_EQ(soldier->Team, nine);
    EXPECT_EQ(seven->MemberCount, 0);
    EXPECT_EQ(seven->Member, nullptr);
    // Another house's soldier never joins.
    auto* stranger = new TestSoldier(House::Find_By_Type(HOUSE_GOODGUY), XY_Cell(12, 10));
    EXPECT_FALSE(seven->Add_Member(stranger));
    // Deleting the team lets go of its member.
    delete nine;
    EXPECT_EQ(soldier->Team, nullptr);
}

TEST_F(ScriptTest, ReinforcementsArriveOverTheirEdge)
{
    Start_Game();
    House* bad = House::Find_By_Type(HOUSE_BADGUY);
    bad->Edge = 3;  // West

    TeamType* empty = new TeamType;
    empty->House = HOUSE_BADGUY;
    EXPECT_EQ(Create_Reinforcement(empty), 0);

    TeamType* four = new TeamType;
    four->House = HOUSE_BADGUY;
    four->ClassCount = 1;
    four->Class[0] = &Soldier;
    four->DesiredNum[0] = 4;
    four->MissionCount = 1;
    four->MissionList[0] = {TMISSION_GUARD, 1};
    // The answer is 1 for a delivery made, not the number of soldiers, of which there are four.
    EXPECT_EQ(Create_Reinforcement(four), 1);
    ASSERT_EQ(Infantry.Count(), 4);
    EXPECT_EQ(Teams.Count(), 1);
    EXPECT_EQ(Teams[0]->MemberCount, 4);
    // The display's entry just outside the west edge, all around one cell.
    const CellIndex entry = Coord_Cell(Infantry[0]->Coord);
    EXPECT_EQ(Cell_X(entry), MapScreen.MapCellX - 1);
    for (int32_t i = 0; i < Infantry.Count(); ++i) {
        EXPECT_FALSE(Infantry[i]->In_Limbo());
        EXPECT_LE(Map::Cells_Apart(Coord_Cell(Infantry[i]->Coord), entry), 2);
    }
}

TEST_F(ScriptTest, DeliveriesInsideTheMapPutTheirObjectsOnIt)
{
    Start_Game();
    House* bad = House::Find_By_Type(HOUSE_BADGUY);
    TeamType* two = new TeamType;
    two->House = HOUSE_BADGUY;
    two->ClassCount = 1;
    two->Class[0] = &Soldier;
    two->DesiredNum[0] = 2;
    // Into the player's view, a 5 x 5 window from (28, 28).
    const Coord old_view = MapScreen.TacticalCoord;
    MapScreen.TacticalCoord = Cell_Coord(XY_Cell(28, 28));
    // A cell is 256 leptons, so the window spans cells 28 to 32. The checks below accept 27 to 33,
    // one cell more on each side.
    MapScreen.TacLeptonWidth = MapScreen.TacLeptonHeight = 5 * 256;
    bad->Edge = 7;
    EXPECT_EQ(Create_Reinforcement(two), 1);
    ASSERT_EQ(Infantry.Count(), 2);
    for (int32_t i = 0; i < Infantry.Count(); ++i) {
        const CellIndex cell = Coord_Cell(Infantry[i]->Coord);
        EXPECT_FALSE(Infantry[i]->In_Limbo());
        EXPECT_GE(Cell_X(cell), 27);
        EXPECT_LE(Cell_X(cell), 33);
        EXPECT_GE(Cell_Y(cell), 27);
        EXPECT_LE(Cell_Y(cell), 33);
        EXPECT_EQ(Infantry[i]->Mission, MISSION_GUARD);
    }
    while (Infantry.Count()) delete Infantry[0];
    // The display finds no entry: nothing is delivered, nothing is left in limbo.
    MapScreen.TacLeptonWidth = MapScreen.TacLeptonHeight = 0;
    // The same type serves for each source in turn. A failed delivery answers 0 and takes back any
    // soldier it made, or the heap would fill with objects in limbo.
    for (uint8_t source : {uint8_t(7), uint8_t(8), uint8_t(9), uint8_t(11)}) {
        bad->Edge = source;
        EXPECT_EQ(Create_Reinforcement(two), 0) << int(source);
        EXPECT_EQ(Infantry.Count(), 0) << int(source);
    }
    MapScreen.TacticalCoord = old_view;
}

TEST_F(ScriptTest, FailedDeliveriesLeaveNoTeamType)
{
    Start_Game();
    House* bad = House::Find_By_Type(HOUSE_BADGUY);
    // The enemy's base is no entry the display knows.
    bad->Edge = 8;
    for (uint8_t network : {uint8_t(0), uint8_t(1)}) {
        GameType = network;
        // Do_Reinforcements makes a team type of its own for the delivery, so on failure it has to
        // remove that along with the team and the soldiers.
        EXPECT_EQ(Do_Reinforcements(bad, &Soldier, nullptr, TMISSION_NONE, 0), 0);
        EXPECT_EQ(TeamTypes.Count(), 0);
        EXPECT_EQ(Teams.Count(), 0);
        EXPECT_EQ(Infantry.Count(), 0);
    }
    GameType = 0;
    EXPECT_EQ(Do_Reinforcements(nullptr, &Soldier, nullptr, TMISSION_NONE, 0), 0);
    EXPECT_EQ(Do_Reinforcements(bad, nullptr, nullptr, TMISSION_NONE, 0), 0);
}

TEST_F(ScriptTest, SouthWithNoWayInSwitchesToTheLandingCraft)
{
    Start_Game();
    UnitType::Init_Types();
    // Water along the south edge: no way in on foot, a beach for the craft.
    const int bottom = MapScreen.MapCellY + MapScreen.MapCellHeight;
    for (int x = 0; x < MAP_CELL_W; ++x) {
        // The row numbered bottom is the first below the playable map, so the water starts on the
        // last playable row and runs to the end of the grid.
        for (int y = bottom - 1; y < MAP_CELL_H; ++y) MapScreen[XY_Cell(x, y)].Land = LAND_WATER;
    }
    House* bad = House::Find_By_Type(HOUSE_BADGUY);
    bad->Edge = 2;
    EXPECT_EQ(Do_Reinforcements(bad, &Soldier, nullptr, TMISSION_NONE, 0), 1);
    // The landing craft brings the soldier up to the beach.
    ASSERT_EQ(Units.Count(), 1);
    EXPECT_EQ(Units[0]->Class->TypeId, 13);
    EXPECT_FALSE(Units[0]->In_Limbo());
    EXPECT_TRUE(Units[0]->Cargo.Is_Something_Attached());
}

TEST_F(ScriptTest, MissionArgumentsAreChecked)
{
    MapScreen.Waypoints[3] = 200;
    MapScreen.Waypoints[4] = -1;
    // Move goes through the waypoint table: 3 gives its cell 200, while 4 is unset and -1 is no
    // index, so both give no target. Move to cell takes the argument as the cell itself, up to
    // 4095. An attack target must name something that exists, and there is no vehicle 5 here.
    // Guard takes no target, whatever its argument.
    struct Case {
        uint8_t Mission;
        int32_t Argument;
        Target Expected;
    } cases[] = {
        {TMISSION_MOVE, 3, As_Target(CellIndex(200))},  {TMISSION_MOVE, 4, TARGET_NONE},
        {TMISSION_UNLOAD, 28, TARGET_NONE},              {TMISSION_MOVE, -1, TARGET_NONE},
        {TMISSION_MOVE_TO_CELL, 4095, As_Target(CellIndex(4095))}, {TMISSION_MOVE_TO_CELL, 4096, TARGET_NONE},
        {TMISSION_ATTACK_TARCOM, int32_t(As_Target(CellIndex(12))), As_Target(CellIndex(12))},
        {TMISSION_ATTACK_TARCOM, int32_t(Build_Target(TargetKind::Vehicle, 5)), TARGET_NONE},
        {TMISSION_GUARD, 3, TARGET_NONE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Team::Mission_Argument_Target({c.Mission, c.Argument}), c.Expected)
            << int(c.Mission) << " " << c.Argument;
    }
}

TEST_F(ScriptTest, TriggerLinesWithAndWithoutPersistence)
{
    Start_Game();
    ScenarioText text;
    Add_Team_Types(text, {Line("wave", "BadGuy")});
    Add_Triggers(text, {{"tim1", "Time", "Win", 10, "GoodGuy", "None", ""},
                        {"entr", "Player Enters", "Create Team", 0, "nobody", "wave", "2"},
                        {"semi", "Destroyed", "Lose", 0, "None", "None", "1"},
                        {"blok", "Any", "Allow Win", 0, "GoodGuy", "None", "2"}});
    // Team types come first: entr names wave, and the trigger's reader looks the team type up by
    // name.
    Read_Team_Types(text);
    Trigger::Read_INI(text.Text().c_str());
    ASSERT_EQ(Triggers.Count(), 4);
    Trigger* time = Trigger::Find_By_Name("TIM1");
    EXPECT_EQ(time->Event, EVENT_TIME);
    EXPECT_EQ(time->Action, TACTION_WIN);
    EXPECT_EQ(time->Data, 10);
    EXPECT_EQ(time->DataCopy, 10);
    EXPECT_EQ(time->IsPersistent, Trigger::VOLATILE);
    // Belonging to a house counts as one attachment, which is why tim1 starts at 1 and the
    // houseless semi at 0.
    EXPECT_EQ(time->AttachCount, 1);
    Trigger* enter = Trigger::Find_By_Name("entr");
    // For this event the unknown house falls back to GoodGuy.
    EXPECT_EQ(enter->House, HOUSE_GOODGUY);
    EXPECT_EQ(enter->Team, TeamType::Find_By_Name("wave"));
    EXPECT_EQ(enter->IsPersistent, Trigger::PERSISTENT);
    Trigger* semi = Trigger::Find_By_Name("semi");
    EXPECT_EQ(semi->House, HOUSE_NONE);
    EXPECT_EQ(semi->AttachCount, 0);
    // Reading an Allow Win trigger already blocks its house's win, before anything springs it.
    EXPECT_EQ(House::Find_By_Type(HOUSE_GOODGUY)->WinBlockers, 1);
    EXPECT_EQ(House_Triggers(HOUSE_GOODGUY).Used_Count(), 3);
    EXPECT_STREQ(Trigger::Action_Name(TACTION_DESTROY_XXXX), "Dstry Trig 'XXXX'");
    EXPECT_EQ(Trigger::Event_From_Name("None"), EVENT_NONE);
}

TEST_F(ScriptTest, TimeTriggerWinsAfterTheTenthOffer)
{
    for (int compatible = 0; compatible < 2; ++compatible) {
        Compatibility = compatible;
        PlayerWins = false;
        Start_Game();
        ScenarioText text;
        Add_Triggers(text, {{"tim1", "Time", "Win", 10, "GoodGuy", "None", "0"}});
        Trigger::Read_INI(text.Text().c_str());
        House* good = House::Find_By_Type(HOUSE_GOODGUY);
        // Offers come 90 frames apart, the first on frame 0 and the tenth on frame 9 x 90 = 810.
        // This call ends with frame 809.
        Run_Houses(810);
        EXPECT_FALSE(good->Flags & House::IS_TO_WIN);
        Run_Houses(1);  // the tenth offer, 810 frames after the first
        EXPECT_TRUE(good->Flags & House::IS_TO_WIN);
        EXPECT_EQ(Triggers.Count(), 0);
        EXPECT_EQ(House_Triggers(HOUSE_GOODGUY).Used_Count(), 0);
        const int delay = compatible ? 45 : 15;
        // The offer was on frame 810, so Frame is 811 now. With a delay of 15 these 14 rounds end
        // on frame 824, and the round after them runs frame 825, where the win is due; with 45 it
        // is frame 855.
        Run_Houses(delay - 1);  // the win lands on the offer's frame + delay
        EXPECT_FALSE(PlayerWins);
        Run_Houses(1);
        EXPECT_TRUE(PlayerWins);
        // The next pass starts the game again, so the houses go and Frame returns to 0, or the
        // frame counts above would not hold for it.
        GameActive = 0;
        House::Init();
        Frame = 0;
    }
}

TEST_F(ScriptTest, AllowWinTriggersHoldTheWin)
{
    Start_Game();
    ScenarioText text;
    Add_Triggers(text, {{"blk1", "Destroyed", "Allow Win", 0, "GoodGuy", "None", "0"},
                        {"blk2", "Destroyed", "Allow Win", 0, "GoodGuy", "None", "0"}});
    Trigger::Read_INI(text.Text().c_str());
    House* good = House::Find_By_Type(HOUSE_GOODGUY);
    EXPECT_EQ(good->WinBlockers, 2);
    // The win is noted in the flags at once, but it is held as long as WinBlockers is above zero,
    // however many frames pass.
    good->Schedule_Win();
    Run_Houses(100);
    EXPECT_FALSE(PlayerWins);
    EXPECT_TRUE(good->Flags & House::IS_TO_WIN);
    Trigger::Remove(Trigger::Find_By_Name("blk1"));
    EXPECT_EQ(good->WinBlockers, 1);
    // A removal sets the wait to 60 anew, though one blocker is left: the delay set by the
    // scheduling ran out during the 100 frames.
    EXPECT_EQ(good->EndStateTime.Remaining(), 60);
    Trigger::Remove(Trigger::Find_By_Name("blk2"));
    // The second removal sets 60 again on the same frame. After 60 rounds the last frame run is 59
    // past it, so it takes one more for the wait to be over.
    Run_Houses(60);
    EXPECT_FALSE(PlayerWins);
    Run_Houses(1);
    EXPECT_TRUE(PlayerWins);
}

TEST_F(ScriptTest, EndStatesExcludeEachOther)
{
    Start_Game();
    House* good = House::Find_By_Type(HOUSE_GOODGUY);
    EXPECT_TRUE(good->Schedule_Loss());
    EXPECT_FALSE(good->Schedule_Win());
    EXPECT_FALSE(good->Schedule_Destruction());
    House* bad = House::Find_By_Type(HOUSE_BADGUY);
    EXPECT_TRUE(bad->Schedule_Win());
    EXPECT_FALSE(bad->Schedule_Destruction());
    // A win keeps destruction out but gives way to a loss, which clears its flag.
    EXPECT_TRUE(bad->Schedule_Loss());
    EXPECT_FALSE(bad->Flags & House::IS_TO_WIN);
}

TEST_F(ScriptTest, SelfDestroyingTriggerEndsItsSpringing)
{
    Start_Game();
    ScenarioText text;
    // XXXX destroys the trigger of its own name while it is being sprung. The house must neither
    // touch it afterwards nor lose its place among its triggers: keep, which waits for the same
    // event, still has to have its turn.
    Add_Triggers(text, {{"XXXX", "Credits", "Dstry Trig 'XXXX'", 0, "BadGuy", "None", "0"},
                        {"keep", "Credits", "Production", 0, "BadGuy", "None", "2"}});
    Trigger::Read_INI(text.Text().c_str());
    Run_Houses(1);
    EXPECT_EQ(Triggers.Count(), 1);
    EXPECT_EQ(Trigger::Find_By_Name("XXXX"), nullptr);
    EXPECT_EQ(House_Triggers(HOUSE_BADGUY).Used_Count(), 1);
    EXPECT_TRUE(House::Find_By_Type(HOUSE_BADGUY)->Flags & House::IS_STARTED);
}

TEST_F(ScriptTest, SemiPersistentTriggerWaitsForItsLastAttachment)
{
    Start_Game();
    ScenarioText text;
    Add_Triggers(text, {{"semi", "Destroyed", "Lose", 0, "None", "None", "1"}});
    Trigger::Read_INI(text.Text().c_str());
    Trigger* trigger = Triggers[0];
    housetest::TestVehicle* objects[3];
    for (auto*& object : objects) {
        object = new housetest::TestVehicle(PlayerHouse);
        object->Trigger = trigger;
        // The trigger is set by hand, so the count has to be raised by hand too. Here it goes from
        // 0 to 3.
        ++trigger->AttachCount;
    }
    // An event other than the trigger's own does not use up an attachment.
    EXPECT_FALSE(Trigger::Spring_Object(trigger, EVENT_ATTACKED, objects[0]));
    // Each loss detaches its object and takes one from the count, 3 to 2 to 1. The third brings it
    // to 0; then the action runs and the trigger is deleted, so the pointer is dead.
    Trigger::Spring_Object(trigger, EVENT_DESTROYED, objects[0]);
    Trigger::Spring_Object(trigger, EVENT_DESTROYED, objects[1]);
    EXPECT_EQ(objects[0]->Trigger, nullptr);
    EXPECT_FALSE(PlayerHouse->Flags & House::IS_TO_LOSE);
    Trigger::Spring_Object(trigger, EVENT_DESTROYED, objects[2]);
    EXPECT_TRUE(PlayerHouse->Flags & House::IS_TO_LOSE);
    EXPECT_EQ(Triggers.Count(), 0);
}

TEST_F(ScriptTest, RemoveLeavesNoReference)
{
    Start_Game();
    ScenarioText text;
    Add_Triggers(text, {{"cell", "Player Enters", "Airstrike", 0, "GoodGuy", "None", "2"}});
    // One good line and three that must be ignored: cell 0, a cell past the map's last, 4095, and
    // a name that no trigger has.
    Add_Cell_Triggers(text, {{300, "cell"}, {0, "cell"}, {5000, "cell"}, {301, "none"}});
    Add_Waypoints(text, {{25, 400}, {3, 9999}});
    Trigger::Read_INI(text.Text().c_str());
    MapScreen.Load_Section(text.Text().c_str());
    Trigger* trigger = Triggers[0];
    EXPECT_EQ(MapScreen[300].Trigger_Here(), trigger);
    EXPECT_EQ(MapScreen[0].Trigger_Here(), nullptr);
    EXPECT_EQ(MapScreen.Waypoints[25], 400);
    EXPECT_EQ(MapScreen.Waypoints[3], -1);
    // One for the house and one for cell 300.
    EXPECT_EQ(trigger->AttachCount, 2);
    auto* object = new housetest::TestVehicle(PlayerHouse);
    object->Trigger = trigger;
    // Remove has to clear the pointers in objects, cells and the house's list, or they would
    // outlive the trigger. The object above was attached without raising AttachCount, so the count
    // does not tell of it.
    Trigger::Remove(trigger);
    EXPECT_EQ(object->Trigger, nullptr);
    EXPECT_EQ(CellTriggers[300], nullptr);
    EXPECT_FALSE(MapScreen[300].Flags & CELL_TRIGGER);
    EXPECT_EQ(House_Triggers(HOUSE_GOODGUY).Used_Count(), 0);
}

TEST_F(ScriptTest, DropZoneNeedsWaypointZ)
{
    Start_Game();
    if (Anims.Length() == 0) Anims.Set_Heap(ANIM_MAX);
    AnimType::Init_Types();
    // Unset first, then a real cell. Both springs report success, but the one without a waypoint
    // makes no flare, so there is one animation after two rounds.
    for (int16_t cell : {int16_t(-1), int16_t(500)}) {
        MapScreen.Waypoints[25] = cell;
        Trigger* trigger = new Trigger;
        trigger->Event = EVENT_CREDITS;
        trigger->Action = TACTION_DZ;
        trigger->House = HOUSE_BADGUY;
        EXPECT_TRUE(Trigger::Spring(trigger, EVENT_CREDITS, HOUSE_BADGUY, 0));
    }
    // The flare burns at the waypoint.
    ASSERT_EQ(Anims.Count(), 1);
    EXPECT_EQ(Anims[0]->Class_Of().Id, ANIM_SMOKLAND);
    EXPECT_EQ(Coord_Cell(Anims[0]->Coord), 500);
    Anim::Init();
}

TEST_F(ScriptTest, FailedReinforcementStaysAndRetries)
{
    Start_Game();
    ScenarioText text;
    Add_Team_Types(text, {Line("empty", "BadGuy")});
    Add_Triggers(text, {{"rein", "Time", "Reinforce.", 3, "BadGuy", "empty", "0"}});
    Read_Team_Types(text);
    Trigger::Read_INI(text.Text().c_str());
    // A team type with nothing in it delivers nothing.
    Trigger* trigger = Triggers[0];
    Trigger::Spring(trigger, EVENT_TIME, HOUSE_BADGUY, 0);
    Trigger::Spring(trigger, EVENT_TIME, HOUSE_BADGUY, 0);
    Trigger::Spring(trigger, EVENT_TIME, HOUSE_BADGUY, 0);
    EXPECT_EQ(Triggers.Count(), 1);
    // Data went from 3 to 2 to 1 on the first two offers. The third one fired, failed and left it
    // at 1, so the next offer tries again at once.
    EXPECT_EQ(trigger->Data, 1);
    Trigger::Spring(trigger, EVENT_TIME, HOUSE_BADGUY, 0);
    EXPECT_EQ(Triggers.Count(), 1);
    EXPECT_EQ(TeamTypes.Count(), 1);
}

TEST_F(ScriptTest, BaseListReadsItsPlan)
{
    // The number of nodes comes from the lines found: a Count of 3 with two lines gives two, and
    // 2000000000 must not be taken as a size to reserve. NOPE still makes a node, but FACT without
    // a coordinate makes none. The base belongs to the side the player is not on: 0 for a BadGuy
    // player, 1 in the other rows.
    struct Case {
        const char* Text;
        int Nodes;
        uint8_t House;
    } cases[] = {
        {"[Base]\r\nCount=2\r\n000=FACT,100\r\n001=PROC,200\r\n", 2, 1},
        {"[Base]\r\nCount=3\r\n000=FACT,100\r\n001=PROC,200\r\n", 2, 1},
        {"[BASIC]\r\nPlayer=BadGuy\r\n[Base]\r\nCount=2000000000\r\n000=FACT,100\r\n001=NOPE,5\r\n", 2, 0},
        {"[BASIC]\r\nPlayer=GoodGuy\r\n[Base]\r\nCount=2\r\n000=FACT\r\n001=PROC,200\r\n", 1, 1},
        {"[Base]\r\n", 0, 1},
    };
    for (const Case& c : cases) {
        BaseList list;
        list.Read_INI(c.Text);
        EXPECT_EQ(list.Nodes.Used_Count(), c.Nodes) << c.Text;
        EXPECT_EQ(list.House, c.House) << c.Text;
    }
    BaseList fresh;
    EXPECT_EQ(fresh.Nodes.Slot_Capacity(), 0);
    EXPECT_EQ(fresh.Next_Buildable(), nullptr);
}

TEST_F(ScriptTest, BaseListSkipsUnknownAndBuiltNodes)
{
    ScenarioText text;
    // The mask clears the low byte of both halves, the position within the cell, and leaves the
    // cell's corner. Adding 0x100 moves one cell along one axis.
    const Coord spot = Cell_Coord(XY_Cell(10, 10)) & 0xFF00FF00;
    Add_Base(text, {{"NOPE", spot}, {"FACT", spot}, {"FACT", spot + 0x100}});
    Base.Read_INI(text.Text().c_str());
    ASSERT_EQ(Base.Nodes.Used_Count(), 3);
    // An unknown name keeps its place with type -1, so the later nodes keep their numbers;
    // Next_Buildable steps over it.
    EXPECT_EQ(Base.Nodes[0].Type, -1);
    EXPECT_EQ(Base.Next_Buildable(), &Base.Nodes[1]);
    Start_Game();
    BuildingType::Init_Types();
    auto* building = new Building(STRUCT_FACT, HOUSE_GOODGUY);
    building->Bits &= ~uint32_t(GameObject::IN_LIMBO);
    building->Coord = spot;
    MapScreen[Coord_Cell(spot)].OccupierPtr = building;
    EXPECT_TRUE(Base.Is_Built(1));
    EXPECT_EQ(Base.Next_Buildable(STRUCT_FACT), &Base.Nodes[2]);
    EXPECT_EQ(Base.Find_Node(building), &Base.Nodes[1]);
    MapScreen[Coord_Cell(spot)].OccupierPtr = nullptr;
    building->Bits |= GameObject::IN_LIMBO;

    MemoryFile file;
    ASSERT_EQ(Base.Save(file), 1);
    BaseList copy;
    EXPECT_EQ(copy.Load(file, int32_t(file.Bytes.size())), 1);
    EXPECT_EQ(copy.Nodes.Used_Count(), 3);
    EXPECT_EQ(copy.Nodes[0].Type, -1);
    EXPECT_EQ(copy.Nodes[2].Coord, spot + 0x100);

    MemoryFile bad;
    // The first four bytes are a little-endian size word. A wrong one, 28, is refused as soon as
    // it is read, so the file is still at byte 4.
    bad.Bytes = {28, 0, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(copy.Load(bad, 9), 0);
    EXPECT_EQ(bad.At, 4u);
    MemoryFile huge;
    // The size word passes, but the last four bytes give a count of 0x7FFFFFFF, far more nodes
    // than nine bytes can hold. It has to be refused, not allocated.
    huge.Bytes = {29, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F};
    EXPECT_EQ(copy.Load(huge, 9), 0);
}

}  // namespace

namespace {

class BuildableType : public BuildingType {
public:
    BuildableType(const char* name, uint8_t level, uint32_t prerequisites)
        : BuildingType(true, false, false, true, true, true, false, false, 0, name, 0, 100)
    {
        Flags |= BUILDABLE;
        OwnerMask = 0x3;
        BuildLevel = level;
        MultiBuildLevel = level;
        Prerequisites = prerequisites;
    }
    bool Spawn_At(CellIndex, HouseTypeId) const override { return false; }
    GameObject* Make_Instance(HouseTypeId) const override { return nullptr; }
};

TEST_F(ScriptTest, CanBuildWeighsSideLevelAndBuildings)
{
    Start_Game();
    House* good = House::Find_By_Type(HOUSE_GOODGUY);
    House* bad = House::Find_By_Type(HOUSE_BADGUY);
    // A computer house may build anything, so BadGuy has to count as human for the rules to apply
    // to it.
    bad->Flags |= House::IS_HUMAN;
    const BuildableType weap("WEAP", 2, 0);
    const BuildableType gun("GUN", 4, House::Type_Bit(15));  // needs a PYLE
    // These types differ just in name, level and prerequisites, so what sets SBAG, OBLI and HPAD
    // apart must hang on their names: SBAG has level 2 and yet needs 8, and HPAD is refused to a
    // human BadGuy at 9.
    const BuildableType sbag("SBAG", 2, 0);
    const BuildableType obli("OBLI", 1, 0);
    const BuildableType hpad("HPAD", 1, 0);
    struct Case {
        House* house;
        const TechnoType* type;
        int side;
        int level;
        uint32_t buildings;
        bool expected;
    } cases[] = {
        {good, &weap, 0, 3, 0, true},
        {good, &weap, 0, 1, 0, false},                        // below its level
        {good, &weap, 5, 9, 0, false},                        // not in the owner mask
        {good, &weap, 12, 9, 0, false},                       // no such side
        {good, &weap, -1, 9, 0, false},
        {good, &gun, 0, 9, 0, false},                         // no PYLE
        {good, &gun, 0, 9, House::Type_Bit(15), true},
        {good, &gun, 0, 9, House::Type_Bit(19), true},        // a HAND stands in for it
        {good, &sbag, 0, 7, 0, false},
        {good, &sbag, 0, 8, 0, true},
        {good, &obli, 0, 9, 0, false},                        // never for GoodGuy
        {bad, &obli, 1, 9, 0, true},
        {bad, &hpad, 1, 9, 0, false},
        {good, &weap, 0, 2, 0, false},                        // level 2 counts as 1 for GoodGuy
        {House::Find_By_Type(HOUSE_NEUTRAL), &hpad, 1, 1, 0, true},  // a computer house builds anything
    };
    const BuildableType level_two("WEAP", 2, 0);
    for (const Case& c : cases) {
        BuildLevel = c.level;
        c.house->Masks[House::KIND_BUILDING].Active = c.buildings;
        EXPECT_EQ(c.house->Can_Build(c.type, c.side), c.expected)
            << c.type->Name() << " side " << c.side << " level " << c.level;
    }
    EXPECT_FALSE(good->Can_Build(nullptr, 0));
    BuildLevel = 2;
    EXPECT_TRUE(bad->Can_Build(&level_two, 1));
}

}  // namespace

namespace {

TEST_F(ScriptTest, BlowupAllReachesEveryObjectBesideOtherHouses)
{
    Start_Game();
    House* bad = House::Find_By_Type(HOUSE_BADGUY);
    House* good = House::Find_By_Type(HOUSE_GOODGUY);
    // Interleaved in the heap and side by side, so that each blast's other
    // victims shift the rest.
    UnitType::Init_Types();
    // The heap gets them as bad, good, bad, good; on the map the houses fill rows 5 and 6 of
    // columns 5 to 8, so each vehicle has an enemy right beside it.
    for (int i = 0; i < 4; ++i) {
        for (House* owner : {bad, good}) {
            Unit* vehicle = new Unit(UNIT_MTNK, owner->Class_Id());
            ++ScenarioInit;
            EXPECT_TRUE(vehicle->Put_On_Map(Cell_Coord(XY_Cell(5 + i, owner == bad ? 5 : 6))));
            --ScenarioInit;
        }
    }
    // A blast can delete vehicles at other places in the heap while the house's objects are being
    // worked through, so a plain count upwards would skip some.
    bad->Blowup_All();
    for (int32_t i = 0; i < Units.Count(); ++i) EXPECT_NE(Units[i]->House, bad);
    EXPECT_LT(Units.Count(), 4) << "its neighbours went with it";
    for (int32_t i = 0; i < Units.Count(); ++i) EXPECT_EQ(Units[i]->House, good);
}

}  // namespace

namespace {

TEST_F(ScriptTest, ProductionEventsAnswerRefusalCodesForAnyInput)
{
    Start_Game();
    House* bad = House::Find_By_Type(HOUSE_BADGUY);
    bad->Credits = 100000;
    InfantryType::Init_Types();
    UnitType::Init_Types();
    // With the soldiers' heap full, infantry makes no object, and a type
    // that makes none leaves no jobless factory behind.
    std::vector<InfantryObject*> filler;
    while (InfantryObject* soldier = new InfantryObject(0, HOUSE_BADGUY)) filler.push_back(soldier);
    EXPECT_EQ(bad->Begin_Build(1, 0), 3);
    // The refusal must leave the slot empty and the factory heap as it was; the second call would
    // otherwise meet a half-made factory.
    EXPECT_EQ(bad->FactorySlots[House::SLOT_INFANTRY], -1);
    EXPECT_EQ(Factories.Count(), 0);
    EXPECT_EQ(bad->Begin_Build(1, 0), 3);
    for (InfantryObject* soldier : filler) delete soldier;

    EXPECT_EQ(bad->Begin_Build(3, 0), 0);
    EXPECT_EQ(bad->Begin_Build(3, 0), 3);  // running
    EXPECT_EQ(bad->Hold_Build(3), 0);
    // Kinds 3 and 4 share one factory: it was held through 3 and goes on through 4.
    EXPECT_EQ(bad->Begin_Build(4, 7), 0);  // a held factory resumes whatever is asked
    EXPECT_EQ(bad->Cancel_Build(3), 0);
    EXPECT_EQ(bad->Cancel_Build(3), 3);
    EXPECT_EQ(bad->Begin_Build(24, 4), 3);
    EXPECT_EQ(bad->Begin_Build(9, 0), 2);

    Seed_Runtime_Random(99);
    // The ranges run past both ends of what is valid. The fixed seed makes the same 2000 rounds
    // each time, so a failure can be repeated.
    for (int i = 0; i < 2000; ++i) {
        const int kind = Random_In_Range(-3, 30);
        const int id = Random_In_Range(-300, 300);
        const int cell = Random_In_Range(-5000, 5000);
        const int begun = bad->Begin_Build(kind, id);
        EXPECT_TRUE(begun == 0 || begun == 2 || begun == 3);
        const int held = bad->Hold_Build(kind);
        EXPECT_TRUE(held == 0 || held == 2 || held == 3);
        const int placed = bad->Place_Produced_Object(kind, cell);
        EXPECT_TRUE(placed == 0 || placed == 1);
        if (Random_In_Range(0, 3) == 0) bad->Cancel_Build(kind);
    }
    for (int slot = 0; slot < House::SLOT_COUNT; ++slot) {
        // A slot holds -1 or the index of a factory in use. An index left over from a deleted
        // factory would let the house reach into a free place.
        const int32_t index = bad->FactorySlots[slot];
        EXPECT_TRUE(index == -1 || Factories.Is_Slot_Used(index));
    }
}

}  // namespace
