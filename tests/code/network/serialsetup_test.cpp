/*
 * Checks how two players agree on a game over a serial link, first at the level of packets and
 * then through the dialog's controls. The packet tests load settings into globals, build or handle
 * a raw packet, and look at the resulting globals and the SerialSetup passed along. The control
 * tests feed button codes and mouse clicks to SetupControls and follow the effect into the same
 * options packet or onto the drawn page. Nearly all the state is global, so a test depends on its
 * fixture's SetUp having run and on resetting what it reuses inside a loop.
 */
#include "code/network/serialsetup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "code/network/mpsettings.h"
#include "code/shell/globals.h"
#include "code/shell/options.h"
#include "code/interface/listbox.h"
#include "code/interface/msglist.h"
#include "code/interface/slider.h"
#include "library/endian.h"
#include "tests/code/interface/dialog_fixture.h"

namespace {

// Loads the globals with a host's settings. The byte positions and values expected in the wire
// test are derived from these, so a change here has to be carried over there. Tests of the joining
// side switch SerialLinkKind themselves.
class SetupPacketTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Must come before the speed is overwritten below, because TearDown writes this value
        // back.
        Saved = Options.GameSpeed;
        ScenarioNumbers.Clear();
        // Three different numbers keep index and number apart: index 1 means scenario 7, and a
        // packet naming 12 has to resolve to index 2.
        for (int32_t n : {3, 7, 12}) ScenarioNumbers.Append(n);
        ScenarioIndex = 1;
        std::strcpy(PlayerName, "Hosting");
        PlayerSide = 1;
        PlayerColour = 2;
        PreferredColour = 2;
        MPlayerCredits = 3000;
        MPlayerBases = true;
        MPlayerDavezozo = false;
        MPlayerCrates = true;
        MPlayerComputers = true;
        BuildLevel = 6;
        MPlayerUnitCount = 9;
        GameSeed = 0x1234;
        // Bits 4, 19 and 20. The packet carries this word as it stands, even though
        // MPlayerDavezozo is off.
        SpecialFlags = 0x00180010;
        Options.GameSpeed = 4;
        SerialLinkKind = LINK_CABLE_HOST;
        Compatibility = 0;
    }
    void TearDown() override
    {
        ScenarioNumbers.Clear();
        ScenarioIndex = 0;
        SpecialFlags = 0;
        Options.GameSpeed = Saved;
        MPlayerCount = 0;
        PlayerId = 0;
        std::memset(PlayerIds, 0, sizeof PlayerIds);
        std::memset(MPlayerNames, 0, sizeof MPlayerNames);
        std::memset(PlayerName, 0, sizeof PlayerName);
    }
    // A packet from the other side, its link kind the opposite role.
    static std::vector<uint8_t> From_Other(uint8_t command, uint8_t kind = LINK_CABLE_JOIN)
    {
        std::vector<uint8_t> p(SETUP_PACKET_SIZE, 0);
        p[0] = command;
        p[SETUP_KIND] = kind;
        // Version 2 is what this side sends while Compatibility is 0, so the packet gets past the
        // version check. Fields a test doesn't set stay zero, which means colour 0, side 0 and
        // scenario number 0.
        Put_LE32(&p[SETUP_VERSION], 2);
        return p;
    }
    int32_t Saved = 0;
};

