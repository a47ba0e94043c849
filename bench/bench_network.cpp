// One lock-step frame's traffic to five peers: five 100-byte ADATA, their
// ACKs and the taking of each, through a lossless in-memory channel. The
// frame budget at 500 times real time is 133 us; the goal is 1 % of it.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "code/network/connection.h"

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
