// Techno objects' fighting: reach, readiness, target orders, firing and the
// target search.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/code/world/techno_fixture.h"

using namespace technotest;

namespace {

// Far enough inside the playable area of 1 to 62 that the offsets used here, up to ten cells, stay
// on it.
const CellIndex HOME = XY_Cell(20, 20);
// Positive dx is east and positive dy is south. A cell is 256 leptons wide, so Beside(2, 0) is 512
// away.
CellIndex Beside(int dx, int dy) { return XY_Cell(20 + dx, 20 + dy); }

}  // namespace

TEST_F(TechnoTest, ReachAndTheBuildingBonus)
{
    const VehicleType gun = Make_Type<VehicleType>("GUN", 2, 21);  // 448 leptons; 1920, doubled alone
    const VehicleType target_type = Make_Type<VehicleType>("TRUCK", WEAPON_NONE);
    const StructureType hut = Make_Type<StructureType>("HUT", WEAPON_NONE);
    Vehicle* shooter = Place<Vehicle>(gun, Good, HOME);
    Vehicle* truck = Place<Vehicle>(target_type, Bad, Beside(2, 0));
    Structure* house = Place<Structure>(hut, Bad, Beside(0, 2));

    EXPECT_EQ(shooter->Reach(0), 448);
    EXPECT_EQ(shooter->Reach(1), 3840);
    // A game type other than 0 takes the doubling away: 3840 falls back to the weapon's own 1920.
    GameType = 1;
    EXPECT_EQ(shooter->Reach(1), 1920);
    GameType = 0;

    // 512 leptons away: out of a 448 reach, but a 1 x 1 building is 128 nearer.
    EXPECT_FALSE(shooter->Within_Reach(truck->Target_Number(), 0));
    // 512 - 128 = 384, which is inside 448.
    EXPECT_TRUE(shooter->Within_Reach(house->Target_Number(), 0));
    // The overload that takes an object must agree with the one that takes a target number, bonus
    // included.
    EXPECT_FALSE(shooter->Within_Reach(static_cast<const GameObject*>(truck), 0));
    EXPECT_TRUE(shooter->Within_Reach(static_cast<const GameObject*>(house), 0));
    EXPECT_TRUE(shooter->Within_Reach(truck->Target_Number(), 1));
    EXPECT_FALSE(shooter->Within_Reach(TARGET_NONE, 1));

    // Never seen inside the map area: nothing is in reach.
    shooter->Flags &= ~uint32_t(TechnoObject::IS_LOCATED);
    // This house was in reach a moment ago, so the cleared flag alone makes the difference.
    EXPECT_FALSE(shooter->Within_Reach(house->Target_Number(), 0));
    EXPECT_FALSE(shooter->Within_Reach(Cell_Coord(HOME), 0));

    EXPECT_EQ(shooter->Threat_Radius(-1), -1);
    EXPECT_EQ(shooter->Threat_Radius(0), 0);
    // 2560 leptons are ten cells, less than the secondary's 3840, so the radius is not simply the
    // longest reach.
    EXPECT_EQ(shooter->Threat_Radius(1), 2560);
}

