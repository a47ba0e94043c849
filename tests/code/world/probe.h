// Small object classes for the world tests: Probe, a vehicle of the Units
// heap whose answers the tests set, and Dummy<Base>, a bare object of any
// heap. Neither may add data members: they live in slots of their base's
// size, so what they record is kept beside them by slot.
#pragma once

#include <cstddef>
#include <new>
#include <set>
#include <utility>
#include <vector>

#include "code/interface/mouse.h"
#include "code/shell/globals.h"
#include "code/world/aircraft.h"
#include "code/world/anim.h"
#include "code/world/building.h"
#include "code/world/bullet.h"
#include "code/world/house.h"
#include "code/world/infantry.h"
#include "code/world/logic.h"
#include "code/world/team.h"
#include "code/world/teamtype.h"
#include "code/world/terrain.h"
#include "code/world/trigger.h"
#include "code/world/unit.h"
#include "tests/code/world/heaps.h"

class TestType : public BuildingType {
public:
    TestType(const char* name, bool selectable, uint16_t strength, bool leader = false, bool immune = false)
        : BuildingType(true, false, false, false, selectable, true, false, immune, 0, name, 0, strength)
    {
        if (leader) Flags |= SELECTS_AS_LEADER;
        ThreatValue = 7;
    }
    bool Spawn_At(CellIndex, HouseTypeId) const override { return false; }
    GameObject* Make_Instance(HouseTypeId) const override { return nullptr; }
    // The plain object type's answers, not a structure's.
    ::Coord Adjust_Coord(::Coord coord) const override { return ObjectType::Adjust_Coord(coord); }
    void Pixel_Size(int& width, int& height) const override { ObjectType::Pixel_Size(width, height); }
};

inline TestType PlainType("PLAIN", true, 100);
inline TestType LeaderType("LEADER", true, 100, true);
inline TestType FixedType("FIXED", false, 100);
inline TestType ImmuneType("IMMUNE", true, 100, false, true);
inline TestType NoStrengthType("ZERO", true, 0);

inline HouseType GoodType(HOUSE_GOODGUY, 0, "GoodGuy");
inline HouseType BadType(HOUSE_BADGUY, 0, "BadGuy");
// Made on first use: the houses' heap may not be built yet while globals are.
inline House* Good_Side()
{
    static House side(&GoodType);
    return &side;
}
inline House* Bad_Side()
{
    static House side(&BadType);
    return &side;
}

struct ProbeRecord {
    const TestType* Type = &PlainType;
    std::vector<std::pair<Target, bool>> Forgotten;
    std::vector<MissionType> Steps;
    int StepDelay = 5;
    int Draws = 0;
};
inline ProbeRecord ProbeRecords[UNIT_MAX];
inline std::set<int> BlockedCells;

class Probe : public Unit {
public:
    explicit Probe(const TestType* type = &PlainType, ::House* house = Good_Side())
    {
        ProbeRecords[Slot()] = ProbeRecord();
        ProbeRecords[Slot()].Type = type;
        Strength = int16_t(type->MaxStrength);
        House = house;
    }

    static void* operator new(size_t) noexcept { return Take_Object_Slot(Units); }
    static void operator delete(void* pointer) { Units.Release_Object(pointer); }

    int Slot() const { return Units.Index_Of(this); }
    ProbeRecord& Record() const { return ProbeRecords[Slot()]; }

    const ObjectType& Type_Of() const override { return *Record().Type; }
    void Draw_At(int, int, int) override { ++Record().Draws; }
    uint8_t Cell_Entry_Check(CellIndex cell, Facing) const override { return BlockedCells.count(cell) ? 1 : 0; }
    void Forget(Target target, bool all) override { Record().Forgotten.emplace_back(target, all); }
    bool Player_May_Move() const override { return PlayerHouse && Owner() == PlayerHouse->Class->House; }
    int Sleep_Mission_Step() override { return Step(MISSION_SLEEP); }
    int Guard_Mission_Step() override { return Step(MISSION_GUARD); }
    int Hunt_Mission_Step() override { return Step(MISSION_HUNT); }

private:
    int Step(MissionType mission)
    {
        Record().Steps.push_back(mission);
        return Record().StepDelay;
    }
};
static_assert(sizeof(Probe) == sizeof(Unit));

template <class Base>
class Dummy : public Base {
public:
    const ObjectType& Type_Of() const override { return PlainType; }
    void Draw_At(int, int, int) override {}
};

// Builds an object of the class in the next free slot of its heap; null
// when the heap is full.
template <class T, class Heap>
T* Make_In(Heap& heap)
{
    static_assert(sizeof(T) <= sizeof(*heap.Slot_Object(0)));
    void* slot = Take_Object_Slot(heap);
    return slot ? ::new (slot) T() : nullptr;
}

template <class T, class Heap>
void Destroy_In(Heap& heap, T* object)
{
    object->~T();
    heap.Release_Object(object);
}

// A world with the start-up heaps and the map, a game running and the
// player on GoodGuy; everything made is thrown away after each test.
class WorldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        worldtest::Set_Start_Heaps();
        if (MapScreen.Count() == 0) MapScreen.Load_Once();
        MapScreen.Init_Cells();
        GameActive = 1;
        ScenarioInit = 0;
        Frame = 0;
        GameType = 0;
        DebugFlag = false;
        PlayerHouse = Good_Side();
        MapScreen.PendingObject = nullptr;
        BlockedCells.clear();
        Clear_Selection();
    }

    void TearDown() override
    {
        Clear_Selection();
        Logic.Clear();
        for (Layer& layer : MapScreen.Layers) layer.Clear();
        while (Units.Count() > 0) delete static_cast<Probe*>(Units[0]);
        MapScreen.Init_Cells();
        GameActive = 0;
    }
};
