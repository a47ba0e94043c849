// IPX across processes on 127.0.9.x, each process one node, as machines on a
// network would be.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "code/network/ipxconn.h"
#include "code/network/ipxmgr.h"
#include "library/timer.h"
#include "platform/ipx.h"
#include "platform/net.h"
#include "tests/support/child.h"

namespace {

// Each test its own socket (the UDP port), so tests may run side by side.
uint16_t SOCKET = 0x8813;
// The swap is done whatever the machine's byte order, so 0x8813 becomes 0x1388. The raw socket
// calls are given the swapped value, while IpxManager and the node bytes take SOCKET as it is.
uint16_t Network_Order(uint16_t value)
{
    return uint16_t(value >> 8 | value << 8);
}

std::string Node_Text(const uint8_t* node)
{
    char text[32];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u:%u", node[0], node[1], node[2], node[3],
                  unsigned(node[4] << 8 | node[5]));
    return text;
}

// The port comes from SOCKET and not from the text, so SOCKET must hold the test's port before
// this is called. When the text does not parse, the node is left untouched.
bool Node_Of(const char* text, uint8_t* node)
{
    uint32_t address = 0;
    if (!platform::Parse_IPv4(text, &address)) return false;
    for (int i = 0; i < 4; ++i) node[i] = uint8_t(address >> (24 - 8 * i));
    node[4] = uint8_t(SOCKET >> 8);
    node[5] = uint8_t(SOCKET);
    return true;
}

