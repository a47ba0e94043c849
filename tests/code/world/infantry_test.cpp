/*
 * Tests of foot soldiers on a live map, from taking a spot in a cell, through wounds, fear,
 * walking and death, to scenario lines, radio talk and boarding. The fixture sets up the type
 * records and the object heap before each test, and replaces the sound hook so that spoken replies
 * and map effects land in separate lists. A typical test puts soldiers down through one helper,
 * sets the fields that matter by hand, then calls a method or runs Frame_Update and reads the
 * fields back. Type numbers, house masks and cell flags are compared exactly, so leftovers from
 * another soldier would show.
 */
#include "code/world/infantry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code/interface/mouse.h"
#include "code/world/aircraft.h"
#include "code/world/cell.h"
#include "code/shell/effects.h"
#include "code/shell/pending.h"
#include "code/world/trigger.h"
#include "code/shell/options.h"
#include "library/globals.h"
#include "library/random.h"
#include "tests/code/world/techno_fixture.h"
#include "tools/script_writer.h"

namespace {

using technotest::Seen;

// One spoken reply. Variation is never zero here, because the sound hook files requests without
// one elsewhere.
struct Spoken {
    int Sound;
    int Variation;
};
// Kept outside the fixture because the sound hook captures nothing and must still reach it. SetUp
// empties it, so counts start at zero in each test.
std::vector<Spoken> Voices;

class InfantryTest : public technotest::TechnoTest {
protected:
    // The base SetUp runs first, so the hook assigned below is the one in force during the test.
    // Types and heap come before any soldier is constructed.
    void SetUp() override
    {
        TechnoTest::SetUp();
        InfantryType::Init_Types();
        InfantryObject::Init_Heap();
        Voices.clear();
        // Replies carry a variation; effects heard on the map none.
        SoundWatchers.Effect_Asked = [](int sound, Coord at, int variation) {
            // The variation alone decides the list: a nonzero one is a reply and loses its
            // coordinate, while zero is stored with the coordinate.
            if (variation != 0) {
                Voices.push_back({sound, variation});
            } else {
                technotest::Seen.Sounds.emplace_back(sound, at);
            }
        };
    }

