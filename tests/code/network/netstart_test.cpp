/*
 * Checks chat messages, the start of a network game, the loss of a player and the waiting box on
 * one machine, whose player is Anne, against a simulated network. The tests fill the lobby's lists
 * and globals by hand and call the code directly. They then read the result from the packets in
 * Net.Sent, the peers in Net.Peers, the message list or the pixels of the page. All of that state
 * is shared, so the fixture clears it after each test, and a test that calls the code twice clears
 * what it wants to see afresh.
 */
#include "code/network/netstart.h"

#include <gtest/gtest.h>

#include "code/interface/listbox.h"
#include "code/interface/msglist.h"
#include "code/network/sync.h"
#include "code/world/house.h"
#include "code/world/housetype.h"
#include "code/world/scenario.h"
#include "library/mix.h"
#include "library/video/font.h"
#include "tests/code/network/lobby_fixture.h"

namespace {

using nettest::LobbyTest;
using nettest::Node;
using nettest::Packet;
using Bytes = std::vector<uint8_t>;

// Allocated for LobbyPlayers to hold. The name is not cut, so it must fit the entry's field.
LobbyEntry* Entry(const char* name, uint8_t node, uint8_t side, uint8_t colour)
{
    auto* entry = new LobbyEntry{};
    std::strcpy(entry->Name, name);
    entry->Address = Node(node);
    entry->Side = side;
    entry->Colour = colour;
    return entry;
}

class NetStartTest : public LobbyTest {
protected:
    // The message list and the player count are globals and would otherwise carry over into the
    // next test.
    void TearDown() override
    {
        OnScreenMessages.Init(0, 0, 4, 84, 13);
        MPlayerCount = 0;
        LobbyTest::TearDown();
    }
    // The on-screen messages from the head of the list, without the blanks that pad them at the
    // end. The cast relies on the list holding text labels only.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        for (const Gadget* node = OnScreenMessages.MessageHead; node; node = node->Next_Node()) {
            std::string text = static_cast<const TextLabel*>(node)->Text;
            while (!text.empty() && text.back() == ' ') text.pop_back();
            lines.push_back(text);
        }
        return lines;
    }
};

TEST_F(NetStartTest, ALongMessageTravelsInPartsBrokenAtABlank)
{
    LobbyPlayers.Append(Entry("Bruno", 2, 0, 1));
    PlayerColour = 2;
    std::strcpy(GameName, "Bruno");
    const char* text = "abcdefghijklmnopqr stuvwxyz123";  // 30 characters, the blank at 18
    Send_Chat_Message(text, "Anne", 0, 600);
    const auto parts = Sent_Of(NET_MESSAGE);
    ASSERT_EQ(parts.size(), 2u);
    const Bytes& first = parts[0].Bytes;
    const Bytes& second = parts[1].Bytes;
    // The text starts at byte 13. The first part takes the 18 characters before the blank and
    // fills up with 0xFF; the blank itself opens the second part, which has the other 12 and ends
    // in zeros.
    EXPECT_EQ(std::string(first.begin() + 13, first.begin() + 31), "abcdefghijklmnopqr");
    for (int i = 31; i < 36; ++i) EXPECT_EQ(first[size_t(i)], 0xFF) << i;
    EXPECT_EQ(std::string(second.begin() + 13, second.begin() + 25), " stuvwxyz123");
    for (int i = 25; i < 37; ++i) EXPECT_EQ(second[size_t(i)], 0) << i;
    // Low byte first. The second part's number is one higher, which tells the parts apart.
    EXPECT_EQ(first[37] | first[38] << 8, 0xFACE);
    EXPECT_EQ(second[37] | second[38] << 8, 0xFACF);
    // Taken over the whole 30 characters, not over each part, so both parts carry the same value.
    const uint16_t checksum = uint16_t(Buffer_Checksum(text, 30));
    EXPECT_EQ(first[39] | first[40] << 8, checksum);
    EXPECT_EQ(second[39] | second[40] << 8, checksum);
    EXPECT_EQ(first[41], 0x20);
    EXPECT_EQ(nettest::Get32(first, 42), int32_t(Compute_Name_CRC("Bruno")));
    EXPECT_TRUE(parts[0].Ack && parts[0].To == Node(2));
    // The echo is one line, as the receiver shows it.
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_EQ(Lines()[0].rfind("Anne: abcdefghijklmnopqr", 0), 0u);
    EXPECT_EQ(Lines()[0].substr(Lines()[0].size() - 12), " stuvwxyz123");
    const std::string echo = Lines()[0];

    // Empties the list, so the line built from the two received parts can be compared with the
    // echo alone.
    OnScreenMessages.Init(0, 0, 4, 84, 13);
    int8_t state = JOIN_JOINED;
    for (const auto& part : parts) {
        Net.From(2, part.Bytes);
        EXPECT_EQ(Process_Join_Replies(state, nullptr, nullptr, -1), 7);
    }
    EXPECT_EQ(Lines(), (std::vector<std::string>{echo}));
}

