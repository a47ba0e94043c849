// Buildings on the real type table: act-like sides, power, the [STRUCTURES]
// reader, repair and sale, docking conversations, the primary factory,
// combat, the refinery and drawing. Vehicles, infantry and aircraft are the
// techno tests' stand-ins, made through the building seams.
#include <gtest/gtest.h>

#include <algorithm>
#include <type_traits>
#include <typeinfo>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "code/network/queue.h"
#include "code/shell/effects.h"
#include "code/shell/pending.h"
#include "code/world/baselist.h"
#include "code/world/building.h"
#include "code/world/infantrytype.h"
#include "code/world/unittype.h"
#include "code/world/aircrafttype.h"
#include "code/world/house.h"
#include "code/world/factory.h"
#include "code/world/typefiles.h"
#include "code/shell/shapes.h"
#include "library/globals.h"
#include "library/memory.h"
#include "library/mix.h"
#include "library/video/drawbuff.h"
#include "library/video/textwindow.h"
#include "library/video/shape.h"
#include "tests/code/interface/view_fixture.h"
#include "tests/code/world/techno_fixture.h"
#include "tests/support/archive_order.h"
#include "tests/support/tempdir.h"
#include "tools/building_art.h"
#include "tools/shape_writer.h"

using namespace technotest;

namespace {

// Type numbers within their own tables: TANK and CARGO are both 3, one among the vehicles and the
// other among the aircraft, so a number means nothing without its kind.
enum : int { HARVESTER = 10, MCV = 16, TANK = 3, HELI = 2, ORCA = 4, CARGO = 3 };

VehicleType HarvesterKind = Make_Type<VehicleType>("HARV", WEAPON_NONE);
VehicleType TankKind = Make_Type<VehicleType>("MTNK", 1);
SoldierType SoldierKind = Make_Type<SoldierType>("E1", 0);
PlaneType HeliKind = Make_Type<PlaneType>("HELI", 1, WEAPON_NONE, 0, 0, 0, 6);
PlaneType CargoKind = Make_Type<PlaneType>("TRAN", WEAPON_NONE);

struct BuildingSeen {
    std::vector<int> Speeches;
};
// Global because the speech hook set in SetUp writes to it; SetUp empties it so that one test does
// not read the speeches of another.
BuildingSeen Saw;

// Answers the docking questions as a docked object would, and finds room
// everywhere.
template <class Base>
class Answering : public Base {
public:
    using Base::Base;
    RadioMessage Hear_Radio(RadioObject* from, RadioMessage message, int32_t& param) override
    {
        if (message == RADIO_NEED_TO_MOVE) return RADIO_ROGER;
        if (message == RADIO_PREPARED) return this->Ammo == this->Techno_Type_Class().MaxAmmo ? RADIO_ROGER : RADIO_NEGATIVE;
        return Base::Hear_Radio(from, message, param);
    }
    // Zero means nothing stands in the way, so a building looking for a cell to put this object on
    // may take any it tries.
    uint8_t Cell_Entry_Check(CellIndex, Facing) const override { return 0; }
};
using Mover = Answering<Vehicle>;
using Flier = Answering<Plane>;

class BuildingTest : public TechnoTest {
protected:
    void SetUp() override
    {
        TechnoTest::SetUp();
        // The building type table is filled once for the whole program, by the first test that
        // gets here. A test that alters a record therefore has to put it back.
        static bool once = [] {
            BuildingType::Init_Types();
            BuildingType::Load_Once();
            return true;
        }();
        (void)once;
        Saw = BuildingSeen();
        // The hook captures nothing and notes each speech number in the order asked, so tests can
        // compare whole sequences.
        SoundWatchers.Speech_Asked = [](int speech) { Saw.Speeches.push_back(speech); };
        InfantryType::Init_Types();
        UnitType::Init_Types();
        AircraftType::Init_Types();
        SmudgeType::Init_Types();
        OverlayType::Init_Types();
        // This flag is what the airstrip and the helipad tell aircraft apart by: the plane is let
        // in at the strip and refused at the pad, the helicopter the other way round.
        CargoKind.AircraftFlags |= AircraftType::IS_FIXED_WING;
        Compatibility = 0;
        ScenarioNumber = 1;
        Good->ActLike = HOUSE_GOODGUY;
        Bad->ActLike = HOUSE_BADGUY;
    }

    void TearDown() override
    {
        // Fires and smudges before what they burn on.
        while (Anims.Count() > 0) delete Anims[Anims.Count() - 1];
        Smudge::Init();
        Overlay::Init();
        TechnoTest::TearDown();
        Compatibility = 0;
        ScenarioNumber = 0;
    }

    // Placed as a scenario places it: finished and idle.
    static Building* Build(int type, House* house, CellIndex cell)
    {
        // ScenarioInit is raised just around the placing, and as a counter, so it nests with a
        // caller that has raised it already. The check is an EXPECT because an ASSERT cannot be
        // used in a function that returns a value.
        Building* building = new Building(type, house->Class_Id());
        ++ScenarioInit;
        const bool placed = building->Put_On_Map(Cell_Coord(cell));
        --ScenarioInit;
        EXPECT_TRUE(placed);
        return building;
    }

    // Gives write access to the shared type record; a change made through it lasts beyond the
    // test.
    static BuildingType& Record(int type) { return const_cast<BuildingType&>(*BuildingType::Type_Record(type)); }

    // Runs the building's frames, the frame counter with them.
    static void Run(Building* building, int frames)
    {
        // The counter moves before the update, so starting from Frame = 0 the first update sees
        // frame 1 and the fifteenth sees 15. The building may delete itself in an update, so where
        // that can happen the callers run one frame at a time and look at the heap in between.
        for (int i = 0; i < frames; ++i) {
            ++Frame;
            building->Frame_Update();
        }
    }

    // Off the map and its layers first, then gone.
    template <class T>
    static void Remove_All(ObjectHeap<T>& heap)
    {
        // Takes the last object each time, so the ones still to go keep their places in the heap.
        while (heap.Count() > 0) {
            T* object = heap[heap.Count() - 1];
            object->Lift_Off_Map();
            delete object;
        }
    }

    // The real objects the buildings made, past the tests' own stand-ins.
    // Fills the heap with idle stand-ins, as a game that has made all it may.
    template <class T, class Type>
    static void Fill_Heap(const Type& type)
    {
        while (new T(&type, nullptr)) {
        }
    }

    static int Count_Made(ClassKind kind)
    {
        int count = 0;
        auto tally = [&count](auto& heap) {
            using Real = std::remove_pointer_t<decltype(heap[0])>;
            for (int32_t i = 0; i < heap.Count(); ++i) count += typeid(*heap[i]) == typeid(Real);
        };
        if (kind == ClassKind::Infantry) tally(Infantry);
        if (kind == ClassKind::Vehicle) tally(Units);
        if (kind == ClassKind::Aircraft) tally(Aircraft);
        return count;
    }

