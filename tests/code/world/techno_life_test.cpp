// Techno objects' life on the map: placement, cell arrival, suspended
// missions, forgetting, the per-frame steps and the pointer coding of saves.
#include <gtest/gtest.h>

#include "tests/code/world/techno_fixture.h"

using namespace technotest;

namespace {

// Places vehicles and soldiers on the fixture's map and checks how their state changes as they
// arrive in cells, suspend and resume missions, forget targets and run single frames. Types are
// made as locals by Make_Type, and Place, or new with Put_On_Map, sets objects of them down around
// HOME. Between calls the tests write fields such as Coord, Flags and Bits by hand, so the order
// of writes and calls matters. Later tests follow the cargo chain, the coding of pointers into
// numbers and back, and the loss of targets on an alliance.
const CellIndex HOME = XY_Cell(20, 20);
CellIndex Beside(int dx, int dy) { return XY_Cell(20 + dx, 20 + dy); }

}  // namespace

TEST_F(TechnoTest, PlacementSetsFacingAndWhetherInsideTheMap)
{
    const VehicleType tank = Make_Type<VehicleType>("TANK", 0);
    Vehicle* inside = new Vehicle(&tank, Good);
    inside->MissionQueue = MISSION_GUARD;
    ASSERT_TRUE(inside->Put_On_Map(Cell_Coord(HOME), 96));
    EXPECT_EQ(inside->BodyFacing.Current, 96);
    EXPECT_EQ(inside->BodyFacing.Desired, 96);
    EXPECT_TRUE(inside->Flags & TechnoObject::IS_LOCATED);
    // Nothing runs between placing and this check, so Put_On_Map itself brings the queued mission
    // into force.
    EXPECT_EQ(inside->Mission, MISSION_GUARD);

    // Outside the area (row 0), as reinforcements arrive.
    Vehicle* outside = new Vehicle(&tank, Good);
    ASSERT_TRUE(outside->Put_On_Map(Cell_Coord(XY_Cell(20, 0))));
    EXPECT_FALSE(outside->Flags & TechnoObject::IS_LOCATED);
    // Driving in marks it; a seen cell reveals a stranger to the player.
    Vehicle* stranger = new Vehicle(&tank, Bad);
    ASSERT_TRUE(stranger->Put_On_Map(Cell_Coord(XY_Cell(21, 0))));
    stranger->Cell_Arrival(true);
    EXPECT_FALSE(stranger->Flags & TechnoObject::IS_LOCATED);
    // The marks go up before Coord changes and down after it, so the old cell (21, 0) is released
    // and the new cell (23, 23) is taken. In another order they would act on the wrong cell.
    stranger->Mark_Area(MARK_UP);
    stranger->Coord = Cell_Coord(Beside(3, 3));
    stranger->Mark_Area(MARK_DOWN);
    stranger->Cell_Arrival(true);
    EXPECT_TRUE(stranger->Flags & TechnoObject::IS_LOCATED);
    EXPECT_FALSE(stranger->Is_Discovered_By_Player());
    MapScreen[Beside(3, 3)].Flags |= CELL_VISIBLE;
    stranger->Cell_Arrival(true);
    EXPECT_TRUE(stranger->Is_Discovered_By_Player());

    // Boats and hovercraft never count as inside.
    Vehicle* boat = Place<Vehicle>(tank, Good, XY_Cell(30, 0), 13);
    boat->Mark_Area(MARK_UP);
    boat->Coord = Cell_Coord(Beside(5, 5));
    boat->Mark_Area(MARK_DOWN);
    boat->Cell_Arrival(true);
    EXPECT_FALSE(boat->Flags & TechnoObject::IS_LOCATED);
}

TEST_F(TechnoTest, SuspendedMissionsKeepTheirTarget)
{
    const VehicleType tank = Make_Type<VehicleType>("TANK", 0);
    Vehicle* mine = Place<Vehicle>(tank, Good, HOME);
    Vehicle* first = Place<Vehicle>(tank, Bad, Beside(1, 0));
    Vehicle* second = Place<Vehicle>(tank, Bad, Beside(2, 0));
    mine->Mission = MISSION_HUNT;
    mine->Order_Target(first->Target_Number());
    // The push saves the current pair, hunt and first, and puts attack and second in its place.
    mine->Push_Mission(MISSION_ATTACK, second->Target_Number(), TARGET_NONE);
    EXPECT_EQ(mine->FireTarget, second->Target_Number());
    EXPECT_EQ(mine->SuspendedTarget, first->Target_Number());
    EXPECT_TRUE(mine->Resume_Mission());
    EXPECT_EQ(mine->FireTarget, first->Target_Number());
    // There is one saved mission and the resume above used it up, so a second resume has nothing
    // to return to.
    EXPECT_FALSE(mine->Resume_Mission());

    // Forgetting the suspended target drops the suspended mission; forgetting
    // the fire target resumes what was suspended.
    mine->Push_Mission(MISSION_ATTACK, second->Target_Number(), TARGET_NONE);
    mine->Forget(first->Target_Number(), false);
    EXPECT_EQ(mine->SuspendedMission, MISSION_NONE);
    EXPECT_EQ(mine->SuspendedTarget, TARGET_NONE);
    EXPECT_EQ(mine->FireTarget, second->Target_Number());
    mine->Mission = MISSION_GUARD;
    // The fire target is still second at this point, so second is saved as the suspended target as
    // well. Forgetting it therefore leaves no target to fall back on.
    mine->Push_Mission(MISSION_ATTACK, second->Target_Number(), TARGET_NONE);
    mine->Forget(second->Target_Number(), false);
    EXPECT_EQ(mine->FireTarget, TARGET_NONE);

    // Everywhere, a contact that is forgotten is told "Over and out.".
    ASSERT_EQ(mine->Send_Radio(RADIO_HELLO, first), RADIO_ROGER);
    // With false the contact survives the forgetting; with true it is cut on both sides.
    mine->Forget(first->Target_Number(), false);
    EXPECT_TRUE(mine->In_Radio_Contact());
    mine->Forget(first->Target_Number(), true);
    EXPECT_FALSE(mine->In_Radio_Contact());
    EXPECT_FALSE(first->In_Radio_Contact());
}

