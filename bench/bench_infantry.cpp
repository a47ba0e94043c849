// Infantry: a logic pass of 300 soldiers and civilians of two sides, some
// walking to random cells, some hunting each other, the rest standing and
// fidgeting, in frames per second. The fallen are replaced.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "code/interface/mouse.h"
#include "code/shell/globals.h"
#include "code/world/anim.h"
#include "code/world/bullet.h"
#include "code/world/house.h"
#include "code/world/infantry.h"
#include "code/world/logic.h"
#include "library/globals.h"
#include "tools/simrun/runner.h"

namespace {

constexpr int SOLDIERS = 300;

CellIndex Random_Cell(std::mt19937& random)
{
    return CellIndex((2 + int(random() % 60)) + (2 + int(random() % 60)) * 64);
}

void Enlist(std::mt19937& random, int n)
{
    static const int Types[] = {INFANTRY_E1, INFANTRY_E2, INFANTRY_E3, INFANTRY_E4, INFANTRY_C1, INFANTRY_C2};
    const HouseTypeId house = n % 2 ? HOUSE_BADGUY : HOUSE_GOODGUY;
    InfantryObject* soldier = new InfantryObject(Types[n % 6], house);
    if (!soldier) return;
    // The two sides start in their own halves and meet in the middle.
    CellIndex cell = Random_Cell(random);
    cell = CellIndex((cell & 63) / 2 + (house == HOUSE_BADGUY ? 32 : 0) + (cell & ~63));
    if (!soldier->Put_On_Map(Cell_Coord(cell), 0)) {
        delete soldier;
        return;
    }
    const int role = n % 3;
    soldier->Order_Mission(role == 0 ? MISSION_HUNT : role == 1 ? MISSION_MOVE : MISSION_GUARD);
    if (role == 1) soldier->Order_Destination(As_Target(Random_Cell(random)));
    soldier->Begin_Mission_Now();
}

void BM_LogicPass300Infantry(benchmark::State& state)
{
    Runner_Start_Up();
    InfantryType::Init_Types();
    InfantryObject::Init_Heap();
    MapScreen.Clear_Map_State();
    MapScreen.Set_Map_Area(1, 1, 62, 62);
    new House(HOUSE_GOODGUY);
    new House(HOUSE_BADGUY);
    GameActive = 1;
    GameType = 0;
    std::mt19937 random(7);
    int enlisted = 0;
    ScenarioInit = 1;
    while (Infantry.Count() < SOLDIERS && enlisted < 4 * SOLDIERS) Enlist(random, enlisted++);
    ScenarioInit = 0;
    const int first = enlisted;
    int walking = 0;
    for (auto _ : state) {
        for (int i = 0; i < 5 && Infantry.Count() < SOLDIERS; ++i) Enlist(random, enlisted++);
        for (int32_t i = 0; i < Infantry.Count(); ++i) {
            InfantryObject* soldier = Infantry[i];
            if (soldier->Mission == MISSION_GUARD && soldier->Destination == TARGET_NONE && i % 3 == 1) {
                soldier->Order_Destination(As_Target(Random_Cell(random)));
            }
        }
        Logic.Frame_Update();
        ++Frame;
        for (int32_t i = 0; i < Infantry.Count(); ++i) walking += Infantry[i]->Is_Moving();
    }
    Bullet::Init();
    Anim::Init();
    while (Infantry.Count() > 0) delete Infantry[Infantry.Count() - 1];
    Logic.Clear();
    House::Init();
    GameActive = 0;
    // How many fell and were replaced, and how many walked, a frame.
    state.counters["fallen"] = benchmark::Counter(double(enlisted - first) / double(state.iterations()));
    state.counters["walking"] = benchmark::Counter(double(walking) / double(state.iterations()));
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LogicPass300Infantry);

}  // namespace
