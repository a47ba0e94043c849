// The 640 x 400 view over a temperate scenario that the ground and display
// benchmarks draw: SCG01EA in a folder of its own under /tmp (removed as the
// program ends), its theater's archives, KORVANE.MIX with the plain
// overlays and the caller's members, a map of stamped templates and the
// caller's scenario sections, started through the runner.
#pragma once

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "code/interface/mouse.h"
#include "code/shell/shapes.h"
#include "code/world/celldraw.h"
#include "library/video/drawbuff.h"
#include "tools/file_io.h"
#include "tools/map_writer.h"
#include "tools/mix_writer.h"
#include "tools/simrun/runner.h"
#include "tools/theater_writer.h"

namespace benchview {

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
inline WorkFolder Folder;

// Templates stamped in rows of six from the map's corner: S01, D05, RV01,
// SH1, P07, BRIDGE1, W2 and B3 in turn. Before_Start runs just ahead of
// the runner's start-up.
inline bool Start_World(const char* name, int templates, std::vector<MixMember> plain, const ScenarioText& sections,
                        void (*before_start)() = nullptr)
{
    const std::string dir = std::string("/tmp/") + name + "-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    Folder.Home = std::filesystem::current_path();
    Folder.Path = dir;
    if (chdir(dir.c_str()) != 0) return false;
    std::string error;
    TheaterFiles files;
    if (!Build_Theater(2, files, error) || !Write_Mix(files.ArchiveName, files.Archive, error) ||
        !Write_Mix(files.IconArchiveName, files.IconArchive, error) || !Build_Plain_Overlays(plain, error) ||
        !Write_Mix("KORVANE.MIX", plain, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    MapGrid grid;
    const uint8_t types[] = {13, 97, 136, 3, 73, 165, 2, 84};
    const uint8_t widths[] = {2, 3, 5, 3, 4, 4, 2, 3}, heights[] = {2, 4, 4, 3, 2, 4, 2, 1};
    for (int i = 0; i < templates; ++i) {
        grid.Stamp({(i / 6) * 4 * 64 + (i % 6) * 5, types[i % 8], widths[i % 8], heights[i % 8]});
    }
    if (!Write_Host_File("SCG01EA.BIN", grid.Bytes(), error)) return false;
    ScenarioText text;
    text.Section("MAP").Key("Theater", "TEMPERATE").Key("X", 0).Key("Y", 0).Key("Width", 64).Key("Height", 64);
    const std::string body = text.Text() + sections.Text();
    if (!Write_Host_File("SCG01EA.INI", std::vector<uint8_t>(body.begin(), body.end()), error)) return false;
    if (before_start) before_start();
    Runner_Start_Up();
    RunnerOptions options;
    if (!Runner_Load("SCG01EA", options, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    return true;
}

// The view's cells drawn with pass 0 onto the page, each iteration.
inline void Draw_Cells(benchmark::State& state, ViewPort& page)
{
    Select_Drawing_Page(&page);
    Set_Window_Rect(TACTICAL_WINDOW, 0, 0, VIEW_W, VIEW_H);
    for (auto _ : state) {
        for (int row = 0; row < ROWS; ++row) {
            for (int column = 0; column < COLUMNS; ++column) MapScreen[row * 64 + column].Draw_At(column * 24, row * 24, 0);
        }
    }
    Select_Drawing_Page(nullptr);
}

}  // namespace benchview
