#include "code/network/serialsetup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "code/network/mpsettings.h"
#include "code/shell/globals.h"
#include "code/shell/options.h"
#include "library/endian.h"

namespace {

class SetupPacketTest : public testing::Test {
protected:
    void SetUp() override
    {
        Saved = Options.GameSpeed;
        ScenarioNumbers.Clear();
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
        Put_LE32(&p[SETUP_VERSION], 2);
        return p;
    }
    int32_t Saved = 0;
};

TEST_F(SetupPacketTest, TheHostsOptionsOnTheWire)
{
    uint8_t packet[SETUP_PACKET_SIZE];
    Build_Options_Packet(packet, true);
    std::vector<uint8_t> expected(SETUP_PACKET_SIZE, 0);
    expected[0] = 'e';
    std::memcpy(&expected[1], "Hosting", 7);
    expected[13] = 2;   // version
    expected[17] = 1;   // side
    expected[18] = 2;   // colour
    expected[19] = 7;   // the scenario number at index 1
    expected[20] = 0xB8, expected[21] = 0x0B;  // 3000
    expected[24] = 1 | 4 | 8;
    expected[28] = 6;
    expected[29] = 9;
    expected[30] = 0x34, expected[31] = 0x12;
    expected[34] = 0x10, expected[36] = 0x18;
    expected[38] = 4;
    expected[74] = LINK_CABLE_HOST;
    EXPECT_EQ(std::vector<uint8_t>(packet, packet + SETUP_PACKET_SIZE), expected);
    Compatibility = 1;
    Build_Options_Packet(packet, false);
    EXPECT_EQ(Get_LE32(packet + SETUP_VERSION), 1u);
    EXPECT_EQ(packet[SETUP_SCENARIO], 0) << "the joining side sends no options";
}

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
        EXPECT_EQ(Handle_Setup_Packet(setup, p.data(), SETUP_PACKET_SIZE, c.At), SETUP_GO_ON);
        EXPECT_EQ(setup.Busy, c.Busy) << int(c.First);
    }
    EXPECT_EQ(setup.BusyMark, 10) << "the second mark within 60 ticks keeps the first";
    std::vector<uint8_t> e = From_Other('e');
    e[SETUP_COLOUR] = 4;
    Handle_Setup_Packet(setup, e.data(), SETUP_PACKET_SIZE, 30);
    EXPECT_FALSE(setup.Busy);
    std::vector<uint8_t> j = From_Other('j');
    Handle_Setup_Packet(setup, j.data(), SETUP_PACKET_SIZE, 40);
    EXPECT_TRUE(setup.Busy);

    // 1200 ticks at first, 600 after each packet.
    SerialSetup fresh;
    EXPECT_FALSE(Setup_Timed_Out(fresh, 1199));
    EXPECT_TRUE(Setup_Timed_Out(fresh, 1200));
    Handle_Setup_Packet(fresh, j.data(), SETUP_PACKET_SIZE, 100);
    EXPECT_FALSE(Setup_Timed_Out(fresh, 699));
    EXPECT_TRUE(Setup_Timed_Out(fresh, 700));
}

TEST_F(SetupPacketTest, PacketsThatEndTheDialog)
{
    struct Case {
        const char* Name;
        std::vector<uint8_t> Packet;
        bool Host;
        int Result;
        int Message;
    };
    std::vector<uint8_t> same_role = From_Other('i', LINK_CABLE_HOST);
    std::vector<uint8_t> chat_same_kind = From_Other('h', LINK_CABLE_HOST);
    std::vector<uint8_t> newer = From_Other('e');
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
    e[SETUP_SCENARIO] = 99;
    Handle_Setup_Packet(join, e.data(), SETUP_PACKET_SIZE, 0);
    EXPECT_EQ(ScenarioIndex, -1);
    std::vector<uint8_t> g = From_Other('g', LINK_CABLE_HOST);
    EXPECT_EQ(Handle_Setup_Packet(join, g.data(), SETUP_PACKET_SIZE, 0), SETUP_END);
    EXPECT_EQ(join.Message, 271);
    e[SETUP_SCENARIO] = 12;
    Handle_Setup_Packet(join, e.data(), SETUP_PACKET_SIZE, 0);
    EXPECT_EQ(ScenarioIndex, 2);
    Put_LE32(&g[SETUP_RESPONSE], 80);
    EXPECT_EQ(Handle_Setup_Packet(join, g.data(), SETUP_PACKET_SIZE, 0), SETUP_START);
    EXPECT_EQ(join.ResponseTime, 80);
}