TEST_F(TechnoTest, FireReadinessInOrder)
{
    const VehicleType gun = Make_Type<VehicleType>("GUN", 0);
    const VehicleType truck_type = Make_Type<VehicleType>("TRUCK", WEAPON_NONE);
    const PlaneType plane_type = Make_Type<PlaneType>("PLANE", WEAPON_NONE);
    Vehicle* shooter = Place<Vehicle>(gun, Good, HOME);
    Vehicle* near = Place<Vehicle>(truck_type, Bad, Beside(2, 0));
    Vehicle* far = Place<Vehicle>(truck_type, Bad, Beside(10, 0));
    Plane* plane = Place<Plane>(plane_type, Bad, Beside(0, 2));
    // Off the ground, the plane can be hit only by a weapon that reaches aircraft, which weapon 0
    // does not.
    plane->Altitude = 256;
    const Target target = near->Target_Number();

    EXPECT_EQ(shooter->Fire_Readiness(target, 0), FIRE_OK);
    EXPECT_EQ(shooter->Fire_Readiness(TARGET_NONE, 0), FIRE_ILLEGAL);
    EXPECT_EQ(shooter->Fire_Readiness(target, 1), FIRE_CANT);
    EXPECT_EQ(shooter->Fire_Readiness(plane->Target_Number(), 0), FIRE_CANT);
    // Weapon 13's rocket reaches aircraft.
    const VehicleType launcher = Make_Type<VehicleType>("ROCKETS", 13);
    Vehicle* rockets = Place<Vehicle>(launcher, Good, Beside(1, 2));
    // Asks only that the aircraft rule no longer refuses the shot. Another rule may still hold it
    // back, so FIRE_OK is not demanded.
    EXPECT_NE(rockets->Fire_Readiness(plane->Target_Number(), 0), FIRE_CANT);
    EXPECT_EQ(shooter->Fire_Readiness(far->Target_Number(), 0), FIRE_RANGE);

    // Each rule hides the ones after it.
    shooter->Ammo = 0;
    // Causes are piled up one at a time to read off their order: cannot, rearm, range, ammo, and
    // the firer's own cloak last. Here the near target shows the empty magazine, while the far one
    // below still answers range.
    EXPECT_EQ(shooter->Fire_Readiness(target, 0), FIRE_AMMO);
    EXPECT_EQ(shooter->Fire_Readiness(far->Target_Number(), 0), FIRE_RANGE);
    shooter->ReloadCount = 4;
    EXPECT_EQ(shooter->Fire_Readiness(far->Target_Number(), 0), FIRE_REARM);
    // A cloaked target outranks the reload still running on the shooter, so the answer turns from
    // rearm to cannot.
    near->CloakState = CLOAK_CLOAKED;
    EXPECT_EQ(shooter->Fire_Readiness(target, 0), FIRE_CANT);
    near->CloakState = CLOAK_UNCLOAKED;
    shooter->ReloadCount = 0;
    // Ammo and reload must both be put right first, or they would hide the cloak rule tested next.
    shooter->Ammo = 3;
    shooter->CloakState = CLOAK_CLOAKING;
    EXPECT_EQ(shooter->Fire_Readiness(target, 0), FIRE_CLOAKED);
    shooter->Ammo = 0;
    EXPECT_EQ(shooter->Fire_Readiness(target, 0), FIRE_AMMO);
}

TEST_F(TechnoTest, OrderTarget)
{
    const VehicleType gun = Make_Type<VehicleType>("GUN", 0);
    Vehicle* shooter = Place<Vehicle>(gun, Good, HOME);
    Vehicle* enemy = Place<Vehicle>(gun, Bad, Beside(1, 0));

    shooter->Order_Target(shooter->Target_Number());
    // An object told to attack itself aims at the cell it stands in instead.
    EXPECT_EQ(shooter->FireTarget, As_Target(HOME));
    shooter->Order_Target(enemy->Target_Number());
    EXPECT_EQ(shooter->FireTarget, enemy->Target_Number());
    shooter->Order_Target(TARGET_NONE);
    EXPECT_EQ(shooter->FireTarget, TARGET_NONE);

    enemy->Strength = 0;
    shooter->Order_Target(enemy->Target_Number());
    EXPECT_EQ(shooter->FireTarget, TARGET_NONE);
    // Strength is restored so that the next refusal comes from the empty slot and not from a dead
    // target.
    enemy->Strength = 10;
    // The number is read before the delete, since the object cannot be asked for it afterwards.
    const Target gone = enemy->Target_Number();
    delete enemy;
    shooter->Order_Target(gone);
    EXPECT_EQ(shooter->FireTarget, TARGET_NONE);
    // An empty slot further on, too.
    shooter->Order_Target(Build_Target(TargetKind::Vehicle, 200));
    EXPECT_EQ(shooter->FireTarget, TARGET_NONE);
    // A cell is accepted with nothing standing in it; the checks for strength and presence concern
    // objects only.
    shooter->Order_Target(As_Target(Beside(3, 3)));
    EXPECT_EQ(shooter->FireTarget, As_Target(Beside(3, 3)));
}

