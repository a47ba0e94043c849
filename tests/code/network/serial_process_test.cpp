// Two processes on one serial link: through the relay that damages bytes,
// and through the modem simulator after one dials and the other answers.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "code/network/serialmgr.h"
#include "library/timer.h"
#include "platform/config.h"
#include "tests/support/child.h"

namespace {

enum : int {
    PEER_DONE = 0,
    PEER_NO_PORT = 10,
    PEER_NO_MODEM = 11,
    PEER_NO_CALL = 20,
    PEER_OUT_OF_ORDER = 30,
    PEER_LINK_FAILED = 40,
    PEER_TIME_OUT = 50,
    PEER_UNDAMAGED = 60,  // the cable was meant to damage frames
};

// One side: sends its count of ADATA and takes the other's, each in order.
int Run_Peer(const std::string& role, int32_t count)
{
    TimerSystem timers(60, false);
    SerialManager link(16, 64, 202, 0x1234);
    if (!link.Init(0x3F8, 4, nullptr, 19200, 0, 8, 1, 0)) return PEER_NO_PORT;
    if (role == "dial" || role == "answer") {
        SerialSettings settings{};
        settings.InitStringIndex = -1;
        if (!link.Init_Modem(settings, 1)) return PEER_NO_MODEM;
        const int result = role == "dial" ? link.Dial_Number("1", 0, 0) : link.Answer_Call(0);
        if (result != MODEM_CONNECTED) return PEER_NO_CALL + result;
    }
    // Damaged frames are common here: repeat soon.
    link.Set_Retry_Timing(4, 0xFFFFFFFFu, 1800);
    int32_t sent = 0, received = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    std::chrono::steady_clock::time_point finished{};
    while (std::chrono::steady_clock::now() < deadline) {
        if (!link.Service()) return PEER_LINK_FAILED;
        while (sent < count && link.Broadcast_Send_Count() < 16) {
            uint8_t data[8] = {uint8_t(sent), uint8_t(sent >> 8), uint8_t(sent >> 16), 'k', 'o', 'r', 'v', '!'};
            if (!link.Direct_Send(data, 8, 1)) break;
            ++sent;
        }
        uint8_t buffer[202];
        int32_t length = 0;
        while (link.Direct_Receive(buffer, &length)) {
            const int32_t value = buffer[0] | buffer[1] << 8 | buffer[2] << 16;
            if (length != 8 || value != received || std::memcmp(buffer + 3, "korv!", 5) != 0) return PEER_OUT_OF_ORDER;
            ++received;
        }
        const bool done = sent == count && received == count && link.Broadcast_Send_Count() == 0;
        if (done && finished == std::chrono::steady_clock::time_point{}) finished = std::chrono::steady_clock::now();
        // The last ACKs still have to reach the other side.
        if (done && std::chrono::steady_clock::now() - finished > std::chrono::seconds(2)) {
            const bool damaged = link.CrcErrors > 0;
            link.Close();
            return role == "cable" && !damaged ? PEER_UNDAMAGED : PEER_DONE;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return PEER_TIME_OUT;
}

// Run by the tests below as a process of its own; skipped otherwise.
TEST(SerialPeer, Run)
{
    const char* role = std::getenv("KORVANE_SERIAL_PEER");
    if (!role) GTEST_SKIP() << "a peer of the serial tests";
    const char* count = std::getenv("KORVANE_SERIAL_COUNT");
    std::_Exit(Run_Peer(role, count ? std::atoi(count) : 100));
}

std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

std::unique_ptr<testsupport::Child> Peer(const std::string& role, const std::string& device, int count)
{
    return std::make_unique<testsupport::Child>(
        "/proc/self/exe", std::vector<std::string>{"--gtest_filter=SerialPeer.Run"},
        std::vector<std::string>{"KORVANE_SERIAL_PEER=" + role, "KORVANE_SERIAL_COUNT=" + std::to_string(count),
                                 "KORVANE_COM1=" + device, "KORVANE_CLOCK=steady"});
}

TEST(SerialProcesses, ADamagingCableStillDeliversEveryPacketInOrder)
{
    // One byte in a thousand: a frame's checksum, which the peers' format
    // fixes, lets two damaged bytes that cancel out through, and at one in a
    // hundred one run in thirty met such a frame.
    testsupport::Child relay(SERIALRELAY_PATH, {"--seed", "38", "--corrupt", "0.1", "--seconds", "120"});
    ASSERT_TRUE(relay.Started());
    const std::vector<std::string> devices = Words(relay.Line());
    ASSERT_EQ(devices.size(), 2u);
    auto first = Peer("cable", devices[0], 500);
    auto second = Peer("cable", devices[1], 500);
    EXPECT_EQ(first->Wait(100), PEER_DONE);
    EXPECT_EQ(second->Wait(10), PEER_DONE);
}

TEST(SerialProcesses, TheModemSimulatorConnectsADiallerAndAnAnswerer)
{
    testsupport::Child modems(MODEMSIM_PATH, {"--modems", "2", "--seconds", "120"});
    ASSERT_TRUE(modems.Started());
    const std::vector<std::string> devices = Words(modems.Line());
    ASSERT_EQ(devices.size(), 2u);
    auto answerer = Peer("answer", devices[1], 50);
    auto dialler = Peer("dial", devices[0], 50);
    EXPECT_EQ(dialler->Wait(100), PEER_DONE);
    EXPECT_EQ(answerer->Wait(10), PEER_DONE);
}

}  // namespace