TEST_F(SetupPacketTest, TheHostsOptionsOnTheWire)
{
    // Left uninitialised on purpose of the full-length comparison below: the builder has to write
    // the zero bytes as well as the values.
    uint8_t packet[SETUP_PACKET_SIZE];
    Build_Options_Packet(packet, true);
    std::vector<uint8_t> expected(SETUP_PACKET_SIZE, 0);
    expected[0] = 'e';
    // Seven letters in a field of twelve bytes, 1 to 12; the rest stays zero up to the version at
    // 13.
    std::memcpy(&expected[1], "Hosting", 7);
    expected[13] = 2;   // version
    expected[17] = 1;   // side
    expected[18] = 2;   // colour
    expected[19] = 7;   // the scenario number at index 1
    // 3000 is 0x0BB8, sent low byte first.
    expected[20] = 0xB8, expected[21] = 0x0B;  // 3000
    // Bases, crates and computers are on. Bit 2 stands for Davezozo, which SetUp turned off.
    expected[24] = 1 | 4 | 8;
    expected[28] = 6;
    expected[29] = 9;
    expected[30] = 0x34, expected[31] = 0x12;
    // 0x00180010 low byte first is 10 00 18 00, so the bytes at 35 and 37 stay zero.
    expected[34] = 0x10, expected[36] = 0x18;
    expected[38] = 4;
    expected[74] = LINK_CABLE_HOST;
    EXPECT_EQ(std::vector<uint8_t>(packet, packet + SETUP_PACKET_SIZE), expected);
    // A Compatibility of 1 lowers the version sent from 2 to 1.
    Compatibility = 1;
    Build_Options_Packet(packet, false);
    EXPECT_EQ(Get_LE32(packet + SETUP_VERSION), 1u);
    EXPECT_EQ(packet[SETUP_SCENARIO], 0) << "the joining side sends no options";
}

// Follows one SerialSetup through a series of packets at rising tick times, so the order of the
// calls matters: each expectation builds on the state left by the previous packet.
TEST_F(SetupPacketTest, BusyOpponentsAndTheWaits)
{
    SerialSetup setup;
    setup.Host = true;
    struct Case {
        uint8_t First;
        int32_t At;
        bool Busy;
    };
    // 0x80 and 23 read as lock-step packets, 24 does not; a mark holds 60 ticks.
    for (const Case& c : {Case{24, 0, false}, Case{0x80, 10, true}, Case{23, 20, true}}) {
        std::vector<uint8_t> p(SETUP_PACKET_SIZE, 0);
        p[0] = c.First;
        // None of these first bytes ends the dialog; they differ only in whether the opponent is
        // marked busy.
        EXPECT_EQ(Handle_Setup_Packet(setup, p.data(), SETUP_PACKET_SIZE, c.At), SETUP_GO_ON);
        EXPECT_EQ(setup.Busy, c.Busy) << int(c.First);
    }
    EXPECT_EQ(setup.BusyMark, 10) << "the second mark within 60 ticks keeps the first";
    std::vector<uint8_t> e = From_Other('e');
    e[SETUP_COLOUR] = 4;
    // An options packet shows the opponent is back in the dialog, so it lifts the mark at tick 30,
    // well before the 60 ticks from tick 10 have run out.
    Handle_Setup_Packet(setup, e.data(), SETUP_PACKET_SIZE, 30);
    EXPECT_FALSE(setup.Busy);
    std::vector<uint8_t> j = From_Other('j');
    Handle_Setup_Packet(setup, j.data(), SETUP_PACKET_SIZE, 40);
    EXPECT_TRUE(setup.Busy);

    // 1200 ticks at first, 600 after each packet.
    SerialSetup fresh;
    EXPECT_FALSE(Setup_Timed_Out(fresh, 1199));
    EXPECT_TRUE(Setup_Timed_Out(fresh, 1200));
    // The packet at tick 100 moves the limit to 100 + 600 = 700. It replaces the first limit of
    // 1200 instead of adding to it.
    Handle_Setup_Packet(fresh, j.data(), SETUP_PACKET_SIZE, 100);
    EXPECT_FALSE(Setup_Timed_Out(fresh, 699));
    EXPECT_TRUE(Setup_Timed_Out(fresh, 700));
}

