// The cells of a 640 x 400 view drawn with pass 0 (template icon, smudge and
// overlay), once through the glyph cache onto a video surface and once
// with the software drawer into memory, in cells per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/temperate_view.h"
#include "code/interface/mouse.h"
#include "code/shell/globals.h"
#include "code/shell/shapes.h"
#include "code/world/celldraw.h"
#include "code/world/template.h"
#include "library/globals.h"
#include "library/video/ddraw.h"
#include "library/video/drawbuff.h"
#include "library/video/glyphcache.h"
#include "library/video/textwindow.h"
#include "platform/config.h"
#include "platform/video.h"
#include "tools/map_writer.h"

namespace {

using namespace benchview;

// A temperate scenario whose view is strewn with templates, davezozo and craters.
bool Make_World()
{
    static bool made = false;
    if (made) return true;
    ScenarioText text;
    text.Section("OVERLAY");
    for (int i = 0; i < 40; ++i) text.Key(std::to_string(64 + i * 7 + (i % 5) * 64), "TI" + std::to_string(1 + i % 12));
    text.Section("SMUDGE");
    for (int i = 0; i < 20; ++i) text.Key(std::to_string(i), "CR1," + std::to_string(3 + i * 11 + (i % 4) * 64));
    made = Start_World("bench-ground", 24, {}, text);
    return made;
}

void Draw_View(benchmark::State& state, ViewPort& page)
{
    Draw_Cells(state, page);
    state.counters["cells"] =
        benchmark::Counter(double(state.iterations()) * COLUMNS * ROWS, benchmark::Counter::kIsRate);
}

void BM_Cells_Software(benchmark::State& state)
{
    if (!Make_World()) {
        state.SkipWithError("no world");
        return;
    }
    DrawBuffer page(VIEW_W, VIEW_H, nullptr, 0);
    Draw_View(state, page);
}
BENCHMARK(BM_Cells_Software);

void BM_Cells_Cached(benchmark::State& state)
{
    platform::Mutable_Config().Video = platform::VideoBackend::Headless;
    platform::Reset_Headless_Video();
    platform::Headless_Video_Switches().FreeVideoMemory = 16 * 1024 * 1024;
    GameInFocus = 1;
    if (!Enter_Screen_Mode(VIEW_W, VIEW_H, 8)) {
        state.SkipWithError("no video mode");
        return;
    }
    if (!Make_World()) {
        state.SkipWithError("no world");
        return;
    }
    // The sets were registered before the mode was set: cache them again.
    Invalidate_Cached_Icons();
    for (IconSetSlot& slot : IconSetList) slot = IconSetSlot{};
    TemplateType::Load_Theater_Images(2);
    {
        DrawBuffer page;
        page.Init(VIEW_W, VIEW_H, nullptr, 0, GBC_VIDEOMEM);
        if (!page.Surface) {
            state.SkipWithError("no surface");
            return;
        }
        CachedIconsDrawn = UncachedIconsDrawn = 0;
        Draw_View(state, page);
        state.counters["cached share"] =
            double(CachedIconsDrawn) / double(CachedIconsDrawn + UncachedIconsDrawn > 0 ? CachedIconsDrawn + UncachedIconsDrawn : 1);
        Invalidate_Cached_Icons();
        page.Release_Surface();
    }
    SurfaceList.Release_All();
    Leave_Screen_Mode();
}
BENCHMARK(BM_Cells_Cached);

}  // namespace
