// Techno types (threat values, build times) and the small records every
// techno object embeds: facing pairs, doors, flash counters, flight state
// and cargo holds.
#include <gtest/gtest.h>

#include "code/world/flight.h"
#include "tests/code/world/techno_fixture.h"

using namespace technotest;

TEST(TechnoTypeTest, ThreatValueFromThePrimaryWeapon)
{
    // The threat is damage times range over rate of fire, with the range cut to sixteenths first
    // and the division last in whole numbers: 1408 >> 4 is 88, 125 x 88 is 11000, and 11000 / 40
    // gives 275. Dividing earlier would lose precision.
    const VehicleType armed = Make_Type<VehicleType>("ARMED", 0);
    EXPECT_EQ(armed.ThreatValue, 275);  // 125 x (1408 >> 4) / 40
    const VehicleType unarmed = Make_Type<VehicleType>("UNARMED", WEAPON_NONE, 1);
    EXPECT_EQ(unarmed.ThreatValue, 0);
    EXPECT_EQ(Make_Type<VehicleType>("W22", 22).ThreatValue, 100 * (2560 >> 4) / 200);
    EXPECT_EQ(armed.Passenger_Capacity(), 0);
    EXPECT_EQ(Make_Type<VehicleType>("APC", 0, -1, TechnoType::CARRIES_PASSENGERS).Passenger_Capacity(), 5);
    // Both numbers just outside the table, -1 and WEAPON_COUNT, must give null. WEAPON_NONE
    // therefore needs no row of its own, but callers have to test the result.
    EXPECT_EQ(Weapon_Of(-1), nullptr);
    EXPECT_EQ(Weapon_Of(WEAPON_COUNT), nullptr);
}

TEST_F(TechnoTest, BuildTimes)
{
    const StructureType plant = Make_Type<StructureType>("PLANT", WEAPON_NONE, WEAPON_NONE, 0, 1000);
    const VehicleType tank = Make_Type<VehicleType>("TANK", 0, WEAPON_NONE, 0, 1000);
    // The last argument is the mask of houses that may own the type. 0x3FE sets bits 1 to 9 and
    // leaves bit 0 clear, which is what brings the 750 in the last case: three quarters of the
    // 1000 it would otherwise take.
    const VehicleType foreign = Make_Type<VehicleType>("FOREIGN", 0, WEAPON_NONE, 0, 1000, 0, -1, 0x3FE);
    struct Case {
        uint32_t Special;
        uint8_t Game;
        HouseTypeId House;
        const TechnoType* Type;
        int32_t Time;
    } cases[] = {
        {0, 0, HOUSE_GOODGUY, &plant, 1000},   // the player's own
        {0, 0, HOUSE_BADGUY, &plant, 1500},    // the computer's: (1000 + 2000) / 2
        {0x02, 0, HOUSE_BADGUY, &plant, 2500}, // the harder handicap
        {0x04, 0, HOUSE_BADGUY, &plant, 1000}, // handicap off
        {0x06, 0, HOUSE_BADGUY, &plant, 1000},
        {0, 1, HOUSE_BADGUY, &plant, 1000},    // network games have none
        {0, 0, HOUSE_BADGUY, &tank, 1000},     // vehicles never
        {0, 0, HOUSE_GOODGUY, &foreign, 750},  // house 0 may not own it
    };
    for (const Case& c : cases) {
        // Build_Time reads both of these globals, so they are set before each call. Bit 0x04 wins
        // over 0x02: the case with 0x06 gives 1000 and not 2500.
        SpecialFlags = c.Special;
        GameType = c.Game;
        EXPECT_EQ(c.Type->Build_Time(c.House), c.Time) << c.Type->Name() << " special " << c.Special;
    }
}

