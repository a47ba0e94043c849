// The world the house, factory and charge tests stand on: the heaps, the
// map's cells, wall overlays for the cells, the houses' seams pointed at
// recorders, and a small vehicle type for the factories to build.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "code/interface/mouse.h"
#include "code/interface/msglist.h"
#include "code/shell/globals.h"
#include "code/world/aircraft.h"
#include "code/world/building.h"
#include "code/world/cell.h"
#include "code/world/crate.h"
#include "code/world/factory.h"
#include "code/world/house.h"
#include "code/shell/effects.h"
#include "code/shell/pending.h"
#include "code/world/infantry.h"
#include "code/world/logic.h"
#include "code/world/team.h"
#include "code/world/teamtype.h"
#include "code/world/trigger.h"
#include "code/world/unit.h"
#include "library/random.h"
#include "tests/support/texts.h"

namespace housetest {

// What the seams were asked.
struct Record {
    // The speech numbers in the order they were asked for, repeats included, so a test can check
    // both how often and which.
    std::vector<int> Speeches;
};
// The speech recorder captures nothing and so needs a target at namespace scope. SetUp replaces
// the whole record, which keeps one test's speeches out of the next.
inline Record Calls;

// The lines on the screen's message list, oldest first, with their colours
// and the ticks they have left.
struct Posted {
    // The three vectors run in parallel: entry i of each describes the same message.
    std::vector<std::string> Texts;
    std::vector<int> Colours;
    std::vector<int> Ticks;
};
// Copies the list as it stands at the call, so a test must call again after each change to see new
// lines.
inline Posted Messages()
{
    Posted posted;
    for (const Gadget* node = OnScreenMessages.MessageHead; node; node = node->Next_Node()) {
        // The cast is unchecked: it holds as long as nothing but text labels is linked into the
        // message list.
        const TextLabel* label = static_cast<const TextLabel*>(node);
        posted.Texts.emplace_back(label->Text);
        posted.Colours.push_back(label->Colour);
        // TimeOut is a point on the system clock, so the present time is taken off to get the
        // ticks left.
        posted.Ticks.push_back(label->TimeOut - SystemClock.Time());
    }
    return posted;
}

// Both alliance lines take two names, the acting house first. Any other number gives an empty
// text.
inline const char* Test_Text(int number)
{
    switch (number) {
    case 675: return "%s s'allie avec %s.";
    case 676: return "%s rompt son alliance avec %s.";
    default: return "";
    }
}

// Price and Build_Time ignore the house asked for and return plain fields, so a test can set the
// exact cost and time it wants to trace.
class TestVehicleType : public UnitType {
public:
    TestVehicleType() : UnitType(true, false, false, false, true, true, false, false, 0, "TESTV", 0, 100) {}
    bool Spawn_At(CellIndex, HouseTypeId) const override { return false; }
    int32_t Price() const override { return Cost; }
    int32_t Build_Time(HouseTypeId) const override { return Time; }
    // Defined further down, since it needs the complete TestVehicle.
    GameObject* Make_Instance(HouseTypeId house) const override;

    // These sit on the one shared VehicleType; a test may change them because SetUp puts 1000 and
    // 1080 back.
    int32_t Cost = 1000;
    int32_t Time = 1080;
};
inline TestVehicleType VehicleType;

// A unit that takes its slot from the real Units heap, so Units.Count() and the sweeps over units
// include it.
class TestVehicle : public Unit {
public:
    explicit TestVehicle(::House* house = nullptr)
    {
        House = house;
        Strength = 100;
    }
    // Because this is noexcept, a null result makes the new expression yield null without running
    // the constructor.
    static void* operator new(size_t) noexcept { return Take_Object_Slot(Units); }
    static void operator delete(void* pointer) { Units.Release_Object(pointer); }

    const ObjectType& Type_Of() const override { return VehicleType; }
    void Draw_At(int, int, int) override {}
};

// Make_Instance gives null, so a factory gets no object from this type; tests make a TestBuilding
// directly instead.
class TestBuildingType : public BuildingType {
public:
    TestBuildingType() : BuildingType(true, false, false, true, true, true, false, false, 0, "TESTB", 0, 100) {}
    bool Spawn_At(CellIndex, HouseTypeId) const override { return false; }
    GameObject* Make_Instance(HouseTypeId) const override { return nullptr; }
};
inline TestBuildingType StoreType;

class TestBuilding : public Building {
public:
    explicit TestBuilding(::House* house) { House = house; }
    static void* operator new(size_t) noexcept { return Take_Object_Slot(Buildings); }
    static void operator delete(void* pointer) { Buildings.Release_Object(pointer); }

