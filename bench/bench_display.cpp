// The tactical display's pass over a 640 x 400 view with 100 objects: a
// complete redraw and a 24-pixel scroll, against the software cell drawer's
// pass over the same view timed here as the anchor (the cells alone, pass 0).
// The ratios asked for: complete within 2x the anchor, the scroll within
// 0.5x the complete redraw.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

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
#include "tools/file_io.h"
#include "tools/map_writer.h"
#include "tools/simrun/runner.h"
#include "tools/theater_writer.h"

namespace {

constexpr int VIEW_W = 640, VIEW_H = 400;
constexpr int COLUMNS = (VIEW_W + 23) / 24, ROWS = (VIEW_H + 23) / 24;

struct WorkFolder {
    std::filesystem::path Path;
    std::filesystem::path Home;
    ~WorkFolder()
    {
        if (Path.empty()) return;
        std::error_code ignored;
        std::filesystem::current_path(Home, ignored);
        std::filesystem::remove_all(Path, ignored);
    }
};
WorkFolder Folder;

// A temperate map of stamped templates with 100 trees in the first view,
// all of it revealed.
bool Make_World()
{
    static bool made = false;
    if (made) return true;
    const std::string dir = "/tmp/bench-display-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    Folder.Home = std::filesystem::current_path();
    Folder.Path = dir;
    if (chdir(dir.c_str()) != 0) return false;
    std::string error;
    TheaterFiles files;
    std::vector<MixMember> plain;
    if (!Build_Theater(2, files, error) || !Write_Mix(files.ArchiveName, files.Archive, error) ||
        !Write_Mix(files.IconArchiveName, files.IconArchive, error) || !Build_Plain_Overlays(plain, error) ||
        !Make_Display_Art(plain, error) || !Write_Mix("KORVANE.MIX", plain, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    MapGrid grid;
    const uint8_t types[] = {13, 97, 136, 3, 73, 165, 2, 84};
    const uint8_t widths[] = {2, 3, 5, 3, 4, 4, 2, 3}, heights[] = {2, 4, 4, 3, 2, 4, 2, 1};
    for (int i = 0; i < 48; ++i) grid.Stamp({(i / 6) * 4 * 64 + (i % 6) * 5, types[i % 8], widths[i % 8], heights[i % 8]});
    if (!Write_Host_File("SCG01EA.BIN", grid.Bytes(), error)) return false;
    ScenarioText text;
    text.Section("MAP").Key("Theater", "TEMPERATE").Key("X", 0).Key("Y", 0).Key("Width", 64).Key("Height", 64);
    text.Section("TERRAIN");
    for (int i = 0; i < 100; ++i) text.Key(std::to_string((i / 13) * 2 * 64 + (i % 13) * 2 + 1), "T01,None");
    const std::string& body = text.Text();
    if (!Write_Host_File("SCG01EA.INI", std::vector<uint8_t>(body.begin(), body.end()), error)) return false;
    // As the game's start-up does on a processor with MMX.
    Init_Shape_Cache();
    Enable_MMX_Shape_Rows();
    Runner_Start_Up();
    RunnerOptions options;
    if (!Runner_Load("SCG01EA", options, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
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
    Select_Drawing_Page(&page);
    Set_Window_Rect(TACTICAL_WINDOW, 0, 0, VIEW_W, VIEW_H);
    for (auto _ : state) {
        for (int row = 0; row < ROWS; ++row) {
            for (int column = 0; column < COLUMNS; ++column) MapScreen[row * 64 + column].Draw_At(column * 24, row * 24, 0);
        }
    }
    Select_Drawing_Page(nullptr);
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
