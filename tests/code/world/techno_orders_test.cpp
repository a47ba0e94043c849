// Techno objects' cloaking, radio, the player's actions and orders,
// discovery, capture, damage and kills, help, refunds, docks, the clear-cell
// search and the health bar.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "code/shell/shapes.h"
#include "library/globals.h"
#include "library/memory.h"
#include "library/video/drawbuff.h"
#include "library/video/textwindow.h"
#include "tests/code/world/techno_fixture.h"
#include "tools/shape_writer.h"

using namespace technotest;

namespace {

// Drives techno objects through calls a running game would make and checks both their answers and
// the side effects: credits, kill counts, radio contact, queued events and drawn pixels. The logic
// tests run on the fixture alone, which records sounds and voices in Seen and Records and lets a
// test block cells or hold modifier keys. Good acts as the player's house, Bad and Neutral as the
// others. The drawing tests go through two further fixtures, one built on the other, which put a
// small page and window in place, draw on it and read single pixels back. Globals such as
// GameType, BuildLevel and PipShapes are set within tests and steer the results.
const CellIndex HOME = XY_Cell(20, 20);
CellIndex Beside(int dx, int dy) { return XY_Cell(20 + dx, 20 + dy); }

}  // namespace

// ---------------------------------------------------------------- cloaking

TEST_F(TechnoTest, VisibilityGrades)
{
    const VehicleType stealth = Make_Type<VehicleType>("STNK", 0);
    Vehicle* mine = Place<Vehicle>(stealth, Good, HOME);
    Vehicle* theirs = Place<Vehicle>(stealth, Bad, Beside(1, 0));
    // An object that is not cloaked at all has grade 0, fully visible.
    EXPECT_EQ(theirs->Visibility_Grade(false), 0);
    // Stages run from 0 to 38 and the grade rises with them: 9 still gives 1, 10 gives 2, 29 gives
    // 4 and 38 gives 5. Uncloaking counts the other way, so its stage 29 stands for 38 - 29 = 9
    // and gives 1.
    struct Case {
        uint8_t State;
        uint16_t Stage;
        int Logic;
        int Drawn;  // the player's own, for drawing
    } cases[] = {
        {CLOAK_CLOAKED, 0, 5, 3},    {CLOAK_CLOAKING, 0, 0, 0},   {CLOAK_CLOAKING, 9, 1, 1},
        {CLOAK_CLOAKING, 10, 2, 2},  {CLOAK_CLOAKING, 19, 3, 3},  {CLOAK_CLOAKING, 28, 3, 3},
        {CLOAK_CLOAKING, 29, 4, 3},  {CLOAK_CLOAKING, 37, 4, 3},  {CLOAK_CLOAKING, 38, 5, 3},
        {CLOAK_UNCLOAKING, 0, 5, 3}, {CLOAK_UNCLOAKING, 29, 1, 1}, {CLOAK_UNCLOAKING, 38, 0, 0},
    };
    for (const Case& c : cases) {
        // Both vehicles get the same state and stage, so any difference in grade comes from the
        // owner and from the drawing argument.
        for (Vehicle* object : {mine, theirs}) {
            object->CloakState = c.State;
            object->CloakStage.Stage = c.Stage;
        }
        EXPECT_EQ(theirs->Visibility_Grade(false), c.Logic) << int(c.State) << "/" << c.Stage;
        EXPECT_EQ(theirs->Visibility_Grade(true), c.Logic) << int(c.State) << "/" << c.Stage;
        EXPECT_EQ(mine->Visibility_Grade(false), c.Logic) << int(c.State) << "/" << c.Stage;
        // Only the player's own object asked for drawing is capped at 3, so that the player does
        // not lose sight of it. The same object asked for logic still gets the full grade, up to
        // 5.
        EXPECT_EQ(mine->Visibility_Grade(true), c.Drawn) << int(c.State) << "/" << c.Stage;
    }
}

TEST_F(TechnoTest, AFullCloakingCycle)
{
    const VehicleType stealth = Make_Type<VehicleType>("STNK", 0);
    Vehicle* tank = Place<Vehicle>(stealth, Good, HOME);
    tank->Flags |= TechnoObject::IS_CLOAKABLE;
    // The generator's state is kept here and compared at the end, which shows that nothing in the
    // whole cycle drew a random number.
    const uint32_t seed = Runtime_Random_State();

    tank->Frame_Update();
    EXPECT_EQ(tank->CloakState, CLOAK_CLOAKING);
    ASSERT_EQ(Seen.Sounds.size(), 1u);
    EXPECT_EQ(Seen.Sounds[0].first, 74);
    int frames = 0;
    // The limit of 100 frames stops the loop should the state never change; the check on the count
    // then fails instead of the test hanging.
    while (tank->CloakState == CLOAK_CLOAKING && frames < 100) {
        tank->Frame_Update();
        ++frames;
    }
    // The stage moves by one a frame, and 38 is the stage at which the cloak is complete.
    EXPECT_EQ(frames, 38);
    EXPECT_EQ(tank->CloakState, CLOAK_CLOAKED);
    // Rate 0 stops the stage counter, so a finished cloak does not go on counting.
    EXPECT_EQ(tank->CloakStage.Rate, 0);

    // A hit flickers it half visible, and it cloaks again.
    tank->Flicker_Cloak();
    EXPECT_EQ(tank->CloakState, CLOAK_CLOAKING);
    EXPECT_EQ(tank->CloakStage.Stage, 19);
    for (frames = 0; tank->CloakState == CLOAK_CLOAKING && frames < 100; ++frames) tank->Frame_Update();
    // The flicker starts the cloaking again at stage 19, so 38 - 19 = 19 frames are left.
    EXPECT_EQ(frames, 19);

    tank->End_Cloak();
    EXPECT_EQ(tank->CloakState, CLOAK_UNCLOAKING);
    for (frames = 0; tank->CloakState == CLOAK_UNCLOAKING && frames < 100; ++frames) tank->Frame_Update();
    EXPECT_EQ(frames, 38);
    EXPECT_EQ(tank->CloakState, CLOAK_UNCLOAKED);
    // Visible for 15 frames, then it cloaks again once its reload is over.
    tank->ReloadCount = 30;
    for (frames = 0; tank->CloakState == CLOAK_UNCLOAKED && frames < 100; ++frames) tank->Frame_Update();
    // The reload of 30 outlasts the 15 visible frames. It goes down by one a frame, and the cloak
    // begins on the 31st, the loop's last pass.
    EXPECT_EQ(frames, 31);
    // A healthy object never draws for its cloak.
    EXPECT_EQ(Runtime_Random_State(), seed);
    // The first cloaking, the flicker, the uncloaking and the second cloaking make four changes,
    // but only three sounds are heard.
    EXPECT_EQ(Seen.Sounds.size(), 3u);
}