TEST_F(TechnoTest, ShotsInPairsAndSingly)
{
    const VehicleType twice = Make_Type<VehicleType>("TWICE", 0, WEAPON_NONE, TechnoType::FIRES_TWICE);
    const VehicleType once = Make_Type<VehicleType>("ONCE", 0);
    Vehicle* pair = Place<Vehicle>(twice, Good, HOME);
    // The fixture marks types without FIRES_TWICE as being on their second shot, which is why this
    // one waits the long gap after each round.
    Vehicle* single = Place<Vehicle>(once, Good, Beside(0, 1));
    Vehicle* enemy = Place<Vehicle>(once, Bad, Beside(3, 0));
    std::vector<int> pair_gaps;
    std::vector<int> single_gaps;
    for (int shot = 0; shot < 4; ++shot) {
        ASSERT_NE(pair->Shoot_At(enemy->Target_Number(), 0), nullptr);
        pair_gaps.push_back(pair->ReloadCount);
        ASSERT_NE(single->Shoot_At(enemy->Target_Number(), 0), nullptr);
        single_gaps.push_back(single->ReloadCount);
        // Count the reload off frame by frame.
        while (pair->ReloadCount || single->ReloadCount) {
            // Both are updated until both reach 0. The loop ends only because Frame_Update lowers
            // the count, and it must leave alone the one that finished first.
            pair->Frame_Update();
            single->Frame_Update();
        }
        while (Bullets.Count() > 0) delete Bullets[0];
    }
    // Two shots cost the pair 9 + 43 = 52 frames, against 2 * 43 = 86 for the single firer.
    EXPECT_EQ(pair_gaps, (std::vector<int>{9, 43, 9, 43}));
    EXPECT_EQ(single_gaps, (std::vector<int>{43, 43, 43, 43}));
}

TEST_F(TechnoTest, ShootAtLaunchesAProjectile)
{
    // Weapon 1 shows the eight-way flash 50; weapon 4's rocket leaves along
    // the firer's facing, without recoil or flash.
    const VehicleType gun = Make_Type<VehicleType>("GUN", 1, 4, 0, 0, 0, 3);
    Vehicle* shooter = Place<Vehicle>(gun, Good, HOME);
    Vehicle* enemy = Place<Vehicle>(gun, Bad, Beside(2, 0));
    // Facings divide the circle into 256 steps, so 64 is east, straight at the enemy. The flash
    // index follows from it: 64 / 32 = 2.
    shooter->BodyFacing.Current = 64;
    Bullet* bullet = shooter->Shoot_At(enemy->Target_Number(), 0);
    ASSERT_NE(bullet, nullptr);
    EXPECT_EQ(Bullets.Count(), 1);
    EXPECT_EQ(bullet->Class, BulletType::Type_Record(16));
    EXPECT_EQ(bullet->Strength, 25);
    EXPECT_EQ(bullet->Payback, shooter);
    EXPECT_EQ(bullet->TarCom, enemy->Target_Number());
    EXPECT_EQ(bullet->BulletFlags & Bullet::IS_INACCURATE, 0);
    EXPECT_EQ(shooter->Ammo, 2);
    EXPECT_TRUE(shooter->Flags & TechnoObject::IS_IN_RECOIL);
    // The eastward flash of the eight, on the firer.
    ASSERT_EQ(Anims.Count(), 1);
    EXPECT_EQ(Anims[0]->Class->Id, 50 + 2);
    EXPECT_EQ(Anims[0]->Object, shooter);

    // Cleared so that a flag left by the first shot cannot be mistaken for recoil from the rocket.
    shooter->Flags &= ~uint32_t(TechnoObject::IS_IN_RECOIL);
    // Deliberately not the enemy's direction, which is 64, so a rocket near 100 must have taken
    // its heading from the firer.
    shooter->BodyFacing.Current = 100;
    SpecialFlags = 0x20;
    // The first shot, with neither this flag nor the special bit set, was accurate. With both set
    // the rocket has to be inaccurate.
    shooter->FootFlags |= FootObject::FOOT_MOVING;
    // Facings wrap at 256, so the difference is read as a signed byte below: 96 against 100 is -4,
    // not 252. Up to 8 steps of scatter either way are allowed.
    Bullet* rocket = shooter->Shoot_At(enemy->Target_Number(), 1);
    ASSERT_NE(rocket, nullptr);
    // Along the firer's facing, turned only by the moving firer's scatter.
    EXPECT_LE(std::abs(int(int8_t(uint8_t(rocket->PrimaryFacing.Current - 100)))), 8);
    EXPECT_NE(rocket->BulletFlags & Bullet::IS_INACCURATE, 0);
    EXPECT_FALSE(shooter->Flags & TechnoObject::IS_IN_RECOIL);
    EXPECT_EQ(Anims.Count(), 1);

    // Nothing is fired at nothing, nor without a projectile.
    EXPECT_EQ(shooter->Shoot_At(TARGET_NONE, 0), nullptr);
    const VehicleType unarmed = Make_Type<VehicleType>("TRUCK", WEAPON_NONE);
    Vehicle* truck = Place<Vehicle>(unarmed, Good, Beside(0, 1));
    EXPECT_EQ(truck->Shoot_At(enemy->Target_Number(), 0), nullptr);
    // The two refused shots left no projectile behind in the heap.
    EXPECT_EQ(Bullets.Count(), 2);
}