    // Builds a soldier and asks for the centre of the cell; Put_On_Map picks another spot if the
    // centre is taken. The checks do not stop the test, so the pointer comes back even after a
    // refused placement. A cell holds five, so a sixth call for one cell fails here.
    static InfantryObject* Soldier(int type, HouseTypeId house, CellIndex cell)
    {
        InfantryObject* soldier = new InfantryObject(type, house);
        EXPECT_NE(soldier, nullptr);
        EXPECT_TRUE(soldier->Put_On_Map(Cell_Coord(cell)));
        return soldier;
    }
};

TEST_F(InfantryTest, ANewSoldierIsWholeArmedAndStandsOnASpot)
{
    // Cells are numbered row by row, 64 to a row, so this is column 10 of row 10, index 650.
    InfantryObject* soldier = Soldier(INFANTRY_E1, HOUSE_GOODGUY, 10 * 64 + 10);
    EXPECT_EQ(soldier->Strength, 50);
    EXPECT_EQ(soldier->Doing, InfantryObject::DO_NONE);
    EXPECT_EQ(soldier->Fear, 0);
    EXPECT_TRUE(soldier->Flags & TechnoObject::IS_SECOND_SHOT);
    const MapCell& cell = MapScreen[10 * 64 + 10];
    // Spot n is bit n of the occupancy flags. The soldier is alone, so exactly one spot bit may be
    // set.
    EXPECT_EQ(cell.OccupyFlags & OCCUPY_SPOTS, 1 << MapCell::Spot_Number(soldier->Coord));
    EXPECT_EQ(cell.Owner, HOUSE_GOODGUY);
    // Deleting a placed soldier must also take it off the map: with nobody left, both the spot bit
    // and the cell's owner are cleared.
    delete soldier;
    EXPECT_EQ(MapScreen[10 * 64 + 10].OccupyFlags & OCCUPY_SPOTS, 0);
    EXPECT_EQ(MapScreen[10 * 64 + 10].Owner, OWNER_NONE);
}

TEST_F(InfantryTest, ATechnicianIsNamedByItsOwnText)
{
    InfantryObject* soldier = Soldier(INFANTRY_C1, HOUSE_GOODGUY, 300);
    // The flag is set by hand, so the name is tested apart from whatever makes a soldier a
    // technician.
    soldier->InfantryFlags |= InfantryObject::INF_TECHNICIAN;
    EXPECT_EQ(soldier->Display_Name_Id(), 651);
}

TEST_F(InfantryTest, SixSoldiersInOneCellTakeTheFiveSpotsAndTheSixthIsRefused)
{
    const CellIndex cell = 12 * 64 + 12;
    std::vector<int> spots;
    // All five ask for the same centre coordinate, so the differing spots come from Put_On_Map.
    for (int i = 0; i < 5; ++i) spots.push_back(MapCell::Spot_Number(Soldier(INFANTRY_E1, HOUSE_GOODGUY, cell)->Coord));
    // Sorted because the test fixes which spots are taken, not the order in which they fill up.
    std::sort(spots.begin(), spots.end());
    EXPECT_EQ(spots, (std::vector<int>{0, 1, 2, 3, 4}));
    InfantryObject* sixth = new InfantryObject(INFANTRY_E1, HOUSE_GOODGUY);
    // A refusal returns false and leaves the object alive and off the map, so the caller still has
    // to delete it.
    EXPECT_FALSE(sixth->Put_On_Map(Cell_Coord(cell)));
    // A cell full of friends answers 2, which is distinct from 0 for free and from 5 for never.
    EXPECT_EQ(sixth->Cell_Entry_Check(cell, 0), 2);
    delete sixth;
}

TEST_F(InfantryTest, CellEntryRefusals)
{
    InfantryObject* soldier = Soldier(INFANTRY_E1, HOUSE_GOODGUY, 20 * 64 + 20);
    InfantryObject* civilian = Soldier(INFANTRY_C2, HOUSE_GOODGUY, 20 * 64 + 21);
    Soldier(INFANTRY_E1, HOUSE_BADGUY, 22 * 64 + 22);
    // Valid indices run from 0 to 4095, which is 64 rows of 64. Both negative values and 4096, the
    // first one past the end, must be refused.
    EXPECT_EQ(soldier->Cell_Entry_Check(-1, 0), 5);
    EXPECT_EQ(soldier->Cell_Entry_Check(-64, 0), 5);
    EXPECT_EQ(soldier->Cell_Entry_Check(4096, 0), 5);
    EXPECT_EQ(soldier->Cell_Entry_Check(30 * 64 + 30, 0), 0);
    // An enemy soldier: an armed one may attack, an unarmed one never enters.
    EXPECT_EQ(soldier->Cell_Entry_Check(22 * 64 + 22, 0), 3);
    EXPECT_EQ(civilian->Cell_Entry_Check(22 * 64 + 22, 0), 5);
    // A friend standing there leaves room.
    EXPECT_EQ(soldier->Cell_Entry_Check(20 * 64 + 21, 0), 0);
    // Off the playable area once inside it.
    soldier->Flags |= TechnoObject::IS_LOCATED;
    // Cell 0 is a valid index, so this refusal comes from the playable-area rule, which applies
    // once the soldier carries the flag.
    EXPECT_EQ(soldier->Cell_Entry_Check(0, 0), 5);
}

TEST_F(InfantryTest, DamageTable)
{
    // Strength is what should remain after the hit. For the prone soldier 41 is halved to 20,
    // dropping the fraction, and 50 - 20 leaves 30; the E4 ends at 70 - 10 - 5 = 55.
    struct Case {
        const char* What;
        int Type;
        bool Prone;
        int32_t Damage;
        uint8_t Warhead;
        int Strength;
    };
    const Case cases[] = {
        {"prone E1 takes half of 41", INFANTRY_E1, true, 41, 0, 50 - 20},
        {"standing E1 takes all", INFANTRY_E1, false, 41, 0, 50 - 41},
        {"E4 takes a second hit of 5", INFANTRY_E4, false, 10, 0, 70 - 10 - 5},
    };
    CellIndex cell = 30 * 64 + 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        InfantryObject* soldier = Soldier(c.Type, HOUSE_GOODGUY, cell++);
        if (c.Prone) soldier->InfantryFlags |= InfantryObject::INF_PRONE;
        // The amount is passed in a variable that is set afresh for each hit, so no hit depends on
        // what an earlier call left in it.
        int32_t damage = c.Damage;
        EXPECT_NE(soldier->Absorb_Damage(damage, 0, c.Warhead, nullptr), RESULT_NONE);
        EXPECT_EQ(soldier->Strength, c.Strength);
        // The first wound sets fear to the same 100 in all three cases, whatever the damage or
        // posture.
        EXPECT_EQ(soldier->Fear, 100);
    }
}

TEST_F(InfantryTest, TheFlameChemicalAndGrenadeSoldiersBurstOnTheirNeighbours)
{
    // Hurts stands for two results that go together: the neighbour is wounded and the animation
    // numbered Anim appears. The E1 row is the counterexample, with -1 as an animation that is not
    // expected to be found.
    struct Case {
        int Type;
        int Anim;
        bool Hurts;
    };
    const Case cases[] = {
        {INFANTRY_E4, 8, true}, {INFANTRY_E2, 7, true}, {INFANTRY_E5, 77, true}, {INFANTRY_E1, -1, false}};
    CellIndex cell = 32 * 64 + 8;
    for (const Case& c : cases) {
        InfantryObject* victim = Soldier(c.Type, HOUSE_BADGUY, cell);
        // Same cell and same house as the victim, so the burst is shown to wound friends as well.
        InfantryObject* neighbour = Soldier(INFANTRY_E1, HOUSE_BADGUY, cell);
        Anim::Init();
        int32_t damage = 500;
        EXPECT_EQ(victim->Absorb_Damage(damage, 0, 0, nullptr), RESULT_DESTROYED);
        EXPECT_EQ(neighbour->Strength < 50, c.Hurts) << c.Type;
        bool burst = false;
        for (int32_t i = 0; i < Anims.Count(); ++i) burst |= Anims[i]->Class->Id == c.Anim;
        EXPECT_EQ(burst, c.Hurts) << c.Type;
        // A surviving neighbour stays on the map, so the next pair gets a cell of its own.
        cell += 3;
    }
}

