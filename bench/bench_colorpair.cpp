// The doubled screens: Upscale_2X beside the row doubler it calls, on the
// same buffers; and a colour-pair table read from its cache file beside
// building it from the palette.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "code/shell/colorpair.h"
#include "library/globals.h"
#include "library/video/drawbuff.h"
#include "library/video/upscale.h"

namespace {

// Times doubling a 320 x 200 picture to 640 x 400, and loading or rebuilding the colour-pair
// table. The table, its stale flag and its palette pointer are globals shared by these benchmarks,
// so each one sets up what it needs before its timed loop.
struct Pages {
    DrawBuffer Source{320, 200, nullptr, 0};
    DrawBuffer Screen{640, 400, nullptr, 0};
    Pages()
    {
        for (int i = 0; i < 320 * 200; ++i) Source.Offset[i] = uint8_t(i * 7 + i / 320);
        // The entry is the low byte of the index XOR its high byte: 0x1234 gives 0x26.
        for (int i = 0; i < 65536; ++i) ColorPairTable[i] = uint8_t(i ^ (i >> 8));
        ColorPairStale = 0;
    }
};

void BM_Upscale_2X(benchmark::State& state)
{
    Pages pages;
    for (auto _ : state) {
        Upscale_2X(pages.Source, pages.Screen, nullptr);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Upscale_2X);

void BM_Upscale_2X_Alternate_Lines(benchmark::State& state)
{
    Pages pages;
    for (auto _ : state) {
        // The last argument is two screen rows, 1280 bytes, so output lands on every other line.
        Upscale_2X_Alternate_Lines(pages.Source.Offset, pages.Screen.Offset, 200, 320, 2 * 640);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Upscale_2X_Alternate_Lines);

// ColorPairPalette keeps pointing here after Use_Palette returns, so the array cannot be a local.
uint8_t Palette[768];

void Use_Palette()
{
    // Values stay within 0 to 63: entry 100 is 1333 % 64, or 53.
    for (int i = 0; i < 768; ++i) Palette[i] = uint8_t((i * 13 + i / 3) % 64);
    ColorPairPalette = Palette;
}

void BM_Load_Color_Pair_Table(benchmark::State& state)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("korvane-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    Use_Palette();
    // The table must be built from the palette before it is saved, so that the timed loads have a
    // matching file.
    Rebuild_Color_Pair_Table();
    Save_Color_Pair_Table("SIDES.PAL");
    for (auto _ : state) {
        // Marked stale again before each load, so every pass starts with the flag in the same
        // state.
        ColorPairStale = 1;
        if (!Load_Color_Pair_Table("SIDES.PAL")) state.SkipWithError("no table file");
        benchmark::ClobberMemory();
    }
    std::filesystem::current_path(here);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Load_Color_Pair_Table)->Unit(benchmark::kMicrosecond);

void BM_Rebuild_Color_Pair_Table(benchmark::State& state)
{
    Use_Palette();
    for (auto _ : state) {
        Rebuild_Color_Pair_Table();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Rebuild_Color_Pair_Table)->Unit(benchmark::kMicrosecond);

}  // namespace