// Ids are the colour in the high digit and the side in the low one: Bruno, colour 1 and side 0, is
// 0x10, Anne and Cora are both 0x21. The table is sorted by id.
TEST_F(NetStartTest, EveryMachineOrdersThePlayersAlike)
{
    PlayerSide = 1;
    PlayerColour = 2;
    LobbyPlayers.Append(Entry("Bruno", 2, 0, 1));
    LobbyPlayers.Append(Entry("Cora", 3, 1, 2));
    ScenarioNumbers.Append(1);
    ScenarioIndex = 0;
    // The first and last cases show the ends of the range: a short latency still gives 2, and 4000
    // stays at 255.
    struct Case {
        uint32_t Latency;
        int32_t Ahead;
    } cases[] = {{7, 2}, {40, 5}, {4000, 255}};
    for (const Case& k : cases) {
        // Each round starts the game anew, so the checks below see the packets and peers of the
        // last round only: one NET_GO for each of the two guests.
        Net.Peers.clear();
        Net.Sent.clear();
        Net.LatencyValue = k.Latency;
        Host_Start(false);
        EXPECT_EQ(MaxAhead, k.Ahead);
    }
    const auto go = Sent_Of(NET_GO);
    ASSERT_EQ(go.size(), 2u);
    EXPECT_EQ(nettest::Get32(go[0].Bytes, 13), 255);
    ASSERT_EQ(MPlayerCount, 3);
    EXPECT_EQ(PlayerIds[0], 0x10);
    EXPECT_EQ(PlayerIds[1], 0x21);
    EXPECT_EQ(PlayerIds[2], 0x21);
    EXPECT_STREQ(MPlayerNames[0], "Bruno");
    EXPECT_STREQ(MPlayerNames[1], "Anne");  // listed first of the two
    EXPECT_STREQ(MPlayerNames[2], "Cora");
    ASSERT_EQ(Net.Peers.size(), 2u);
    EXPECT_EQ(Net.Peers[0].Id, 0x10);
    EXPECT_EQ(ScenarioNumber, 1);
    EXPECT_EQ(MPlayerMax, MaxPlayers);
}

TEST_F(NetStartTest, TheJoiningSideFindsItselfByName)
{
    PlayerSide = 0;
    PlayerColour = 3;
    // The list has the name in capitals, yet the entry is taken as the local player. It makes no
    // peer, and the table gets Anne's own spelling.
    LobbyPlayers.Append(Entry("ANNE", 255, 0, 3));
    LobbyPlayers.Append(Entry("Host", 2, 1, 0));
    ScenarioNumbers.Append(7);
    ScenarioNumbers.Append(41);
    ScenarioIndex = 1;
    EXPECT_TRUE(Join_Start(false, nullptr));
    EXPECT_EQ(ScenarioNumber, 41);
    ASSERT_EQ(MPlayerCount, 2);
    EXPECT_EQ(PlayerIds[0], 0x01);
    EXPECT_EQ(PlayerIds[1], 0x30);
    EXPECT_STREQ(MPlayerNames[1], "Anne");
    ASSERT_EQ(Net.Peers.size(), 1u);
    EXPECT_EQ(Net.Peers[0].Name, "Host");

    ColorList players(104, 0, 0, 212, 54, 0, nullptr, nullptr);
    Append_Line(&players, "Anne\tZUZ", 1);
    Append_Line(&players, "Host\tVUD", 2);
    // No scenario to play: the start has to fail and the machine sign off.
    ScenarioIndex = -1;
    // Queued beforehand, since nobody is there to press a key while the call runs.
    Keyboard::Queue.Put(KN_RETURN);
    EXPECT_FALSE(Join_Start(false, &players));
    EXPECT_EQ(players.Count(), 1);
    EXPECT_EQ(LobbyPlayers.Used_Count(), 1);
    const auto signoffs = Sent_Of(NET_SIGN_OFF);
    ASSERT_EQ(signoffs.size(), 3u);
    EXPECT_TRUE(signoffs[0].Ack && signoffs[0].To == Node(2));  // the players first
    EXPECT_TRUE(signoffs[1].Broadcast);
    Clear_Player_List(&players);
}