// Runs each packet against a new SerialSetup and compares both the result and the number of the
// message to show, where 0 means no message was set. The second half goes on with one joining
// setup, whose state carries over from packet to packet.
TEST_F(SetupPacketTest, PacketsThatEndTheDialog)
{
    struct Case {
        const char* Name;
        std::vector<uint8_t> Packet;
        bool Host;
        int Result;
        int Message;
    };
    // SetUp made this side LINK_CABLE_HOST, so an equal kind from the other end means both chose
    // the same role.
    std::vector<uint8_t> same_role = From_Other('i', LINK_CABLE_HOST);
    std::vector<uint8_t> chat_same_kind = From_Other('h', LINK_CABLE_HOST);
    std::vector<uint8_t> newer = From_Other('e');
    // This side is at version 2, so 3 is a newer sender and 1 an older one, each with a message of
    // its own.
    Put_LE32(&newer[SETUP_VERSION], 3);
    std::vector<uint8_t> older = From_Other('e');
    Put_LE32(&older[SETUP_VERSION], 1);
    const std::vector<Case> cases = {
        {"same role", same_role, true, SETUP_END, 333},
        {"chat carries an id, not a role", chat_same_kind, true, SETUP_GO_ON, 0},
        {"sender newer", newer, true, SETUP_END, 275},
        {"sender older", older, true, SETUP_END, 276},
        {"sign off", From_Other('f'), true, SETUP_END, 317},
        {"go at the host", From_Other('g'), true, SETUP_GO_ON, 0},
    };
    for (const Case& c : cases) {
        SerialSetup setup;
        setup.Host = c.Host;
        EXPECT_EQ(Handle_Setup_Packet(setup, c.Packet.data(), SETUP_PACKET_SIZE, 0), c.Result) << c.Name;
        EXPECT_EQ(setup.Message, c.Message) << c.Name;
    }
    // A go without the host's scenario here is refused.
    SerialLinkKind = LINK_CABLE_JOIN;
    SerialSetup join;
    std::vector<uint8_t> e = From_Other('e', LINK_CABLE_HOST);
    // 99 is not among 3, 7 and 12, so the index becomes -1, and the go that follows ends the
    // dialog with a message instead of starting.
    e[SETUP_SCENARIO] = 99;
    Handle_Setup_Packet(join, e.data(), SETUP_PACKET_SIZE, 0);
    EXPECT_EQ(ScenarioIndex, -1);
    std::vector<uint8_t> g = From_Other('g', LINK_CABLE_HOST);
    EXPECT_EQ(Handle_Setup_Packet(join, g.data(), SETUP_PACKET_SIZE, 0), SETUP_END);
    EXPECT_EQ(join.Message, 271);
    // A later options packet repairs the state: 12 is found at index 2, and the same kind of go
    // now starts the game.
    e[SETUP_SCENARIO] = 12;
    Handle_Setup_Packet(join, e.data(), SETUP_PACKET_SIZE, 0);
    EXPECT_EQ(ScenarioIndex, 2);
    // The response time travels in the go packet itself and is handed on through the setup.
    Put_LE32(&g[SETUP_RESPONSE], 80);
    EXPECT_EQ(Handle_Setup_Packet(join, g.data(), SETUP_PACKET_SIZE, 0), SETUP_START);
    EXPECT_EQ(join.ResponseTime, 80);
}

