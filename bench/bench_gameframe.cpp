// The whole game frame at speed 0 on a headless screen, against the shared
// logic step with the screen's paint alone, on the same world in the same
// run: each pass times one of each, so both see the same objects.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "code/interface/mouse.h"
#include "code/shell/gameframe.h"
#include "code/shell/globals.h"
#include "code/shell/options.h"
#include "code/world/aircraft.h"
#include "code/world/building.h"
#include "code/world/infantry.h"
#include "code/world/scenario.h"
#include "code/world/unit.h"
#include "tools/scenario_writer.h"
#include "tools/simrun/runner.h"
#include "tools/simrun/screen.h"

namespace {

// A folder of its own under /tmp for the scenario files, removed afterwards.
class BenchFolder {
public:
    BenchFolder()
    {
        if (!getcwd(Here, sizeof Here)) return;
        Dir = "/tmp/korvane-bench-frame-" + std::to_string(getpid());
        Entered = mkdir(Dir.c_str(), 0700) == 0 && chdir(Dir.c_str()) == 0;
    }
    ~BenchFolder()
    {
        for (const std::string& name : Files) std::remove(name.c_str());
        if (Entered && chdir(Here) == 0) std::remove(Dir.c_str());
    }
    bool Write(const std::string& name, const std::string& data)
    {
        FILE* file = std::fopen(name.c_str(), "wb");
        if (!file) return false;
        Files.push_back(name);
        const bool good = std::fwrite(data.data(), 1, data.size(), file) == data.size();
        return std::fclose(file) == 0 && good;
    }
    bool Entered = false;

private:
    char Here[4096] = {};
    std::string Dir;
    std::vector<std::string> Files;
};

// Four houses, each with eight structures and 56 soldiers beside its
// starting forces: some 300 live objects.
bool Write_World(BenchFolder& folder)
{
    const WholeScenario map = Multiplayer_Scenario(4);
    ScenarioText more;
    more.Section("STRUCTURES");
    for (int house = 0; house < 4; ++house) {
        const std::string owner = "Multi" + std::to_string(house + 1);
        for (int n = 0; n < 8; ++n) {
            const int cell = (10 + house * 10) * 64 + 14 + n * 3;
            more.Key(std::to_string(house * 8 + n), owner + (n % 3 == 2 ? ",GTWR,256," : ",NUKE,256,") + std::to_string(cell) + ",0,None");
        }
    }
    more.Section("INFANTRY");
    for (int house = 0; house < 4; ++house) {
        const std::string owner = "Multi" + std::to_string(house + 1);
        for (int n = 0; n < 56; ++n) {
            const int cell = (13 + house * 10 + n / 14) * 64 + 12 + n % 14 * 3;
            more.Key(std::to_string(house * 56 + n), owner + ",E1,256," + std::to_string(cell) + ",0,Guard,0,None");
        }
    }
    return folder.Write("SCM01EA.INI", map.Text + more.Text()) &&
           folder.Write("SCM01EA.BIN", std::string(map.Map.begin(), map.Map.end()));
}

int32_t Live_Objects() { return Units.Count() + Infantry.Count() + Aircraft.Count() + Buildings.Count(); }

using Clock = std::chrono::steady_clock;

void BM_GameFrameAgainstLogicAndPaint(benchmark::State& state)
{
    BenchFolder folder;
    if (!folder.Entered || !Write_World(folder)) {
        state.SkipWithError("cannot write the scenario");
        return;
    }
    std::string error;
    if (!Screen_Open(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    RunnerOptions options;
    options.Seed = 3;
    options.Network = 1;
    options.Players = 1;
    options.Houses = 4;
    options.Computers = true;
    options.Bases = true;
    options.Units = 10;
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