TEST_F(TechnoTest, AFullHeapFiresNothingAndAFailedPlacementStillCounts)
{
    const VehicleType gun = Make_Type<VehicleType>("GUN", 0, WEAPON_NONE, 0, 0, 0, 5);
    Vehicle* shooter = Place<Vehicle>(gun, Bad, HOME);  // the enemy, unseen
    Vehicle* target = Place<Vehicle>(gun, Good, Beside(2, 0));
    // Fillers occupy each free slot, so Shoot_At cannot get one for its own projectile.
    std::vector<TestBullet*> filler;
    while (void* slot = Take_Object_Slot(Bullets)) filler.push_back(::new (slot) TestBullet());

    EXPECT_EQ(shooter->Shoot_At(target->Target_Number(), 0), nullptr);
    // A shot that finds no slot costs nothing: no reload, no ammunition, no recoil, and the
    // firer's cell stays dark.
    EXPECT_EQ(shooter->ReloadCount, 0);
    EXPECT_EQ(shooter->Ammo, 5);
    EXPECT_FALSE(shooter->Flags & TechnoObject::IS_IN_RECOIL);
    EXPECT_FALSE(MapScreen[HOME].Flags & CELL_MAPPED);

    // Frees exactly one slot, so the next shot gets its projectile and fails later, at the
    // placement.
    delete filler.back();
    filler.pop_back();
    const int32_t before = Bullets.Count();
    // Out of play a projectile is never placed.
    GameActive = 0;
    EXPECT_EQ(shooter->Shoot_At(target->Target_Number(), 0), nullptr);
    GameActive = 1;
    // The projectile that could not be placed has given its slot back, although the caller
    // received null.
    EXPECT_EQ(Bullets.Count(), before);
    // Unlike the full heap, a failed placement comes after the firer has paid: 43 frames of reload
    // and one round of the five.
    EXPECT_EQ(shooter->ReloadCount, 43);
    EXPECT_EQ(shooter->Ammo, 4);
    EXPECT_TRUE(shooter->Flags & TechnoObject::IS_IN_RECOIL);
    // The shot gives the firer away.
    EXPECT_TRUE(MapScreen[HOME].Flags & CELL_MAPPED);
    // The reveal covers cells around the firer, not just the one it stands in.
    EXPECT_TRUE(MapScreen[Beside(1, 1)].Flags & CELL_MAPPED);
}

TEST_F(TechnoTest, ANetworkShotRevealsOnlyWhenItAimsAtThePlayer)
{
    GameType = 1;
    const VehicleType gun = Make_Type<VehicleType>("GUN", 0);
    Vehicle* shooter = Place<Vehicle>(gun, Bad, HOME);
    Vehicle* other = Place<Vehicle>(gun, Neutral, Beside(2, 0));
    Vehicle* mine = Place<Vehicle>(gun, Good, Beside(-2, 0));
    // A shot between two other houses succeeds but shows the player nothing.
    ASSERT_NE(shooter->Shoot_At(other->Target_Number(), 0), nullptr);
    EXPECT_FALSE(MapScreen[HOME].Flags & CELL_MAPPED);
    // Fired at once, with no wait for the reload: Shoot_At does not enforce readiness, so callers
    // have to ask Fire_Readiness themselves.
    ASSERT_NE(shooter->Shoot_At(mine->Target_Number(), 0), nullptr);
    EXPECT_TRUE(MapScreen[HOME].Flags & CELL_MAPPED);
}

