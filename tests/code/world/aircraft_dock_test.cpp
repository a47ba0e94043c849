// Aircraft with the real buildings and infantry: landing on a helipad and
// rearming there, repair at a repair bay, the cargo plane's airstrip, a
// transport carrying soldiers, and the jet's strike at a building.
#include <gtest/gtest.h>

#include <set>

#include "code/world/aircraft.h"
#include "code/world/building.h"
#include "code/world/infantry.h"
#include "code/world/typenumber.h"
#include "code/world/unit.h"
#include "tests/code/world/techno_fixture.h"

namespace {

using namespace technotest;

class AircraftDockTest : public TechnoTest {
protected:
    void SetUp() override
    {
        TechnoTest::SetUp();
        static bool once = [] {
            BuildingType::Init_Types();
            BuildingType::Load_Once();
            return true;
        }();
        (void)once;
        InfantryType::Init_Types();
        UnitType::Init_Types();
        AircraftType::Init_Types();
        for (int32_t cell = 0; cell < MapScreen.Count(); ++cell) MapScreen[cell].Flags |= CELL_MAPPED;
        MapScreen.Waypoints[WAYPOINT_REINFORCEMENTS] = -1;
        ScenarioNumber = 1;
        Good->ActLike = HOUSE_GOODGUY;
        Bad->ActLike = HOUSE_BADGUY;
    }
    void TearDown() override
    {
        while (Aircraft.Count() > 0) delete Aircraft[Aircraft.Count() - 1];
        TechnoTest::TearDown();
    }

    // Placed as a scenario places it: finished and idle.
    static Building* Build(int type, House* house, CellIndex cell)
    {
        Building* building = new Building(type, house->Class_Id());
        ++ScenarioInit;
        const bool placed = building->Put_On_Map(Cell_Coord(cell));
        --ScenarioInit;
        EXPECT_TRUE(placed);
        // A computer's pad comes with its own aircraft; the tests fly their own.
        while (Aircraft.Count() > 0) {
            AircraftObject* own = Aircraft[Aircraft.Count() - 1];
            own->Lift_Off_Map();
            delete own;
        }
        return building;
    }

    static AircraftObject* Fly(int type, House* house, CellIndex cell, int altitude = FLIGHT_LEVEL)
    {
        AircraftObject* plane = new AircraftObject(type, house->Class_Id());
        plane->Altitude = altitude;
        EXPECT_TRUE(plane->Put_On_Map(Cell_Coord(cell), 0));
        return plane;
    }

    static InfantryObject* Soldier(int type, House* house, CellIndex cell)
    {
        InfantryObject* soldier = new InfantryObject(type, house->Class_Id());
        EXPECT_TRUE(soldier->Put_On_Map(Cell_Coord(cell)));
        return soldier;
    }

    static bool Alive(const AircraftObject* plane)
    {
        for (int32_t i = 0; i < Aircraft.Count(); ++i) {
            if (Aircraft[i] == plane) return true;
        }
        return false;
    }

