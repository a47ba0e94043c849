// Vehicles: a logic pass of 300 vehicles, tanks driving to random cells and
// harvesters working davezozo fields, in frames per second; with one house in
// play and with six, whose threat maps each move of an armed vehicle updates.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "code/interface/mouse.h"
#include "code/shell/globals.h"
#include "code/world/house.h"
#include "code/world/unit.h"
#include "library/globals.h"
#include "tools/simrun/runner.h"

namespace {

void BM_LogicPass300Vehicles(benchmark::State& state)
{
    Runner_Start_Up();
    MapScreen.Clear_Map_State();
    MapScreen.Set_Map_Area(1, 1, 62, 62);
    static const HouseTypeId sides[] = {HOUSE_GOODGUY, HOUSE_BADGUY, HOUSE_NEUTRAL,
                                        HOUSE_MULTI1,  HOUSE_MULTI2,  HOUSE_MULTI3};
    for (int i = 0; i < state.range(0) && i < 6; ++i) new House(sides[i]);
    GameActive = 1;
    ScenarioInit = 1;
    GameType = 0;
    // Fields of davezozo in a band across the map.
    for (int y = 28; y < 36; ++y) {
        for (int x = 2; x < 62; ++x) {
            MapCell& cell = MapScreen[y * 64 + x];
            cell.Overlay = 6;
            cell.OverlayData = 11;
            cell.Land = LAND_DAVEZOZO;
        }
    }
    std::mt19937 random(5);
    for (int i = 0; i < 300; ++i) {
        const bool harvester = i % 3 == 0;
        Unit* unit = new Unit(harvester ? UNIT_HARV : UNIT_MTNK, HOUSE_GOODGUY);
        if (!unit) break;
        const int cell = (2 + int(random() % 60)) + (2 + int(random() % 60)) * 64;
        if (!unit->Put_On_Map(Cell_Coord(CellIndex(cell)), 0)) {
            delete unit;
            continue;
        }
        unit->Order_Mission(harvester ? MISSION_HARVEST : MISSION_GUARD);
        unit->Begin_Mission_Now();
    }
    ScenarioInit = 0;
    for (auto _ : state) {
        ++Frame;
        for (int32_t i = 0; i < Units.Count(); ++i) {
            Unit* unit = Units[i];
            if (!unit->Is_Type(UNIT_HARV) && unit->Destination == TARGET_NONE && !unit->Is_Moving()) {
                unit->Order_Destination(As_Target(CellIndex((2 + int(random() % 60)) + (2 + int(random() % 60)) * 64)));
            }
            unit->Frame_Update();
        }
    }
    Unit::Init();
    House::Init();
    GameActive = 0;
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LogicPass300Vehicles)->Arg(1)->Arg(6);

// What each map move of an armed object costs the threat maps of six houses.
void BM_ThreatUpdateSixHouses(benchmark::State& state)
{
    Runner_Start_Up();
    MapScreen.Clear_Map_State();
    static const HouseTypeId sides[] = {HOUSE_GOODGUY, HOUSE_BADGUY, HOUSE_NEUTRAL,
                                        HOUSE_MULTI1,  HOUSE_MULTI2,  HOUSE_MULTI3};
    for (HouseTypeId side : sides) new House(side);
    int cell = 0;
    for (auto _ : state) {
        MapScreen[cell].Update_Threat(HOUSE_GOODGUY, 10);
        MapScreen[cell].Update_Threat(HOUSE_GOODGUY, -10);
        cell = (cell + 65) & 4095;
    }
    House::Init();
    state.counters["updates/s"] = benchmark::Counter(2.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ThreatUpdateSixHouses);

}  // namespace
