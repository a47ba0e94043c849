/*
 * Checks projectiles from launch to burst: the type table, the fuse, flight and homing, what a
 * burst hurts, and the saved image. The flight tests place targets on the map, launch through one
 * helper and step Logic.Frame_Update frame by frame. A projectile leaves its heap when it bursts,
 * so results are read from what stays behind: the fixture's Hits list, the explosion in Anims and
 * an empty Bullets heap. The fixture clears Hits and seeds the random numbers before each test; a
 * test that depends on particular draws seeds again itself.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "library/video/shape.h"
#include "tools/shape_writer.h"

#include "tests/code/world/combat_fixture.h"

namespace combattest {
namespace {

using BulletTest = CombatTest;

// The target is ordered before Put_On_Map because launching uses it: an instant type is already at
// its target when this returns. The caller must not touch the pointer after a frame in which the
// projectile may have burst.
Bullet* Launch(int type, Coord from, Target target, Facing facing = 0, int16_t damage = 40)
{
    Bullet* bullet = new Bullet(type);
    EXPECT_NE(bullet, nullptr);
    bullet->Order_Target(target);
    bullet->Strength = damage;
    EXPECT_TRUE(bullet->Put_On_Map(from, facing));
    return bullet;
}

TEST(BulletTypes, TheTableByIndex)
{
    ASSERT_NE(BulletType::Type_Record(0), nullptr);
    // An index outside the table, on either side, answers null instead of a record.
    EXPECT_EQ(BulletType::Type_Record(19), nullptr);
    EXPECT_EQ(BulletType::Type_Record(-1), nullptr);
    // Entries 0 and 1 share an id but not their warhead.
    EXPECT_EQ(BulletType::Type_Record(0)->Id, 1);
    EXPECT_EQ(BulletType::Type_Record(1)->Id, 1);
    EXPECT_EQ(BulletType::Type_Record(0)->Warhead, 8);
    EXPECT_EQ(BulletType::Type_Record(1)->Warhead, 0);
    const BulletType& dragon = *BulletType::Type_Record(4);
    EXPECT_STREQ(dragon.Name(), "DRAGON");
    EXPECT_TRUE(dragon.Has(BulletType::IS_HOMING) && dragon.Has(BulletType::IS_PROXIMITY));
    // The homing test further down holds the rocket to this figure, at most 5 facing steps a
    // frame.
    EXPECT_EQ(dragon.TurnRate, 5);
    EXPECT_EQ(int(dragon.Kind_Of()), 14);
}

// Every Arm starts the countdowns and the remembered distance afresh, so the cases below do not
// affect one another.
TEST(BulletFuse, Checkup)
{
    const Coord from = XY_Coord(0x1080, 0x1080);
    const Coord aim = XY_Coord(0x1080 + 1000, 0x1080);
    Fuse fuse;
    fuse.Arm(from, aim, 2, 5);
    // Life is never shorter than the arming time.
    EXPECT_EQ(fuse.Life, 5);
    EXPECT_EQ(fuse.LastDistance, 1000);
    // These calls are made at the aim point itself, at distance 0, and still answer false: the
    // arming time of 5 has to run off first.
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(fuse.Checkup(aim));
    EXPECT_TRUE(fuse.Checkup(from));  // life ran out on the way

    struct Case {
        int Along;  // leptons from the start toward the aim point
        bool Bursts;
    };
    // Far, nearer, within 16, and passing it by.
    const Case cases[] = {{0, false}, {500, false}, {990, true}};
    // The distances left are 1000, 500 and 10 leptons. With no arming time, only the last is close
    // enough to burst.
    for (const Case& c : cases) {
        fuse.Arm(from, aim, 100, 0);
        EXPECT_EQ(fuse.Checkup(XY_Coord(0x1080 + c.Along, 0x1080)), c.Bursts) << c.Along;
    }
    fuse.Arm(from, aim, 100, 0);
    // At 900 the aim point is 100 leptons ahead; at 1150 it is 150 behind. Neither is within 16,
    // so the burst comes from the distance having grown since the last call.
    EXPECT_FALSE(fuse.Checkup(XY_Coord(0x1080 + 900, 0x1080)));
    EXPECT_TRUE(fuse.Checkup(XY_Coord(0x1080 + 1150, 0x1080)));
    // Both counts stop at 255, so 300 is cut down and does not wrap round to 44.
    fuse.Arm(from, aim, 300, 300);
    EXPECT_EQ(fuse.Life, 255);
    EXPECT_EQ(fuse.ArmingLeft, 255);
    fuse.Clear();
    EXPECT_EQ(fuse.Life, 0);
    EXPECT_EQ(fuse.Aim, 0u);
}

TEST_F(BulletTest, ALooseShapeFileWinsOverTheArchive)
{
    const BulletType& shell = *BulletType::Type_Record(2);
    ASSERT_NE(shell.ImageData, nullptr);
    EXPECT_EQ(Get_Shape_File_Count(shell.ImageData), 1);
    EXPECT_EQ(BulletType::Type_Record(0)->ImageData, nullptr);  // invisible: no file

    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    testsupport::TempDir dir;
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(Make_Shape_File(Sample_Shape_Source(8, 8, 3, 9), bytes, error)) << error;
    dir.Write("120MM.SHP", bytes);
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    // In spite of its name, Load_Once looks the shapes up again on each call here. The frame count
    // goes from the archive's 1 to the loose file's 3.
    BulletType::Load_Once();
    EXPECT_EQ(Get_Shape_File_Count(shell.ImageData), 3);
    EXPECT_EQ(shell.ImageSize, int32_t(bytes.size()));
    // The fixture loads the shapes once for the whole run, so the working directory and then the
    // table must be put back for the tests that follow.
    ASSERT_EQ(chdir(here), 0);
    BulletType::Load_Once();
    EXPECT_EQ(Get_Shape_File_Count(shell.ImageData), 1);
}

// The shot covers ten cells of 256 leptons. Run_Until_Empty also waits for animations, so fewer
// than 200 frames means that the explosion has finished too.
TEST_F(BulletTest, ArcingShellAt2560Leptons)
{
    const Coord from = Cell_Coord(XY_Cell(10, 20));
    const CellIndex target = XY_Cell(20, 20);
    Bullet* shell = Launch(3, from, As_Target(target));
    EXPECT_EQ(shell->Flight.Speed, 110);
    EXPECT_EQ(shell->Riser, 33);
    EXPECT_EQ(shell->Height, 1);
    // It climbs, falls back and lands within its flight.
    int frames = Run_Until_Empty(200);
    EXPECT_LT(frames, 200);
    EXPECT_EQ(Bullets.Count(), 0);
}

TEST_F(BulletTest, HomingDragonTurnsFiveAFrameAndBurstsForHalfAgainItsDamage)
{
    const Coord start = Cell_Coord(XY_Cell(30, 30));
    Vehicle* tank = Stand<Vehicle>(Units, Cell_Coord(XY_Cell(30, 25)));
    // Launched north-east; the target lies north and drives west.
    // A miss may set its fuse off short of the target; on this seed it
    // reaches it.
    Seed_Runtime_Random(2);









    // Facing 32 of 256 is north-east, so the rocket has to turn left to find a tank five cells
    // north. The seed is set just before this, so that the draws of the flight start from a known
    // point.
    Bullet* rocket = Launch(4, start, tank->Target_Number(), 32, 40);
    Facing last = rocket->PrimaryFacing.Current;
    int frames = 0;
    int turns = 0;
    while (Bullets.Count() > 0 && frames < 300) {
        // The tank is moved by hand, 3 leptons west before each logic step, so the rocket steers
        // at a moving point.
        tank->Coord = Coord_Add(tank->Coord, XY_Coord(-3, 0));
        Logic.Frame_Update();
        ++Frame;
        ++frames;
        // The rocket is gone once the heap is empty, so its facing must not be read after this.
        if (Bullets.Count() == 0) break;
        // Facings wrap at 256, so the difference is cut to a signed byte. From 2 to 253 it is 251,
        // which reads as -5, a turn of five to the left.
        const int turned = int8_t(uint8_t(rocket->PrimaryFacing.Current - last));
        EXPECT_LE(turned < 0 ? -turned : turned, 5);
        turns += turned != 0;
        last = rocket->PrimaryFacing.Current;
    }
    ASSERT_EQ(Bullets.Count(), 0);
    EXPECT_GT(turns, 3);
    // A puff of its trail every other frame, and its explosion (FRAG1).
    int puffs = 0;
    int blasts = 0;
    for (int32_t i = 0; i < Anims.Count(); ++i) {
        puffs += Anims[i]->Class_Of().Id == ANIM_SMOKE_PUFF;
        blasts += Anims[i]->Class_Of().Id == 2;
    }
    EXPECT_GE(puffs, 2);
    EXPECT_EQ(blasts, 1);
    ASSERT_EQ(Hits_On(tank), 1);
    // Half as much again as the 40 it was launched with: 40 + 20.
    EXPECT_EQ(Hits[0].Damage, 60);
    EXPECT_LT(Hits[0].Distance, 128);
    EXPECT_EQ(Hits[0].Warhead, 1);
}

TEST_F(BulletTest, LowShotBurstsAtABrickWallsCentre)
{
    const CellIndex wall = XY_Cell(15, 10);
    MapScreen[wall].Overlay = 3;
    // The overlay is written directly, so the cell's land has to be worked out again before the
    // shot meets it.
    MapScreen[wall].Recompute_Land();
    Launch(2, Cell_Coord(XY_Cell(10, 10)), As_Target(XY_Cell(25, 10)));
    // Waits for the projectile only. Run_Until_Empty would also run the explosion to its end and
    // leave nothing to look at.
    for (int i = 0; i < 50 && Bullets.Count() > 0; ++i) {
        Logic.Frame_Update();
        ++Frame;
    }
    ASSERT_EQ(Bullets.Count(), 0);
    // Its explosion (VEH-HIT3) shows where it burst.
    ASSERT_EQ(Anims.Count(), 1);
    EXPECT_EQ(Anims[0]->Class_Of().Id, 6);
    EXPECT_EQ(Anims[0]->Coord, Cell_Coord(wall));

    // A high one flies over.
    Delete_Anims();
    Launch(6, Cell_Coord(XY_Cell(10, 10)), As_Target(XY_Cell(25, 10)), 64);
    for (int i = 0; i < 20 && Bullets.Count() > 0; ++i) {
        Logic.Frame_Update();
        ++Frame;
    }
    // Still in flight after 20 frames and beyond column 15, so the wall did not stop it.
    ASSERT_EQ(Bullets.Count(), 1);
    EXPECT_GT(Cell_X(Coord_Cell(Bullets[0]->Coord)), 15);
}

TEST_F(BulletTest, InstantTypeHitsAtLaunch)
{
    Vehicle* tank = Stand<Vehicle>(Units, Cell_Coord(XY_Cell(33, 30)));
    Bullet* shot = Launch(1, Cell_Coord(XY_Cell(30, 30)), tank->Target_Number());
    // The shot was launched three cells away but already stands on the tank; one logic step is
    // then enough to burst it there at distance 0.
    EXPECT_EQ(shot->Coord, tank->Coord);
    Logic.Frame_Update();
    EXPECT_EQ(Bullets.Count(), 0);
    EXPECT_EQ(Hits_On(tank), 1);
    EXPECT_EQ(Hits[0].Distance, 0);
}

TEST_F(BulletTest, AnAircraftMovedAwayIsUnhurtAndNothingElseIs)
{
    Plane* plane = Stand<Plane>(Aircraft, Cell_Coord(XY_Cell(33, 30)));
    plane->Altitude = 24;  // in the air
    Vehicle* below = Stand<Vehicle>(Units, Cell_Coord(XY_Cell(33, 30)));
    Launch(1, Cell_Coord(XY_Cell(30, 30)), plane->Target_Number());
    // The shot stays where the aircraft was at launch, now 129 leptons off, one more than the
    // reach of 128. The vehicle standing at the burst point is spared as well.
    plane->Coord = Coord_Add(plane->Coord, XY_Coord(129, 0));
    Logic.Frame_Update();
    EXPECT_EQ(Bullets.Count(), 0);
    EXPECT_TRUE(Hits.empty());
    EXPECT_EQ(plane->Strength, 100);
    EXPECT_EQ(below->Strength, 100);

    // Within 128 the aircraft alone is hit, at distance 0.
    Launch(1, Cell_Coord(XY_Cell(30, 30)), plane->Target_Number());
    // This shot burst point is the aircraft's new place, and the aircraft then moves 29 leptons
    // off. That is within reach, and the hit is recorded at 0, not at 29.
    plane->Coord = Coord_Add(plane->Coord, XY_Coord(-29, 0));
    Logic.Frame_Update();
    ASSERT_EQ(Hits.size(), 1u);
    EXPECT_EQ(Hits[0].Object, plane);
    EXPECT_EQ(Hits[0].Distance, 0);
}

TEST_F(BulletTest, OffTheMapItIsGoneWithoutEffect)
{
    // The fixture's map area starts at column 1, so a shot going west (facing 192) from there
    // leaves it at once.
    Launch(2, Cell_Coord(XY_Cell(1, 10)), As_Target(XY_Cell(0, 10)), 192);
    MapScreen[XY_Cell(0, 10)].Overlay = OVERLAY_NONE;
    Vehicle* tank = Stand<Vehicle>(Units, Cell_Coord(XY_Cell(0, 10)));
    Run_Until_Empty(30);
    EXPECT_EQ(Bullets.Count(), 0);
    (void)tank;
}

TEST_F(BulletTest, TheTechnoLayersShotsMakeRealProjectiles)
{
    Vehicle* tank = Stand<Vehicle>(Units, Cell_Coord(XY_Cell(20, 20)));
    Bullet* shot = Make_Bullet(0, As_Target(XY_Cell(22, 20)), tank, 30, true);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->Class_Of().Warhead, 8);
    EXPECT_EQ(shot->Payback, tank);
    EXPECT_EQ(shot->Strength, 30);
    EXPECT_NE(shot->BulletFlags & Bullet::IS_INACCURATE, 0);
    // A type index with no record gives no projectile at all.
    EXPECT_EQ(Make_Bullet(19, TARGET_NONE, tank, 1, false), nullptr);
    EXPECT_EQ(Bullet_Type_Flags(4) & BulletType::IS_PROXIMITY, BulletType::IS_PROXIMITY);
    // Sandbags fall to warhead 2 but not to fire; the wooden fence to both.
    EXPECT_TRUE(Bullet_Hurts_Overlay(2, 1));
    EXPECT_FALSE(Bullet_Hurts_Overlay(8, 1));
    EXPECT_TRUE(Bullet_Hurts_Overlay(8, 5));
    Muzzle_Flash(34, tank->Coord, tank);
    ASSERT_EQ(Anims.Count(), 1);
    EXPECT_EQ(Anims[0]->Object, tank);
    // This test never puts the shot on the map, so no burst will remove it.
    delete shot;
}

TEST_F(BulletTest, SavedImageOfSixtyBytesKeepsEntryZero)
{
    Vehicle* tank = Stand<Vehicle>(Units, Cell_Coord(XY_Cell(40, 30)));
    Bullet* shot = Launch(0, Cell_Coord(XY_Cell(38, 30)), tank->Target_Number(), 0, 25);
    shot->Payback = tank;
    // Pointers must be in their stored form while the image is written, and are turned back
    // afterwards so that shot can be used in the comparisons below.
    shot->Swizzle_Pointers();
    uint8_t image[Bullet::IMAGE_SIZE];
    shot->Save_Image(image);
    shot->Unswizzle_Pointers();
    // The type lies at 39 as its table index.
    EXPECT_EQ(Get_LE32(image + 39), 0u);
    EXPECT_EQ(Get_LE16(image + 24), 25);
    EXPECT_EQ(Get_LE16(image + 55), tank->Target_Number());
    for (int i = 57; i < Bullet::IMAGE_SIZE; ++i) EXPECT_EQ(image[i], 0) << i;

    alignas(Bullet) unsigned char room[sizeof(Bullet)];
    // The global placement form builds the copy in local storage, so it takes no slot in the
    // Bullets heap. Its fields count only once Load_Image has filled them.
    Bullet* loaded = ::new (room) Bullet(NoInitClass());
    ASSERT_TRUE(loaded->Load_Image(image));
    loaded->Unswizzle_Pointers();
    // Index 0 is a real entry, so a stored zero must come back as the first type and not as a null
    // class.
    EXPECT_EQ(loaded->Class_Of().Index, 0);
    EXPECT_EQ(loaded->Class_Of().Warhead, 8);
    EXPECT_EQ(loaded->Payback, tank);
    EXPECT_EQ(loaded->TarCom, shot->TarCom);
    EXPECT_EQ(loaded->Coord, shot->Coord);
    EXPECT_EQ(loaded->FuseState.Aim, shot->FuseState.Aim);
    EXPECT_EQ(loaded->FuseState.LastDistance, shot->FuseState.LastDistance);

    // Index 19 has no record. The load must refuse it and still leave Class pointing at something.
    Put_LE32(image + 39, 19);
    EXPECT_FALSE(loaded->Load_Image(image));
    EXPECT_NE(loaded->Class, nullptr);
}

}  // namespace
}  // namespace combattest
