// The tactical display's pass over a 640 x 400 view with 100 objects: a
// complete redraw and a 24-pixel scroll, against the software cell drawer's
// pass over the same view timed here as the anchor (the cells alone, pass 0).
// The ratios asked for: complete within 2x the anchor, the scroll within
// 0.5x the complete redraw.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/temperate_view.h"
#include "code/interface/mouse.h"
#include "code/shell/globals.h"
#include "code/shell/shapes.h"
#include "code/world/celldraw.h"
#include "code/world/terrain.h"
#include "library/video/drawbuff.h"
#include "library/video/shapecache.h"
#include "library/video/shaperows.h"
#include "library/video/textwindow.h"
#include "tools/display_art.h"
#include "tools/map_writer.h"

namespace {

using namespace benchview;

// As the game's start-up does on a processor with MMX.
void Fast_Shapes()
{
    Init_Shape_Cache();
    Enable_MMX_Shape_Rows();
}

// A temperate map of stamped templates with 100 trees in the first view,
// all of it revealed.
bool Make_World()
{
    static bool made = false;
    if (made) return true;
    std::vector<MixMember> art;
    std::string error;
    if (!Make_Display_Art(art, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    ScenarioText text;
    text.Section("TERRAIN");
    for (int i = 0; i < 100; ++i) text.Key(std::to_string((i / 13) * 2 * 64 + (i % 13) * 2 + 1), "T01,None");
    if (!Start_World("bench-display", 48, art, text, Fast_Shapes)) return false;
    MapRevealed = true;
    MapScreen.Set_Tactical_Size(0, 0, VIEW_W, VIEW_H);
    made = true;
    return true;
}

void BM_Cells_Software(benchmark::State& state)
{
    if (!Make_World()) {
        state.SkipWithError("no world");
        return;
    }
    DrawBuffer page(VIEW_W, VIEW_H, nullptr, 0);
    Draw_Cells(state, page);
}
BENCHMARK(BM_Cells_Software);

void BM_Display_Complete(benchmark::State& state)
{
    if (!Make_World()) {
        state.SkipWithError("no world");
        return;
    }
    DrawBuffer page(VIEW_W, VIEW_H, nullptr, 0);
    Select_Drawing_Page(&page);
    MapScreen.TacticalCoord = MapScreen.DesiredTacticalCoord = 0;
    int objects = 0;
    for (auto _ : state) {
        MapScreen.Draw_At(true);
        objects = MapScreen.Layers[LAYER_GROUND].Count();
    }
    state.counters["objects"] = objects;
    Select_Drawing_Page(nullptr);
}
BENCHMARK(BM_Display_Complete);

// One pass each way, 24 pixels east then back.
void BM_Display_Scroll_24(benchmark::State& state)
{
    if (!Make_World()) {
        state.SkipWithError("no world");
        return;
    }
    DrawBuffer page(VIEW_W, VIEW_H, nullptr, 0);
    Select_Drawing_Page(&page);
    MapScreen.TacticalCoord = MapScreen.DesiredTacticalCoord = XY_Coord(256, 256);
    MapScreen.Draw_At(true);
    bool east = true;
    for (auto _ : state) {
        MapScreen.Move_Tactical_View(XY_Coord(east ? 512 : 256, 256));
        MapScreen.Draw_At(false);
        east = !east;
    }
    Select_Drawing_Page(nullptr);
}
BENCHMARK(BM_Display_Scroll_24);

}  // namespace