    static int Smudged_Cells()
    {
        int count = 0;
        for (int32_t cell = 0; cell < MapScreen.Count(); ++cell) count += MapScreen[cell].Smudge != SMUDGE_NONE;
        return count;
    }
};

// A build-up shape of a few frames stands in for the art a type lacks here.
struct BuildUp {
    // Saves the type's shape and construction frames before replacing them. The object has to
    // outlive each building that sells or builds with this art.
    BuildUp(int type, int frames) : Type(BuildingType::Type_Record(type))
    {
        auto& record = const_cast<BuildingType&>(*Type);
        OldShape = record.BuildUpShape;
        OldAnim = record.Anims[BSTATE_CONSTRUCTION];
        // The object's own address serves as a shape that is not null; it is no real art and must
        // not be drawn.
        record.BuildUpShape = this;
        record.Anims[BSTATE_CONSTRUCTION] = {0, frames, 1};
    }
    // Puts the shared record back, also when an assertion leaves the test early.
    ~BuildUp()
    {
        auto& record = const_cast<BuildingType&>(*Type);
        record.BuildUpShape = OldShape;
        record.Anims[BSTATE_CONSTRUCTION] = OldAnim;
    }
    const BuildingType* Type;
    const void* OldShape;
    BuildingAnim OldAnim;
};

// A factory that belongs to the other side's art keeps that side and is marked as captured: a WEAP
// owned by BadGuy acts like GoodGuy. A type both sides use, such as NUKE, takes its owner's side
// and no mark.
TEST_F(BuildingTest, ActsLikeTheSideWhoseArtItUses)
{
    struct Case {
        int Type;
        HouseTypeId Owner;
        HouseTypeId ActLike;
        bool Marked;
    };
    const Case cases[] = {
        {STRUCT_WEAP, HOUSE_BADGUY, HOUSE_GOODGUY, true},   {STRUCT_WEAP, HOUSE_GOODGUY, HOUSE_GOODGUY, false},
        {STRUCT_AFLD, HOUSE_GOODGUY, HOUSE_BADGUY, true},   {STRUCT_HAND, HOUSE_NEUTRAL, HOUSE_BADGUY, true},
        {STRUCT_PYLE, HOUSE_NEUTRAL, HOUSE_GOODGUY, true},  {STRUCT_NUKE, HOUSE_BADGUY, HOUSE_BADGUY, false},
    };
    for (const Case& c : cases) {
        Building* building = new Building(c.Type, c.Owner);
        EXPECT_EQ(building->ActLike, c.ActLike) << c.Type;
        EXPECT_EQ(building->Has_Flag(Building::CAPTURED), c.Marked) << c.Type;
        delete building;
    }
    // The buildings were made and deleted without being placed, so they must not have been counted
    // for any house.
    EXPECT_EQ(Good->BuildingCount, 0);
    EXPECT_EQ(Bad->BuildingCount, 0);
}

// Output scales with strength: 100 at full strength, 50 at half. The house learns of a change in
// the building's next frame.
TEST_F(BuildingTest, PowerFollowsStrengthAndLeavesWithTheBuilding)
{
    Building* plant = Build(STRUCT_NUKE, Good, 650);
    Run(plant, 1);
    EXPECT_EQ(Good->Power, 100);
    plant->Strength = int16_t(plant->Class->MaxStrength / 2);
    Run(plant, 1);
    EXPECT_EQ(plant->Power_Output(), 50);
    EXPECT_EQ(Good->Power, 50);
    EXPECT_TRUE(plant->Lift_Off_Map());
    // Leaving the map takes the power away at once, with no frame run in between.
    EXPECT_EQ(Good->Power, 0);
}

TEST_F(BuildingTest, StandsInTheCellsOfItsOccupyListAndLeavesThemAll)
{
    // Row 20, column 20, far enough inside the map for the scan below to run past the footprint on
    // all sides.
    const CellIndex at = 20 * 64 + 20;
    for (int type : {STRUCT_PROC, STRUCT_FIX, STRUCT_FACT, STRUCT_NUKE}) {
        Building* building = Build(type, Good, at);
        std::vector<int> expected;
        // The list holds offsets from the building's own cell and ends with a marker value instead
        // of a count.
        for (const CellIndex* list = Record(type).OccupyList; *list != CELL_LIST_END; ++list) {
            expected.push_back(at + *list);
        }
        // The list may be in any order, while the scan finds cells in rising order; sorting makes
        // the two comparable.
        std::sort(expected.begin(), expected.end());
        std::vector<int> held;
        // From two rows and two columns before the cell to five rows after it, so a cell held
        // outside the list would show up as well.
        for (int cell = at - 130; cell < at + 330; ++cell) {
            if (MapScreen[cell].Building_Here() == building) held.push_back(cell);
        }
        EXPECT_EQ(held, expected) << type;
        EXPECT_TRUE(building->Lift_Off_Map());
        for (int cell = at - 130; cell < at + 330; ++cell) {
            // Checks the flag itself, since a stale flag would block the ground even after the
            // building was gone.
            EXPECT_EQ(MapScreen[cell].OccupyFlags & OCCUPY_BUILDING, 0) << type << " " << cell;
        }
        delete building;
    }
}

TEST_F(BuildingTest, StructuresSectionPlacesGoodLinesAndSkipsBadOnes)
{
    const char* text =
        "[STRUCTURES]\r\n"
        "0=GoodGuy,NUKE,256,650,0,None\r\n"
        "1=GoodGuy,NUKE,300,1000,0,None\r\n"
        "2=BadGuy,NUKE,-5,1300,0,None\r\n"
        "3=Nobody,NUKE,256,1500,0,None\r\n"
        "4=GoodGuy,XXXX,256,1600,0,None\r\n"
        "5=GoodGuy,NUKE,256,4096,0,None\r\n"
        "6=GoodGuy,NUKE,256,-3,0,None\r\n"
        "7=GoodGuy,NUKE,256,1800,0\r\n"
        "8=GoodGuy,SBAG,256,2000,0,None\r\n"
        "[UNITS]\r\n";
    Building::Read_INI(text);
    ASSERT_EQ(Buildings.Count(), 3);
    EXPECT_EQ(Buildings[0]->Strength, int16_t(Record(STRUCT_NUKE).MaxStrength));
    EXPECT_EQ(Buildings[1]->Strength, int16_t(Record(STRUCT_NUKE).MaxStrength));
    EXPECT_EQ(Buildings[2]->Strength, 0);
    EXPECT_EQ(Coord_Cell(Buildings[1]->Coord), 1000);
    EXPECT_EQ(MapScreen[2000].Overlay, 1) << "a wall line becomes its overlay";
    EXPECT_EQ(MapScreen[2000].Owner, uint8_t(HOUSE_GOODGUY));

    // Strength 0: removed as destroyed by its first frame, debris left.
    Building* ruin = Buildings[2];
    // The ruin is deleted inside this frame, so its pointer must not be used afterwards.
    Run(ruin, 1);
    EXPECT_EQ(Buildings.Count(), 2);
    EXPECT_GT(Smudged_Cells(), 0) << "debris left";
}

TEST_F(BuildingTest, RepairAtFullStrengthOnlyRefuses)
{
    Building* factory = Build(STRUCT_WEAP, Good, 650);
    factory->Repair(1);
    ASSERT_EQ(Seen.Sounds.size(), 1u);
    EXPECT_EQ(Seen.Sounds[0].first, 61);
    EXPECT_EQ(factory->Flash.Count(), 0);
    // Repair steps fall on frames that are multiples of 15. Run raises the counter to 15, so a
    // repair wrongly started would have had its chance here.
    Frame = 14;
    Run(factory, 1);
    EXPECT_FALSE(factory->Has_Flag(Building::REPAIRING));
}

// A step costs 5 and mends 5 points, once in 15 frames. From 200 the first step gives 205; the
// next 14 frames end at frame 29, one short of the second.
TEST_F(BuildingTest, RepairPaysEachStepAndStopsWhenMoneyRunsShort)
{
    Building* factory = Build(STRUCT_WEAP, Good, 650);
    const int32_t price = factory->Class->Repair_Price();
    ASSERT_EQ(price, 5);
    factory->Strength = 200;
    Good->Credits = 1000;
    factory->Repair(1);
    EXPECT_EQ(Seen.Sounds.back().first, 36);
    EXPECT_EQ(factory->Flash.Count(), 7);
    Frame = 0;
    Run(factory, 15);
    EXPECT_EQ(factory->Strength, 205);
    EXPECT_EQ(Good->Credits, 995);
    Run(factory, 14);
    EXPECT_EQ(factory->Strength, 205);
    // These 585 frames end at 614 and take in the steps at 30 to 600, which are 39. So 205 + 39 *
    // 5 = 400, full strength, after 40 paid steps in all.
    Run(factory, 15 * 39);
    EXPECT_EQ(factory->Strength, 400);
    EXPECT_FALSE(factory->Has_Flag(Building::REPAIRING));
    EXPECT_EQ(Good->Credits, 1000 - 40 * 5);

    factory->Strength = 200;
    // Seven credits pay for one step and leave 2. The following step cannot be paid, so the repair
    // ends there, with the 2 credits still in hand.
    Good->Credits = 7;
    factory->Repair(1);
    Run(factory, 30);
    EXPECT_EQ(factory->Strength, 205);
    EXPECT_EQ(Good->Credits, 2);
    EXPECT_FALSE(factory->Has_Flag(Building::REPAIRING));
}

// Survivors follow from the base price, and a captured building gives fewer: 3 against 5 for the
// same tower worth 1000. The selling needs build-up frames to run backwards through, which the
// BuildUp object supplies.
TEST_F(BuildingTest, SoldBuildingReleasesSurvivorsByItsBasePrice)
{
    ASSERT_EQ(Record(STRUCT_ATWR).Base_Price(), 1000);
    BuildUp art(STRUCT_ATWR, 4);
    struct Case {
        bool Captured;
        int Survivors;
    };
    for (const Case c : {Case{true, 3}, Case{false, 5}}) {
        Building* tower = Build(STRUCT_ATWR, Good, 1040);
        if (c.Captured) tower->BFlags |= Building::CAPTURED;
        tower->Sell_Off(1);
        EXPECT_EQ(tower->MissionQueue, MISSION_DECONSTRUCTION);
        const int32_t before = Good->Credits;
        // The refund is read while the tower still stands, for the loop below runs until it is
        // deleted. Credits are noted after the order because Sell_Off itself just queues the
        // mission and pays nothing yet.
        const int32_t refund = tower->Refund_Value();
        for (int i = 0; i < 200 && Buildings.Count() > 0; ++i) Run(tower, 1);
        EXPECT_EQ(Buildings.Count(), 0);
        EXPECT_EQ(Count_Made(ClassKind::Infantry), c.Survivors);
        EXPECT_EQ(Good->Credits, before + refund);
        // Clears the survivors so that the second case counts from zero.
        Remove_All(Infantry);
    }
}

// With a vehicle parked on it, the order to sell reaches the bay's contact: the bay stays, goes
// back to guarding and drops the radio link.
TEST_F(BuildingTest, RepairBaySellsItsContactInstead)
{
    BuildUp art(STRUCT_FIX, 4);
    Building* bay = Build(STRUCT_FIX, Good, 1040);
    Mover* tank = Place<Mover>(TankKind, Good, 1300, TANK);
    tank->Coord = bay->Body_Centre();
    // Both ends of the radio link are set by hand, as a finished docking would leave them; each
    // object looks at its own end.
    bay->Radio = tank;
    tank->Radio = bay;
    bay->Sell_Off(1);
    Run(bay, 2);
    EXPECT_EQ(Buildings.Count(), 1);
    EXPECT_EQ(bay->Mission, MISSION_GUARD);
    EXPECT_FALSE(bay->In_Radio_Contact());
}

// The yard either turns into a vehicle or pays its value, not both, and lets no infantry out in
// either case.
TEST_F(BuildingTest, YardSoldBackIntoItsVehicleOrItsValue)
{
    SpecialFlags |= 1u << 13;
    BuildUp art(STRUCT_FACT, 30);
    for (bool room : {true, false}) {
        Building* yard = Build(STRUCT_FACT, Good, 1040);
        yard->Strength = int16_t(yard->Class->MaxStrength / 2);
        const int32_t refund = yard->Refund_Value();
        const int32_t before = Good->Credits;
        // A full vehicle heap makes no vehicle: the yard's value comes back.
        if (!room) Fill_Heap<Mover>(TankKind);
        // The order itself is the same in both rounds; just the room in the vehicle heap decides
        // what comes of it.
        yard->Sell_Off(1);
        for (int i = 0; i < 200 && Buildings.Count() > 0; ++i) Run(yard, 1);
        EXPECT_EQ(Buildings.Count(), 0);
        EXPECT_EQ(Count_Made(ClassKind::Infantry), 0);
        if (room) {
            ASSERT_EQ(Count_Made(ClassKind::Vehicle), 1);
            const int16_t full = int16_t(UnitType::Type_Record(MCV)->MaxStrength);
            // The yard's share of strength passes to the vehicle as 128 of 256, half. Adding 128
            // before the division rounds to the nearest: a full strength of 600 gives (76800 +
            // 128) / 256 = 300.
            EXPECT_EQ(Units[0]->Strength, int16_t((128 * full + 128) / 256));
            EXPECT_EQ(Good->Credits, before);
        } else {
            EXPECT_EQ(Count_Made(ClassKind::Vehicle), 0);
            EXPECT_EQ(Good->Credits, before + refund);
        }
        Remove_All(Units);
    }
}

// Under the Compatibility setting a refund also includes the building's share of what the house
// has stored. With a capacity of 0 that share cannot be worked out by dividing, so it must come to
// nothing.
TEST_F(BuildingTest, CompatibilityRefundWithNoStorageAddsNoShare)
{
    Building* silo = Build(STRUCT_SILO, Good, 1040);
    const int32_t plain = silo->Refund_Value();
    Compatibility = 1;
    Good->Capacity = 0;
    Good->Davezozo = 0;
    EXPECT_EQ(silo->Refund_Value(), plain);
    Good->Capacity = 3000;
    Good->Davezozo = 1500;
    // The store is half full, 1500 of 3000, which is 128 of 256. The share added is (128 * 1500 +
    // 128) / 256 = 750.
    EXPECT_EQ(silo->Refund_Value(), plain + (128 * 1500 + 128) / 256);
}

// A badly hurt computer building that is too poor to repair may be sold instead, but not in an
// early scenario: number 2 has to refuse and number 5 to allow it.
TEST_F(BuildingTest, ComputerSellsOnlyFromScenarioThreeWhenTheDrawIsLow)
{
    BuildUp art(STRUCT_NUKE, 4);
    struct Case {
        int Scenario;
        bool MaySell;
    };
    for (const Case c : {Case{2, false}, Case{5, true}}) {
        ScenarioNumber = c.Scenario;
        Building* plant = Build(STRUCT_NUKE, Bad, 1040);
        plant->Strength = int16_t(plant->Class->MaxStrength / 4);
        plant->Flags |= TechnoObject::IS_TICKED_OFF;
        // One credit under the 1000 that the computer wants to have before it starts a repair; the
        // second half of the case raises it to exactly that.
        Bad->Credits = 999;
        bool sold = false;
        // The sale hangs on a random draw, so it gets up to 400 frames to come up. The same number
        // of frames without a sale is what shows the refusal in scenario 2.
        for (int i = 0; i < 400 && !sold; ++i) {
            // Puts the plant back on guard before each frame, so every try starts from the same
            // mission.
            plant->Mission = MISSION_GUARD;
            Run(plant, 1);
            sold = plant->Mission == MISSION_DECONSTRUCTION || plant->MissionQueue == MISSION_DECONSTRUCTION;
        }
        EXPECT_EQ(sold, c.MaySell) << c.Scenario;
        EXPECT_FALSE(plant->Has_Flag(Building::REPAIRING));
        Bad->Credits = 1000;
        plant->Mission = MISSION_GUARD;
        plant->MissionQueue = MISSION_NONE;
        Run(plant, 1);
        EXPECT_TRUE(plant->Has_Flag(Building::REPAIRING));
        delete plant;
    }
}

// Each building is asked whether it would take a visitor: the refinery refuses a tank, the
// airstrip takes the plane but no helicopter, the pad the reverse, and the repair bay takes
// vehicles and aircraft while it is free.
TEST_F(BuildingTest, DockingConversations)
{
    Building* refinery = Build(STRUCT_PROC, Good, 1040);
    Building* strip = Build(STRUCT_AFLD, Good, 1300);
    Building* pad = Build(STRUCT_HPAD, Good, 1560);
    Building* bay = Build(STRUCT_FIX, Good, 1820);
    Vehicle* first = Place<Vehicle>(HarvesterKind, Good, 2500, HARVESTER);
    Vehicle* second = Place<Vehicle>(HarvesterKind, Good, 2510, HARVESTER);
    Vehicle* tank = Place<Vehicle>(TankKind, Good, 2520, TANK);
    Plane* heli = Place<Plane>(HeliKind, Good, 2530, HELI);
    Plane* cargo = Place<Plane>(CargoKind, Good, 2540, CARGO);
    struct Case {
        Building* To;
        RadioObject* From;
        RadioMessage Answer;
    };
    const Case cases[] = {
        {refinery, tank, RADIO_NEGATIVE}, {strip, heli, RADIO_NEGATIVE}, {strip, cargo, RADIO_ROGER},
        {pad, cargo, RADIO_NEGATIVE},     {pad, heli, RADIO_ROGER},      {bay, tank, RADIO_ROGER},
    };
    for (const Case& c : cases) {
        int32_t param = 0;
        EXPECT_EQ(c.To->Hear_Radio(c.From, RADIO_CAN_LOAD, param), c.Answer) << int(&c - cases);
    }
    // A harvester already unloading keeps the refinery busy.
    refinery->Cargo.Attach(first);
    int32_t param = 0;
    EXPECT_EQ(refinery->Hear_Radio(second, RADIO_CAN_LOAD, param), RADIO_NEGATIVE);
    // And the repair bay takes aircraft too.
    EXPECT_EQ(bay->Hear_Radio(heli, RADIO_CAN_LOAD, param), RADIO_ROGER);
    // Setting the bay's own end of the link is enough to make it busy; it is cleared again below,
    // before the objects are deleted.
    bay->Radio = tank;
    EXPECT_EQ(bay->Hear_Radio(heli, RADIO_CAN_LOAD, param), RADIO_NEGATIVE) << "it has a contact already";
    bay->Radio = nullptr;
    // Takes the harvester out of the hold and deletes it, so that the refinery is not left with a
    // passenger at the end of the test.
    delete refinery->Cargo.Detach_Object();
}

// A click on a selected barracks offers to make it the primary one when there is another to choose
// from; alone, it has nothing to decide.
TEST_F(BuildingTest, PrimaryClickNeedsTwoBarracks)
{
    Building* one = Build(STRUCT_PYLE, Good, 1040);
    ASSERT_TRUE(one->Select());
    EXPECT_EQ(one->Action_For(one), ACTION_NONE);
    one->Unselect();
    Building* two = Build(STRUCT_PYLE, Good, 1300);
    ASSERT_TRUE(one->Select());
    EXPECT_EQ(one->Action_For(one), ACTION_SELF);
    // The click just queues an event for the network, so both machines can act on it at the same
    // time. The primary mark changes when the event is carried out, which the direct calls to
    // Switch_Primary below stand for.
    one->Order_With_Click(ACTION_SELF, one);
    ASSERT_EQ(OutList.Count, 1);
    EXPECT_EQ(OutList.First().Type(), EVENT_PRIMARY);
    EXPECT_EQ(OutList.First().Get16(6), one->Target_Number());
    // The queue is global, so the event is removed before it can reach another test.
    OutList.Clear();

    EXPECT_TRUE(one->Switch_Primary());
    EXPECT_TRUE(two->Switch_Primary());
    // Making the second barracks primary has taken the mark away from the first; there is one
    // leader of a kind.
    EXPECT_FALSE(one->Flags & TechnoObject::IS_LEADER);
    EXPECT_EQ(Saw.Speeches, (std::vector<int>{23, 23}));
    // Called on the one that is primary already, it switches the mark off and returns false.
    EXPECT_FALSE(two->Switch_Primary());
}

TEST_F(BuildingTest, SamSiteWithoutTargetStopsRisingAndTakesLessDamageLowered)
{
    // Lowered, 40 hurts as 21 hurts a raised site.
    Building* sam = Build(STRUCT_SAM, Bad, 1040);
    Building* raised = Build(STRUCT_SAM, Bad, 1300);
    // Status 2 counts as raised here, set by hand in place of running the rise.
    raised->Status = 2;
    int32_t damage = 40;
    int32_t reduced = 21;
    sam->Absorb_Damage(damage, 0, 0, nullptr);
    raised->Absorb_Damage(reduced, 0, 0, nullptr);
    // The equal strengths below mean something only if the blow did harm; two untouched sites
    // would be equal too.
    EXPECT_LT(sam->Strength, int16_t(sam->Class->MaxStrength));
    EXPECT_EQ(sam->Strength, raised->Strength);

    sam->Change_Mission(MISSION_ATTACK);
    sam->Status = 0;
    // With no target the site stays down in status 0, asks to be called again after 15 frames and
    // queues its return to guard.
    EXPECT_EQ(sam->Attack_Mission_Step(), 15);
    EXPECT_EQ(sam->Status, 0);
    EXPECT_EQ(sam->MissionQueue, MISSION_GUARD);

    sam->FireTarget = As_Target(2000);
    EXPECT_EQ(sam->Attack_Mission_Step(), 1);
    EXPECT_EQ(sam->Status, 1);
    sam->FireTarget = TARGET_NONE;
    // The rise is taken to its stage 15 by hand and the target removed, as if it had been lost
    // while the site was coming up.
    sam->AnimStage.Stage = 15;
    sam->Attack_Mission_Step();
    EXPECT_EQ(sam->Status, 7) << "with no target it sinks back without aiming";
}

TEST_F(BuildingTest, BeamTowerChargesOnlyOnFullPower)
{
    Building* tower = Build(STRUCT_OBLI, Good, 1040);
    Vehicle* enemy = Place<Vehicle>(TankKind, Bad, 1044, TANK);
    tower->FireTarget = enemy->Target_Number();
    // Charging only; the firing is another test's.
    tower->Change_Mission(MISSION_SLEEP);
    // Power equal to drain counts as full; the test later takes away a single unit to show where
    // the limit lies.
    Good->Power = 256;
    Good->Drain = 256;
    EXPECT_EQ(tower->Fire_Readiness(tower->FireTarget, 0), FIRE_BUSY);
    // Eighty frames are enough for the whole charge. Until then the weapon answers FIRE_BUSY, and
    // the first sound heard is that of the charging.
    Run(tower, 80);
    EXPECT_TRUE(tower->Has_Flag(Building::CHARGED));
    EXPECT_FALSE(tower->Has_Flag(Building::CHARGING));
    EXPECT_EQ(tower->Fire_Readiness(tower->FireTarget, 0), FIRE_OK);
    ASSERT_FALSE(Seen.Sounds.empty());
    EXPECT_EQ(Seen.Sounds.front().first, 55);
    // With 255 of 256 the tower loses its finished charge within one frame and does not start
    // another.
    Good->Power = 255;
    Run(tower, 1);
    EXPECT_FALSE(tower->Has_Flag(Building::CHARGED));
    EXPECT_FALSE(tower->Has_Flag(Building::CHARGING));

    Building* guard = Build(STRUCT_ATWR, Good, 1300);
    guard->FireTarget = enemy->Target_Number();
    // Brings the target to two cells from the guard tower, so that range cannot be what holds its
    // fire. The first reading is still taken at low power.
    enemy->Coord = Cell_Coord(1302);
    const FireStatus low = guard->Fire_Readiness(guard->FireTarget, 0);
    // The player's guard tower draws power of its own once placed.
    Good->Power = Good->Drain;
    const FireStatus full = guard->Fire_Readiness(guard->FireTarget, 0);
    EXPECT_EQ(low, FIRE_BUSY);
    // Asks just that power no longer stops it; another reason not to fire at this moment would be
    // no fault of the rule tested.
    EXPECT_NE(full, FIRE_BUSY);
}

TEST_F(BuildingTest, BeamShownOrClippedLeavesTheSameWorld)
{
    std::vector<int> smudges[2];
    int beam[2] = {};
    viewtest::ViewOnPage view(640, 400);
    for (int run = 0; run < 2; ++run) {
        // The same seed before both runs: if drawing the beam used a random number, the scorch
        // marks could come out differently.
        Seed_Runtime_Random(5);
        // The tower in view, then far from it.
        MapScreen.TacticalCoord = run == 0 ? XY_Coord(10 * 256, 10 * 256) : XY_Coord(36 * 256, 40 * 256);
        view.Page.Clear(0);
        Building* tower = Build(STRUCT_OBLI, Good, 1040);
        // The charge is given by hand, which spares the test the frames of charging; the shot has
        // to spend it again.
        tower->BFlags |= Building::CHARGED;
        // At open ground, which the beam scorches.
        ASSERT_NE(tower->Shoot_At(As_Target(CellIndex(1043)), 0), nullptr);
        EXPECT_FALSE(tower->Has_Flag(Building::CHARGED));
        beam[run] = view.Count(127);
        if (MapScreen[1043].Smudge != SMUDGE_NONE) smudges[run].push_back(MapScreen[1043].Smudge);
        // Cleans the cell for the second run, which would otherwise find the first run's mark and
        // pass on that.
        MapScreen[1043].Smudge = SMUDGE_NONE;
        delete tower;
        Remove_All(Bullets);
    }
    EXPECT_GT(beam[0], 0);
    EXPECT_EQ(beam[1], 0);
    // One mark has to be there, since two empty lists would compare equal as well.
    ASSERT_EQ(smudges[0].size(), 1u);
    EXPECT_EQ(smudges[0], smudges[1]);
}

// One round is loaded in 30 frames when power covers the drain and in 45 when there is none. The
// Flier reports itself unprepared until its magazine is full, so the pad goes on loading.
TEST_F(BuildingTest, HelipadReloadsFasterWithPower)
{
    Building* pad = Build(STRUCT_HPAD, Good, 1040);
    Flier* heli = Place<Flier>(HeliKind, Good, 1500, HELI);
    struct Case {
        int32_t Power;
        int Delay;
    };
    for (const Case c : {Case{256, 30}, Case{0, 45}}) {
        Good->Power = c.Power;
        Good->Drain = 256;
        // The link is made anew for each case, at both ends, so the second case does not depend on
        // how the first one ended.
        pad->Radio = heli;
        heli->Radio = pad;
        pad->Mission = MISSION_REPAIR;
        pad->Status = 1;
        pad->BFlags |= Building::ANIM_DONE;
        heli->Ammo = 0;
        EXPECT_EQ(pad->Repair_Mission_Step(), c.Delay) << c.Power;
        EXPECT_EQ(heli->Ammo, 1);
    }
}

// The refinery is in the middle of unloading, but its hold is empty. It has to go back to its idle
// look without reading a harvester that is not there, and without earning anything.
TEST_F(BuildingTest, RefineryWithAnEmptiedHoldReturnsToGuard)
{
    Building* refinery = Build(STRUCT_PROC, Good, 1040);
    refinery->Mission = MISSION_HARVEST;
    refinery->Status = 2;
    refinery->BFlags |= Building::ANIM_DONE;
    EXPECT_EQ(refinery->Harvest_Mission_Step(), 1);
    EXPECT_EQ(refinery->BState, BSTATE_IDLE);
    EXPECT_EQ(Good->Total_Money(), 0);
}

TEST_F(BuildingTest, RefineryUnloadsBailByBail)
{
    Building* refinery = Build(STRUCT_PROC, Good, 1040);
    Vehicle* harvester = Place<Vehicle>(HarvesterKind, Good, 2500, HARVESTER);
    refinery->Cargo.Attach(harvester);
    refinery->Mission = MISSION_HARVEST;
    refinery->Status = 2;
    // One last bail, so a single step covers both the payment and the end of the unloading.
    // Storage is given below, for the bail needs a place to go.
    harvester->Davezozo = 1;
    Good->Capacity = 1000;
    const int32_t before = Good->Total_Money();
    refinery->BFlags |= Building::ANIM_DONE;
    refinery->Harvest_Mission_Step();
    EXPECT_EQ(Good->Total_Money(), before + 25) << "a human's bail";
    EXPECT_EQ(harvester->Davezozo, 0);
    // The hold is empty: the refinery ends the unloading.
    EXPECT_EQ(refinery->Status, 3);
    delete refinery->Cargo.Detach_Object();
}

}  // namespace

