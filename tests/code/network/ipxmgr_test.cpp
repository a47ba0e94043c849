/*
 * Drives an IpxManager against plain UDP sockets on loopback that play its peers, so the tests can
 * check the exact bytes on the wire. The fixture's Start sets the configuration, opens the manager
 * on .2 and then the peers; From wraps a packet in an IPX header and sends it, and Next takes one
 * off a peer's socket and strips the header. Between the two, Service must run for packets to move
 * between sockets and queues. Configuration, GameType and InternetLink are shared by the whole
 * process, so tests that change them put them back at the end.
 */
#include "code/network/ipxmgr.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "code/network/connection.h"
#include "code/network/tcpip.h"
#include "library/globals.h"
#include "platform/config.h"
#include "platform/net.h"

namespace {

using platform::NetAddress;
using Bytes = std::vector<uint8_t>;

// The number is ORed into the last octet, so it must stay below 256 or it would change the third
// one.
constexpr uint32_t Loopback(uint32_t n) { return 0x7F000600u | n; }  // 127.0.6.n

// Port 42001 is 0xA411, so Address_Of(3, 42001) has the node 127, 0, 6, 3, 0xA4, 0x11. The zero
// network lets it compare equal to the same node on another network.
IpxAddress Address_Of(uint32_t n, uint16_t port)
{
    const uint8_t network[4] = {0, 0, 0, 0};
    const uint32_t a = Loopback(n);
    const uint8_t node[6] = {uint8_t(a >> 24), uint8_t(a >> 16), uint8_t(a >> 8), uint8_t(a), uint8_t(port >> 8),
                             uint8_t(port)};
    return IpxAddress(network, node);
}

// Fills in nothing but the length, high byte first and with the header counted: one data byte
// behind a reliable header gives 30 + 7 + 1 = 38. The source node stays zero, so the manager has
// to learn the sender from the UDP address.
Bytes Datagram(const Bytes& data)
{
    Bytes d(30, 0);
    const size_t total = 30 + data.size();
    d[2] = uint8_t(total >> 8);
    d[3] = uint8_t(total);
    d.insert(d.end(), data.begin(), data.end());
    return d;
}

// The reliable header is seven bytes: two of magic, low byte first, the type at offset 2, and a
// four-byte id.
Bytes Private(uint8_t type, int32_t id, const Bytes& data)
{
    Bytes p(7);
    Put_Reliable_Header(p.data(), 0xAA01, type, id);
    p.insert(p.end(), data.begin(), data.end());
    return p;
}

// A zero network on either side matches, but the nodes must agree in all cases, even when both
// networks are zero. A default address counts as broadcast.
TEST(IpxAddress, AZeroNetworkMatchesAnyNetwork)
{
    const uint8_t node[6] = {1, 2, 3, 4, 5, 6}, other_node[6] = {1, 2, 3, 4, 5, 7};
    const uint8_t zero[4] = {0, 0, 0, 0}, one[4] = {0, 0, 0, 1}, two[4] = {0, 0, 0, 2};
    struct Case {
        const uint8_t* network_a;
        const uint8_t* node_a;
        const uint8_t* network_b;
        const uint8_t* node_b;
        bool equal;
    } cases[] = {
        {zero, node, one, node, true},
        {two, node, zero, node, true},
        {one, node, one, node, true},
        {one, node, two, node, false},
        {zero, node, zero, other_node, false},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(IpxAddress(k.network_a, k.node_a) == IpxAddress(k.network_b, k.node_b), k.equal);
    }
    EXPECT_TRUE(IpxAddress().Is_Broadcast());
    EXPECT_FALSE(IpxAddress(zero, node).Is_Broadcast());
}

// A manager on 127.0.6.2 and two peers as plain sockets on .3 and .4; each
// test on a port of its own.
class IpxManagerLoop : public ::testing::Test {
protected:
    // The configuration must be set before Init, which opens the node it names. The 24 is the
    // largest private packet and the 4 the queue depth that later tests run up against. A failed
    // ASSERT here ends Start but not the test that called it.
    void Start(uint16_t port)
    {
        Port = port;
        platform::Mutable_Config().IpxBind = "127.0.6.2";
        platform::Mutable_Config().IpxPeers = "127.0.6.2-127.0.6.4";
        Manager = new IpxManager(46, 24, 10, 4, port, 0xAA01);
        ASSERT_EQ(Manager->Init(), 1);
        // Peers[0] is therefore .3 and Peers[1] is .4, which is how From and Next number them.
        for (uint32_t n : {3u, 4u}) {
            Peers.push_back(platform::Udp_Open(NetAddress{Loopback(n), port}));
            ASSERT_NE(Peers.back(), platform::NO_SOCKET);
        }
    }
    void TearDown() override
    {
        delete Manager;
        for (platform::NetSocket s : Peers) platform::Udp_Close(s);
        IpxConnection::Configured = false;
        platform::Reload_Config();
    }
    void From(size_t peer, const Bytes& data)
    {
        const Bytes d = Datagram(data);
        ASSERT_EQ(platform::Udp_Send_To(Peers[peer], NetAddress{Loopback(2), Port}, d.data(), int32_t(d.size())),
                  int32_t(d.size()));
    }
    // Loopback datagrams are queued at once; the wait is only a bound.
    bool Next(size_t peer, Bytes* data, int tries = 200)
    {
        Bytes d(2048);
        // A read shorter than an IPX header, a failed one included, costs one try and a
        // millisecond. Tests that expect silence pass a single try, after another packet has shown
        // that the traffic went through.
        for (int i = 0; i < tries; ++i) {
            NetAddress from;
            const int32_t got = platform::Udp_Receive_From(Peers[peer], d.data(), int32_t(d.size()), &from);
            if (got >= 30) {
                data->assign(d.begin() + 30, d.begin() + got);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    uint16_t Port = 0;
    IpxManager* Manager = nullptr;
    std::vector<platform::NetSocket> Peers;
};

// Packet 1 is sent ahead of packet 0, yet the data must come out as 10, 11. The manager has to
// hold back the early one until the gap before it is filled.
TEST_F(IpxManagerLoop, PrivateAdataIsDeliveredFromItsPeerAndAcknowledged)
{
    Start(42001);
    ASSERT_EQ(Manager->Add_Peer(3, "trois", Address_Of(3, 42001)), 1);
    From(0, Private(PACKET_ADATA, 1, {11}));
    From(0, Private(PACKET_ADATA, 0, {10}));
    From(1, Private(PACKET_ADATA, 0, {99}));  // no connection has .4: dropped, not an overflow
    for (int i = 0; i < 50 && Manager->Direct_Receive_Count(3) < 2; ++i) {
        Manager->Service();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    uint8_t buffer[64];
    int32_t length = 0, id = -1;
    std::vector<int> got;
    while (Manager->Direct_Receive(buffer, &length, &id)) {
        EXPECT_EQ(id, 3);
        got.push_back(buffer[0]);
    }
    EXPECT_EQ(got, (std::vector<int>{10, 11}));
    EXPECT_EQ(Manager->ReceiveOverflows, 0);
    Bytes ack;
    ASSERT_TRUE(Next(0, &ack));
    EXPECT_EQ(ack, Private(PACKET_ACK, 1, {}));
    EXPECT_FALSE(Next(1, &ack, 1));
}

// The first packet has 4 of the 7 private header bytes, the second 25 data bytes where 24 are
// allowed, the third 7 of the 19 global header bytes. All three are counted and none is delivered.
TEST_F(IpxManagerLoop, ShortAndOversizedPacketsCountAsReceiveOverflows)
{
    Start(42002);
    ASSERT_EQ(Manager->Add_Peer(3, "trois", Address_Of(3, 42002)), 1);
    From(0, {0x01, 0xAA, 0, 0});                    // private magic, no whole header
    From(0, Private(PACKET_ADATA, 0, Bytes(25, 1)));  // one byte over the private largest
    From(0, {0x34, 0x12, 1, 0, 0, 0, 0});           // global magic, no whole header
    for (int i = 0; i < 50 && Manager->ReceiveOverflows < 3; ++i) {
        Manager->Service();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(Manager->ReceiveOverflows, 3);
    uint8_t buffer[64];
    int32_t length = 0, id = -1;
    EXPECT_EQ(Manager->Direct_Receive(buffer, &length, &id), 0);
}

TEST_F(IpxManagerLoop, SendingToEveryPeerSendsNothingWhenOneQueueIsFull)
{
    Start(42003);
    ASSERT_EQ(Manager->Add_Peer(3, "trois", Address_Of(3, 42003)), 1);
    ASSERT_EQ(Manager->Add_Peer(4, "quatre", Address_Of(4, 42003)), 1);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(Manager->Direct_Send("x", 1, 1, 4), 1);
    // The id -1 stands for every peer. The queue for .4 is full at four, so the whole send is
    // refused and .3 gets nothing, which keeps the peers' streams alike. The two refusals further
    // down count as overflows too, making three.
    EXPECT_EQ(Manager->Direct_Send("y", 1, 1, -1), 0);
    EXPECT_EQ(Manager->SendOverflows, 1);
    EXPECT_EQ(Manager->Direct_Send_Count(3), 0);
    EXPECT_EQ(Manager->Direct_Send_Count(-1), 4);
    EXPECT_EQ(Manager->Direct_Send("y", 1, 1, 7), 0) << "no such peer";
    EXPECT_EQ(Manager->Direct_Send(Bytes(25).data(), 25, 1, 3), 0) << "longer than a private packet";
    EXPECT_EQ(Manager->SendOverflows, 3);

    // What was queued leaves for .4 only.
    Manager->Service();
    Bytes packet;
    ASSERT_TRUE(Next(1, &packet));
    EXPECT_EQ(packet, Private(PACKET_ADATA, 0, {'x'}));
    EXPECT_FALSE(Next(0, &packet, 1));
}

TEST_F(IpxManagerLoop, RemovingPeersKeepsTheRotationInRange)
{
    Start(42004);
    for (int32_t id = 1; id <= 3; ++id) ASSERT_EQ(Manager->Add_Peer(id, "", Address_Of(uint32_t(10 + id), 42004)), 1);
    uint8_t buffer[64];
    int32_t length = 0, id = -1;
    Manager->Direct_Receive(buffer, &length, &id);  // asks all three and comes round to 0
    // Puts the rotation on the last of three peers. Once that peer is removed only indexes 0 and 1
    // exist, so a start left at 2 would point past the end; it has to go back to 0.
    Manager->ReceiveStart = 2;
    EXPECT_EQ(Manager->Remove_Peer(3), 1);
    EXPECT_EQ(Manager->ReceiveStart, 0);
    EXPECT_EQ(Manager->Remove_Peer(3), 0);
    EXPECT_EQ(Manager->Peer_Count(), 2);
    EXPECT_EQ(Manager->Peer_Id(1), 2);
    EXPECT_EQ(Manager->Peer_Id(2), -1);
    EXPECT_EQ(Manager->Peer_Index(2), 1);
    EXPECT_EQ(Manager->Direct_Receive(buffer, &length, &id), 0);
    for (int32_t extra = 4; extra <= 7; ++extra) Manager->Add_Peer(extra, "", Address_Of(uint32_t(10 + extra), 42004));
    EXPECT_EQ(Manager->Peer_Count(), IPX_MAX_PEERS);
}

// A null address sends to both peers. The packet is 7 bytes of reliable header, 10 of address, 2
// of product id with the low byte first, and 5 of text, 24 in all. Without an acknowledgement
// asked for, its type is PACKET_NDATA.
TEST_F(IpxManagerLoop, GlobalChannelCarriesTheSenderAndTheProductId)
{
    Start(42005);
    ASSERT_EQ(Manager->Broadcast_Send("hello", 5, 0, nullptr), 1);
    Manager->Service();
    for (size_t peer : {size_t(0), size_t(1)}) {
        Bytes packet;
        ASSERT_TRUE(Next(peer, &packet));
        ASSERT_EQ(packet.size(), 24u);
        EXPECT_EQ(packet[2], PACKET_NDATA);
        EXPECT_EQ(Bytes(packet.begin() + 7, packet.begin() + 17), Bytes(10, 0xFF));
        EXPECT_EQ(packet[17] | packet[18] << 8, 0xAA01);
    }

    // The ten address bytes stay zero, yet Broadcast_Receive must report .3, so the sender is not
    // taken from what the packet claims.
    Bytes lobby(19, 0);
    Put_Reliable_Header(lobby.data(), 0x1234, PACKET_ADATA, 0);
    lobby[17] = 0x01;
    lobby[18] = 0xAA;
    lobby.push_back(42);
    From(0, lobby);
    uint8_t buffer[64];
    int32_t length = 0;
    IpxAddress sender;
    uint16_t product = 0;
    bool taken = false;
    for (int i = 0; i < 50 && !taken; ++i) {
        Manager->Service();
        taken = Manager->Broadcast_Receive(buffer, &length, &sender, &product) == 1;
        if (!taken) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(taken);
    EXPECT_EQ(length, 1);
    EXPECT_EQ(buffer[0], 42);
    EXPECT_TRUE(sender == Address_Of(3, 42005));
    EXPECT_EQ(product, 0xAA01);
    Manager->Service();
    Bytes ack;
    ASSERT_TRUE(Next(0, &ack));
    EXPECT_EQ(ack[2], PACKET_ACK);
}

TEST(IpxManager, ListeningFailsWhenTheNodeIsTaken)
{
    platform::Mutable_Config().IpxBind = "127.0.6.2";
    const platform::NetSocket holder = platform::Udp_Open(NetAddress{Loopback(2), 42006});
    ASSERT_NE(holder, platform::NO_SOCKET);
    {
        // The inner scope destroys the manager before the holder's socket is closed, so the node
        // stays taken for the manager's whole life.
        IpxManager manager(46, 24, 10, 4, 42006, 0xAA01);
        EXPECT_EQ(manager.Init(), 0);
        EXPECT_EQ(manager.Broadcast_Send("x", 1, 0, nullptr), 0);
    }
    platform::Udp_Close(holder);
    platform::Mutable_Config().IpxOff = true;
    {
        IpxManager manager(46, 24, 10, 4, 42006, 0xAA01);
        EXPECT_EQ(manager.Ipx_Available(), 0);
        EXPECT_EQ(manager.Init(), 0);
        EXPECT_EQ(manager.Add_Peer(1, "", Address_Of(3, 42006)), 0);
    }
    IpxConnection::Configured = false;
    platform::Reload_Config();
}

// The far end of an Internet game: a bare socket on the game port.
TEST(IpxManager, AnInternetGameRunsOverTheLinkWithoutIpx)
{
    InternetGamePort = 41199;
    platform::Mutable_Config().InetBind = "127.0.7.2";
    platform::Mutable_Config().IpxOff = true;
    ASSERT_TRUE(Install_Link_Window());
    const platform::NetSocket far = platform::Udp_Open({0x7F000703u, InternetGamePort});
    ASSERT_NE(far, platform::NO_SOCKET);
    InternetLink.Init();
    InternetLink.Set_Server_Address("127.0.7.3");
    InternetLink.Start_Client();
    ASSERT_EQ(InternetLink.Connected, 1);
    // Set once the link is connected and before the manager is made. Init then succeeds although
    // IpxOff is set, where the test above gets 0.
    GameType = 4;
    {
        IpxManager manager(46, 24, 10, 4, 42007, 0xAA01);
        ASSERT_EQ(manager.Init(), 1);
        const uint8_t ones[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
        IpxAddress peer;
        peer.Set_Bytes(ones);
        ASSERT_EQ(manager.Add_Peer(1, "distant", peer), 1);
        // Over the link a packet travels without the 30-byte IPX header, so it is sent bare and
        // the acknowledgement is compared bare.
        const Bytes sent = Private(PACKET_ADATA, 0, {5});
        ASSERT_EQ(platform::Udp_Send_To(far, {0x7F000702u, InternetGamePort}, sent.data(), int32_t(sent.size())),
                  int32_t(sent.size()));
        uint8_t buffer[64];
        int32_t length = 0, id = -1;
        int got = 0;
        for (int pass = 0; pass < 400 && !got; ++pass) {
            manager.Service();
            got = manager.Direct_Receive(buffer, &length, &id);
            if (!got) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_EQ(got, 1);
        EXPECT_EQ(id, 1);
        EXPECT_EQ(buffer[0], 5);
        uint8_t ack[64];
        NetAddress from;
        int32_t ack_length = platform::NET_WOULD_BLOCK;
        for (int pass = 0; pass < 400 && ack_length == platform::NET_WOULD_BLOCK; ++pass) {
            ack_length = platform::Udp_Receive_From(far, ack, int32_t(sizeof ack), &from);
            if (ack_length == platform::NET_WOULD_BLOCK) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // A negative result counts as no bytes, so a missing acknowledgement fails the comparison
        // and does not form a range that ends before it starts.
        EXPECT_EQ(Bytes(ack, ack + (ack_length > 0 ? ack_length : 0)), Private(PACKET_ACK, 0, {}));
    }
    GameType = 0;
    InternetGamePort = 1234;
    InternetLink.Close();
    platform::Udp_Close(far);
    platform::Destroy_Main_Window();
    IpxConnection::Configured = false;
    platform::Reload_Config();
}

}  // namespace