TEST_F(SetupPacketTest, TheJoiningSideTakesTheHostsOptions)
{
    SerialLinkKind = LINK_CABLE_JOIN;
    // The same colour as the host will announce, to force a clash that the joining side has to
    // resolve.
    PlayerColour = 3;
    MPlayerBases = false;
    SerialSetup setup;
    std::vector<uint8_t> e = From_Other('e', LINK_CABLE_HOST);
    // Twelve letters fill the whole field and leave no zero in it, so the receiver has to end the
    // name itself and keeps eleven.
    std::memcpy(&e[SETUP_NAME], "ABCDEFGHIJKLMNOP", 12);
    e[SETUP_COLOUR] = 3;
    e[SETUP_SIDE] = 0;
    e[SETUP_SCENARIO] = 3;
    // The options word replaces this side's own choices: only bit 2 is set, so Davezozo comes on
    // and bases must be off afterwards.
    e[SETUP_OPTIONS] = 2;  // Davezozo only
    Put_LE32(&e[SETUP_SPEED], 99);
    // Copying this zero alone would lose the Davezozo bits; they are expected to be set once the
    // packet has been handled.
    Put_LE32(&e[SETUP_SPECIAL], 0);
    Handle_Setup_Packet(setup, e.data(), SETUP_PACKET_SIZE, 0);
    EXPECT_STREQ(setup.OpponentName, "ABCDEFGHIJK");
    EXPECT_EQ(PlayerColour, 4) << "moved on from the host's colour";
    EXPECT_TRUE(setup.SendOptions);
    EXPECT_TRUE(MPlayerDavezozo && !MPlayerBases);
    EXPECT_EQ(SpecialFlags & SPECIAL_DAVEZOZO_BITS, SPECIAL_DAVEZOZO_BITS);
    EXPECT_LE(Options.GameSpeed, 7) << "through the setter's range";
    EXPECT_EQ(ScenarioIndex, 0);
    // Out of range: the whole packet is ignored.
    for (auto [colour, side] : {std::pair<uint8_t, uint8_t>{6, 0}, {0, 2}}) {
        SerialSetup other;
        std::vector<uint8_t> bad = e;
        // Each pair breaks just one limit by one step: colour 6 is past 0 to 5, and side 2 is past
        // 0 to 1. OpponentKnown staying false shows that nothing was accepted.
        bad[SETUP_COLOUR] = colour;
        bad[SETUP_SIDE] = side;
        Handle_Setup_Packet(other, bad.data(), SETUP_PACKET_SIZE, 0);
        EXPECT_FALSE(other.OpponentKnown);
    }
}

// The two machines fill their player tables separately and have to arrive at the same order,
// whichever of them is the host. The test plays both roles in one process and compares the
// results.
TEST_F(SetupPacketTest, BothSidesBuildTheSameTable)
{
    // The response time sets how far ahead orders run, with 2 as the lowest value here and 255 as
    // the ceiling for a huge one.
    EXPECT_EQ(Ahead_From_Response(0), 2);
    EXPECT_EQ(Ahead_From_Response(80), 10);
    EXPECT_EQ(Ahead_From_Response(100000), 255);
    struct Case {
        uint8_t HostColour, JoinColour;
    };
    // The host has the lower colour, then the higher, then the same one. With equal colours the
    // order can't come from the colour alone, yet both sides must still agree.
    for (const Case& c : {Case{1, 3}, Case{3, 1}, Case{2, 2}}) {
        std::vector<std::vector<uint8_t>> tables;
        for (bool host : {true, false}) {
            SerialSetup setup;
            setup.Host = host;
            std::strcpy(PlayerName, host ? "Hote" : "Invite");
            // Own data goes into the globals and the opponent's into the setup, mirrored for the
            // second pass, just as the two machines would hold them.
            PlayerColour = host ? c.HostColour : c.JoinColour;
            PlayerSide = 0;
            std::strcpy(setup.OpponentName, host ? "Invite" : "Hote");
            setup.OpponentColour = host ? c.JoinColour : c.HostColour;
            setup.OpponentSide = 0;
            Fill_Two_Player_Table(setup);
            EXPECT_EQ(MPlayerCount, 2);
            // Copied out because the next pass overwrites the same globals. The first letters, H
            // and I, are enough to tell which name landed in which slot.
            tables.push_back({PlayerIds[0], PlayerIds[1], uint8_t(MPlayerNames[0][0]), uint8_t(MPlayerNames[1][0])});
        }
        EXPECT_EQ(tables[0], tables[1]) << int(c.HostColour) << " " << int(c.JoinColour);
        EXPECT_LE(tables[0][0], tables[0][1]);
    }
}