TEST_F(InfantryTest, FearRisesByTheWoundAfterTheFirstFright)
{
    InfantryObject* coward = Soldier(INFANTRY_C2, HOUSE_BADGUY, 40 * 64 + 40);
    int32_t damage = 1;
    coward->Absorb_Damage(damage, 0, 0, nullptr);
    // A C2 is frightened to 200 at once, where the soldiers of the damage table went to 100.
    EXPECT_EQ(coward->Fear, 200);
    damage = 1;
    coward->Absorb_Damage(damage, 0, 0, nullptr);
    EXPECT_EQ(coward->Fear, 202);  // strength 3 of 5 is above half
    InfantryObject* soldier = Soldier(INFANTRY_E1, HOUSE_GOODGUY, 40 * 64 + 42);
    // Fear is already high, so the hit adds to it instead of setting the first-fright value: 250 +
    // 2 = 252.
    soldier->Fear = 250;
    damage = 1;
    soldier->Absorb_Damage(damage, 0, 0, nullptr);
    EXPECT_EQ(soldier->Fear, 252);
    soldier->Fear = 254;
    damage = 1;
    soldier->Absorb_Damage(damage, 0, 0, nullptr);
    // 254 + 2 would be 256, so fear stops at its ceiling of 255 and does not wrap round to a calm
    // soldier.
    EXPECT_EQ(soldier->Fear, 255);
}

TEST_F(InfantryTest, DeathSequenceByWarhead)
{
    // Indexed by warhead number, so it needs one entry for each of the twelve warheads the loop
    // visits. Warhead 1, for example, gives DO_DEATH_23.
    const int expected[] = {DO_DEATH_22, DO_DEATH_23, DO_DEATH_25, DO_DEATH_26, DO_DEATH_26, DO_DEATH_26, DO_DEATH_17,
                            DO_DEATH_20, DO_DEATH_22, DO_DEATH_22, DO_DEATH_22, DO_DEATH_22};
    for (int warhead = 0; warhead <= 11; ++warhead) {
        SCOPED_TRACE(warhead);
        InfantryObject* soldier = Soldier(INFANTRY_E1, HOUSE_GOODGUY, 45 * 64 + 5 + warhead);
        int32_t damage = 500;
        EXPECT_EQ(soldier->Absorb_Damage(damage, 0, uint8_t(warhead), nullptr), RESULT_DESTROYED);
        // RESULT_DESTROYED does not delete the object. It lives on to play its death sequence,
        // which is why Doing can still be read.
        EXPECT_EQ(soldier->Doing, expected[warhead]);
    }
}

TEST_F(InfantryTest, AKillByWarhead11HealsOnlyASourceStillOnTheField)
{
    InfantryObject* healer = Soldier(INFANTRY_E1, HOUSE_BADGUY, 50 * 64 + 5);
    InfantryObject* victim = Soldier(INFANTRY_E1, HOUSE_GOODGUY, 50 * 64 + 6);
    // Lowered so the healing has room below the full 50: one kill adds 30, from 10 to 40.
    healer->Strength = 10;
    int32_t damage = 500;
    victim->Absorb_Damage(damage, 0, 11, healer);
    EXPECT_EQ(healer->Strength, 40);
    // Off the map the healer is still a live object and is still passed as the source, but the
    // next kill must leave its strength at 40.
    healer->Lift_Off_Map();
    InfantryObject* second = Soldier(INFANTRY_E1, HOUSE_GOODGUY, 50 * 64 + 8);
    damage = 500;
    second->Absorb_Damage(damage, 0, 11, healer);
    EXPECT_EQ(healer->Strength, 40);
    InfantryObject* third = Soldier(INFANTRY_E1, HOUSE_GOODGUY, 50 * 64 + 9);
    damage = 500;
    // A kill with no source at all has nobody to heal and must still go through normally.
    EXPECT_EQ(third->Absorb_Damage(damage, 0, 11, nullptr), RESULT_DESTROYED);
}

TEST_F(InfantryTest, FearFallsAndTheSoldierGetsUp)
{
    InfantryObject* soldier = Soldier(INFANTRY_E1, HOUSE_GOODGUY, 33 * 64 + 33);
    // Forced down first, so that getting up is a change the test can see.
    soldier->Start_Action(DO_LIE_DOWN, true);
    ASSERT_TRUE(soldier->Is_Prone());
    soldier->Fear = 200;
    // Fear drops by one a frame: 200 - 191 = 9. By then the soldier has started to get up, and it
    // no longer counts as prone from the start of that action.
    for (int i = 0; i < 191; ++i) soldier->Frame_Update();
    EXPECT_EQ(soldier->Fear, 9);
    EXPECT_EQ(soldier->Doing, DO_GET_UP);
    EXPECT_FALSE(soldier->Is_Prone());
}

