// The game event record and what executing each event does, on a scenario
// the tests write and the runner loads.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "code/network/event.h"

#include "code/network/chatlink.h"
#include "code/network/queue.h"
#include "code/network/record.h"
#include "code/shell/globals.h"
#include "code/shell/pending.h"
#include "code/world/anim.h"
#include "code/world/building.h"
#include "code/world/house.h"
#include "code/world/scenario.h"
#include "code/world/target.h"
#include "code/world/unit.h"
#include "code/world/coord.h"
#include "code/shell/options.h"
#include "tests/code/world/map_fixture.h"
#include "tests/code/world/runner_fixture.h"
#include "tests/support/tempdir.h"
#include "tools/house_writer.h"
#include "tools/map_writer.h"
#include "tools/simrun/runner.h"

namespace {

// Writes the event as two-digit hex bytes separated by spaces, so a mismatch can be read straight
// from the failure message. Four characters are enough for two digits, a space and the terminator.
// The last space is removed, which relies on the event having at least one byte.
std::string Image(const GameEvent& event)
{
    std::string text;
    char byte[4];
    for (uint8_t b : event.Bytes) {
        std::snprintf(byte, sizeof byte, "%02X ", b);
        text += byte;
    }
    text.pop_back();
    return text;
}

// Scenario text names a cell by one number, row times 64 plus column: (10, 10) becomes 650.
std::string Cell(int x, int y) { return std::to_string(y * 64 + x); }

// Loads a small two-house scenario for each test. GoodGuy is the local player and owns the first
// two tanks and buildings; BadGuy owns the third of each. Tests rely on those positions when they
// index Units and Buildings.
class ExecuteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Files are written by bare name, so the test must stop here if the temporary directory
        // was not entered.
        ASSERT_TRUE(Dir.Entered());
        Dir.Write("SCG05EA.BIN", MapGrid().Bytes());
        // Rules left over from another test are cleared before this fixture's own are installed,
        // and both steps come before start-up and loading.
        maptest::Clear_Type_Rules();
        Rules.Install();
        Runner_Start_Up();
        ScenarioText text;
        text.Section("Basic").Key("Player", "GoodGuy");
        HouseSection keys;
        keys.Credits = 50;
        Add_House_Sections(text, keys);
        text.Section("STRUCTURES")
            .Key("0", "GoodGuy,PYLE,256," + Cell(10, 10) + ",0,None")
            .Key("1", "GoodGuy,PYLE,256," + Cell(14, 10) + ",0,None")
            .Key("2", "BadGuy,PYLE,256," + Cell(30, 30) + ",0,None");
        text.Section("UNITS")
            .Key("0", "GoodGuy,MTNK,256," + Cell(12, 20) + ",0,Guard,None")
            .Key("1", "GoodGuy,MTNK,256," + Cell(14, 20) + ",0,Guard,None")
            .Key("2", "BadGuy,MTNK,256," + Cell(40, 40) + ",0,Guard,None");
        text.Section("MAP").Key("X", 1).Key("Y", 1).Key("Width", 62).Key("Height", 62);
        Dir.Write("SCG05EA.INI", text.Text());
        RunnerOptions options;
        // A fixed seed makes each load produce the same world.
        options.Seed = 3;
        std::string error;
        ASSERT_TRUE(Runner_Load("SCG05EA", options, error)) << error;
        // If a placement were refused, the fixed indexes used by the tests would name the wrong
        // objects, so the counts are checked first.
        ASSERT_EQ(Units.Count(), 3);
        ASSERT_EQ(Buildings.Count(), 3);
        Good = PlayerHouse;
        Bad = House::Find_By_Type(HOUSE_BADGUY);
        ASSERT_TRUE(Good && Bad);
    }
    void TearDown() override
    {
        // Puts back by hand the globals these tests change, so neither a recorded message box nor
        // a raised MaxAhead reaches the next test. The world itself is left last.
        FrontEnd.Message_Box = nullptr;
        DoList.Clear();
        MPlayerCount = 0;
        for (int i = 0; i < MPLAYER_MAX; ++i) {
            PlayerIds[i] = 0;
            MPlayerHouses[i] = HOUSE_NONE;
        }
        MaxAhead = 3;
        DesiredFrameRate = 30;
        OptionsRequested = false;
        Timing = TimingWindow();
        runnertest::Leave_World();
    }

    // Static so that a lambda without captures can add to it. It therefore keeps its contents
    // between tests and is cleared before use.
    static inline std::vector<int> Boxes;
    testsupport::WorkingDir Dir;
    maptest::TypeRules Rules;
    House* Good = nullptr;
    House* Bad = nullptr;
};

