// A small concrete techno layer for the techno tests, until vehicles,
// infantry, aircraft and buildings land: Testee<Base> is an object of any
// techno heap whose type, type number, altitude and answers a test sets, and
// TestTypeOf<Base> a type of any techno type class. The seams of modules
// still to come are pointed at recorders.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <type_traits>
#include <vector>

#include "code/interface/mouse.h"
#include "code/network/queue.h"
#include "code/shell/effects.h"
#include "code/shell/pending.h"
#include "code/shell/globals.h"
#include "code/world/aircraft.h"
#include "code/world/anim.h"
#include "code/world/building.h"
#include "code/world/bullet.h"
#include "code/world/house.h"
#include "code/shell/pending.h"
#include "code/world/housetype.h"
#include "code/world/infantry.h"
#include "code/world/logic.h"
#include "code/world/team.h"
#include "code/world/teamtype.h"
#include "code/world/terrain.h"
#include "code/world/trigger.h"
#include "code/world/unit.h"
#include "code/shell/options.h"
#include "library/random.h"
#include "platform/window.h"
#include "platform/window_input.h"
#include "tests/code/world/heaps.h"
#include "tools/aircraft_art.h"

namespace technotest {

template <class Base>
class TestTypeOf : public Base {
public:
    using Base::Base;
    bool Spawn_At(CellIndex, HouseTypeId) const override { return false; }
    GameObject* Make_Instance(HouseTypeId) const override { return nullptr; }
    void Pixel_Size(int& width, int& height) const override
    {
        width = Width;
        height = Height;
    }
    int Pip_Capacity() const override { return Pips; }
    int32_t Repair_Price() const override { return RepairPrice; }
    int32_t Repair_Increment() const override { return RepairStep; }

    int Width = 20;
    int Height = 16;
    int Pips = 0;
    int32_t RepairPrice = 0;
    int32_t RepairStep = 0;
};
using VehicleType = TestTypeOf<UnitType>;
using SoldierType = TestTypeOf<InfantryType>;
using StructureType = TestTypeOf<BuildingType>;
using PlaneType = TestTypeOf<AircraftType>;

// A selectable, targetable type of strength 256 with the given weapons.
template <class Type>
Type Make_Type(const char* name, int8_t primary, int8_t secondary = WEAPON_NONE, uint32_t flags = 0, int32_t cost = 0,
               int32_t points = 0, int32_t ammo = -1, uint16_t owners = TechnoType::OWNED_BY_ALL)
{
    return Type(true, false, false, false, true, true, false, false, 0, name, 0, 256, flags, 2, cost, 1, 1, 0, points,
                10, ammo, owners, primary, secondary);
}

// What each object of the tests answers and what it was told.
struct Record {
    const ObjectType* Type = nullptr;
    int TypeNumber = -1;
    int Altitude = 0;
    bool Moving = false;
    int LastState = 255;
    int32_t Rescue = 0;
    int VoiceSelect = 0;
    int VoiceMove = 0;
    int VoiceAttack = 0;
    Target Destination = TARGET_NONE;
};
inline std::map<const TechnoObject*, Record> Records;

template <class Base, ObjectHeap<Base>& Heap>
class Testee : public Base {
public:
    Testee(const TechnoType* type, ::House* house)
    {
        Records[this].Type = type;
        this->House = house;
        this->Strength = int16_t(type->MaxStrength);
        this->Ammo = type->MaxAmmo;
        if (house && house == PlayerHouse) this->Flags |= TechnoObject::IS_OWNED_BY_PLAYER;
        // Only pairs of shots alternate their gaps.
        if (!type->Has_Flag(TechnoType::FIRES_TWICE)) this->Flags |= TechnoObject::IS_SECOND_SHOT;
    }
    ~Testee() override { Records.erase(this); }

    static void* operator new(size_t) noexcept { return Take_Object_Slot(Heap); }
    static void operator delete(void* pointer) { Heap.Release_Object(pointer); }