// ---------------------------------------------------------------- target search

class ThreatTest : public TechnoTest {
protected:
    // The base set-up runs first, because the heaps, map and houses must exist before a test
    // places anything.
    void SetUp() override
    {
        TechnoTest::SetUp();
        Hunter = Make_Type<VehicleType>("HUNTER", 1);  // reach 1024: an area of 8 cells
        // An enemy's value is its type's points plus its kills. With 1 point here, Enemy(2, 0,
        // 639) is worth 640.
        Prey = Make_Type<VehicleType>("PREY", WEAPON_NONE, WEAPON_NONE, 0, 0, 1);
    }
    // Without the discovered flag the enemy counts as hidden from the player, so a test of the
    // shroud passes false for seen.
    Vehicle* Enemy(int dx, int dy, int kills, bool seen = true)
    {
        Vehicle* enemy = Place<Vehicle>(Prey, Bad, Beside(dx, dy));
        enemy->KillCount = uint16_t(kills);
        if (seen) enemy->Flags |= TechnoObject::IS_DISCOVERED_BY_PLAYER;
        return enemy;
    }

    // Placeholder values for both types; SetUp replaces them before a test body reads them.
    VehicleType Hunter = Make_Type<VehicleType>("X", 0);
    VehicleType Prey = Make_Type<VehicleType>("X", 0);
};

TEST_F(ThreatTest, AreaSearchStopsAtAQuarterOrHalfTheRadius)
{
    Vehicle* hunter = Place<Vehicle>(Hunter, Good, HOME);
    const uint16_t threat = THREAT_AREA | THREAT_VEHICLES;
    // Values are divided by the distance in eighths of the 2048 leptons.
    Vehicle* ring2 = Enemy(2, 0, 639);    // 640 / 64 = 10
    Vehicle* ring3 = Enemy(0, -3, 9599);  // 9600 / 96 = 100
    // Anything found by ring 2, a quarter of the eight, ends the search. So ring2 wins with 10,
    // although ring3 would have scored 100.
    EXPECT_EQ(hunter->Pick_Best_Threat(threat), ring2->Target_Number());

    // Leaves the map without being deleted, so the search can no longer find it.
    ring2->Lift_Off_Map();
    Vehicle* ring4 = Enemy(-4, 4, 25599);  // 25600 / 128 = 200
    Vehicle* ring5 = Enemy(5, 0, 65000);   // never reached
    // With nothing by ring 2 the search goes on to ring 4, half the radius, and takes the best so
    // far: 200 against 100. Ring 5 would have scored 65001 / 160, about 406, but is not looked at.
    EXPECT_EQ(hunter->Pick_Best_Threat(threat), ring4->Target_Number());
    ring4->Lift_Off_Map();
    EXPECT_EQ(hunter->Pick_Best_Threat(threat), ring3->Target_Number());
    ring3->Lift_Off_Map();
    // The halfway stop applies only when something was found, so with rings 1 to 4 empty the
    // search carries on outward.
    EXPECT_EQ(hunter->Pick_Best_Threat(threat), ring5->Target_Number());

    // Friends are never candidates.
    ring5->House = Good;
    EXPECT_EQ(hunter->Pick_Best_Threat(threat), TARGET_NONE);
    // Nor kinds the threat does not name.
    ring5->House = Bad;
    EXPECT_EQ(hunter->Pick_Best_Threat(THREAT_AREA | THREAT_INFANTRY), TARGET_NONE);
}

