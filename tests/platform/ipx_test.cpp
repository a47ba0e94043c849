#include "platform/ipx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/config.h"
#include "platform/net.h"

namespace {

using platform::NetAddress;
using Bytes = std::vector<uint8_t>;

// The OR gives 127.0.5.n only for n up to 255; a larger n would spill into the third octet.
constexpr uint32_t Loopback(uint32_t n) { return 0x7F000500u | n; }  // 127.0.5.n

// Copies the port's bytes, high byte first, into the integer, so the result is in network order on
// any host. Port 41001 is 0xA029: the bytes are A0 29, which a little-endian host reads as 0x29A0.
uint16_t Socket_For(uint16_t port)
{
    uint16_t s;
    const uint8_t bytes[2] = {uint8_t(port >> 8), uint8_t(port)};
    std::memcpy(&s, bytes, 2);
    return s;
}

// A node number is the IPv4 address followed by the port, both high byte first. Node(Loopback(2),
// 41001) is 7F 00 05 02 A0 29.
Bytes Node(uint32_t address, uint16_t port)
{
    return {uint8_t(address >> 24), uint8_t(address >> 16), uint8_t(address >> 8), uint8_t(address),
            uint8_t(port >> 8), uint8_t(port)};
}

// Loopback datagrams arrive at once, but the wait is bounded all the same.
int32_t Receive(platform::NetSocket s, Bytes* out, NetAddress* from, int tries_left = 200)
{
    out->assign(2048, 0);
    for (int tries = 0; tries < tries_left; ++tries) {
        const int32_t got = platform::Udp_Receive_From(s, out->data(), int32_t(out->size()), from);
        // Anything not above zero is taken as nothing yet and tried again, so a lasting error ends
        // like a timeout, with an empty buffer and 0.
        if (got > 0) {
            out->resize(size_t(got));
            return got;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    out->clear();
    return 0;
}

// The call gives no length, so the buffer keeps its full size on success and callers read the
// length from header bytes 2 and 3.
bool Outstanding(Bytes* out)
{
    out->assign(platform::IPX_LARGEST_DATAGRAM, 0);
    for (int tries = 0; tries < 200; ++tries) {
        if (platform::IPX_Get_Outstanding_Buffer95(out->data())) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Each test has a port of its own, so tests run side by side do not meet.
class Ipx : public ::testing::Test {
protected:
    // Listening starts only after a successful open, since it is refused without an open socket. A
    // failed ASSERT leaves this helper but not the test that called it.
    void Open(uint16_t port, const char* peers)
    {
        Port = port;
        platform::Mutable_Config().IpxBind = "127.0.5.2";
        platform::Mutable_Config().IpxPeers = peers;
        ASSERT_EQ(platform::IPX_Open_Socket95(Socket_For(port)), 0);
        ASSERT_EQ(platform::IPX_Start_Listening95(), 1);
    }
    // Uses Port, so Open must come first. The socket is kept for TearDown to close, and the caller
    // checks for NO_SOCKET.
    platform::NetSocket Other(uint32_t n)
    {
        NetAddress a{Loopback(n), Port};
        const platform::NetSocket s = platform::Udp_Open(a);
        Others.push_back(s);
        return s;
    }
    void TearDown() override
    {
        platform::IPX_Shut_Down95();
        // A test may have closed this socket itself already, so the call is also made with nothing
        // open on that port.
        platform::IPX_Close_Socket95(Socket_For(Port));
        for (platform::NetSocket s : Others) platform::Udp_Close(s);
        platform::Reload_Config();
    }
    uint16_t Port = 0;
    std::vector<platform::NetSocket> Others;
};

TEST_F(Ipx, BroadcastReachesEveryListedNodeButOurOwn)
{
    Open(41001, "127.0.5.2-127.0.5.4");
    const platform::NetSocket three = Other(3), four = Other(4);
    ASSERT_NE(three, platform::NO_SOCKET);
    ASSERT_NE(four, platform::NO_SOCKET);
    const uint8_t data[3] = {1, 2, 3};
    EXPECT_EQ(platform::IPX_Broadcast_Packet95(data, 3), 1);
    for (platform::NetSocket s : {three, four}) {
        Bytes got;
        NetAddress from;
        ASSERT_EQ(Receive(s, &got, &from), 33);
        EXPECT_EQ(from, (NetAddress{Loopback(2), 41001}));
        EXPECT_EQ(got[2] << 8 | got[3], 33) << "big-endian length";
        EXPECT_EQ(Bytes(got.begin() + 22, got.begin() + 28), Node(Loopback(2), 41001)) << "source node";
        EXPECT_EQ(Bytes(got.begin() + 30, got.end()), Bytes(data, data + 3));
    }
    Bytes self(1024);
    // By now both peers have their copies, so one sent to ourselves would most likely be waiting
    // too.
    EXPECT_FALSE(platform::IPX_Get_Outstanding_Buffer95(self.data()));
}

TEST_F(Ipx, UnicastReachesOnlyItsNode)
{
    Open(41002, "127.0.5.3,127.0.5.4");
    const platform::NetSocket three = Other(3), four = Other(4);
    const Bytes to = Node(Loopback(4), 41002);
    const uint8_t network[4] = {0, 0, 0, 0};
    // The node is given twice: first as the immediate node the datagram goes to, last as the
    // destination node.
    EXPECT_EQ(platform::IPX_Send_Packet95(to.data(), reinterpret_cast<const uint8_t*>("hi"), 2, network, to.data()), 1);
    Bytes got;
    NetAddress from;
    EXPECT_EQ(Receive(four, &got, &from), 32);
    uint8_t none[64];
    // Looked at only after node 4 has its datagram, so an empty socket here means node 3 was left
    // out.
    EXPECT_EQ(platform::Udp_Receive_From(three, none, 64, &from), platform::NET_WOULD_BLOCK);

    // One byte too many: 1,024 less the 30-byte header leaves 994, so 995 bytes are refused.
    const Bytes big(platform::IPX_LARGEST_DATAGRAM - platform::IPX_HEADER_SIZE + 1, 0);
    EXPECT_EQ(platform::IPX_Send_Packet95(to.data(), big.data(), int32_t(big.size()), network, to.data()), 0)
        << "no datagram over 1,024 bytes leaves";
}

TEST_F(Ipx, ReceivedDatagramsCarryTheirTrueSourceAndBadOnesAreDropped)
{
    Open(41003, "127.0.5.3");
    const platform::NetSocket three = Other(3);
    // The real size and the length field are set apart from each other, so that they can be made
    // to disagree.
    auto datagram = [](int32_t data_length, int32_t length_field) {
        Bytes d(size_t(30 + data_length), 0xAB);
        d[2] = uint8_t(length_field >> 8);
        d[3] = uint8_t(length_field);
        return d;
    };
    const NetAddress us{Loopback(2), 41003};
    // In turn: shorter than a header, 34 bytes claiming 33, 34 bytes claiming 35, and 1,025 bytes
    // that state their length truly but pass the limit.
    const Bytes bad[] = {Bytes(29, 0), datagram(4, 33), datagram(4, 35), datagram(995, 1025)};
    for (const Bytes& d : bad) ASSERT_EQ(platform::Udp_Send_To(three, us, d.data(), int32_t(d.size())), int32_t(d.size()));
    // Sent last from the same socket, so the bad ones were sent before it.
    const Bytes good = datagram(4, 34);
    ASSERT_EQ(platform::Udp_Send_To(three, us, good.data(), 34), 34);

    Bytes got;
    ASSERT_TRUE(Outstanding(&got));
    EXPECT_EQ(got[2] << 8 | got[3], 34) << "only the good one comes out";
    EXPECT_EQ(Bytes(got.begin() + 18, got.begin() + 22), Bytes(4, 0));
    EXPECT_EQ(Bytes(got.begin() + 22, got.begin() + 28), Node(Loopback(3), 41003)) << "forged 0xAB source replaced";
    EXPECT_FALSE(platform::IPX_Get_Outstanding_Buffer95(got.data()));
}

TEST_F(Ipx, ANodeAlreadyTakenCannotBeOpenedAgain)
{
    Open(41004, "");
    EXPECT_EQ(platform::IPX_Open_Socket95(Socket_For(41004)), 0xFF) << "already open here";
    // Closing this leaves no socket open here, so the next open can fail only because of the
    // holder, and listening then has nothing to work on.
    platform::IPX_Close_Socket95(Socket_For(41004));
    const platform::NetSocket holder = platform::Udp_Open(NetAddress{Loopback(2), 41005});
    ASSERT_NE(holder, platform::NO_SOCKET);
    EXPECT_EQ(platform::IPX_Open_Socket95(Socket_For(41005)), 0xFF) << "held by another";
    EXPECT_EQ(platform::IPX_Start_Listening95(), 0);
    platform::Udp_Close(holder);
}

TEST_F(Ipx, TheBroadcastNodeOfANetworkIsThatNetworkReadAsAnAddress)
{
    Open(41006, "127.0.5.3");
    const uint8_t network[4] = {127, 0, 5, 4};
    const uint8_t all[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    uint8_t immediate[6] = {};
    // For the all-ones node the network bytes become the address and the socket gives the port: 7F
    // 00 05 04 A0 2E. An ordinary node comes back unchanged.
    ASSERT_EQ(platform::IPX_Get_Local_Target95(network, all, Socket_For(41006), immediate), 0);
    EXPECT_EQ(Bytes(immediate, immediate + 6), Node(Loopback(4), 41006));
    const Bytes node = Node(Loopback(3), 41006);
    ASSERT_EQ(platform::IPX_Get_Local_Target95(network, node.data(), Socket_For(41006), immediate), 0);
    EXPECT_EQ(Bytes(immediate, immediate + 6), node);

    // The node off the list hears what goes through that immediate node.
    const platform::NetSocket four = Other(4);
    EXPECT_EQ(platform::IPX_Send_Packet95(Node(Loopback(4), 41006).data(), reinterpret_cast<const uint8_t*>("x"), 1,
                                          network, all),
              1);
    Bytes got;
    NetAddress from;
    EXPECT_EQ(Receive(four, &got, &from), 31);
}

TEST(IpxSettings, PeerListFormsAndTheOffSwitch)
{
    struct Case {
        const char* peers;
        std::vector<uint32_t> reached;  // last octets of 127.0.5.x on port 41010, or with :41011
    };
    platform::Mutable_Config().IpxBind = "127.0.5.2";
    // The table also shows that a backward range or a port of 0 drops just that entry, and that a
    // port after a range applies to both its nodes.
    const Case cases[] = {
        {"127.0.5.3", {3}},
        {"127.0.5.3-5", {}},  // a range names both ends in full
        {"127.0.5.4-127.0.5.3, 127.0.5.3", {3}},
        {"junk 127.0.5.4\t300.1.1.1", {4}},
        {"127.0.5.3-127.0.5.4:41011", {103, 104}},
        {"127.0.5.3:0 127.0.5.3:41011", {103}},
    };
    std::vector<platform::NetSocket> sockets;
    for (uint32_t n : {3u, 4u}) {
        for (uint16_t port : {uint16_t(41010), uint16_t(41011)}) sockets.push_back(platform::Udp_Open(NetAddress{Loopback(n), port}));
    }
    for (platform::NetSocket s : sockets) ASSERT_NE(s, platform::NO_SOCKET);
    for (const Case& k : cases) {
        platform::Mutable_Config().IpxPeers = k.peers;
        ASSERT_EQ(platform::IPX_Open_Socket95(Socket_For(41010)), 0);
        ASSERT_EQ(platform::IPX_Broadcast_Packet95(reinterpret_cast<const uint8_t*>("b"), 1), k.reached.empty() ? 0 : 1)
            << k.peers;
        std::vector<uint32_t> reached;
        // The expected nodes are waited for first; the others then must have nothing.
        for (int pass = 0; pass < 2; ++pass) {
            for (size_t i = 0; i < sockets.size(); ++i) {
                // Indexes 0 to 3 become 3, 103, 4 and 104, following the order in which the
                // sockets were opened.
                const uint32_t name = uint32_t(i / 2 + 3) + (i % 2 ? 100 : 0);
                const bool expected = std::find(k.reached.begin(), k.reached.end(), name) != k.reached.end();
                if (expected != (pass == 0)) continue;
                Bytes got;
                NetAddress from;
                if (Receive(sockets[i], &got, &from, expected ? 200 : 1) == 31) reached.push_back(name);
            }
        }
        std::sort(reached.begin(), reached.end());
        EXPECT_EQ(reached, k.reached) << k.peers;
        // Closed after each case, so that the next peer list meets a fresh open.
        platform::IPX_Close_Socket95(Socket_For(41010));
    }
    for (platform::NetSocket s : sockets) platform::Udp_Close(s);

    platform::Mutable_Config().IpxOff = true;
    EXPECT_EQ(platform::IPX_Initialise(), 0);
    EXPECT_EQ(platform::IPX_Open_Socket95(Socket_For(41010)), 0xFF);
    platform::Reload_Config();
}

}  // namespace
