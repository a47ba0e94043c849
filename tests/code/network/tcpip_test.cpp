#include "code/network/tcpip.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "library/keyboard.h"
#include "platform/config.h"
#include "platform/net.h"

namespace {

using platform::NetAddress;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t Loopback(uint32_t n)
{
    return 0x7F000800u | n;
}  // 127.0.8.n

// A datagram of our own: the lock-step magic number, then a counter.
Bytes Ours(size_t size, uint8_t mark)
{
    // The size must be at least 2 for the magic number, low byte first; the bytes after it hold
    // the mark.
    Bytes d(size, mark);
    d[0] = 0x34;
    d[1] = 0x12;
    return d;
}

// Each pass lets the window handle its messages before the condition is tried. It gives up after
// 1000 passes of 5 milliseconds, about 5 seconds.
bool Pump_Until(const std::function<bool()>& done)
{
    for (int pass = 0; pass < 1000; ++pass) {
        Keyboard::Check();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Each test its own game port, so tests may run side by side.
class LinkTest : public testing::Test {
protected:
    void Start(uint16_t port)
    {
        // The port comes first, since both the peers' sockets and the link use it. A failed ASSERT
        // leaves only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
        InternetGamePort = port;
        platform::Mutable_Config().InetBind = "127.0.8.2";
        ASSERT_TRUE(Install_Link_Window());
        for (int i = 0; i < 2; ++i) {
            Peers[i] = platform::Udp_Open({Loopback(3 + i), InternetGamePort});
            ASSERT_NE(Peers[i], platform::NO_SOCKET);
        }
        ASSERT_EQ(InternetLink.Init(), 1);
        InternetLink.Set_Server_Address("127.0.8.3");
        InternetLink.Start_Client();
        ASSERT_NE(InternetLink.Socket, platform::NO_SOCKET);
    }
    void TearDown() override
    {
        InternetGamePort = 1234;
        InternetLink.Close();
        InternetLink.Set_Server_Address("127.0.0.1");
        for (platform::NetSocket s : Peers) platform::Udp_Close(s);
        platform::Destroy_Main_Window();
        platform::Reload_Config();
    }

    void Send_From(int peer, const Bytes& data)
    {
        ASSERT_EQ(
            platform::Udp_Send_To(Peers[peer], {Loopback(2), InternetGamePort}, data.data(), int32_t(data.size())),
            int32_t(data.size()));
    }

    // The next datagram the peer's socket holds, empty when none came.
    Bytes Received_By(int peer)
    {
        uint8_t buffer[2048];
        NetAddress from;
        // Waits about a second at most and does not pump, so a packet the link still holds must be
        // released before this is called.
        for (int pass = 0; pass < 200; ++pass) {
            const int32_t got = platform::Udp_Receive_From(Peers[peer], buffer, int32_t(sizeof buffer), &from);
            if (got > 0) return Bytes(buffer, buffer + got);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return {};
    }

    platform::NetSocket Peers[2] = {platform::NO_SOCKET, platform::NO_SOCKET};
};

TEST_F(LinkTest, ADottedAddressConnectsAtOnceAndANameAfterItsLookUp)
{
    ASSERT_NO_FATAL_FAILURE(Start(41201));
    EXPECT_EQ(InternetLink.Connected, 1);
    EXPECT_EQ(InternetLink.PeerAddress, Loopback(3));

    InternetLink.Set_Server_Address("localhost");
    InternetLink.Start_Client();
    // The name is still being looked up; the answer comes in with the messages pumped below.
    EXPECT_EQ(InternetLink.Connected, 0);
    ASSERT_TRUE(Pump_Until([] { return InternetLink.Connected == 1; }));
    EXPECT_EQ(InternetLink.ServerAddress, 0x7F000001u);
    EXPECT_EQ(InternetLink.Lookup, 0);

    // A name that cannot be found leaves the link unconnected.
    InternetLink.Set_Server_Address("no-such-host.invalid");
    InternetLink.Start_Client();
    // The wait is on Lookup because Connected stays 0 here and would not show that the answer
    // came.
    ASSERT_TRUE(Pump_Until([] { return InternetLink.Lookup == 0; }));
    EXPECT_EQ(InternetLink.Connected, 0);
}

TEST_F(LinkTest, ASeventeenthUnreadDatagramIsDroppedAndTheRestReadInOrder)
{
    ASSERT_NO_FATAL_FAILURE(Start(41202));
    for (int i = 0; i < 17; ++i) Send_From(0, Ours(8, uint8_t(i)));
    // Bit 0 marks a slot in use. Once slot 15 has it, all 16 slots are full.
    ASSERT_TRUE(Pump_Until([] { return InternetLink.ReceiveRing[15].Flags & 1; }));
    // One more pass takes in the seventeenth while the ring is still full; a read before it would
    // free a slot.
    Keyboard::Check();
    uint8_t buffer[64];
    for (int i = 0; i < 16; ++i) {
        ASSERT_EQ(InternetLink.Read(buffer, int32_t(sizeof buffer)), 8) << i;
        EXPECT_EQ(buffer[7], i);
    }
    EXPECT_EQ(InternetLink.Read(buffer, int32_t(sizeof buffer)), 0);
}

TEST_F(LinkTest, LongDatagramsAndShortBuffersAreCut)
{
    ASSERT_NO_FATAL_FAILURE(Start(41203));
    struct Case {
        size_t sent;
        int32_t buffer;
        int32_t read;
    } cases[] = {{1500, 2048, 1024}, {100, 10, 10}, {100, 100, 100}};
    // A datagram is cut to 1024 bytes when it arrives and to the caller's buffer when read, so 100
    // bytes read into 10 give 10.
    for (const Case& c : cases) {
        Send_From(0, Ours(c.sent, 7));
        std::vector<uint8_t> buffer(size_t(c.buffer));
        int32_t got = 0;
        // Read returns 0 while nothing has come, so it is tried until the datagram is there, and
        // its length is kept for the check.
        ASSERT_TRUE(Pump_Until([&] { return (got = InternetLink.Read(buffer.data(), c.buffer)) != 0; }));
        EXPECT_EQ(got, c.read) << c.sent;
        // The rest is gone with it.
        EXPECT_EQ(InternetLink.Read(buffer.data(), c.buffer), 0);
    }
}

TEST_F(LinkTest, ThePeerFollowsTheLatestSenderOfOurOwnPackets)
{
    ASSERT_NO_FATAL_FAILURE(Start(41204));
    // The link was connected to peer 0, so a packet from peer 1 has to move PeerAddress to
    // 127.0.8.4.
    Send_From(1, Ours(8, 1));
    uint8_t buffer[64];
    ASSERT_TRUE(Pump_Until([&] { return InternetLink.Read(buffer, 64) == 8; }));
    EXPECT_EQ(InternetLink.PeerAddress, Loopback(4));

    // A foreign datagram is neither kept nor followed.
    const Bytes foreign = {0x55, 0x66, 1, 2, 3};
    ASSERT_EQ(platform::Udp_Send_To(Peers[0], {Loopback(2), InternetGamePort}, foreign.data(), 5), 5);
    // Sent after the foreign one and of another length, so finding it first shows that the foreign
    // one was not kept.
    Send_From(1, Ours(9, 2));
    ASSERT_TRUE(Pump_Until([&] { return InternetLink.Read(buffer, 64) != 0; }));
    EXPECT_EQ(buffer[8], 2);
    EXPECT_EQ(InternetLink.PeerAddress, Loopback(4));
    EXPECT_EQ(InternetLink.Read(buffer, 64), 0);

    InternetLink.Write(Ours(6, 3).data(), 6);
    EXPECT_EQ(Received_By(1), Ours(6, 3));
}

TEST_F(LinkTest, PacketsHeldByABlockedSendGoOutInOrderAtTheNextWriteEvent)
{
    ASSERT_NO_FATAL_FAILURE(Start(41205));
    // While sends are held, written packets stay in SendRing with bit 0 set.
    platform::Udp_Hold_Sends(InternetLink.Socket, true);
    for (uint8_t i = 0; i < 3; ++i) InternetLink.Write(Ours(5, i).data(), 5);
    EXPECT_EQ(InternetLink.SendRing[0].Flags & 1, 1);
    platform::Udp_Hold_Sends(InternetLink.Socket, false);
    // Handles the write event that follows the release and sends the three packets, which moves
    // SendRead from 0 to 3.
    Keyboard::Check();
    for (uint8_t i = 0; i < 3; ++i) EXPECT_EQ(Received_By(0), Ours(5, i));
    EXPECT_EQ(InternetLink.SendRead, 3);
}

TEST_F(LinkTest, AfterCloseTheGamePortCanBeBoundAgain)
{
    ASSERT_NO_FATAL_FAILURE(Start(41206));
    // The link holds this address and port, so a second socket cannot be bound there until Close.
    EXPECT_EQ(platform::Udp_Open({Loopback(2), InternetGamePort}), platform::NO_SOCKET);
    InternetLink.Close();
    EXPECT_EQ(InternetLink.Connected, 0);
    EXPECT_EQ(InternetLink.Socket, platform::NO_SOCKET);
    ASSERT_EQ(InternetLink.Init(), 1);
    InternetLink.Start_Server();
    EXPECT_NE(InternetLink.Socket, platform::NO_SOCKET);
    // A server counts as connected as soon as it starts, without waiting for a peer.
    EXPECT_EQ(InternetLink.Connected, 1);
}

}  // namespace
