// Sprites per second: a 48 x 40 transparent sprite drawn whole and clipped
// to its right half into a 640 x 400 page, each beside a plain copy of the
// pixels it draws (48 x 40 and 24 x 40) in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "library/video/drawbuff.h"
#include "library/video/shapecache.h"
#include "library/video/shapedraw.h"
#include "library/video/shaperows.h"
#include "tools/shape_writer.h"

namespace {

constexpr int32_t W = 48, H = 40;

// A sprite of an outline with a transparent surround, as unit art is.
std::vector<uint8_t> Sprite()
{
    std::vector<uint8_t> pixels(size_t(W) * H);
    for (int32_t y = 0; y < H; ++y) {
        for (int32_t x = 0; x < W; ++x) {
            const int32_t dx = x - W / 2, dy = y - H / 2;
            pixels[size_t(y * W + x)] = dx * dx + dy * dy < 18 * 18 ? uint8_t(16 + (x ^ y) % 64) : 0;
        }
    }
    return pixels;
}

void Sprites_Per_Second(benchmark::State& state)
{
    state.counters["sprites/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_TransparentSprite(benchmark::State& state)
{
    Disable_Shape_Cache();
    std::vector<uint8_t> sprite = Sprite();
    DrawBuffer page(640, 400, nullptr, 0);
    page.Clear(3);
    int32_t y = 0;
    for (auto _ : state) {
        Blit_Shape_Frame(100, y, W, H, sprite.data(), page, SHAPE_TRANSPARENT);
        y = (y + 7) % (400 - H);
        benchmark::ClobberMemory();
    }
    Sprites_Per_Second(state);
}
BENCHMARK(BM_TransparentSprite);

void BM_TransparentSpriteClipped(benchmark::State& state)
{
    Disable_Shape_Cache();
    std::vector<uint8_t> sprite = Sprite();
    DrawBuffer page(640, 400, nullptr, 0);
    page.Clear(3);
    int32_t y = 0;
    for (auto _ : state) {
        // Half off the left edge: the whole-frame routine with its clipping.
        Blit_Shape_Frame(-W / 2, y, W, H, sprite.data(), page, SHAPE_TRANSPARENT);
        y = (y + 7) % (400 - H);
        benchmark::ClobberMemory();
    }
    Sprites_Per_Second(state);
}
BENCHMARK(BM_TransparentSpriteClipped);

void Plain_Copy(benchmark::State& state, int32_t width)
{
    std::vector<uint8_t> sprite = Sprite();
    DrawBuffer source(W, H, sprite.data());
    DrawBuffer page(640, 400, nullptr, 0);
    page.Clear(3);
    int32_t y = 0;
    for (auto _ : state) {
        source.Blit(page, W - width, 0, 100, y, width, H, 0);
        y = (y + 7) % (400 - H);
        benchmark::ClobberMemory();
    }
    Sprites_Per_Second(state);
}

// What the whole sprite draws.
void BM_PlainCopy_48x40(benchmark::State& state)
{
    Plain_Copy(state, W);
}
BENCHMARK(BM_PlainCopy_48x40);

// What the clipped sprite draws: its right half.
void BM_PlainCopy_24x40(benchmark::State& state)
{
    Plain_Copy(state, W / 2);
}
BENCHMARK(BM_PlainCopy_24x40);

void BM_TransparentSpriteCachedRows(benchmark::State& state)
{
    // An unclipped cached frame takes the row path; with the eight-pixel copy in the table.
    ShapeFileSource source;
    source.Width = W;
    source.Height = H;
    source.Frames = {Sprite()};
    std::vector<uint8_t> file, work(size_t(W) * H);
    std::string error;
    if (!Make_Shape_File(source, file, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Reset_Shape_Cache();
    Shape_Cache_Memory_Probe = [] { return uint64_t(64) << 20; };
    Init_Shape_Cache();
    Enable_MMX_Shape_Rows();
    DrawBuffer page(640, 400, nullptr, 0);
    page.Clear(3);
    int32_t y = 0;
    for (auto _ : state) {
        void* frame = Decode_Shape_Frame(file.data(), int32_t(file.size()), 0, work.data());
        Blit_Shape_Frame(100, y, W, H, frame, page, SHAPE_TRANSPARENT);
        y = (y + 7) % (400 - H);
        benchmark::ClobberMemory();
    }
    Sprites_Per_Second(state);
    Reset_Shape_Cache();
    Reset_Shape_Row_Table();
}
BENCHMARK(BM_TransparentSpriteCachedRows);

// The usual report, then each sprite's median rate beside the median of the
// copy of the pixels it draws.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            auto rate = run.counters.find("sprites/s");
            if (rate != run.counters.end()) Rates[run.benchmark_name()].push_back(rate->second.value);
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-34s %14s %14s %8s\n", "sprite (medians)", "sprites/s", "copy/s", "x copy");
        const std::pair<const char*, const char*> pairs[] = {{"BM_TransparentSprite", "BM_PlainCopy_48x40"},
                                                             {"BM_TransparentSpriteClipped", "BM_PlainCopy_24x40"}};
        for (const auto& [sprite, copy] : pairs) {
            const double drawn = Median(Rates[sprite]), copied = Median(Rates[copy]);
            if (drawn <= 0 || copied <= 0) continue;
            std::printf("%-34s %14.0f %14.0f %7.2fx\n", sprite, drawn, copied, drawn / copied);
        }
    }

private:
    static double Median(std::vector<double> values)
    {
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    }

    std::map<std::string, std::vector<double>> Rates;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