namespace {

TEST_F(BuildingTest, SavedImageComesBackAndBadIdsAreRefused)
{
    Building* plant = Build(STRUCT_NUKE, Bad, 1040);
    plant->Strength = 123;
    plant->BFlags = Building::REPAIRING | Building::CAPTURED;
    plant->WhomToRepay = As_Target(77);
    plant->LastStrength = 99;
    plant->PlacementDelay.Set(45);
    // Before saving, the pointers are turned into a form that can be stored. The original is
    // turned back straight after, or the rest of the test would use it with broken pointers.
    plant->Swizzle_Pointers();
    uint8_t bytes[Building::IMAGE_SIZE];
    plant->Save_Image(bytes);
    plant->Unswizzle_Pointers();

    Building* copy = new Building();
    ASSERT_TRUE(copy->Load_Image(bytes));
    // A loaded image still holds the stored form; the class and house can be read as pointers
    // after this call.
    copy->Unswizzle_Pointers();
    EXPECT_EQ(copy->Class, plant->Class);
    EXPECT_EQ(copy->House, Bad);
    EXPECT_EQ(copy->Coord, plant->Coord);
    EXPECT_EQ(copy->Strength, 123);
    EXPECT_EQ(copy->BFlags, plant->BFlags);
    EXPECT_EQ(copy->BState, plant->BState);
    EXPECT_EQ(copy->Mission, plant->Mission);
    EXPECT_EQ(copy->WhomToRepay, As_Target(77));
    EXPECT_EQ(copy->LastStrength, 99);
    EXPECT_EQ(copy->PlacementDelay.Delay, 45);
    EXPECT_EQ(copy->ActLike, plant->ActLike);
    EXPECT_EQ(copy->Factory, nullptr);
    // The copy stands nowhere: it must not lift the original's cells.
    copy->Bits |= GameObject::IN_LIMBO;
    copy->Bits &= ~uint32_t(GameObject::IS_DOWN);

    // From here on the name Bad means this type and hides the house of the same name, so checks
    // against that house belong above it.
    struct Bad {
        int Offset;
        uint8_t Value;
    };
    // The type, the house, the two states, the factory.
    for (const Bad bad : {Bad{90, 65}, Bad{66, 10}, Bad{108, 6}, Bad{109, 0x80}, Bad{94, 0xFF}}) {
        // A fresh copy of the good image for each case, so exactly one field is wrong at a time.
        uint8_t broken[Building::IMAGE_SIZE];
        std::copy(bytes, bytes + Building::IMAGE_SIZE, broken);
        broken[bad.Offset] = bad.Value;
        // The factory field is four bytes wide, and all four are overwritten.
        if (bad.Offset == 94) broken[95] = broken[96] = broken[97] = 0xFF;
        EXPECT_FALSE(copy->Load_Image(broken)) << bad.Offset;
    }
    copy->Class = nullptr;
    delete copy;
}

}  // namespace

