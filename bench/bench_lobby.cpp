// The lobby's costs in a running game and in the host dialog. A running
// game answers a "Game?" and a "Player?" from browsing machines: the goal
// is 1 % of the 133 us frame budget at 500 times real time. One pass of the
// host dialog's loop with five players and 100 scenarios listed, nothing to
// redraw: the goal is 1 % of a 60 Hz tick (167 us).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "code/interface/listbox.h"
#include "code/network/ipxmgr.h"
#include "code/network/lanhost.h"
#include "code/network/lobby.h"
#include "code/network/mpsettings.h"
#include "code/shell/cmdline.h"
#include "code/shell/globals.h"
#include "library/video/drawbuff.h"
#include "platform/config.h"
#include "platform/window.h"

namespace {

// Hands out the packets it holds, again and again, and counts what it sends.
class LoopIpx : public IpxManager {
public:
    LoopIpx() : IpxManager(46, 533, 10, 8, 0x8813, 0xAA01) {}
    int Service() override { return 1; }
    int Broadcast_Send(const void*, int32_t, int, const IpxAddress*) override { return ++Sent; }
    int Broadcast_Receive(void* buffer, int32_t* length, IpxAddress* address, uint16_t* product) override
    {
        if (Count == 0) return 0;
        std::memcpy(buffer, Packets[Next % Count].Bytes, JOIN_PACKET_SIZE);
        ++Next;
        *length = JOIN_PACKET_SIZE;
        *address = IpxAddress();
        *product = 0xAA01;
        return 1;
    }
    JoinPacket Packets[2];
    int Count = 0;
    int Next = 0;
    int Sent = 0;
};

void BM_RunningGameAnswersQueries(benchmark::State& state)
{
    LoopIpx net;
    LobbyManager = &net;
    std::strcpy(PlayerName, "Anne");
    std::strcpy(GameName, "Host");
    LobbyOpen = 0;
    Stealth = 0;
    net.Packets[0].Clear();
    net.Packets[0].Set_Command(NET_QUERY_GAME);
    net.Packets[1].Clear();
    net.Packets[1].Set_Command(NET_QUERY_PLAYER);
    net.Packets[1].Set_Name("HOST");
    net.Count = 2;
    uint8_t buffer[64];
    int32_t length = 0;
    IpxAddress sender;
    uint16_t product = 0;
    for (auto _ : state) {
        for (int i = 0; i < 2; ++i) {
            net.Broadcast_Receive(buffer, &length, &sender, &product);
            JoinPacket packet;
            std::memcpy(packet.Bytes, buffer, JOIN_PACKET_SIZE);
            benchmark::DoNotOptimize(Answer_Join_Queries(packet, sender));
        }
    }
    LobbyManager = &IpxConnections;
}
BENCHMARK(BM_RunningGameAnswersQueries);

void BM_HostDialogPass(benchmark::State& state)
{
    platform::Mutable_Config().Video = platform::VideoBackend::Headless;
    platform::Create_Main_Window("bench", 640, 400, nullptr);
    static uint8_t page[640 * 400];
    VisiblePage.Init(640, 400, page, 0, 0);
    LoopIpx net;
    LobbyManager = &net;
    MaxPlayers = 6;
    std::strcpy(PlayerName, "Host");
    std::strcpy(GameName, "Host");
    static char names[100][40];
    for (int i = 0; i < 100; ++i) {
        std::snprintf(names[i], sizeof names[i], "Scenario %d", i);
        ScenarioNumbers.Append(i);
        ScenarioNames.Append(names[i]);
    }
    {
        LanHostDialog dialog;
        dialog.Start();
        for (int i = 0; i < 5; ++i) {
            auto* player = new LobbyEntry{};
            std::snprintf(player->Name, sizeof player->Name, "Guest%d", i);
            player->Colour = uint8_t(i + 1);
            LobbyPlayers.Append(player);
            char line[32];
            Player_Line(line, 16, player->Name, 0);
            Append_Line(dialog.Players, line, 5);
        }
        dialog.Level = 0;
        dialog.LastPing = 0;
        for (auto _ : state) {
            dialog.Level = 0;
            benchmark::DoNotOptimize(dialog.Pass());
        }
        dialog.Act(0x101B);
        dialog.Finish();
    }
    ScenarioNumbers.Clear();
    ScenarioNames.Clear();
    LobbyManager = &IpxConnections;
    platform::Destroy_Main_Window();
}
BENCHMARK(BM_HostDialogPass);

}  // namespace
