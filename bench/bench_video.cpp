// Frames per second of the page copies and of showing one frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "library/video/ddraw.h"
#include "library/video/drawbuff.h"
#include "library/globals.h"
#include "library/video/palette.h"
#include "platform/config.h"
#include "platform/video.h"

namespace {

void Fill_Pattern(DrawBuffer& page, bool holes)
{
    for (int32_t y = 0; y < page.Height; ++y) {
        for (int32_t x = 0; x < page.Width; ++x) {
            uint8_t colour = uint8_t((x * 3 + y * 5) & 0xFF);
            if (holes && ((x / 7 + y / 5) & 1)) colour = 0;
            page.Put_Pixel(x, y, colour);
        }
    }
}

void Frames_Per_Second(benchmark::State& state)
{
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_FullBlit(benchmark::State& state)
{
    DrawBuffer hidden(640, 400, nullptr, 0);
    DrawBuffer visible(640, 400, nullptr, 0);
    Fill_Pattern(hidden, false);
    for (auto _ : state) {
        hidden.Blit(visible, 0, 0, 0, 0, 640, 400, 0);
        benchmark::ClobberMemory();
    }
    Frames_Per_Second(state);
}
BENCHMARK(BM_FullBlit);

void BM_MaskedBlit(benchmark::State& state)
{
    DrawBuffer hidden(640, 400, nullptr, 0);
    DrawBuffer visible(640, 400, nullptr, 0);
    Fill_Pattern(hidden, true);
    for (auto _ : state) {
        hidden.Blit(visible, 0, 0, 0, 0, 640, 400, 1);
        benchmark::ClobberMemory();
    }
    Frames_Per_Second(state);
}
BENCHMARK(BM_MaskedBlit);

// The back buffer copied to the screen surface and shown through the
// palette: headless (the page kept as shown) and SDL's dummy driver (the
// conversion to window pixels and the render as well).
void BM_PaletteConversionAndPresent(benchmark::State& state)
{
    const bool sdl = state.range(0) != 0;
    platform::Config& config = platform::Mutable_Config();
    if (sdl) setenv("SDL_VIDEODRIVER", "dummy", 1);
    config.Video = sdl ? platform::VideoBackend::Sdl : platform::VideoBackend::Headless;
    config.Windowed = true;
    config.CaptureDir.clear();
    GameInFocus = 1;
    SurfaceList = SurfaceListClass();
    if (!Enter_Screen_Mode(640, 400, 8)) {
        state.SkipWithError("no video mode");
        return;
    }
    VisiblePage.Init(640, 400, nullptr, 0, GBC_VISIBLE);
    DrawBuffer hidden(640, 400, nullptr, 0);
    Fill_Pattern(hidden, false);
    uint8_t palette[768];
    for (int i = 0; i < 768; ++i) palette[i] = uint8_t(i % 64);
    Install_Palette(palette);
    for (auto _ : state) {
        if (VisiblePage.Lock()) {
            hidden.Blit(VisiblePage, 0, 0, 0, 0, 640, 400, 0);
            VisiblePage.Unlock();  // the unlock of the screen shows it
        }
    }
    Frames_Per_Second(state);
    VisiblePage.Release_Surface();
    SurfaceList.Release_All();
    Leave_Screen_Mode();
    if (sdl) unsetenv("SDL_VIDEODRIVER");
}
BENCHMARK(BM_PaletteConversionAndPresent)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
