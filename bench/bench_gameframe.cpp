// The whole game frame at speed 0 on a headless screen, against the shared
// logic step with the screen's paint alone, on the same world in the same
// run: each pass times one of each, so both see the same objects.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench/skirmish.h"
#include "code/interface/mouse.h"
#include "code/shell/gameframe.h"
#include "code/shell/globals.h"
#include "code/shell/options.h"
#include "code/world/aircraft.h"
#include "code/world/building.h"
#include "code/world/infantry.h"
#include "code/world/scenario.h"
#include "code/world/unit.h"
#include "tools/simrun/runner.h"
#include "tools/simrun/screen.h"

namespace {

// Four houses, each with eight structures and 56 soldiers beside its
// starting forces: some 300 live objects.
constexpr SkirmishLayout World = {4, 8, 56, 10, 14, 12};

using Clock = std::chrono::steady_clock;

void BM_GameFrameAgainstLogicAndPaint(benchmark::State& state)
{
    BenchFolder folder("frame-");
    if (!folder.Entered || !Write_Skirmish(folder, World)) {
        state.SkipWithError("cannot write the scenario");
        return;
    }
    std::string error;
    if (!Screen_Open(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    RunnerOptions options = Skirmish_Options(World, 10);
    Runner_Start_Up();
    if (!Runner_Load("SCM01EA", options, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Screen_Ready();
    Options.Set_Game_Speed(0);
    double frame_seconds = 0;
    double base_seconds = 0;
    int64_t objects = 0;
    int frames = 0;
    for (auto _ : state) {
        // Off the clock the game starts again now and then, so the count of
        // objects stays near where it began.
        if ((frames += 2) >= 900) {
            state.PauseTiming();
            frames = 0;
            Runner_Load("SCM01EA", options, error);
            state.ResumeTiming();
        }
        const Clock::time_point start = Clock::now();
        Run_Game_Frame();
        const Clock::time_point middle = Clock::now();
        Game_Logic_Frame();
        Game_Countdown_Frame();
        Game_Frame_Counted();
        MapScreen.Paint();
        const Clock::time_point end = Clock::now();
        frame_seconds += std::chrono::duration<double>(middle - start).count();
        base_seconds += std::chrono::duration<double>(end - middle).count();
        objects += Live_Objects();
    }
    const double passes = double(state.iterations());
    if (passes > 0 && frame_seconds > 0 && base_seconds > 0) {
        state.counters["frame_us"] = frame_seconds / passes * 1e6;
        state.counters["logic_paint_us"] = base_seconds / passes * 1e6;
        state.counters["ratio"] = frame_seconds / base_seconds;
        // Speed 4 asks for 15 frames a second.
        state.counters["xrealtime_speed4"] = passes / frame_seconds / 15;
        state.counters["objects"] = double(objects) / passes;
    }
    GameActive = 0;
    Empty_Scenario();
}
BENCHMARK(BM_GameFrameAgainstLogicAndPaint)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