TEST_F(InfantryTest, CalmAgainAnEmptySoldierReloads)
{
    InfantryObject* soldier = Soldier(INFANTRY_C1, HOUSE_GOODGUY, 34 * 64 + 33);
    soldier->Ammo = 0;
    // One frame takes fear from 1 to 0, and the reload happens in that same frame.
    soldier->Fear = 1;
    soldier->Frame_Update();
    EXPECT_EQ(soldier->Ammo, 10);
}

TEST_F(InfantryTest, CountKill)
{
    InfantryObject* vrko = Soldier(INFANTRY_VRKO, HOUSE_GOODGUY, 35 * 64 + 5);
    for (int kill = 1; kill <= 8; ++kill) {
        // Cleared before each kill, so the flag seen afterwards was raised by that kill and not
        // left from an earlier one.
        vrko->InfantryFlags &= ~InfantryObject::INF_CHEER;
        EXPECT_EQ(vrko->Count_Kill(), kill);
        EXPECT_TRUE(vrko->InfantryFlags & InfantryObject::INF_CHEER);
    }
    InfantryObject* e1 = Soldier(INFANTRY_E1, HOUSE_GOODGUY, 35 * 64 + 7);
    // An E1 keeps the same running total as a VRKO, but its kill raises no cheer.
    EXPECT_EQ(e1->Count_Kill(), 1);
    EXPECT_FALSE(e1->InfantryFlags & InfantryObject::INF_CHEER);
}

TEST_F(InfantryTest, StartActionRefusesToCutADeathShortUnlessForced)
{
    InfantryObject* soldier = Soldier(INFANTRY_E1, HOUSE_GOODGUY, 36 * 64 + 5);
    EXPECT_TRUE(soldier->Start_Action(DO_DEATH_23, true));
    // An unforced action cannot interrupt a death.
    EXPECT_FALSE(soldier->Start_Action(DO_LIE_DOWN, false));
    // Even a forced call is refused when it asks for the action already running, so a death
    // sequence cannot be restarted from its beginning.
    EXPECT_FALSE(soldier->Start_Action(DO_DEATH_23, true));
    EXPECT_TRUE(soldier->Start_Action(DO_LIE_DOWN, true));
    EXPECT_TRUE(soldier->Is_Prone());
}

TEST_F(InfantryTest, OnlyTheFidgetsRunAtTheGameSpeed)
{
    InfantryObject* soldier = Soldier(INFANTRY_E1, HOUSE_GOODGUY, 36 * 64 + 6);
    Options.Set_Game_Speed(0);
    // At game speed 0 the two fidgets get a rate of 3, while walking keeps its own 2.
    for (int action : {DO_IDLE1, DO_IDLE2, DO_WALK}) {
        ASSERT_TRUE(soldier->Start_Action(action, true));
        EXPECT_EQ(soldier->AnimStage.Rate, action == DO_WALK ? 2 : 3) << action;
    }
}

TEST_F(InfantryTest, TheEndOfADeathSequenceDeletesTheSoldier)
{
    InfantryObject* soldier = Soldier(INFANTRY_E1, HOUSE_GOODGUY, 37 * 64 + 5);
    int32_t damage = 500;
    // Warhead 1 is chosen for the sequence it starts, whose length the frame count below relies
    // on.
    soldier->Absorb_Damage(damage, 0, 1, nullptr);
    ASSERT_EQ(soldier->Doing, DO_DEATH_23);
    // Eight stages of two frames each.
    for (int i = 0; i < 15; ++i) soldier->Frame_Update();
    // 8 stages of 2 frames make 16. After 15 the soldier must still exist, and the next frame
    // removes it.
    ASSERT_EQ(Infantry.Count(), 1);
    soldier->Frame_Update();
    // The pointer is dead from here on, so the result is read from the heap count and the map.
    EXPECT_EQ(Infantry.Count(), 0);
    EXPECT_EQ(MapScreen[37 * 64 + 5].OccupyFlags & OCCUPY_SPOTS, 0);
}

TEST_F(InfantryTest, WalkingSpeeds)
{
    // Speed is a fraction of 256 applied to MaxSpeed, with 255 counting as full. 128 of 10 gives
    // 5, doubled to 10 for the civilian; 255 of 8 gives 8, halved to 4 for the crawling soldier.
    struct Case {
        int Type;
        bool Prone;
        uint8_t Speed;
        uint8_t MaxSpeed;
        int Leptons;
    };
    const Case cases[] = {
        {INFANTRY_C2, true, 128, 10, 10},  // a panicking civilian runs at double speed
        {INFANTRY_E1, true, 255, 8, 4},    // a crawling soldier at half
        {INFANTRY_E1, false, 255, 8, 8},
    };
    for (const Case& c : cases) {
        // A copy, because the type record is shared and a changed MaxSpeed would reach every
        // soldier of that type.
        InfantryType type = *InfantryType::Type_Record(c.Type);
        type.MaxSpeed = c.MaxSpeed;
        InfantryObject soldier(c.Type, HOUSE_GOODGUY);
        soldier.Class = &type;
        soldier.Speed = c.Speed;
        if (c.Prone) soldier.InfantryFlags |= InfantryObject::INF_PRONE;
        EXPECT_EQ(soldier.Walk_Distance(), c.Leptons) << c.Type;
        // The soldier is destroyed at the end of each pass; dropping the pointer first keeps its
        // destructor from using the altered local copy.
        soldier.Class = nullptr;
    }
}