TEST_F(NetStartTest, TheLastOpponentsDepartureIsToldOnceAndTheComputerTakesOver)
{
    // The heap is shared by the whole program, so it is sized only if no earlier test did it.
    if (Houses.Length() == 0) Houses.Set_Heap(HOUSE_MAX);
    House* second = new House(HOUSE_MULTI2);
    House* third = new House(HOUSE_MULTI3);
    second->Flags |= House::IS_HUMAN;
    third->Flags |= House::IS_HUMAN;
    MPlayerCount = 3;
    PlayerIds[0] = 0x10;
    PlayerIds[1] = 0x21;
    PlayerIds[2] = 0x31;
    MPlayerHouses[0] = HouseTypeId(HOUSE_MULTI1);
    MPlayerHouses[1] = HouseTypeId(HOUSE_MULTI2);
    MPlayerHouses[2] = HouseTypeId(HOUSE_MULTI3);
    // Only the last slot gets a name, so finding Cora in slot 1 later proves that the names move
    // down with the ids.
    std::strcpy(MPlayerNames[2], "Cora");
    Net.Peers = {{0x21, "Bruno", IpxAddress()}, {0x31, "Cora", IpxAddress()}};
    // The reason decides the wording: 1 gives "perdu", 0 gives "parti". The house stays in the
    // game, no longer human but started.
    Destroy_Connection(0x21, 1);
    EXPECT_EQ(MPlayerCount, 2);
    EXPECT_EQ(PlayerIds[1], 0x31);
    EXPECT_STREQ(MPlayerNames[1], "Cora");
    EXPECT_EQ(second->Flags & (House::IS_HUMAN | House::IS_STARTED), House::IS_STARTED);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Bruno perdu"}));
    Destroy_Connection(0x31, 0);
    EXPECT_EQ(MPlayerCount, 1);
    EXPECT_TRUE(Net.Peers.empty());
    // The bare "%s" is the extra message for the last opponent; the first departure added none.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Bruno perdu", "Cora parti", "%s"}));
    House::Init();
}

TEST_F(NetStartTest, TheWaitBoxIsAsWideAsItsLines)
{
    Net.Peers = {{0x21, "Bruno", IpxAddress()}};
    VisiblePage.Clear(0);
    Wait_For_Players_Dialog(true, true, 0, 9);
    // Prints no text, but sets the font in which the widths below are measured.
    Print_Text(nullptr, 0, 0, 0, 0, 0x16 | TPF_CENTER);
    // The widest line plus 40, centred on 320: a line of 100 would give a box 140 wide that starts
    // at 250.
    const int32_t width = std::max({Text_Width("Attente de Bruno"), Text_Width("10 secondes"), Text_Width("Echap")}) + 40;
    const int32_t left = 320 - width / 2;
    // The box covers its width on its middle row and nothing beyond.
    EXPECT_NE(Pixel(left + 1, 200), 0);
    EXPECT_NE(Pixel(left + width - 2, 200), 0);
    EXPECT_EQ(Pixel(left - 2, 200), 0);
    EXPECT_EQ(Pixel(left + width + 1, 200), 0);
    // The upper edge has to fall between rows 149 and 152.
    EXPECT_EQ(Pixel(320, 200 - 49 - 2), 0);
    EXPECT_NE(Pixel(320, 200 - 49 + 1), 0);

    // A serial game's peer has no name here.
    Net.Peers.clear();
    VisiblePage.Clear(0);
    Wait_For_Players_Dialog(true, true, 0, 9);
    const int32_t plain = std::max({Text_Width("Attente"), Text_Width("10 secondes"), Text_Width("Echap")}) + 40;
    EXPECT_NE(Pixel(320 - plain / 2 + 1, 200), 0);
    EXPECT_EQ(Pixel(320 - plain / 2 - 2, 200), 0);
}

}  // namespace
