/*
 * Checks how layers order their objects and how the per-frame pass treats them, on plain objects
 * from the map fixture. The first tests build layers of their own for sorted insertion, resorting
 * and a full buffer. The later ones drive the global Logic layer through Frame_Update, with
 * callbacks that record which object ran, and look at removal during the pass, the order of
 * objects and map, and the crate timer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/code/world/map_fixture.h"

namespace {

using maptest::MapTest;
using maptest::TestObject;

std::vector<GameObject*> Entries(Layer& layer)
{
    std::vector<GameObject*> out;
    for (int32_t i = 0; i < layer.Count(); ++i) out.push_back(layer[i]);
    return out;
}

// The key is the whole Coord read as one number with y in the upper half, so d goes before b
// although its x is larger. c has b's key and came later, so it lands behind b.
TEST_F(MapTest, SortedInsertGoesAfterEqualKeysAndResortIsOnePass)
{
    TestObject& a = Make(ClassKind::Infantry, 0x01000100);
    TestObject& b = Make(ClassKind::Infantry, 0x02000100);
    TestObject& c = Make(ClassKind::Infantry, 0x02000100);
    TestObject& d = Make(ClassKind::Infantry, 0x01000500);  // y first: below b and c
    Layer layer;
    ASSERT_TRUE(layer.Add_Object(&b, true));
    ASSERT_TRUE(layer.Add_Object(&a, true));
    ASSERT_TRUE(layer.Add_Object(&c, true));
    ASSERT_TRUE(layer.Add_Object(&d, true));
    EXPECT_EQ(Entries(layer), (std::vector<GameObject*>{&a, &d, &b, &c}));
    // An unsorted insert does not look for duplicates: a goes in a second time and the count rises
    // from 4 to 5.
    ASSERT_TRUE(layer.Add_Object(&a, false));
    EXPECT_EQ(layer.Count(), 5);

    // Keys compare unsigned: a Coord with the top bit set sorts last.
    TestObject& off = Make(ClassKind::Infantry, 0xFF000000);
    // Read as a signed number this key would be negative and come first.
    ASSERT_TRUE(layer.Add_Object(&off, true));
    EXPECT_EQ(layer[layer.Count() - 1], &off);

    // One pass moves a sunk object up by one place only.
    Layer moving;
    TestObject& p = Make(ClassKind::Infantry, 0x01000000);
    TestObject& q = Make(ClassKind::Infantry, 0x02000000);
    TestObject& r = Make(ClassKind::Infantry, 0x03000000);
    moving.Add_Object(&p, true);
    moving.Add_Object(&q, true);
    moving.Add_Object(&r, true);
    r.Coord = 0x00000000;
    // The pass runs from the front: p and q stand, q and r swap, and r meets p only in the next
    // pass.
    EXPECT_EQ(moving.Resort(), 2);
    EXPECT_EQ(Entries(moving), (std::vector<GameObject*>{&p, &r, &q}));
    moving.Resort();
    EXPECT_EQ(Entries(moving), (std::vector<GameObject*>{&r, &p, &q}));
    Layer empty;
    // The result is the count less one in both cases, 2 for three entries and -1 for none.
    EXPECT_EQ(empty.Resort(), -1);
}

// A layer on a caller's buffer cannot grow, so the third insert has to answer false and leave the
// count at 2.
TEST_F(MapTest, AFullLayerOnACallersBufferRefusesASortedInsert)
{
    GameObject* buffer[2];
    Layer layer(2, buffer);
    TestObject& a = Make();
    ASSERT_TRUE(layer.Add_Object(&a, true));
    ASSERT_TRUE(layer.Add_Object(&a, true));
    EXPECT_FALSE(layer.Add_Object(&a, true));
    EXPECT_EQ(layer.Count(), 2);
}

// A removal moves the later entries down by one, so the pass must correct its place. When a
// leaves, b slides into its slot and still has to run.
TEST_F(MapTest, ObjectsThatLeaveDuringTheirTurnDoNotSkipTheNext)
{
    std::vector<std::string> calls;
    TestObject& a = Make();
    TestObject& b = Make();
    TestObject& c = Make();
    a.OnFrame = [&](TestObject& self) {
        calls.push_back("a");
        Logic.Remove_Object(&self);
    };
    b.OnFrame = [&](TestObject&) { calls.push_back("b"); };
    c.OnFrame = [&](TestObject&) {
        calls.push_back("c");
        Logic.Remove_Object(&b);  // one that ran before it
    };
    Logic.Add_Object(&a);
    Logic.Add_Object(&b);
    Logic.Add_Object(&c);
    Logic.Frame_Update();
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(Entries(Logic), (std::vector<GameObject*>{&c}));
}

TEST_F(MapTest, AnObjectMayDeleteItselfDuringItsTurn)
{
    std::vector<std::string> calls;
    // Allocated by hand because the fixture's list would delete an object from Make a second time.
    TestObject* doomed = new TestObject();
    doomed->OnFrame = [&](TestObject& self) {
        calls.push_back("doomed");
        Logic.Remove_Object(&self);
        // This has to be the last statement, as it destroys the callback that is running. The
        // object left Logic first, so the pass holds no pointer to it.
        delete &self;
    };
    TestObject& after = Make();
    after.OnFrame = [&](TestObject&) { calls.push_back("after"); };
    Logic.Add_Object(doomed);
    Logic.Add_Object(&after);
    Logic.Frame_Update();
    EXPECT_EQ(calls, (std::vector<std::string>{"doomed", "after"}));
    EXPECT_EQ(Logic.Count(), 1);
}

TEST_F(MapTest, ThePassRunsItsStepsInOrder)
{
    std::vector<std::string> calls;
    TestObject& a = Make();
    a.OnFrame = [&](TestObject&) {
        calls.push_back("object");
        // The map's turn comes after this one: its sweep has not moved yet.
        calls.push_back(MapScreen.ScanPosition == 0 ? "map later" : "map earlier");
    };
    Logic.Add_Object(&a);
    // The sweep stays at 0 while it is switched off, and the order could not be seen. With this
    // bit it reaches 29 in the frame.
    SpecialFlags = 1u << 19;
    Logic.Frame_Update();
    EXPECT_EQ(calls, (std::vector<std::string>{"object", "map later"}));
    EXPECT_EQ(MapScreen.ScanPosition, 29);
}

TEST_F(MapTest, TheCrateTimerDropsCratesOnlyInNetworkGames)
{
    MapScreen.Set_Map_Area(10, 10, 4, 4);
    auto crates = [] {
        int count = 0;
        for (int i = 0; i < MapScreen.Count(); ++i) count += MapScreen[i].Overlay == OVERLAY_CRATE;
        return count;
    };
    // Outside network games a timer that has run out is left alone: no crate falls and the delay
    // stays 0.
    CrateTime.Begin(0);
    Logic.Frame_Update();
    EXPECT_EQ(crates(), 0);
    EXPECT_EQ(CrateTime.Delay, 0);

    GameType = 1;
    Frame = 100;
    // Begun at frame 100 with a delay of 5 it runs out at 105, so 104 is the last frame without a
    // crate.
    CrateTime.Begin(5);
    Frame = 104;
    Logic.Frame_Update();
    EXPECT_EQ(crates(), 0);
    Frame = 105;
    Logic.Frame_Update();
    EXPECT_EQ(crates(), 1);
    EXPECT_EQ(CrateTime.Start, 105);
    // The new delay is a whole number of 900-frame steps from 7 to 15, that is 6300 to 13500
    // frames.
    EXPECT_EQ(CrateTime.Delay % 900, 0);
    EXPECT_GE(CrateTime.Delay, 7 * 900);
    EXPECT_LE(CrateTime.Delay, 15 * 900);

    // A stopped timer never runs out; a saved pair far apart still compares.
    CrateTime.Stop();
    Frame = 1000000;
    Logic.Frame_Update();
    EXPECT_EQ(crates(), 1);
    CrateTime.Running = 1;
    CrateTime.Start = INT32_MIN + 5;
    CrateTime.Delay = INT32_MAX;
    Frame = INT32_MAX;
    // The time passed is 4294967290 frames, which in signed 32 bits would wrap to -6 and look as
    // if the timer were still running.
    EXPECT_TRUE(CrateTime.Expired());
    Frame = 0;
}

}  // namespace