TEST_F(InfantryTest, FramesFollowTheDrawingDirections)
{
    InfantryObject* soldier = Soldier(INFANTRY_E1, HOUSE_GOODGUY, 38 * 64 + 5);
    // Body facings run 0 to 255 round the circle, while drawing directions count 0 to 7 the other
    // way: a quarter turn of 64 is direction 6. Values go to the nearest eighth, so 248 returns to
    // 0 and the halfway value 16 already moves on to 7.
    struct Case {
        Facing Body;
        int Direction;
    };
    const Case cases[] = {{0, 0}, {16, 7}, {64, 6}, {128, 4}, {192, 2}, {248, 0}};
    for (const Case& c : cases) {
        soldier->BodyFacing.Set_Current(c.Body);
        EXPECT_EQ(soldier->Draw_Direction(), c.Direction) << int(c.Body);
    }
    soldier->BodyFacing.Set_Current(64);
    soldier->Start_Action(DO_WALK, true);
    soldier->AnimStage.Stage = 7;
    // Walking frames start at 16 with 6 to a direction. Facing 64 is direction 6, and stage 7
    // wraps to 1, so the frame is 16 + 36 + 1 = 53.
    EXPECT_EQ(soldier->Shape_Frame(), 16 + 6 * 6 + 7 % 6);
}

TEST_F(InfantryTest, VoicesDrawFromTheLocalGeneratorOnly)
{
    InfantryObject* soldier = Soldier(INFANTRY_E1, HOUSE_GOODGUY, 39 * 64 + 5);
    // Index and seed together are the state of the shared generator. A voice that drew from it
    // would shift every later roll of the game.
    const uint8_t table = RandomTableIndex;
    const uint32_t seed = RandomSeed;
    for (int i = 0; i < 20; ++i) {
        soldier->Voice_Select();
        soldier->Voice_Move();
        soldier->Voice_Attack();
    }
    EXPECT_EQ(RandomTableIndex, table);
    EXPECT_EQ(RandomSeed, seed);
    // 20 rounds of three replies, so each request must speak once and none may be dropped.
    ASSERT_EQ(Voices.size(), 60u);
    // The variation is the soldier's heap index plus one. The added one keeps the first soldier's
    // from being zero, which the sound hook would take for a map effect.
    EXPECT_EQ(Voices[0].Variation, Infantry.Index_Of(soldier) + 1);
}

TEST_F(InfantryTest, FistFights)
{
    InfantryObject* boxer = Soldier(INFANTRY_E1, HOUSE_GOODGUY, 41 * 64 + 5);
    InfantryObject* other = Soldier(INFANTRY_E1, HOUSE_BADGUY, 41 * 64 + 6);
    int32_t param = 0;
    // Without radio contact the challenge is turned down; the same message is accepted once the
    // link is set.
    EXPECT_EQ(boxer->Hear_Radio(other, RADIO_PREPARE_TO_BOX, param), RADIO_NEGATIVE);
    boxer->Radio = other;
    EXPECT_EQ(boxer->Hear_Radio(other, RADIO_PREPARE_TO_BOX, param), RADIO_ROGER);
    EXPECT_EQ(boxer->Doing, DO_FIGHT_STANCE);
    // Accepting does more than answer: the boxer takes up its stance and aims at its opponent.
    EXPECT_EQ(boxer->FireTarget, other->Target_Number());
    // The boxer's link is dropped, and the blows below still land.
    boxer->Radio = nullptr;
    const int before = other->Strength;
    EXPECT_EQ(other->Hear_Radio(boxer, RADIO_KICK, param), RADIO_ROGER);
    EXPECT_LT(other->Strength, before);
    other->Strength = 1;
    // With one point left the blow is fatal, and the reply changes from ROGER to STATIC to tell
    // the sender so.
    EXPECT_EQ(other->Hear_Radio(boxer, RADIO_PUNCH, param), RADIO_STATIC);
}

TEST_F(InfantryTest, ADavezozoCellHurtsAllButE5)
{
    const CellIndex cell = 42 * 64 + 5;
    InfantryObject* e1 = Soldier(INFANTRY_E1, HOUSE_GOODGUY, cell);
    InfantryObject* e5 = Soldier(INFANTRY_E5, HOUSE_GOODGUY, cell);
    // The land changes only after both are placed, so the harm measured below comes from
    // Cell_Arrival and not from Put_On_Map.
    MapScreen[cell].Land = LAND_DAVEZOZO;
    // Both are moved to the centre by hand, past the spot rules that gave them separate places.
    e1->Coord = Cell_Coord(cell);
    e5->Coord = Cell_Coord(cell);
    e1->Cell_Arrival(true);
    e5->Cell_Arrival(true);
    // An arrival costs the E1 2 of its 50, while the E5 keeps its full 70.
    EXPECT_EQ(e1->Strength, 48);
    EXPECT_EQ(e5->Strength, 70);
}