namespace {

// A pad bought at its full price brings an aircraft, which lands on the dock and is its radio
// contact at once. With the aircraft heap full, the pad must come into play without one and
// without a contact left over.
TEST_F(BuildingTest, HelipadsFreeAircraftLandsOrIsNotKept)
{
    struct Case {
        bool HeapFull;
        bool Room;
        int Aircraft;
    };
    for (const Case c : {Case{false, true, 1}, Case{true, true, 0}}) {
        Saw = BuildingSeen();
        if (c.HeapFull) Fill_Heap<Flier>(HeliKind);
        // The player's pad, bought at its full price, comes into play.
        Building* pad = Build(STRUCT_HPAD, Good, 1040);
        pad->PricePaid = pad->Class->Price();
        pad->First_Placement(false);
        EXPECT_EQ(Count_Made(ClassKind::Aircraft), c.Aircraft);
        if (c.Aircraft) {
            EXPECT_EQ(pad->Contact_With_Whom(), Aircraft[0]);
            EXPECT_EQ(Aircraft[0]->Coord, pad->Dock_Point());
            EXPECT_EQ(Techno_Type_Id(Aircraft[0]), 4) << "side 0 gets its own aircraft";
        } else {
            EXPECT_FALSE(pad->In_Radio_Contact());
        }
        // The pad goes first and the aircraft after it, which leaves an empty heap for the next
        // case.
        delete pad;
        Remove_All(Aircraft);
    }
    // Paid no more than the pad alone costs: no aircraft.
    Saw = BuildingSeen();
    Building* pad = Build(STRUCT_HPAD, Good, 1040);
    // The two prices must differ, or paying the base price would be paying in full and the case
    // would test nothing.
    ASSERT_LT(pad->Class->Base_Price(), pad->Class->Price());
    pad->PricePaid = pad->Class->Base_Price();
    pad->First_Placement(false);
    EXPECT_EQ(Aircraft.Count(), 0);
}

// A refinery comes with a harvester. If the heap has no room for one, the house is credited with
// the harvester's price instead.
TEST_F(BuildingTest, RefinerysFreeHarvesterOrItsPriceBack)
{
    const int32_t price = UnitType::Type_Record(HARVESTER)->Price();
    ASSERT_GT(price, 0);
    for (bool full : {false, true}) {
        Saw = BuildingSeen();
        if (full) Fill_Heap<Mover>(TankKind);
        Bad->Credits = 0;
        Building* refinery = Build(STRUCT_PROC, Bad, 1040);
        refinery->First_Placement(false);
        EXPECT_EQ(Count_Made(ClassKind::Vehicle), full ? 0 : 1);
        EXPECT_EQ(Bad->Credits, full ? price : 0);
        if (!full) {
            // Facings run clockwise with 256 to the circle, so 160 is south-west, the side on
            // which the harvester is put down.
            EXPECT_EQ(Units[0]->BodyFacing.Current, 160);
            EXPECT_EQ(Coord_Cell(Units[0]->Coord), Coord_Cell(refinery->Body_Centre()) + AdjacentCell[DIR_SW]);
        }
        delete refinery;
        Remove_All(Units);
    }
}

// The refinery dies with a harvester in its hold. The passenger is deleted with it, yet the
// refinery stays in the heap for some frames and may be asked for another mission step, which must
// cope with the empty hold.
TEST_F(BuildingTest, RefineryDestroyedMidUnloadEndsCleanly)
{
    Building* refinery = Build(STRUCT_PROC, Good, 1040);
    Vehicle* harvester = Place<Vehicle>(HarvesterKind, Good, 2500, HARVESTER);
    refinery->Cargo.Attach(harvester);
    refinery->Mission = MISSION_HARVEST;
    refinery->Status = 2;
    int32_t damage = 10000;
    EXPECT_EQ(refinery->Absorb_Damage(damage, 0, 0, nullptr), RESULT_DESTROYED);
    EXPECT_EQ(Units.Count(), 0) << "its passenger goes with it";
    EXPECT_EQ(refinery->Harvest_Mission_Step(), 1);
    EXPECT_EQ(refinery->MissionQueue, MISSION_GUARD);
    // The heap is looked at before each frame, because the refinery deletes itself in one of them.
    for (int i = 0; i < 20 && Buildings.Count() > 0; ++i) Run(refinery, 1);
    EXPECT_EQ(Buildings.Count(), 0);
}

// Walks the unloading through its states by calling the steps directly: 0 starts the door, 1 waits
// until it is open and sends the tank off, 2 waits for the tank to be gone and 3 waits for the
// door to shut.
TEST_F(BuildingTest, WeaponsFactoryLetsItsVehicleOutThroughTheDoor)
{
    Building* factory = Build(STRUCT_WEAP, Good, 1040);
    Mover* tank = new Mover(&TankKind, Good);
    Give_Class(tank, TANK);
    EXPECT_EQ(factory->Let_Out_Result(tank), 2);
    EXPECT_EQ(factory->Contact_With_Whom(), tank);
    EXPECT_EQ(factory->MissionQueue, MISSION_UNLOAD);
    // Let_Out_Result has just queued this mission; it is made current here because no building
    // frames are run to fetch it from the queue.
    factory->Change_Mission(MISSION_UNLOAD);
    factory->Status = 0;
    EXPECT_EQ(factory->Unload_Mission_Step(), 7);
    EXPECT_EQ(factory->Status, 1);
    for (int i = 0; i < 40 && factory->Status == 1; ++i) {
        // The door is moved by hand for the same reason, one door frame to one mission step.
        factory->Door.Frame_Update();
        factory->Unload_Mission_Step();
    }
    EXPECT_EQ(tank->TrackNumber, 66);
    EXPECT_EQ(factory->Status, 2);
    factory->Unload_Mission_Step();
    EXPECT_EQ(factory->Status, 3);
    for (int i = 0; i < 40 && !factory->Door.Is_Closed(); ++i) factory->Door.Frame_Update();
    factory->Unload_Mission_Step();
    EXPECT_EQ(factory->MissionQueue, MISSION_GUARD);
}

TEST_F(BuildingTest, TempleMissileComesDownOnTheTargetCell)
{
    Building* temple = Build(STRUCT_TMPL, Good, 1040);
    // Row 30, column 20.
    Good->NukeTarget = 30 * 64 + 20;
    temple->Change_Mission(MISSION_MISSILE);
    temple->Status = 0;
    temple->Missile_Mission_Step();
    EXPECT_EQ(temple->Status, 1);
    temple->BFlags |= Building::ANIM_DONE;
    // The rise is marked as finished above, and each step then returns the frames to wait before
    // the next: 14, 120 and 105. The two missiles come out of these steps.
    EXPECT_EQ(temple->Missile_Mission_Step(), 14);
    EXPECT_EQ(temple->Missile_Mission_Step(), 120);
    EXPECT_EQ(temple->Missile_Mission_Step(), 105);
    // Nobody runs the bullets' frames here, so the rising missile is still in the heap beside the
    // falling one. The first has no target; the second aims at the house's cell.
    ASSERT_EQ(Bullets.Count(), 2);
    EXPECT_EQ(Bullets[0]->Class, BulletType::Type_Record(13));
    EXPECT_EQ(Bullets[0]->TarCom, TARGET_NONE);
    EXPECT_EQ(Bullets[1]->Class, BulletType::Type_Record(14));
    EXPECT_EQ(Bullets[1]->TarCom, As_Target(Good->NukeTarget));
    // The falling missile starts in row 1 of the target's own column, 20, so it comes straight
    // down.
    EXPECT_EQ(Coord_Cell(Bullets[1]->Coord), XY_Cell(20, 1));
    EXPECT_EQ(Saw.Speeches, (std::vector<int>{29, 21}));
    Remove_All(Bullets);
}

// The old owner loses power and drain at the moment of capture, while the new one gains the power
// with the building's next frame.
TEST_F(BuildingTest, CaptureMovesPowerAndStorageToTheNewOwner)
{
    Building* plant = Build(STRUCT_NUKE, Bad, 1040);
    plant->First_Placement(false);
    Run(plant, 1);
    EXPECT_EQ(Bad->Power, 100);
    const int32_t drain = Bad->Drain;
    EXPECT_TRUE(plant->Switch_Owner(Good));
    EXPECT_EQ(plant->House, Good);
    EXPECT_EQ(Bad->Power, 0);
    EXPECT_EQ(Bad->Drain, drain - plant->Class->PowerDrain);
    EXPECT_TRUE(plant->Has_Flag(Building::CAPTURED));
    Run(plant, 1);
    EXPECT_EQ(Good->Power, 100);
    EXPECT_EQ(Saw.Speeches, std::vector<int>{24});
    // Only the capturable types change hands.
    Building* tower = Build(STRUCT_GTWR, Bad, 1300);
    EXPECT_FALSE(tower->Switch_Owner(Good));
}

}  // namespace