// A piece holds at most 23 characters. The cut goes after a blank found near the end, and a piece
// shortened that way is filled up to 23 with 0xFF.
TEST_F(SetupPacketTest, ChatGoesInPiecesCutAtABlank)
{
    const std::vector<std::string> pieces = Chat_Pieces("the quick brown fox jumps over");
    ASSERT_EQ(pieces.size(), 2u);
    // The first 23 characters end in "jum". The last blank is the 20th character, so the piece
    // keeps 20 characters plus three fill bytes, and "jumps" moves on whole.
    EXPECT_EQ(pieces[0], std::string("the quick brown fox ") + std::string(3, char(0xFF)));
    EXPECT_EQ(pieces[1], "jumps over");
    // No blank among the last ten characters: cut where it falls.
    const std::vector<std::string> long_word = Chat_Pieces("a abcdefghijklmnopqrstuvwxyz");
    ASSERT_EQ(long_word.size(), 2u);
    // The only blank is the second character, too far back to use, so the piece is "a " and the 21
    // letters a to u. The last piece is not filled up.
    EXPECT_EQ(long_word[0].size(), 23u);
    EXPECT_EQ(long_word[1], "vwxyz");
    EXPECT_EQ(Chat_Pieces("short").size(), 1u);
}

}  // namespace

