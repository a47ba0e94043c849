// The world map's dissolve beside a plain pixel-by-pixel copy of the same
// rectangle in scan order through the same view routines.
#include <benchmark/benchmark.h>

#include "code/shell/campmap.h"
#include "library/random.h"
#include "library/video/drawbuff.h"

namespace {

// Times two ways of moving a full 320 x 200 picture between memory views. Each benchmark builds
// its own Pages, which fills the source with a fixed pattern and seeds the runtime random
// generator with 1, so both start from the same state.
struct Pages {
    DrawBuffer Source{320, 200, nullptr, 320 * 200};
    DrawBuffer Destination{320, 200, nullptr, 320 * 200};
    Pages()
    {
        // The row number shifts the pattern: pixel 320, the first of row 1, gets 2240 + 1, which
        // is 193 in a byte.
        for (int i = 0; i < 320 * 200; ++i) Source.Offset[i] = uint8_t(i * 7 + i / 320);
        Seed_Runtime_Random(1);
    }
};

void BM_Dissolve_Copy(benchmark::State& state)
{
    Pages pages;
    for (auto _ : state) {
        Dissolve_Copy(0, 0, 320, 200, pages.Source, pages.Destination, 0, false);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Dissolve_Copy);

void BM_Scan_Order_Copy(benchmark::State& state)
{
    Pages pages;
    for (auto _ : state) {
        // One pair of locks covers all 64,000 pixels of a pass.
        pages.Source.Lock();
        pages.Destination.Lock();
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) pages.Destination.Put_Pixel(x, y, uint8_t(pages.Source.Get_Pixel(x, y)));
        }
        pages.Destination.Unlock();
        pages.Source.Unlock();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Scan_Order_Copy);

}  // namespace