    Record& Rec() const { return Records[this]; }
    const ObjectType& Type_Of() const override { return *Records.at(this).Type; }
    void Voice_Select() override { ++Rec().VoiceSelect; }
    void Voice_Move() override { ++Rec().VoiceMove; }
    void Voice_Attack() override { ++Rec().VoiceAttack; }
    void Order_Destination(Target target) override { Rec().Destination = target; }
    uint8_t Cell_Entry_Check(CellIndex cell, Facing) const override;
    // Takes a passenger, as docks do, while talking to nobody else.
    RadioMessage Hear_Radio(RadioObject* from, RadioMessage message, int32_t& param) override
    {
        if (message == RADIO_CAN_LOAD) return !this->Radio || this->Radio == from ? RADIO_ROGER : RADIO_NEGATIVE;
        return TechnoObject::Hear_Radio(from, message, param);
    }
    // The techno layer's own answers, past the movers' layers above it.
    bool Put_On_Map(::Coord coord, Facing facing = 0) override { return TechnoObject::Put_On_Map(coord, facing); }
    Target Pick_Best_Threat(uint16_t threat) override { return TechnoObject::Pick_Best_Threat(threat); }
    FireStatus Fire_Readiness(Target target, int which) const override
    {
        return TechnoObject::Fire_Readiness(target, which);
    }
    Bullet* Shoot_At(Target target, int which) override { return TechnoObject::Shoot_At(target, which); }
    Facing Fire_Facing() const override { return TechnoObject::Fire_Facing(); }
    ::Coord Muzzle_Coord(int which) const override { return TechnoObject::Muzzle_Coord(which); }
    void Frame_Update() override { TechnoObject::Frame_Update(); }
    DamageResult Absorb_Damage(int32_t& damage, int distance, uint8_t warhead, TechnoObject* source) override
    {
        return TechnoObject::Absorb_Damage(damage, distance, warhead, source);
    }
    void Forget(Target target, bool all) override { TechnoObject::Forget(target, all); }
    void Cell_Arrival(bool at_centre) override { TechnoObject::Cell_Arrival(at_centre); }
    void Freeze_Motion() override { TechnoObject::Freeze_Motion(); }
    void Push_Mission(MissionType mission, Target target, Target destination) override
    {
        TechnoObject::Push_Mission(mission, target, destination);
    }
    bool Resume_Mission() override { return TechnoObject::Resume_Mission(); }
    void Order_Mission(MissionType mission) override { TechnoObject::Order_Mission(mission); }
    bool Lift_Off_Map() override { return TechnoObject::Lift_Off_Map(); }
    // Stands in its cell as the foot layer will make movers do.
    bool Mark_Area(MarkType mark) override
    {
        if (!TechnoObject::Mark_Area(mark)) return false;
        if (mark == MARK_DOWN) MapScreen.Occupy(Coord_Cell(this->Coord), this);
        if (mark == MARK_UP) MapScreen.Vacate(Coord_Cell(this->Coord), this);
        return true;
    }
};
using Vehicle = Testee<Unit, Units>;
using Soldier = Testee<InfantryObject, Infantry>;
using Structure = Testee<Building, Buildings>;
using Plane = Testee<AircraftObject, Aircraft>;

class TestBulletType : public BulletType {
public:
    TestBulletType() : BulletType(true, false, false, false, false, false, true, true, 0, "TESTB", 0, 1) {}
    bool Spawn_At(CellIndex, HouseTypeId) const override { return false; }
    GameObject* Make_Instance(HouseTypeId) const override { return nullptr; }
};
inline TestBulletType BulletKind;

// Remembers where it was launched; placing it fails while a test says so.
class TestBullet : public Bullet {
public:
    const ObjectType& Type_Of() const override { return BulletKind; }
    void Draw_At(int, int, int) override {}
    bool Put_On_Map(::Coord coord, Facing facing) override;
};

struct Launch {
    int Type;
    Target Aim;
    TechnoObject* Firer;
    int Damage;
    bool Inaccurate;
    ::Coord From = 0;
    Facing Heading = 0;
};

// What the seams were asked.
struct Calls {
    std::vector<Launch> Launches;
    std::vector<std::pair<int, ::Coord>> Sounds;
    std::vector<std::pair<int, ::Coord>> Anims;
    std::map<int, uint32_t> BulletFlags;
    std::map<const TechnoObject*, int> HelpTimers;
    bool FailPlacement = false;
    int TeamsReleased = 0;
    std::map<int, uint8_t> Blocked;  // cell: the entry check's answer
};
inline Calls Seen;

template <class Base, ObjectHeap<Base>& Heap>
uint8_t Testee<Base, Heap>::Cell_Entry_Check(CellIndex cell, Facing) const
{
    auto found = Seen.Blocked.find(cell);
    return found == Seen.Blocked.end() ? 0 : found->second;
}

inline bool TestBullet::Put_On_Map(::Coord coord, Facing facing)
{
    if (Seen.FailPlacement || Seen.Launches.empty()) return false;
    Seen.Launches.back().From = coord;
    Seen.Launches.back().Heading = facing;
    Coord = coord;
    return true;
}

// The type record of that number in its own table, as a scenario's object
// carries it; none below 0.
template <class T>
void Give_Class(T* object, int number)
{
    Records[object].TypeNumber = number;
    if (number < 0) return;
    if constexpr (std::is_base_of_v<Building, T>) {
        if (!BuildingType::Type_Record(0)) BuildingType::Init_Types();
        object->Class = BuildingType::Type_Record(number);
    } else if constexpr (std::is_base_of_v<InfantryObject, T>) {
        if (!InfantryType::Type_Record(0)) InfantryType::Init_Types();
        object->Class = InfantryType::Type_Record(number);
    } else if constexpr (std::is_base_of_v<AircraftObject, T>) {
        if (!AircraftType::Type_Record(0)) AircraftType::Init_Types();
        object->Class = AircraftType::Type_Record(number);
    } else if constexpr (std::is_base_of_v<DriveObject, T>) {
        if (!UnitType::Type_Record(0)) UnitType::Init_Types();
        object->Class = UnitType::Type_Record(number);
    }
}

// The display's tables as the art writer makes them.
inline const std::vector<uint8_t> ShadeTable = Shade_Table();
inline const std::vector<uint8_t> UnitsTable = Units_Table();

inline void Hook_Recorders()
{
    SoundWatchers.Effect_Asked = [](int sound, ::Coord coord, int variation) {
        if (variation == 0) Seen.Sounds.emplace_back(sound, coord);
    };
    std::copy(ShadeTable.begin(), ShadeTable.end(), ShadeRemap);
    std::copy(UnitsTable.begin(), UnitsTable.end(), UnitsTranslucency);
}

// The heaps, the map with a playable area of 1..62 in both directions, the
// ten houses (GoodGuy the human player, allied with nobody else), a game
// running and a fixed seed.
class TechnoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        worldtest::Set_Start_Heaps();
        if (MapScreen.Count() == 0) MapScreen.Load_Once();
        MapScreen.Init_Cells();
        MapScreen.Set_Map_Area(1, 1, 62, 62);
        Build_House_Types();
        AnimType::Init_Types();
        BulletType::Init_Types();
        Good = new House(HOUSE_GOODGUY);
        Bad = new House(HOUSE_BADGUY);
        Neutral = new House(HOUSE_NEUTRAL);
        Good->Flags |= House::IS_HUMAN;
        PlayerHouse = Good;
        GameActive = 1;
        ScenarioInit = 0;
        GameType = 0;
        SpecialFlags = 0;
        BuildLevel = 1;
        Frame = 0;
        MapRevealed = false;
        Seed_Runtime_Random(17);
        Seen = Calls();
        OutList.Clear();
        Hook_Recorders();
        Clear_Selection();
        platform::Reset_Window_State();
    }

    void TearDown() override
    {
        Clear_Selection();
        Logic.Clear();
        for (Layer& layer : MapScreen.Layers) layer.Clear();
        Anim::Init();
        while (Bullets.Count() > 0) delete Bullets[Bullets.Count() - 1];
        // Buildings first: a vehicle let out into a building's cells sits in
        // the chain the building leaves.
        while (Buildings.Count() > 0) delete Buildings[Buildings.Count() - 1];
        while (Units.Count() > 0) delete Units[Units.Count() - 1];
        while (Infantry.Count() > 0) delete Infantry[Infantry.Count() - 1];
        while (Aircraft.Count() > 0) delete Aircraft[Aircraft.Count() - 1];
        House::Init();
        MapScreen.Init_Cells();
        PlayerHouse = nullptr;
        OutList.Clear();
        GameActive = 0;
        SpecialFlags = 0;
        GameType = 0;
        platform::Reset_Window_State();
    }

    // Holds the modifier keys down as the keyboard state shows them.
    static void Hold_Keys(bool alt, bool ctrl, bool shift)
    {
        platform::Reset_Window_State();
        if (alt) platform::Headless_Input("down ALT");
        if (ctrl) platform::Headless_Input("down CTRL");
        if (shift) platform::Headless_Input("down SHIFT");
        platform::input::Pump_Script();
    }

    template <class T, class Type>
    static T* Place(const Type& type, House* house, CellIndex cell, int number = -1)
    {
        T* object = new T(&type, house);
        Give_Class(object, number);
        EXPECT_TRUE(object->Put_On_Map(Cell_Coord(cell)));
        return object;
    }

    House* Good = nullptr;
    House* Bad = nullptr;
    House* Neutral = nullptr;
};

}  // namespace technotest