// [INFANTRY] ----------------------------------------------------------

TEST_F(InfantryTest, ReadLinePlacesOnTheNamedSpot)
{
    // The fields are house, type, strength in 256ths, cell, spot, mission, facing and trigger. 128
    // of 256 leaves half of the E1's 50, which is 25.
    InfantryObject* soldier = InfantryObject::Read_Line("GoodGuy,E1,128,650,3,Guard,64,None");
    ASSERT_NE(soldier, nullptr);
    EXPECT_EQ(Coord_Cell(soldier->Coord), 650);
    // A cell is 256 units wide. Cell 650 is column 10, row 10, and spot 3 lies 64 across and 192
    // down, giving 2624 and 2752.
    EXPECT_EQ(soldier->Coord, XY_Coord((650 % 64) * 256 + 64, (650 / 64) * 256 + 192));
    EXPECT_EQ(soldier->Strength, 25);
    EXPECT_EQ(soldier->Mission, MISSION_GUARD);
    EXPECT_EQ(soldier->BodyFacing.Current, 64);
}

TEST_F(InfantryTest, ReadLineSkipsBadLinesAndClampsStrength)
{
    // In order: spots outside 0 to 4, cells off the map, too few fields, an unknown house, an
    // unknown type, a strength that is no number, and an empty line.
    const char* skipped[] = {
        "GoodGuy,E1,256,650,5,Guard,0,None",   "GoodGuy,E1,256,650,-1,Guard,0,None",
        "GoodGuy,E1,256,5000,0,Guard,0,None",  "GoodGuy,E1,256,-3,0,Guard,0,None",
        "GoodGuy,E1,256,650",                  "Nobody,E1,256,650,0,Guard,0,None",
        "GoodGuy,E99,256,650,0,Guard,0,None",  "GoodGuy,E1,x,650,0,Guard,0,None",
        "",
    };
    for (const char* line : skipped) EXPECT_EQ(InfantryObject::Read_Line(line), nullptr) << line;
    EXPECT_EQ(InfantryObject::Read_Line(nullptr), nullptr);
    // A rejected line must leave no half-made soldier on the heap.
    EXPECT_EQ(Infantry.Count(), 0);
    InfantryObject* strong = InfantryObject::Read_Line("GoodGuy,E1,999,651,0,Guard,0,None");
    ASSERT_NE(strong, nullptr);
    // 999 of 256 would come to about 195, so strength is held to the type's full 50.
    EXPECT_EQ(strong->Strength, 50);
}

TEST_F(InfantryTest, AComputerHousesSoldierIdlesInANetworkGame)
{
    GameType = 4;
    InfantryObject* soldier = InfantryObject::Read_Line("BadGuy,E1,256,700,0,Sleep,0,None");
    ASSERT_NE(soldier, nullptr);
    // The line asks for Sleep, but under GameType 4 this soldier comes out hunting. Starting the
    // mission by hand saves running frames.
    soldier->Begin_Mission_Now();
    EXPECT_EQ(soldier->Mission, MISSION_HUNT);
}

}  // namespace

namespace {

TEST_F(InfantryTest, AScatterWithEveryNeighbourFreeKeepsTheLastOneTried)
{
    const CellIndex cell = 20 * 64 + 40;
    InfantryObject* coward = Soldier(INFANTRY_C2, HOUSE_BADGUY, cell);
    coward->Coord = Cell_Coord(cell);
    // Seeded twice with the same number: first to learn the roll the scatter will make, then to
    // rewind so that it makes it. This holds only while the scatter's first draw is from 0 to 4.
    Seed_Runtime_Random(99);
    const int e = Random_In_Range(0, 4);
    Seed_Runtime_Random(99);
    // Shot at from the west: away is east, direction 2.
    coward->Step_Aside(Cell_Coord(cell - 3), true);
    // The search starts at direction 2 + e and ends five steps further on. With e = 1 that is 8 %
    // 8, direction 0.
    EXPECT_EQ(coward->Destination, As_Target(Step_Cell(cell, (2 + e + 5) % 8)));
    EXPECT_EQ(coward->MissionQueue, MISSION_MOVE);
}

}  // namespace