namespace {

TEST_F(BuildingTest, ThePlayerBuildsOnlyBesideWhatIsHis)
{
    const BuildingType& silo = Record(STRUCT_SILO);
    // With nothing of the house's on the map there is nothing to build beside.
    EXPECT_FALSE(Building::Adjacent_To_Own(Good, silo, 1040));
    // The plant's lower right cell touches the silo's bib.
    Build(STRUCT_NUKE, Good, 1040 - 2);
    EXPECT_TRUE(Building::Adjacent_To_Own(Good, silo, 1040));
    // Six cells further on, the plant is out of reach. Marking the single cell to the left as the
    // house's own is enough to allow it, without any building there.
    EXPECT_FALSE(Building::Adjacent_To_Own(Good, silo, 1040 + 6));
    MapScreen[1040 + 5].Owner = uint8_t(HOUSE_GOODGUY);
    EXPECT_TRUE(Building::Adjacent_To_Own(Good, silo, 1040 + 6));
    // Column 62 of the last row: the building would reach past the edge, and that is refused for
    // its own sake.
    EXPECT_FALSE(Building::Adjacent_To_Own(Good, silo, 63 * 64 + 62)) << "off the map";
    EXPECT_TRUE(Building::Adjacent_To_Own(Bad, silo, 3000)) << "the computer builds anywhere";
}

TEST_F(BuildingTest, RefineryDocksAnArrivingHarvester)
{
    struct Harvester : public Vehicle {
        using Vehicle::Vehicle;
        RadioMessage Hear_Radio(RadioObject* from, RadioMessage message, int32_t& param) override
        {
            // The message is noted before it is answered, so the list keeps the true order even
            // where an answer brings on the next message.
            Heard.push_back(message);
            if (message == RADIO_NEED_TO_MOVE || message == RADIO_BACKUP_NOW) return RADIO_ROGER;
            if (message == RADIO_MOVE_HERE) {
                // The parameter carries the cell to drive to. The harvester says it is there
                // already, which lets the refinery go through the whole docking in one call.
                Where = Target(param);
                return RADIO_ON_DEPOT;
            }
            return Vehicle::Hear_Radio(from, message, param);
        }
        std::vector<RadioMessage> Heard;
        Target Where = TARGET_NONE;
    };
    Building* refinery = Build(STRUCT_PROC, Good, 1040);
    Harvester* harvester = Place<Harvester>(HarvesterKind, Good, 2500, HARVESTER);
    // Contact comes first; the docking messages below are exchanged between two objects that
    // already know each other.
    ASSERT_EQ(harvester->Send_Radio(RADIO_HELLO, refinery), RADIO_ROGER);
    int32_t param = 0;
    EXPECT_EQ(refinery->Hear_Radio(harvester, RADIO_TRYING_TO_LOAD, param), RADIO_ROGER);
    EXPECT_EQ(refinery->QueuedBState, BSTATE_FULL);
    EXPECT_EQ(harvester->Where, As_Target(CellIndex(Coord_Cell(refinery->Body_Centre()) + AdjacentCell[DIR_SW])));
    // The tether is shaken on both ways before the harvester backs in.
    EXPECT_EQ(harvester->Heard, (std::vector<RadioMessage>{RADIO_NEED_TO_MOVE, RADIO_MOVE_HERE, RADIO_TETHER,
                                                           RADIO_TETHER, RADIO_BACKUP_NOW}));
    EXPECT_TRUE(refinery->Is_Tethered());
    // Once the harvester reports itself inside, the refinery answers that it may be attached and
    // queues the unloading.
    EXPECT_EQ(refinery->Hear_Radio(harvester, RADIO_IM_IN, param), RADIO_ATTACH);
    EXPECT_EQ(refinery->MissionQueue, MISSION_HARVEST);
    EXPECT_EQ(refinery->BState, BSTATE_ACTIVE);
}

}  // namespace