TEST_F(TechnoTest, ABadlyDamagedCloakMayFail)
{
    const VehicleType stealth = Make_Type<VehicleType>("STNK", 0);
    Vehicle* tank = Place<Vehicle>(stealth, Bad, HOME);
    tank->Flags |= TechnoObject::IS_CLOAKABLE;
    tank->Strength = 40;  // fraction 40
    // Only changes of state are recorded, starting from the present one, so the list does not
    // depend on how many frames a state lasts.
    std::vector<int> states{tank->CloakState};
    // The run ends at eight recorded states; the 3000 frames only bound it.
    for (int frame = 0; frame < 3000 && states.size() < 8; ++frame) {
        tank->Frame_Update();
        if (tank->CloakState != states.back()) states.push_back(tank->CloakState);
    }
    // On this seed: two tries abort half way, the third succeeds.
    EXPECT_EQ(states, (std::vector<int>{0, 1, 3, 0, 1, 3, 0, 1}));

    // The same frames twice on one seed.
    Seed_Runtime_Random(17);
    // State and stage are set back by hand because the first run stopped in the middle of a
    // cloaking. Strength is still 40, so with the generator seeded again the run starts as before.
    tank->CloakState = CLOAK_UNCLOAKED;
    tank->CloakStage.Set(1, 0, 0);
    std::vector<int> again{tank->CloakState};
    for (int frame = 0; frame < 3000 && again.size() < 8; ++frame) {
        tank->Frame_Update();
        if (tank->CloakState != again.back()) again.push_back(tank->CloakState);
    }
    EXPECT_EQ(again, states);
}

// ---------------------------------------------------------------- radio

TEST_F(TechnoTest, RepairByRadio)
{
    // The type is not const here, since its price and step are changed further down while the tank
    // built on it is in use.
    VehicleType tank_type = Make_Type<VehicleType>("TANK", 0);
    Vehicle* tank = Place<Vehicle>(tank_type, Good, HOME);
    const StructureType fix = Make_Type<StructureType>("FIX", WEAPON_NONE);
    Structure* depot = Place<Structure>(fix, Good, Beside(2, 0));
    tank->Strength = 200;
    int32_t param = 0;
    // No money, no repair.
    EXPECT_EQ(tank->Hear_Radio(depot, RADIO_REPAIR, param), RADIO_STATIC);
    EXPECT_EQ(tank->Strength, 200);
    // Free and nothing per step still costs 1 and heals 1.
    Good->Credits = 2;
    EXPECT_EQ(tank->Hear_Radio(depot, RADIO_REPAIR, param), RADIO_ROGER);
    EXPECT_EQ(tank->Strength, 201);
    EXPECT_EQ(Good->Credits, 1);
    // Never past full strength.
    tank_type.RepairPrice = 1;
    tank_type.RepairStep = 30;
    tank->Strength = 250;
    EXPECT_EQ(tank->Hear_Radio(depot, RADIO_REPAIR, param), RADIO_ROGER);
    // 250 + 30 would be 280, but healing stops at the full strength of 256. The step still costs
    // its full price, which takes the last credit.
    EXPECT_EQ(tank->Strength, 256);
    EXPECT_EQ(Good->Credits, 0);
    Good->Credits = 10;
    // At full strength the request is refused before any payment, although there are now 10
    // credits to spend.
    EXPECT_EQ(tank->Hear_Radio(depot, RADIO_REPAIR, param), RADIO_STATIC);
    EXPECT_EQ(Good->Credits, 10);
}

TEST_F(TechnoTest, ReloadAndAttackByRadio)
{
    // The last argument is the type's ammunition, 5, and a newly placed plane starts with all of
    // it.
    const VehicleType plane_type = Make_Type<VehicleType>("ORCA", 0, WEAPON_NONE, 0, 0, 0, 5);
    Vehicle* plane = Place<Vehicle>(plane_type, Good, HOME);
    Vehicle* enemy = Place<Vehicle>(plane_type, Bad, Beside(3, 0));
    const StructureType hpad = Make_Type<StructureType>("HPAD", WEAPON_NONE);
    Structure* pad = Place<Structure>(hpad, Good, Beside(2, 0));
    int32_t param = 0;
    // A full plane answers in the negative, which tells the pad that there is nothing left to
    // load.
    EXPECT_EQ(plane->Hear_Radio(pad, RADIO_RELOAD, param), RADIO_NEGATIVE);
    plane->Ammo = 3;
    EXPECT_EQ(plane->Hear_Radio(pad, RADIO_RELOAD, param), RADIO_ROGER);
    // One message loads one round, so a pad has to repeat it until the answer changes.
    EXPECT_EQ(plane->Ammo, 4);

    // The radio parameter carries the target's number along with the message.
    param = enemy->Target_Number();
    EXPECT_EQ(plane->Hear_Radio(pad, RADIO_ATTACK_THIS, param), RADIO_ROGER);
    EXPECT_EQ(plane->FireTarget, enemy->Target_Number());
    EXPECT_EQ(plane->Current_Mission(), MISSION_ATTACK);
    // The pad has no weapon, so the same order gets static instead of a roger.
    EXPECT_EQ(static_cast<TechnoObject*>(pad)->Hear_Radio(plane, RADIO_ATTACK_THIS, param), RADIO_STATIC);
}

TEST_F(TechnoTest, TetherHandshake)
{
    const VehicleType apc = Make_Type<VehicleType>("APC", 0);
    Vehicle* carrier = Place<Vehicle>(apc, Good, HOME);
    Vehicle* rider = Place<Vehicle>(apc, Good, Beside(1, 0));
    ASSERT_EQ(carrier->Send_Radio(RADIO_HELLO, rider), RADIO_ROGER);
    // No receiver is named from here on: the message goes to the contact that the hello opened.
    // Without that hello there would be nobody to tether to.
    EXPECT_EQ(carrier->Send_Radio(RADIO_HOLD_STILL), RADIO_ROGER);
    EXPECT_TRUE(carrier->Is_Tethered());
    EXPECT_TRUE(rider->Is_Tethered());

    // A tethered object's marks tell its partner to redraw.
    rider->Bits &= ~uint32_t(GameObject::IS_TO_REDRAW);
    carrier->Bits &= ~uint32_t(GameObject::IS_TO_REDRAW);
    EXPECT_TRUE(carrier->Mark_Area(MARK_CHANGE));
    EXPECT_TRUE(rider->Redraw_Requested());

    // One message undoes both ties, the tether and the radio contact, and does so on both sides.
    // That is why a new hello is needed before the next case.
    EXPECT_EQ(carrier->Send_Radio(RADIO_UNLOADED), RADIO_ROGER);
    EXPECT_FALSE(carrier->Is_Tethered());
    EXPECT_FALSE(rider->Is_Tethered());
    EXPECT_FALSE(carrier->In_Radio_Contact());
    EXPECT_FALSE(rider->In_Radio_Contact());

    ASSERT_EQ(carrier->Send_Radio(RADIO_HELLO, rider), RADIO_ROGER);
    carrier->Send_Radio(RADIO_UNLOAD);
    EXPECT_TRUE(rider->Is_Tethered());
    // Signing off while tethered must release the tether as well; otherwise both would stay tied
    // to a partner they can no longer reach.
    EXPECT_EQ(carrier->Send_Radio(RADIO_OVER_OUT), RADIO_ROGER);
    EXPECT_FALSE(carrier->Is_Tethered());
    EXPECT_FALSE(rider->Is_Tethered());
    EXPECT_FALSE(rider->In_Radio_Contact());
}

