// The serial link's frame reader over a buffer of back-to-back frames, in
// bytes a second, against the frame checksum alone over the same bytes: the
// goal is within four times of it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "code/network/connection.h"
#include "code/network/nullmodem.h"
#include "code/network/serialmgr.h"
#include "platform/config.h"
#include "platform/serial.h"

namespace {

// Feeds 64 prebuilt frames to a scripted serial port and times the link taking them in, then times
// the bare checksum over the same bytes. Frames builds the stream for both, so their byte rates
// compare directly. The port must be named in the configuration before the link opens, and the
// configuration is reloaded after it closes.
constexpr int FRAMES = 64;
constexpr int32_t DATA = 100;

std::string Frames()
{
    std::string all;
    std::vector<uint8_t> packet(RELIABLE_HEADER_SIZE + DATA, 0x5A);
    std::vector<uint8_t> frame(packet.size() + NULL_MODEM_FRAME_EXTRA);
    for (int i = 0; i < FRAMES; ++i) {
        // The packet number and first data byte both follow i, so no two frames in the stream are
        // alike.
        Put_Reliable_Header(packet.data(), 0x1234, PACKET_NDATA, i);
        packet[RELIABLE_HEADER_SIZE] = uint8_t(i);
        const int32_t size = Build_Null_Modem_Frame(frame.data(), packet.data(), int32_t(packet.size()));
        // Only the size the builder returned is appended, so frames lie back to back with no
        // padding.
        all.append(reinterpret_cast<const char*>(frame.data()), size_t(size));
    }
    return all;
}

void BM_SerialService(benchmark::State& state)
{
    platform::Mutable_Config().ComPorts[0] = "headless";
    platform::Headless_Serial_Reset();
    SerialManager link(16, 64, 202, 0x1234);
    if (!link.Init(0x3F8, 4, nullptr, 115200, 0, 8, 1, 0)) {
        state.SkipWithError("no scripted port");
        return;
    }
    const std::string frames = Frames();
    uint8_t buffer[202];
    int32_t length = 0;
    int64_t taken = 0;
    for (auto _ : state) {
        platform::Headless_Serial_Feed(frames);
        for (int i = 0; i < FRAMES; ++i) {
            // One service call per frame fed, each followed by receiving until nothing is left, so
            // packets don't pile up in the link.
            link.Service();
            while (link.Direct_Receive(buffer, &length)) ++taken;
        }
    }
    // Guards against a fast result from a link that drops its input: after 10 iterations 640
    // frames were fed, and fewer than 320 received is an error.
    if (taken < int64_t(state.iterations()) * FRAMES / 2) state.SkipWithError("frames were lost");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frames.size()));
    link.Close();
    platform::Reload_Config();
}
BENCHMARK(BM_SerialService);

void BM_FrameChecksumAlone(benchmark::State& state)
{
    const std::string frames = Frames();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            Null_Modem_Checksum(reinterpret_cast<const uint8_t*>(frames.data()), int32_t(frames.size())));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frames.size()));
}
BENCHMARK(BM_FrameChecksumAlone);

}  // namespace