namespace {

TEST_F(BuildingTest, GroundDefenceDropsAnAircraftItCanNeverHit)
{
    Building* tower = Build(STRUCT_GTWR, Bad, 1040);
    Plane* heli = Place<Plane>(HeliKind, Good, 1044, HELI);
    // Off the ground, which puts the helicopter beyond the reach of a ground weapon.
    heli->Altitude = 256;
    tower->Order_Target(heli->Target_Number());
    EXPECT_EQ(tower->FireTarget, TARGET_NONE);
    // A rocket defence keeps it.
    Building* sam = Build(STRUCT_SAM, Bad, 1050);
    sam->Order_Target(heli->Target_Number());
    EXPECT_EQ(sam->FireTarget, heli->Target_Number());
    heli->Altitude = 0;
    // The order is cleared first, so the target checked below can come from nothing but the new
    // order.
    tower->Order_Target(TARGET_NONE);
    tower->Order_Target(heli->Target_Number());
    EXPECT_EQ(tower->FireTarget, heli->Target_Number()) << "a landed aircraft is a ground target";
}

}  // namespace

namespace {

// The writer's art in a cached archive of the temperate theater, drawn
// for real on a page: every frame names its number in its colour, and the
// build-ups leave their top row clear, so a draw is read back as
// "FILE:FRAME" from the pixels.
class BuildingDrawTest : public BuildingTest {
protected:
    static constexpr int X = 100, Y = 80;

    void SetUp() override
    {
        BuildingTest::SetUp();
        // The art is made once and shared by these tests, while the archive file is written anew
        // into each test's own directory.
        static const std::vector<MixMember> art = [] {
            BuildingArtOptions options;
            options.Theater = THEATER_TEMPERATE;
            options.BuildUpCounts = {{"SILO", 10}};
            std::vector<MixMember> members;
            std::string error;
            EXPECT_TRUE(Make_Building_Art(options, members, error)) << error;
            for (MixMember& member : members) {
                const std::string& name = member.Name;
                // The length is checked first because the subtraction would wrap round for a name
                // shorter than the eight letters of the ending.
                if (name.size() < 8 || name.compare(name.size() - 8, 8, "MAKE.SHP") != 0) continue;
                ShapeFileSource source = Building_Art_Source(name, options);
                // The first Width bytes of a frame are its top row. Cleared, it marks a build-up
                // apart from the ordinary body when the pixels are read back.
                for (std::vector<uint8_t>& frame : source.Frames) std::fill_n(frame.begin(), source.Width, 0);
                member.Data.clear();
                EXPECT_TRUE(Make_Shape_File(source, member.Data, error)) << error;
            }
            return members;
        }();
        std::string error;
        ASSERT_TRUE(Write_Mix(Dir.Path("ART.MIX"), art, error)) << error;
        Archive = new MixArchive(Dir.Path("ART.MIX").c_str());
        ASSERT_TRUE(Archive->Cache());
        testsupport::Search_Early(Archive);
        // The types look up their art here, so the archive has to be cached and ahead in the
        // search before this call.
        BuildingType::Load_Once();
        BuildingType::Load_Theater_Images(THEATER_TEMPERATE);
        // The repair icon's frame 2 is the shadow colour, which no building frame has.
        ShapeFileSource icon;
        icon.Width = icon.Height = 4;
        // Three frames of 4 by 4, which is 16 pixels each, filled with the colours 1, 2 and 4.
        // Finding a 4 on the page therefore means that frame 2 was drawn.
        for (uint8_t colour : {uint8_t(1), uint8_t(2), uint8_t(4)}) icon.Frames.emplace_back(16, colour);
        ASSERT_TRUE(Make_Shape_File(icon, Icon, error)) << error;
        Register_Shape(Icon.data(), int32_t(Icon.size()));
        Sidebar::RepairShape = Icon.data();
        Set_Shape_Buffer(Work.data(), int32_t(Work.size()));
        OldWindow = WindowList[0];
        Set_Window_Rect(0, 0, 0, 240, 200);
        Page = std::make_unique<DrawBuffer>(240, 200, nullptr, 0);
        Old = Select_Drawing_Page(Page.get());
    }
    void TearDown() override
    {
        // The old page is selected before this one is freed, so that no drawing can reach memory
        // that is gone.
        Select_Drawing_Page(Old);
        Page.reset();
        WindowList[0] = OldWindow;
        Set_Shape_Buffer(nullptr, 0);
        Sidebar::RepairShape = nullptr;
        // The shape was registered by its address, so it has to be forgotten while the icon's
        // memory still exists.
        Forget_Shapes_In(Icon.data(), int64_t(Icon.size()));
        delete Archive;
        // Nothing left pointing into the freed archive.
        BuildingType::Load_Once();
        BuildingType::Load_Theater_Images(THEATER_DESERT);
        BuildingTest::TearDown();
    }

