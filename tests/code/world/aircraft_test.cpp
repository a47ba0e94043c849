/*
 * Drives live aircraft through a test world and checks how they fly, land, answer the radio, speak
 * and carry out missions. A test places aircraft with Make and docks with Dock, then either calls
 * one aircraft's steps by hand, to see a single frame's effect, or lets Run pass whole frames
 * through the game logic. The aircraft list, map, scenario number and voice switch are globals
 * shared by the tests, so SetUp gives them known values. TearDown deletes the aircraft still
 * listed before the base fixture clears up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "code/world/aircraft.h"
#include "tests/code/world/techno_fixture.h"

namespace {

using namespace technotest;

// What each listener heard; kept outside it, as it lives in a heap slot of
// the structure's size.
std::map<const void*, std::vector<RadioMessage>> HeardBy;

// A structure that keeps what it hears and answers as the fixture's docks do.
class Listener : public Structure {
public:
    using Structure::Structure;
    RadioMessage Hear_Radio(RadioObject* from, RadioMessage message, int32_t& param) override
    {
        // Recorded before the base class answers, so the messages stay in the order they arrived
        // even if answering leads to more of them.
        HeardBy[this].push_back(message);
        return Structure::Hear_Radio(from, message, param);
    }
    // A listener that has heard nothing gets an empty list here. The reference holds until HeardBy
    // is next cleared.
    const std::vector<RadioMessage>& Heard() const { return HeardBy[this]; }
};

class AircraftTest : public TechnoTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first, so the values below stand over whatever it has set.
        TechnoTest::SetUp();
        // The keys are addresses, and a later test's structure can get an address used before, so
        // old entries must go before any dock is made.
        HeardBy.clear();
        AircraftType::Init_Types();
        for (int32_t cell = 0; cell < MapScreen.Count(); ++cell) MapScreen[cell].Flags |= CELL_MAPPED;
        // No reinforcement point by default. The transport test that looks for a landing place
        // near the aircraft itself relies on this.
        MapScreen.Waypoints[WAYPOINT_REINFORCEMENTS] = -1;
        // Any number but 7 would do for the guard tests, as in scenario 7 the aircraft of the Good
        // house only wait.
        ScenarioNumber = 1;
    }

    // Aircraft first: their holds take their passengers with them.
    void TearDown() override
    {
        while (Aircraft.Count() > 0) delete Aircraft[Aircraft.Count() - 1];
        // The voice test switches this off for a while, so it is put back for whichever test comes
        // next.
        Group_Voice_Flag = true;
        TechnoTest::TearDown();
    }

    // The caller does not own the result. TearDown deletes what is left in Aircraft, and the logic
    // may delete a plane that flies off, so ask Alive before using one after a long run.
    static AircraftObject* Make(int type, House* house, CellIndex cell, int altitude = FLIGHT_LEVEL, Facing facing = 0)
    {
        AircraftObject* plane = new AircraftObject(type, house->Class_Id());
        // Set before the aircraft is put on the map, because placement depends on it: at height 0
        // it becomes its cell's occupant, at FLIGHT_LEVEL it leaves the cell empty.
        plane->Altitude = altitude;
        // A check that goes on after a failure, since the fatal kind cannot be used in a function
        // that returns a value.
        EXPECT_TRUE(plane->Put_On_Map(Cell_Coord(cell), facing));
        return plane;
    }

    // The counter moves after each pass, so the first pass still runs on the frame number the test
    // was set up with.
    static void Run(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            Logic.Frame_Update();
            ++Frame;
        }
    }

    // Compares addresses and never looks inside the plane, so it may be asked about one that has
    // been deleted.
    static bool Alive(const AircraftObject* plane)
    {
        for (int32_t i = 0; i < Aircraft.Count(); ++i) {
            if (Aircraft[i] == plane) return true;
        }
        return false;
    }

    // Changes only the kind of land. The tests that put passengers out of a transport fill
    // Seen.Blocked instead.
    static void Block(CellIndex cell) { MapScreen[cell].Land = LAND_ROCK; }

    Listener* Dock(House* house, CellIndex cell, int type)
    {
        // One static type serves all docks. What tells a pad from a repair bay is the number
        // passed as type, which also picks the bit set in the house's masks.
        static StructureType kind = Make_Type<StructureType>("DOCK", WEAPON_NONE);
        Listener* dock = Place<Listener>(kind, house, cell, type);
        // Seen, so that the house's masks count it from the logic pass on.
        dock->Flags |= TechnoObject::IS_DISCOVERED_BY_PLAYER;
        // Set by hand so the house counts the dock at once. Some tests call a mission step
        // directly, before any logic pass could have built the masks.
        house->Masks[House::KIND_BUILDING].Present |= House::Type_Bit(type);
        house->Masks[House::KIND_BUILDING].Active |= House::Type_Bit(type);
        return dock;
    }
};

// Cells are numbered row by row, 64 to a row, so this is column 32 of row 32. Adding 1 goes one
// cell east and adding 64 one row south, with room on all sides for the offsets used below.
constexpr CellIndex MIDDLE = 32 * 64 + 32;

TEST_F(AircraftTest, HeightMovesTheAimPointAndTheLayer)
{
    AircraftObject* heli = Make(AIRCRAFT_HELICOPTER, Bad, MIDDLE);
    // The aim point is drawn up the map by the height, here 255 leptons, while Coord stays on the
    // ground point below.
    EXPECT_EQ(Coord_Y(heli->Coord) - Coord_Y(heli->Aim_Coord()), 255);
    EXPECT_EQ(heli->Layer_Of(), LAYER_TOP);
    // Range 1 reaches twice as far as range 0, and a negative range comes back as it is.
    EXPECT_EQ(heli->Threat_Radius(0), 5120);
    EXPECT_EQ(heli->Threat_Radius(1), 10240);
    EXPECT_EQ(heli->Threat_Radius(-1), -1);
    EXPECT_EQ(MapScreen[MIDDLE].First_Occupant(), nullptr);

    AircraftObject* landed = Make(AIRCRAFT_HELICOPTER, Bad, MIDDLE + 4, 0);
    EXPECT_EQ(landed->Aim_Coord(), landed->Coord);
    EXPECT_EQ(landed->Layer_Of(), LAYER_GROUND);
    EXPECT_EQ(MapScreen[MIDDLE + 4].First_Occupant(), landed);
    // A plane stays in the air layer however low.
    AircraftObject* a10 = Make(AIRCRAFT_A10, Bad, MIDDLE + 8, 3);
    EXPECT_EQ(a10->Layer_Of(), LAYER_TOP);
}

TEST_F(AircraftTest, FlightCarriesLeptonsBelowTenToTheNextFrame)
{
    // Facing 64 is east, so the whole movement shows in X.
    AircraftObject* heli = Make(AIRCRAFT_HELICOPTER, Good, MIDDLE, FLIGHT_LEVEL, 64);
    // Movement is paid out in tens. The first frame moves 10 of the 15 and keeps 5, the second has
    // 5 + 15 = 20 and moves it all, and the pair repeats. The step of 127 in 128 then cuts 10 to 9
    // and 20 to 19.
    heli->Flight.Speed = 15;
    std::vector<int> steps;
    for (int i = 0; i < 4; ++i) {
        const int before = Coord_X(heli->Coord);
        heli->Frame_Update();
        steps.push_back(Coord_X(heli->Coord) - before);
    }
    // Ten and twenty leptons along a unit step 127 long.
    EXPECT_EQ(steps, (std::vector<int>{9, 19, 9, 19}));

    // With no speed a remainder is kept as it is, neither spent nor dropped.
    heli->Flight.Speed = 0;
    heli->Flight.Accumulator = 7;
    const Coord at = heli->Coord;
    heli->Frame_Update();
    EXPECT_EQ(heli->Coord, at);
    EXPECT_EQ(heli->Flight.Accumulator, 7);
}

TEST_F(AircraftTest, HitsAreHalvedInTheAir)
{
    AircraftObject* ground = Make(AIRCRAFT_HELICOPTER, Bad, MIDDLE, 0);
    AircraftObject* air = Make(AIRCRAFT_HELICOPTER, Bad, MIDDLE + 3);
    auto loss = [](AircraftObject* plane, int32_t hit) {
        const int before = plane->Strength;
        plane->Absorb_Damage(hit, 0, 0, nullptr);
        return before - plane->Strength;
    };
    // The losses of an aircraft on the ground serve as the measure, so the test need not know how
    // armour changes a hit. Half of 15, rounded down, is 7, hence the air loss for 15 must equal
    // the ground loss for 7.
    const int whole7 = loss(ground, 7);
    const int whole15 = loss(ground, 15);
    EXPECT_EQ(loss(air, 15), whole7);
    // Without a difference between these two the comparison above would prove nothing.
    EXPECT_NE(whole15, whole7);
    // Half of 1 rounds down to nothing, so the smallest hit does no harm in the air.
    EXPECT_EQ(loss(air, 1), 0);
}

TEST_F(AircraftTest, TakeOffClimbsToCruiseAndLeavesItsCellAtSixteen)
{
    Listener* pad = Dock(Good, MIDDLE + 1, 9);
    AircraftObject* heli = Make(AIRCRAFT_HELICOPTER, Good, MIDDLE, 0);
    // Contact has to exist first, or the pad could not be told of the untethering when the
    // aircraft leaves.
    heli->Send_Radio(RADIO_HELLO, pad);
    ASSERT_EQ(heli->Radio, pad);
    ASSERT_EQ(MapScreen[MIDDLE].First_Occupant(), heli);
    int frames = 0;
    int left_at = -1;
    while (heli->Altitude < FLIGHT_LEVEL && frames < 40) {
        heli->Take_Off_Step();
        // Read after Take_Off_Step and before Frame_Update. Finding 15 here and 16 after it shows
        // that the climb of one a frame happens in Frame_Update, along with the change of layer.
        const int before = heli->Altitude;
        heli->Frame_Update();
        ++Frame;
        ++frames;
        if (heli->Layer_Of() == LAYER_TOP && left_at < 0) {
            left_at = heli->Altitude;
            EXPECT_EQ(before, 15);
        }
    }
    EXPECT_EQ(frames, 24);
    EXPECT_EQ(left_at, 16);
    EXPECT_NE(std::find(pad->Heard().begin(), pad->Heard().end(), RADIO_UNTETHER), pad->Heard().end());
    EXPECT_EQ(MapScreen[MIDDLE].First_Occupant(), nullptr);
    // Exactly one entry: changing layers must not list the aircraft twice.
    EXPECT_EQ(MapScreen.Layers[LAYER_TOP].Count(), 1);
    // The step reports true once cruising height is reached, which is how a mission can tell that
    // the climb is over.
    EXPECT_TRUE(heli->Take_Off_Step());
}

TEST_F(AircraftTest, ADescentOntoABlockedCellClimbsBackAtSixteen)
{
    AircraftObject* heli = Make(AIRCRAFT_HELICOPTER, Good, MIDDLE, 20);
    Block(MIDDLE);
    // Standing still keeps the aircraft over the rock. If it drifted to open ground it could land.
    heli->Set_Drive_Speed(0);
    int lowest = heli->Altitude;
    for (int i = 0; i < 20; ++i) {
        // Asked again on each frame, even after the climb has begun. From 20 the aircraft sinks to
        // 16, is refused the cell there, and must not be pressed lower by the repeated request.
        heli->Landing_Step();
        heli->Frame_Update();
        lowest = std::min(lowest, int(heli->Altitude));
    }
    EXPECT_EQ(lowest, 16);
    EXPECT_EQ(heli->Layer_Of(), LAYER_TOP);
    EXPECT_TRUE(heli->Is_Taking_Off());
    EXPECT_EQ(MapScreen[MIDDLE].First_Occupant(), nullptr);
}

TEST_F(AircraftTest, RadioAnswers)
{
    static SoldierType rifle = Make_Type<SoldierType>("RIFLE", 0);
    AircraftObject* tran = Make(AIRCRAFT_TRANSPORT, Good, MIDDLE, 0);
    Soldier* foreign = Place<Soldier>(rifle, Bad, MIDDLE + 5);
    Soldier* own = Place<Soldier>(rifle, Good, MIDDLE + 7);
    AircraftObject* heli = Make(AIRCRAFT_HELICOPTER, Good, MIDDLE + 10, 0);
    AircraftObject* flying = Make(AIRCRAFT_HELICOPTER, Good, MIDDLE + 13);
    // One round short of the full 15. On the ground that makes the aircraft answer that it is not
    // prepared, while the one in the air agrees with the same load.
    heli->Ammo = flying->Ammo = 14;

    struct Case {
        AircraftObject* To;
        RadioObject* From;
        RadioMessage Message;
        RadioMessage Answer;
    } cases[] = {
        {tran, foreign, RADIO_CAN_LOAD, RADIO_NEGATIVE},
        {tran, own, RADIO_CAN_LOAD, RADIO_ROGER},
        {heli, own, RADIO_CAN_LOAD, RADIO_NEGATIVE},
        {heli, own, RADIO_PREPARED, RADIO_NEGATIVE},
        {flying, own, RADIO_PREPARED, RADIO_ROGER},
        {tran, own, RADIO_NEED_TO_MOVE, RADIO_ROGER},
        {tran, own, RADIO_IM_IN, RADIO_ATTACH},
    };
    for (const Case& c : cases) {
        // A fresh value for each case, as the message may write to it.
        int32_t param = 0;
        EXPECT_EQ(c.To->Hear_Radio(c.From, c.Message, param), c.Answer) << int(c.Message);
    }
    heli->Ammo = 15;
    int32_t param = 0;
    EXPECT_EQ(heli->Hear_Radio(own, RADIO_PREPARED, param), RADIO_ROGER);
}

TEST_F(AircraftTest, APassengerBoardsThroughTheDoorAndTheLoadingCell)
{
    static SoldierType rifle = Make_Type<SoldierType>("RIFLE", 0);
    AircraftObject* tran = Make(AIRCRAFT_TRANSPORT, Good, MIDDLE, 0);
    Soldier* own = Place<Soldier>(rifle, Good, MIDDLE + 3);
    own->Send_Radio(RADIO_HELLO, tran);
    ASSERT_EQ(tran->Radio, own);
    int32_t param = 0;
    EXPECT_EQ(tran->Hear_Radio(own, RADIO_TRYING_TO_LOAD, param), RADIO_ROGER);
    EXPECT_EQ(tran->Door.State, DOOR_OPENING);
    // The door stays shut in the air.
    AircraftObject* flying = Make(AIRCRAFT_TRANSPORT, Good, MIDDLE + 10);
    EXPECT_EQ(flying->Hear_Radio(own, RADIO_TRYING_TO_LOAD, param), RADIO_ROGER);
    EXPECT_EQ(flying->Door.State, DOOR_CLOSED);

    CellIndex cell = 0;
    // Leaves only N and NE open. NE is chosen, and it is still the answer once it is blocked too,
    // although N stays free: N is no loading side, and NE is what remains when no side will do.
    for (int dir : {DIR_S, DIR_SW, DIR_SE, DIR_W, DIR_E, DIR_NW}) Block(CellIndex(MIDDLE + AdjacentCell[dir]));
    EXPECT_FALSE(tran->Loading_Facing(nullptr, cell));
    EXPECT_EQ(cell, CellIndex(MIDDLE + AdjacentCell[DIR_NE]));
    Block(CellIndex(MIDDLE + AdjacentCell[DIR_NE]));
    EXPECT_FALSE(tran->Loading_Facing(nullptr, cell));
    EXPECT_EQ(cell, CellIndex(MIDDLE + AdjacentCell[DIR_NE]));
}

TEST_F(AircraftTest, LetOutWithEveryNeighbourBlockedSendsThePassengerEast)
{
    static SoldierType rifle = Make_Type<SoldierType>("RIFLE", 0);
    AircraftObject* tran = Make(AIRCRAFT_TRANSPORT, Good, MIDDLE, 0);
    // Never put into the hold, because Let_Out takes the passenger it is given and does not look
    // for one.
    Soldier* passenger = new Soldier(&rifle, Good);
    for (int dir = 0; dir < 8; ++dir) Seen.Blocked[MIDDLE + AdjacentCell[dir]] = 5;
    // The transport gives up its own cell, since the passenger is set down on the very same
    // coordinate.
    MapScreen.Vacate(MIDDLE, tran);
    EXPECT_TRUE(tran->Let_Out(passenger));
    EXPECT_EQ(passenger->Coord, tran->Coord);
    // The cell to the east is blocked like the rest, yet the order to go there is given.
    EXPECT_EQ(passenger->Rec().Destination, As_Target(CellIndex(MIDDLE + 1)));
    EXPECT_EQ(passenger->MissionQueue, MISSION_MOVE);
    EXPECT_EQ(passenger->BodyFacing.Current, Dir_Facing(DIR_E));
}

TEST_F(AircraftTest, VoicesComeFromTheirListsCutEachOtherOffAndDrawNothingTheWorldShares)
{
    // Static, so that the watcher below can reach it without a capture.
    static std::vector<std::pair<int, int>> voices;
    voices.clear();
    SoundWatchers.Effect_Asked = [](int sound, Coord, int variation) {
        if (variation != 0) voices.emplace_back(sound, variation);
    };
    Make(AIRCRAFT_HELICOPTER, Good, MIDDLE);
    AircraftObject* heli = Make(AIRCRAFT_HELICOPTER, Good, MIDDLE + 3);
    // The second aircraft has index 1, which gives -2. Each aircraft so has a negative number of
    // its own, and the watcher can tell voices from other sounds, which come with 0.
    const int variation = -(Aircraft.Index_Of(heli) + 1);
    Group_Voice_Flag = false;
    heli->Voice_Select();
    EXPECT_TRUE(voices.empty());

    Group_Voice_Flag = true;
    // Both random states must be the same after 180 voices. A voice that drew from them would
    // change what the world does next.
    const uint8_t table = RandomTableIndex;
    const uint32_t runtime = Runtime_Random_State();
    struct Case {
        void (AircraftObject::*Say)();
        std::vector<int> Sounds;
    };
    const Case cases[] = {{&AircraftObject::Voice_Select, {31, 30, 32, 21}},
                          {&AircraftObject::Voice_Move, {22, 19, 20}},
                          {&AircraftObject::Voice_Attack, {20, 19, 32}}};
    for (const Case& c : cases) {
        voices.clear();
        // Enough to hear the whole list: with four equally likely sounds, the chance that a given
        // one is missing after 60 tries is about one in thirty million.
        for (int i = 0; i < 60; ++i) (heli->*c.Say)();
        std::vector<int> heard;
        for (const auto& [sound, cut] : voices) {
            EXPECT_EQ(cut, variation);
            if (std::find(heard.begin(), heard.end(), sound) == heard.end()) heard.push_back(sound);
        }
        std::sort(heard.begin(), heard.end());
        std::vector<int> expected = c.Sounds;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(heard, expected);
    }
    EXPECT_EQ(RandomTableIndex, table);
    EXPECT_EQ(Runtime_Random_State(), runtime);

    // An order answers with the attack voice for Attack, else the move voice.
    voices.clear();
    heli->Player_Order_Mission(MISSION_ATTACK, TARGET_NONE, TARGET_NONE);
    heli->Player_Order_Mission(MISSION_ENTER, TARGET_NONE, TARGET_NONE);
    // One voice for each order, no more.
    ASSERT_EQ(voices.size(), 2u);
    EXPECT_NE(std::find(cases[2].Sounds.begin(), cases[2].Sounds.end(), voices[0].first), cases[2].Sounds.end());
    EXPECT_NE(std::find(cases[1].Sounds.begin(), cases[1].Sounds.end(), voices[1].first), cases[1].Sounds.end());
}

// ---------------------------------------------------------------- missions

TEST_F(AircraftTest, TheJetRetreatsWhenMovedAndHuntsWhenSentToAttack)
{
    AircraftObject* a10 = Make(AIRCRAFT_A10, Bad, MIDDLE);
    a10->Order_Mission(MISSION_MOVE);
    // An order is only queued, so the logic needs a frame or two to take it up and turn it into
    // another mission.
    Run(2);
    EXPECT_EQ(a10->Mission, MISSION_RETREAT);
    static StructureType bunker = Make_Type<StructureType>("BUNKER", WEAPON_NONE);
    Structure* target = Place<Structure>(bunker, Good, 10 * 64 + 32);
    AircraftObject* other = Make(AIRCRAFT_A10, Bad, MIDDLE + 5);
    other->Order_Target(target->Target_Number());
    other->Order_Mission(MISSION_ATTACK);
    Run(2);
    EXPECT_EQ(other->Mission, MISSION_HUNT);
}

TEST_F(AircraftTest, TheJetMakesThreePassesOfTenShotsAndFliesOff)
{
    static StructureType bunker = Make_Type<StructureType>("BUNKER", WEAPON_NONE);
    // Strong enough to outlast all the passes, so that the jet leaves because it is done and not
    // because its target is gone. The type is static to this test, so others keep their own
    // strength.
    bunker.MaxStrength = 30000;
    Structure* target = Place<Structure>(bunker, Good, 20 * 64 + 32);
    AircraftObject* a10 = Make(AIRCRAFT_A10, Bad, 40 * 64 + 32);
    a10->Order_Target(target->Target_Number());
    a10->Order_Mission(MISSION_HUNT);
    int frames = 0;
    std::set<const Bullet*> bombs;
    // Alive comes first because the logic deletes the jet once it has flown off.
    while (Alive(a10) && frames < 6000) {
        Run(1);
        ++frames;
        // Each bomb falls at two fifths of its type's speed.
        for (int32_t i = 0; i < Bullets.Count(); ++i) {
            const Bullet* bomb = Bullets[i];
            // The insertion succeeds only the first time a bomb is seen, so its speed is checked
            // once. A bomb at the address of an earlier one is not counted again, so the total is
            // a lower bound.
            if (bomb->Class->Has(BulletType::IS_DROPPING) && bombs.insert(bomb).second) {
                // The 128 rounds to the nearest whole: a type speed of 100 gives 4128 >> 8 = 16.
                EXPECT_EQ(bomb->Flight.Speed, (40 * bomb->Class->MaxSpeed + 128) >> 8);
            }
        }
    }
    EXPECT_GT(frames, 100);
    EXPECT_FALSE(Alive(a10));
    EXPECT_GE(bombs.size(), 3u);
    EXPECT_GT(target->Strength, 0);
}

TEST_F(AircraftTest, AShortReachGivesNoFiringPositionAndTheAttackEnds)
{
    AircraftType close = *AircraftType::Type_Record(AIRCRAFT_HELICOPTER);
    close.PrimaryWeapon = 3;  // reaches 512
    static StructureType bunker = Make_Type<StructureType>("BUNKER", WEAPON_NONE);
    Structure* target = Place<Structure>(bunker, Good, MIDDLE + 6);
    AircraftObject* heli = Make(AIRCRAFT_HELICOPTER, Bad, MIDDLE);
    // The aircraft now points at a local copy, leaving the shared record alone. It must point back
    // before this function ends.
    heli->Class = &close;
    EXPECT_EQ(heli->Good_Fire_Location(target->Target_Number()), TARGET_NONE);
    heli->Order_Target(target->Target_Number());
    heli->Order_Mission(MISSION_ATTACK);
    Run(30);
    EXPECT_NE(heli->Mission, MISSION_ATTACK);
    heli->Class = AircraftType::Type_Record(AIRCRAFT_HELICOPTER);
    // The same target from the same place gives a position with the usual weapon, so it was the
    // short reach that ruled it out.
    EXPECT_NE(heli->Good_Fire_Location(target->Target_Number()), TARGET_NONE);
}

TEST_F(AircraftTest, UnloadingInABlockedFieldEmptiesTheHold)
{
    static SoldierType rifle = Make_Type<SoldierType>("RIFLE", 0);
    AircraftObject* tran = Make(AIRCRAFT_TRANSPORT, Bad, MIDDLE, 0);
    for (int i = 0; i < 3; ++i) tran->Cargo.Attach(new Soldier(&rifle, Bad));
    for (int dir = 0; dir < 8; ++dir) Seen.Blocked[MIDDLE + AdjacentCell[dir]] = 5;
    // The transport's own cell is blocked as well, so there is no spot left. The passengers then
    // leave the hold and cease to exist, instead of keeping the unloading going for ever.
    Seen.Blocked[MIDDLE] = 5;
    tran->Order_Mission(MISSION_UNLOAD);
    Run(60);
    EXPECT_EQ(tran->Cargo.How_Many(), 0);
    EXPECT_EQ(Infantry.Count(), 0);
}

TEST_F(AircraftTest, TheCargoPlaneRetreatsOrCirclesWithoutAFreeAirstrip)
{
    AircraftObject* c17 = Make(AIRCRAFT_CARGO, Bad, MIDDLE);
    c17->Order_Mission(MISSION_UNLOAD);
    Run(2);
    // This house has no airstrip at all, so waiting would be no use. The plane below has one that
    // is merely busy, and it waits.
    EXPECT_EQ(c17->Mission, MISSION_RETREAT);

    Listener* strip = Dock(Good, 10 * 64 + 10, 11);
    Listener* busy = Dock(Good, 12 * 64 + 12, 17);
    // Being in contact with another structure is enough to make the strip busy.
    strip->Send_Radio(RADIO_HELLO, busy);
    AircraftObject* own = Make(AIRCRAFT_CARGO, Good, MIDDLE + 6);
    own->Order_Mission(MISSION_UNLOAD);
    Run(1);
    EXPECT_EQ(own->Mission, MISSION_UNLOAD);
    // The wait before the next look for a free strip. The run below takes it through that wait,
    // and it is still at its first state.
    EXPECT_EQ(own->Timer.Delay, 45);
    Run(45);
    EXPECT_EQ(own->Mission, MISSION_UNLOAD);
    EXPECT_EQ(own->Status, 0);
}

TEST_F(AircraftTest, LandingZones)
{
    AircraftObject* heli = Make(AIRCRAFT_HELICOPTER, Bad, MIDDLE);
    AircraftObject* other = Make(AIRCRAFT_HELICOPTER, Bad, MIDDLE + 9);
    for (int32_t cell = 0; cell < MapScreen.Count(); ++cell) Block(CellIndex(cell));
    const Target blocked = As_Target(CellIndex(MIDDLE + 64 * 3));
    // With rock everywhere the search gives back the cell it was asked for, not TARGET_NONE.
    EXPECT_EQ(heli->New_Landing_Zone(blocked), blocked);
    EXPECT_EQ(heli->New_Landing_Zone(TARGET_NONE), TARGET_NONE);
    MapScreen[MIDDLE + 64 * 3 + 2].Land = LAND_CLEAR;
    EXPECT_EQ(heli->New_Landing_Zone(blocked), As_Target(CellIndex(MIDDLE + 64 * 3 + 2)));
    // A cell another aircraft flies to is taken.
    other->Destination = As_Target(CellIndex(MIDDLE + 64 * 3 + 2));
    EXPECT_FALSE(heli->Cell_Unclaimed(CellIndex(MIDDLE + 64 * 3 + 2), false));
    // The only clear cell is claimed, so the search ends as if there were none.
    EXPECT_EQ(heli->New_Landing_Zone(blocked), blocked);
}

TEST_F(AircraftTest, APadFourCellsOffBeatsABuildingTwoCellsOff)
{
    AircraftObject* heli = Make(AIRCRAFT_HELICOPTER, Bad, MIDDLE);
    // With no building to go to, the answer is the aircraft's own cell.
    EXPECT_EQ(heli->Nearest_Own_Building(), As_Target(MIDDLE));
    Dock(Bad, MIDDLE + 2, 0);
    Dock(Bad, MIDDLE - 4, 9);
    EXPECT_EQ(heli->Nearest_Own_Building(), As_Target(CellIndex(MIDDLE - 4)));
}

TEST_F(AircraftTest, WithoutAReinforcementWaypointATransportLandsNearItself)
{
    static SoldierType rifle = Make_Type<SoldierType>("RIFLE", 0);
    AircraftObject* tran = Make(AIRCRAFT_TRANSPORT, Bad, MIDDLE);
    tran->Cargo.Attach(new Soldier(&rifle, Bad));
    Block(MIDDLE);
    tran->Order_Mission(MISSION_UNLOAD);
    // Makes the queued mission the current one, so its step can be called without running a frame.
    tran->Begin_Mission_Now();
    tran->Unload_Mission_Step();
    ASSERT_TRUE(Is_Target_Cell(tran->Destination));
    EXPECT_LE(Map::Cells_Apart(Target_To_Cell(tran->Destination), MIDDLE), 2);
}

TEST_F(AircraftTest, ComputerAircraftSeekRepairAndRearm)
{
    Bad->Credits = 100;
    Listener* bay = Dock(Bad, MIDDLE + 5, 17);
    AircraftObject* hurt = Make(AIRCRAFT_HELICOPTER, Bad, MIDDLE, 0);
    hurt->Strength = int16_t(hurt->Class->MaxStrength / 2);
    hurt->Order_Mission(MISSION_GUARD);
    hurt->Begin_Mission_Now();
    // A wait of one frame, so the queued order is taken up at once.
    EXPECT_EQ(hurt->Guard_Mission_Step(), 1);
    EXPECT_EQ(hurt->MissionQueue, MISSION_ENTER);
    EXPECT_EQ(hurt->Destination, bay->Target_Number());

    Listener* pad = Dock(Bad, MIDDLE + 64 * 5, 9);
    // Undamaged, so only its empty magazine can send it off, and it must choose the pad over the
    // bay.
    AircraftObject* empty = Make(AIRCRAFT_HELICOPTER, Bad, MIDDLE + 10, 0);
    empty->Ammo = 0;
    empty->Order_Mission(MISSION_GUARD);
    empty->Begin_Mission_Now();
    EXPECT_EQ(empty->Guard_Mission_Step(), 1);
    EXPECT_EQ(empty->Destination, pad->Target_Number());
}

TEST_F(AircraftTest, GoodGuyAircraftWaitInScenarioSeven)
{
    // Guard duty for a human player is another matter, so the house is handed to the computer.
    Good->Flags &= ~House::IS_HUMAN;
    AircraftObject* heli = Make(AIRCRAFT_HELICOPTER, Good, MIDDLE, 0);
    heli->Order_Mission(MISSION_GUARD);
    heli->Begin_Mission_Now();
    ScenarioNumber = 7;
    EXPECT_EQ(heli->Guard_Mission_Step(), 300);
    ScenarioNumber = 1;
    // The scenario number is all that has changed, so the wait of 300 hangs on it alone.
    EXPECT_NE(heli->Guard_Mission_Step(), 300);
}

}  // namespace
