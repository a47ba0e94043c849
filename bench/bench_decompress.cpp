// Block decompression and XOR deltas on a 640 x 400 picture, beside memcpy of
// the same 256,000 bytes; every rate is of the bytes produced.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "library/decompress.h"
#include "tools/block_writer.h"

namespace {

constexpr int WIDTH = 640;
constexpr int HEIGHT = 400;
constexpr size_t SIZE = size_t(WIDTH) * HEIGHT;

using Bytes = std::vector<uint8_t>;

// A title-screen-like picture: a banded sky, a tiled ground, flat buildings
// with windows, and a dithered strip.
Bytes Scene()
{
    std::mt19937 random(42);
    Bytes p(SIZE);
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            uint8_t c;
            if (y < 160) {
                c = uint8_t(16 + y / 10);
            } else if (y < 200) {
                c = uint8_t(((x + y) & 3) == 0 ? 40 : 41 + (x / 40) % 3);
            } else {
                c = uint8_t(64 + ((x & 15) ^ (y & 15)) / 4 + ((x / 16 + y / 16) & 1) * 8);
            }
            p[size_t(y) * WIDTH + x] = c;
        }
    }
    for (int b = 0; b < 8; ++b) {
        int x0 = 20 + b * 78, w = 50, y0 = 90 + (b * 37) % 60, h = 200 - y0;
        for (int y = y0; y < y0 + h; ++y) {
            for (int x = x0; x < x0 + w; ++x) {
                bool window = (x - x0) % 10 >= 6 && (y - y0) % 12 >= 7;
                p[size_t(y) * WIDTH + x] = uint8_t(window ? 100 + b : 90 + b);
            }
        }
    }
    for (int y = 330; y < 350; ++y) {
        for (int x = 0; x < WIDTH; ++x) p[size_t(y) * WIDTH + x] = uint8_t(120 + random() % 8);
    }
    return p;
}

// Terrain textured all over: short runs and short copies only.
Bytes Textured()
{
    std::mt19937 random(43);
    Bytes p(SIZE);
    for (size_t i = 0; i < SIZE; ++i) p[i] = uint8_t(random() % 5 == 0 ? 48 + random() % 4 : 52);
    return p;
}

void Set_Rate(benchmark::State& state)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(SIZE));
    state.counters["MB/s"] = benchmark::Counter(double(SIZE) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Memcpy(benchmark::State& state)
{
    const Bytes source = Scene();
    Bytes out(SIZE);
    for (auto _ : state) {
        std::memcpy(out.data(), source.data(), SIZE);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    Set_Rate(state);
}

void Decompress(benchmark::State& state, const Bytes& picture)
{
    const Bytes packed = Compress_Block(picture.data(), picture.size());
    Bytes out(SIZE);
    for (auto _ : state) {
        int32_t n = Decompress_Block(packed.data(), int32_t(packed.size()), out.data(), int32_t(SIZE));
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    if (out != picture) state.SkipWithError("decoded picture differs");
    state.counters["packed"] = double(packed.size());
    Set_Rate(state);
}

void BM_Decompress_Block_Scene(benchmark::State& state) { Decompress(state, Scene()); }
void BM_Decompress_Block_Textured(benchmark::State& state) { Decompress(state, Textured()); }

void Xor(benchmark::State& state, const Bytes& from, const Bytes& to)
{
    const Bytes delta = Make_Xor_Delta(from.data(), to.data(), SIZE);
    Bytes frame = from;
    for (auto _ : state) {
        // Applying the delta twice gives the first frame back, so every run starts alike.
        Merge_Xor_Delta(frame.data(), int32_t(SIZE), delta.data(), int32_t(delta.size()));
        benchmark::ClobberMemory();
    }
    if (state.iterations() % 2 == 0 ? frame != from : frame != to) state.SkipWithError("merged frame differs");
    state.counters["delta"] = double(delta.size());
    Set_Rate(state);
}

// The next frame of an animation: sprites moved across the scene.
void BM_Merge_Xor_Delta_Sprites(benchmark::State& state)
{
    const Bytes from = Scene();
    Bytes to = from;
    for (int s = 0; s < 12; ++s) {
        int x0 = 30 + s * 50, y0 = 40 + (s * 53) % 300;
        for (int y = y0; y < y0 + 24; ++y) {
            for (int x = x0; x < x0 + 24; ++x) to[size_t(y) * WIDTH + x] = uint8_t(200 + ((x ^ y) & 7));
        }
    }
    Xor(state, from, to);
}

// A frame that changes everywhere: the delta is one long XOR run.
void BM_Merge_Xor_Delta_Whole(benchmark::State& state)
{
    const Bytes from = Scene();
    Bytes to = Textured();
    for (size_t i = 0; i < SIZE; ++i) to[i] = uint8_t(to[i] | 0x80);
    Xor(state, from, to);
}

}  // namespace

BENCHMARK(BM_Memcpy);
BENCHMARK(BM_Decompress_Block_Scene);
BENCHMARK(BM_Decompress_Block_Textured);
BENCHMARK(BM_Merge_Xor_Delta_Sprites);
BENCHMARK(BM_Merge_Xor_Delta_Whole);