TEST_F(ExecuteTest, ConstructorsMakeTheExactImages)
{
    PlayerHouse = Houses.Slot_Object(3);
    ASSERT_EQ(Houses.Index_Of(PlayerHouse), 3);
    // The frame shares four bytes with the house index, so its high bits do not fit. Bytes 1 to 4
    // read 0x1800000A: house 3 shifted left by 27 is 0x18000000, and frame 10 sits below it.
    Frame = 0x0800000A;
    struct Case {
        GameEvent Event;
        const char* Bytes;
    };
    // Byte 0 is the type and the arguments start at byte 6. They are packed without alignment, so
    // in the first row the mission is byte 8 and the next target begins at byte 9. Bytes an event
    // does not use must be zero, or equal events would have different images.
    const Case cases[] = {
        {GameEvent::Mega_Mission(0x2005, 9, 0x1234, 0), "02 0A 00 00 18 00 05 20 09 34 12 00 00"},
        {GameEvent::Plain(EVENT_DESTRUCT), "05 0A 00 00 18 00 00 00 00 00 00 00 00"},
        {GameEvent::With_Short(EVENT_IDLE, 0x3102), "03 0A 00 00 18 00 02 31 00 00 00 00 00"},
        {GameEvent::With_Long(EVENT_GAMESPEED, 0x01020304), "09 0A 00 00 18 00 04 03 02 01 00 00 00"},
        {GameEvent::Special(0x80000200), "13 0A 00 00 18 00 00 02 00 80 00 00 00"},
        {GameEvent::With_Shorts(EVENT_TIMING, 30, 0x0105), "18 0A 00 00 18 00 1E 00 05 01 00 00 00"},
        {GameEvent::Animation(71, -1, 0x12345678), "10 0A 00 00 18 00 47 FF 78 56 34 12 00"},
        {GameEvent::With_Kind_Long(EVENT_PLACE, 7, 0xFFFFFFFF), "07 0A 00 00 18 00 07 FF FF FF FF 00 00"},
        {GameEvent::With_Kind_Short(EVENT_PRODUCE, 3, 0xBEEF), "0A 0A 00 00 18 00 03 EF BE 00 00 00 00"},
        {GameEvent::With_Long_Short(EVENT_SPECIAL_PLACE, 2, 0x0FFF), "0E 0A 00 00 18 00 02 00 00 00 FF 0F 00"},
    };
    for (const Case& c : cases) EXPECT_EQ(Image(c.Event), c.Bytes);
    GameEvent event = cases[0].Event;
    EXPECT_EQ(event.Frame(), 10u);
    EXPECT_EQ(event.House_Index(), 3);
    // Marking an event as executed must not disturb the frame or the house index, which later code
    // still reads.
    event.Set_Executed(true);
    EXPECT_EQ(event.Frame(), 10u);
    EXPECT_EQ(event.House_Index(), 3);
}

