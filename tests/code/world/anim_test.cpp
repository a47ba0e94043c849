/*
 * Follows animations from creation to their end: loops, start delays, the change to a following
 * type, the harm they do and their saved form. A test moves one animation with Step, or runs the
 * whole logic when other objects or the animation's removal matter. What the animations cause is
 * read from the fixture's records, such as Hits, Sounds, Screen and BurnOuts. The type records and
 * GameType are shared, so the tests that change them put them back.
 */
#include <gtest/gtest.h>

#include "tests/code/world/combat_fixture.h"

namespace combattest {
namespace {

using AnimTest = CombatTest;

// One logic frame for the animation alone.
void Step(Anim* anim) { anim->AI(); }

TEST_F(AnimTest, TypesTakeTheirCountsFromTheShapes)
{
    Anim* smoke = Anim::Create(ANIM_SMOKE_M, Cell_Coord(XY_Cell(20, 20)));
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(smoke->Class_Of().Frames, 68);
    // The end of the loop comes from the shape as well, so the whole of it is repeated.
    EXPECT_EQ(smoke->Class_Of().LoopEnd, 68);
    EXPECT_EQ(smoke->LoopsLeft, 6);
    EXPECT_EQ(int(AnimType::Type_Record(0)->Kind_Of()), 12);
    EXPECT_EQ(AnimType::Type_Record(78), nullptr);
    EXPECT_EQ(int(smoke->Kind_Of()), 11);
    EXPECT_EQ(Target_Kind(smoke->Target_Number()), TargetKind::Animation);
    // Ground level in the ground layer, others in the air.
    EXPECT_EQ(smoke->Layer_Of(), 0);
    Anim* ball = Anim::Create(0, Cell_Coord(XY_Cell(21, 20)));
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->Layer_Of(), 1);
}

TEST_F(AnimTest, BurnSmallLoopsFourTimesThenBecomesSmoke)
{
    Anim* fire = Anim::Create(ANIM_BURN_SMALL, Cell_Coord(XY_Cell(20, 20)), 0, 1);
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->LoopsLeft, 4);
    std::vector<int> stages;
    Step(fire);  // the step it was made in
    // The object stays and only its type changes, so the loop watches the type and not the list of
    // animations.
    while (&fire->Class_Of() == AnimType::Type_Record(ANIM_BURN_SMALL)) {
        Step(fire);
        stages.push_back(fire->Stage);
        ASSERT_LT(stages.size(), 400u);
    }
    std::vector<int> expected;
    // The first pass starts at 1, as the step it was made in does not advance it.
    for (int s = 1; s < 62; ++s) expected.push_back(s);
    for (int loop = 0; loop < 3; ++loop) {
        expected.push_back(30);
        // Each later pass goes back to 30 and not to the start. Reaching 62 ends a pass, except
        // the last, which also shows 62. With the final 0 that makes 61 + 32 + 32 + 33 + 1 = 159
        // stages.
        for (int s = 31; s < (loop < 2 ? 62 : 63); ++s) expected.push_back(s);
    }
    // Past the last frame it passes to SMOKE_M at that type's first stage.
    expected.push_back(0);
    EXPECT_EQ(stages, expected);
    EXPECT_EQ(fire->Class_Of().Id, ANIM_SMOKE_M);
    EXPECT_EQ(fire->Rate, 1);
}

TEST_F(AnimTest, StartDelayHoldsEverythingBack)
{
    Anim* ball = Anim::Create(0, Cell_Coord(XY_Cell(20, 20)), 10);
    ASSERT_NE(ball, nullptr);
    // A delayed animation must not be heard when it is created, unlike the one made without a
    // delay at the end of this test.
    EXPECT_TRUE(Sounds.empty());
    Step(ball);
    for (int i = 0; i < 9; ++i) {
        Step(ball);
        // Even a forced drawing is refused while the delay runs.
        EXPECT_FALSE(ball->Paint(true));
        EXPECT_TRUE(Sounds.empty());
        EXPECT_EQ(ball->Stage, 0);
    }
    // The tenth step after the one it was made in. The delay of 10 is over, and the sound comes
    // from where the animation stands.
    Step(ball);
    ASSERT_EQ(Sounds.size(), 1u);
    EXPECT_EQ(Sounds[0].first, 81);
    EXPECT_EQ(Sounds[0].second, ball->Coord);

    Sounds.clear();
    Anim::Create(0, Cell_Coord(XY_Cell(22, 20)));
    EXPECT_EQ(Sounds.size(), 1u);
}

