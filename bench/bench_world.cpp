// The map and the game frame: revealing around a cell at sight radius 10, one
// resort pass of a ground layer of 300 objects, and real game frames of a
// six-house skirmish of some 500 live objects, in frames per second and as a
// multiple of real time.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/skirmish.h"
#include "code/interface/mouse.h"
#include "code/shell/globals.h"
#include "code/world/aircraft.h"
#include "code/world/building.h"
#include "code/world/house.h"
#include "code/world/infantry.h"
#include "code/world/scenario.h"
#include "code/world/unit.h"
#include "code/world/object.h"
#include "code/world/type.h"
#include "tools/map_writer.h"
#include "tools/simrun/runner.h"

namespace {

class BenchType : public ObjectType {
public:
    BenchType() : ObjectType(true, false, false, false, true, false, false, false, 0, "BENCH", 0, 100) {}
    bool Spawn_At(CellIndex, HouseTypeId) const override { return false; }
    GameObject* Make_Instance(HouseTypeId) const override { return nullptr; }
};
BenchType Type;

class BenchObject : public GameObject {
public:
    const ObjectType& Type_Of() const override { return Type; }
    void Draw_At(int, int, int) override {}
};

void Rate(benchmark::State& state, const char* name)
{
    state.counters[name] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void Start_Map()
{
    Runner_Start_Up();
    MapScreen.Clear_Map_State();
    MapScreen.Set_Map_Area(1, 1, 62, 62);
}

HouseType PlayerType(HOUSE_GOODGUY, 0, "GOODGUY");
House Player(&PlayerType);

// Every cell already mapped: what a moving object pays most of the time.
void BM_RevealFrom10Mapped(benchmark::State& state)
{
    Start_Map();
    PlayerHouse = &Player;
    MapScreen.Reveal_From(32 * 64 + 32, 10, false);
    for (auto _ : state) {
        MapScreen.Reveal_From(32 * 64 + 32, 10, false);
        benchmark::ClobberMemory();
    }
    Rate(state, "reveals/s");
}
BENCHMARK(BM_RevealFrom10Mapped);

void BM_RevealFrom10Fresh(benchmark::State& state)
{
    Start_Map();
    PlayerHouse = &Player;
    for (auto _ : state) {
        state.PauseTiming();
        for (int32_t i = 0; i < MapScreen.Count(); ++i) MapScreen[i].Flags = 0;
        state.ResumeTiming();
        MapScreen.Reveal_From(32 * 64 + 32, 10, false);
        benchmark::ClobberMemory();
    }
    Rate(state, "reveals/s");
}
BENCHMARK(BM_RevealFrom10Fresh);

// Nearly sorted, with one object in ten moving a little each frame.
void BM_Resort300(benchmark::State& state)
{
    std::vector<std::unique_ptr<BenchObject>> objects;
    Layer layer;
    for (int i = 0; i < 300; ++i) {
        objects.push_back(std::make_unique<BenchObject>());
        objects.back()->Coord = XY_Coord((i * 37) % 0x4000, (i * 53) % 0x4000);
        layer.Add_Object(objects.back().get(), true);
    }
    int tick = 0;
    for (auto _ : state) {
        for (int i = tick % 10; i < 300; i += 10) {
            Coord& c = objects[size_t(i)]->Coord;
            c = XY_Coord(Coord_X(c), (Coord_Y(c) + ((tick & 1) ? 40 : -40)) & 0x3FFF);
        }
        ++tick;
        benchmark::DoNotOptimize(layer.Resort());
    }
    Rate(state, "passes/s");
}
BENCHMARK(BM_Resort300);

// Six houses, one human and five computers, each with its starting forces,
// a row of ten structures (power plants and guard towers) and 22 soldiers:
// some 500 live objects from the first frame.
constexpr SkirmishLayout Skirmish = {6, 10, 22, 8, 11, 14};

// Real game frames of the skirmish; the game starts again every 900 frames
// (off the clock) so that the count of objects stays near where it began.
void BM_SkirmishFrame(benchmark::State& state)
{
    BenchFolder folder("");
    if (!folder.Entered || !Write_Skirmish(folder, Skirmish)) {
        state.SkipWithError("cannot write the scenario");
        return;
    }
    RunnerOptions options = Skirmish_Options(Skirmish, 40);
    std::string error;
    Runner_Start_Up();
    if (!Runner_Load("SCM01EA", options, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    int64_t objects = 0;
    int frames = 0;
    for (auto _ : state) {
        if (++frames == 900) {
            state.PauseTiming();
            frames = 0;
            Runner_Load("SCM01EA", options, error);
            state.ResumeTiming();
        }
        Runner_Frame();
        objects += Live_Objects();
    }
    const double iterations = double(state.iterations());
    state.counters["frames/s"] = benchmark::Counter(iterations, benchmark::Counter::kIsRate);
    // A game runs 15 logic frames a second.
    state.counters["xrealtime"] = benchmark::Counter(iterations / 15, benchmark::Counter::kIsRate);
    state.counters["objects"] = iterations > 0 ? double(objects) / iterations : 0;
    GameActive = 0;
    Empty_Scenario();
}
BENCHMARK(BM_SkirmishFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
