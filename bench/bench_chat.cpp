// The chat link and the statistics packet. A 2 KB statistics poke to a
// second process serving the chat program's name, against the same bytes
// written to and answered by a second process over a local socket pair in
// the same run: the goal is within 2x. Building the statistics packet of a
// 300-object world of two players: the goal is within one frame at 500x
// real time (133 us).
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "code/network/chatlink.h"
#include "code/network/stats.h"
#include "code/shell/globals.h"
#include "code/world/house.h"
#include "code/world/scenario.h"
#include "code/world/unit.h"
#include "platform/dde.h"
#include "tests/code/world/map_fixture.h"
#include "tools/file_io.h"
#include "tools/scenario_writer.h"
#include "tools/simrun/runner.h"

namespace {

// Times three things: a poke through the chat link to a forked peer, a plain socket round trip to
// another forked peer, and the building of a statistics packet in a loaded world. Both transfers
// count PACKET bytes per iteration, so their byte rates can be compared directly. Each peer is
// forked before its timed loop and reaped after it.
constexpr int32_t PACKET = 2048;

// Connects and pokes are the two requests the peer agrees to; it refuses every other type.
bool Accept_All(const platform::DdeRequest& request)
{
    return request.Type == platform::DDE_CONNECT || request.Type == platform::DDE_POKE;
}

// A second process that serves the chat program's name until killed.
pid_t Start_Chat_Peer()
{
    const pid_t pid = fork();
    if (pid == 0) {
        // The fork copies the parent's message state, so the child drops it before registering
        // under its own process. On failure it leaves by _Exit, which skips the exit handlers and
        // stdio buffers inherited from the parent.
        platform::Reset_Dde_State();
        if (platform::Dde_Register_Service("QCHAT", Accept_All) != platform::DDE_REGISTERED) std::_Exit(1);
        for (;;) {
            platform::Pump_Dde_Events();
            platform::Wait_Dde_Events(100);
        }
    }
    return pid;
}

std::string Private_Directory()
{
    const std::string dir = std::filesystem::temp_directory_path().string() + "/korvane-bench-dde-" + std::to_string(getpid());
    // The variable is set before the reset and before the peer is forked, so both processes see
    // the same directory name.
    setenv("KORVANE_DDE_DIR", dir.c_str(), 1);
    platform::Reset_Dde_State();
    return dir;
}

void BM_StatisticsPoke(benchmark::State& state)
{
    const std::string dir = Private_Directory();
    if (!platform::Dde_Directory()) {
        state.SkipWithError("no message directory");
        return;
    }
    const pid_t peer = Start_Chat_Peer();
    // Wait for the peer to serve the name.
    for (int i = 0; i < 2000 && platform::Dde_Connect("QCHAT", "POKE TOPIC", 100) == platform::NO_CONVERSATION; ++i) usleep(1000);
    std::vector<uint8_t> packet(PACKET, 0x5A);
    for (auto _ : state) {
        // The length passed leaves out the header: PACKET less LOBBY_HEADER, so that header and
        // data together make 2048 bytes.
        if (!Send_Lobby_Packet(packet.data(), PACKET - LOBBY_HEADER, LOBBY_STATISTICS)) {
            state.SkipWithError("the poke failed");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * PACKET);
    // The peer loops for ever, so it has to be killed; waitpid then clears away the dead process.
    kill(peer, SIGKILL);
    waitpid(peer, nullptr, 0);
    ChatLink.Close();
    platform::Reset_Dde_State();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StatisticsPoke);

void BM_SocketPairRoundTrip(benchmark::State& state)
{
    int pair[2];
    // SOCK_SEQPACKET keeps message boundaries, so one recv takes a whole 2048-byte packet, where a
    // stream could hand it over in pieces.
    if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair) != 0) {
        state.SkipWithError("no socket pair");
        return;
    }
    const pid_t peer = fork();
    if (peer == 0) {
        // The child must give up its copy of the parent's end. Otherwise recv would never see the
        // end of the connection when the parent closes, and the parent's waitpid would hang.
        close(pair[0]);
        std::vector<uint8_t> in(PACKET);
        const uint8_t ack = 'A';
        while (recv(pair[1], in.data(), in.size(), 0) > 0) {
            if (send(pair[1], &ack, 1, MSG_NOSIGNAL) != 1) break;
        }
        std::_Exit(0);
    }
    close(pair[1]);
    std::vector<uint8_t> packet(PACKET, 0x5A);
    uint8_t ack = 0;
    for (auto _ : state) {
        // MSG_NOSIGNAL turns a vanished peer into a failed send instead of a SIGPIPE that would
        // end the whole benchmark.
        if (send(pair[0], packet.data(), packet.size(), MSG_NOSIGNAL) != PACKET || recv(pair[0], &ack, 1, 0) != 1) {
            state.SkipWithError("the pair broke");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * PACKET);
    close(pair[0]);
    waitpid(peer, nullptr, 0);
}
BENCHMARK(BM_SocketPairRoundTrip);

// A world of two players and 300 vehicles.
void BM_BuildStatistics(benchmark::State& state)
{
    const std::string dir = std::filesystem::temp_directory_path().string() + "/korvane-bench-stats-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    const WholeScenario scenario = Multiplayer_Scenario(2);
    std::string error;
    Write_Host_File("SCM01EA.INI", std::vector<uint8_t>(scenario.Text.begin(), scenario.Text.end()), error);
    Write_Host_File("SCM01EA.BIN", std::vector<uint8_t>(scenario.Map.begin(), scenario.Map.end()), error);
    maptest::Clear_Type_Rules();
    maptest::TypeRules rules;
    rules.Install();
    Runner_Start_Up();
    RunnerOptions options;
    options.Seed = 5;
    options.Network = 4;
    options.Players = 2;
    options.Houses = 2;
    options.Units = 6;
    if (!Runner_Load("SCM01EA", options, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    House* houses[2] = {House::Find_By_Type(MPlayerHouses[0]), House::Find_By_Type(MPlayerHouses[1])};
    // Units the scenario already placed count towards the 300. New ones alternate between the two
    // houses, and the limit of 600 tries ends the loop if the count stops growing.
    for (int i = 0; Units.Count() < 300 && i < 600; ++i) {
        Unit* unit = new Unit(1, houses[i & 1]->Class->House);
        if (!unit || !unit->Class) break;
    }
    state.counters["objects"] = double(Units.Count());
    for (auto _ : state) {
        int32_t length = 0;
        int8_t status = 0;
        uint8_t* packet = Build_Statistics_Packet(&length, &status);
        benchmark::DoNotOptimize(packet);
        // The caller owns the packet, so the time measured includes freeing it.
        delete[] packet;
    }
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_BuildStatistics)->Unit(benchmark::kMicrosecond);

}  // namespace
