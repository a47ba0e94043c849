// The in-game options menu's redraw (the page cleared, the map painted,
// the box, title, version line, buttons and tab) against a complete paint
// of the map screen alone, of the same 640 x 400 view over a temperate map.
// Each iteration is 50 of either; the menu's are passes of the menu itself,
// each one redrawing because the display is flagged restored before it
// (its opening and closing, one more map paint, ride along).
// The ratio asked for: the menu within 1.5x the map paint.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "tests/support/texts.h"
#include "bench/temperate_view.h"
#include "code/interface/mouse.h"
#include "code/interface/printer.h"
#include "code/shell/globals.h"
#include "code/shell/options.h"
#include "code/shell/pending.h"
#include "code/world/scenario.h"
#include "library/keyboard.h"
#include "library/shell.h"
#include "library/video/ddraw.h"
#include "library/video/drawbuff.h"
#include "tools/display_art.h"
#include "tools/gadget_art.h"

namespace {

using namespace benchview;

constexpr int PASSES = 50;

const char* Bench_Text(int number)
{
    static char texts[1000][8];
    if (number < 0 || number >= 1000) return "";
    std::snprintf(texts[number], sizeof texts[number], "T%d", number);
    return texts[number];
}

int Passes = 0;
// The menu's box pixels as a pass saw them, so a menu that draws nothing shows.
int64_t BoxPixels = 0;
// Every pass asks the menu to redraw; the last one takes it away.
void Redraw_Each_Pass()
{
    SurfaceList.SurfacesRestored = 1;
    if (++Passes == PASSES / 2) {
        BoxPixels = 0;
        for (int y = 100; y < 300; ++y) {
            for (int x = 96; x < 544; ++x) BoxPixels += VisiblePage.Get_Pixel(x, y) == 12;
        }
    }
    if (Passes == PASSES) Keyboard::Queue.Put(KEY_VK_BIT | 0x1B);
}

bool Make_World()
{
    static bool made = false;
    if (made) return true;
    std::vector<MixMember> art;
    std::string error;
    if (!Make_Display_Art(art, error) || !Make_Gadget_Shapes(art, error) || !Make_Game_Fonts(art, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    if (!Start_World("bench-dialogs", 48, art, ScenarioText())) return false;
    MapRevealed = true;
    Load_Fonts();
    testsupport::Install_Texts(Bench_Text);
    VisiblePage.Init(VIEW_W, VIEW_H, nullptr, 0, 0);
    HiddenPage.Init(VIEW_W, VIEW_H, nullptr, 0, 0);
    VisiblePageView.Attach(&VisiblePage, 0, 0, VIEW_W, VIEW_H);
    HiddenPageView.Attach(&HiddenPage, 0, 0, VIEW_W, VIEW_H);
    MapScreen.Set_Tactical_Size(0, 0, VIEW_W, VIEW_H);
    Options.Adjust_For_Resolution();
    std::snprintf(ScenarioName, sizeof ScenarioName, "SCG01EA");
    made = true;
    return true;
}

void BM_Map_Paint(benchmark::State& state)
{
    if (!Make_World()) {
        state.SkipWithError("no world");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < PASSES; ++i) {
            MapScreen.Mark_Dirty(true);
            MapScreen.Paint();
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Map_Paint)->Unit(benchmark::kMillisecond);

void BM_Options_Menu_Redraw(benchmark::State& state)
{
    if (!Make_World()) {
        state.SkipWithError("no world");
        return;
    }
    ShellHooks hooks = Default_Shell_Hooks();
    hooks.Call_Back = Redraw_Each_Pass;
    Install_Shell_Hooks(hooks);
    for (auto _ : state) {
        Passes = 0;
        Keyboard::Clear();
        Options.Process();
        benchmark::ClobberMemory();
    }
    Install_Shell_Hooks(Default_Shell_Hooks());
    SurfaceList.SurfacesRestored = 0;
    state.counters["box_pixels"] = double(BoxPixels);
}
BENCHMARK(BM_Options_Menu_Redraw)->Unit(benchmark::kMillisecond);

}  // namespace
