/*
 * Tests scenario loading, starting, winning, losing and restarting, the set-up of multiplayer
 * games, and the map's choice of entry and start cells. A test typically writes small scenario
 * files into the fixture's working directory, calls the game's own functions, and then checks the
 * global world they fill. The presentation hooks are replaced by recorders that append a line to
 * Calls, so the order of movies, boxes, themes and speech can be compared as text. Boxes with
 * buttons are answered by queued keys. World, settings and hooks are globals that outlive a test,
 * so SetUp must reset them before a test body relies on them.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "code/interface/mouse.h"
#include "code/interface/msgbox.h"
#include "code/shell/effects.h"
#include "code/shell/pending.h"
#include "code/shell/globals.h"
#include "code/shell/pending.h"
#include "code/world/baselist.h"
#include "code/world/building.h"
#include "code/world/buildingtype.h"
#include "code/world/cell.h"
#include "code/world/infantry.h"
#include "code/world/teamtype.h"
#include "code/world/trigger.h"
#include "code/world/unit.h"
#include "code/world/coord.h"
#include "code/world/foot.h"
#include "code/world/house.h"
#include "code/world/logic.h"
#include "code/world/overlay.h"
#include "code/world/scenario.h"
#include "code/world/terrain.h"
#include "library/globals.h"
#include "library/random.h"
#include "tests/code/world/runner_fixture.h"
#include "tests/code/world/techno_fixture.h"
#include "platform/config.h"
#include "platform/window.h"
#include "tests/support/key_procedure.h"
#include "tests/support/tempdir.h"
#include "tools/house_writer.h"
#include "tools/scenario_writer.h"
#include "tools/simrun/runner.h"
#include "tests/support/texts.h"

namespace {

// What the presentation was asked for, in order.
std::vector<std::string> Calls;
// Position, counted from 0, of the button that the Message_Box hook will press. It stays in force
// for later boxes until a test or SetUp changes it.
int BoxAnswer = 0;

void Record(const std::string& call) { Calls.push_back(call); }

// Moves the box's highlight to the button at that position and takes it.
void Choose(int position)
{
    // The keys must be queued before the box runs, because the box reads them while it waits for
    // its answer. Position 0 gives just RETURN, position 1 gives RIGHT and then RETURN.
    std::string script;
    for (int i = 0; i < position; ++i) script += "press RIGHT\n";
    platform::Headless_Input((script + "press RETURN").c_str());
}

// Replaces both hook tables by recorders. Clearing the tables first also drops hooks that a single
// test added, such as Campaign_End and Exit_Program, so they do not reach the next test.
void Hook_Recorder()
{
    FrontEnd = {};
    SoundWatchers = {};
    FrontEnd.Show_Movie = [](const char* name, int theme, bool first) {
        Record("movie " + std::string(name) + " " + std::to_string(theme) + (first ? " first" : ""));
    };
    // The real boxes, answered by the player's keys.
    FrontEnd.Message_Box = [](int text, int b1, int b2) {
        // The record holds the text number and both button texts, so a box with text 243 and the
        // single button 37 becomes "box 243 37 0".
        Record("box " + std::to_string(text) + " " + std::to_string(b1) + " " + std::to_string(b2));
        // A box without a first button gets no keys. Queued keys would otherwise stay behind and
        // answer a later box.
        if (b1) Choose(BoxAnswer);
        return MessageBox().Process_Ids(text, b1, b2);
    };
    FrontEnd.Text_Box = [](const char* text, int caption, int b1, int b2) {
        Record("briefing " + std::to_string(caption) + " " + text);
        // The briefing box is answered with its first button whatever BoxAnswer holds, so a test
        // that picks the second button of a message box does not change how briefings end.
        if (b1) Choose(0);
        return MessageBox(caption).Process_Button_Ids(text, b1, b2);
    };
    SoundWatchers.Theme_Asked = [](int theme) { Record("theme " + std::to_string(theme)); };
    FrontEnd.Score_Screen = [] { Record("score"); };
    SoundWatchers.Speech_Asked = [](int speech) { Record("say " + std::to_string(speech)); };
}

// Fixture that gives a test a working directory, a headless window, started runner and recording
// hooks, along with helpers to write scenarios and to fill in the lobby settings.
class ScenarioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Scenario files are opened by bare name, so the process has to be inside the working
        // directory before anything is written or read.
        ASSERT_TRUE(Dir.Entered());
        // The backend has to be chosen before the window is created, since creation acts on the
        // configured one.
        platform::Mutable_Config().Video = platform::VideoBackend::Headless;
        platform::Reset_Window_State();
        ASSERT_NE(platform::Create_Main_Window("scenario", 640, 400, testsupport::Key_Procedure), nullptr);
        // Any text number yields the same word, so the boxes have something to show without a text
        // file.
        testsupport::Install_Texts([](int) { return "Texte"; });
        Runner_Start_Up();
        // Other tests reset the readers' seams.
        Hook_Recorder();
        // The record is emptied after start-up and hooking, so a test sees just the calls it
        // caused itself.
        Calls.clear();
        BoxAnswer = 0;
        GameType = 0;
        SpecialFlags = 0;
        ScenarioNumber = 1;
        ScenarioSide = 0;
        ChosenHouse = HOUSE_GOODGUY;
        CarriedMoney = 0;
        GameActive = 1;
        // A fixed seed makes the random draws of a test repeat from run to run.
        Seed_Runtime_Random(5);
    }
    void TearDown() override
    {
        // The world is left while the window and its state still exist; these are taken down
        // afterwards. Clearing the keyboard last keeps unread scripted keys from the next test.
        runnertest::Leave_World();
        testsupport::Install_Texts(nullptr);
        platform::Destroy_Main_Window();
        platform::Reset_Window_State();
        Keyboard::Clear();
    }
    void Write(const std::string& name, const WholeScenario& scenario)
    {
        Dir.Write(name + ".INI", scenario.Text);
        // A scenario without map bytes gets no .BIN file, which sends the reader to the ground
        // given in the text instead.
        if (!scenario.Map.empty()) Dir.Write(name + ".BIN", std::vector<unsigned char>(scenario.Map.begin(), scenario.Map.end()));
    }
    // A small scenario with a [Basic] of its own and one more section.
    void Write_Basic(const std::string& name, const BasicSection& basic, const std::string& more = "")
    {
        ScenarioText text;
        Add_Basic_Section(text, basic);
        text.Section("MAP").Key("Width", 40).Key("Height", 30);
        // The extra text is appended as it is after [MAP], so it has to begin with its own section
        // header; otherwise its keys would belong to [MAP].
        Dir.Write(name + ".INI", text.Text() + more);
    }

    // The lobby of a network game at build level 4: the local player is the
    // first; players alternate sides and take colours 0, 1, ...
    static void Set_Lobby(int players, int houses, bool computers, int units)
    {
        GameType = 1;
        BuildLevel = 4;
        MPlayerCount = players;
        MPlayerMax = houses;
        MPlayerComputers = computers;
        MPlayerBases = true;
        MPlayerUnitCount = units;
        MPlayerLocalId = 0;
        for (int player = 0; player < players; ++player) {
            // The high four bits carry the colour and the low ones the side. Player 1 gets 0x11,
            // colour 1 and side 1; player 2 would get 0x20, colour 2 and side 0.
            PlayerIds[player] = uint8_t(player << 4 | (player & 1));
        }
    }

    // Holds the files of one test. A name such as SCG02EA can be reused with other contents by
    // writing it again.
    testsupport::WorkingDir Dir;
};

TEST_F(ScenarioTest, NamesTakeTheSideLetterDirectionAndVariant)
{
    // Side 0, 1 and 2 give G, B and J, and the 5 tried here gives M. Direction is E or W, and
    // variants 0 to 3 are A to D. So number 12, side 1, direction 1, variant 3 reads SCB12WD.
    // Variant 255 asks for a variant whose file exists; mission 4 has none here, which gives X.
    struct Case {
        int Number, Side, Direction, Variant;
        const char* Name;
    } cases[] = {
        {1, 0, 0, 0, "SCG01EA"}, {12, 1, 1, 3, "SCB12WD"}, {20, 2, 0, 1, "SCJ20EB"},
        {3, 5, 0, 2, "SCM03EC"}, {4, 0, 0, 7, "SCG04EL"}, {4, 0, 0, 255, "SCG04EX"},
    };
    for (const Case& c : cases) {
        char name[16];
        Make_Scenario_Name(name, c.Number, c.Side, c.Direction, c.Variant);
        EXPECT_STREQ(name, c.Name);
    }
    // Variants A and B exist: one of the two comes up.
    Dir.Write("SCG05EA.INI", "");
    // Empty files are enough, since the choice of a variant depends on the file being there and
    // not on its contents.
    Dir.Write("SCG05EB.INI", "");
    // The variant is drawn at random, so each of several draws is held against both permitted
    // names. That both turn up is not required.
    for (int n = 0; n < 8; ++n) {
        char name[16];
        Make_Scenario_Name(name, 5, 0, 0, 255);
        EXPECT_TRUE(std::strcmp(name, "SCG05EA") == 0 || std::strcmp(name, "SCG05EB") == 0) << name;
    }
}

TEST_F(ScenarioTest, BuildLevelFollowsTheMissionUpTo15)
{
    // The level 40 in the file shows which source was used: mission 15 ignores it and takes its
    // own number, mission 16 takes the 40. With bit 24 of SpecialFlags set the level is 98, even
    // for mission 15.
    BasicSection basic;
    basic.BuildLevel = 40;
    Write_Basic("SCG15EA", basic);
    Write_Basic("SCG16EA", basic);
    struct Case {
        int Number;
        uint32_t Special;
        int Level;
    } cases[] = {{15, 0, 15}, {16, 0, 40}, {15, 1u << 24, 98}};
    for (const Case& c : cases) {
        ScenarioNumber = c.Number;
        SpecialFlags = c.Special;
        ASSERT_TRUE(Read_Scenario(c.Number == 15 ? "SCG15EA" : "SCG16EA"));
        EXPECT_EQ(BuildLevel, c.Level) << c.Number;
    }
}

TEST_F(ScenarioTest, CarriedMoneyIsShareCappedAndNeverOverflows)
{
    // Expected credits are the carried share plus the house's own 500. In the first case 50
    // percent of 3000 is 1500, cut to the cap of 1000, giving 1500 in all. Without a percentage
    // the whole 3000 is carried. Without a cap the largest carried amount comes out as 65535. A
    // cap of 0 lets nothing through, and a negative amount takes nothing away.
    struct Case {
        std::optional<long> Percent, Cap;
        int32_t Carried;
        int32_t Credits;
    } cases[] = {
        {50, 1000, 3000, 1000 + 500}, {std::nullopt, std::nullopt, 3000, 3000 + 500},
        {100, std::nullopt, 0x7FFFFFFF, 65535 + 500}, {100, 0, 3000, 500}, {100, std::nullopt, -40, 500},
    };
    for (const Case& c : cases) {
        BasicSection basic;
        basic.CarryOverMoney = c.Percent;
        basic.CarryOverCap = c.Cap;
        ScenarioText houses;
        // Credits in the file count in hundreds, so 5 stands for 500.
        houses.Section("GoodGuy").Key("Credits", 5);
        Write_Basic("SCG02EA", basic, houses.Text());
        CarriedMoney = c.Carried;
        ScenarioNumber = 2;
        ASSERT_TRUE(Read_Scenario("SCG02EA"));
        ASSERT_NE(PlayerHouse, nullptr);
        EXPECT_EQ(PlayerHouse->Credits, c.Credits) << c.Carried;
        // The starting credits must include the carried money too, not just the current balance.
        EXPECT_EQ(PlayerHouse->InitialCredits, c.Credits);
        EXPECT_TRUE(PlayerHouse->Is_Human());
    }
}

TEST_F(ScenarioTest, BriefingStopsAtTheFirstGapAndFallsBackToTheMissionTexts)
{
    ScenarioText briefing;
    briefing.Section("Briefing").Key("1", "Un").Key("2", "deux").Key("4", "quatre");
    Write_Basic("SCG03EA", BasicSection{}, briefing.Text());
    ASSERT_TRUE(Read_Scenario("SCG03EA"));
    EXPECT_STREQ(BriefingText, "Un deux ");

    // This scenario has no [Briefing] section, so the text has to come from the mission file
    // written next.
    Write_Basic("SCG01EA", BasicSection{});
    Dir.Write("MISSFRE.INI", Demo_Missions_Text());
    ASSERT_TRUE(Read_Scenario("SCG01EA"));
    EXPECT_STREQ(BriefingText, "Établissez une tête de pont au sud-ouest et détruisez le camp ennemi. ");

    // Lines longer than the text: it ends inside its 512 bytes.
    std::vector<std::string> lines(6, std::string(120, 'x'));
    // Six lines of 120 characters with their spaces come to 726, more than the buffer holds. The
    // text must be cut to leave room for the closing zero.
    ScenarioText longer;
    Add_Briefing(longer, lines);
    Write_Basic("SCG04EA", BasicSection{}, longer.Text());
    ASSERT_TRUE(Read_Scenario("SCG04EA"));
    EXPECT_EQ(std::strlen(BriefingText), size_t(SCENARIO_TEXT_SIZE - 1));
}

TEST_F(ScenarioTest, ReadingFoldsTheTextAndEmptiesTheWorldFirst)
{
    const WholeScenario demo = Demo_Scenario(false);
    Write("SCG01EA", demo);
    ASSERT_TRUE(Read_Scenario("SCG01EA"));
    // The checksum is computed a second time here, byte by byte over the text as written, so it
    // does not depend on the reader's own folding.
    uint32_t crc = 0;
    for (char c : demo.Text) Fold_CRC(crc, uint8_t(c));
    // The map file is folded on top of the text.
    EXPECT_NE(ScenarioCRC, crc);
    // Read_Binary folds the map into the value passed to it, so starting from the text's checksum
    // repeats the order of the reader: text first, map second. The reverse order would generally
    // give another result.
    uint32_t map_crc = crc;
    ASSERT_TRUE(MapScreen.Read_Binary("SCG01EA.BIN", map_crc));
    EXPECT_EQ(ScenarioCRC, map_crc);
    EXPECT_EQ(Houses.Count(), 10);
    EXPECT_EQ(PlayerHouse, House::Find_By_Type(HOUSE_GOODGUY));
    EXPECT_EQ(PlayerHouse->Credits, 5000);
    EXPECT_EQ(MapScreen.MapCellWidth, 40);
    EXPECT_STREQ(IntroMovie, "x");

    // The values are set away from their defaults first, so the checks below prove that emptying
    // resets them and did not merely find them untouched.
    EndCheckDelay = 3;
    MapRevealed = LocalPlayerOut = true;  // as the local player's defeat leaves them
    Empty_Scenario();
    EXPECT_EQ(EndCheckDelay, 450);
    EXPECT_FALSE(MapRevealed);
    EXPECT_FALSE(LocalPlayerOut);
    EXPECT_EQ(Houses.Count(), 0);
    EXPECT_EQ(Overlays.Count(), 0);
    EXPECT_EQ(Terrains.Count(), 0);
    EXPECT_EQ(Logic.Count(), 0);
    EXPECT_EQ(SelectedObjects.Used_Count(), 0);
    // The houses are gone at this point, so a pointer kept to the former player house would
    // dangle.
    EXPECT_EQ(PlayerHouse, nullptr);

    // Ground from [TEMPLATE] when there is no map file.
    Write("SCG02EA", Template_Scenario());
    // Only success is checked here: the scenario has to load without a .BIN file beside it.
    EXPECT_TRUE(Read_Scenario("SCG02EA"));
}

TEST_F(ScenarioTest, EverySectionIsReadAndTheNextReadKeepsNothingOfIt)
{
    ScenarioText text;
    BasicSection basic;
    basic.Player = "GoodGuy";
    Add_Basic_Section(text, basic);
    // The names tie the sections together: the trigger names team "raid", and the cell, the
    // objects and the structure name trigger "hit1". Each name must resolve to an object made in
    // the same read.
    TeamTypeLine team;
    team.Name = "raid";
    team.House = "BadGuy";
    team.Classes = {{"E1", 1}};
    team.Missions = {{"Guard", 0}};
    Add_Team_Types(text, {team});
    HouseSection houses;
    Add_House_Sections(text, houses);
    Add_Triggers(text, {{"hit1", "Attacked", "Create Team", 0, "BadGuy", "raid", "0"}});
    text.Section("MAP").Key("Theater", "TEMPERATE").Key("X", 1).Key("Y", 1).Key("Width", 40).Key("Height", 30);
    // Cells are numbered row * 64 + column, so this is row 20, column 5, cell 1285. The cell
    // trigger sits one column to the right.
    Add_Waypoints(text, {{3, 20 * 64 + 5}});
    Add_Cell_Triggers(text, {{20 * 64 + 6, "hit1"}});
    // Lines without strength make nothing and count nothing.
    text.Section("UNITS")
        .Key("0", "GoodGuy,JEEP,256,1609,0,Guard,hit1")
        .Key("1", "GoodGuy,JEEP,0,1610,0,Guard,hit1")
        .Key("2", "GoodGuy,JEEP,-5,1611,0,Guard,None");
    // Two of the three soldiers have strength, but only the first also names the trigger. The
    // third would add a false attachment if it were counted.
    text.Section("INFANTRY")
        .Key("0", "GoodGuy,E1,128,1545,3,Guard,0,hit1")
        .Key("1", "GoodGuy,E1,256,1546,0,Guard,0,None")
        .Key("2", "GoodGuy,E1,0,1547,0,Guard,0,hit1");
    text.Section("STRUCTURES").Key("0", "BadGuy,HAND,256,226,0,hit1");
    Add_Base(text, {{"HAND", 0x04000300}});
    const std::string crlf = text.Text();
    // The same text as this system writes it: LF alone, the last line unended.
    std::string lf;
    // Removing each CR and then the trailing line ends leaves a last line that is closed by the
    // end of the file alone, which the reader has to accept as well.
    for (char c : crlf) {
        if (c != '\r') lf += c;
    }
    while (!lf.empty() && lf.back() == '\n') lf.pop_back();
    const std::vector<uint8_t> map = MapGrid().Bytes();
    Dir.Write("SCG02EA.BIN", std::vector<unsigned char>(map.begin(), map.end()));
    ScenarioNumber = 2;

    // Three reads in a row without emptying in between: CR LF, LF alone, CR LF again. Anything
    // left over from an earlier read would show up as doubled counts in the next.
    for (int read = 0; read < 3; ++read) {
        Dir.Write("SCG02EA.INI", read == 1 ? lf : crlf);
        ASSERT_TRUE(Read_Scenario("SCG02EA"));
        EXPECT_EQ(TeamTypes.Count(), 1);
        EXPECT_EQ(Units.Count(), 1);
        EXPECT_EQ(Infantry.Count(), 2);
        EXPECT_EQ(Buildings.Count(), 1);
        EXPECT_EQ(Base.Nodes.Used_Count(), 1);
        EXPECT_EQ(MapScreen.Waypoints[3], 20 * 64 + 5);
        Trigger* trigger = Trigger::Find_By_Name("hit1");
        ASSERT_NE(trigger, nullptr);
        // The pointer is compared with the team list of this read, so a trigger still tied to a
        // team of the previous read would fail.
        EXPECT_EQ(trigger->Team, TeamTypes[0]);
        // The house's list, the cell, the vehicle, one soldier and the structure.
        EXPECT_EQ(trigger->AttachCount, 5) << read;
        EXPECT_EQ(CellTriggers[20 * 64 + 6], trigger);
        EXPECT_EQ(Units[0]->Trigger, trigger);
        EXPECT_EQ(Buildings[0]->Trigger, trigger);
        // Counts the soldiers instead of testing a fixed index, so the test does not depend on
        // their order in the list.
        int with_trigger = 0;
        for (int i = 0; i < Infantry.Count(); ++i) with_trigger += Infantry[i]->Trigger == trigger;
        EXPECT_EQ(with_trigger, 1);
    }
    Empty_Scenario();
    // The cell's trigger pointer has to be cleared along with the triggers, or the cell would keep
    // pointing at a deleted one.
    EXPECT_EQ(CellTriggers[20 * 64 + 6], nullptr);
    EXPECT_EQ(Base.Nodes.Used_Count(), 0);
}

TEST_F(ScenarioTest, TheRunnersChecksumFoldsWhatASaveHolds)
{
    Write("SCG01EA", Demo_Scenario(false));
    ASSERT_TRUE(Read_Scenario("SCG01EA"));
    // The fields below are reached through index 0 of these lists, so the test has to stop here if
    // one of them is empty.
    ASSERT_EQ(Units.Count(), 2);
    ASSERT_EQ(Infantry.Count(), 3);
    ASSERT_GT(Buildings.Count(), 0);
    ASSERT_GT(Triggers.Count(), 0);
    const uint32_t before = Runner_Checksum();
    char line[32];
    // A log line is the frame number in decimal, a space, and the checksum as eight upper-case hex
    // digits.
    std::snprintf(line, sizeof line, "%d %08X", int(Frame), unsigned(before));
    EXPECT_EQ(Runner_Log_Line(), line);
    // Each field is changed, the checksum must see it, and it is put back.
    struct Field {
        const char* Name;
        int32_t* Value;
    };
    // The table holds addresses of live globals and object fields. It stays valid because nothing
    // is created or deleted while the loop runs.
    const Field fields[] = {
        {"EndCheckDelay", &EndCheckDelay},
        {"CarriedMoney", &CarriedMoney},
        {"BuildLevel", &BuildLevel},
        {"path tries", &Units[0]->PathTries},
        {"help timer", &Infantry[0]->HelpTimer.Delay},
        {"last strength", &Buildings[0]->LastStrength},
        {"trigger data", &Triggers[0]->DataCopy},
        {"price paid", &Units[0]->PricePaid},
    };
    for (const Field& field : fields) {
        // One field at a time differs from the baseline, so a failure names exactly the field that
        // the checksum misses.
        const int32_t old = *field.Value;
        *field.Value = old + 7;
        EXPECT_NE(Runner_Checksum(), before) << field.Name;
        *field.Value = old;
    }
    // This field is a single byte, so it cannot go into the table of 32-bit values. Adding 1
    // changes it even at 255, where it wraps to 0.
    const uint8_t step = Units[0]->Path[2];
    Units[0]->Path[2] = uint8_t(step + 1);
    EXPECT_NE(Runner_Checksum(), before) << "path";
    Units[0]->Path[2] = step;
    const char letter = BriefingText[0];
    BriefingText[0] = char(letter + 1);
    EXPECT_NE(Runner_Checksum(), before) << "briefing";
    BriefingText[0] = letter;
    // Waypoints are 16 bits wide and are handled by hand for the same reason as the path byte. The
    // cast keeps the sum in the field's type.
    MapScreen.Waypoints[7] = int16_t(MapScreen.Waypoints[7] + 1);
    EXPECT_NE(Runner_Checksum(), before) << "waypoint";
    MapScreen.Waypoints[7] = int16_t(MapScreen.Waypoints[7] - 1);
    ++ScoreRecord.BuildingsLostGoodGuy;
    EXPECT_NE(Runner_Checksum(), before) << "score";
    --ScoreRecord.BuildingsLostGoodGuy;
    // The first value must come back once all fields are restored. This also shows that computing
    // the checksum does not alter the state it covers.
    EXPECT_EQ(Runner_Checksum(), before);
}

TEST_F(ScenarioTest, TheBattleLogsTheSameChecksumsEveryRun)
{
    Write("SCG04EA", Battle_Scenario());
    // Loads the battle with the given seed and returns 601 log lines: one before the first frame
    // and one after each of the 600 frames.
    auto run = [](uint32_t seed) {
        RunnerOptions options;
        options.Seed = seed;
        std::string error;
        // EXPECT is used because ASSERT returns without a value, which a function that returns the
        // log does not allow.
        EXPECT_TRUE(Runner_Load("SCG04EA", options, error)) << error;
        EXPECT_EQ(TeamTypes.Count(), 3);
        EXPECT_EQ(Buildings.Count(), 8);
        EXPECT_EQ(Base.Nodes.Used_Count(), 6);
        std::vector<std::string> log{Runner_Log_Line()};
        for (int frame = 0; frame < 600; ++frame) {
            Runner_Frame();
            log.push_back(Runner_Log_Line());
        }
        // At least one team has to exist at the end; otherwise equal logs would say little about
        // how teams behave.
        EXPECT_GT(Teams.Count(), 0);
        return log;
    };
    const std::vector<std::string> first = run(7);
    // The second run loads over the world that the first left behind, so equality also shows that
    // nothing of the old game leaks into the new one. Seed 8 must differ, or the seed would have
    // no effect.
    EXPECT_EQ(run(7), first);
    EXPECT_NE(run(8), first);
}

TEST_F(ScenarioTest, AFailedReadShowsText243AndRestoresScenarioInit)
{
    // The value before the read is kept, because a failing read has to leave the counter balanced
    // whatever it was.
    const int32_t before = ScenarioInit;
    EXPECT_FALSE(Read_Scenario("SCG09EA"));
    EXPECT_EQ(ScenarioInit, before);
    // Stops here if the record does not hold exactly one call, since the next line reads its first
    // entry.
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0], "box 243 37 0");
    EXPECT_EQ(Houses.Count(), 0);
}

TEST_F(ScenarioTest, MoviesOfEachKindOfMission)
{
    BasicSection basic;
    basic.Intro = "INTRO";
    basic.Brief = "BRIEF";
    basic.Action = "ACTION";
    // The three files differ only in name. The order of movies therefore has to come from the
    // mission number, the house and the briefing flag.
    Write_Basic("SCB01EA", basic);
    Write_Basic("SCG01EA", basic);
    Write_Basic("SCG20EA", basic);
    // The expected lists give the whole record in order. In mission 1 BadGuy gets the Brief movie
    // marked as first, while GoodGuy gets the Intro and no Brief; both go on to Action and then
    // the theme.
    struct Case {
        int Number;
        HouseTypeId House;
        bool Briefing;
        const char* Name;
        std::vector<std::string> Calls;
    } cases[] = {
        {1, HOUSE_BADGUY, true, "SCB01EA", {"movie BRIEF 255 first", "movie ACTION 255", "theme 14"}},
        {1, HOUSE_GOODGUY, true, "SCG01EA", {"movie INTRO 255", "movie ACTION 255", "theme 14"}},
        // A restart plays neither the Intro again nor the Brief.
        {1, HOUSE_BADGUY, false, "SCB01EA", {"movie ACTION 255", "theme 14"}},
        // No BRIEF.VQA: the briefing box instead.
        {20, HOUSE_GOODGUY, true, "SCG20EA",
         {"movie BRIEF 255", "movie ACTION 255", "theme 14"}},
    };
    for (const Case& c : cases) {
        Calls.clear();
        ScenarioNumber = c.Number;
        ChosenHouse = c.House;
        ASSERT_TRUE(Start_Scenario(c.Name, c.Briefing));
        // The left side is the global record and the right side the list of this case; the two
        // share a name.
        EXPECT_EQ(Calls, c.Calls) << c.Name;
        EXPECT_STREQ(ScenarioName, c.Name);
    }
}

// The BadGuy campaign's next missions play in BadGuy's house, and it is
// that house which wins them.
TEST_F(ScenarioTest, ASideStubPutsThePlayerInThatSidesHouse)
{
    for (bool bad : {false, true}) {
        // The same file name is written for both sides while ChosenHouse stays GoodGuy. The
        // player's house therefore has to follow the scenario's text, not the letter in its name
        // or the chosen side.
        Write("SCB02EA", Stub_Scenario("Suite", bad));
        ASSERT_TRUE(Read_Scenario("SCB02EA"));
        ASSERT_NE(PlayerHouse, nullptr);
        const HouseTypeId side = bad ? HOUSE_BADGUY : HOUSE_GOODGUY;
        EXPECT_EQ(PlayerHouse->Class_Id(), side);
        ASSERT_GT(Triggers.Count(), 0);
        // The stub's trigger has to belong to the player's side as well, or the win would be
        // credited to the wrong house.
        EXPECT_EQ(Triggers[0]->House, side);
        Empty_Scenario();
    }
}

TEST_F(ScenarioTest, AWinCarriesMoneyAndDevicePartsIntoTheNextMission)
{
    Write("SCG01EA", Demo_Scenario(false));
    Write("SCG02EA", Stub_Scenario("Suite"));
    ScenarioNumber = 1;
    ASSERT_TRUE(Start_Scenario("SCG01EA", true));
    // Money, a device part and a sabotaged type are planted in the running mission. The first two
    // must survive into the next one, although its houses are built anew.
    PlayerHouse->Credits = 2000;
    PlayerHouse->Flags |= House::HAS_BOMB_PART_2;
    LastSabotagedType = 11;
    Calls.clear();
    Handle_Scenario_Won();
    EXPECT_EQ(ScenarioNumber, 2);
    EXPECT_STREQ(ScenarioName, "SCG02EA");
    EXPECT_EQ(GameActive, 1);
    ASSERT_NE(PlayerHouse, nullptr);
    EXPECT_EQ(PlayerHouse->Credits, 2000);
    EXPECT_TRUE(PlayerHouse->Flags & House::HAS_BOMB_PART_2);
    // The sabotage record is used up by the change of mission; 255 means that there is none.
    EXPECT_EQ(LastSabotagedType, 255);
    EXPECT_EQ(Calls.front(), "say 0");

    // Mission 3 is missing: the game ends after text 243.
    Calls.clear();
    // Only missions 1 and 2 were written, so this win tries to read a file that does not exist.
    Handle_Scenario_Won();
    EXPECT_EQ(GameActive, 0);
    EXPECT_EQ(Calls.back(), "box 243 37 0");
    // The count matters as well as the last entry: the failure must be reported once, not by both
    // the reader and the code that called it.
    EXPECT_EQ(std::count(Calls.begin(), Calls.end(), "box 243 37 0"), 1);
}

TEST_F(ScenarioTest, TheDemoCampaignIsWonIntoItsNextMissionHeadless)
{
    Write("SCG01EA", Demo_Scenario(false));
    Write("SCG02EA", Stub_Scenario("Suite"));
    Dir.Write("MISSFRE.INI", Demo_Missions_Text());
    RunnerOptions options;
    options.Seed = 3;
    std::string error;
    ASSERT_TRUE(Runner_Load("SCG01EA", options, error)) << error;
    EXPECT_EQ(ScenarioNumber, 1);
    EXPECT_STRNE(BriefingText, "");
    // Taken after the load, because house pointers are valid only for the scenario that was read
    // last.
    House* enemy = House::Find_By_Type(HOUSE_BADGUY);
    ASSERT_NE(enemy, nullptr);
    // The enemy camp falls; its house's defeat check then offers "All Destr.".
    for (int32_t i = Buildings.Count() - 1; i >= 0; --i) {
        if (Buildings[i]->Owner() != HOUSE_BADGUY) continue;
        Buildings[i]->Lift_Off_Map();
        delete Buildings[i];
    }
    ASSERT_NE(Trigger::Find_By_Name("win1"), nullptr);
    // Cleared before the frames run, so that the flag can only have been set by the defeat check
    // in the loop.
    PlayerWins = false;
    // Nothing is offered before the start's grace period is over.
    int frames = 0;
    // The limit of 900 frames keeps a missing win from looping for ever. The win has to fall
    // within it but not before frame 450.
    for (; frames < 900 && !PlayerWins; ++frames) Runner_Frame();
    ASSERT_TRUE(PlayerWins);
    EXPECT_GE(frames, 450);
    // Read after the frames have run, since the balance at the moment of the win is the one to be
    // carried over.
    const int32_t credits = PlayerHouse->Credits;
    PlayerWins = false;
    // Running frames only raises PlayerWins; the test itself has to take the flag down and call
    // the handler that moves on to the next mission.
    Handle_Scenario_Won();
    EXPECT_EQ(GameActive, 1);
    EXPECT_EQ(ScenarioNumber, 2);
    EXPECT_STREQ(ScenarioName, "SCG02EA");
    ASSERT_NE(PlayerHouse, nullptr);
    EXPECT_EQ(PlayerHouse->Credits, credits);
    // The next mission runs on and is won by its own trigger.
    for (int frame = 0; frame < 400 && !PlayerWins; ++frame) Runner_Frame();
    EXPECT_TRUE(PlayerWins);
    PlayerWins = false;
}

TEST_F(ScenarioTest, WinningMission6AfterSabotageSkipsMission7)
{
    Write("SCG06EA", Stub_Scenario("Six"));
    Write("SCG08EA", Stub_Scenario("Huit"));
    ScenarioNumber = 6;
    ASSERT_TRUE(Start_Scenario("SCG06EA", false));
    // Setting the sabotaged type after the start imitates a sabotage during the mission. With type
    // 11 the next number is 8, for which a file was written; there is none for 7.
    LastSabotagedType = 11;
    Handle_Scenario_Won();
    EXPECT_EQ(ScenarioNumber, 8);
    EXPECT_STREQ(ScenarioName, "SCG08EA");
}

TEST_F(ScenarioTest, WinningMission6IntoMission7RemovesTheSabotagedStructure)
{
    Write("SCG06EA", Stub_Scenario("Six"));
    ScenarioText text;
    BasicSection basic;
    Add_Basic_Section(text, basic);
    text.Section("MAP").Key("Theater", "TEMPERATE").Key("X", 1).Key("Y", 1).Key("Width", 40).Key("Height", 30);
    // One structure of the type belongs to the player and two to the enemy, with an enemy HAND
    // beside them. This separates a removal by owner and type from one that takes too much.
    text.Section("STRUCTURES")
        .Key("0", "GoodGuy,NUKE,256,1667,0,None")
        .Key("1", "BadGuy,NUKE,256,226,0,None")
        .Key("2", "BadGuy,NUKE,256,230,0,None")
        .Key("3", "BadGuy,HAND,256,234,0,None");
    // The plan lists the type twice, so it shows whether one entry or both are dropped.
    Add_Base(text, {{"HAND", 0x03000A00}, {"NUKE", 0x03000200}, {"NUKE", 0x03000600}});
    Dir.Write("SCG07EA.INI", text.Text());
    const std::vector<uint8_t> map = MapGrid().Bytes();
    Dir.Write("SCG07EA.BIN", std::vector<unsigned char>(map.begin(), map.end()));
    ScenarioNumber = 6;
    ASSERT_TRUE(Start_Scenario("SCG06EA", false));
    const int nuke = BuildingType::Find_By_Name("NUKE");
    // The type is looked up by name and narrowed to the byte in which the sabotage is recorded.
    LastSabotagedType = uint8_t(nuke);
    Handle_Scenario_Won();
    EXPECT_EQ(ScenarioNumber, 7);
    EXPECT_EQ(LastSabotagedType, 255);
    std::vector<int> cells;
    for (int i = 0; i < Buildings.Count(); ++i) {
        if (Buildings[i]->Is(nuke)) cells.push_back(Coord_Cell(Buildings[i]->Coord));
    }
    // Sorted, because the order of the building list is not part of what is tested.
    std::sort(cells.begin(), cells.end());
    // The player's stays, and the enemy's second; one plan entry of the type goes.
    EXPECT_EQ(cells, (std::vector<int>{230, 1667}));
    // Three entries minus one. Only the types are compared below, so the check does not say which
    // of the two NUKE entries went.
    ASSERT_EQ(Base.Nodes.Used_Count(), 2);
    EXPECT_EQ(Base.Nodes[0].Type, BuildingType::Find_By_Name("HAND"));
    EXPECT_EQ(Base.Nodes[1].Type, nuke);
}

TEST_F(ScenarioTest, WinsThatEndTheCampaignOrTheProgram)
{
    // A static can be used inside the lambdas without being captured. It points to the same record
    // as the other hooks write, so the order between them is kept.
    static std::vector<std::string>* log = &Calls;
    FrontEnd.Campaign_End = [](int house) { log->push_back("campaign end " + std::to_string(house)); };
    FrontEnd.Exit_Program = [](int code) { log->push_back("exit " + std::to_string(code)); };
    // The last call tells the endings apart: the score screen after GoodGuy's mission 20, the
    // campaign end with the house number after BadGuy's 13 and GoodGuy's 15, and the program's
    // exit when bit 24 of SpecialFlags is set.
    struct Case {
        int Number;
        HouseTypeId House;
        uint32_t Special;
        const char* Last;
    } cases[] = {
        {20, HOUSE_GOODGUY, 0, "score"},
        {13, HOUSE_BADGUY, 0, "campaign end 1"},
        {15, HOUSE_GOODGUY, 0, "campaign end 0"},
        {5, HOUSE_GOODGUY, 1u << 24, "exit 0"},
    };
    for (const Case& c : cases) {
        // The cases share one scenario file. The ending is decided by mission number, house and
        // flags, not by the name of the file played.
        Write("SCG01EA", Stub_Scenario("Fin"));
        ScenarioNumber = c.Number;
        ChosenHouse = c.House;
        SpecialFlags = c.Special;
        ASSERT_TRUE(Start_Scenario("SCG01EA", false));
        Calls.clear();
        // The case before has left this at 0, so without the reset the check after the win would
        // prove nothing.
        GameActive = 1;
        Handle_Scenario_Won();
        EXPECT_EQ(GameActive, 0) << c.Number;
        ASSERT_FALSE(Calls.empty());
        EXPECT_EQ(Calls.back(), c.Last) << c.Number;
        // An ending must not move on to another mission number.
        EXPECT_EQ(ScenarioNumber, c.Number);
    }
}

TEST_F(ScenarioTest, TwoHumansAndTwoComputersWithBases)
{
    Write("SCM01EA", Multiplayer_Scenario(6));
    Set_Lobby(2, 4, true, 3);
    MPlayerCredits = 2000;
    Seed_Runtime_Random(21);
    ASSERT_TRUE(Read_Scenario("SCM01EA"));
    // The type number of the vehicle that serves as a base. It is counted apart from the fighting
    // vehicles.
    const int mobile_base = 16;
    std::map<int, int> bases, vehicles, soldiers;
    for (int i = 0; i < Units.Count(); ++i) {
        if (Units[i]->Is_Type(mobile_base)) ++bases[Units[i]->Owner()];
        else ++vehicles[Units[i]->Owner()];
        if (!House::Find_By_Type(Units[i]->Owner())->Is_Human() && !Units[i]->Is_Type(mobile_base)) {
            // The computers' vehicles have to begin on the timed hunt, which sends them out once
            // their house's delay is over.
            EXPECT_EQ(Units[i]->Current_Mission(), MISSION_TIMED_HUNT);
        }
    }
    for (int i = 0; i < Infantry.Count(); ++i) ++soldiers[Infantry[i]->Owner()];
    std::vector<int> computers;
    for (int id = HOUSE_MULTI1; id < HOUSE_MULTI1 + 4; ++id) {
        const House* house = House::Find_By_Type(id);
        ASSERT_NE(house, nullptr);
        if (!house->Is_Human()) computers.push_back(id);
        // Humans: the base and their share; computers: the share once (3 / 2 = 1), no base.
        EXPECT_EQ(bases[id], house->Is_Human() ? 1 : 0) << id;
        // A share is two vehicles for a house that acts as GoodGuy and three for the others, as
        // their forces are made up differently.
        EXPECT_EQ(vehicles[id], house->ActLike == HOUSE_GOODGUY ? 2 : 3) << id;
        EXPECT_EQ(soldiers[id], 1) << id;
    }
    ASSERT_EQ(computers.size(), 2u);
    // Checked in both directions, since one house counting the other as friendly does not by
    // itself make it mutual.
    EXPECT_TRUE(House::Find_By_Type(computers[0])->Friendly_To(computers[1]));
    EXPECT_TRUE(House::Find_By_Type(computers[1])->Friendly_To(computers[0]));

    // Four houses on two start waypoints: the two left over start at random
    // playable cells, and every house still has its forces on the map.
    Write("SCM02EA", Multiplayer_Scenario(2));
    ASSERT_TRUE(Read_Scenario("SCM02EA"));
    std::map<int, int> placed;
    for (int i = 0; i < Units.Count(); ++i) {
        EXPECT_FALSE(Units[i]->In_Limbo());
        EXPECT_TRUE(MapScreen.In_Map(Coord_Cell(Units[i]->Coord)));
        ++placed[Units[i]->Owner()];
    }
    // Two is the smaller of the two shares of vehicles, so this holds whichever side a house acts
    // for.
    for (int id = HOUSE_MULTI1; id < HOUSE_MULTI1 + 4; ++id) EXPECT_GE(placed[id], 2) << id;
}

TEST_F(ScenarioTest, ComputerHousesHuntOnceTheirDrawnDelayRunsOut)
{
    Write("SCM01EA", Multiplayer_Scenario(6));
    Set_Lobby(2, 4, true, 3);
    // A seed whose read sets the timed-hunt switch.
    TimedHuntFlag = false;
    // The switch is drawn at random while reading, so seeds 1 to 39 are tried until one sets it.
    // The world of that last read is the one used below.
    for (uint32_t seed = 1; seed < 40 && !TimedHuntFlag; ++seed) {
        Seed_Runtime_Random(seed);
        ASSERT_TRUE(Read_Scenario("SCM01EA"));
    }
    ASSERT_TRUE(TimedHuntFlag);
    Unit* hunter = nullptr;
    for (int id = HOUSE_MULTI1; id < HOUSE_MULTI1 + 4; ++id) {
        House* house = House::Find_By_Type(id);
        ASSERT_NE(house, nullptr);
        // The countdown starts at the current frame, and its length is drawn between 10000 and
        // 14000 frames.
        EXPECT_EQ(house->MoveTime.Start, Frame) << id;
        EXPECT_GE(house->MoveTime.Delay, 10000) << id;
        EXPECT_LE(house->MoveTime.Delay, 14000) << id;
        // Only the countdown may send it hunting.
        house->MaxUnit = 0;
    }
    for (int i = 0; i < Units.Count() && !hunter; ++i) {
        if (Units[i]->Current_Mission() == MISSION_TIMED_HUNT) hunter = Units[i];
    }
    ASSERT_NE(hunter, nullptr);
    // The delay has not run out yet, and the limit of 0 rules out a shortage, so this step has to
    // leave the mission as it is.
    hunter->Timed_Hunt_Mission_Step();
    EXPECT_EQ(hunter->Current_Mission(), MISSION_TIMED_HUNT);
    House* house = House::Find_By_Type(hunter->Owner());
    // Moving the frame counter on by the full delay ends the countdown without running thousands
    // of frames.
    Frame += house->MoveTime.Delay;
    hunter->Timed_Hunt_Mission_Step();
    EXPECT_EQ(hunter->Current_Mission(), MISSION_HUNT);
    // A house short of four fifths of its limit hunts at once.
    hunter->Mission = MISSION_TIMED_HUNT;
    // A fresh countdown takes that cause away, so only the shortage can start the hunt. Four
    // fifths of the limit of 150 is 120, far more than this house has.
    house->MoveTime.Set(14000);
    house->MaxUnit = 150;
    hunter->Timed_Hunt_Mission_Step();
    EXPECT_EQ(hunter->Current_Mission(), MISSION_HUNT);
}

TEST_F(ScenarioTest, ALostMissionRestartsOrEnds)
{
    Write("SCG02EA", Stub_Scenario("Deux"));
    ScenarioNumber = 2;
    ASSERT_TRUE(Start_Scenario("SCG02EA", true));
    Calls.clear();
    // Position 0 is the first button, 18, which restarts the mission. Position 1 below is button
    // 19, which ends the game.
    BoxAnswer = 0;
    Handle_Scenario_Lost();
    EXPECT_EQ(GameActive, 1);
    EXPECT_NE(std::find(Calls.begin(), Calls.end(), "box 657 18 19"), Calls.end());
    BoxAnswer = 1;
    Handle_Scenario_Lost();
    EXPECT_EQ(GameActive, 0);

    GameActive = 1;
    Calls.clear();
    Restart_Scenario();
    // The notice for a restart has no buttons, so it takes no keys, and it must come before
    // anything else is shown.
    EXPECT_EQ(Calls.front(), "box 708 0 0");
    EXPECT_EQ(GameActive, 1);
    // With the file gone the restart cannot read its mission, and the game must end instead of
    // going on in an empty world.
    std::remove(Dir.Path("SCG02EA.INI").c_str());
    Restart_Scenario();
    EXPECT_EQ(GameActive, 0);
}

TEST_F(ScenarioTest, NetworkHousesAreSetUpOnCheckedSettings)
{
    Write("SCM01EA", Multiplayer_Scenario(6));
    GameType = 1;
    MPlayerCount = 2;
    MPlayerMax = 4;
    MPlayerComputers = true;
    MPlayerBases = true;
    MPlayerLocalId = 1;
    MPlayerCredits = 3000;
    // Colour 2 in the high bits and side BadGuy in the low ones, a valid setting beside the bad
    // one of the second player.
    PlayerIds[0] = 0x20 | HOUSE_BADGUY;
    PlayerIds[1] = 0x97;  // colour 9 and side 7: replaced by a free colour and side 0
    std::strcpy(MPlayerNames[0], "Anne");
    std::strcpy(MPlayerNames[1], "Bruno");
    ASSERT_TRUE(Read_Scenario("SCM01EA"));
    int humans = 0;
    std::vector<int> computers;
    for (int id = HOUSE_MULTI1; id < HOUSE_MULTI1 + 4; ++id) {
        House* house = House::Find_By_Type(id);
        ASSERT_NE(house, nullptr);
        if (house->Is_Human()) ++humans;
        else computers.push_back(id);
        EXPECT_EQ(house->Credits, 3000);
        // Computer houses are checked too: whatever colour was asked for, a house ends up with one
        // of 0 to 5.
        EXPECT_LT(house->RemapColour, 6);
    }
    EXPECT_EQ(humans, 2);
    ASSERT_EQ(computers.size(), 2u);
    EXPECT_TRUE(House::Find_By_Type(computers[0])->Friendly_To(computers[1]));
    // MPlayerHouses maps a player's index to the house assigned to it. The local player is index 1
    // here, so the name and side below belong to the second player.
    EXPECT_EQ(PlayerHouse, House::Find_By_Type(MPlayerHouses[1]));
    EXPECT_STREQ(PlayerHouse->Name, "Bruno");
    EXPECT_EQ(PlayerHouse->ActLike, HOUSE_GOODGUY);

    // Four houses on two start waypoints still finish.
    Write("SCM02EA", Multiplayer_Scenario(2));
    EXPECT_TRUE(Read_Scenario("SCM02EA"));

    // Settings outside 1 <= count <= max <= 6 fail the read.
    for (auto [count, max] : {std::pair{0, 2}, {3, 2}, {2, 7}}) {
        // The three pairs break one limit each: a count of 0, a count of 3 above the maximum of 2,
        // and a maximum of 7 above 6.
        MPlayerCount = count;
        MPlayerMax = max;
        EXPECT_FALSE(Read_Scenario("SCM01EA")) << count << " " << max;
    }
    // These settings are globals that SetUp does not reset, so values within the limits are put
    // back.
    MPlayerCount = 2;
    MPlayerMax = 4;
}

TEST_F(ScenarioTest, HumansWithBasesGetTheMobileBaseAndTheirShareOfForces)
{
    Write("SCM01EA", Multiplayer_Scenario(6));
    // Two players on a maximum of two houses and no computers, so the totals below consist of the
    // players' forces alone.
    Set_Lobby(2, 2, false, 3);
    ASSERT_TRUE(Read_Scenario("SCM01EA"));
    // ZUZ: the base, one MTNK, one JEEP; VUD: the base, two LTNK, one BGGY; one E1 each.
    std::map<int, std::vector<int>> vehicles;
    for (int i = 0; i < Units.Count(); ++i) vehicles[Units[i]->Owner()].push_back(Units[i]->Class->TypeId);
    // Sorts a copy, so the lists can be compared regardless of the order in which the vehicles
    // were placed.
    auto sorted = [](std::vector<int> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    // Set_Lobby gives player 0 side 0 and player 1 side 1, which is why the two lists of vehicles
    // differ.
    const House* zuz = House::Find_By_Type(MPlayerHouses[0]);
    const House* vud = House::Find_By_Type(MPlayerHouses[1]);
    ASSERT_TRUE(zuz && vud);
    EXPECT_EQ(sorted(vehicles[zuz->Class_Id()]), sorted({16, UnitType::Find_By_Name("MTNK"), UnitType::Find_By_Name("JEEP")}));
    EXPECT_EQ(sorted(vehicles[vud->Class_Id()]),
              sorted({16, UnitType::Find_By_Name("LTNK"), UnitType::Find_By_Name("LTNK"), UnitType::Find_By_Name("BGGY")}));
    EXPECT_EQ(Infantry.Count(), 2);
    for (int i = 0; i < Units.Count(); ++i) EXPECT_FALSE(Units[i]->In_Limbo());
    // No computer houses: the others are gone from the game.
    Empty_Scenario();
    EXPECT_EQ(Units.Count(), 0);
    EXPECT_EQ(Infantry.Count(), 0);
}

TEST_F(ScenarioTest, ReinforcementsEnterJustOutsideAClearEdge)
{
    MapScreen.Clear_Map_State();
    // The area covers columns 2 to 41 and rows 3 to 32, so the cells just outside are row 2,
    // column 42, row 33 and column 1.
    MapScreen.Set_Map_Area(2, 3, 40, 30);
    // Sources 0 to 3 are the north, east, south and west edges. The coordinate across the edge is
    // fixed, the one along it is free within the area.
    struct Case {
        int Source;
        int OutX, OutY;  // -1: any along the edge
    } cases[] = {{0, -1, 2}, {1, 42, -1}, {2, -1, 33}, {3, 1, -1}};
    for (const Case& c : cases) {
        // The place along the edge is drawn at random, so several draws are tested for each edge.
        for (int n = 0; n < 10; ++n) {
            const CellIndex cell = MapScreen.Entry_Point_Cell(c.Source, nullptr);
            ASSERT_NE(cell, 0) << c.Source;
            if (c.OutX >= 0) EXPECT_EQ(Cell_X(cell), c.OutX) << c.Source;
            else EXPECT_TRUE(Cell_X(cell) >= 2 && Cell_X(cell) < 42) << c.Source;
            if (c.OutY >= 0) EXPECT_EQ(Cell_Y(cell), c.OutY) << c.Source;
            else EXPECT_TRUE(Cell_Y(cell) >= 3 && Cell_Y(cell) < 33) << c.Source;
        }
    }
    // A north edge of water inside has no entry, and the search ends.
    for (int x = 2; x < 42; ++x) MapScreen[XY_Cell(x, 3)].Land = LAND_WATER;
    // Cell 0 means that there is no entry. The call also has to return, not go on drawing cells
    // for ever.
    EXPECT_EQ(MapScreen.Entry_Point_Cell(0, nullptr), 0);
    // The one way left in is always found.
    MapScreen[XY_Cell(20, 3)].Land = LAND_CLEAR;
    // Only column 20 is open in row 3, so each draw must end at the cell above it, in row 2.
    for (int n = 0; n < 20; ++n) EXPECT_EQ(MapScreen.Entry_Point_Cell(0, nullptr), XY_Cell(20, 2));
    // A visible entry needs a view with a size.
    const int32_t width = MapScreen.TacLeptonWidth, height = MapScreen.TacLeptonHeight;
    MapScreen.TacLeptonWidth = MapScreen.TacLeptonHeight = 0;
    EXPECT_EQ(MapScreen.Entry_Point_Cell(7, nullptr), 0);
    // The view size belongs to the global map and is put back for the tests that follow.
    MapScreen.TacLeptonWidth = width;
    MapScreen.TacLeptonHeight = height;
    MapScreen.Clear_Map_State();
}

TEST_F(ScenarioTest, EntryPointsBySeaByAirAndInView)
{
    MapScreen.Clear_Map_State();
    MapScreen.Set_Map_Area(2, 3, 40, 30);
    MapScreen.Theater = THEATER_TEMPERATE;
    const int bottom = 33;  // the row just below the area
    auto water = [](int x, int y) { MapScreen[XY_Cell(x, y)].Land = LAND_WATER; };

    // Shipping: just right of the first row that is water all across.
    EXPECT_EQ(MapScreen.Entry_Point_Cell(4, nullptr), 0);
    // Leaves the last column, 41, dry. Row 5 is then not water all across, and there must be no
    // entry yet.
    for (int x = 2; x < 41; ++x) water(x, 5);
    EXPECT_EQ(MapScreen.Entry_Point_Cell(4, nullptr), 0);
    water(41, 5);
    // Row 7 is now a full row as well, so the answer in row 5 shows that the upper one is taken.
    for (int x = 2; x < 42; ++x) water(x, 7);
    EXPECT_EQ(MapScreen.Entry_Point_Cell(4, nullptr), XY_Cell(42, 5));
    MapScreen.Clear_Map_State();
    MapScreen.Set_Map_Area(2, 3, 40, 30);

    // Beach: water from below the area up to row 30 in a run of columns; the
    // shore is row 29. A run of 5 leaves 3 inner spots (the last is taken),
    // a run of 10 leaves 8 (index 6).
    struct Case {
        // With 5 columns from 10 the inner spots are 11 to 13, and the last gives 13. With 10
        // columns they are 11 to 18, and index 6 gives 17. A single column has no inner spot and
        // is used itself. In the desert theater the landing cell lies one row lower, at 30.
        int First, Count, Theater, Expected;
    } beaches[] = {
        {10, 5, THEATER_TEMPERATE, XY_Cell(13, 29)},
        {10, 10, THEATER_TEMPERATE, XY_Cell(17, 29)},
        {10, 10, THEATER_DESERT, XY_Cell(17, 30)},
        {10, 1, THEATER_TEMPERATE, XY_Cell(10, 29)},
    };
    for (const Case& c : beaches) {
        MapScreen.Clear_Map_State();
        MapScreen.Set_Map_Area(2, 3, 40, 30);
        MapScreen.Theater = c.Theater;
        // Without water below the area there is no beach, which also shows that the case before
        // left nothing behind.
        EXPECT_EQ(MapScreen.Entry_Point_Cell(5, nullptr), 0);
        for (int x = c.First; x < c.First + c.Count; ++x) {
            for (int y = 30; y <= bottom; ++y) water(x, y);
        }
        EXPECT_EQ(MapScreen.Entry_Point_Cell(5, nullptr), c.Expected) << c.Count << " " << c.Theater;
    }
    MapScreen.Clear_Map_State();
    MapScreen.Set_Map_Area(2, 3, 40, 30);
    MapScreen.Theater = THEATER_TEMPERATE;

    // Air: the delivery waypoint, else the view's corner.
    MapScreen.Waypoints[WAYPOINT_REINFORCEMENTS] = XY_Cell(9, 9);
    EXPECT_EQ(MapScreen.Entry_Point_Cell(6, nullptr), XY_Cell(9, 9));
    // A waypoint of -1 counts as not set, so the view's corner has to be used instead.
    MapScreen.Waypoints[WAYPOINT_REINFORCEMENTS] = -1;
    MapScreen.TacticalCoord = Cell_Coord(XY_Cell(5, 6));
    EXPECT_EQ(MapScreen.Entry_Point_Cell(6, nullptr), XY_Cell(5, 6));

    // Visible: inside the view once it has a size.
    const int32_t width = MapScreen.TacLeptonWidth, height = MapScreen.TacLeptonHeight;
    MapScreen.TacLeptonWidth = MapScreen.TacLeptonHeight = 0;
    EXPECT_EQ(MapScreen.Entry_Point_Cell(7, nullptr), 0);
    // A cell is 256 leptons wide, so the view is 10 by 8 cells. From its corner at (5, 6) it
    // covers columns 5 to 14 and rows 6 to 13.
    MapScreen.TacLeptonWidth = 10 * 256;
    MapScreen.TacLeptonHeight = 8 * 256;
    for (int n = 0; n < 20; ++n) {
        const CellIndex cell = MapScreen.Entry_Point_Cell(7, nullptr);
        EXPECT_TRUE(Cell_X(cell) >= 5 && Cell_X(cell) < 15 && Cell_Y(cell) >= 6 && Cell_Y(cell) < 14) << cell;
        // Ocean: the row below the area.
        const CellIndex ocean = MapScreen.Entry_Point_Cell(10, nullptr);
        EXPECT_EQ(Cell_Y(ocean), bottom);
        EXPECT_TRUE(Cell_X(ocean) >= 2 && Cell_X(ocean) <= 40) << ocean;
    }
    // The bases are no entry points.
    EXPECT_EQ(MapScreen.Entry_Point_Cell(8, nullptr), 0);
    EXPECT_EQ(MapScreen.Entry_Point_Cell(9, nullptr), 0);
    MapScreen.TacLeptonWidth = width;
    MapScreen.TacLeptonHeight = height;
    // The view's position and size are globals of the map screen and are set back by hand here.
    MapScreen.TacticalCoord = 0;
    MapScreen.Clear_Map_State();
}

TEST_F(ScenarioTest, StartPositionsSpreadOut)
{
    MapScreen.Set_Map_Area(1, 1, 62, 62);
    // Cells are row * 64 + column. The first two, (5, 5) and (6, 5), are neighbours; the others
    // lie at (55, 55) and (30, 30).
    int16_t list[4] = {5 * 64 + 5, 5 * 64 + 6, 55 * 64 + 55, 30 * 64 + 30};
    int16_t out[4] = {-2, -2, -2, -2};
    // With a count of 0 nothing may be written, so the -2 placed in the output beforehand must
    // still be there.
    Order_Start_Positions(list, 0, out);
    EXPECT_EQ(out[0], -2);
    // Keeps a copy of the cells, so the comparison holds even if the call changes the list it is
    // given.
    const int16_t first[4] = {list[0], list[1], list[2], list[3]};
    Order_Start_Positions(list, 4, out);
    std::vector<int16_t> sorted(out, out + 4);
    std::sort(sorted.begin(), sorted.end());
    std::vector<int16_t> expected(first, first + 4);
    std::sort(expected.begin(), expected.end());
    // The result has to hold the same four cells, none lost and none doubled, whatever their
    // order.
    EXPECT_EQ(sorted, expected);
    // The two close corners come one after the other only at the end.
    EXPECT_TRUE(Map::Cells_Apart(out[3], 5 * 64 + 5) <= 1 || Map::Cells_Apart(out[3], 5 * 64 + 6) <= 1);

    for (int n = 0; n < 50; ++n) {
        // The start cell is the corner (1, 1) of the area, where many offsets of up to 4 lead
        // outside. The result must still be on the map.
        const int cell = Random_Cell_Near(1 * 64 + 1, 4);
        EXPECT_TRUE(MapScreen.In_Map(cell));
    }
    // Direction 7 leads up and to the left, off the area, so the start cell comes back unchanged.
    // Direction 3 leads down and to the right: two steps from (10, 10) reach (12, 12).
    EXPECT_EQ(Cell_In_Direction(1 * 64 + 1, 7, 3), 1 * 64 + 1);
    EXPECT_EQ(Cell_In_Direction(10 * 64 + 10, 3, 2), 12 * 64 + 12);
}

}  // namespace