// ---------------------------------------------------------------- the player's actions

TEST_F(TechnoTest, ActionsForObjectsByModifierKeys)
{
    const VehicleType gun = Make_Type<VehicleType>("GUN", 0);
    const VehicleType truck = Make_Type<VehicleType>("TRUCK", WEAPON_NONE);
    Vehicle* mine = Place<Vehicle>(gun, Good, HOME);
    Vehicle* friend_ = Place<Vehicle>(gun, Good, Beside(1, 0));
    Vehicle* enemy = Place<Vehicle>(gun, Bad, Beside(2, 0));
    Vehicle* ally = Place<Vehicle>(gun, Neutral, Beside(3, 0));
    Vehicle* cart = Place<Vehicle>(truck, Good, Beside(4, 0));
    // Good joins Neutral after everything is placed, which makes the Neutral vehicle an ally for
    // the clicks below.
    Good->Join_Alliance(HOUSE_NEUTRAL);
    ASSERT_TRUE(mine->Select());

    // A row gives the actor, what is clicked, the held keys and the expected action. Ctrl with Alt
    // means guarding for the armed vehicle but only moving for the unarmed one, and an enemy actor
    // can do no more than be swapped for another selection.
    struct Case {
        const char* Name;
        TechnoObject* Actor;
        GameObject* Clicked;
        bool Alt, Ctrl, Shift;
        ActionType Action;
    } cases[] = {
        {"self", mine, mine, false, false, false, ACTION_SELF},
        {"enemy", mine, enemy, false, false, false, ACTION_ATTACK},
        {"enemy alt", mine, enemy, true, false, false, ACTION_MOVE},
        {"enemy ctrl alt", mine, enemy, true, true, false, ACTION_GUARD_AREA},
        {"enemy shift", mine, enemy, false, false, true, ACTION_TOGGLE_SELECT},
        {"friend", mine, friend_, false, false, false, ACTION_SELECT},
        {"friend ctrl", mine, friend_, false, true, false, ACTION_ATTACK},
        {"ally", mine, ally, false, false, false, ACTION_NONE},
        {"unarmed on ally", cart, ally, false, false, false, ACTION_SELECT},
        {"unarmed ctrl alt", cart, enemy, true, true, false, ACTION_MOVE},
        {"enemy's own", enemy, friend_, false, false, false, ACTION_SELECT},
        {"nothing", mine, nullptr, false, false, false, ACTION_NONE},
    };
    for (const Case& c : cases) {
        // The keys are set afresh for every row, so none stays held from the row before.
        Hold_Keys(c.Alt, c.Ctrl, c.Shift);
        EXPECT_EQ(c.Actor->Action_For(c.Clicked), c.Action) << c.Name;
    }

    // A delivery object is no one's to pick.
    Hold_Keys(false, false, false);
    friend_->Flags |= TechnoObject::IS_DELIVERY;
    EXPECT_EQ(mine->Action_For(friend_), ACTION_NONE);
    Hold_Keys(false, false, true);
    // Shift on an enemy gave ACTION_TOGGLE_SELECT for the selected vehicle above; for the delivery
    // object the same click means an attack.
    EXPECT_EQ(friend_->Action_For(enemy), ACTION_ATTACK);
}

TEST_F(TechnoTest, ActionsForCellsByModifierKeys)
{
    const VehicleType gun = Make_Type<VehicleType>("GUN", 0);
    const StructureType tower = Make_Type<StructureType>("TOWER", 0);
    Vehicle* mine = Place<Vehicle>(gun, Good, HOME);
    Structure* post = Place<Structure>(tower, Good, Beside(-3, 0));
    Vehicle* enemy = Place<Vehicle>(gun, Bad, Beside(5, 5));
    const CellIndex open = Beside(2, 2);
    const CellIndex blocked = Beside(2, 3);
    // The entry makes the fixture report this one cell as blocked, while the open cell beside it
    // stays passable.
    Seen.Blocked[blocked] = 2;
    struct Case {
        const char* Name;
        TechnoObject* Actor;
        CellIndex Cell;
        bool Alt, Ctrl, Shift;
        ActionType Action;
    } cases[] = {
        {"open", mine, open, false, false, false, ACTION_MOVE},
        {"blocked", mine, blocked, false, false, false, ACTION_NOMOVE},
        {"blocked shift", mine, blocked, false, false, true, ACTION_MOVE},
        {"ctrl", mine, open, false, true, false, ACTION_ATTACK},
        {"ctrl alt", mine, open, true, true, false, ACTION_GUARD_AREA},
        {"building ctrl", post, open, false, true, false, ACTION_MOVE},
        {"enemy", enemy, open, false, true, false, ACTION_NONE},
    };
    for (const Case& c : cases) {
        Hold_Keys(c.Alt, c.Ctrl, c.Shift);
        EXPECT_EQ(c.Actor->Action_For(c.Cell), c.Action) << c.Name;
    }

    // A wall is a target of its own, when the warhead breaks it: sandbags
    // fall to high explosive, not to fire.
    OverlayType::Init_Types();
    BulletType::Init_Types();
    OverlayRules wall{LAND_WALL, 2, 10, OVERLAY_IS_WALL};
    OverlayTypeRules[1] = &wall;
    MapScreen[open].Overlay = 1;
    Hold_Keys(false, false, false);
    const VehicleType cannon = Make_Type<VehicleType>("CANNON", 9);
    const VehicleType flamer = Make_Type<VehicleType>("FLAMER", 5);
    EXPECT_EQ(Place<Vehicle>(cannon, Good, Beside(-2, -2))->Action_For(open), ACTION_ATTACK);
    EXPECT_EQ(Place<Vehicle>(flamer, Good, Beside(-2, -4))->Action_For(open), ACTION_MOVE);
    // The table points at a local variable, so the entry is cleared before the test returns and
    // leaves it dangling.
    OverlayTypeRules[1] = nullptr;
}

