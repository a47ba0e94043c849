// Aircraft: a logic pass over a sky full of aircraft (the heap's 30:
// gunships of two sides attacking cells across the map, transports flying
// from cell to cell and landing, each sent off again once it hangs still),
// in frames per second; and the searches for a landing cell and a firing
// position over a crowded map, in calls per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "code/interface/mouse.h"
#include "code/shell/globals.h"
#include "code/world/aircraft.h"
#include "code/world/house.h"
#include "library/globals.h"
#include "tools/simrun/runner.h"

namespace {

CellIndex Random_Cell(std::mt19937& random)
{
    return CellIndex((2 + int(random() % 60)) + (2 + int(random() % 60)) * 64);
}

void Start_World()
{
    Runner_Start_Up();
    MapScreen.Clear_Map_State();
    MapScreen.Set_Map_Area(1, 1, 62, 62);
    for (CellIndex cell = 0; cell < MAP_CELL_TOTAL; ++cell) MapScreen[cell].Flags |= CELL_MAPPED;
    MapScreen.Waypoints[WAYPOINT_REINFORCEMENTS] = -1;
    new House(HOUSE_GOODGUY);
    new House(HOUSE_BADGUY);
    GameActive = 1;
    GameType = 0;
}

void End_World()
{
    while (Aircraft.Count() > 0) delete Aircraft[Aircraft.Count() - 1];
    House::Init();
    GameActive = 0;
}

AircraftObject* Launch(int type, HouseTypeId house, CellIndex cell)
{
    AircraftObject* plane = new AircraftObject(type, house);
    if (!plane) return nullptr;
    if (!plane->Put_On_Map(Cell_Coord(cell), 0)) {
        delete plane;
        return nullptr;
    }
    return plane;
}

// Gunships attack a cell somewhere on the map (a hunting helicopter with
// nothing in range sets down and stays), transports fly to one.
void Send_Off(AircraftObject* plane, std::mt19937& random)
{
    const Target cell = As_Target(Random_Cell(random));
    if (plane->Class_Of().PrimaryWeapon != WEAPON_NONE) {
        plane->Ammo = plane->Class_Of().MaxAmmo;
        plane->Order_Target(cell);
        plane->Order_Mission(MISSION_ATTACK);
    } else {
        plane->Order_Mission(MISSION_MOVE);
        plane->Order_Destination(cell);
    }
}

void BM_LogicPassSkyFullOfAircraft(benchmark::State& state)
{
    Start_World();
    std::mt19937 random(5);
    for (int i = 0; i < AIRCRAFT_MAX; ++i) {
        const bool transport = i % 3 == 0;
        const HouseTypeId house = i % 2 == 0 ? HOUSE_GOODGUY : HOUSE_BADGUY;
        AircraftObject* plane = Launch(transport ? AIRCRAFT_TRANSPORT : AIRCRAFT_HELICOPTER, house, Random_Cell(random));
        if (!plane) continue;
        Send_Off(plane, random);
    }
    std::vector<::Coord> was_at(static_cast<size_t>(AIRCRAFT_MAX));
    std::vector<int> still_for(static_cast<size_t>(AIRCRAFT_MAX), 0);
    for (auto _ : state) {
        ++Frame;
        for (int32_t i = 0; i < Aircraft.Count(); ++i) {
            AircraftObject* plane = Aircraft[i];
            // One that has hung still for half a second (landed, or hovering
            // over its target) is sent off again, so the sky keeps flying.
            if (plane->Coord != was_at[size_t(i)]) {
                was_at[size_t(i)] = plane->Coord;
                still_for[size_t(i)] = 0;
            } else if (++still_for[size_t(i)] >= 30) {
                still_for[size_t(i)] = 0;
                Send_Off(plane, random);
            }
            plane->Frame_Update();
        }
    }
    End_World();
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LogicPassSkyFullOfAircraft);

// Rock on three cells of four and every aircraft of the heap claiming a
// cell, so that the searches walk many rings before they find one.
void Crowd_The_Map(std::mt19937& random)
{
    for (CellIndex cell = 0; cell < MAP_CELL_TOTAL; ++cell) {
        if (cell % 4 != 0) MapScreen[cell].Land = LAND_ROCK;
    }
    for (int i = 0; i < AIRCRAFT_MAX - 1; ++i) {
        AircraftObject* plane = Launch(AIRCRAFT_HELICOPTER, HOUSE_BADGUY, Random_Cell(random));
        if (plane) plane->Destination = As_Target(CellIndex(Random_Cell(random) & ~3));
    }
}

void BM_NewLandingZoneCrowded(benchmark::State& state)
{
    Start_World();
    std::mt19937 random(7);
    Crowd_The_Map(random);
    AircraftObject* heli = Aircraft.Count() > 0 ? Aircraft[0] : nullptr;
    int64_t found = 0;
    for (auto _ : state) {
        const Target zone = heli->New_Landing_Zone(As_Target(CellIndex(Random_Cell(random) | 1)));
        found += zone != TARGET_NONE;
        benchmark::DoNotOptimize(zone);
    }
    End_World();
    MapScreen.Clear_Map_State();
    state.counters["calls/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_NewLandingZoneCrowded);

void BM_GoodFireLocationCrowded(benchmark::State& state)
{
    Start_World();
    std::mt19937 random(9);
    Crowd_The_Map(random);
    AircraftObject* heli = Aircraft.Count() > 0 ? Aircraft[0] : nullptr;
    for (auto _ : state) {
        const Target spot = heli->Good_Fire_Location(As_Target(Random_Cell(random)));
        benchmark::DoNotOptimize(spot);
    }
    End_World();
    MapScreen.Clear_Map_State();
    state.counters["calls/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GoodFireLocationCrowded);

}  // namespace