namespace setupdialog {

// The controls on the dialog bench: its fonts, art, "T<n>" texts and page.
class SetupControlsTest : public dialogtest::DialogTest {
protected:
    void SetUp() override
    {
        // The base fixture has to set up the bench before the lists and messages are filled;
        // TearDown undoes things in the reverse order.
        DialogTest::SetUp();
        std::strcpy(Names[0], "alpha");
        std::strcpy(Names[1], "beta two");
        // Numbers and names are parallel lists: index 1 is scenario number 9 and the name "beta
        // two".
        for (int32_t n : {4, 9}) ScenarioNumbers.Append(n);
        for (char* name : Names) ScenarioNames.Append(name);
        ScenarioIndex = 0;
        std::strcpy(PlayerName, "Hote");
        PlayerSide = 0;
        PlayerColour = 1;
        PreferredColour = 1;
        MPlayerCredits = 3000;
        MPlayerBases = true;
        MPlayerDavezozo = MPlayerCrates = MPlayerComputers = false;
        MPlayerUnitCount = 6;
        BuildLevel = 3;
        // Starts empty so that the flags found in the packet later can only come from the buttons
        // pressed.
        SpecialFlags = 0;
        SerialLinkKind = LINK_CABLE_HOST;
        Compatibility = 0;
        OnScreenMessages.Init(44, 290, 4, 84, 13);
    }
    void TearDown() override
    {
        ScenarioNumbers.Clear();
        ScenarioNames.Clear();
        ScenarioIndex = 0;
        std::memset(PlayerName, 0, sizeof PlayerName);
        PlayerColour = 0;
        PreferredColour = 0;
        PlayerSide = 0;
        OnScreenMessages.Init(0, 0, 4, 84, 13);
        DialogTest::TearDown();
    }
    static KeyCode Button(int id) { return KeyCode(KN_BUTTON | id); }
    // Act gets just a key code and takes the position from the mouse globals, so they have to be
    // set before the code is passed to it.
    static KeyCode Click_At(int32_t x, int32_t y)
    {
        GadgetMouseX = x;
        GadgetMouseY = y;
        return KN_LMOUSE;
    }
    char Names[2][16];
};

// Walks through the host's controls in one long sequence, checking the globals after each step,
// then builds the packet to see that the same values reach the wire. Lastly it locks the dialog
// and repeats some of the steps.
TEST_F(SetupControlsTest, TheHostsControlsReachItsOptionsPacket)
{
    SerialSetup setup;
    setup.Host = true;
    SetupControls controls(true);
    EXPECT_STREQ(ScenarioNames[1], "BETA TWO") << "listed upper-case in place";
    EXPECT_FALSE(controls.Act(Button(100), setup)) << "the name is read, not acted on";

    EXPECT_TRUE(controls.Act(Button(102), setup));
    EXPECT_EQ(PlayerSide, 1);
    EXPECT_TRUE(setup.SendOptions);
    EXPECT_FALSE(controls.SettingsChanged) << "a side alone is not saved";
    setup.SendOptions = false;

    // Selecting changes only the list; the setting follows when the list's button code reaches
    // Act, which reads the control's current value. The slider steps below work the same way.
    controls.Scenarios->Select_Index(1);
    controls.Act(Button(104), setup);
    EXPECT_EQ(ScenarioIndex, 1);
    controls.Act(Button(107), setup);  // bases off: the units keep their place
    EXPECT_FALSE(MPlayerBases);
    EXPECT_EQ(MPlayerUnitCount, 26);
    // Here the gauges count from zero and the settings from one, so 39 becomes 40 units, and level
    // 4 below becomes 5.
    controls.Units->Set_Value(39);
    controls.Act(Button(105), setup);
    EXPECT_EQ(MPlayerUnitCount, 40);
    controls.Level->Set_Value(4);
    controls.Act(Button(106), setup);
    EXPECT_EQ(BuildLevel, 5);
    controls.Act(Button(108), setup);
    controls.Act(Button(109), setup);
    controls.Act(Button(110), setup);
    controls.Act(Button(110), setup);  // computers, then capture the flag
    // The text fields are edited in their own buffers. Nothing reaches the globals until
    // Read_Fields compares and takes them over.
    std::strcpy(controls.Credits, "1500");
    std::strcpy(controls.Name, "Zoe");
    controls.Read_Fields(setup);
    EXPECT_STREQ(PlayerName, "Zoe");
    EXPECT_TRUE(controls.SettingsChanged);
    EXPECT_EQ(MPlayerCredits, 1500);

    uint8_t packet[SETUP_PACKET_SIZE];
    Build_Options_Packet(packet, true);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(packet + SETUP_NAME)), "Zoe");
    EXPECT_EQ(packet[SETUP_SIDE], 1);
    EXPECT_EQ(packet[SETUP_SCENARIO], 9);
    EXPECT_EQ(Get_LE32(packet + SETUP_CREDITS), 1500u);
    EXPECT_EQ(Get_LE32(packet + SETUP_OPTIONS), 2u | 4u) << "Davezozo and crates; no computers with the flag";
    EXPECT_EQ(packet[SETUP_UNITS], 40);
    EXPECT_EQ(packet[SETUP_BUILD_LEVEL], 5);
    EXPECT_EQ(Get_LE32(packet + SETUP_SPECIAL), SPECIAL_DAVEZOZO_BITS | SPECIAL_CAPTURE_FLAG);

    // After 'k' nothing changes.
    setup.Locked = true;
    // Cleared first, so that the last check shows no locked action asked for another send.
    setup.SendOptions = false;
    controls.Lock();
    EXPECT_FALSE(controls.Act(Button(109), setup));
    std::strcpy(controls.Name, "Late");
    controls.Read_Fields(setup);
    EXPECT_TRUE(MPlayerCrates);
    EXPECT_STREQ(PlayerName, "Zoe");
    EXPECT_FALSE(setup.SendOptions);
}