namespace {

TEST_F(InfantryTest, APlacedSoldierMarksItsTypePresentAndActive)
{
    Soldier(INFANTRY_E6, HOUSE_BADGUY, 30 * 64 + 30);
    // Each type has the bit of its number. Equality with one bit also proves that no other type
    // was marked, and the last check that the other house was left alone.
    EXPECT_EQ(Bad->Masks[House::KIND_INFANTRY].Present, 1u << INFANTRY_E6);
    EXPECT_EQ(Bad->Masks[House::KIND_INFANTRY].Active, 1u << INFANTRY_E6);
    EXPECT_EQ(Good->Masks[House::KIND_INFANTRY].Present, 0u);
}

TEST_F(InfantryTest, ReadLineAttachesItsTrigger)
{
    ScenarioText text;
    Add_Triggers(text, {{"kill", "Destroyed", "Win", 0, "GoodGuy", "None", ""}});
    // Triggers have to be read before the soldiers, since a soldier's line finds its trigger by
    // name.
    Trigger::Read_INI(text.Text().c_str());
    Trigger* kill = Trigger::Find_By_Name("kill");
    ASSERT_NE(kill, nullptr);
    // The count is taken beforehand, so the test measures only what the soldier adds.
    const int32_t attached = kill->AttachCount;
    InfantryObject* soldier = InfantryObject::Read_Line("GoodGuy,E1,256,650,0,Guard,0,kill");
    ASSERT_NE(soldier, nullptr);
    EXPECT_EQ(soldier->Trigger, kill);
    EXPECT_EQ(kill->AttachCount, attached + 1);
    // A full cell: the soldier is never placed, nor counted.
    for (int i = 0; i < 4; ++i) Soldier(INFANTRY_E1, HOUSE_GOODGUY, 650);
    EXPECT_EQ(InfantryObject::Read_Line("GoodGuy,E1,256,650,0,Guard,0,kill"), nullptr);
    EXPECT_EQ(kill->AttachCount, attached + 1);
    // Both the word None and a name that matches no trigger give an ordinary soldier without one.
    // Leaving the field out altogether rejects the line, as checked after the loop.
    for (const char* line : {"GoodGuy,E1,256,651,0,Guard,0,None", "GoodGuy,E1,256,652,0,Guard,0,nope"}) {
        InfantryObject* plain = InfantryObject::Read_Line(line);
        ASSERT_NE(plain, nullptr) << line;
        EXPECT_EQ(plain->Trigger, nullptr) << line;
    }
    EXPECT_EQ(InfantryObject::Read_Line("GoodGuy,E1,256,653,0,Guard,0"), nullptr);
    Trigger::Init();
}

TEST_F(InfantryTest, ArrivingOutOfATransportCheersAndMakesRoom)
{
    const CellIndex cell = 25 * 64 + 25;
    struct Case {
        int Type;
        HouseTypeId House;
        int Gesture;
        bool Sound;
    };
    const Case cases[] = {
        {INFANTRY_E1, HOUSE_GOODGUY, DO_GESTURE_27, false},
        {INFANTRY_E1, HOUSE_BADGUY, DO_GESTURE_29, false},
        {INFANTRY_VRKO, HOUSE_GOODGUY, DO_GESTURE_27, true},
    };
    for (const Case& c : cases) {
        // Another soldier stands in for the transport, as the arrival needs only a radio partner.
        InfantryObject* transport = Soldier(INFANTRY_E1, c.House, cell - 1);
        InfantryObject* soldier = Soldier(c.Type, c.House, cell);
        soldier->Coord = Cell_Coord(cell);
        // Both ends of the link and the tether are set by hand, which puts the soldier in the
        // state of a passenger just stepping out.
        soldier->Radio = transport;
        transport->Radio = soldier;
        soldier->Flags |= TechnoObject::IS_TETHERED;
        // Emptied just before the arrival, so the first sound found afterwards belongs to it.
        Seen.Sounds.clear();
        soldier->Cell_Arrival(true);
        EXPECT_EQ(soldier->Doing, c.Gesture) << c.Type;
        EXPECT_EQ(!Seen.Sounds.empty() && Seen.Sounds[0].first == 9, c.Sound) << c.Type;
        // Both go before the next case, which uses the same two cells.
        delete soldier;
        delete transport;
    }
    // A full cell sends the frightened ones off.
    InfantryObject* last = Soldier(INFANTRY_E1, HOUSE_BADGUY, cell);
    ASSERT_EQ(last->Coord, Cell_Coord(cell));
    std::vector<InfantryObject*> crowd;
    // Four civilians and the soldier at the centre fill all five spots.
    for (int i = 0; i < 4; ++i) crowd.push_back(Soldier(INFANTRY_C2, HOUSE_BADGUY, cell));
    last->Flags |= TechnoObject::IS_TETHERED;
    last->Cell_Arrival(true);
    int sent = 0;
    for (InfantryObject* civilian : crowd) sent += civilian->Destination != TARGET_NONE;
    // At least one must be given somewhere to go; how many leave is not fixed.
    EXPECT_GT(sent, 0);
}

}  // namespace

