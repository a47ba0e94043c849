// One lock-step frame's traffic to five peers: five 100-byte ADATA, their
// ACKs and the taking of each, through a lossless in-memory channel. The
// frame budget at 500 times real time is 133 us; the goal is 1 % of it.
// And the largest frame packet of a network game: 64 mixed events taken
// from OutList into a packed packet and read back into DoList.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "code/network/connection.h"
#include "code/network/event.h"
#include "code/network/packet.h"
#include "code/network/queue.h"
#include "code/shell/globals.h"

namespace {

// Hands every packet straight to the connection at the other end.
class Wired : public ReliableConnection {
public:
    Wired() : ReliableConnection(10, 10, 200, 0x1234, 2, 0xFFFFFFFFu, -1) { Init(); }
    int Send(const void* packet, int32_t length) override { return Other->Accept_Packet(packet, length); }
    Wired* Other = nullptr;
};

void BM_FrameToFivePeers(benchmark::State& state)
{
    Wired senders[5], receivers[5];
    for (int i = 0; i < 5; ++i) {
        senders[i].Other = &receivers[i];
        receivers[i].Other = &senders[i];
    }
    uint8_t data[100] = {};
    uint8_t buffer[200];
    int32_t length = 0;
    for (auto _ : state) {
        for (int i = 0; i < 5; ++i) {
            senders[i].Submit_Packet(data, 100, 1);
            senders[i].Service();  // sends; the ACK comes back at once
            receivers[i].Take_Packet(buffer, &length);
            receivers[i].Service();
            senders[i].Service();  // the acknowledged packet leaves
        }
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(BM_FrameToFivePeers);

}  // namespace

namespace {

void BM_LargestPackedPacket(benchmark::State& state)
{
    CommProtocol = 2;
    SendRate = 1;
    GameEvent events[OUTLIST_SIZE];
    for (int i = 0; i < OUTLIST_SIZE; ++i) {
        switch (i % 4) {
        case 0: events[i] = GameEvent::Mega_Mission(uint16_t(0x3000 + i), 2, 0x1111, 0); break;
        case 1: events[i] = GameEvent::Mega_Mission(uint16_t(0x3000 + i), 2, 0x1111, 0); break;
        case 2: events[i] = GameEvent::With_Short(EVENT_IDLE, uint16_t(i)); break;
        default: events[i] = GameEvent::With_Kind_Long(EVENT_PRODUCE, 3, uint32_t(i)); break;
        }
    }
    int64_t bytes = 0;
    for (auto _ : state) {
        OutList.Clear();
        DoList.Clear();
        for (const GameEvent& event : events) OutList.Add(event);
        int taken = 0;
        const int length = Build_Frame_Packet(FramePacket, FRAME_PACKET_DATA, MaxAhead, 0, OUTLIST_SIZE, taken);
        DoList.Clear();
        benchmark::DoNotOptimize(Read_Frame_Packet(FramePacket, length));
        bytes += length;
    }
    state.counters["bytes"] = state.iterations() > 0 ? double(bytes) / double(state.iterations()) : 0;
    OutList.Clear();
    DoList.Clear();
    CommProtocol = 0;
}
BENCHMARK(BM_LargestPackedPacket)->Unit(benchmark::kMicrosecond);

}  // namespace

// The game-state CRC that every multiplayer frame computes, over a world of
// 300 vehicles and soldiers, beside one runner frame of that world in the
// same run; the goal is at most 5 % of the frame ("crc/frame %").
#include <chrono>
#include <random>

#include "code/interface/mouse.h"
#include "code/network/sync.h"
#include "code/world/house.h"
#include "code/world/infantry.h"
#include "code/world/infantrytype.h"
#include "code/world/unit.h"
#include "tools/simrun/runner.h"

namespace {

void BM_GameCrcBesideAFrame(benchmark::State& state)
{
    Runner_Start_Up();
    MapScreen.Clear_Map_State();
    MapScreen.Set_Map_Area(1, 1, 62, 62);
    new House(HOUSE_GOODGUY);
    new House(HOUSE_BADGUY);
    GameActive = 1;
    ScenarioInit = 1;
    GameType = 0;
    std::mt19937 random(5);
    for (int placed = 0, tries = 0; placed < 300 && tries < 3000; ++tries) {
        const int cell = (2 + int(random() % 60)) + (2 + int(random() % 60)) * 64;
        const HouseTypeId side = tries & 1 ? HOUSE_BADGUY : HOUSE_GOODGUY;
        TechnoObject* object = nullptr;
        if (placed % 3 == 0) {
            object = new InfantryObject(INFANTRY_E1, side);
        } else {
            object = new Unit(UNIT_MTNK, side);
        }
        if (!object) break;
        if (!object->Put_On_Map(Cell_Coord(CellIndex(cell)), 0)) {
            delete object;
            continue;
        }
        object->Order_Mission(MISSION_GUARD);
        ++placed;
    }
    ScenarioInit = 0;
    using Clock = std::chrono::steady_clock;
    Clock::duration crc{}, frame{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        Compute_Game_CRC();
        const Clock::time_point middle = Clock::now();
        Runner_Frame();
        frame += Clock::now() - middle;
        crc += middle - start;
        benchmark::DoNotOptimize(GameCRC);
    }
    state.counters["objects"] = double(Units.Count() + Infantry.Count());
    state.counters["crc/frame %"] = frame.count() > 0 ? 100.0 * double(crc.count()) / double(frame.count()) : 0;
    Unit::Init();
    InfantryObject::Init_Heap();
    House::Init();
    GameActive = 0;
    Frame = 0;
}
BENCHMARK(BM_GameCrcBesideAFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