    // Frames until the test holds, at most the given number; the count run.
    template <class Test>
    static int Run_Until(int most, Test test)
    {
        int frames = 0;
        while (frames < most && !test()) {
            Logic.Frame_Update();
            ++Frame;
            ++frames;
        }
        return frames;
    }
};

TEST_F(AircraftDockTest, AComputerGunshipOutOfShotsLandsOnItsPadAndRearms)
{
    Building* pad = Build(STRUCT_HPAD, Bad, XY_Cell(20, 20));
    // Put in the air with nothing to do, it calls its pad and heads there.
    AircraftObject* heli = new AircraftObject(AIRCRAFT_HELICOPTER, HOUSE_BADGUY);
    heli->Ammo = 0;
    ASSERT_TRUE(heli->Put_On_Map(Cell_Coord(XY_Cell(40, 40)), 0));
    EXPECT_EQ(heli->Mission, MISSION_ENTER);
    EXPECT_EQ(heli->Radio, pad);
    EXPECT_EQ(pad->Radio, heli);

    Run_Until(3000, [&] { return heli->Altitude == 0; });
    ASSERT_EQ(heli->Altitude, 0);
    EXPECT_LE(Distance(heli->Coord, pad->Dock_Point()), 15);
    EXPECT_EQ(heli->NoseFacing.Current, heli->Landing_Facing());
    Run_Until(3000, [&] { return heli->Ammo == heli->Class_Of().MaxAmmo && heli->Mission == MISSION_GUARD; });
    EXPECT_EQ(heli->Ammo, heli->Class_Of().MaxAmmo);
    EXPECT_EQ(heli->Mission, MISSION_GUARD);
    EXPECT_EQ(heli->Radio, pad);
    // A second gunship finds the pad taken and flies to the nearest building.
    AircraftObject* other = new AircraftObject(AIRCRAFT_HELICOPTER, HOUSE_BADGUY);
    ASSERT_TRUE(other->Put_On_Map(Cell_Coord(XY_Cell(40, 40)), 0));
    EXPECT_EQ(other->Mission, MISSION_MOVE);
    EXPECT_EQ(other->Radio, nullptr);
}

TEST_F(AircraftDockTest, AHurtComputerGunshipIsRepairedAtTheRepairBay)
{
    Building* bay = Build(STRUCT_FIX, Bad, XY_Cell(20, 20));
    Bad->Credits = 1000;
    AircraftObject* heli = Fly(AIRCRAFT_HELICOPTER, Bad, XY_Cell(30, 30), 0);
    heli->Strength = int16_t(heli->Class_Of().MaxStrength / 3);
    const int16_t hurt = heli->Strength;
    heli->Order_Mission(MISSION_GUARD);

    Run_Until(200, [&] { return heli->Mission == MISSION_ENTER; });
    ASSERT_EQ(heli->Mission, MISSION_ENTER);
    EXPECT_EQ(heli->Destination, bay->Target_Number());
    Run_Until(4000, [&] { return heli->Strength > hurt + 10; });
    EXPECT_GT(heli->Strength, hurt + 10);
    EXPECT_EQ(Coord_Cell(heli->Coord), Coord_Cell(bay->Body_Centre()));
    EXPECT_LT(Bad->Credits, 1000);
}

TEST_F(AircraftDockTest, ThePadRefusesPlanesAndTheAirstripAllButTheCargoPlane)
{
    Building* pad = Build(STRUCT_HPAD, Bad, XY_Cell(20, 20));
    Building* strip = Build(STRUCT_AFLD, Bad, XY_Cell(30, 20));
    AircraftObject* a10 = Fly(AIRCRAFT_A10, Bad, XY_Cell(44, 40));
    AircraftObject* c17 = Fly(AIRCRAFT_CARGO, Bad, XY_Cell(48, 40));
    EXPECT_EQ(a10->Send_Radio(RADIO_CAN_LOAD, pad), RADIO_NEGATIVE);
    EXPECT_EQ(a10->Send_Radio(RADIO_CAN_LOAD, strip), RADIO_NEGATIVE);
    EXPECT_EQ(c17->Send_Radio(RADIO_CAN_LOAD, strip), RADIO_ROGER);
    EXPECT_EQ(c17->Send_Radio(RADIO_CAN_LOAD, pad), RADIO_NEGATIVE);
    // The jet, with nowhere to land, heads for the nearest building.
    EXPECT_EQ(a10->Mission, MISSION_MOVE);
    EXPECT_EQ(pad->Radio, nullptr);
    // A gunship put in the air calls the pad at once; the strip is not for it.
    AircraftObject* heli = Fly(AIRCRAFT_HELICOPTER, Bad, XY_Cell(40, 40));
    EXPECT_EQ(heli->Send_Radio(RADIO_CAN_LOAD, strip), RADIO_NEGATIVE);
    EXPECT_EQ(heli->Radio, pad);
    EXPECT_EQ(heli->Mission, MISSION_ENTER);
}

TEST_F(AircraftDockTest, TheCargoPlaneDropsItsSoldierAtTheAirstripAndLeaves)
{
    Building* strip = Build(STRUCT_AFLD, Bad, XY_Cell(30, 30));
    AircraftObject* c17 = Fly(AIRCRAFT_CARGO, Bad, XY_Cell(30, 58));
    InfantryObject* soldier = new InfantryObject(INFANTRY_E1, HOUSE_BADGUY);
    soldier->Flags |= TechnoObject::IS_DELIVERY;
    c17->Cargo.Attach(soldier);
    c17->Order_Mission(MISSION_UNLOAD);
    Run_Until(3000, [&] { return !c17->Cargo.Is_Something_Attached(); });
    ASSERT_FALSE(c17->Cargo.Is_Something_Attached());
    EXPECT_FALSE(soldier->In_Limbo());
    EXPECT_LT(Distance(soldier->Coord, strip->Body_Centre()), 4 * 256);
    EXPECT_FALSE(soldier->Flags & TechnoObject::IS_DELIVERY);
    EXPECT_TRUE(soldier->Flags & TechnoObject::IS_LOCATED);
    EXPECT_EQ(strip->Radio, nullptr);

    Run_Until(3000, [&] { return !Alive(c17); });
    EXPECT_FALSE(Alive(c17));
}

TEST_F(AircraftDockTest, ATransportCallsASoldierToItsDoorAndLetsASquadOutWhereItLands)
{
    AircraftObject* parked = Fly(AIRCRAFT_TRANSPORT, Good, XY_Cell(30, 30), 0);
    InfantryObject* soldier = Soldier(INFANTRY_E1, Good, XY_Cell(30, 34));
    // A soldier of another side may not board.
    InfantryObject* stranger = Soldier(INFANTRY_E1, Bad, XY_Cell(34, 30));
    EXPECT_EQ(stranger->Send_Radio(RADIO_CAN_LOAD, parked), RADIO_NEGATIVE);
    delete stranger;

    // Sent to board, the soldier calls the transport, which opens its door
    // and sends it to the loading cell south of it.
    soldier->Order_Mission(MISSION_ENTER);
    soldier->Order_Destination(parked->Target_Number());
    EXPECT_EQ(soldier->Radio, parked);
    EXPECT_EQ(parked->Radio, soldier);
    EXPECT_FALSE(parked->Door.Is_Closed());
    EXPECT_EQ(soldier->Destination, parked->Target_Number());

    // Three aboard another, flown to a cell and let out around it one by one.
    AircraftObject* carrier = Fly(AIRCRAFT_TRANSPORT, Good, XY_Cell(10, 50));
    InfantryObject* squad[3];
    for (InfantryObject*& member : squad) {
        member = new InfantryObject(INFANTRY_E1, HOUSE_GOODGUY);
        carrier->Cargo.Attach(member);
    }
    AircraftObject* tran = carrier;
    tran->Order_Destination(As_Target(XY_Cell(40, 20)));
    tran->Order_Mission(MISSION_UNLOAD);
    // Each one out is tethered to the transport until it says it is clear,
    // as a soldier does when it reaches a cell.
    for (int out = 1; out <= 3; ++out) {
        Run_Until(3000, [&] { return tran->Cargo.How_Many() == 3 - out; });
        ASSERT_EQ(tran->Cargo.How_Many(), 3 - out);
        InfantryObject* member = squad[3 - out];
        EXPECT_FALSE(member->In_Limbo());
        if (tran->Is_Tethered()) member->Send_Radio(RADIO_UNLOADED);
    }
    ASSERT_FALSE(tran->Cargo.Is_Something_Attached());
    EXPECT_EQ(tran->Altitude, 0);
    EXPECT_EQ(Coord_Cell(tran->Coord), XY_Cell(40, 20));
    for (InfantryObject* member : squad) {
        EXPECT_FALSE(member->In_Limbo());
        EXPECT_LE(Distance(member->Coord, tran->Coord), 2 * 256);
    }
}

TEST_F(AircraftDockTest, ATankSentToTheRepairBayIsCalledInAndTethered)
{
    Building* bay = Build(STRUCT_FIX, Good, XY_Cell(20, 20));
    Unit* tank = new Unit(UNIT_MTNK, HOUSE_GOODGUY);
    ASSERT_TRUE(tank->Put_On_Map(Cell_Coord(XY_Cell(30, 30)), 0));
    tank->Order_Destination(bay->Target_Number());
    EXPECT_EQ(tank->Radio, bay);
    EXPECT_EQ(bay->Radio, tank);
    EXPECT_TRUE(tank->Is_Tethered());
    EXPECT_EQ(tank->Destination, bay->Target_Number());
    delete tank;
}

TEST_F(AircraftDockTest, TheJetStrikesABuildingInThreePassesAndFliesOff)
{
    Building* barracks = Build(STRUCT_PYLE, Good, XY_Cell(30, 20));
    AircraftObject* a10 = Fly(AIRCRAFT_A10, Bad, XY_Cell(30, 50));
    a10->Order_Target(barracks->Target_Number());
    a10->Order_Mission(MISSION_HUNT);
    // Every shot it fires is aimed at the barracks.
    std::set<const Bullet*> shots;
    const int frames = Run_Until(6000, [&] {
        for (int32_t i = 0; i < Bullets.Count(); ++i) {
            if (Bullets[i]->Payback == a10 && shots.insert(Bullets[i]).second) {
                EXPECT_EQ(Bullets[i]->TarCom, barracks->Target_Number());
            }
        }
        return !Alive(a10);
    });
    EXPECT_FALSE(Alive(a10));
    EXPECT_GT(frames, 100);
    EXPECT_GE(shots.size(), 3u);
}

}  // namespace