TEST_F(AnimTest, FireOnAVehicleTakesAPointEverySixteenStages)
{
    Vehicle* tank = Stand<Vehicle>(Units, Cell_Coord(XY_Cell(20, 20)));
    Anim* fire = Anim::Create(37, Cell_Coord(XY_Cell(20, 20)));
    ASSERT_NE(fire, nullptr);
    fire->Attach_To(tank);
    EXPECT_EQ(fire->Object, tank);
    // The vehicle itself is marked as burning, and the mark must go when its last fire does.
    EXPECT_NE(tank->Bits & 0x20u, 0u);
    EXPECT_EQ(fire->Body_Centre(), tank->Body_Centre());
    Step(fire);
    std::vector<int> hurt_at;
    for (int stage = 1; stage <= 64; ++stage) {
        const int16_t before = tank->Strength;
        Step(fire);
        if (tank->Strength != before) hurt_at.push_back(stage);
    }
    // Each stage adds a sixteenth of a point and only whole points are taken. After 64 stages four
    // are gone and nothing is left over in Fraction.
    EXPECT_EQ(hurt_at, (std::vector<int>{16, 32, 48, 64}));
    EXPECT_EQ(tank->Strength, 96);
    EXPECT_EQ(fire->Fraction, 0);
    for (const Hit& hit : Hits) {
        EXPECT_EQ(hit.Warhead, 3);
        EXPECT_EQ(hit.Distance, 0);
        // Nobody is named as the cause of the harm, so no one gets the credit for it.
        EXPECT_EQ(hit.Source, nullptr);
    }
}

TEST_F(AnimTest, NuclearBlastByGameType)
{
    struct Case {
        uint8_t Network;
        int Radius;
        int32_t Damage;
    };
    // With game type 1 the blast is smaller and weaker and leaves the screen alone. With 0 it
    // covers more cells and flashes the screen white and back.
    const Case cases[] = {{1, 3, 100}, {0, 4, 333}};
    for (const Case& c : cases) {
        GameType = c.Network;
        Hits.clear();
        Screen.clear();
        std::vector<Vehicle*> around;
        // One vehicle in each of 11 by 11 cells. The widest blast covers 9 by 9, so a ring of
        // vehicles stands outside it to show a blast that goes too far.
        for (int y = 15; y <= 25; ++y) {
            for (int x = 15; x <= 25; ++x) around.push_back(Stand<Vehicle>(Units, Cell_Coord(XY_Cell(x, y))));
        }
        Anim* blast = Anim::Create(ANIM_ATOMSFX, Cell_Coord(XY_Cell(20, 20)));
        ASSERT_NE(blast, nullptr);
        while (Anims.Count() > 0 && Hits.empty()) Logic.Frame_Update();
        // Each cell's own blast reaches its occupant at distance 0.
        int centred = 0;
        for (const Hit& hit : Hits) {
            // A cell's blast also reaches vehicles in nearby cells. Counting only those at
            // distance 0 gives one hit for each cell with a blast: 7 * 7 = 49 or 9 * 9 = 81.
            if (hit.Distance != 0) continue;
            ++centred;
            EXPECT_EQ(hit.Damage, c.Damage);
            EXPECT_EQ(hit.Warhead, 3);
            const CellIndex cell = Coord_Cell(hit.Object->Coord);
            EXPECT_LE(std::abs(Cell_X(cell) - 20), c.Radius);
            EXPECT_LE(std::abs(Cell_Y(cell) - 20), c.Radius);
        }
        const int side = 2 * c.Radius + 1;
        EXPECT_EQ(centred, side * side);
        if (c.Network) {
            EXPECT_TRUE(Screen.empty());
        } else {
            EXPECT_EQ(Screen, (std::vector<std::string>{"white", "back"}));
        }
        Delete_Anims();
        for (Vehicle* v : around) {
            // Taken off its cell before it is destroyed, or the map would keep a pointer to a
            // vehicle that is gone.
            MapScreen.Vacate(Coord_Cell(v->Coord), v);
            Destroy_In(Units, v);
        }
    }
    GameType = 0;
}