namespace {

// A carrier that takes a passenger as the vehicles' loading talk does.
class Carrier : public technotest::Vehicle {
public:
    using technotest::Vehicle::Testee;
    // Answers the two steps of boarding: a request to load ties the passenger on before it is
    // accepted, and word that it is inside is answered with the order to attach. All other
    // messages go to the vehicle's own handling.
    RadioMessage Hear_Radio(RadioObject* from, RadioMessage message, int32_t& param) override
    {
        if (message == RADIO_TRYING_TO_LOAD) {
            Send_Radio(RADIO_TETHER, from);
            return RADIO_ROGER;
        }
        if (message == RADIO_IM_IN) return RADIO_ATTACH;
        return technotest::Vehicle::Hear_Radio(from, message, param);
    }
};

TEST_F(InfantryTest, ASoldierBoardsATransportThroughTheRadioHandshake)
{
    // Static, so the type outlasts any carrier that refers to it.
    static const technotest::VehicleType type = technotest::Make_Type<technotest::VehicleType>("APC", WEAPON_NONE);
    const CellIndex cell = 45 * 64 + 30;
    Carrier* carrier = Place<Carrier>(type, Good, cell);
    InfantryObject* passenger = Soldier(INFANTRY_E1, HOUSE_GOODGUY, cell - 2);
    // The mission comes first, so that the destination is taken as something to enter. Contact and
    // tether are then in place before a single frame has run.
    passenger->Order_Mission(MISSION_ENTER);
    passenger->Order_Destination(carrier->Target_Number());
    EXPECT_EQ(passenger->Radio, carrier);
    EXPECT_TRUE(passenger->Is_Tethered());
    EXPECT_EQ(passenger->Destination, carrier->Target_Number());
    // The limit turns a passenger that never arrives into a failed check instead of an endless
    // loop. Frame is advanced by hand because no game loop runs here.
    for (int frame = 0; frame < 400 && !passenger->In_Limbo(); ++frame) {
        ++Frame;
        passenger->Frame_Update();
    }
    EXPECT_TRUE(passenger->In_Limbo());
    EXPECT_EQ(carrier->Cargo.First(), passenger);
    // Neither the cell it left nor the one it boarded in may keep a spot reserved for a soldier
    // now in the cargo.
    EXPECT_EQ(MapScreen[cell - 2].OccupyFlags & OCCUPY_SPOTS, 0);
    EXPECT_EQ(MapScreen[cell].OccupyFlags & OCCUPY_SPOTS, 0);
}

}  // namespace

namespace {

TEST_F(InfantryTest, AnEngineerMayTakeOverAnEmptyTransportHelicopter)
{
    // The aircraft types must exist before a helicopter can be built; this fixture's SetUp loads
    // those of the infantry.
    AircraftType::Init_Types();
    InfantryObject* engineer = Soldier(INFANTRY_E6, HOUSE_GOODGUY, 46 * 64 + 10);
    AircraftObject* helicopter = new AircraftObject(AIRCRAFT_TRANSPORT, HOUSE_BADGUY);
    ASSERT_NE(helicopter, nullptr);
    ASSERT_TRUE(helicopter->Put_On_Map(Cell_Coord(46 * 64 + 12)));
    EXPECT_EQ(engineer->Action_For(helicopter), ActionType(9));
    InfantryObject* rider = new InfantryObject(INFANTRY_E1, HOUSE_BADGUY);
    // The rider goes straight into the cargo without ever being on the map. One aboard is enough
    // to change the engineer's answer.
    helicopter->Cargo.Attach(rider);
    EXPECT_NE(engineer->Action_For(helicopter), ActionType(9));
    delete helicopter;  // and its rider
}

}  // namespace

namespace {

TEST_F(InfantryTest, AnInternetGameCountsTheSoldiersFieldedNotTheCivilians)
{
    for (uint8_t game : {uint8_t(0), uint8_t(4)}) {
        GameType = game;
        // Deleted at once without being placed, so a count can only come from construction, and
        // deletion does not take it back.
        delete new InfantryObject(INFANTRY_E1, HOUSE_GOODGUY);
        delete new InfantryObject(INFANTRY_C1, HOUSE_GOODGUY);
    }
    // Two E1 were built, one under each game type, and the total is 1: only one of the two game
    // types counts.
    EXPECT_EQ(Good->Counters[House::BUILT_INFANTRY]->Value(INFANTRY_E1), 1u);
    EXPECT_EQ(Good->Counters[House::BUILT_INFANTRY]->Value(INFANTRY_C1), 0u);
}

}  // namespace

namespace {

TEST_F(InfantryTest, ASoldierLeavesNoOverlapBehindWhateverItWasDoing)
{
    const CellIndex cell = 47 * 64 + 20;
    InfantryObject* soldier = Soldier(INFANTRY_E1, HOUSE_GOODGUY, cell);
    // Firing, it overlaps its neighbours too, as a step lays it down again.
    EXPECT_TRUE(soldier->Start_Action(DO_FIRE, true));
    // Lifting and laying down again while firing records the soldier in the wider set of cells.
    // The change of action that follows must not make its removal miss any of them.
    soldier->Mark_Area(MARK_UP);
    soldier->Mark_Area(MARK_DOWN);
    EXPECT_TRUE(soldier->Start_Action(DO_STAND_READY, true));
    // Kept only to compare addresses after the deletion; it is never followed.
    const GameObject* gone = soldier;
    delete soldier;
    // The whole map is searched, since a forgotten entry would lie in a neighbouring cell and
    // point at a deleted object.
    for (int32_t i = 0; i < MapScreen.Count(); ++i) {
        for (const GameObject* object : MapScreen[i].Overlapper) EXPECT_NE(object, gone) << i;
    }
}

}  // namespace