TEST_F(TechnoTest, PlayerOrdersGoOutAsEvents)
{
    const VehicleType gun = Make_Type<VehicleType>("GUN", 0);
    Vehicle* mine = Place<Vehicle>(gun, Good, HOME);
    // This order has a target and no destination, the next one a destination and no target; the
    // mission decides which voice answers.
    mine->Player_Order_Mission(MISSION_ATTACK, As_Target(Beside(1, 1)), TARGET_NONE);
    mine->Player_Order_Mission(MISSION_MOVE, TARGET_NONE, As_Target(Beside(2, 2)));
    EXPECT_EQ(Records[mine].VoiceAttack, 1);
    EXPECT_EQ(Records[mine].VoiceMove, 1);
    ASSERT_EQ(OutList.Count, 2);
    EXPECT_EQ(OutList.At(0).Type(), EVENT_MEGAMISSION);
    // Within the event the ordered object's number sits at offset 6, the mission at 8 and the
    // destination at 11. A change to the event's layout has to be followed here.
    EXPECT_EQ(OutList.At(0).Get16(6), mine->Target_Number());
    EXPECT_EQ(OutList.At(0).Get8(8), MISSION_ATTACK);
    EXPECT_EQ(OutList.At(1).Get16(11), As_Target(Beside(2, 2)));
    // The order is carried out only when its event runs.
    EXPECT_EQ(mine->FireTarget, TARGET_NONE);
    EXPECT_EQ(mine->Current_Mission(), MISSION_NONE);
}

// ---------------------------------------------------------------- discovery, capture, kills

TEST_F(TechnoTest, DiscoveryAndSelection)
{
    const VehicleType gun = Make_Type<VehicleType>("GUN", 0);
    Vehicle* enemy = Place<Vehicle>(gun, Bad, HOME);
    enemy->Mission = MISSION_AMBUSH;
    // An enemy the player has not discovered cannot be selected, and a reveal without a house
    // changes nothing.
    EXPECT_FALSE(enemy->Select());
    EXPECT_FALSE(enemy->On_Reveal(nullptr));

    // A computer house sees it: an ambush turns into a hunt.
    EXPECT_TRUE(enemy->On_Reveal(Neutral));
    EXPECT_TRUE(enemy->Flags & TechnoObject::IS_DISCOVERED_BY_COMPUTER);
    // The hunt is only queued; it is not yet the current mission.
    EXPECT_EQ(enemy->MissionQueue, MISSION_HUNT);
    // On_Reveal returns true only for a first sighting, so a second one by the same house reports
    // nothing new.
    EXPECT_FALSE(enemy->On_Reveal(Neutral));

    // Discovery by the player is kept apart from discovery by the computer, so this counts as a
    // first sighting again. It also marks the owning house as discovered.
    EXPECT_TRUE(enemy->On_Reveal(Good));
    EXPECT_TRUE(enemy->Is_Discovered_By_Player());
    EXPECT_TRUE(Bad->Flags & House::IS_DISCOVERED);
    EXPECT_FALSE(enemy->On_Reveal(Good));
    EXPECT_TRUE(enemy->Select());

    // Leaving the map hides a computer's object again.
    enemy->Unselect();
    enemy->Turn_Invisible();
    EXPECT_FALSE(enemy->Is_Discovered_By_Player());
    MapRevealed = true;
    // With the whole map revealed, selection works even though the object's own discovery flag is
    // clear.
    EXPECT_TRUE(enemy->Select());

    Vehicle* mine = Place<Vehicle>(gun, Good, Beside(1, 0));
    EXPECT_TRUE(mine->Select());
    EXPECT_EQ(Records[mine].VoiceSelect, 1);
}

TEST_F(TechnoTest, CaptureCountsAgainstTheOldOwner)
{
    const StructureType hut = Make_Type<StructureType>("HUT", WEAPON_NONE);
    Structure* building = Place<Structure>(hut, Bad, HOME);
    building->Flags |= TechnoObject::IS_DISCOVERED_BY_PLAYER;
    const VehicleType gun = Make_Type<VehicleType>("GUN", 0);
    Vehicle* enemy = Place<Vehicle>(gun, Bad, Beside(3, 0));
    Vehicle* mine = Place<Vehicle>(gun, Good, Beside(1, 0));
    // The target is set before the capture, so that the check below can show it being dropped.
    mine->Order_Target(building->Target_Number());

    // A change to the present owner or to no owner is refused, so neither can add to the counts
    // checked below.
    EXPECT_FALSE(building->Switch_Owner(Bad));
    EXPECT_FALSE(building->Switch_Owner(nullptr));
    EXPECT_TRUE(building->Switch_Owner(Good));
    EXPECT_EQ(building->House, Good);
    EXPECT_TRUE(building->Flags & TechnoObject::IS_OWNED_BY_PLAYER);
    // A captured building counts like a destroyed one: one more for the new owner, filed under the
    // house that lost it.
    EXPECT_EQ(Good->BuildingsKilled[HOUSE_BADGUY], 1);
    EXPECT_EQ(Bad->WhoLastHurtMe, HOUSE_GOODGUY);
    // Everybody forgets it as it was.
    EXPECT_EQ(mine->FireTarget, TARGET_NONE);

    EXPECT_TRUE(enemy->Switch_Owner(Good));
    EXPECT_EQ(Good->UnitsKilled[HOUSE_BADGUY], 1);
    // For a vehicle the loss is also entered on the old owner's side.
    EXPECT_EQ(Bad->UnitsLost, 1);
}

