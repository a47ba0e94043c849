// Movement: planning paths on a 64 x 64 grid with random obstacles, in
// paths per second, and a logic pass of 100 vehicles driving planned paths
// across an open map, in frames per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "code/interface/mouse.h"
#include "code/shell/globals.h"
#include "code/world/house.h"
#include "code/world/path.h"
#include "code/world/unit.h"
#include "tools/simrun/runner.h"

namespace {

// One entry code per cell, shared by the path and vehicle runs. The low six bits of an index are
// the column and the rest the row, so cell 130 is column 2, row 2. Each benchmark must refill it
// before picking cells, or it inherits the other's obstacles.
uint8_t Grid[4096];

// The same seed gives the same obstacles on every run. At 10 percent about 410 of the 4096 cells
// get 5; at 0 no cell does, as a remainder is never below 0.
void Fill_Grid(unsigned seed, int percent)
{
    std::mt19937 random(seed);
    for (uint8_t& cell : Grid) cell = int(random() % 100) < percent ? 5 : 0;
}

class BenchType : public TechnoType {
public:
    BenchType() : TechnoType(true, false, false, false, true, true, false, false, 0, "BENCH", 0, 100) {}
    bool Spawn_At(CellIndex, HouseTypeId) const override { return false; }
    GameObject* Make_Instance(HouseTypeId) const override { return nullptr; }
};
BenchType Type;

class Walker : public FootObject {
public:
    const ObjectType& Type_Of() const override { return Type; }
    void Draw_At(int, int, int) override {}
    // The range test comes first because a search may ask about a cell beyond the grid's edge;
    // such a cell answers 5, like an obstacle.
    uint8_t Cell_Entry_Check(CellIndex cell, Facing) const override
    {
        return cell < 0 || cell >= 4096 ? 5 : Grid[cell];
    }
};

class Vehicle : public TargetingObject {
public:
    Vehicle() : TargetingObject(UNIT_MTNK, HOUSE_NONE) { ActiveFlags = IS_ACTIVE; }
    void Draw_At(int, int, int) override {}
    ClassKind Kind_Of() const override { return ClassKind::Vehicle; }
    // Looks at the grid alone, so other vehicles never count as obstacles in this answer.
    uint8_t Cell_Entry_Check(CellIndex cell, Facing) const override
    {
        return cell < 0 || cell >= 4096 ? 5 : Grid[cell];
    }
};

void Rate(benchmark::State& state, const char* name)
{
    state.counters[name] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Draws until it hits an open cell in columns and rows 2 to 61. It would never return if the grid
// had no such cell.
int Free_Cell(std::mt19937& random)
{
    for (;;) {
        const int cell = int(random() % 4096);
        if (Grid[cell] == 0 && (cell & 63) > 1 && (cell & 63) < 62 && (cell >> 6) > 1 && (cell >> 6) < 62) return cell;
    }
}

void BM_PlotPath64x64(benchmark::State& state)
{
    Fill_Grid(7, int(state.range(0)));
    std::mt19937 random(11);
    std::vector<std::pair<int, int>> trips;
    // The trips are drawn before the loop so that picking cells is not timed.
    for (int i = 0; i < 256; ++i) trips.emplace_back(Free_Cell(random), Free_Cell(random));
    Walker walker;
    uint8_t buffer[PATH_BUFFER_SIZE];
    size_t trip = 0;
    for (auto _ : state) {
        walker.Coord = Cell_Coord(CellIndex(trips[trip].first));
        const PathRecord* path = Plot_Path(walker, CellIndex(trips[trip].second), buffer, PATH_BUFFER_SIZE, 4);
        benchmark::DoNotOptimize(path->Cost);
        trip = (trip + 1) % trips.size();
    }
    Rate(state, "paths/s");
}
BENCHMARK(BM_PlotPath64x64)->Arg(10)->Arg(25);

HouseType PlayerType(HOUSE_GOODGUY, 0, "GOODGUY");
// Must follow PlayerType, whose address it takes: objects in one file are constructed in order.
House Player(&PlayerType);

void BM_LogicPass100Vehicles(benchmark::State& state)
{
    Runner_Start_Up();
    MapScreen.Clear_Map_State();
    MapScreen.Set_Map_Area(1, 1, 62, 62);
    UnitType::Init_Types();
    GameActive = 1;
    ScenarioInit = 0;
    // Zero percent leaves every cell open, whatever the seed.
    Fill_Grid(3, 0);
    std::mt19937 random(5);
    std::vector<std::unique_ptr<Vehicle>> vehicles;
    for (int i = 0; i < 100; ++i) {
        auto vehicle = std::make_unique<Vehicle>();
        vehicle->House = &Player;
        vehicle->Coord = Cell_Coord(CellIndex(Free_Cell(random)));
        vehicle->Bits &= ~GameObject::IN_LIMBO;
        vehicle->Mark_Area(MARK_DOWN);
        vehicles.push_back(std::move(vehicle));
    }
    for (auto _ : state) {
        ++Frame;
        for (auto& vehicle : vehicles) {
            // A vehicle that has arrived gets a new trip at once, so the load does not fade as the
            // run goes on.
            if (vehicle->Destination == TARGET_NONE && !vehicle->Is_Moving()) {
                vehicle->Order_Destination(As_Target(CellIndex(Free_Cell(random))));
            }
            vehicle->Frame_Update();
        }
    }
    // Takes back the marks made at placement while the vehicles still exist; the vector destroys
    // them on return.
    for (auto& vehicle : vehicles) vehicle->Mark_Area(MARK_UP);
    GameActive = 0;
    Rate(state, "frames/s");
}
BENCHMARK(BM_LogicPass100Vehicles);

}  // namespace