    // The body is centred on the point; its file and frame read inside its
    // top left corner.
    std::string Draw_Body(Building* building)
    {
        Page->Clear(0);
        building->Draw_At(X, Y, 0);
        // A cell is 24 pixels wide, so 12 per cell is half the building. One of 2 by 2 cells at
        // 100, 80 has its corner at 76, 56.
        const int left = X - building->Class->Width() * 12, top = Y - building->Class->Height() * 12;
        const int colour = Page->Get_Pixel(left + 3, top + 3);
        if (colour == 0) return "nothing";
        std::string file = building->Class->IniName;
        // The same column in the top row: clear there but coloured three rows further down means
        // that the frame came from a build-up file.
        if (Page->Get_Pixel(left + 3, top) == 0) {
            file += "MAKE.SHP";
        } else {
            file += building->Class->Has_Flag(TechnoType::TYPE_FLAG_3) ? ".TEM" : ".SHP";
        }
        return file + ":" + std::to_string(Building_Frame_Of_Colour(uint8_t(colour)));
    }
    // The factory's door, from its own corner at the point: the bottom
    // middle of its 72-pixel frame.
    std::string Door()
    {
        const int colour = Page->Get_Pixel(X + 36, Y + 60);
        // Reads the page as the last Draw_Body left it, so that call has to come first.
        if (colour == 0) return "nothing";
        return "WEAP2.SHP:" + std::to_string(Building_Frame_Of_Colour(uint8_t(colour)));
    }

    testsupport::TempDir Dir;
    MixArchive* Archive = nullptr;
    std::vector<uint8_t> Icon;
    std::vector<uint8_t> Work = std::vector<uint8_t>(64 * 1024);
    std::unique_ptr<DrawBuffer> Page;
    ViewPort* Old = nullptr;
    TextWindow OldWindow{};
};

TEST_F(BuildingDrawTest, NormalDamagedAndRuinFramesOfEveryType)
{
    // The first damaged frame where it is not frame 1.
    const std::map<std::string, int> damaged = {
        {"OBLI", 4},  {"HQ", 16},  {"GUN", 64},  {"FACT", 24}, {"PROC", 30}, {"SILO", 5}, {"SAM", 64},
        {"AFLD", 16}, {"NUKE", 4}, {"NUK2", 4},  {"HOSP", 4},  {"PYLE", 10}, {"FIX", 7},  {"TMPL", 5},
        {"EYE", 16},  {"V19", 14}, {"V20", 3},   {"V21", 3},   {"V22", 3},   {"V23", 3},
    };
    for (const BuildingArtLayout& art : Building_Art_List()) {
        // Walls are skipped because they turn into overlays when placed and leave no building to
        // draw.
        if (art.Wall) continue;
        const int type = BuildingType::Find_By_Name(art.Name);
        ASSERT_GE(type, 0) << art.Name;
        const std::string file = std::string(art.Name) + (art.Theater ? ".TEM" : ".SHP");
        Building* building = Build(type, Good, 1040);
        building->AnimStage.Stage = 0;
        EXPECT_EQ(Draw_Body(building), file + ":0");
        building->Strength = int16_t(building->Class->MaxStrength / 4);
        auto found = damaged.find(art.Name);
        // A type that is not in the table has a single healthy frame, so its damaged look begins
        // at frame 1.
        EXPECT_EQ(Draw_Body(building), file + ":" + std::to_string(found == damaged.end() ? 1 : found->second));
        building->Strength = 1;
        EXPECT_EQ(Draw_Body(building), file + ":" + std::to_string(art.Frames - 1)) << "the ruin";
        delete building;
    }
}

TEST_F(BuildingDrawTest, SiloFillsAndTheBuildUpRunsBackwardsWhileSelling)
{
    Building* silo = Build(STRUCT_SILO, Good, 1040);
    Good->Capacity = 1500;
    struct Case {
        int32_t Stored;
        int Divisor;
        const char* Drawn;
    };
    // With a capacity of 1500 the results fit five levels of fill: 900 * 5 / 1500 = 3, and a full
    // store stops at 4. Damage adds 5, so 400 stored gives 1 + 5 = 6.
    for (const Case c : {Case{0, 1, "SILO.SHP:0"}, Case{900, 1, "SILO.SHP:3"}, Case{1500, 1, "SILO.SHP:4"},
                         Case{1500, 4, "SILO.SHP:9"}, Case{400, 4, "SILO.SHP:6"}}) {
        Good->Davezozo = c.Stored;
        silo->Strength = int16_t(silo->Class->MaxStrength / c.Divisor);
        EXPECT_EQ(Draw_Body(silo), c.Drawn) << c.Stored;
    }
    silo->Strength = int16_t(silo->Class->MaxStrength);
    silo->BState = BSTATE_CONSTRUCTION;
    silo->AnimStage.Stage = 2;
    EXPECT_EQ(Draw_Body(silo), "SILOMAKE.SHP:2");
    // The build-up has 10 frames. Building shows the stage itself; selling shows 10 - 1 - stage,
    // so stage 2 becomes frame 7 and stage 9 becomes frame 0.
    silo->Mission = MISSION_DECONSTRUCTION;
    EXPECT_EQ(Draw_Body(silo), "SILOMAKE.SHP:7");
    silo->AnimStage.Stage = 9;
    EXPECT_EQ(Draw_Body(silo), "SILOMAKE.SHP:0");
}

TEST_F(BuildingDrawTest, FactoryDoorRepairIconAndTurningBodies)
{
    Building* factory = Build(STRUCT_WEAP, Good, 1040);
    factory->Door.Open(2, 11);
    // Six door frames leave the door part of the way open, so its stage can be told from a closed
    // one.
    for (int i = 0; i < 6; ++i) factory->Door.Frame_Update();
    const int door = factory->Door.Door_Stage();
    ASSERT_GT(door, 0);
    EXPECT_EQ(Draw_Body(factory), "WEAP.SHP:0");
    EXPECT_EQ(Door(), "WEAP2.SHP:" + std::to_string(door));
    int width = 0, height = 0;
    factory->Class->Pixel_Size(width, height);
    const int icon_x = X + width / 2, icon_y = Y + height / 2;
    // Before the repair starts the icon's colour must be absent, or finding it below would say
    // nothing.
    EXPECT_NE(Page->Get_Pixel(icon_x, icon_y), 4);
    factory->Strength = int16_t(factory->Class->MaxStrength / 4);
    factory->BFlags |= Building::REPAIRING | Building::REPAIR_BLINK;
    EXPECT_EQ(Draw_Body(factory), "WEAP.SHP:1");
    // The damaged door has its own run of frames, 10 after the healthy ones.
    EXPECT_EQ(Door(), "WEAP2.SHP:" + std::to_string(door + 10));
    // The icon's frame 2, from its corner at half the building's size past the point.
    EXPECT_EQ(Page->Get_Pixel(icon_x, icon_y), 4);
    // The pixels to the left and above must not be the icon's, which pins its corner to exactly
    // this point.
    EXPECT_NE(Page->Get_Pixel(icon_x - 1, icon_y), 4);
    EXPECT_NE(Page->Get_Pixel(icon_x, icon_y - 1), 4);
    factory->Strength = 1;
    EXPECT_EQ(Draw_Body(factory), "WEAP.SHP:2");
    EXPECT_EQ(Door(), "nothing") << "a ruin has no door";

    // The gun turret's body turns; the beam tower shows its charge.
    Building* gun = Build(STRUCT_GUN, Good, 1300);
    gun->BodyFacing.Current = 64;
    EXPECT_EQ(Draw_Body(gun), "GUN.SHP:" + std::to_string(Facing_Frame(64)));
    gun->Strength = int16_t(gun->Class->MaxStrength / 4);
    // The damaged turret repeats its healthy frames 64 further on, so the facing still chooses the
    // frame within the run.
    EXPECT_EQ(Draw_Body(gun), "GUN.SHP:" + std::to_string(Facing_Frame(64) + 64));
    Building* tower = Build(STRUCT_OBLI, Good, 1560);
    tower->BFlags |= Building::CHARGED;
    EXPECT_EQ(Draw_Body(tower), "OBLI.SHP:3");
    tower->Strength = int16_t(tower->Class->MaxStrength / 4);
    EXPECT_EQ(Draw_Body(tower), "OBLI.SHP:7");
}

}  // namespace

