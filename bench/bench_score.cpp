// The score screens: one pass of the paced wait with eight animations
// running and a full restore list, beside the pass's fixed part (the
// doubling and the page copy); and the load list filled from 100 saved
// games, beside opening each and reading its header with stdio.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "code/shell/colorpair.h"
#include "code/shell/loadsave.h"
#include "code/shell/scoreanim.h"
#include "code/shell/shapes.h"
#include "code/world/savegame.h"
#include "library/globals.h"
#include "library/memory.h"
#include "library/video/drawbuff.h"
#include "library/video/textwindow.h"
#include "tools/shape_writer.h"

namespace {

// Measures two score-screen costs, each beside a baseline. Screen points the global pages, view
// ports and text window at its own buffers and undoes this when destroyed, so one must live for
// the whole of a pass benchmark; the full pass adds animations and dirty areas to it, the fixed
// part leaves them out. Saves writes 100 small save files and makes their folder the current one,
// so that the dialog and the stdio loop both find them by bare name.
struct Screen {
    DrawBuffer Work{320, 200, nullptr, 0};
    DrawBuffer Text{640, 400, nullptr, 0};
    DrawBuffer Hidden{640, 400, nullptr, 0};
    DrawBuffer Visible{640, 400, nullptr, 0};
    // Animations and the shape registration are given this vector's address, so it must not change
    // size once the constructor is done.
    std::vector<uint8_t> Shape;
    Screen()
    {
        for (int i = 0; i < 320 * 200; ++i) Work.Offset[i] = uint8_t(i * 7 + i / 320);
        // Every third row is color 12 and the others 0, so the text page has both drawn and empty
        // rows.
        for (int i = 0; i < 640 * 400; ++i) Text.Offset[i] = uint8_t((i / 640) % 3 ? 0 : 12);
        // Each entry is its index's two bytes XORed: entry 0x1234 holds 0x12 ^ 0x34 = 0x26.
        for (int i = 0; i < 65536; ++i) ColorPairTable[i] = uint8_t(i ^ (i >> 8));
        ColorPairStale = 0;
        HiddenPageView.Attach(&Hidden, 0, 0, 640, 400);
        VisiblePageView.Attach(&Visible, 0, 0, 640, 400);
        ScoreWorkPage = &Work;
        ScoreTextPage = &Text;
        WindowList[0].X = WindowList[0].Y = 0;
        // Width is in columns of eight pixels, so 640 becomes 80, while Height is in pixels.
        WindowList[0].Width = 640 / 8;
        WindowList[0].Height = 400;
        static uint8_t buffer[64 * 1024];
        Set_Shape_Buffer(buffer, int32_t(sizeof buffer));
        std::string error;
        Make_Shape_File(Sample_Shape_Source(32, 32, 8, 1), Shape, error);
        // Registered only after the file is built, since building it settles the vector's address
        // and size.
        Register_Shape(Shape.data(), int32_t(Shape.size()));
    }
    ~Screen()
    {
        // The animations go first, while the shape they were given still exists. The buffers are
        // freed after this body, so the globals are cleared here and none is left pointing at
        // them.
        Delete_Score_Animations();
        Clear_Dirty_Areas(ScoreDirtyAreas);
        ScoreWorkPage = ScoreTextPage = nullptr;
        HiddenPageView = ViewPort();
        VisiblePageView = ViewPort();
    }
};

void BM_Animated_Delay_Pass(benchmark::State& state)
{
    Screen screen;
    for (int i = 0; i < SCORE_ANIMATION_SLOTS; ++i) {
        // The slots step 36 across and 10 down, so the 32-pixel frames stand side by side: slot 0
        // at x 10, slot 7 at x 262. Screen's destructor deletes them.
        Add_Score_Animation(new ScoreFrameAnimation(10 + 36 * i, 20 + 10 * i, screen.Shape.data(), 8, 0));
    }
    for (int i = 0; i < DIRTY_AREA_MAX; ++i) {
        // Eight areas to a row, 76 apart and 24 down, so 60 x 12 areas never overlap: number 9
        // lies at 76, 24.
        const int32_t x = (i % 8) * 76, y = (i / 8) * 24;
        Add_Dirty_Area(ScoreDirtyAreas, x, y, x, y, 60, 12);
    }
    for (auto _ : state) {
        Animated_Delay(0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Animated_Delay_Pass);

// The same pages without animations or dirty areas; the difference from the full pass is what
// those cost.
void BM_Animated_Delay_Fixed_Part(benchmark::State& state)
{
    Screen screen;
    for (auto _ : state) {
        Upscale_2X(screen.Work, HiddenPageView, nullptr);
        HiddenPageView.Blit(VisiblePageView, 0, 0, 0, 0, 640, 400, 0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Animated_Delay_Fixed_Part);

// 100 saved games' headers with bodies behind them, in a directory of their own.
struct Saves {
    std::filesystem::path Before = std::filesystem::current_path();
    // The process id keeps two runs at the same time out of each other's folder.
    std::filesystem::path Dir = std::filesystem::temp_directory_path() / ("korvane-bench-" + std::to_string(getpid()));
    Saves()
    {
        std::filesystem::create_directories(Dir);
        for (int slot = 0; slot < 100; ++slot) {
            std::vector<uint8_t> bytes(4096, 0);
            std::snprintf(reinterpret_cast<char*>(bytes.data()), 40, "Partie %d", slot);
            // The title is followed by CR, LF, a zero and 0x1A. For slot 7, "Partie 7" takes bytes
            // 0 to 7 and these take 8 to 11.
            const size_t length = std::strlen(reinterpret_cast<char*>(bytes.data()));
            bytes[length] = '\r';
            bytes[length + 1] = '\n';
            bytes[length + 3] = 0x1A;
            bytes[44] = uint8_t(slot);
            bytes[48] = 0;
            // The version goes in low byte first at offsets 49 to 52, which makes the header 53
            // bytes, the amount the stdio benchmark reads.
            for (int i = 0; i < 4; ++i) bytes[size_t(49 + i)] = uint8_t(SAVE_GAME_VERSION >> (8 * i));
            char name[16];
            Save_Game_Name(name, slot);
            // The unnamed stream closes at the end of the statement, so each file is complete
            // before the next begins.
            std::ofstream(Dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                              std::streamsize(bytes.size()));
        }
        std::filesystem::current_path(Dir);
    }
    ~Saves()
    {
        // Leaves the folder before removing it, so the process isn't left in a directory that no
        // longer exists.
        std::filesystem::current_path(Before);
        std::error_code error;
        std::filesystem::remove_all(Dir, error);
    }
};

void BM_Fill_Load_List(benchmark::State& state)
{
    Saves saves;
    for (auto _ : state) {
        // A new dialog each time, so that every pass fills an empty list.
        LoadSaveDialog dialog(LoadSaveDialog::LOAD);
        dialog.Fill_List(nullptr);
        benchmark::DoNotOptimize(dialog.Files.Used_Count());
    }
}
BENCHMARK(BM_Fill_Load_List);

void BM_Read_Headers_Stdio(benchmark::State& state)
{
    Saves saves;
    for (auto _ : state) {
        for (int slot = 0; slot < 100; ++slot) {
            char name[16];
            Save_Game_Name(name, slot);
            uint8_t header[53];
            FILE* file = std::fopen(name, "rb");
            if (!file) continue;
            benchmark::DoNotOptimize(std::fread(header, 1, sizeof header, file));
            std::fclose(file);
        }
    }
}
BENCHMARK(BM_Read_Headers_Stdio);

}  // namespace
