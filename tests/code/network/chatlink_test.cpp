/*
 * Tests the link to the chat program from both directions: packets handed to Process_Packet or
 * poked by another process, and lobby packets sent out. A packet is an eight-byte header, holding
 * the total length and the type with the high byte first, followed by the payload. A start text is
 * stored for Take_Packet, while a heartbeat sets a time stamp. The tests share the global
 * ChatLink, which the fixture closes before and after each one. Where another process takes part,
 * someone has to pump the message events for its requests to be answered.
 */
#include "code/network/chatlink.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "library/timer.h"
#include "tests/code/network/chat_fixture.h"

namespace {

using chattest::ChatTest;

// The result is 1 for a packet that was accepted and 0 for one that was refused. An unknown type
// and a tickle are accepted yet store no text, so the rejected cases and these two all leave
// Take_Packet returning null.
TEST_F(ChatTest, PokedPacketsAreCheckedBeforeUse)
{
    struct Case {
        const char* Name;
        std::vector<uint8_t> Bytes;
        int Result;
    };
    const std::vector<Case> cases = {
        {"seven bytes", std::vector<uint8_t>(7, 0), 0},
        {"total below the header", Lobby(7, 0, "ab"), 0},
        {"total past the data", Lobby(20, 0, "abc"), 0},
        {"unknown type", Lobby(8, 99, ""), 1},
        {"tickle", Lobby(8, 3, ""), 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChatLink.Process_Packet(c.Bytes.data(), int32_t(c.Bytes.size())), c.Result) << c.Name;
        EXPECT_EQ(ChatLink.Take_Packet(), nullptr) << c.Name;
    }
    // With these negative lengths there is no data to read, so a null pointer is allowed.
    EXPECT_EQ(ChatLink.Process_Packet(nullptr, -1), 1);
    EXPECT_EQ(ChatLink.Process_Packet(nullptr, -2), 1);
    EXPECT_EQ(ChatLink.Process_Packet(nullptr, -3), 0);

    // Exactly the header: an empty text. Bytes after the total are not the payload.
    std::vector<uint8_t> empty = Lobby(8, 0, "tail");
    // Twelve bytes are passed but the total says 8, so the payload is 8 - 8 = 0 bytes long and
    // "tail" is ignored.
    ASSERT_EQ(ChatLink.Process_Packet(empty.data(), int32_t(empty.size())), 1);
    // Taking the text does not remove it: the next call still finds it. It stays until Free_Packet
    // or a newer text.
    ASSERT_NE(ChatLink.Take_Packet(), nullptr);
    EXPECT_STREQ(ChatLink.Take_Packet(), "");
    EXPECT_EQ(ChatLink.Packet_Length(), 0);
}

TEST_F(ChatTest, ANewerStartTextReplacesTheOlderAndTheHeartBeat)
{
    Start_Game_Timer();
    GameTimer.Set(500, false);
    const std::vector<uint8_t> beat = Lobby(8, 2, "");
    ChatLink.Process_Packet(beat.data(), 8);
    EXPECT_EQ(ChatLink.HeartbeatStamp, 500);
    GameTimer.Set(800, false);
    // The age is the timer less the stamp: 800 - 500 = 300.
    EXPECT_EQ(ChatLink.Heartbeat_Age(), 300u);

    // The totals count the header: 8 + 5 = 13 here and 8 + 6 = 14 below.
    const std::vector<uint8_t> first = Lobby(13, 0, "first");
    const std::vector<uint8_t> second = Lobby(14, 0, "second");
    ChatLink.Process_Packet(first.data(), 13);
    EXPECT_STREQ(ChatLink.Take_Packet(), "first");
    EXPECT_EQ(ChatLink.HeartbeatStamp, 0);
    // Sets the stamp again, so that the zero checked further down is the work of the second text
    // and not left from the first.
    ChatLink.Process_Packet(beat.data(), 8);
    ChatLink.Process_Packet(second.data(), 14);
    EXPECT_STREQ(ChatLink.Take_Packet(), "second");
    EXPECT_EQ(ChatLink.Packet_Length(), 6);
    EXPECT_EQ(ChatLink.HeartbeatStamp, 0);

    // A beat while the timer is stopped stamps 0: the age is the timer's value.
    Stop_Game_Timer();
    // Stopping the timer keeps its value in GameDuration.
    EXPECT_EQ(GameDuration, 800);
    ChatLink.Process_Packet(beat.data(), 8);
    EXPECT_EQ(ChatLink.HeartbeatStamp, 0);
    EXPECT_EQ(ChatLink.Heartbeat_Age(), uint32_t(GameTimer.Time()));
    ChatLink.Free_Packet();
    EXPECT_EQ(ChatLink.Take_Packet(), nullptr);
}

TEST_F(ChatTest, ASecondCopyFindsTheFirst)
{
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        // The fork copied the parent's link state, so the child drops it before it claims the name
        // for itself.
        platform::Reset_Dde_State();
        ChatLink.Close();
        const char byte = ChatLink.Another_Copy() ? 0 : 1;
        // The byte tells the parent that the name has been claimed; without that wait the parent
        // could ask too early.
        if (write(ready[1], &byte, 1) != 1) std::_Exit(2);
        // Keeps answering for about ten seconds, long enough for the parent's question, and then
        // ends by itself if it was not killed.
        for (int i = 0; i < 10000; ++i) {
            platform::Pump_Dde_Events();
            usleep(1000);
        }
        // Leaves at once, so the child does not go on to run the rest of the tests.
        std::_Exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    close(ready[1]);
    EXPECT_EQ(byte, 1) << "the first copy serves the name";
    EXPECT_TRUE(ChatLink.Another_Copy());
    kill(first, SIGKILL);
    // Waits until the child is really gone before asking about the name again.
    waitpid(first, nullptr, 0);
    ChatLink.Close();
    EXPECT_FALSE(ChatLink.Another_Copy()) << "a copy that ended leaves the name free";
}

#ifdef CHATPEER_PATH

TEST_F(ChatTest, ThePeersPokesArriveWhileReceptionIsOn)
{
    Dir.Write("spawn.txt", "[Internet]\r\nHost=1\r\n");
    // Switching reception on and off again leaves the name served but the pokes refused, which
    // differs from nobody answering.
    ChatLink.Enable_Receive();
    ChatLink.Disable_Receive();
    {
        auto peer = Start_Peer({"spawn", Dir.Path("spawn.txt"), "quit"});
        // Declared after the peer and so destroyed first: the thread has joined before the peer
        // goes and before this thread uses ChatLink again.
        Pumping pump;
        // Reception off: the poke is refused.
        EXPECT_EQ(Lines_Until(*peer, "poke"), std::vector<std::string>{"poke FAILED"});
    }
    EXPECT_EQ(ChatLink.Take_Packet(), nullptr);

    ChatLink.Enable_Receive();
    {
        // The raw packets carry a total of 7, an unknown type 7, and a total of 0x20 = 32 with ten
        // bytes sent.
        auto peer = Start_Peer({"raw", "0000000700000000", "raw", "0000000800000007", "raw", "00000020000000005858",
                                "spawn", Dir.Path("spawn.txt"), "heartbeat", "quit"});
        Pumping pump;
        EXPECT_EQ(Lines_Until(*peer, "poke"), std::vector<std::string>{"poke FAILED"}) << "seven bytes";
        EXPECT_EQ(Lines_Until(*peer, "poke"), std::vector<std::string>{"poke OK"}) << "an unknown type";
        EXPECT_EQ(Lines_Until(*peer, "poke"), std::vector<std::string>{"poke FAILED"}) << "a total past the data";
        EXPECT_EQ(Lines_Until(*peer, "poke"), std::vector<std::string>{"poke OK"});
        // This answer is for the heartbeat, which must leave the stored text in place for the
        // check below.
        EXPECT_EQ(Lines_Until(*peer, "poke"), std::vector<std::string>{"poke OK"});
    }
    EXPECT_STREQ(ChatLink.Take_Packet(), "[Internet]\r\nHost=1\r\n");
}

TEST_F(ChatTest, LobbyPacketsReachThePeer)
{
    EXPECT_EQ(Send_Lobby_Packet("Hello", 5, LOBBY_LEFT_SETUP), 0) << "nobody serves the chat program's name";
    auto peer = Start_Peer({"--refuse", "1"});
    // The peer was told to refuse one packet, so this send uses that up and the same call succeeds
    // next.
    EXPECT_EQ(Send_Lobby_Packet("Hello", 5, LOBBY_LEFT_SETUP), 0) << "refused";
    EXPECT_EQ(Send_Lobby_Packet("Hello", 5, LOBBY_LEFT_SETUP), 1);
    EXPECT_EQ(Send_Lobby_Packet(nullptr, 0, LOBBY_HELLO), 1);
    const std::vector<std::string> lines = Lines_Until(*peer, "payload");
    // The packet line gives type 4 and total 8 + 5 = 13; the empty hello below gives type 3 and
    // the bare header's 8.
    const std::vector<std::string> expected = {"refused", "packet 4 13", "text 4", "payload Hello"};
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(Lines_Until(*peer, "packet"), std::vector<std::string>{"packet 3 8"});
}

#endif

}  // namespace