    const ObjectType& Type_Of() const override { return StoreType; }
    void Draw_At(int, int, int) override {}
};

// The house argument is dropped: the vehicle starts with a null House.
inline GameObject* TestVehicleType::Make_Instance(HouseTypeId) const { return new TestVehicle(); }

class HouseTest : public ::testing::Test {
protected:
    // Heaps are sized only while empty, as another test of the run may have sized them already.
    // Everything else is set again for each test.
    void SetUp() override
    {
        if (Houses.Length() == 0) Houses.Set_Heap(HOUSE_MAX);
        if (Factories.Length() == 0) Factories.Set_Heap(FACTORY_MAX);
        if (Units.Length() == 0) Units.Set_Heap(UNIT_MAX);
        if (Buildings.Length() == 0) Buildings.Set_Heap(BUILDING_MAX);
        if (MapScreen.Count() == 0) MapScreen.Load_Once();
        MapScreen.Init_Cells();
        MapScreen.Set_Map_Area(1, 1, 62, 62);
        // Overlays 1 to 5 all share this fixture's Wall, so overlay 3 in the wall selling test
        // counts as a wall. The pointers lead into the test object and must not outlive it.
        for (int wall = 1; wall <= 5; ++wall) OverlayTypeRules[wall] = &Wall;
        Calls = Record();
        SoundWatchers.Speech_Asked = [](int speech) { Calls.Speeches.push_back(speech); };
        testsupport::Install_Texts(Test_Text);
        OnScreenMessages.Init(0, 0, 0, 0, 13);
        // Tests write to the shared type records, as Assign_Player_Setup does with a house's
        // colours, so the records are built again before and after each test.
        Build_House_Types();
        GameType = 0;
        GameActive = 0;
        ScenarioInit = 0;
        SpecialFlags = 0;
        StartupMode = 0;
        Frame = 0;
        PlayerHouse = nullptr;
        // A fixed seed makes random choices the same whatever ran before.
        Seed_Runtime_Random(7);
        VehicleType.Cost = 1000;
        VehicleType.Time = 1080;
    }

    // Takes the world down from its dependants to the houses: factories first, then units and
    // buildings, and the houses they point to last.
    void TearDown() override
    {
        OnScreenMessages.Init(0, 0, 0, 0, 0);
        GameActive = 0;
        // Each loop after this deletes the last entry and reads the count again, so it ends when
        // the heap is empty.
        Factory::Reset_All();
        while (Units.Count() > 0) delete Units[Units.Count() - 1];
        while (Buildings.Count() > 0) delete Buildings[Buildings.Count() - 1];
        House::Init();
        // Must happen before the fixture is destroyed, since Wall goes with it.
        for (int wall = 1; wall <= 5; ++wall) OverlayTypeRules[wall] = nullptr;
        Build_House_Types();
        MapScreen.Init_Cells();
        GameType = 0;
        ScenarioInit = 0;
        SpecialFlags = 0;
        StartupMode = 0;
        PlayerHouse = nullptr;
        Frame = 0;
    }

    // The house lives in the Houses heap until it is deleted or House::Init runs; pointers to it
    // are stale after that.
    static House* Make(HouseTypeId id) { return new House(id); }

    // The heaps of team types, teams, triggers and infantry, for the scripting tests.
    static void Set_Script_Heaps()
    {
        // Can be called repeatedly, since a heap that has a length is left alone.
        if (TeamTypes.Length() == 0) TeamTypes.Set_Heap(TEAMTYPE_MAX);
        if (Teams.Length() == 0) Teams.Set_Heap(TEAM_MAX);
        if (Triggers.Length() == 0) Triggers.Set_Heap(TRIGGER_MAX);
        if (Infantry.Length() == 0) Infantry.Set_Heap(INFANTRY_MAX);
    }

    // Every house in play, GoodGuy the player's.
    static void Start_Game()
    {
        // All the houses exist before the lookup below, so it finds GoodGuy.
        for (int id = 0; id < HOUSE_TYPE_COUNT; ++id) Make(HouseTypeId(id));
        PlayerHouse = House::Find_By_Type(HOUSE_GOODGUY);
        PlayerHouse->Flags |= House::IS_HUMAN;
        GameActive = 1;
    }

    OverlayRules Wall{LAND_WALL, 2, 100, OVERLAY_IS_WALL};
};

// A byte file in memory for the heaps' save and load.
struct MemoryFile {
    // Write appends here and Read only moves At, so the bytes can still be compared after a load.
    std::vector<uint8_t> Bytes;
    size_t At = 0;
    int32_t Write(const void* data, int32_t size)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        Bytes.insert(Bytes.end(), bytes, bytes + size);
        return size;
    }
    // A read past the end is cut short: with 10 bytes and At at 8, asking for 4 gives 2, and the
    // next call gives 0.
    int32_t Read(void* data, int32_t size)
    {
        int32_t n = int32_t(std::min<size_t>(size_t(size), Bytes.size() - At));
        std::copy(Bytes.begin() + long(At), Bytes.begin() + long(At) + n, static_cast<uint8_t*>(data));
        At += size_t(n);
        return n;
    }
};

}  // namespace housetest
