// The radar drawn whole against its two cheaper paths, each beside its
// anchor in the same run: 200 queued cells against a whole-map redraw, and a
// zoomed radar scrolled one cell against a whole zoomed redraw.
#include <benchmark/benchmark.h>

#include "code/interface/mouse.h"
#include "code/world/coord.h"
#include "library/video/drawbuff.h"

namespace {

DrawBuffer Page;

// A 62 x 62 map area of mixed land, all of it seen, the radar on.
void Set_Up(bool zoomed)
{
    static bool made = false;
    if (!made) {
        made = true;
        MapScreen.Load_Once();
        Page.Init(640, 400, nullptr, 0, 0);
        Select_Drawing_Page(&Page);
    }
    MapScreen.Set_Map_Area(1, 1, 62, 62);
    for (int cell = 0; cell < MAP_CELL_TOTAL; ++cell) {
        MapScreen[cell].Flags |= CELL_VISIBLE;
        MapScreen[cell].Land = uint8_t((cell * 7 + cell / 64) % LAND_COUNT);
    }
    MapScreen.SidebarFlags |= SIDEBAR_ON;
    MapScreen.TacticalCoord = Cell_Coord(XY_Cell(20, 20));
    MapScreen.TacLeptonWidth = 20 * 256;
    MapScreen.TacLeptonHeight = 16 * 256;
    if (((MapScreen.RadarFlags & RADAR_ZOOMED) != 0) == zoomed) MapScreen.RadarFlags ^= RADAR_ZOOMED;
    MapScreen.Zoom_Mode(XY_Cell(20, 20));
    MapScreen.Toggle_Radar(3);
    MapScreen.Draw_At(true);
}

void BM_RadarWholeMap(benchmark::State& state)
{
    Set_Up(false);
    for (auto _ : state) MapScreen.Draw_At(true);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RadarWholeMap);

void BM_Radar200QueuedCells(benchmark::State& state)
{
    Set_Up(false);
    int next = 0;
    for (auto _ : state) {
        for (int i = 0; i < RADAR_DOT_MAX; ++i) {
            MapScreen.Radar_Dot(XY_Cell(1 + next % 62, 1 + (next / 62) % 62));
            ++next;
        }
        MapScreen.Draw_At(false);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Radar200QueuedCells);

void BM_RadarZoomedWhole(benchmark::State& state)
{
    Set_Up(true);
    for (auto _ : state) MapScreen.Draw_At(true);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RadarZoomedWhole);

// One cell right, then back, each drawn.
void BM_RadarZoomedScrollOneCell(benchmark::State& state)
{
    Set_Up(true);
    int step = 1;
    for (auto _ : state) {
        MapScreen.Set_Radar_Position(XY_Cell(20 + (step > 0), 20));
        MapScreen.Draw_At(false);
        step = -step;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RadarZoomedScrollOneCell);

}  // namespace