TEST_F(SetupPacketTest, TheJoiningSideTakesTheHostsOptions)
{
    SerialLinkKind = LINK_CABLE_JOIN;
    PlayerColour = 3;
    MPlayerBases = false;
    SerialSetup setup;
    std::vector<uint8_t> e = From_Other('e', LINK_CABLE_HOST);
    std::memcpy(&e[SETUP_NAME], "ABCDEFGHIJKLMNOP", 12);
    e[SETUP_COLOUR] = 3;
    e[SETUP_SIDE] = 0;
    e[SETUP_SCENARIO] = 3;
    e[SETUP_OPTIONS] = 2;  // Davezozo only
    Put_LE32(&e[SETUP_SPEED], 99);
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
        bad[SETUP_COLOUR] = colour;
        bad[SETUP_SIDE] = side;
        Handle_Setup_Packet(other, bad.data(), SETUP_PACKET_SIZE, 0);
        EXPECT_FALSE(other.OpponentKnown);
    }
}

TEST_F(SetupPacketTest, BothSidesBuildTheSameTable)
{
    EXPECT_EQ(Ahead_From_Response(0), 2);
    EXPECT_EQ(Ahead_From_Response(80), 10);
    EXPECT_EQ(Ahead_From_Response(100000), 255);
    struct Case {
        uint8_t HostColour, JoinColour;
    };
    for (const Case& c : {Case{1, 3}, Case{3, 1}, Case{2, 2}}) {
        std::vector<std::vector<uint8_t>> tables;
        for (bool host : {true, false}) {
            SerialSetup setup;
            setup.Host = host;
            std::strcpy(PlayerName, host ? "Hote" : "Invite");
            PlayerColour = host ? c.HostColour : c.JoinColour;
            PlayerSide = 0;
            std::strcpy(setup.OpponentName, host ? "Invite" : "Hote");
            setup.OpponentColour = host ? c.JoinColour : c.HostColour;
            setup.OpponentSide = 0;
            Fill_Two_Player_Table(setup);
            EXPECT_EQ(MPlayerCount, 2);
            tables.push_back({PlayerIds[0], PlayerIds[1], uint8_t(MPlayerNames[0][0]), uint8_t(MPlayerNames[1][0])});
        }
        EXPECT_EQ(tables[0], tables[1]) << int(c.HostColour) << " " << int(c.JoinColour);
        EXPECT_LE(tables[0][0], tables[0][1]);
    }
}

TEST_F(SetupPacketTest, ChatGoesInPiecesCutAtABlank)
{
    const std::vector<std::string> pieces = Chat_Pieces("the quick brown fox jumps over");
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0], std::string("the quick brown fox ") + std::string(3, char(0xFF)));
    EXPECT_EQ(pieces[1], "jumps over");
    // No blank among the last ten characters: cut where it falls.
    const std::vector<std::string> long_word = Chat_Pieces("a abcdefghijklmnopqrstuvwxyz");
    ASSERT_EQ(long_word.size(), 2u);
    EXPECT_EQ(long_word[0].size(), 23u);
    EXPECT_EQ(long_word[1], "vwxyz");
    EXPECT_EQ(Chat_Pieces("short").size(), 1u);
}

}  // namespace