TEST_F(ThreatTest, RangeSearchNeedsAWeaponThatReaches)
{
    const VehicleType shortgun = Make_Type<VehicleType>("SHORT", 3, 2);  // 512 and 448: three rings
    Vehicle* hunter = Place<Vehicle>(shortgun, Good, HOME);
    const uint16_t threat = THREAT_RANGE | THREAT_VEHICLES;
    // Distance is the longer side plus half the shorter: 512 + 256 / 2 = 640. The cell lies within
    // the rings searched, yet beyond both weapons.
    Vehicle* corner = Enemy(2, 1, 50);  // 640 leptons: out of reach
    EXPECT_EQ(hunter->Pick_Best_Threat(threat), TARGET_NONE);
    Vehicle* straight = Enemy(0, 2, 10);  // 512: within the primary's reach
    EXPECT_EQ(hunter->Pick_Best_Threat(threat), straight->Target_Number());

    // Acquiring keeps a target in reach and drops one that is not; this
    // layer's own search names no kinds (the movers' and buildings' do).
    hunter->Order_Target(straight->Target_Number());
    EXPECT_TRUE(hunter->Acquire_Nearby_Target(threat));
    EXPECT_EQ(hunter->FireTarget, straight->Target_Number());
    hunter->Order_Target(corner->Target_Number());
    // The area threat tolerates a target at 640 leptons, while the range threat below holds it to
    // the weapons' reach and drops it.
    EXPECT_TRUE(hunter->Acquire_Nearby_Target(THREAT_AREA));
    EXPECT_EQ(hunter->FireTarget, corner->Target_Number());
    EXPECT_FALSE(hunter->Acquire_Nearby_Target(THREAT_RANGE));
    // The straight target still stands in reach, but a threat that names no kinds finds no
    // replacement.
    EXPECT_EQ(hunter->FireTarget, TARGET_NONE);
}

TEST_F(ThreatTest, TheShroudHidesAllButAircraft)
{
    Vehicle* hunter = Place<Vehicle>(Hunter, Good, HOME);
    Vehicle* hidden = Enemy(1, 0, 100, false);
    EXPECT_EQ(hunter->Pick_Best_Threat(THREAT_AREA | THREAT_VEHICLES), TARGET_NONE);
    // Repeated without the area bit, because the search through the whole layer has to respect the
    // shroud as well.
    EXPECT_EQ(hunter->Pick_Best_Threat(THREAT_VEHICLES), TARGET_NONE);
    const PlaneType plane_type = Make_Type<PlaneType>("PLANE", WEAPON_NONE, WEAPON_NONE, 0, 0, 5);
    Plane* plane = Place<Plane>(plane_type, Bad, Beside(2, 2));
    // The test never marks the plane as discovered, yet both kinds of search find it.
    EXPECT_EQ(hunter->Pick_Best_Threat(THREAT_AREA | THREAT_AIR), plane->Target_Number());
    EXPECT_EQ(hunter->Pick_Best_Threat(THREAT_AIR), plane->Target_Number());
    // Network players see no shroud here.
    GameType = 1;
    EXPECT_EQ(hunter->Pick_Best_Threat(THREAT_AREA | THREAT_VEHICLES), hidden->Target_Number());
}

TEST_F(ThreatTest, TiesGoToTheFirstFound)
{
    Vehicle* hunter = Place<Vehicle>(Hunter, Good, HOME);
    Vehicle* first = Enemy(9, -9, 10);
    Vehicle* second = Enemy(-9, 9, 10);
    // Without range or area bits every object of the ground layer counts,
    // in the layer's drawing order.
    EXPECT_EQ(hunter->Pick_Best_Threat(THREAT_VEHICLES), first->Target_Number());
    // Values are now 12 against 11, so one more kill is enough to overrule the order.
    second->KillCount = 11;
    EXPECT_EQ(hunter->Pick_Best_Threat(THREAT_VEHICLES), second->Target_Number());
    // In the ring search the first cell of a ring wins a tie.
    Vehicle* west = Enemy(-2, 0, 639);
    // Placed after west and worth the same, 640 / 64 = 10, so its win comes from the order of the
    // cells and not of creation. The two earlier enemies, nine cells out, lie beyond this search.
    Vehicle* north = Enemy(0, -2, 639);
    EXPECT_EQ(hunter->Pick_Best_Threat(THREAT_AREA | THREAT_VEHICLES), north->Target_Number());
    (void)west;
}