TEST_F(AnimTest, MiddleFrameEffects)
{
    // A flame-thrower burst east scorches the ground 224 leptons out.
    const Coord at = Cell_Coord(XY_Cell(20, 20));
    Anim* flame = Anim::Create(ANIM_FLAME_N + 2, at);
    ASSERT_NE(flame, nullptr);
    while (Anims.Count() > 0 && flame->Stage + flame->Class_Of().Start < 9) Logic.Frame_Update();
    // Facing 64 is east, so this is the cell the burst reaches and not the one it started in.
    const CellIndex near = Coord_Cell(Offset_Coord(at, 64, 224));
    EXPECT_EQ(MapScreen[near].Smudge, 6);
    for (int32_t i = 0; i < Anims.Count(); ++i) {
        const int id = Anims[i]->Class_Of().Id;
        // The burst may leave small fires and smoke behind, but no other kind.
        EXPECT_TRUE(Anims[i] == flame || id == ANIM_FIRE_SMALL || id == ANIM_SMOKE_M) << id;
    }
    Delete_Anims();

    // The ion beam: one blast of 600 with warhead 5 at its middle, then the
    // artillery explosion it chains to.
    Vehicle* tank = Stand<Vehicle>(Units, Cell_Coord(XY_Cell(30, 30)));
    Anim* beam = Anim::Create(ANIM_IONSFX, tank->Coord);
    ASSERT_NE(beam, nullptr);
    while (Anims.Count() > 0 && &beam->Class_Of() == AnimType::Type_Record(ANIM_IONSFX)) Logic.Frame_Update();
    ASSERT_EQ(Hits_On(tank), 1);
    EXPECT_EQ(Hits[0].Damage, 600);
    EXPECT_EQ(Hits[0].Warhead, 5);
    ASSERT_EQ(Anims.Count(), 1);
    // The beam's own object has become the explosion, which is why the list still holds just one.
    EXPECT_EQ(beam->Class_Of().Id, 7);
    // The fireball's middle frame: a crater on open ground, six davezozo
    // less in a field.
    Delete_Anims();
    const CellIndex open = XY_Cell(40, 42);
    const CellIndex field = XY_Cell(40, 40);
    MapScreen[field].Overlay = 10;
    MapScreen[field].OverlayData = 11;
    // The overlay was written straight into the cell, so its land must be worked out again before
    // the blast looks at it.
    MapScreen[field].Recompute_Land();
    ASSERT_NE(Anim::Create(0, Cell_Coord(field)), nullptr);
    ASSERT_NE(Anim::Create(0, Cell_Coord(open)), nullptr);
    Run_Until_Empty(50);
    EXPECT_EQ(MapScreen[open].Smudge, 0);
    EXPECT_EQ(MapScreen[field].OverlayData, 5);
}

TEST_F(AnimTest, TheOwnersObjectTakesTheCredit)
{
    // Without its communications centre, another of the owner's objects.
    auto* depot = Stand<Struck<Building>>(Buildings, Cell_Coord(XY_Cell(50, 50)));
    depot->House = Bad_Side();
    auto* tank = Stand<Vehicle>(Units, Cell_Coord(XY_Cell(30, 30)));
    Anim* beam = Anim::Create(ANIM_IONSFX, tank->Coord);
    ASSERT_NE(beam, nullptr);
    // The animation knows only a house, so an object to credit has to be found when the blast
    // comes. The depot is the one placed for that house here.
    beam->OwnerHouse = HOUSE_BADGUY;
    while (Anims.Count() > 0 && Hits.empty()) Logic.Frame_Update();
    ASSERT_EQ(Hits_On(tank), 1);
    EXPECT_EQ(Hits[0].Source, depot);
    const int32_t active = GameActive;
    GameActive = 0;
    Destroy_In(Buildings, depot);
    GameActive = active;
}

TEST_F(AnimTest, DetachFromObjectEndsTheLoopsAndDeletingTheObjectEndsThemAtOnce)
{
    Vehicle* tank = Stand<Vehicle>(Units, Cell_Coord(XY_Cell(20, 20)));
    Anim* first = Anim::Create(36, Cell_Coord(XY_Cell(20, 20)));
    Anim* second = Anim::Create(36, Cell_Coord(XY_Cell(20, 20)));
    ASSERT_TRUE(first && second);
    first->Attach_To(tank);
    second->Attach_To(tank);
    Anim::Detach_From_Object(tank);
    // Detaching does not stop the fires. It takes away their remaining loops, and they burn to the
    // end of the current pass.
    EXPECT_EQ(first->LoopsLeft, 0);
    EXPECT_EQ(second->LoopsLeft, 0);
    // Played once to its last frame, no chain: gone; only the last one
    // tells the object its fire is out.
    int frames = Run_Until_Empty(200);
    // One frame for the step they were made in, then the 63 of a single pass. Both fires started
    // together, so they end together.
    EXPECT_EQ(frames, 1 + 63);
    EXPECT_EQ(BurnOuts, (std::vector<const GameObject*>{tank}));
    EXPECT_EQ(tank->Bits & 0x20u, 0u);

    Anim* third = Anim::Create(36, Cell_Coord(XY_Cell(20, 20)));
    ASSERT_NE(third, nullptr);
    third->Attach_To(tank);
    Unreference_Everywhere(tank->Target_Number(), true);
    EXPECT_TRUE(third->Is_Finished());
    EXPECT_EQ(third->Object, nullptr);
    // An attached animation takes its place from its object. When the object goes, the animation
    // must keep the last place as its own, or it would have none.
    EXPECT_EQ(third->Coord, tank->Body_Centre());
    // Finished is only a mark: the object stays in the list until the next frame removes it.
    EXPECT_EQ(Run_Until_Empty(5), 1);
}