TEST_F(TechnoTest, DamageAndKills)
{
    const VehicleType gun = Make_Type<VehicleType>("GUN", 0);
    Vehicle* victim = Place<Vehicle>(gun, Bad, HOME);
    Vehicle* mine = Place<Vehicle>(gun, Good, Beside(1, 0));
    Vehicle* friend_ = Place<Vehicle>(gun, Bad, Beside(2, 0));
    friend_->Order_Target(mine->Target_Number());
    // The contact is opened here so that the killing blow has a tie to cut.
    ASSERT_EQ(victim->Send_Radio(RADIO_HELLO, friend_), RADIO_ROGER);

    // Only an enemy's blow makes it angry; a cloaked one flickers.
    int32_t damage = 10;
    EXPECT_NE(victim->Absorb_Damage(damage, 0, 4, friend_), RESULT_NONE);
    EXPECT_FALSE(victim->Flags & TechnoObject::IS_TICKED_OFF);
    victim->CloakState = CLOAK_CLOAKED;
    // The damage is set anew before each blow, so no blow depends on what the call before left in
    // the variable.
    damage = 10;
    EXPECT_NE(victim->Absorb_Damage(damage, 0, 4, mine), RESULT_NONE);
    EXPECT_TRUE(victim->Flags & TechnoObject::IS_TICKED_OFF);
    EXPECT_EQ(victim->CloakState, CLOAK_CLOAKING);

    victim->Order_Target(mine->Target_Number());
    // The blow is far beyond the full strength of 256, so it destroys the victim whatever the two
    // small hits left.
    damage = 1000;
    EXPECT_EQ(victim->Absorb_Damage(damage, 0, 4, mine), RESULT_DESTROYED);
    EXPECT_FALSE(victim->In_Radio_Contact());
    EXPECT_FALSE(friend_->In_Radio_Contact());
    EXPECT_EQ(victim->FireTarget, TARGET_NONE);
    // One kill is entered in several places: the killer's own count, the victim's house as a loss
    // and the killer's house under the victim's house.
    EXPECT_EQ(mine->KillCount, 1);
    EXPECT_EQ(Bad->UnitsLost, 1);
    EXPECT_EQ(Good->UnitsKilled[HOUSE_BADGUY], 1);
    EXPECT_EQ(Bad->WhoLastHurtMe, HOUSE_GOODGUY);

    // Soldiers count their own kills.
    const SoldierType rifle = Make_Type<SoldierType>("E1", 2);
    Soldier* soldier = Place<Soldier>(rifle, Good, Beside(0, 3));
    friend_->Log_Kill(soldier);
    // Log_Kill leaves the soldier's own count at 0 but still credits the house, which therefore
    // goes from 1 to 2.
    EXPECT_EQ(soldier->KillCount, 0);
    EXPECT_EQ(Good->UnitsKilled[HOUSE_BADGUY], 2);
}

TEST_F(TechnoTest, InternetGamesCountTheDestroyedType)
{
    GameType = 4;
    const VehicleType gun = Make_Type<VehicleType>("GUN", 0);
    // The last argument, 7, is the type number, and the same number picks the entry in the counter
    // below.
    Vehicle* victim = Place<Vehicle>(gun, Bad, HOME, 7);
    Vehicle* mine = Place<Vehicle>(gun, Good, Beside(1, 0));
    victim->Log_Kill(mine);
    ASSERT_NE(Good->Counters[House::KILLED_UNITS], nullptr);
    EXPECT_EQ(Good->Counters[House::KILLED_UNITS]->Value(7), 1u);
}

TEST_F(TechnoTest, KillCargoCreditsTheKiller)
{
    const VehicleType apc_type = Make_Type<VehicleType>("APC", 0, WEAPON_NONE, TechnoType::CARRIES_PASSENGERS);
    const SoldierType rifle = Make_Type<SoldierType>("E1", 2);
    Vehicle* apc = Place<Vehicle>(apc_type, Bad, HOME);
    Vehicle* mine = Place<Vehicle>(apc_type, Good, Beside(1, 0));
    // The passengers are created straight into the cargo and never stand on the map, so their
    // deaths have to be counted without it.
    for (int i = 0; i < 3; ++i) apc->Cargo.Attach(new Soldier(&rifle, Bad));
    apc->Kill_Cargo(mine);
    // The soldiers themselves are gone, not just unlinked from the cargo.
    EXPECT_EQ(Infantry.Count(), 0);
    EXPECT_EQ(apc->Cargo.How_Many(), 0);
    // Three losses for three passengers: the carrier itself is not counted.
    EXPECT_EQ(Bad->UnitsLost, 3);
    EXPECT_EQ(mine->KillCount, 3);
}

TEST_F(TechnoTest, TargetWorthCountsPassengersLateInTheCampaign)
{
    const VehicleType apc_type = Make_Type<VehicleType>("APC", 0, WEAPON_NONE, TechnoType::CARRIES_PASSENGERS, 0, 10);
    const SoldierType rifle = Make_Type<SoldierType>("E1", 2, WEAPON_NONE, 0, 0, 5);
    Vehicle* apc = Place<Vehicle>(apc_type, Bad, HOME);
    apc->Cargo.Attach(new Soldier(&rifle, Bad));
    // The 10 is the value given to the carrier's type above; the soldier's type is given 5 in the
    // same place.
    const int32_t own = 275 + 10;
    EXPECT_EQ(apc->Target_Worth(), own);
    BuildLevel = 9;
    EXPECT_EQ(apc->Target_Worth(), own + rifle.ThreatValue + 5);
    // The level goes back to 1 first, so that the passenger now counts because of the game type
    // and not because of the level.
    BuildLevel = 1;
    GameType = 1;
    EXPECT_EQ(apc->Target_Worth(), own + rifle.ThreatValue + 5);
}

// ---------------------------------------------------------------- help, value, docks

