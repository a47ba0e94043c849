// The map and the logic pass: revealing around a cell at sight radius 10,
// one resort pass of a ground layer of 300 objects, and the runner's logic
// pass over a scenario with davezozo growing and spreading, in frames per second.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "code/interface/mouse.h"
#include "code/shell/globals.h"
#include "code/world/house.h"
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

void BM_RunnerLogicPass(benchmark::State& state)
{
    char here[4096];
    if (!getcwd(here, sizeof here)) return;
    std::string dir = "/tmp/korvane-bench-" + std::to_string(getpid());
    if (mkdir(dir.c_str(), 0700) != 0 || chdir(dir.c_str()) != 0) return;
    MapGrid grid;
    std::vector<uint8_t> bytes = grid.Bytes();
    FILE* file = std::fopen("BENCH.BIN", "wb");
    if (!file) return;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    ScenarioText text;
    text.Section("MAP").Key("X", 1).Key("Y", 1).Key("Width", 62).Key("Height", 62);
    file = std::fopen("BENCH.INI", "wb");
    if (!file) return;
    std::fwrite(text.Text().data(), 1, text.Text().size(), file);
    std::fclose(file);

    static const OverlayRules davezozo{LAND_DAVEZOZO, 0, 0, OVERLAY_IS_DAVEZOZO};
    for (int type = OVERLAY_DAVEZOZO_FIRST; type <= OVERLAY_DAVEZOZO_LAST; ++type) OverlayTypeRules[type] = &davezozo;
    Runner_Start_Up();
    RunnerOptions options;
    options.Seed = 1;
    options.Special = (1u << 19) | (1u << 20);
    std::string error;
    Runner_Load("BENCH", options, error);
    for (int cell = 10 * 64; cell < 50 * 64; cell += 7) {
        MapScreen[cell].Overlay = 6;
        MapScreen[cell].OverlayData = 8;
        MapScreen[cell].Recompute_Land();
    }
    for (auto _ : state) Runner_Frame();
    Rate(state, "frames/s");
    std::remove("BENCH.BIN");
    std::remove("BENCH.INI");
    if (chdir(here) == 0) std::remove(dir.c_str());
}
BENCHMARK(BM_RunnerLogicPass);

}  // namespace