TEST(FacingPairTest, TurnsTheShortWayAndAtMost127)
{
    FacingPair pair;
    EXPECT_FALSE(pair.Set_Current(0));
    // The difference of 200 is -56 when read as a signed byte, so the turn runs downwards through
    // 248 and reaches 200 in 56 / 8 = 7 steps.
    EXPECT_TRUE(pair.Set_Desired(200));
    EXPECT_FALSE(pair.Set_Desired(200));
    std::vector<int> seen;
    // The loop ends only because Turn_Step lands exactly on the desired facing; a step that
    // overshot would keep the pair rotating.
    while (pair.Is_Rotating()) {
        pair.Turn_Step(8);
        seen.push_back(pair.Current);
    }
    EXPECT_EQ(seen, (std::vector<int>{248, 240, 232, 224, 216, 208, 200}));
    EXPECT_FALSE(pair.Turn_Step(8));

    pair.Set_Current(0);
    pair.Set_Desired(128);
    // A rate of 200 is cut to 127, and 0 - 127 wraps to 129 in a byte. One unit is then left, and
    // the next step takes just that one instead of another 127.
    pair.Turn_Step(200);
    EXPECT_EQ(pair.Current, 129);  // half way round counts as the minus way
    pair.Turn_Step(200);
    EXPECT_EQ(pair.Current, 128);

    // The answer says whether the image changed.
    pair.Set_Current(0);
    pair.Set_Desired(10);
    EXPECT_FALSE(pair.Turn_Step(4));  // 4: still frame 0
    EXPECT_TRUE(pair.Turn_Step(4));   // 8: frame 1
}

TEST(FacingPairTest, FacingFrames)
{
    EXPECT_EQ(Facing_Frame(0), 0);
    EXPECT_EQ(Facing_Frame(4), 0);
    // The bands are not plain rounding to eighths. (facing + 4) / 8 would put 4 in frame 1, 241 in
    // frame 30 and 250 in frame 31, while these limits expect 0, 31 and 0. Frame 0 lies on both
    // sides of the wrap, so 250, 255, 0 and 4 share it.
    EXPECT_EQ(Facing_Frame(5), 1);
    EXPECT_EQ(Facing_Frame(64), 8);
    EXPECT_EQ(Facing_Frame(241), 31);
    EXPECT_EQ(Facing_Frame(249), 31);
    EXPECT_EQ(Facing_Frame(250), 0);
    EXPECT_EQ(Facing_Frame(255), 0);
}

TEST(DoorStateTest, OpensAndCloses)
{
    DoorState door;
    EXPECT_FALSE(door.Close(10, 2));
    // The arguments are the frames per stage and the number of stages. Two stages make a single
    // step, so the door is open after 10 frames and not after 20. A second call while it is
    // opening is refused and must not restart the count.
    EXPECT_TRUE(door.Open(10, 2));
    EXPECT_FALSE(door.Open(10, 2));
    EXPECT_EQ(door.State, DOOR_OPENING);
    for (int frame = 0; frame < 9; ++frame) door.Frame_Update();
    EXPECT_FALSE(door.Redraw_Wanted());
    EXPECT_EQ(door.State, DOOR_OPENING);
    door.Frame_Update();
    EXPECT_EQ(door.State, DOOR_OPEN);
    EXPECT_TRUE(door.Redraw_Wanted());
    EXPECT_EQ(door.Door_Stage(), 0);
    EXPECT_EQ(door.Rate, 0);
    door.Clear_Redraw();
    // An open door has rate 0 and no longer advances, so once the redraw mark is cleared a further
    // frame must not raise it again.
    door.Frame_Update();
    EXPECT_FALSE(door.Redraw_Wanted());

    EXPECT_TRUE(door.Close(1, 4));
    // Closing counts the stages down from two below the stage count: 4 - 2 = 2, then 1. Four
    // stages take three steps, here of one frame each.
    EXPECT_EQ(door.Door_Stage(), 2);
    door.Frame_Update();
    EXPECT_EQ(door.Door_Stage(), 1);
    door.Frame_Update();
    door.Frame_Update();
    EXPECT_EQ(door.State, DOOR_CLOSED);
    EXPECT_EQ(door.Door_Stage(), 0);
    // A closing door may open again at once.
    EXPECT_FALSE(door.Close(5, 4));
    EXPECT_TRUE(door.Open(5, 4));
}

TEST(FlashCounterTest, SevenBlinksOnFiveThreeAndOne)
{
    FlashCounter flash;
    EXPECT_FALSE(flash.Step());
    // Step lowers the count and answers whether there was anything to lower, so 7 gives seven true
    // answers, with the counts 6 down to 0. The object is drawn flashing when the count left over
    // is odd.
    flash.Set_Count(7);
    std::vector<bool> drawn;
    while (flash.Step()) drawn.push_back(flash.Is_Flashing());
    EXPECT_EQ(drawn, (std::vector<bool>{false, true, false, true, false, true, false}));
    EXPECT_EQ(flash.Count(), 0);
    // Count and flashing mark share one byte. Set_Count may touch only the low seven bits, so 200
    // is stored as 72 and the mark set here survives.
    flash.Bits = FlashCounter::IS_FLASHING;
    flash.Set_Count(200);
    EXPECT_EQ(flash.Count(), 200 & 0x7F);
    EXPECT_TRUE(flash.Is_Flashing());
}