// A click picks a colour by its position in the bar. The preference is always recorded, while the
// colour in use changes only if this side may have it.
TEST_F(SetupControlsTest, TheColourBarsTakeTheirClicks)
{
    struct Case {
        bool Host;
        bool OpponentKnown;
        int32_t X;
        int Preferred, Colour;
    };
    // The opponent holds colour 3; the bar starts at x 465 on the host, 320 on the joining side.
    const Case cases[] = {
        {true, true, 465 + 60 + 5, 3, 3},   // the host may take it
        {false, true, 320 + 60 + 5, 3, 1},  // the joining side only prefers it
        {false, false, 320 + 60 + 5, 3, 3},
        {false, true, 320 + 100 + 19, 5, 5},
    };
    // The boxes are 20 wide: 60 + 5 falls in box 3, and 100 + 19 is the last column of box 5.
    for (const Case& c : cases) {
        // Both colours are reset for each case, since the clicks change the globals.
        PlayerColour = 1;
        PreferredColour = 1;
        SerialSetup setup;
        setup.Host = c.Host;
        setup.OpponentKnown = c.OpponentKnown;
        setup.OpponentColour = 3;
        SetupControls controls(c.Host);
        EXPECT_TRUE(controls.Act(Click_At(c.X, controls.Bar_Y() + 9), setup)) << c.X;
        EXPECT_EQ(PreferredColour, c.Preferred) << c.X;
        EXPECT_EQ(PlayerColour, c.Colour) << c.X;
        EXPECT_TRUE(controls.SettingsChanged);
        EXPECT_TRUE(setup.SendOptions);
        EXPECT_FALSE(controls.Act(Click_At(c.X, controls.Bar_Y() + 18), setup)) << "below the bar";
    }
}

// Draws both forms of the dialog and samples the page: the centre of each colour box, then areas
// where text or gauges must have left something other than the background.
TEST_F(SetupControlsTest, TheDialogsDrawWhereTheyStand)
{
    const uint8_t fills[6] = {5, 127, 135, 26, 4, 202};
    for (bool host : {true, false}) {
        // Wipes the host's dialog before the joining one is drawn, so leftovers can't satisfy the
        // checks.
        VisiblePage.Clear(0);
        SerialSetup setup;
        setup.Host = host;
        setup.OpponentKnown = true;
        std::strcpy(setup.OpponentName, "Autre");
        setup.OpponentColour = 3;
        SetupControls controls(host);
        controls.Draw(setup);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(Pixel(controls.Bar_X() + 20 * i + 10, controls.Bar_Y() + 9), fills[i]) << host << " " << i;
        // The host's toggles and gauges, and the joining side's lines of options.
        if (host) {
            EXPECT_GT(Count_Not(76, 208, 240, 18, Pixel(20, 5)), 0);
            EXPECT_GT(Count_Not(246, 100, 100, 10, Pixel(300, 105)), 0) << "the opponent";
        } else {
            // Nine lines, 13 apart, from y 121 to 225, one for each entry Host_Option_Lines
            // returns. The background is sampled at x 30 in the same row.
            for (int line = 0; line < 9; ++line)
                EXPECT_GT(Count_Not(220, 121 + 13 * line, 200, 9, Pixel(30, 121 + 13 * line)), 0) << line;
        }
        Capture(host ? "serial-host-dialog.png" : "serial-join-dialog.png");
    }
}

TEST_F(SetupControlsTest, TheJoiningSideListsTheHostsOptions)
{
    SerialSetup setup;
    setup.OpponentKnown = true;
    std::strcpy(setup.OpponentName, "Hote");
    // No SetupControls is built here, so the name keeps its lower case in the expected list.
    ScenarioIndex = 1;
    MPlayerCredits = 2500;
    // A build level of 8 is listed as two asterisks, not as a digit.
    BuildLevel = 8;
    SpecialFlags = SPECIAL_CAPTURE_FLAG;
    const std::vector<std::string> expected = {"T316 Hote", "T289 beta two", "T265 2500", "T283", "T68",
                                               "T286", "T645", "T639 6", "T640 **"};
    EXPECT_EQ(Host_Option_Lines(setup), expected);
    setup.Busy = true;
    // The index a joining side gets for an unknown scenario number; the list must print a dash and
    // not look up a name with it.
    ScenarioIndex = -1;
    const std::vector<std::string> lines = Host_Option_Lines(setup);
    EXPECT_EQ(lines[0], "T698");
    EXPECT_EQ(lines[1], "T289 -") << "a scenario this side lacks";
}

}  // namespace setupdialog
