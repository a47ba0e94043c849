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
#include "tests/support/xvfb.h"

namespace {

// With holes, every other block of a 7 by 5 pixel chequerboard is set to 0, so a masked copy meets
// short runs of both kinds on each row. At x 10, y 50 the sum 280 wraps to colour 24, but 10/7 +
// 50/5 = 11 is odd, so with holes the pixel is 0.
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

// Counts one iteration as one frame; kIsRate divides by the elapsed time. Call it after the loop,
// when the iteration count is final.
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
        // Makes the compiler treat the copied pixels as read, so the copy cannot be dropped as
        // dead work.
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
        // The final 1 selects the masked copy; size and position match BM_FullBlit, so the two
        // rates compare directly.
        hidden.Blit(visible, 0, 0, 0, 0, 640, 400, 1);
        benchmark::ClobberMemory();
    }
    Frames_Per_Second(state);
}
BENCHMARK(BM_MaskedBlit);

// Where a present goes: 0 headless (the page kept as shown), 1 SDL's dummy
// driver (conversion and render, stopping before any window system), 2 a
// real window on a private Xvfb, skipped where none can start.
bool Open_Screen(benchmark::State& state, int where)
{
    platform::Config& config = platform::Mutable_Config();
    // Cleared first so that a driver left in the environment cannot decide cases 0 and 2.
    unsetenv("SDL_VIDEODRIVER");
    if (where == 1) setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (where == 2) {
        // Started on first use and stopped at exit.
        static testsupport::PrivateDisplay display("1280x1024x24");
        // After a skip the caller must return before its loop, hence the false result.
        if (!display.Ready()) {
            state.SkipWithError("no Xvfb");
            return false;
        }
        setenv("DISPLAY", display.Display().c_str(), 1);
    }
    config.Video = where == 0 ? platform::VideoBackend::Headless : platform::VideoBackend::Sdl;
    config.Windowed = true;
    config.CaptureDir.clear();
    GameInFocus = 1;
    SurfaceList = SurfaceListClass();
    if (!Enter_Screen_Mode(640, 400, 8)) {
        state.SkipWithError("no video mode");
        return false;
    }
    VisiblePage.Init(640, 400, nullptr, 0, GBC_VISIBLE);
    uint8_t palette[768];
    // 256 colours of three parts each, every part kept within 0 to 63: entry 100 becomes 36.
    for (int i = 0; i < 768; ++i) palette[i] = uint8_t(i % 64);
    Install_Palette(palette);
    // Runs one update here, outside the timed loop and before callers read the present count.
    platform::Video_Update();
    return true;
}

// Undoes Open_Screen from the page back to the mode, so call it only after that returned true.
void Close_Screen()
{
    VisiblePage.Release_Surface();
    SurfaceList.Release_All();
    Leave_Screen_Mode();
    unsetenv("SDL_VIDEODRIVER");
}

void Presents_Per_Frame(benchmark::State& state, int32_t presents_before)
{
    // The divisor falls back to 1 when no iteration ran, which avoids dividing by zero.
    state.counters["presents/frame"] =
        double(platform::Video_Counts().Presents - presents_before) / double(state.iterations() ? state.iterations() : 1);
}

// The back buffer copied to the screen, then the frame's end shows it.
void BM_PaletteConversionAndPresent(benchmark::State& state)
{
    if (!Open_Screen(state, int(state.range(0)))) return;
    DrawBuffer hidden(640, 400, nullptr, 0);
    Fill_Pattern(hidden, false);
    // Read after Open_Screen, so presents made while opening are left out.
    const int32_t presents = platform::Video_Counts().Presents;
    for (auto _ : state) {
        if (VisiblePage.Lock()) {
            hidden.Blit(VisiblePage, 0, 0, 0, 0, 640, 400, 0);
            VisiblePage.Unlock();
        }
        platform::Video_Update();
    }
    Frames_Per_Second(state);
    Presents_Per_Frame(state, presents);
    Close_Screen();
}
BENCHMARK(BM_PaletteConversionAndPresent)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// A frame of 1,000 small draws straight on the visible page, each locking
// and unlocking it, then the frame's end.
void BM_ThousandDrawsOnTheScreenThenFrameEnd(benchmark::State& state)
{
    if (!Open_Screen(state, int(state.range(0)))) return;
    const int32_t presents = platform::Video_Counts().Presents;
    int32_t frame = 0;
    for (auto _ : state) {
        for (int32_t i = 0; i < 1000; ++i) {
            // The remainders keep x below 620 and y below 390, so the far corners reach at most
            // 626 and 394, inside the page. Adding frame shifts the boxes and colours each time.
            const int16_t x = int16_t((i * 37 + frame) % 620), y = int16_t((i * 23) % 390);
            if (VisiblePage.Lock()) {
                VisiblePage.Fill_Rect(x, y, int16_t(x + 7), int16_t(y + 5), uint8_t(i + frame));
                VisiblePage.Unlock();
            }
        }
        // One update per thousand draws, so presents/frame shows whether the draws themselves
        // caused presents.
        platform::Video_Update();
        ++frame;
    }
    Frames_Per_Second(state);
    Presents_Per_Frame(state, presents);
    Close_Screen();
}
BENCHMARK(BM_ThousandDrawsOnTheScreenThenFrameEnd)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