TEST(FlightStateTest, PhysicsCarriesTheRemainder)
{
    FlightState flight;
    Coord coord = Cell_Coord(XY_Cell(10, 10));
    EXPECT_EQ(flight.Physics(coord, 64), IMPACT_NONE);  // standing still

    flight.Set_Speed(255, 25);
    EXPECT_EQ(flight.Speed, 25);
    const Coord start = coord;
    // Movement goes in whole tens of leptons: 25 moves 20 and keeps 5, then 5 + 25 moves 30 and
    // keeps nothing. Without the remainder the flight would lose 5 leptons each frame.
    EXPECT_EQ(flight.Physics(coord, 64), IMPACT_NORMAL);
    EXPECT_EQ(coord, Offset_Coord(start, 64, 20));
    EXPECT_EQ(flight.Accumulator, 5);
    EXPECT_EQ(flight.Physics(coord, 64), IMPACT_NORMAL);
    EXPECT_EQ(coord, Offset_Coord(Offset_Coord(start, 64, 20), 64, 30));
    EXPECT_EQ(flight.Accumulator, 0);

    // Below ten leptons nothing moves yet.
    flight.Speed = 4;
    EXPECT_EQ(flight.Physics(coord, 64), IMPACT_NONE);
    EXPECT_EQ(flight.Accumulator, 4);

    // Off the west edge the move is undone.
    Coord edge = XY_Coord(5, 0x0880);
    flight.Accumulator = 0;
    flight.Speed = 20;
    // Twenty leptons west of x = 5 would be -15. The caller's coordinate has to come back
    // unchanged, not clamped to 0.
    EXPECT_EQ(flight.Physics(edge, 192), IMPACT_EDGE);
    EXPECT_EQ(edge, XY_Coord(5, 0x0880));
}

TEST_F(TechnoTest, CargoHoldTakesAWholeChain)
{
    const SoldierType type = Make_Type<SoldierType>("E1", 2);
    Soldier* held[2];
    Soldier* squad[3];
    CargoHold hold;
    for (Soldier*& soldier : held) {
        soldier = new Soldier(&type, Good);
        hold.Attach(soldier);
    }
    EXPECT_EQ(hold.How_Many(), 2);
    EXPECT_EQ(hold.First(), held[1]);
    for (Soldier*& soldier : squad) soldier = new Soldier(&type, Good);
    // Linking through Next before the call makes the three one chain. Attach puts the whole chain
    // ahead of the current cargo, joins its last member to the old first one and adds 3 to the
    // count.
    squad[0]->Next = squad[1];
    squad[1]->Next = squad[2];
    hold.Attach(squad[0]);
    EXPECT_EQ(hold.How_Many(), 5);
    const GameObject* expected[5] = {squad[0], squad[1], squad[2], held[1], held[0]};
    for (const GameObject* object : expected) {
        GameObject* out = hold.Detach_Object();
        EXPECT_EQ(out, object);
        // Detach_Object has to cut the link, or a passenger that left would still drag the rest of
        // the cargo behind it.
        EXPECT_EQ(out->Next, nullptr);
    }
    EXPECT_EQ(hold.Detach_Object(), nullptr);
    EXPECT_EQ(hold.How_Many(), 0);
    hold.Attach(nullptr);
    EXPECT_EQ(hold.How_Many(), 0);
}

TEST_F(TechnoTest, CargoHoldLiftsAPlacedPassengerOffTheMap)
{
    const SoldierType type = Make_Type<SoldierType>("E1", 2);
    Soldier* soldier = Place<Soldier>(type, Good, XY_Cell(5, 5));
    // Without this check the test could pass on a soldier that never reached the map.
    ASSERT_FALSE(soldier->In_Limbo());
    CargoHold hold;
    hold.Attach(soldier);
    EXPECT_TRUE(soldier->In_Limbo());
    EXPECT_EQ(MapScreen[XY_Cell(5, 5)].First_Occupant(), nullptr);
    EXPECT_EQ(hold.How_Many(), 1);
}