TEST_F(TechnoTest, FrameStepsRedrawFlashAndDoor)
{
    const VehicleType tank = Make_Type<VehicleType>("TANK", 0);
    Vehicle* mine = Place<Vehicle>(tank, Good, HOME);
    mine->ReloadCount = 2;
    mine->Blink_As_Target(7);
    mine->Flash.Bits |= FlashCounter::IS_FLASHING;
    // A second blink while flashing replaces the count: 3, neither the earlier 7 nor a sum of 10.
    mine->Blink_As_Target(3);
    EXPECT_TRUE(mine->Flash.Is_Flashing());
    EXPECT_EQ(mine->Flash.Count(), 3);
    // The redraw bit is cleared first, so that finding it set afterwards can only come from the
    // frame step.
    mine->Bits &= ~uint32_t(GameObject::IS_TO_REDRAW);
    mine->Frame_Update();
    EXPECT_TRUE(mine->Redraw_Requested());
    EXPECT_EQ(mine->Flash.Count(), 2);
    EXPECT_EQ(mine->ReloadCount, 1);

    // With the flash off, the redraw that follows has to come from the opening door.
    mine->Flash.Bits = 0;
    mine->Door.Open(1, 3);
    mine->Bits &= ~uint32_t(GameObject::IS_TO_REDRAW);
    mine->Frame_Update();
    EXPECT_TRUE(mine->Redraw_Requested());
    EXPECT_EQ(mine->ReloadCount, 0);
    // Drawing takes the door's redraw wish.
    mine->Draw_At(0, 0, 2);
    EXPECT_FALSE(mine->Door.Redraw_Wanted());

    mine->Bits &= ~uint32_t(GameObject::IS_TO_REDRAW);
    mine->AnimStage.Set(0, 1, 1);
    // A fresh door state rules the door out, leaving the animation stage as the cause of the
    // redraw.
    mine->Door = DoorState();
    mine->Frame_Update();
    EXPECT_TRUE(mine->Redraw_Requested());
    EXPECT_EQ(mine->AnimStage.Stage, 1);
}

TEST_F(TechnoTest, PassengersLeaveTheCellChainBehind)
{
    const SoldierType rifle = Make_Type<SoldierType>("E1", 2);
    const VehicleType apc_type = Make_Type<VehicleType>("APC", 0, WEAPON_NONE, TechnoType::CARRIES_PASSENGERS);
    Vehicle* apc = Place<Vehicle>(apc_type, Good, Beside(1, 0));
    Soldier* staying = Place<Soldier>(rifle, Good, HOME);
    Soldier* boarding = Place<Soldier>(rifle, Good, HOME);
    ASSERT_EQ(MapScreen[HOME].First_Occupant(), boarding);
    // The soldier placed last heads the cell's chain and links to the earlier one.
    ASSERT_EQ(boarding->Next, staying);
    apc->Cargo.Attach(boarding);
    EXPECT_EQ(apc->Cargo.How_Many(), 1);
    // If Next still pointed at staying, a walk along the chain from the passenger would run on
    // into a soldier who never boarded.
    EXPECT_EQ(boarding->Next, nullptr);
    EXPECT_EQ(MapScreen[HOME].First_Occupant(), staying);
}

TEST_F(TechnoTest, PointerCodingAroundSaving)
{
    const SoldierType rifle = Make_Type<SoldierType>("E1", 2);
    const VehicleType apc_type = Make_Type<VehicleType>("APC", 0, WEAPON_NONE, TechnoType::CARRIES_PASSENGERS);
    Vehicle* apc = Place<Vehicle>(apc_type, Bad, HOME);
    Soldier* rider = new Soldier(&rifle, Bad);
    apc->Cargo.Attach(rider);
    Vehicle* homeless = Place<Vehicle>(apc_type, nullptr, Beside(2, 0));

    // While coded, House and the cargo link hold a house number and a target number in pointer
    // fields, so neither may be followed until Unswizzle_Pointers has run.
    apc->Swizzle_Pointers();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(apc->House), uintptr_t(HOUSE_BADGUY));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(apc->Cargo.First()), uintptr_t(rider->Target_Number()));
    apc->Unswizzle_Pointers();
    EXPECT_EQ(apc->House, Bad);
    EXPECT_EQ(apc->Cargo.First(), rider);

    // A missing house needs a code of its own that comes back as null, not as some house.
    homeless->Swizzle_Pointers();
    homeless->Unswizzle_Pointers();
    EXPECT_EQ(homeless->House, nullptr);
}

TEST_F(TechnoTest, AlliesDropTheirTargetsOnEachOther)
{
    const VehicleType tank = Make_Type<VehicleType>("TANK", 0);
    Vehicle* mine = Place<Vehicle>(tank, Good, HOME);
    Vehicle* theirs = Place<Vehicle>(tank, Neutral, Beside(1, 0));
    mine->Order_Target(theirs->Target_Number());
    EXPECT_EQ(mine->FireTarget, theirs->Target_Number());
    // Becoming allies in a network game drops the target.
    GameType = 1;
    EXPECT_TRUE(Good->Join_Alliance(HOUSE_NEUTRAL));
    EXPECT_EQ(mine->FireTarget, TARGET_NONE);
}