// Events that must leave the world as it was.
TEST_F(ExecuteTest, BadEventsChangeNothing)
{
    Unit* tank = Units[0];
    const Target tank_target = tank->Target_Number();
    Unit* doomed = Units[1];
    // The number is taken while the unit exists; after the delete it names an empty slot, which is
    // what a late order from a peer would carry.
    const Target freed = doomed->Target_Number();
    delete doomed;
    // Both building numbers are read before the delete, because removing an entry may shift the
    // positions of those after it.
    const Target theirs = Buildings[2]->Target_Number();
    const Target freed_building = Buildings[1]->Target_Number();
    delete Buildings[1];
    struct Case {
        const char* Name;
        std::function<GameEvent()> Make;
    };
    // Each event is built just before it runs, through a function, because a constructor stamps
    // the current frame and player house into it. Number ranges are tried on both sides, such as
    // types -1 and 26 or animations -1 and 78.
    const Case cases[] = {
        {"type -1", [] { GameEvent e = GameEvent::Plain(EVENT_DESTRUCT); e.Set_Type(-1); return e; }},
        {"type 26", [] { GameEvent e = GameEvent::Plain(EVENT_DESTRUCT); e.Set_Type(26); return e; }},
        {"free sender slot", [] { GameEvent e = GameEvent::Plain(EVENT_DESTRUCT); e.Set_House_Index(15); return e; }},
        {"freed object", [&] { return GameEvent::Mega_Mission(freed, MISSION_MOVE, TARGET_NONE, As_Target(XY_Cell(20, 20))); }},
        {"freed idle", [&] { return GameEvent::With_Short(EVENT_IDLE, freed); }},
        {"freed scatter", [&] { return GameEvent::With_Short(EVENT_SCATTER, freed); }},
        {"freed primary", [&] { return GameEvent::With_Short(EVENT_PRIMARY, freed_building); }},
        {"freed blink", [&] { return GameEvent::Mega_Mission(tank_target, 22, freed, TARGET_NONE); }},
        {"mission 22", [&] { return GameEvent::Mega_Mission(tank_target, 22, TARGET_NONE, As_Target(XY_Cell(20, 20))); }},
        {"mission -2", [&] { return GameEvent::Mega_Mission(tank_target, -2, TARGET_NONE, As_Target(XY_Cell(20, 20))); }},
        {"animation 78", [] { return GameEvent::Animation(78, -1, Cell_Coord(XY_Cell(20, 20))); }},
        {"animation -1", [] { return GameEvent::Animation(-1, -1, Cell_Coord(XY_Cell(20, 20))); }},
        {"ally of no house", [] { return GameEvent::With_Long(EVENT_ALLY, 40); }},
        {"sell another's", [&] { return GameEvent::With_Short(EVENT_SELL, theirs); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const uint32_t before = Runner_Checksum();
        const int anims = Anims.Count();
        c.Make().Execute();
        EXPECT_EQ(Runner_Checksum(), before);
        EXPECT_EQ(Anims.Count(), anims);
        // This bit is what EVENT_DESTRUCT sets on its sender. The first three cases start as that
        // event, so running one in spite of its bad type or house would show here.
        EXPECT_EQ(Good->StatsFlags & 1, 0);
    }
}

TEST_F(ExecuteTest, OrdersReachTheirObjects)
{
    Unit* tank = Units[0];
    const Target spot = As_Target(XY_Cell(20, 20));
    // For guard area the third argument is the place to guard: it becomes both home and
    // destination, and no fire target is set. The cell (30, 30) in the last argument is not used
    // as the destination. The mission is queued, not started at once.
    GameEvent::Mega_Mission(tank->Target_Number(), MISSION_GUARD_AREA, spot, As_Target(XY_Cell(30, 30))).Execute();
    EXPECT_EQ(tank->MissionQueue, MISSION_GUARD_AREA);
    EXPECT_EQ(tank->HomeTarget, spot);
    EXPECT_EQ(tank->Destination, spot);
    EXPECT_EQ(tank->FireTarget, TARGET_NONE);

    // For an ordinary move the destination does come from the last argument.
    GameEvent::Mega_Mission(tank->Target_Number(), MISSION_MOVE, TARGET_NONE, spot).Execute();
    EXPECT_EQ(tank->Destination, spot);

    GameEvent::With_Short(EVENT_IDLE, tank->Target_Number()).Execute();
    EXPECT_EQ(tank->Destination, TARGET_NONE);
}

TEST_F(ExecuteTest, HouseEventsActOnTheSender)
{
    const int bad = Houses.Index_Of(Bad);
    GameEvent ally = GameEvent::With_Long(EVENT_ALLY, uint32_t(bad));
    // The houses must start out unfriendly, because the event toggles: the first run makes the
    // alliance and running the same event again breaks it.
    ASSERT_FALSE(Good->Friendly_To_House(Bad));
    ally.Execute();
    EXPECT_TRUE(Good->Friendly_To_House(Bad));
    ally.Execute();
    EXPECT_FALSE(Good->Friendly_To_House(Bad));

    // Another house's tank stays; one's own is sold.
    GameEvent::With_Short(EVENT_SELL, Units[2]->Target_Number()).Execute();
    EXPECT_EQ(Units.Count(), 3);
    // Read just before the accepted sale, so the increase can come only from the tank's refund.
    const int32_t money = Good->Total_Money();
    GameEvent::With_Short(EVENT_SELL, Units[0]->Target_Number()).Execute();
    EXPECT_EQ(Units.Count(), 2);
    EXPECT_GT(Good->Total_Money(), money);

    GameEvent::Plain(EVENT_DESTRUCT).Execute();
    EXPECT_EQ(Good->StatsFlags & 1, 1);
}

TEST_F(ExecuteTest, SettingsAndControlEvents)
{
    // A peer's speed outside the table is brought to its nearest end.
    GameEvent::With_Long(EVENT_GAMESPEED, 8).Execute();
    EXPECT_EQ(Options.GameSpeed, 7);
    // The argument travels as an unsigned 32-bit value but is read back as signed. Treated as
    // unsigned, -1 would be huge and end up at 7 instead of 0.
    GameEvent::With_Long(EVENT_GAMESPEED, -1).Execute();
    EXPECT_EQ(Options.GameSpeed, 0);
    GameEvent::With_Long(EVENT_GAMESPEED, 2).Execute();
    EXPECT_EQ(Options.GameSpeed, 2);

    GameEvent::Plain(EVENT_OPTIONS).Execute();
    EXPECT_TRUE(OptionsRequested);

    // Only offset 12 carries the new MaxAhead; 0 would stall the game.
    GameEvent response = GameEvent::With_Short(EVENT_RESPONSE_TIME, 9);
    // The constructor places the 9 in the first argument bytes. The result of 5 shows that only
    // the byte at offset 12 is used.
    response.Put8(12, 5);
    response.Execute();
    EXPECT_EQ(MaxAhead, 5);
    response.Put8(12, 0);
    response.Execute();
    EXPECT_EQ(MaxAhead, 1);

    // Lowering MaxAhead opens no window; raising it does.
    MaxAhead = 8;
    // The window is stamped from this frame. Going from 8 to 4 leaves it closed; going from 4 to
    // 10 opens it from 100 to 100 + 10 = 110.
    Frame = 100;
    GameEvent::With_Shorts(EVENT_TIMING, 20, 4).Execute();
    EXPECT_FALSE(Timing.Open);
    EXPECT_EQ(MaxAhead, 4);
    EXPECT_EQ(DesiredFrameRate, 20);
    GameEvent::With_Shorts(EVENT_TIMING, 30, 10).Execute();
    EXPECT_TRUE(Timing.Open);
    EXPECT_EQ(Timing.Start, 100u);
    EXPECT_EQ(Timing.End, 110u);
    // The request of 600 is capped at 255, the largest value a single byte can hold.
    GameEvent::With_Shorts(EVENT_TIMING, 30, 600).Execute();
    EXPECT_EQ(MaxAhead, 255);
    // A chat program's game looks one frame further ahead per 4200 ticks without a heart beat.
    SpecialFlags = SPECIAL_FROM_CHAT;
    GameTimer.Set(8500, false);
    ChatLink.HeartbeatStamp = 0;
    // 8500 ticks since the stamp contain two whole spans of 4200, so 10 becomes 12.
    GameEvent::With_Shorts(EVENT_TIMING, 30, 10).Execute();
    EXPECT_EQ(MaxAhead, 12);
    // The extra frames are added before the cap is applied: 254 + 2 = 256, which is brought down
    // to 255.
    GameEvent::With_Shorts(EVENT_TIMING, 30, 254).Execute();
    EXPECT_EQ(MaxAhead, 255);
    GameTimer = TickTimer(0, false);

    SpecialFlags = 0;
    // The event replaces the whole flag word, so the result is exactly the value sent.
    GameEvent::Special(1u << 9).Execute();
    EXPECT_EQ(SpecialFlags, 1u << 9);
    SpecialFlags = 0;
}

TEST_F(ExecuteTest, MarkersAreHiddenFromOtherHouses)
{
    const Coord at = Cell_Coord(XY_Cell(20, 20));
    struct Case {
        int Owner;
        uint32_t Special;
        bool Hidden;
    };
    // The local player is GoodGuy. A marker without an owner or from the player's own house is
    // visible, and one from BadGuy is hidden unless flag bit 9 is set.
    const Case cases[] = {
        {-1, 0, false},
        {HOUSE_GOODGUY, 0, false},
        {HOUSE_BADGUY, 0, true},
        {HOUSE_BADGUY, 1u << 9, false},
    };
    for (const Case& c : cases) {
        SpecialFlags = c.Special;
        const int before = Anims.Count();
        GameEvent::Animation(71, int8_t(c.Owner), at).Execute();
        // The animation is created in every case and only its hidden flag differs. The new one is
        // last in the list, which is why it is found at the old count.
        ASSERT_EQ(Anims.Count(), before + 1);
        EXPECT_EQ((Anims[before]->AnimFlags & Anim::IS_HIDDEN) != 0, c.Hidden) << c.Owner;
    }
    SpecialFlags = 0;
}

// Both players' events of one frame run grouped by player, in player
// order; only the local player's own OPTIONS opens the menu here.
TEST_F(ExecuteTest, PlayersRunInTurnAndLateEventsEndTheGame)
{
    // BadGuy has to count as a human player here. It takes player slot 0, so its events come
    // before those of the local player in slot 1.
    Bad->Flags |= House::IS_HUMAN;
    MPlayerCount = 2;
    MPlayerHouses[0] = HOUSE_BADGUY;
    PlayerIds[0] = 0x10 | HOUSE_BADGUY;
    MPlayerHouses[1] = HOUSE_GOODGUY;
    PlayerIds[1] = 0x20 | HOUSE_GOODGUY;
    const uint8_t them = Player_Id_Of(0);
    const uint8_t us = Player_Id_Of(1);
    ASSERT_NE(them, us);
    Frame = 5;
    // Constructors stamp the local player's house, so the id and house are overwritten to make an
    // event look as if it came from either player. The frame keeps the current value, 5.
    auto add = [](GameEvent event, uint8_t id, int house) {
        event.Set_Id(id);
        event.Set_House_Index(house);
        DoList.Add(event);
    };
    const int bad = Houses.Index_Of(Bad);
    const int good = Houses.Index_Of(Good);
    // Our event is added first on purpose, so that order of arrival and order of players disagree.
    // The run goes 1, OPTIONS, EXIT and 2 for BadGuy, then 3 for us; in order of arrival the speed
    // would end at 2.
    add(GameEvent::With_Long(EVENT_GAMESPEED, 3), us, good);
    add(GameEvent::With_Long(EVENT_GAMESPEED, 1), them, bad);
    add(GameEvent::Plain(EVENT_OPTIONS), them, bad);
    add(GameEvent::Plain(EVENT_EXIT), them, bad);
    add(GameEvent::With_Long(EVENT_GAMESPEED, 2), them, bad);
    const int32_t active = GameActive;
    EXPECT_TRUE(Execute_DoList(nullptr));
    // The other house's events run first, so ours is the speed left.
    EXPECT_EQ(Options.GameSpeed, 3);
    EXPECT_FALSE(OptionsRequested);
    // EXIT from another player marks that house with bit 2 and leaves our own game running, as the
    // unchanged GameActive shows.
    EXPECT_EQ(Bad->StatsFlags & 2, 2);
    EXPECT_EQ(GameActive, active);
    // Executing marks the entries but leaves them in the list; removing them is a separate step,
    // done by Clean_DoList.
    for (int i = 0; i < DoList.Count; ++i) EXPECT_TRUE(DoList.At(i).Executed());
    Clean_DoList();
    EXPECT_EQ(DoList.Count, 0);

    add(GameEvent::Plain(EVENT_OPTIONS), us, good);
    EXPECT_TRUE(Execute_DoList(nullptr));
    EXPECT_TRUE(OptionsRequested);

    Boxes.clear();
    // The replacement notes the text number and returns at once, so no box waits for an answer.
    FrontEnd.Message_Box = [](int text, int, int) {
        Boxes.push_back(text);
        return 0;
    };
    GameEvent late = GameEvent::With_Long(EVENT_GAMESPEED, 4);
    // The event is for frame 4 while the game is at frame 5, so it can no longer run on time. The
    // list reports failure, shows one box and leaves the speed at 3 instead of 4.
    late.Set_Frame(4);
    add(late, us, good);
    EXPECT_FALSE(Execute_DoList(nullptr));
    EXPECT_EQ(Boxes, (std::vector<int>{335}));
    EXPECT_EQ(Options.GameSpeed, 3);
}

TEST_F(ExecuteTest, PlaybackSelectsOnlyLiveObjectsAndKeepsAMatchingSelection)
{
    Unit* first = Units[0];
    Unit* second = Units[1];
    ASSERT_EQ(first->House, Good);
    ASSERT_EQ(second->House, Good);
    // Starts from an empty selection, so what gets recorded is exactly the two units selected
    // next.
    Deselect_Everything();
    ASSERT_TRUE(first->Select());
    ASSERT_TRUE(second->Select());
    // Mode 2 opens the file for recording, and mode 1 below opens it for playback.
    ASSERT_TRUE(RecordFile.Open(2));
    RecordingActive = true;
    // Two steps are recorded with the same selection, one for each playback step below.
    Step_Recording();
    Step_Recording();
    RecordingActive = false;
    RecordFile.Close();

    // The same selection: the file's sum matches and nothing changes.
    PlaybackGame = true;
    ASSERT_TRUE(RecordFile.Open(1));
    Step_Recording();
    EXPECT_EQ(SelectedObjects.Used_Count(), 2);
    // The second unit is gone and its slot freed: only the first comes back.
    Deselect_Everything();
    // The unit is deselected before it is deleted, so the selection list holds no pointer to it.
    // The recorded step still names both units, and the one whose slot is now empty has to be
    // skipped.
    delete second;
    Step_Recording();
    ASSERT_EQ(SelectedObjects.Used_Count(), 1);
    EXPECT_EQ(SelectedObjects[0], first);
    PlaybackGame = false;
    RecordFile.Close();
    Deselect_Everything();
}

}  // namespace