TEST_F(AnimTest, AMissingShapePlaysOneFrameAndEnds)
{
    // The shared record itself, not a copy, so its image and count are kept for putting back.
    AnimType* piff = AnimType::Type_Mutable(12);
    const void* image = piff->ImageData;
    const int32_t count = piff->ImageCount;
    piff->ImageData = nullptr;
    piff->ImageCount = 0;
    // Asks for the counts to be read again when the next animation of this type is created.
    // Numbers already worked out would hide the missing shape.
    piff->Frames = piff->LoopEnd = AnimType::FROM_SHAPE;
    Anim* anim = Anim::Create(12, Cell_Coord(XY_Cell(20, 20)));
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(piff->Frames, 1);
    // The step it was made in and its single frame.
    EXPECT_EQ(Run_Until_Empty(10), 2);
    piff->ImageData = image;
    piff->ImageCount = count;
    // The count of 1 must not outlive this test, so the next creation reads the restored shape.
    piff->Frames = piff->LoopEnd = AnimType::FROM_SHAPE;
}

TEST_F(AnimTest, TempleDoorAtTheTopEdgeIsNotPlaced)
{
    // The door stands 384 leptons above the point asked for, which from row 0 would be off the
    // map. Nothing is created, so callers must expect null.
    EXPECT_EQ(Anim::Create(ANIM_ATOMDOOR, Cell_Coord(XY_Cell(20, 0))), nullptr);
    EXPECT_EQ(Anims.Count(), 0);
    const Coord at = Cell_Coord(XY_Cell(20, 5));
    Anim* door = Anim::Create(ANIM_ATOMDOOR, at);
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->Coord, XY_Coord(Coord_X(at) - 10, Coord_Y(at) - 384));
}

TEST_F(AnimTest, SavedImageOfFortySixBytes)
{
    Vehicle* tank = Stand<Vehicle>(Units, Cell_Coord(XY_Cell(20, 20)));
    Anim* fire = Anim::Create(38, Cell_Coord(XY_Cell(20, 20)), 3, 2, true);
    ASSERT_NE(fire, nullptr);
    fire->Attach_To(tank);
    fire->OwnerHouse = HOUSE_BADGUY;
    fire->Fraction = 77;
    // A pointer means nothing in a saved image, so the object is first turned into its target
    // number. The call after saving turns it back, since the animation is still in use.
    fire->Swizzle_Pointers();
    uint8_t image[Anim::IMAGE_SIZE];
    fire->Save_Image(image);
    fire->Unswizzle_Pointers();
    EXPECT_EQ(Get_LE16(image + 30), tank->Target_Number());
    EXPECT_EQ(Get_LE32(image + 37), 38u);
    // The last three of the 46 bytes are filler and must be written as zero, not left as they
    // were.
    for (int i = 43; i < Anim::IMAGE_SIZE; ++i) EXPECT_EQ(image[i], 0) << i;

    alignas(Anim) unsigned char room[sizeof(Anim)];
    // This constructor leaves the fields for Load_Image to fill, so what is compared below comes
    // from the saved bytes.
    Anim* loaded = ::new (room) Anim(NoInitClass());
    ASSERT_TRUE(loaded->Load_Image(image));
    // Loading brings back only the target number. Object can be used as a pointer after this call,
    // not before.
    loaded->Unswizzle_Pointers();
    EXPECT_EQ(loaded->Object, tank);
    EXPECT_EQ(&loaded->Class_Of(), &fire->Class_Of());
    EXPECT_EQ(loaded->LoopsLeft, 8);
    EXPECT_EQ(loaded->Delay, 3);
    EXPECT_EQ(loaded->Fraction, 77);
    EXPECT_EQ(loaded->OwnerHouse, HOUSE_BADGUY);
    EXPECT_EQ(loaded->AnimFlags, fire->AnimFlags);
    EXPECT_EQ(loaded->Coord, fire->Coord);
    // An id outside the type table makes the whole image unusable, and the load says so by
    // returning false.
    Put_LE32(image + 37, 78);
    EXPECT_FALSE(loaded->Load_Image(image));
}

}  // namespace
}  // namespace combattest