TEST_F(ThreatTest, CandidatesTheThreatRulesOut)
{
    Vehicle* hunter = Place<Vehicle>(Hunter, Good, HOME);
    const uint16_t threat = THREAT_AREA | THREAT_VEHICLES | THREAT_BUILDINGS;
    Vehicle* boat = Enemy(1, 0, 10);
    // The type table has to be filled before a record can be taken from it.
    UnitType::Init_Types();
    // Only Class changes. Type_Of still answers Prey from the fixture's records, so the boat keeps
    // its value and differs only in kind.
    boat->Class = UnitType::Type_Record(UNIT_BOAT);
    EXPECT_EQ(hunter->Pick_Best_Threat(threat), TARGET_NONE);
    EXPECT_EQ(hunter->Pick_Best_Threat(threat | THREAT_BOATS), boat->Target_Number());
    // The civilian bit narrows the search instead of widening it: the enemy's boat drops out, and
    // the neutral one below comes in.
    EXPECT_EQ(hunter->Pick_Best_Threat(threat | THREAT_BOATS | THREAT_CIVILIANS), TARGET_NONE);
    boat->House = Neutral;
    EXPECT_EQ(hunter->Pick_Best_Threat(threat | THREAT_BOATS | THREAT_CIVILIANS), boat->Target_Number());
    // The economy bit narrows in the same way, and this boat does not qualify.
    EXPECT_EQ(hunter->Pick_Best_Threat(threat | THREAT_BOATS | THREAT_ECONOMY), TARGET_NONE);
    boat->CloakState = CLOAK_CLOAKED;
    EXPECT_EQ(hunter->Pick_Best_Threat(threat | THREAT_BOATS | THREAT_CIVILIANS), TARGET_NONE);
    boat->CloakState = CLOAK_UNCLOAKED;

    // A human player's units leave unarmed buildings alone.
    const StructureType hut = Make_Type<StructureType>("HUT", WEAPON_NONE, WEAPON_NONE, 0, 0, 3);
    const StructureType tower = Make_Type<StructureType>("TOWER", 2, WEAPON_NONE, 0, 0, 3);
    Structure* shed = Place<Structure>(hut, Bad, Beside(0, 3));
    shed->Flags |= TechnoObject::IS_DISCOVERED_BY_PLAYER;
    EXPECT_EQ(hunter->Pick_Best_Threat(THREAT_AREA | THREAT_BUILDINGS), TARGET_NONE);
    // The house stays the player's and only stops being human, which isolates the flag as the
    // cause.
    Good->Flags &= ~uint32_t(House::IS_HUMAN);
    EXPECT_EQ(hunter->Pick_Best_Threat(THREAT_AREA | THREAT_BUILDINGS), shed->Target_Number());
    Good->Flags |= House::IS_HUMAN;
    Structure* guard = Place<Structure>(tower, Bad, Beside(3, 0));
    guard->Flags |= TechnoObject::IS_DISCOVERED_BY_PLAYER;
    // Shed and tower are worth the same three points in the same ring, so the weapon decides once
    // the house is human again.
    EXPECT_EQ(hunter->Pick_Best_Threat(THREAT_AREA | THREAT_BUILDINGS), guard->Target_Number());
}

namespace {

TEST_F(TechnoTest, TheNearestObjectSkipsAHiddenEnemyButNotOnesOwn)
{
    const VehicleType gun = Make_Type<VehicleType>("GUN", 0);
    Vehicle* enemy = Place<Vehicle>(gun, Bad, HOME);
    EXPECT_EQ(MapScreen.Nearest_Object_To(Cell_Coord(HOME)), enemy);
    enemy->CloakState = CLOAK_CLOAKED;
    EXPECT_EQ(MapScreen.Nearest_Object_To(Cell_Coord(HOME)), nullptr);
    // Cloaked like the enemy, but it belongs to PlayerHouse, so the search still returns it.
    Vehicle* mine = Place<Vehicle>(gun, Good, Beside(2, 0));
    mine->CloakState = CLOAK_CLOAKED;
    EXPECT_EQ(MapScreen.Nearest_Object_To(Cell_Coord(Beside(2, 0))), mine);
}

}  // namespace