TEST_F(TechnoTest, CallForHelp)
{
    const VehicleType truck = Make_Type<VehicleType>("TRUCK", WEAPON_NONE);
    const VehicleType gun = Make_Type<VehicleType>("GUN", 0);
    Vehicle* victim = Place<Vehicle>(truck, Bad, HOME);
    Vehicle* worthless = Place<Vehicle>(truck, Good, Beside(1, 0));
    Vehicle* attacker = Place<Vehicle>(gun, Good, Beside(2, 0));
    // Nearer helpers rate higher.
    std::vector<Vehicle*> helpers;
    // The seven stand in the row below, at columns 19, 17, 15 and so on to 7, so a lower index
    // means a shorter way to the victim at column 20.
    for (int i = 0; i < 7; ++i) helpers.push_back(Place<Vehicle>(gun, Bad, Beside(-1 - 2 * i, 1)));
    // The sleeper stands right beside the attacker, so if it stays put that is due to its mission
    // and not to distance.
    Vehicle* sleeper = Place<Vehicle>(gun, Bad, Beside(2, 1));
    sleeper->Mission = MISSION_SLEEP;

    // Against an attacker worth nothing nobody is asked.
    victim->Call_For_Help(worthless);
    for (Vehicle* helper : helpers) EXPECT_EQ(helper->Current_Mission(), MISSION_NONE);
    // The attacker's timer stays expired when nobody was asked, so a refused call does not hold up
    // a later one.
    EXPECT_TRUE(worthless->HelpTimer.Expired());

    // Need twice the attacker's weight: the best come until they outweigh it.
    victim->Call_For_Help(attacker);
    std::vector<int> rescuing;
    for (int i = 0; i < 7; ++i) {
        if (helpers[i]->Current_Mission() == MISSION_RESCUE) {
            rescuing.push_back(i);
            EXPECT_EQ(helpers[i]->FireTarget, attacker->Target_Number());
        }
    }
    // All are of one type, so two helpers only equal twice the attacker's weight; the third
    // outweighs it, and the other four stay where they are.
    EXPECT_EQ(rescuing, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(sleeper->Current_Mission(), MISSION_SLEEP);
    // The wait is kept on the attacker, so it holds for whoever calls for help against it next.
    EXPECT_EQ(attacker->HelpTimer.Remaining(), 225);

    // While the attacker's timer runs, or for an armed victim, nothing more.
    victim->Call_For_Help(attacker);
    helpers[6]->Call_For_Help(attacker);
    EXPECT_EQ(helpers[3]->Current_Mission(), MISSION_NONE);
}

TEST_F(TechnoTest, RefundsAndSurvivors)
{
    const VehicleType tank = Make_Type<VehicleType>("TANK", 0, WEAPON_NONE, 0, 1000);
    const VehicleType truck = Make_Type<VehicleType>("TRUCK", WEAPON_NONE, WEAPON_NONE, 0, 600);
    Vehicle* mine = Place<Vehicle>(tank, Good, HOME);
    Vehicle* theirs = Place<Vehicle>(tank, Bad, Beside(1, 0));
    // The player's house gets half of the price of 1000 back, the computer's house the full price.
    EXPECT_EQ(mine->Refund_Value(), 500);
    EXPECT_EQ(theirs->Refund_Value(), 1000);

    EXPECT_EQ(mine->Survivor_Type(), 0);
    Vehicle* civilian = Place<Vehicle>(truck, Neutral, Beside(2, 0));
    Vehicle* cart = Place<Vehicle>(truck, Good, Beside(3, 0));
    std::set<int> civilians;
    std::set<int> carts;
    // The types are drawn at random, so 300 draws go into sets that keep each result once.
    // Civilians come from the whole range 7 to 15, while the player's unarmed truck gives 0, 7 or
    // 13.
    for (int i = 0; i < 300; ++i) {
        civilians.insert(civilian->Survivor_Type());
        carts.insert(cart->Survivor_Type());
    }
    EXPECT_EQ(civilians, (std::set<int>{7, 8, 9, 10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(carts, (std::set<int>{0, 7, 13}));

    // Only buildings mend; only when hurt.
    const StructureType plant = Make_Type<StructureType>("NUKE", WEAPON_NONE, WEAPON_NONE, TechnoType::REPAIRABLE);
    Structure* building = Place<Structure>(plant, Good, Beside(0, 3));
    EXPECT_FALSE(building->Repairable());
    building->Strength = 100;
    EXPECT_TRUE(building->Repairable());
    mine->Strength = 100;
    // The hurt tank still cannot be repaired; its type does not carry the REPAIRABLE flag that the
    // plant's has.
    EXPECT_FALSE(mine->Repairable());
}

TEST_F(TechnoTest, FindDockTakesTheNearestOrThePrimary)
{
    const VehicleType harvester = Make_Type<VehicleType>("HARV", WEAPON_NONE);
    const StructureType refinery = Make_Type<StructureType>("PROC", WEAPON_NONE);
    Vehicle* harv = Place<Vehicle>(harvester, Bad, HOME);
    EXPECT_EQ(harv->Find_Dock(7, false), nullptr);
    Structure* far = Place<Structure>(refinery, Bad, Beside(10, 0), 7);
    Structure* near = Place<Structure>(refinery, Bad, Beside(3, 0), 7);
    Structure* allied = Place<Structure>(refinery, Neutral, Beside(1, 0), 7);
    // A building of type 8 stands nearer than either of Bad's type 7 ones, so it would be taken if
    // the type were not checked.
    Structure* other = Place<Structure>(refinery, Bad, Beside(2, 0), 8);
    (void)other;
    // Not in the house's list of owned types yet.
    EXPECT_EQ(harv->Find_Dock(7, false), nullptr);
    // The search looks at the house's list of owned types before it goes through the buildings.
    // Placing one here does not enter it, so the bit is set by hand.
    Bad->Masks[House::KIND_BUILDING].Present |= House::Type_Bit(7);
    EXPECT_EQ(harv->Find_Dock(7, false), near);
    // Neutral joins Bad, and the search then takes its dock one cell away, but only because the
    // second argument lets allies in.
    Neutral->Join_Alliance(HOUSE_BADGUY);
    EXPECT_EQ(harv->Find_Dock(7, true), allied);
    // A primary one is taken over the best so far, however far it is.
    Structure* primary = Place<Structure>(refinery, Bad, Beside(12, 0), 7);
    primary->Flags |= TechnoObject::IS_LEADER;
    EXPECT_EQ(harv->Find_Dock(7, false), primary);
    // One busy talking to another answers no.
    Vehicle* other_harv = Place<Vehicle>(harvester, Bad, Beside(0, 5));
    // The primary dock is now in contact with another harvester, so the search passes it over and
    // falls back to the nearest free one, three cells away.
    ASSERT_EQ(other_harv->Send_Radio(RADIO_HELLO, primary), RADIO_ROGER);
    EXPECT_EQ(harv->Find_Dock(7, false), near);
    (void)far;
}

TEST_F(TechnoTest, NearbyClearCellStaysInsideTheMap)
{
    const VehicleType truck = Make_Type<VehicleType>("TRUCK", WEAPON_NONE);
    // A map as wide as the grid: a ring past the row's end must not wrap.
    MapScreen.Set_Map_Area(0, 0, 64, 64);
    Vehicle* edge = Place<Vehicle>(truck, Good, XY_Cell(63, 10));
    EXPECT_EQ(edge->Nearby_Clear_Cell(), XY_Cell(62, 10));

    // The area's right edge at column 40.
    MapScreen.Set_Map_Area(1, 1, 40, 40);
    Vehicle* inner = Place<Vehicle>(truck, Good, XY_Cell(40, 10));
    EXPECT_EQ(inner->Nearby_Clear_Cell(), XY_Cell(39, 10));

    // Nothing clear within 31 rings: 0; one clear cell in ring 31 is found.
    MapScreen.Set_Map_Area(0, 0, 64, 64);
    // Terrain on every cell blocks the whole grid, so that the single cells cleared below are the
    // only possible answers.
    for (int cell = 0; cell < MAP_CELL_TOTAL; ++cell) MapScreen[cell].OccupyFlags |= OCCUPY_TERRAIN;
    Vehicle* lonely = Place<Vehicle>(truck, Good, XY_Cell(0, 0));
    EXPECT_EQ(lonely->Nearby_Clear_Cell(), 0);
    // Column 32 is 32 rings away from the corner, one more than the search covers.
    MapScreen[XY_Cell(32, 0)].OccupyFlags = 0;
    EXPECT_EQ(lonely->Nearby_Clear_Cell(), 0);
    // The ring is the larger of the two distances, so (31, 5) lies in ring 31, the last one
    // searched.
    MapScreen[XY_Cell(31, 5)].OccupyFlags = 0;
    EXPECT_EQ(lonely->Nearby_Clear_Cell(), XY_Cell(31, 5));
}

// ---------------------------------------------------------------- drawing

class HealthBarTest : public TechnoTest {
protected:
    // The page is filled with 0x55, a value the tests read as untouched background. The old page
    // and window are kept, because both are global and outlive the test.
    void SetUp() override
    {
        TechnoTest::SetUp();
        Page = std::make_unique<DrawBuffer>(64, 64, nullptr, 0);
        Page->Clear(0x55);
        Old = Select_Drawing_Page(Page.get());
        // The tactical window over the whole page, whatever the screen left.
        OldWindow = WindowList[2];
        Set_Window_Rect(2, 0, 0, 64, 64);
    }
    // Undoes SetUp in reverse. The old page is selected before this one is freed, so the drawing
    // code never holds a pointer to a page that is gone.
    void TearDown() override
    {
        WindowList[2] = OldWindow;
        Select_Drawing_Page(Old);
        Page.reset();
        TechnoTest::TearDown();
    }
    int Pixel(int x, int y) { return Page->Get_Pixel(x, y); }

    std::unique_ptr<DrawBuffer> Page;
    ViewPort* Old = nullptr;
    TextWindow OldWindow{};
};

TEST_F(HealthBarTest, BarAndSelectionMarks)
{
    const VehicleType tank = Make_Type<VehicleType>("TANK", 0);  // 20 x 16 pixels
    Vehicle* mine = Place<Vehicle>(tank, Good, HOME);
    mine->Strength = 128;
    // Centred at (32, 32), the 20 x 16 vehicle covers columns 22 to 41 and rows 24 to 39; the
    // positions below follow from that.
    mine->Draw_At(32, 32, 2);
    EXPECT_EQ(Pixel(22, 24), 0x55);  // unselected: nothing

    ASSERT_TRUE(mine->Select());
    mine->Draw_At(32, 32, 2);
    // The outline from (22, 24) to (41, 27).
    for (int x = 22; x <= 41; ++x) {
        EXPECT_EQ(Pixel(x, 24), 12) << x;
        EXPECT_EQ(Pixel(x, 27), 12) << x;
    }
    EXPECT_EQ(Pixel(22, 25), 12);
    EXPECT_EQ(Pixel(41, 26), 12);
    // Half strength fills 9 of 18 in the healthy colour; the rest is shaded.
    for (int x = 23; x <= 31; ++x) {
        EXPECT_EQ(Pixel(x, 25), 4) << x;
        EXPECT_EQ(Pixel(x, 26), 4) << x;
    }
    // The empty part is not painted in a fixed colour but darkens what lies under it, so the
    // expected value comes from the background.
    EXPECT_EQ(Pixel(32, 25), ShadeTable[0x55]);
    EXPECT_EQ(Pixel(40, 26), ShadeTable[0x55]);
    // Corner marks four pixels lower for the bar: 4 across, 3 down.
    EXPECT_EQ(Pixel(22, 28), 15);
    EXPECT_EQ(Pixel(25, 28), 15);
    EXPECT_EQ(Pixel(26, 28), 0x55);
    EXPECT_EQ(Pixel(22, 30), 15);
    EXPECT_EQ(Pixel(22, 31), 0x55);
    // The bottom row is 39 + 4 = 43, and the marks in this corner run inwards: columns 38 to 41
    // and rows 41 to 43.
    EXPECT_EQ(Pixel(41, 43), 15);
    EXPECT_EQ(Pixel(38, 43), 15);
    EXPECT_EQ(Pixel(41, 41), 15);
    EXPECT_EQ(Pixel(41, 40), 0x55);

    // The length is rounded: 127 gives 8.9 and so 9, while 63 gives 4.4 and so 4. Strength 1 would
    // round to nothing but still shows one column. The colour changes between 63 and 62 though the
    // length does not.
    struct Case {
        int Strength;
        int Length;
        int Colour;
    } cases[] = {{127, 9, 4}, {63, 4, 5}, {62, 4, 8}, {1, 1, 8}, {256, 18, 4}};
    for (const Case& c : cases) {
        // The shaded part is made from the pixels beneath it, so without a fresh page it would
        // darken the bar drawn before.
        Page->Clear(0x55);
        mine->Strength = int16_t(c.Strength);
        mine->Draw_At(32, 32, 2);
        EXPECT_EQ(Pixel(23 + c.Length - 1, 25), c.Colour) << c.Strength;
        // A full bar has no empty column to check: 23 + 18 = 41 is already the outline.
        if (c.Length < 18) {
            EXPECT_EQ(Pixel(23 + c.Length, 25), ShadeTable[0x55]) << c.Strength;
        }
    }
}

TEST_F(HealthBarTest, EnemiesShowNoBarUnlessAsked)
{
    const VehicleType tank = Make_Type<VehicleType>("TANK", 0);
    Vehicle* enemy = Place<Vehicle>(tank, Bad, HOME);
    // Without this flag the player could not select the enemy vehicle.
    enemy->Flags |= TechnoObject::IS_DISCOVERED_BY_PLAYER;
    ASSERT_TRUE(enemy->Select());
    enemy->Draw_At(32, 32, 2);
    EXPECT_EQ(Pixel(30, 24), 0x55);
    // With no bar above them the corner marks are not moved down and start at row 24.
    EXPECT_EQ(Pixel(22, 24), 15);  // marks where the bar would be
    SpecialFlags = 0x01;
    // With this flag set the outline of the bar appears for an enemy too.
    enemy->Draw_At(32, 32, 2);
    EXPECT_EQ(Pixel(30, 24), 12);
}

// A page with window 2 over it and shapes drawn for real: each frame of
// the test shape is one colour, 100 + its number.
class ShapePageTest : public HealthBarTest {
protected:
    // The base fixture must come first, since it makes the page. The window saved here is the one
    // the base has already set, and the member is separate from the base's member of the same
    // name.
    void SetUp() override
    {
        HealthBarTest::SetUp();
        OldWindow = WindowList[2];
        Set_Window_Rect(2, 0, 0, 64, 64);
        Set_Shape_Buffer(Work, int32_t(sizeof Work));
    }
    // The shapes are forgotten while their files still exist, since they are known by address, and
    // the work buffer is withdrawn before it goes away with the fixture. The base then puts back
    // the window from before the test.
    void TearDown() override
    {
        for (const std::vector<uint8_t>& file : Files) Forget_Shapes_In(file.data(), int64_t(file.size()));
        Set_Shape_Buffer(nullptr, 0);
        WindowList[2] = OldWindow;
        HealthBarTest::TearDown();
    }
    // Frames of one colour each; the shadow colour at (4, 4) where asked.
    const void* Solid_Shape(int width, int height, int frames, bool shadow = false)
    {
        ShapeFileSource source;
        source.Width = uint16_t(width);
        source.Height = uint16_t(height);
        for (int frame = 0; frame < frames; ++frame) {
            std::vector<uint8_t> pixels(size_t(width * height), uint8_t(100 + frame));
            // With a width of 16 this is index 68. The shape has to be at least 5 pixels each way
            // for the pixel to exist.
            if (shadow) pixels[size_t(4 * width + 4)] = 4;
            source.Frames.push_back(std::move(pixels));
        }
        std::vector<uint8_t>& file = Files.emplace_back();
        std::string error;
        EXPECT_TRUE(Make_Shape_File(source, file, error)) << error;
        Register_Shape(file.data(), int32_t(file.size()));
        return file.data();
    }

    std::vector<std::vector<uint8_t>> Files;
    TextWindow OldWindow{};
    uint8_t Work[4096];
};

TEST_F(ShapePageTest, DrawCloakedPassesByGrade)
{
    const VehicleType stealth = Make_Type<VehicleType>("STNK", 0);
    Vehicle* tank = Place<Vehicle>(stealth, Bad, HOME);
    const void* shape = Solid_Shape(16, 16, 4, true);
    // Stripes, so that a shimmered pixel shows the background it was moved from.
    auto stripe = [](int x) { return 32 + x % 8; };
    auto is_stripe = [](int colour) { return colour >= 32 && colour < 40; };
    // Frame 3 centred at (32, 32): columns and rows 24..39.
    const int inside = 30, shadow = 28, right = 39;
    enum Look { PLAIN, SHIMMERED, SILHOUETTE, SEE_THROUGH, NOTHING };
    // The vehicle is Bad's, so the cap for the player's own objects does not apply and the stages
    // give grades 0 to 5. Grades 2 and 3 share the silhouette.
    const struct Case {
        uint8_t State;
        uint16_t Stage;
        Look Seen;
    } cases[] = {
        {CLOAK_UNCLOAKED, 0, PLAIN},      {CLOAK_CLOAKING, 9, SHIMMERED},   {CLOAK_CLOAKING, 10, SILHOUETTE},
        {CLOAK_CLOAKING, 19, SILHOUETTE}, {CLOAK_CLOAKING, 29, SEE_THROUGH}, {CLOAK_CLOAKED, 0, NOTHING},
    };
    for (const Case& c : cases) {
        // The stripes are drawn again for every case, because drawing a cloaked object moves
        // pixels that are already on the page.
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) Page->Put_Pixel(x, y, stripe(x));
        }
        tank->CloakState = c.State;
        tank->CloakStage.Stage = c.Stage;
        tank->Draw_Cloaked(shape, 3, 32, 32, 2);
        const int at = Pixel(inside, inside), edge = Pixel(right, inside), dark = Pixel(shadow, shadow);
        SCOPED_TRACE(testing::Message() << int(c.State) << "/" << c.Stage);
        switch (c.Seen) {
        case PLAIN:
            // Through the unit tables: the shadow colour darkens what is under it.
            EXPECT_EQ(at, 103);
            EXPECT_EQ(edge, 103);
            // The shadow pixel lies at 24 + 4 = 28, where the stripe is 32 + 28 % 8 = 36, so the
            // entry looked up is 256 + 36 = 292.
            EXPECT_EQ(dark, UnitsTable[size_t(256 + stripe(shadow))]);
            break;
        case SHIMMERED:
            // The body, then a shimmer over it that pulls the background in at its edge.
            EXPECT_EQ(at, 103);
            EXPECT_EQ(dark, 103);
            EXPECT_TRUE(is_stripe(edge)) << edge;
            break;
        case SILHOUETTE:
            EXPECT_EQ(at, 0);
            EXPECT_TRUE(is_stripe(edge)) << edge;
            break;
        case SEE_THROUGH:
            // At column 30 the stripe would be 38. Another stripe colour shows that the background
            // is still there but was taken from a different column.
            EXPECT_TRUE(is_stripe(at) && at != stripe(inside)) << at;
            break;
        case NOTHING:
            EXPECT_EQ(at, stripe(inside));
            EXPECT_EQ(edge, stripe(right));
            break;
        }
    }
}

TEST_F(ShapePageTest, CargoPips)
{
    // The shape's colours are 100 plus the frame number, so taking 100 off a pixel tells which pip
    // was drawn.
    PipShapes = Solid_Shape(2, 2, 8);
    VehicleType apc_type = Make_Type<VehicleType>("APC", 0, WEAPON_NONE, TechnoType::CARRIES_PASSENGERS);
    apc_type.Pips = 5;
    const SoldierType rifle = Make_Type<SoldierType>("E1", 2);
    const SoldierType medic = Make_Type<SoldierType>("E5", WEAPON_NONE);
    Vehicle* apc = Place<Vehicle>(apc_type, Good, HOME);
    Soldier* first = new Soldier(&rifle, Good);
    Soldier* second = new Soldier(&medic, Good);
    Give_Class(second, 5);
    apc->Cargo.Attach(first);
    apc->Cargo.Attach(second);
    apc->Flags |= TechnoObject::IS_LEADER;
    apc->Draw_Cargo_Pips(10, 20, 2);
    // One pip a slot three pixels apart from its corner, then the leader's mark.
    std::vector<int> frames;
    for (int slot = 0; slot < 5; ++slot) frames.push_back(Pixel(10 + slot * 3, 20) - 100);
    frames.push_back(Pixel(8, 17) - 100);
    // The two passengers fill the first two slots with frames 5 and 1, the three free slots show
    // frame 0, and the leader's mark is frame 2.
    EXPECT_EQ(frames, (std::vector<int>{5, 1, 0, 0, 0, 2}));
    // The pixels just outside stay background, which shows that (10, 20) and (8, 17) are the
    // corners of the pips and not their centres.
    EXPECT_EQ(Pixel(9, 20), 0x55);
    EXPECT_EQ(Pixel(7, 17), 0x55);
    EXPECT_EQ(Pixel(8, 16), 0x55);
    // The shape's bytes are freed after the test, so the global pointer must not outlive them.
    PipShapes = nullptr;
}