// Prints each datagram that arrives within the time as "from NODE TEXT".
int Listen(double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(int(seconds * 1000));
    uint8_t buffer[platform::IPX_LARGEST_DATAGRAM];
    while (std::chrono::steady_clock::now() < end) {
        if (platform::IPX_Get_Outstanding_Buffer95(buffer)) {
            // Bytes 2 and 3 hold the length, high byte first, with the 30 header bytes included.
            // "hello" comes with 35, which leaves 5 characters; the precision is needed because
            // the data has no closing zero.
            const int32_t total = buffer[2] << 8 | buffer[3];
            std::printf("from %s %.*s\n", Node_Text(buffer + 22).c_str(), int(total - 30), buffer + 30);
            std::fflush(stdout);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    return 0;
}

// Both sides send their count of ADATA to the other and take the other's in order.
int Exchange(const char* other, int32_t count)
{
    TimerSystem timers(60, false);
    IpxManager manager(46, 533, 10, 8, SOCKET, 0xAA01);
    if (!manager.Init()) return 3;
    const uint8_t network[4] = {0, 0, 0, 0};
    uint8_t node[6];
    if (!Node_Of(other, node) || !manager.Add_Peer(1, "other", IpxAddress(network, node))) return 4;
    int32_t sent = 0, received = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::chrono::steady_clock::time_point done_at{};
    while (std::chrono::steady_clock::now() < deadline) {
        manager.Service();
        while (sent < count && manager.Direct_Send_Count(1) < 8) {
            uint8_t data[4] = {uint8_t(sent), uint8_t(sent >> 8), 'i', 'x'};
            if (!manager.Direct_Send(data, 4, 1, 1)) break;
            ++sent;
        }
        uint8_t buffer[600];
        int32_t length = 0, id = -1;
        while (manager.Direct_Receive(buffer, &length, &id)) {
            // The packet's number stands in its first two bytes, low byte first, so number 199 is
            // 0xC7, 0. A lost, repeated or swapped packet differs from the count so far and ends
            // the process with 5.
            if (id != 1 || length != 4 || (buffer[0] | buffer[1] << 8) != received) return 5;
            ++received;
        }
        const bool done = sent == count && received == count && manager.Direct_Send_Count(1) == 0;
        if (done && done_at == std::chrono::steady_clock::time_point{}) done_at = std::chrono::steady_clock::now();
        // A finished node goes on servicing for over a second, because the other side may still
        // wait for an acknowledgement. Without one the other's send count could stay above zero
        // until its deadline, and it would end with 6.
        if (done && std::chrono::steady_clock::now() - done_at > std::chrono::seconds(1)) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 6;
}

// The result becomes the exit code the tests read: 0 done, 2 words not understood, 3 no socket, 4
// a failed send or peer, and 5 or 6 from Exchange for a wrong packet or a timeout.
int Run_Node(const std::vector<std::string>& words)
{
    if (words.empty()) return 2;
    // Handled before the socket is opened, since the manager in Exchange opens the same node
    // itself. This path prints no "ready" line.
    if (words[0] == "adata" && words.size() == 3) return Exchange(words[1].c_str(), std::atoi(words[2].c_str()));
    if (platform::IPX_Open_Socket95(Network_Order(SOCKET)) != 0) {
        std::printf("taken\n");
        return 3;
    }
    platform::IPX_Start_Listening95();
    std::printf("ready\n");
    std::fflush(stdout);
    if (words[0] == "listen" && words.size() == 2) return Listen(std::atof(words[1].c_str()));
    const std::string& text = words.back();
    const uint8_t* data = reinterpret_cast<const uint8_t*>(text.data());
    const uint8_t no_network[4] = {0, 0, 0, 0};
    uint8_t node[6];
    if (words[0] == "broadcast" && words.size() == 2) {
        if (!platform::IPX_Broadcast_Packet95(data, int32_t(text.size()))) return 4;
    } else if (words[0] == "send" && words.size() == 3 && Node_Of(words[1].c_str(), node)) {
        if (!platform::IPX_Send_Packet95(node, data, int32_t(text.size()), no_network, node)) return 4;
    } else if (words[0] == "destnet" && words.size() == 3 && Node_Of(words[1].c_str(), node)) {
        // The network is the distant node's address; its broadcast node is that node.
        const uint8_t broadcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        uint8_t immediate[6];
        // The first four bytes of node, its IPv4 address, serve as the network here. The call
        // fills immediate, which the send below takes as its target.
        if (platform::IPX_Get_Local_Target95(node, broadcast, Network_Order(SOCKET), immediate) != 0) return 4;
        if (!platform::IPX_Send_Packet95(immediate, data, int32_t(text.size()), node, broadcast)) return 4;
    } else {
        return 2;
    }
    // What we sent ourselves would show here.
    return Listen(0.5);
}

// Run by the tests below as a process of its own; skipped otherwise.
TEST(IpxNode, Run)
{
    const char* action = std::getenv("KORVANE_IPX_ACTION");
    if (!action) GTEST_SKIP() << "a node of the IPX tests";
    if (const char* socket = std::getenv("KORVANE_IPX_TEST_SOCKET")) SOCKET = uint16_t(std::atoi(socket));
    std::vector<std::string> words;
    for (const char* p = action; *p;) {
        const char* end = std::strchr(p, ' ');
        words.emplace_back(p, end ? size_t(end - p) : std::strlen(p));
        p = end ? end + 1 : p + std::strlen(p);
    }
    std::fflush(stdout);
    // Leaves without returning to gtest, so the exit code is the one from Run_Node and no test
    // result replaces it.
    std::_Exit(Run_Node(words));
}

// Each test its own port, and each run of the tests its own range, so that
// runs on one machine at once do not take each other's nodes. The range lies
// below the kernel's ephemeral ports, which other tests' sockets are given.
uint16_t Test_Port(int test)
{
    // Process 12345 gets 345 * 8 = 2760, so its test 3 uses port 22763. Test numbers must stay
    // within 0 to 7, or they run into the next process's range; the highest port is then 27999.
    return uint16_t(20000 + (::getpid() % 1000) * 8 + test);
}

// Runs this same test program as a child with IpxNode.Run selected, and hands it action, node and
// port through the environment. Lines and Ready read one stream, so a line passed by one is gone
// for the other. A child that ends early makes Ready return false.
class Node {
public:
    Node(uint16_t socket, int host, const std::string& action)
        : Process("/proc/self/exe", {"--gtest_filter=IpxNode.Run", "--gtest_brief=1"},
                  {"KORVANE_IPX_ACTION=" + action, "KORVANE_IPX_BIND=127.0.9." + std::to_string(host),
                   "KORVANE_IPX_PEERS=127.0.9.2-127.0.9.4", "KORVANE_IPX=on",
                   "KORVANE_IPX_TEST_SOCKET=" + std::to_string(socket)})
    {
    }
    // The node's lines about datagrams and a taken node, up to its end.
    std::vector<std::string> Lines()
    {
        std::vector<std::string> lines;
        for (std::string line; Process.Read_Line(&line);) {
            if (line.compare(0, 5, "from ") == 0 || line == "taken") lines.push_back(line);
        }
        return lines;
    }
    // Its socket is open and listening.
    bool Ready()
    {
        for (std::string line; Process.Read_Line(&line);) {
            if (line == "ready") return true;
            if (line == "taken") return false;
        }
        return false;
    }
    testsupport::Child Process;
};

// Both listeners must be ready before the sender starts, or the datagram could come before their
// sockets are open. Six seconds of listening leave room for the sender's start.
TEST(IpxProcesses, ABroadcastReachesTheOthersButNotTheSender)
{
    const uint16_t port = Test_Port(0);
    Node three(port, 3, "listen 6"), four(port, 4, "listen 6");
    ASSERT_TRUE(three.Ready());
    ASSERT_TRUE(four.Ready());
    Node two(port, 2, "broadcast hello");
    ASSERT_TRUE(two.Ready());
    EXPECT_EQ(two.Lines(), std::vector<std::string>{});
    EXPECT_EQ(two.Process.Wait(10), 0);
    const std::vector<std::string> expected = {"from 127.0.9.2:" + std::to_string(port) + " hello"};
    EXPECT_EQ(three.Lines(), expected);
    EXPECT_EQ(four.Lines(), expected);
}

TEST(IpxProcesses, AUnicastReachesOnlyItsNode)
{
    const uint16_t port = Test_Port(1);
    Node three(port, 3, "listen 6"), four(port, 4, "listen 6");
    ASSERT_TRUE(three.Ready());
    ASSERT_TRUE(four.Ready());
    Node two(port, 2, "send 127.0.9.4 direct");
    ASSERT_TRUE(two.Ready());
    EXPECT_EQ(two.Process.Wait(10), 0);
    EXPECT_EQ(three.Lines(), std::vector<std::string>{});
    EXPECT_EQ(four.Lines(), std::vector<std::string>{"from 127.0.9.2:" + std::to_string(port) + " direct"});
}

// The first node must be ready before the second starts, or either could win the address. 3 is
// what Run_Node returns when the socket does not open.
TEST(IpxProcesses, ASecondProcessOnOneNodeCannotListen)
{
    const uint16_t port = Test_Port(2);
    Node first(port, 3, "listen 6");
    ASSERT_TRUE(first.Ready());
    Node second(port, 3, "listen 1");
    EXPECT_FALSE(second.Ready());
    EXPECT_EQ(second.Process.Wait(10), 3);
}

TEST(IpxProcesses, ANodeOffTheListIsReachedThroughItsNetwork)
{
    const uint16_t port = Test_Port(3);
    Node distant(port, 7, "listen 6");
    ASSERT_TRUE(distant.Ready());
    Node two(port, 2, "destnet 127.0.9.7 far");
    ASSERT_TRUE(two.Ready());
    EXPECT_EQ(two.Process.Wait(10), 0);
    EXPECT_EQ(distant.Lines(), std::vector<std::string>{"from 127.0.9.2:" + std::to_string(port) + " far"});
}

// Neither node waits for the other to be ready, so early packets may need sending again. The first
// wait matches the deadline in Exchange; the second is short because both sides finish at about
// the same time.
TEST(IpxProcesses, PrivateAdataArriveInOrder)
{
    const uint16_t port = Test_Port(4);
    Node two(port, 2, "adata 127.0.9.3 200"), three(port, 3, "adata 127.0.9.2 200");
    EXPECT_EQ(two.Process.Wait(60), 0);
    EXPECT_EQ(three.Process.Wait(10), 0);
}

}  // namespace
