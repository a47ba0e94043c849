// The cells of a 640 x 400 view drawn with pass 0 (template icon, smudge and
// overlay), once through the glyph cache onto a video surface and once
// with the software drawer into memory, in cells per second.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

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
#include "tools/file_io.h"
#include "tools/map_writer.h"
#include "tools/simrun/runner.h"
#include "tools/theater_writer.h"

namespace {

constexpr int VIEW_W = 640, VIEW_H = 400;
constexpr int COLUMNS = (VIEW_W + 23) / 24, ROWS = (VIEW_H + 23) / 24;

// The scenario's folder, removed as the program ends.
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

// A temperate scenario whose view is strewn with templates, davezozo and craters.
bool Make_World()
{
    static bool made = false;
    if (made) return true;
    const std::string dir = "/tmp/bench-ground-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    Folder.Home = std::filesystem::current_path();
    Folder.Path = dir;
    if (chdir(dir.c_str()) != 0) return false;
    std::string error;
    TheaterFiles files;
    std::vector<MixMember> plain;
    if (!Build_Theater(2, files, error) || !Write_Mix(files.ArchiveName, files.Archive, error) ||
        !Write_Mix(files.IconArchiveName, files.IconArchive, error) || !Build_Plain_Overlays(plain, error) ||
        !Write_Mix("KORVANE.MIX", plain, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    MapGrid grid;
    // S01, D05, RV01, SH1, P07, BRIDGE1, W2 and B3.
    const uint8_t types[] = {13, 97, 136, 3, 73, 165, 2, 84};
    const uint8_t widths[] = {2, 3, 5, 3, 4, 4, 2, 3}, heights[] = {2, 4, 4, 3, 2, 4, 2, 1};
    for (int i = 0; i < 24; ++i) grid.Stamp({(i / 6) * 4 * 64 + (i % 6) * 5, types[i % 8], widths[i % 8], heights[i % 8]});
    if (!Write_Host_File("SCG01EA.BIN", grid.Bytes(), error)) return false;
    ScenarioText text;
    text.Section("MAP").Key("Theater", "TEMPERATE").Key("X", 0).Key("Y", 0).Key("Width", 64).Key("Height", 64);
    text.Section("OVERLAY");
    for (int i = 0; i < 40; ++i) text.Key(std::to_string(64 + i * 7 + (i % 5) * 64), "TI" + std::to_string(1 + i % 12));
    text.Section("SMUDGE");
    for (int i = 0; i < 20; ++i) text.Key(std::to_string(i), "CR1," + std::to_string(3 + i * 11 + (i % 4) * 64));
    const std::string& body = text.Text();
    if (!Write_Host_File("SCG01EA.INI", std::vector<uint8_t>(body.begin(), body.end()), error)) return false;
    Runner_Start_Up();
    RunnerOptions options;
    if (!Runner_Load("SCG01EA", options, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    made = true;
    return true;
}

void Draw_View(benchmark::State& state, ViewPort& page)
{
    Select_Drawing_Page(&page);
    Set_Window_Rect(TACTICAL_WINDOW, 0, 0, VIEW_W, VIEW_H);
    for (auto _ : state) {
        for (int row = 0; row < ROWS; ++row) {
            for (int column = 0; column < COLUMNS; ++column) MapScreen[row * 64 + column].Draw_At(column * 24, row * 24, 0);
        }
    }
    state.counters["cells"] =
        benchmark::Counter(double(state.iterations()) * COLUMNS * ROWS, benchmark::Counter::kIsRate);
    Select_Drawing_Page(nullptr);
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
