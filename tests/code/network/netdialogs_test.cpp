/*
 * Runs the network and internet host and join dialogs against a fake network and a clock that
 * moves only when told. Net.From() hands a dialog a packet, Pass() lets it react, Act() presses a
 * button directly, and Net.Sent shows what it answered. The fixture makes Call_Back advance the
 * clock by one tick, so timeouts and settling delays are reached by running passes, with no real
 * waiting. Further tests check drawn boxes and text by pixel, and two small helpers by value.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "code/interface/button.h"
#include "code/interface/listbox.h"
#include "code/interface/msglist.h"
#include "code/interface/slider.h"
#include "code/network/internet.h"
#include "code/network/lanhost.h"
#include "code/network/lanjoin.h"
#include "library/shell.h"
#include "library/timer.h"
#include "platform/timer.h"
#include "platform/window.h"
#include "tests/code/network/lobby_fixture.h"

namespace {

using nettest::Get32;
using nettest::LobbyTest;
using nettest::Node;
using nettest::Packet;
using nettest::Put32;
using Bytes = std::vector<uint8_t>;

// The manual clock, one tick a Call_Back, and the system clock running on it.
class DialogTest : public LobbyTest {
protected:
    void SetUp() override
    {
        LobbyTest::SetUp();
        platform::Mutable_Config().ManualClock = true;
        System = new TimerSystem(60, false);
        Old = Current_Shell_Hooks();
        ShellHooks hooks = Old;
        // The period is taken from whichever timer system is active when the hook runs, so one
        // must exist for as long as the hook is installed.
        hooks.Call_Back = [] { platform::Advance_Clock(ActiveTimerSystem.load()->Period()); };
        Install_Shell_Hooks(hooks);
        // The shared clock is saved whole, then started at 1000 so that times in the tests begin
        // from a known value.
        Clock = SystemClock;
        SystemClock.Set(1000, true);
        Rules = HostRulesUnset;
        ScenarioNumbers.Append(1);
        ScenarioNumbers.Append(41);
        std::strcpy(Names[0], "Alpha");
        // Lower case on purpose: the host dialog is expected to turn it into "BETA".
        std::strcpy(Names[1], "beta");
        ScenarioNames.Append(Names[0]);
        ScenarioNames.Append(Names[1]);
    }
    void TearDown() override
    {
        OnScreenMessages.Init(0, 0, 4, 84, 13);
        SystemClock = Clock;
        HostRulesUnset = Rules;
        // The old hooks return before the timer system is deleted, because the test's hook reads
        // the active one.
        Install_Shell_Hooks(Old);
        delete System;
        ActiveTimerSystem = nullptr;
        platform::Mutable_Config().ManualClock = false;
        Keyboard::Clear();
        LobbyTest::TearDown();
    }
    // Builds the answer a host gives when games are asked for; a joining dialog lists it under the
    // given name.
    static Bytes Game(const char* name, int32_t open = 1)
    {
        Bytes p = Packet(NET_ANSWER_GAME, name);
        Put32(p, 13, 2);
        Put32(p, 17, open);
        return p;
    }
    // Ends only because the installed hook moves the clock at each Call_Back.
    void Wait(uint32_t ticks)
    {
        const int32_t until = SystemClock.Time() + int32_t(ticks);
        while (SystemClock.Time() < until) Call_Back();
    }

    TimerSystem* System = nullptr;
    ShellHooks Old{};
    TickTimer Clock;
    bool Rules = true;
    char Names[2][40];
};

// Six squares, 20 pixels wide, start at x 300. A click inside picks (x - 300) / 20, so 301 gives
// 0, 330 gives 1 and 419 gives 5. The outer edges do not count.
TEST_F(DialogTest, TheColourRowTakesClicksInsideItsEdgesOnly)
{
    PreferredColour = 3;
    LanJoinDialog dialog;
    dialog.Start();
    ASSERT_TRUE(dialog.Pass());
    const int fills[6] = {5, 127, 135, 26, 4, 202};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Pixel(300 + 20 * i + 10, 91), fills[i]) << i;
    EXPECT_NE(Pixel(360, 82), Pixel(340, 82));  // the chosen square's frame differs
    struct Case {
        // The cases build on each other: a refused click shows as the colour of the case before.
        // At (330, 82) the answer stays 5, where an accepted click would have given 1.
        int X, Y, Colour;
    } cases[] = {
        {300, 90, 3}, {301, 90, 0}, {419, 90, 5}, {420, 90, 5}, {330, 82, 5}, {330, 100, 5}, {330, 83, 1},
    };
    for (const Case& k : cases) {
        const std::string click = "click " + std::to_string(k.X) + " " + std::to_string(k.Y) + "\n";
        ASSERT_TRUE(platform::Headless_Input(click.c_str()));
        for (int pass = 0; pass < 3; ++pass) dialog.Pass();
        EXPECT_EQ(PlayerColour, k.Colour) << k.X << "," << k.Y;
        EXPECT_EQ(PreferredColour, k.Colour);
    }
    dialog.Finish();
}

TEST_F(DialogTest, TheFirstGameHeardIsSelectedAndAskedAtOnce)
{
    LanJoinDialog dialog;
    dialog.Start();
    // Packets sent by Start() are dropped, so the count below covers only the reaction to the game
    // heard.
    Net.Sent.clear();
    Net.From(2, Game("Host"));
    dialog.Pass();
    EXPECT_EQ(dialog.Selected, 0);
    const auto asked = Sent_Of(NET_QUERY_PLAYER);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(nettest::Name_Of(asked[0].Bytes), "Host");
    Net.From(3, Game("Other"));
    dialog.Pass();
    // A later game joins the list without moving the selection.
    EXPECT_EQ(dialog.Selected, 0);
    EXPECT_EQ(dialog.Games->Count(), 2);
    dialog.Finish();
}

// Escape has two steps. While joined it signs off, clears the players and the game name and goes
// back to browsing with the dialog still running; while browsing it ends the dialog with -1.
TEST_F(DialogTest, CancelWhileJoinedBrowsesAndASecondCancelLeaves)
{
    LanJoinDialog dialog;
    dialog.Start();
    Net.From(2, Game("Host"));
    dialog.Pass();
    Keyboard::Queue.Put(KN_BUTTON | 105);
    dialog.Act(KN_BUTTON | 105);
    Keyboard::Clear();
    EXPECT_EQ(dialog.JoinState, JOIN_ASKED);
    Bytes confirm = Packet(NET_CONFIRM_JOIN, "Host");
    Put32(confirm, 14, 1);
    Net.From(2, confirm);
    dialog.Pass();
    ASSERT_EQ(dialog.JoinState, JOIN_JOINED);
    ASSERT_EQ(LobbyPlayers.Used_Count(), 1);
    EXPECT_STREQ(GameName, "Host");
    Net.Sent.clear();
    dialog.Act(KN_ESC);
    EXPECT_TRUE(dialog.Running);
    EXPECT_EQ(dialog.JoinState, JOIN_BROWSING);
    EXPECT_EQ(LobbyPlayers.Used_Count(), 0);
    EXPECT_STREQ(GameName, "");
    EXPECT_EQ(Sent_Of(NET_SIGN_OFF).size(), 2u);
    dialog.Act(KN_ESC);
    EXPECT_FALSE(dialog.Running);
    EXPECT_EQ(dialog.Result, -1);
    dialog.Finish();

    // Leaving Remote_Connect so writes no settings.
    Keyboard::Queue.Put(KN_ESC);
    EXPECT_EQ(Remote_Connect(), 0);
    EXPECT_FALSE(Dir.Exists("KORVANE.INI"));
    // Checked in the working directory as well as in the fixture's folder, as the two need not be
    // the same.
    EXPECT_FALSE(std::filesystem::exists("KORVANE.INI"));
    EXPECT_EQ(Stealth, 0);
    EXPECT_EQ(LobbyOpen, 0);
}

TEST_F(DialogTest, AJoinedGameThatFallsSilentEndsTheMembership)
{
    LanJoinDialog dialog;
    dialog.Start();
    Net.From(2, Game("Host"));
    dialog.Pass();
    dialog.Act(KN_BUTTON | 105);
    Net.From(2, Packet(NET_CONFIRM_JOIN, "Host"));
    dialog.Pass();
    ASSERT_EQ(dialog.JoinState, JOIN_JOINED);
    // Two ticks beyond the limit put the silence clearly past it.
    Wait(GAME_EXPIRY_TICKS + 2);
    dialog.Pass();
    EXPECT_EQ(dialog.JoinState, JOIN_LEFT);
    EXPECT_EQ(LobbyGames.Used_Count(), 0);
    EXPECT_EQ(LobbyPlayers.Used_Count(), 0);
    EXPECT_STREQ(GameName, "");
    // Browsing again: a cancel now leaves, taking nobody else's entry.
    dialog.Act(KN_ESC);
    // One Escape is enough here, because the lost game has already ended the membership.
    EXPECT_EQ(dialog.Result, -1);
    dialog.Finish();
}

// A count keeps its relative place when bases go on or off; the flags say whether they were on
// before and are on now. The range with bases runs from 0 to 12 and without from 1 to 50, so 6,
// half of 12, becomes 1 + 49 / 2 = 25.5, expected as 26.
TEST(HostRules, UnitsKeepTheirPlaceAcrossTheBasesRanges)
{
    EXPECT_EQ(Carry_Unit_Count(6, true, false), 26);
    EXPECT_EQ(Carry_Unit_Count(26, false, true), 6);
    EXPECT_EQ(Carry_Unit_Count(1, false, true), 0);
    EXPECT_EQ(Carry_Unit_Count(50, false, true), 12);
    EXPECT_EQ(Carry_Unit_Count(12, true, false), 50);
}

TEST_F(DialogTest, TheHostsFirstOpeningResetsTheRulesAndTheSecondKeepsThem)
{
    HostRulesUnset = true;
    MPlayerCrates = true;
    MPlayerCredits = 10;
    {
        // The inner scope destroys the first dialog before the second is built, so what survives
        // is held in the globals.
        LanHostDialog dialog;
        dialog.Start();
        EXPECT_EQ(MPlayerCredits, 3000);
        EXPECT_TRUE(MPlayerBases);
        EXPECT_FALSE(MPlayerCrates);
        EXPECT_EQ(MPlayerUnitCount, 6);
        EXPECT_STREQ(ScenarioNames[1], "BETA");
        dialog.Act(KN_BUTTON | 106);
        // Button 106 switches bases, and the unit count is carried over: 6 to 26 and back.
        EXPECT_EQ(MPlayerUnitCount, 26);
        dialog.Act(KN_BUTTON | 106);
        EXPECT_EQ(MPlayerUnitCount, 6);
        dialog.Act(KN_BUTTON | 108);
        dialog.Level_->Set_Value(9);
        dialog.Act(KN_BUTTON | 104);
        // The slider is pushed to 9, but the build level must not go above 7.
        EXPECT_LE(BuildLevel, 7);
        dialog.Act(KN_ESC);
        dialog.Finish();
    }
    LanHostDialog again;
    again.Start();
    // The crates switched on in the first dialog are still on although it was cancelled: the rules
    // are reset once, not at each opening.
    EXPECT_TRUE(MPlayerCrates);
    EXPECT_EQ(MPlayerCredits, 3000);
    again.Finish();
}

TEST_F(DialogTest, TheRuleButtonsSendTheOptionsOncePerPass)
{
    HostRulesUnset = true;
    LanHostDialog dialog;
    dialog.Start();
    dialog.Pass();
    Bytes ask = Packet(NET_QUERY_JOIN, "Bruno");
    Put32(ask, 14, 2);
    Net.From(2, ask);
    dialog.Pass();
    ASSERT_EQ(LobbyPlayers.Used_Count(), 1);
    EXPECT_EQ(Sent_Of(NET_GAME_OPTIONS).size(), 1u);
    // Clearing here leaves only the packets of the two rule changes to be counted.
    Net.Sent.clear();
    dialog.Act(KN_BUTTON | 107);
    dialog.Act(KN_BUTTON | 108);
    dialog.Pass();
    const auto options = Sent_Of(NET_GAME_OPTIONS);
    // Two buttons before one pass make one packet, which carries both changes.
    ASSERT_EQ(options.size(), 1u);
    // The packet carries the scenario's own number, 1, and not its place in the list, 0.
    EXPECT_EQ(options[0].Bytes[13], 1);  // the scenario's number
    EXPECT_EQ(Get32(options[0].Bytes, 14), 3000);
    EXPECT_EQ(Get32(options[0].Bytes, 18), int32_t(RULE_BASES | RULE_DAVEZOZO | RULE_CRATES));
    EXPECT_EQ(uint32_t(Get32(options[0].Bytes, 28)) & SPECIAL_DAVEZOZO_BITS, SPECIAL_DAVEZOZO_BITS);

    // The last button cycles computers, capture the flag, off.
    const struct {
        bool Computers, Capture;
    } cycle[] = {{true, false}, {false, true}, {false, false}};
    for (const auto& state : cycle) {
        dialog.Act(KN_BUTTON | 109);
        EXPECT_EQ(MPlayerComputers, state.Computers);
        EXPECT_EQ((SpecialFlags & SPECIAL_CAPTURE_FLAG) != 0, state.Capture);
        // The button is lit for computers and for capture the flag, so only the third step puts it
        // out.
        EXPECT_EQ((dialog.Computers->ButtonState & BUTTON_ON) != 0, state.Computers || state.Capture);
    }
    dialog.Act(KN_ESC);
    dialog.Finish();
}

TEST_F(DialogTest, StartingWithoutPlayersIsRefused)
{
    LanHostDialog dialog;
    dialog.Start();
    // Queued ahead of the call, since nothing can supply a key while Act() is running.
    Keyboard::Queue.Put(KN_RETURN);
    dialog.Act(KN_BUTTON | 110);
    EXPECT_TRUE(dialog.Running);
    EXPECT_EQ(dialog.Level, 4);
    EXPECT_TRUE(Sent_Of(NET_GO).empty());
    dialog.Act(KN_ESC);
    EXPECT_EQ(dialog.Finish(), 0);
}

// The host starts without a button press, once two waits are over: HOST_JOIN_TICKS since before
// the player asked, and 2 x 70 = 140 ticks since the last acceptance.
TEST_F(DialogTest, TheInternetHostStartsOnceItsPlayerHasSettled)
{
    Net.LatencyValue = 70;  // 2 x 70 above the 120-tick floor
    InternetHostDialog dialog;
    dialog.Start();
    dialog.Pass();
    const int32_t joined_at = SystemClock.Time();
    Bytes ask = Packet(NET_QUERY_JOIN, "Bruno");
    Put32(ask, 14, 1);
    Net.From(2, ask);
    int passes = 0;
    while (dialog.Pass() && passes < 2000) ++passes;
    EXPECT_TRUE(dialog.Starting);
    EXPECT_GE(SystemClock.Time() - joined_at, int32_t(HOST_JOIN_TICKS));
    EXPECT_GE(SystemClock.Time() - int32_t(dialog.LastAccepted), 140);
    EXPECT_EQ(dialog.Finish(), 1);
    EXPECT_EQ(Sent_Of(NET_GO).size(), 1u);
    // The host and Bruno.
    EXPECT_EQ(MPlayerCount, 2);
}

TEST_F(DialogTest, TheInternetJoinAsksOnlyTheFirstGame)
{
    InternetJoinDialog dialog;
    dialog.Start();
    Net.From(2, Game("First"));
    Net.From(3, Game("Second"));
    for (int i = 0; i < 4; ++i) dialog.Pass();
    const auto asks = Sent_Of(NET_QUERY_JOIN);
    ASSERT_EQ(asks.size(), 1u);
    // Both games are heard before the first pass, yet the request goes to node 2, whose game came
    // first.
    EXPECT_TRUE(asks[0].To == Node(2));

    // The host's scenario is not one we have.
    Bytes confirm = Packet(NET_CONFIRM_JOIN, "First");
    Net.From(2, confirm);
    dialog.Pass();
    ScenarioIndex = -1;
    Bytes go = Packet(NET_GO);
    // Scenario 4 is not among the fixture's 1 and 41, so the start fails and Finish() gives -1.
    Put32(go, 13, 4);
    Net.From(2, go);
    EXPECT_FALSE(dialog.Pass());
    Keyboard::Queue.Put(KN_RETURN);
    EXPECT_EQ(dialog.Finish(), -1);
}

// Stealth is set to 1 beforehand, so a set-up that merely cleared it on leaving would be caught,
// for host and client alike.
TEST_F(DialogTest, AnInternetSetUpLeavesStealthAsItFoundIt)
{
    Stealth = 1;
    Keyboard::Queue.Put(KN_ESC);
    EXPECT_EQ(Server_Remote_Connect(), 0);
    EXPECT_EQ(Stealth, 1);
    EXPECT_EQ(LobbyOpen, 0);
    EXPECT_FALSE(Sent_Of(NET_SIGN_OFF).empty());
    Keyboard::Queue.Put(KN_ESC);
    EXPECT_EQ(Client_Remote_Connect(), 0);
    EXPECT_EQ(Stealth, 1);
}

TEST_F(DialogTest, TheWaitingBoxIsAsWideAsItsText)
{
    VisiblePage.Clear(0);
    Draw_Waiting_Box(730);
    // Called without text for the sake of its style argument, since Text_Width() below takes no
    // style of its own.
    Print_Text(nullptr, 0, 0, 0, 0, 0x4016);
    // The box is the text plus 50 pixels, centred on 320. A text of 100 gives width 150 and left
    // edge 245, so column 246 is drawn, 243 is not, 393 is and 396 is not.
    const int32_t width = Text_Width(nettest::Lobby_Text(730)) + 50;
    const int32_t left = 320 - width / 2;
    EXPECT_NE(Pixel(left + 1, 200), 0);
    EXPECT_EQ(Pixel(left - 2, 200), 0);
    EXPECT_NE(Pixel(left + width - 2, 200), 0);
    EXPECT_EQ(Pixel(left + width + 1, 200), 0);
    EXPECT_NE(Pixel(320, 121), 0);
    EXPECT_EQ(Pixel(320, 118), 0);
    EXPECT_NE(Pixel(320, 278), 0);
    EXPECT_EQ(Pixel(320, 281), 0);
}

}  // namespace

namespace {

TEST_F(DialogTest, TheSettingsSummaryStandsAtItsLines)
{
    ScenarioIndex = 1;
    MPlayerCredits = 2500;
    MPlayerUnitCount = 9;
    BuildLevel = 8;
    VisiblePage.Clear(0);
    ViewPort* old = Select_Drawing_Page(&VisiblePage);
    Draw_Settings_Summary();
    Select_Drawing_Page(old);
    // The ink of a row's band between two x.
    auto ink = [this](int32_t y, int32_t from, int32_t to, bool last) {
        int32_t found = -1;
        for (int32_t x = from; x < to; ++x) {
            for (int32_t j = y; j < y + 10; ++j) {
                if (Pixel(x, j) != 0 && (last || found < 0)) found = x;
            }
        }
        return found;
    };
    // Labels end at about 176 and values at about 464; the tolerance of eight pixels allows for
    // glyphs narrower than their cell.
    for (int32_t y : {213, 226, 239}) {
        const int32_t left_end = ink(y, 0, 320, true);
        EXPECT_LE(left_end, 176) << y;
        EXPECT_GE(left_end, 168) << y;
        const int32_t right_end = ink(y, 180, 640, true);
        EXPECT_LE(right_end, 464) << y;
        EXPECT_GE(right_end, 456) << y;
        EXPECT_GT(ink(y, 180, 640, false), 176) << y;
    }
    // These two rows are centred: the middle of their ink lies within four pixels of 320.
    for (int32_t y : {187, 200}) {
        const int32_t first = ink(y, 0, 640, false), last = ink(y, 0, 640, true);
        ASSERT_GE(first, 0) << y;
        EXPECT_LE(std::abs((first + last) / 2 - 320), 4) << y;
    }
}

// Arguments are texts, even for %d. Other percent sequences are copied as they stand and use up no
// argument, so "7" goes to %d, and the last %s finds nothing left and prints nothing.
TEST(FormatText, OnlyTextsAndNumbersAreConversions)
{
    char out[64];
    Format_Text(out, sizeof out, "%s joue %d%% %n %x %s", "Anne", "7");
    EXPECT_STREQ(out, "Anne joue 7% %n %x ");
    // A size of 6 leaves room for five characters and the terminator.
    Format_Text(out, 6, "%s", "Bartholomew", nullptr);
    EXPECT_STREQ(out, "Barth");
    Format_Text(out, sizeof out, nullptr, "a", "b");
    EXPECT_STREQ(out, "");
}

}  // namespace

namespace {

TEST_F(DialogTest, ARefusedInternetJoinShowsTheEndAndCancels)
{
    InternetJoinDialog dialog;
    dialog.Start();
    Net.From(2, Game("Host"));
    dialog.Pass();
    // The second pass gives the dialog time to ask the game heard, as a refusal matters only once
    // it has asked.
    dialog.Pass();
    ASSERT_EQ(dialog.JoinState, JOIN_ASKED);
    Net.From(2, Packet(NET_REJECT_JOIN));
    EXPECT_FALSE(dialog.Pass());
    EXPECT_EQ(dialog.Text, 270);
    EXPECT_EQ(dialog.Result, -1);
    EXPECT_EQ(dialog.Finish(), -1);
}

}  // namespace
