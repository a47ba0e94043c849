// Block decompression and XOR deltas on a 640 x 400 picture, beside memcpy of
// the same 256,000 bytes and LZ4 HC's decompression of the same pictures.
// Decoders are rated by the bytes produced, XOR deltas by the bytes they
// change. A summary at the end gives each rate in MB/s, as a share of
// memcpy's, and each block decode as a ratio to LZ4 HC's on its picture.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "library/decompress.h"
#include "tools/block_writer.h"

#if KORVANE_BENCH_LZ4
#include <lz4.h>
#include <lz4hc.h>
#endif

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

// An interface screen: flat panels with frames and a few labels.
Bytes Panels()
{
    Bytes p(SIZE, 12);
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            uint8_t& c = p[size_t(y) * WIDTH + x];
            if (x >= 480) c = uint8_t(y % 100 < 4 ? 15 : 13);
            if ((y >= 16 && y < 20) || x == 479 || x == 478) c = 15;
            if (y >= 360 && y < 380 && x >= 40 && x < 440 && ((x / 3) ^ (y / 2)) % 5 == 0) c = 1;
        }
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

void BM_Decompress_Block_Panels(benchmark::State& state)
{
    Decompress(state, Panels());
}
void BM_Decompress_Block_Scene(benchmark::State& state)
{
    Decompress(state, Scene());
}
void BM_Decompress_Block_Textured(benchmark::State& state)
{
    Decompress(state, Textured());
}

#if KORVANE_BENCH_LZ4
void Lz4_Hc(benchmark::State& state, const Bytes& picture)
{
    Bytes packed(static_cast<size_t>(LZ4_compressBound(int(SIZE))));
    const int length = LZ4_compress_HC(reinterpret_cast<const char*>(picture.data()),
                                       reinterpret_cast<char*>(packed.data()), int(SIZE), int(packed.size()),
                                       LZ4HC_CLEVEL_MAX);
    Bytes out(SIZE);
    for (auto _ : state) {
        int n = LZ4_decompress_safe(reinterpret_cast<const char*>(packed.data()), reinterpret_cast<char*>(out.data()),
                                    length, int(SIZE));
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    if (out != picture) state.SkipWithError("decoded picture differs");
    state.counters["packed"] = double(length);
    Set_Rate(state);
}

void BM_Lz4_Hc_Panels(benchmark::State& state)
{
    Lz4_Hc(state, Panels());
}
void BM_Lz4_Hc_Scene(benchmark::State& state)
{
    Lz4_Hc(state, Scene());
}
void BM_Lz4_Hc_Textured(benchmark::State& state)
{
    Lz4_Hc(state, Textured());
}
BENCHMARK(BM_Lz4_Hc_Panels);
BENCHMARK(BM_Lz4_Hc_Scene);
BENCHMARK(BM_Lz4_Hc_Textured);
#endif

// Rated by the bytes the delta changes: what it skips costs next to nothing.
void Xor(benchmark::State& state, const Bytes& from, const Bytes& to)
{
    const Bytes delta = Make_Xor_Delta(from.data(), to.data(), SIZE);
    int64_t changed = 0;
    for (size_t i = 0; i < SIZE; ++i) changed += from[i] != to[i];
    Bytes frame = from;
    for (auto _ : state) {
        // Applying the delta twice gives the first frame back, so every run starts alike.
        Merge_Xor_Delta(frame.data(), int32_t(SIZE), delta.data(), int32_t(delta.size()));
        benchmark::ClobberMemory();
    }
    if (state.iterations() % 2 == 0 ? frame != from : frame != to) state.SkipWithError("merged frame differs");
    state.counters["delta"] = double(delta.size());
    state.counters["changed"] = double(changed);
    state.SetBytesProcessed(int64_t(state.iterations()) * changed);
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

// The usual report, then every rate in MB/s beside memcpy's: the medians
// of the repetitions, and each block decode's ratio to LZ4 HC taken run by
// run (the k-th repetition of one beside the k-th of the other) and then
// its median. Run with --benchmark_repetitions and
// --benchmark_enable_random_interleaving so that pairs ran close together.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            auto rate = run.counters.find("bytes_per_second");
            if (rate != run.counters.end()) Find(run.benchmark_name()).push_back(rate->second.value / 1e6);
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // Interleaved runs come in any order; the summary goes by name.
        std::sort(Rates.begin(), Rates.end());
        const double memcpy_rate = Median(Of("BM_Memcpy"));
        std::printf("\n%-36s %12s %10s %10s\n", "640 x 400, 256000 bytes (medians)", "MB/s", "of memcpy", "to LZ4 HC");
        const std::string block = "BM_Decompress_Block_";
        for (const auto& [name, rates] : Rates) {
            const double rate = Median(rates);
            std::printf("%-36s %12.0f %9.0f%%", name.c_str(), rate, memcpy_rate > 0 ? 100 * rate / memcpy_rate : 0.0);
            // The block decoder's picture is the name's last word, LZ4 HC's case ends alike.
            if (name.rfind(block, 0) == 0) {
                const std::vector<double> anchor = Of("BM_Lz4_Hc_" + name.substr(block.size()));
                std::vector<double> ratios;
                for (size_t k = 0; k < rates.size() && k < anchor.size(); ++k) {
                    if (anchor[k] > 0) ratios.push_back(rates[k] / anchor[k]);
                }
                if (!ratios.empty()) std::printf(" %9.2fx", Median(ratios));
            }
            std::printf("\n");
        }
    }

private:
    std::vector<double> Of(const std::string& name) const
    {
        for (const auto& [other, rates] : Rates) {
            if (other == name) return rates;
        }
        return {};
    }

    std::vector<double>& Find(const std::string& name)
    {
        for (auto& [other, rates] : Rates) {
            if (other == name) return rates;
        }
        Rates.emplace_back(name, std::vector<double>());
        return Rates.back().second;
    }

    static double Median(std::vector<double> values)
    {
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    }

    std::vector<std::pair<std::string, std::vector<double>>> Rates;
};

}  // namespace

BENCHMARK(BM_Memcpy);
BENCHMARK(BM_Decompress_Block_Panels);
BENCHMARK(BM_Decompress_Block_Scene);
BENCHMARK(BM_Decompress_Block_Textured);
BENCHMARK(BM_Merge_Xor_Delta_Sprites);
BENCHMARK(BM_Merge_Xor_Delta_Whole);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
