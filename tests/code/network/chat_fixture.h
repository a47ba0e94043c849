// The chat link's tests: a private message directory, the chat link closed
// before and after, and the chat program's stand-in started on demand.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "code/network/chatlink.h"
#include "code/network/stats.h"
#include "library/globals.h"
#include "platform/dde.h"
#include "platform/timer.h"
#include "tests/support/child.h"
#include "tests/support/tempdir.h"

namespace chattest {

class ChatTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("KORVANE_DDE_DIR", Dir.Path("dde").c_str(), 1);
        platform::Reset_Dde_State();
        ChatLink.Close();
    }
    void TearDown() override
    {
        ChatLink.Close();
        platform::Reset_Dde_State();
        unsetenv("KORVANE_DDE_DIR");
        GameTimer = TickTimer(0, false);
        GameTimerRunning = false;
        GameDuration = 0;
        StatisticsSent = false;
        ConnectionLost = false;
        InternetHost = false;
        Free_Packet_Later();
        SpecialFlags = 0;
    }

#ifdef CHATPEER_PATH
    // The stand-in serving the chat program's name; its "ready" line read.
    std::unique_ptr<testsupport::Child> Start_Peer(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> all = {"--seconds", "30"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        auto peer = std::make_unique<testsupport::Child>(CHATPEER_PATH, all,
                                                         std::vector<std::string>{"KORVANE_DDE_DIR=" + Dir.Path("dde")});
        EXPECT_EQ(peer->Line(), "ready");
        return peer;
    }
#endif

    // Serves our side until the test holds or the time runs out.
    template <class Done>
    static bool Pump_Until(Done done, int milliseconds = 10000)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            platform::Pump_Dde_Events();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Serves our side on a thread of its own while the test reads the peer's
    // lines; nothing else touches the link meanwhile.
    class Pumping {
    public:
        Pumping()
            : Thread([this] {
                  while (!Stop) {
                      platform::Pump_Dde_Events();
                      std::this_thread::sleep_for(std::chrono::milliseconds(1));
                  }
              })
        {
        }
        ~Pumping()
        {
            Stop = true;
            Thread.join();
        }

    private:
        std::atomic<bool> Stop{false};
        std::thread Thread;
    };

    // The lines the peer prints until one begins with the prefix (included).
    static std::vector<std::string> Lines_Until(testsupport::Child& peer, const std::string& prefix)
    {
        std::vector<std::string> lines;
        std::string line;
        while (peer.Read_Line(&line)) {
            lines.push_back(line);
            if (line.compare(0, prefix.size(), prefix) == 0) break;
        }
        return lines;
    }

    static std::vector<uint8_t> Lobby(uint32_t total, uint32_t type, const std::string& payload)
    {
        std::vector<uint8_t> bytes = {uint8_t(total >> 24), uint8_t(total >> 16), uint8_t(total >> 8), uint8_t(total),
                                      uint8_t(type >> 24),  uint8_t(type >> 16),  uint8_t(type >> 8),  uint8_t(type)};
        bytes.insert(bytes.end(), payload.begin(), payload.end());
        return bytes;
    }

    testsupport::TempDir Dir;
};

}  // namespace chattest