namespace {

// A vehicle type a factory can build: each job makes an answering mover.
struct BuildableKind : VehicleType {
    using VehicleType::VehicleType;
    // A production job calls this to get its object. It gives null when the vehicle heap is full,
    // and the type is set up only if there is a vehicle.
    GameObject* Make_Instance(HouseTypeId id) const override
    {
        Mover* mover = new Mover(this, House::Find_By_Type(id));
        if (mover) Give_Class(mover, TANK);
        return mover;
    }
};
BuildableKind CheapTank(Make_Type<BuildableKind>("LTNK", 1, WEAPON_NONE, 0, 100));

class ProductionTest : public BuildingTest {
protected:
    void SetUp() override
    {
        BuildingTest::SetUp();
        // The heap is sized once and kept by the later tests, which find its length no longer
        // zero.
        if (Factories.Length() == 0) Factories.Set_Heap(FACTORY_MAX);
        // The computer's own choice: a house with a refinery and no
        // harvester buys one, made cheap here.
        Harvester = const_cast<UnitType*>(UnitType::Type_Record(HARVESTER));
        OldCost = Harvester->Cost;
        // Alters the shared vehicle record, so the old cost is kept and put back in TearDown.
        Harvester->Cost = CheapTank.Cost;
        DifficultyEasy = false;
        BuildLevel = 10;
    }
    // A limit of no units leaves the computer nothing to choose. The refinery is marked as present
    // in the house's mask without one having been built.
    static void Wants_Harvester(House* house, bool wants)
    {
        house->MaxUnit = wants ? 10 : 0;
        house->Masks[House::KIND_BUILDING].Active |= House::Type_Bit(STRUCT_PROC);
    }
    void TearDown() override
    {
        // Jobs held by a building are deleted and unhooked first, so that deleting the building
        // later does not meet a job that is gone. The loop after it removes jobs that no building
        // holds.
        for (int i = Buildings.Count() - 1; i >= 0; --i) {
            delete Buildings[i]->Factory;
            Buildings[i]->Factory = nullptr;
        }
        while (Factories.Count() > 0) delete Factories[Factories.Count() - 1];
        Harvester->Cost = OldCost;
        Base.Clear();
        BuildingTest::TearDown();
    }
    UnitType* Harvester = nullptr;
    int32_t OldCost = 0;
    // A job of the type for the house, finished and paid for.
    static Factory* Finished_Job(const TechnoType& type, House* house)
    {
        Factory* job = new Factory();
        EXPECT_TRUE(job->Set_Object_Type(type, house));
        // Sets the job to its end state by hand. The house has not been charged, which matters for
        // the refund checked in the tests.
        job->StageNow = Factory::STAGE_DONE;
        job->BalanceDue = 0;
        return job;
    }
};

TEST_F(ProductionTest, FinishedObjectGoesOutOrTheJobIsGivenUp)
{
    Building* factory = Build(STRUCT_WEAP, Good, 1040);
    factory->Factory = Finished_Job(CheapTank, Good);
    // The object is fetched before the frame runs, because the job that leads to it is deleted in
    // that frame.
    TechnoObject* tank = factory->Factory->Object();
    Run(factory, 1);
    EXPECT_EQ(factory->Factory, nullptr);
    EXPECT_EQ(Factories.Count(), 0);
    ASSERT_EQ(Units.Count(), 1);
    EXPECT_FALSE(tank->In_Limbo()) << "let out through the door";
    EXPECT_EQ(factory->Contact_With_Whom(), tank);

    // The airstrip with no cargo plane to bring it gives the job up and refunds it.
    Building* strip = Build(STRUCT_AFLD, Good, 1300);
    strip->Factory = Finished_Job(CheapTank, Good);
    const int32_t credits = Good->Credits;
    Run(strip, 1);
    EXPECT_EQ(strip->Factory, nullptr);
    EXPECT_EQ(Units.Count(), 1) << "the undelivered vehicle is deleted";
    // The balance due is 0, so the job counts as fully paid and the whole cost comes back.
    EXPECT_EQ(Good->Credits, credits + CheapTank.Cost);
}

TEST_F(ProductionTest, ComputerYardWaitsForItsPlannedSpotToClear)
{
    static Coord spot = 0;
    spot = Cell_Coord(XY_Cell(20, 20));
    Base.House = HOUSE_BADGUY;
    Base.Nodes.Append(BaseNode{int8_t(STRUCT_NUKE), spot});
    Building* yard = Build(STRUCT_FACT, Bad, 1040);
    yard->Factory = Finished_Job(Record(STRUCT_NUKE), Bad);
    TechnoObject* plant = yard->Factory->Object();
    // Two vehicles stand in the plant's footprint, one of the yard's own side and one enemy. Both
    // have to leave before the plant can be placed.
    Vehicle* friendly = Place<Vehicle>(TankKind, Bad, CellIndex(XY_Cell(21, 21)), TANK);
    Vehicle* enemy = Place<Vehicle>(TankKind, Good, CellIndex(XY_Cell(20, 20)), TANK);

    // True means that something was in the way. For the empty ground at 40, 40 the answer is
    // false.
    EXPECT_TRUE(yard->Clear_Footprint(Record(STRUCT_NUKE), XY_Cell(20, 20)));
    EXPECT_EQ(yard->WhomToRepay, enemy->Target_Number()) << "the enemy in the way is remembered";
    EXPECT_FALSE(yard->Clear_Footprint(Record(STRUCT_NUKE), XY_Cell(40, 40)));

    Frame = 0;
    Run(yard, 1);
    ASSERT_NE(yard->Factory, nullptr) << "units in the way: try again later";
    EXPECT_EQ(yard->PlacementDelay.Delay, 45);
    EXPECT_TRUE(plant->In_Limbo());

    friendly->Lift_Off_Map();
    enemy->Lift_Off_Map();
    // The first try was in frame 1 and set a delay of 45. These 44 frames end one short of it, so
    // the plant is still waiting although the ground is free.
    Run(yard, 44);
    EXPECT_TRUE(plant->In_Limbo()) << "not before the delay runs out";
    Run(yard, 1);
    EXPECT_EQ(yard->Factory, nullptr);
    EXPECT_FALSE(plant->In_Limbo());
    EXPECT_EQ(Coord_Cell(plant->Coord), Coord_Cell(spot));

    // A human player's yard places structures himself.
    Building* mine = Build(STRUCT_FACT, Good, 3000);
    // The refused structure stays with its job, which TearDown deletes.
    EXPECT_EQ(mine->Let_Out_Result(Finished_Job(Record(STRUCT_NUKE), Good)->Object()), 0);
}

TEST_F(ProductionTest, ComputerStartsProductionWhenAllowedAndStopsAHeldJob)
{
    struct Case {
        bool Started;
        int32_t Money;
        House* Owner;
        bool Produces;
    };
    const Case cases[] = {
        {true, 5000, Bad, true},  {false, 5000, Bad, false}, {true, 10, Bad, false},
        {true, 11, Bad, true},    {true, 5000, Good, false},
    };
    for (const Case& c : cases) {
        // Clears the started bit and sets it again from the case, leaving the house's other flags
        // alone.
        c.Owner->Flags = (c.Owner->Flags & ~uint32_t(House::IS_STARTED)) | (c.Started ? House::IS_STARTED : 0u);
        // The cases with 10 and 11 credits mark the limit: production needs more than 10. The
        // human player's factory starts nothing by itself, however rich he is.
        c.Owner->Credits = c.Money;
        Wants_Harvester(c.Owner, true);
        Building* factory = Build(STRUCT_WEAP, c.Owner, 1040);
        Run(factory, 1);
        EXPECT_EQ(factory->Factory != nullptr, c.Produces) << c.Money << " " << c.Started;
        if (factory->Factory) {
            EXPECT_GT(factory->Factory->StepLength, 0) << "started";
            EXPECT_EQ(&factory->Factory->Object()->Techno_Type_Class(), Harvester);
        }
        delete factory;
        Remove_All(Units);
    }

    // A cheap job pays nothing a step early on, yet runs on; held, it is given up.
    Bad->Flags |= House::IS_STARTED;
    Bad->Credits = 5000;
    Building* factory = Build(STRUCT_WEAP, Bad, 1040);
    Run(factory, 1);
    ASSERT_NE(factory->Factory, nullptr);
    // The small cost spread over the steps of the job rounds down to nothing for this step. A step
    // that costs nothing must not be taken for a halted job.
    ASSERT_EQ(factory->Factory->Step_Cost(), 0);
    Run(factory, 1);
    ASSERT_NE(factory->Factory, nullptr);
    // Pausing is what marks the job as held; the factory's next frame drops it together with its
    // vehicle.
    factory->Factory->Pause_Production();
    Run(factory, 1);
    EXPECT_EQ(factory->Factory, nullptr);
    EXPECT_EQ(Units.Count(), 0) << "the unfinished vehicle goes with the job";

    // Nothing left to choose starts no job.
    Wants_Harvester(Bad, false);
    Run(factory, 1);
    EXPECT_EQ(factory->Factory, nullptr);
    EXPECT_EQ(Factories.Count(), 0);
}

}  // namespace
