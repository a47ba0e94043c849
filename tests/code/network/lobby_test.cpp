/*
 * Plays the other machines of a network lobby by queueing packets in a scripted network, and
 * checks what the lobby lists, answers and changes. Process_Join_Replies takes them on the guest's
 * side and Process_Join_Requests on the host's; their return values tell the caller what has
 * happened, such as 2 for a new game or 3 for a new player. Both work on the global LobbyGames and
 * LobbyPlayers together with the list boxes passed in, so box and list must be cleared together.
 * Steps within a test build on one another, as the guest's state decides which packets count.
 */
#include "code/network/lobby.h"

#include <gtest/gtest.h>

#include "code/interface/listbox.h"
#include "code/interface/msglist.h"
#include "code/world/housetype.h"
#include "code/network/tcpip.h"
#include "tests/code/network/lobby_fixture.h"

namespace {

using nettest::Get32;
using nettest::LobbyTest;
using nettest::Name_Of;
using nettest::Node;
using nettest::Packet;
using nettest::Put32;
using Bytes = std::vector<uint8_t>;

// "Bartholomew" fills the 11 characters exactly and byte 12 stays zero. After the memset no zero
// is left in the name field, so Name must stop at 11 and close the string itself.
TEST(JoinPacket, NamesAreCutAtElevenAndReadNoFurther)
{
    JoinPacket p;
    p.Clear();
    p.Set_Name("Bartholomew the Third");
    EXPECT_EQ(p.Bytes[12], 0);
    char name[12];
    p.Name(name);
    EXPECT_STREQ(name, "Bartholomew");
    std::memset(p.Bytes + 1, 'x', 12);
    p.Name(name);
    EXPECT_STREQ(name, "xxxxxxxxxxx");
    p.Put32(14, -2);
    EXPECT_EQ(p.Bytes[14], 0xFE);
    EXPECT_EQ(p.Bytes[17], 0xFF);
    EXPECT_EQ(p.Get32(14), -2);
}

// 459 is what doubling before each added letter gives: 65, then 130 + 66 = 196, then 392 + 67 =
// 459. The byte 0x82 is taken as negative, hence the leading ones.
TEST(NameCrc, FoldsUpperCaseSignExtendedBytes)
{
    EXPECT_EQ(Compute_Name_CRC("abc"), 459u);
    EXPECT_EQ(Compute_Name_CRC("ABC"), 459u);
    EXPECT_EQ(Compute_Name_CRC("\x82"), 0xFFFFFF82u);
    EXPECT_EQ(Compute_Name_CRC(""), 0u);
}

// The query is answered when we host, meaning the game carries our own name, or when the game is
// already closed to joiners. Without an answer it may still count as taken, while a hidden player
// leaves it untaken. The answer holds the version at offset 13 and the open bit at 17.
TEST_F(LobbyTest, GameQueriesAreAnsweredByTheHostOrARunningGame)
{
    struct Case {
        int32_t Stealth, Open;
        const char* Game;
        int Taken;
        int Answered;  // -1 none, else the open bit
    } cases[] = {
        {0, 1, "Anne", 1, 1},   // hosting the game being set up
        {0, 1, "Bruno", 1, -1}, // a guest of a game being set up
        {0, 0, "Bruno", 1, 0},  // a guest in a running game
        {0, 0, "", 1, -1},
        {1, 0, "Bruno", 0, -1},
        {1, 1, "Anne", 0, -1},
    };
    for (const Case& k : cases) {
        Net.Sent.clear();
        Stealth = k.Stealth;
        LobbyOpen = k.Open;
        std::strcpy(GameName, k.Game);
        JoinPacket query;
        query.Clear();
        EXPECT_EQ(Answer_Join_Queries(query, Node(9)), k.Taken) << k.Game;
        if (k.Answered < 0) {
            EXPECT_TRUE(Net.Sent.empty()) << k.Game;
            continue;
        }
        ASSERT_EQ(Net.Sent.size(), 1u);
        Bytes expected = Packet(NET_ANSWER_GAME, k.Game);
        Put32(expected, 13, 2);
        Put32(expected, 17, k.Answered);
        EXPECT_EQ(Net.Sent[0].Bytes, expected);
        EXPECT_TRUE(Net.Sent[0].Ack);
        EXPECT_TRUE(Net.Sent[0].To == Node(9));
    }
    // With Compatibility set, the version in the answer drops from 2 to 1.
    Compatibility = 1;
    Stealth = 0;
    std::strcpy(GameName, "Anne");
    Net.Sent.clear();
    JoinPacket query;
    query.Clear();
    Answer_Join_Queries(query, Node(9));
    EXPECT_EQ(Get32(Net.Sent.at(0).Bytes, 13), 1);
}

// Game names are compared without regard to case, so "host" finds HOST. The answer carries our
// side at 13, our colour at 14 and the CRC of the game's name at 18, by which the asker tells
// whose player this is.
TEST_F(LobbyTest, PlayerQueriesOfOurGameAnswerWithUs)
{
    std::strcpy(GameName, "HOST");
    PlayerSide = 1;
    PlayerColour = 3;
    JoinPacket query;
    query.Clear();
    query.Set_Command(NET_QUERY_PLAYER);
    query.Set_Name("host");
    EXPECT_EQ(Answer_Join_Queries(query, Node(5)), 1);
    Bytes expected = Packet(NET_ANSWER_PLAYER, "Anne");
    expected[13] = 1;
    Put32(expected, 14, 3);
    Put32(expected, 18, int32_t(Compute_Name_CRC("HOST")));
    ASSERT_EQ(Net.Sent.size(), 1u);
    EXPECT_EQ(Net.Sent[0].Bytes, expected);
    query.Set_Name("other");
    EXPECT_EQ(Answer_Join_Queries(query, Node(5)), 0);
    Stealth = 1;
    query.Set_Name("HOST");
    EXPECT_EQ(Answer_Join_Queries(query, Node(5)), 0);
    EXPECT_EQ(Net.Sent.size(), 1u);
}

TEST_F(LobbyTest, QueriesGoOutOnTheirOwnTimes)
{
    // With a distant network set, the game query goes out twice, once as a broadcast and once to
    // DestNetAddress.
    DestNetSet = 1;
    Send_Join_Queries(-1, true, false);
    DestNetSet = 0;
    ASSERT_EQ(Net.Sent.size(), 2u);
    EXPECT_EQ(Net.Sent[0].Bytes, Packet(NET_QUERY_GAME));
    EXPECT_TRUE(Net.Sent[0].Broadcast);
    EXPECT_FALSE(Net.Sent[0].Ack);
    EXPECT_TRUE(Net.Sent[1].To == DestNetAddress);
    Net.Sent.clear();
    Send_Join_Queries(0, false, true);  // no games yet: no player query
    EXPECT_TRUE(Net.Sent.empty());

    ListBox games(103, 0, 0, 320, 54, 0, nullptr, nullptr);
    int8_t state = JOIN_BROWSING;
    Bytes game = Packet(NET_ANSWER_GAME, "Bruno");
    Put32(game, 13, 2);
    Put32(game, 17, 1);
    Net.From(2, game);
    EXPECT_EQ(Process_Join_Replies(state, &games, nullptr, -1), 2);
    Send_Join_Queries(0, false, true);
    ASSERT_EQ(Net.Sent.size(), 1u);
    EXPECT_EQ(Net.Sent[0].Bytes, Packet(NET_QUERY_PLAYER, "Bruno"));
    Clear_Game_List(&games);
}

// Each call takes one packet: the first lists the game, the second repeats it, the third closes
// it. The fourth is still queued when Product changes, and must be dropped as another product's.
TEST_F(LobbyTest, GamesHeardAreListedOnceAndFollowTheirOpenBit)
{
    ListBox games(103, 0, 0, 320, 54, 0, nullptr, nullptr);
    int8_t state = JOIN_BROWSING;
    Bytes game = Packet(NET_ANSWER_GAME, "Bruno");
    Put32(game, 13, 2);
    Put32(game, 17, 1);
    Net.From(2, game);
    Net.From(2, game);
    Put32(game, 17, 0);
    Net.From(3, game);
    Bytes foreign = game;
    Net.From(4, foreign);
    EXPECT_EQ(Process_Join_Replies(state, &games, nullptr, -1), 2);
    EXPECT_EQ(Process_Join_Replies(state, &games, nullptr, -1), 0);
    EXPECT_EQ(Process_Join_Replies(state, &games, nullptr, -1), 0);
    ASSERT_EQ(LobbyGames.Used_Count(), 1);
    EXPECT_EQ(LobbyGames[0]->Open, 0);
    EXPECT_STREQ(games.Entry_Text(0), "Bruno (fermee)");
    EXPECT_TRUE(LobbyGames[0]->Address == Node(2));  // only an opening game moves its address
    Net.Product = 0x1234;
    EXPECT_EQ(Process_Join_Replies(state, &games, nullptr, -1), 0);
    EXPECT_TRUE(Net.Incoming.empty());
    Net.Incoming.push_back({Bytes(45, 0), true, false, Node(5)});  // short: dropped
    Net.Product = 0xAA01;
    EXPECT_EQ(Process_Join_Replies(state, &games, nullptr, -1), 0);
    EXPECT_EQ(games.Count(), 1);
    Clear_Game_List(&games);
    EXPECT_EQ(games.Count(), 0);
}

// Starts each test as a guest browsing, with one open game called Host at node 2 already listed
// and selected. TearDown clears the lists through their boxes before the base class clears them
// without.
class JoinSide : public LobbyTest {
protected:
    void SetUp() override
    {
        LobbyTest::SetUp();
        Bytes game = Packet(NET_ANSWER_GAME, "Host");
        Put32(game, 13, 2);
        Put32(game, 17, 1);
        Net.From(2, game);
        ASSERT_EQ(Process_Join_Replies(State, &Games, &Players, -1), 2);
        Games.Select_Index(0);
    }
    void TearDown() override
    {
        Clear_Game_List(&Games);
        Clear_Player_List(&Players);
        LobbyTest::TearDown();
    }
    // Delivers one packet and processes it with game 0 selected, so the result belongs to that
    // packet.
    int Reply(uint8_t node, const Bytes& packet)
    {
        Net.From(node, packet);
        return Process_Join_Replies(State, &Games, &Players, 0);
    }
    // The game is named by its CRC alone. As the CRC folds case, the default "HOST" matches the
    // listed "Host".
    static Bytes Player(const char* name, uint8_t side, int32_t colour, const char* game = "HOST")
    {
        Bytes p = Packet(NET_ANSWER_PLAYER, name);
        p[13] = side;
        Put32(p, 14, colour);
        Put32(p, 18, int32_t(Compute_Name_CRC(game)));
        return p;
    }
    int8_t State = JOIN_BROWSING;
    ListBox Games{103, 43, 123, 320, 54, 0, nullptr, nullptr};
    ColorList Players{104, 385, 123, 212, 54, 0, nullptr, nullptr};
};

TEST_F(JoinSide, PlayersOfTheSelectedGameAreListedAndUpdatedByAddress)
{
    EXPECT_EQ(Reply(2, Player("Host", 0, 1)), 3);
    EXPECT_EQ(Reply(3, Player("Cora", 1, 2, "elsewhere")), 0);  // another game's player
    EXPECT_EQ(Reply(3, Player("Cora", 1, 9)), 0);               // a colour no list has
    EXPECT_EQ(Reply(3, Player("Cora", 2, 1)), 0);               // a side no list has
    EXPECT_EQ(Reply(4, Player("anne", 0, 4)), 0);               // ourselves
    ASSERT_EQ(LobbyPlayers.Used_Count(), 1);
    EXPECT_STREQ(Players.Entry_Text(0), "Host\tZUZ");
    EXPECT_EQ(Players.Colours[0], int8_t(MultiplayerColours[1]));
    // Node 2 is already listed, so its new name, side and colour replace the old entry. The result
    // is 0 because no player was added.
    EXPECT_EQ(Reply(2, Player("Renamed", 1, 5)), 0);
    ASSERT_EQ(LobbyPlayers.Used_Count(), 1);
    EXPECT_STREQ(LobbyPlayers[0]->Name, "Renamed");
    EXPECT_EQ(LobbyPlayers[0]->Side, 1);
    EXPECT_EQ(Players.Colours[0], int8_t(MultiplayerColours[5]));
}

TEST_F(JoinSide, AskingJoinsAndTheHostsAnswersFollowTheState)
{
    Bytes options = Packet(NET_GAME_OPTIONS);
    Bytes go = Packet(NET_GO);
    Put32(go, 13, 9);
    EXPECT_EQ(Reply(2, options), 0);  // before "Join!"
    EXPECT_EQ(Reply(2, go), 0);

    ASSERT_EQ(Ask_To_Join("Anne", 0, &Players, 1, 4), 1);
    Bytes ask = Packet(NET_QUERY_JOIN, "Anne");
    ask[13] = 1;
    Put32(ask, 14, 4);
    ASSERT_EQ(Sent_Of(NET_QUERY_JOIN).size(), 1u);
    EXPECT_EQ(Sent_Of(NET_QUERY_JOIN)[0].Bytes, ask);
    EXPECT_TRUE(Sent_Of(NET_QUERY_JOIN)[0].To == Node(2));
    // Ask_To_Join is not given the state, so its caller moves it on. Confirmations are tried from
    // here.
    State = JOIN_ASKED;

    // Colour 9 does not exist, so this confirmation is ignored and the state stays JOIN_ASKED for
    // the good one that follows.
    Bytes bad = Packet(NET_CONFIRM_JOIN, "Host");
    Put32(bad, 14, 9);
    EXPECT_EQ(Reply(2, bad), 0);
    Bytes confirm = Packet(NET_CONFIRM_JOIN, "Host");
    confirm[13] = 1;
    Put32(confirm, 14, 2);  // the wanted colour was taken
    EXPECT_EQ(Reply(2, confirm), 1);
    EXPECT_EQ(State, JOIN_JOINED);
    EXPECT_STREQ(GameName, "Host");
    EXPECT_EQ(PlayerColour, 2);

    // The options packet names the scenario by number, and the guest looks up its own index: 41 is
    // second in the list, so the index is 1. Number 8 is not in the list and gives -1.
    ScenarioNumbers.Append(7);
    ScenarioNumbers.Append(41);
    options[13] = 41;
    Put32(options, 14, 5000);
    Put32(options, 18, RULE_BASES | RULE_DAVEZOZO);
    options[22] = 5;
    options[23] = 12;
    Put32(options, 24, 777);
    Put32(options, 28, int32_t(SPECIAL_CAPTURE_FLAG));
    Put32(options, 32, 99);
    EXPECT_EQ(Reply(2, options), 6);
    EXPECT_EQ(ScenarioIndex, 1);
    EXPECT_EQ(MPlayerCredits, 5000);
    EXPECT_TRUE(MPlayerBases && MPlayerDavezozo && !MPlayerCrates && !MPlayerComputers);
    EXPECT_EQ(BuildLevel, 5);
    EXPECT_EQ(MPlayerUnitCount, 12);
    EXPECT_EQ(GameSeed, 777u);
    EXPECT_EQ(SpecialFlags, SPECIAL_CAPTURE_FLAG | SPECIAL_DAVEZOZO_BITS);
    EXPECT_LE(Options.GameSpeed, 7);
    options[13] = 8;
    EXPECT_EQ(Reply(2, options), 6);
    EXPECT_EQ(ScenarioIndex, -1);

    // Joined: the queries of others are ours to answer.
    EXPECT_EQ(Reply(5, Packet(NET_QUERY_GAME)), 0);
    EXPECT_EQ(Sent_Of(NET_ANSWER_GAME).size(), 0u);  // a guest of a game being set up
    EXPECT_EQ(Reply(5, Packet(NET_QUERY_PLAYER, "HOST")), 0);
    EXPECT_EQ(Sent_Of(NET_ANSWER_PLAYER).size(), 1u);

    // A value of 900 is capped to 255 when the game starts.
    Put32(go, 13, 900);
    EXPECT_EQ(Reply(2, go), 1);
    EXPECT_EQ(State, JOIN_STARTED);
    EXPECT_EQ(MaxAhead, 255);
}

// While the link is connected the byte is stored as it came, provided it occurs in
// ScenarioNumbers: 41 stays 41, where the test above turned it into 1. The value 1 is not listed
// and gives -1.
TEST_F(JoinSide, OverTheLinkTheScenarioIndexMustBeListed)
{
    State = JOIN_JOINED;
    ScenarioNumbers.Append(7);
    ScenarioNumbers.Append(41);
    InternetLink.Connected = 1;
    Bytes options = Packet(NET_GAME_OPTIONS);
    options[13] = 41;
    EXPECT_EQ(Reply(2, options), 6);
    EXPECT_EQ(ScenarioIndex, 41);
    options[13] = 1;
    EXPECT_EQ(Reply(2, options), 6);
    EXPECT_EQ(ScenarioIndex, -1);
    InternetLink.Connected = 0;
}

// A refusal ends a pending request and sends two sign-offs, the first a broadcast without
// acknowledgement. Once joined, a sign-off must match both the name, in either case, and the
// address of the game; then the game and its players leave the lists together.
TEST_F(JoinSide, RefusalsAndTheJoinedGamesSignOffEndTheMembership)
{
    State = JOIN_ASKED;
    EXPECT_EQ(Reply(2, Packet(NET_REJECT_JOIN)), 1);
    EXPECT_EQ(State, JOIN_LEFT);
    const auto signoffs = Sent_Of(NET_SIGN_OFF);
    ASSERT_EQ(signoffs.size(), 2u);
    EXPECT_EQ(signoffs[0].Bytes, Packet(NET_SIGN_OFF, "Anne"));
    EXPECT_TRUE(signoffs[0].Broadcast && !signoffs[0].Ack);
    EXPECT_EQ(Reply(2, Packet(NET_REJECT_JOIN)), 0);

    State = JOIN_JOINED;
    EXPECT_EQ(Reply(2, Player("Host", 0, 1)), 3);
    EXPECT_EQ(Reply(3, Packet(NET_SIGN_OFF, "Host")), 0);  // the name from another address
    EXPECT_EQ(Reply(2, Packet(NET_SIGN_OFF, "HOST")), 1);
    EXPECT_EQ(State, JOIN_LEFT);
    EXPECT_EQ(LobbyGames.Used_Count(), 0);
    EXPECT_EQ(Games.Count(), 0);
    EXPECT_EQ(LobbyPlayers.Used_Count(), 0);
    EXPECT_EQ(Players.Count(), 0);
}

// The text starts at offset 13, and the high four bits of byte 41 give the sender's colour: 0x21
// means colour 2, 0x91 means 9. Nine is past the players' colours and falls back to the system
// colour.
TEST_F(JoinSide, ChatArrivesInItsSendersColour)
{
    Bytes message = Packet(NET_MESSAGE, "Host");
    std::memcpy(message.data() + 13, "Bonjour", 7);
    message[37] = 0xCE;
    message[38] = 0xFA;
    message[41] = 0x21;
    EXPECT_EQ(Reply(2, message), 7);
    message[41] = 0x91;
    std::memcpy(message.data() + 13, "Encore", 6);
    EXPECT_EQ(Reply(2, message), 7);
    ASSERT_EQ(OnScreenMessages.Num_Messages(), 2);
    TextLabel* first = OnScreenMessages.MessageHead;
    TextLabel* second = static_cast<TextLabel*>(first->Next_Node());
    EXPECT_EQ(std::string(first->Text).rfind("Host: Bonjour", 0), 0u) << first->Text;
    EXPECT_EQ(first->Colour, MultiplayerColours[2]);
    EXPECT_EQ(second->Colour, SYSTEM_TEXT_COLOUR) << "a colour past the players' still prints";
    OnScreenMessages.Init(0, 0, 4, 84, 13);
}

// The cases are an index past the list, no selection, an empty name, a closed game, a name a
// listed player already has, and versions above and below our 2.
TEST_F(JoinSide, AskingIsRefusedBeforeAnythingIsSent)
{
    struct Case {
        const char* Name;
        int32_t Index;
        int32_t Version;
        uint8_t Open;
    } cases[] = {
        {"Anne", 1, 2, 1}, {"Anne", -1, 2, 1}, {"", 0, 2, 1}, {"Anne", 0, 2, 0}, {"Host", 0, 2, 1},
        {"Anne", 0, 3, 1}, {"Anne", 0, 1, 1},
    };
    EXPECT_EQ(Reply(2, Player("Host", 0, 1)), 3);
    for (const Case& k : cases) {
        LobbyGames[0]->Version = k.Version;
        LobbyGames[0]->Open = k.Open;
        // Every attempt finds a Return key waiting, and the queue is emptied afterwards so that no
        // key is carried into the next case.
        Keyboard::Queue.Put(KN_RETURN);
        EXPECT_EQ(Ask_To_Join(k.Name, k.Index, &Players, 0, 0), 0) << k.Name << k.Index << k.Version;
        Keyboard::Clear();
    }
    EXPECT_TRUE(Sent_Of(NET_QUERY_JOIN).empty());
}

class HostSide : public LobbyTest {
protected:
    void SetUp() override
    {
        LobbyTest::SetUp();
        std::strcpy(GameName, "Anne");
        ColourInUse[0] = 1;
        Append_Line(&Players, "Anne\tZUZ", MultiplayerColours[0]);
    }
    void TearDown() override
    {
        Clear_Player_List(&Players);
        LobbyTest::TearDown();
    }
    int Ask(uint8_t node, const char* name, uint8_t side, int32_t colour)
    {
        Bytes p = Packet(NET_QUERY_JOIN, name);
        p[13] = side;
        Put32(p, 14, colour);
        Net.From(node, p);
        return Process_Join_Requests(&Players);
    }
    ColorList Players{100, 43, 72, 212, 54, 0, nullptr, nullptr};
};

// Bruno asks for colour 0 and gets 1, Cora asks for 9 and gets 2, Dan gets the 5 he asked for.
// With the host that makes four, so Eve is refused. The three rejections are the two taken names
// and the full game; a bad side gets no answer at all.
TEST_F(HostSide, JoinRequestsAreAcceptedUntilTheGameIsFull)
{
    EXPECT_EQ(Ask(2, "Bruno", 1, 0), 3);  // colour 0 is the host's
    EXPECT_EQ(Ask(3, "bruno", 0, 3), 0);  // the same name from another machine
    EXPECT_EQ(Ask(2, "Bruno", 1, 0), 0);  // asks again: no second answer
    EXPECT_EQ(Ask(4, "anne", 0, 2), 0);   // the host's own name
    EXPECT_EQ(Ask(5, "Cora", 2, 2), 0);   // no such side: ignored
    EXPECT_EQ(Ask(5, "Cora", 0, 9), 3);   // no such colour: the lowest free
    EXPECT_EQ(Ask(6, "Dan", 0, 5), 3);
    EXPECT_EQ(Ask(7, "Eve", 0, 4), 0);    // MaxPlayers 4: full

    const auto confirms = Sent_Of(NET_CONFIRM_JOIN);
    ASSERT_EQ(confirms.size(), 3u);
    Bytes first = Packet(NET_CONFIRM_JOIN, "Anne");
    first[13] = 1;
    Put32(first, 14, 1);
    EXPECT_EQ(confirms[0].Bytes, first);
    EXPECT_TRUE(confirms[0].To == Node(2) && confirms[0].Ack);
    EXPECT_EQ(Get32(confirms[1].Bytes, 14), 2);
    const auto rejects = Sent_Of(NET_REJECT_JOIN);
    ASSERT_EQ(rejects.size(), 3u);
    EXPECT_EQ(rejects[0].Bytes, Packet(NET_REJECT_JOIN));
    EXPECT_TRUE(rejects[0].To == Node(3));
    EXPECT_TRUE(rejects[2].To == Node(7));
    ASSERT_EQ(Players.Count(), 4);
    EXPECT_STREQ(Players.Entry_Text(1), "Bruno\tVUD");

    // Cora leaves, her name matching in any case. That frees both a place and colour 2, and Eve,
    // refused a moment ago, now gets in.
    Net.From(5, Packet(NET_SIGN_OFF, "CORA"));
    EXPECT_EQ(Process_Join_Requests(&Players), 0);
    EXPECT_EQ(LobbyPlayers.Used_Count(), 2);
    EXPECT_EQ(Players.Count(), 3);
    EXPECT_EQ(ColourInUse[2], 0);
    EXPECT_EQ(Ask(7, "Eve", 0, 2), 3);
}

// A query is no join, so the result is 0, but the host still answers it from the same call, with
// the open bit set.
TEST_F(HostSide, TheHostAnswersGameQueriesAsOpen)
{
    Net.From(5, Packet(NET_QUERY_GAME));
    EXPECT_EQ(Process_Join_Requests(&Players), 0);
    const auto answers = Sent_Of(NET_ANSWER_GAME);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(Get32(answers[0].Bytes, 17), 1);
}

}  // namespace
