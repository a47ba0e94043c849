/*
 * Tests how world objects behave from birth to destruction: placement and lifting, damage,
 * selection, movement, saving and distance, then the defaults of their types. Most tests build
 * Probe objects, act on them and read back both the object's own state and the global lists it
 * should appear in, such as Logic, the map layers and SelectedObjects. Several globals act as
 * switches, among them GameActive, ScenarioInit and DebugFlag. A test that changes one puts it
 * back before the steps that need it normal, so the order of lines within a test matters.
 */
#include <gtest/gtest.h>

#include "tests/code/world/probe.h"

namespace {

using ObjectTest = WorldTest;

// Compares addresses from the front of the layer, so it finds this very object; an empty layer
// gives false.
bool In_Layer(const Layer& layer, const GameObject* object)
{
    for (int32_t i = 0; i < layer.Count(); ++i) {
        if (layer[i] == object) return true;
    }
    return false;
}

TEST_F(ObjectTest, ABornObjectIsInLimboAndActive)
{
    Probe* probe = new Probe;
    ASSERT_NE(probe, nullptr);
    EXPECT_TRUE(probe->Is_Active());
    EXPECT_TRUE(probe->In_Limbo());
    EXPECT_FALSE(probe->Is_Down());
    EXPECT_EQ(probe->Coord, COORD_NONE);
    EXPECT_EQ(probe->Strength, 100);
    EXPECT_EQ(probe->Mission, MISSION_NONE);
    EXPECT_EQ(probe->Target_Number(), Build_Target(TargetKind::Vehicle, probe->Slot()));
    EXPECT_EQ(probe->Footprint()[0], 0);
    EXPECT_EQ(probe->Footprint()[1], CELL_LIST_END);
}

TEST_F(ObjectTest, PuttingAndLifting)
{
    Probe* probe = new Probe;
    // With GameActive at 0 placement is refused and the object stays in limbo, which is why the
    // same call can succeed once the flag is back at 1.
    GameActive = 0;
    EXPECT_FALSE(probe->Put_On_Map(Cell_Coord(200)));
    GameActive = 1;

    ASSERT_TRUE(probe->Put_On_Map(Cell_Coord(200)));
    EXPECT_EQ(probe->Coord, Cell_Coord(200));
    EXPECT_TRUE(probe->Is_Down());
    EXPECT_FALSE(probe->In_Limbo());
    EXPECT_TRUE(In_Layer(Logic, probe));
    EXPECT_TRUE(In_Layer(MapScreen.Layers[LAYER_GROUND], probe));
    // Already down: refused, and nothing changes.
    EXPECT_FALSE(probe->Put_On_Map(Cell_Coord(300)));
    EXPECT_EQ(probe->Coord, Cell_Coord(200));
    EXPECT_EQ(Logic.Count(), 1);

    // Selected before it is lifted, so that the checks below can show that lifting also takes it
    // out of the selection.
    EXPECT_TRUE(probe->Select());
    GameActive = 0;
    EXPECT_FALSE(probe->Lift_Off_Map());
    GameActive = 1;
    ASSERT_TRUE(probe->Lift_Off_Map());
    EXPECT_TRUE(probe->In_Limbo());
    EXPECT_FALSE(probe->Is_Down());
    EXPECT_FALSE(probe->Is_Selected());
    EXPECT_EQ(SelectedObjects.Used_Count(), 0);
    EXPECT_FALSE(In_Layer(Logic, probe));
    EXPECT_FALSE(In_Layer(MapScreen.Layers[LAYER_GROUND], probe));
    EXPECT_FALSE(probe->Lift_Off_Map());
}

TEST_F(ObjectTest, ABlockedCellRefusesUnlessAScenarioIsRead)
{
    Probe* probe = new Probe;
    BlockedCells.insert(200);
    EXPECT_FALSE(probe->Put_On_Map(Cell_Coord(200)));
    EXPECT_TRUE(probe->In_Limbo());
    ++ScenarioInit;
    EXPECT_TRUE(probe->Put_On_Map(Cell_Coord(200)));
    --ScenarioInit;
}

TEST_F(ObjectTest, DamageResults)
{
    // Each row gives strength and damage going in, then the result, the damage actually taken and
    // the strength left. Results are judged against a full strength of 100, so half is 50: 60 - 15
    // = 45 crosses it, while 40 - 15 = 25 started below it and counts as light.
    struct Case {
        int16_t strength;
        int32_t damage;
        DamageResult result;
        int32_t taken;
        int16_t left;
    } cases[] = {
        {60, 15, RESULT_HALF, 15, 45},       // falls below half
        {40, 15, RESULT_LIGHT, 15, 25},      // already below half
        {50, 1, RESULT_HALF, 1, 49},         // at half counts as above it
        {16, 15, RESULT_MAJOR, 15, 1},       // down to 1 hit point
        {10, 15, RESULT_DESTROYED, 10, 0},   // takes only what is left
        {15, 15, RESULT_DESTROYED, 15, 0},
        {60, 0, RESULT_NONE, 0, 60},
    };
    for (const Case& c : cases) {
        Probe* probe = new Probe;
        probe->Strength = c.strength;
        // Absorb_Damage writes the amount taken back into its first argument, so each case needs a
        // copy it may change.
        int32_t damage = c.damage;
        EXPECT_EQ(probe->Absorb_Damage(damage, 0, 4, nullptr), c.result) << c.strength << " " << c.damage;
        EXPECT_EQ(damage, c.taken) << c.strength << " " << c.damage;
        EXPECT_EQ(probe->Strength, c.left) << c.strength << " " << c.damage;
        delete probe;
    }

    // The armour scales it first; no warhead, dead and immune take nothing.
    Probe* probe = new Probe;
    int32_t damage = 100;
    // This warhead does a quarter of its damage to the probe: 100 becomes 25, and the 75 left is
    // still above half, hence a light result. The table above uses warhead 4, which gets through
    // in full.
    EXPECT_EQ(probe->Absorb_Damage(damage, 0, 2, nullptr), RESULT_LIGHT);
    EXPECT_EQ(damage, 25);
    EXPECT_EQ(probe->Strength, 75);
    probe->Strength = 0;
    damage = 100;
    EXPECT_EQ(probe->Absorb_Damage(damage, 0, 4, nullptr), RESULT_NONE);
    Probe* wall = new Probe(&ImmuneType);
    damage = 100;
    EXPECT_EQ(wall->Absorb_Damage(damage, 0, 4, nullptr), RESULT_NONE);
    EXPECT_EQ(wall->Strength, 100);
    damage = 100;
    EXPECT_EQ(probe->Absorb_Damage(damage, 0, WARHEAD_NONE, nullptr), RESULT_NONE);
}

TEST_F(ObjectTest, DestroyedObjectIsForgottenByAll)
{
    Probe* victim = new Probe;
    Probe* other = new Probe;
    Probe* third = new Probe;
    ASSERT_TRUE(victim->Put_On_Map(Cell_Coord(500)));
    ASSERT_TRUE(victim->Select());
    int32_t damage = 1000;
    EXPECT_EQ(victim->Absorb_Damage(damage, 0, 4, other), RESULT_DESTROYED);
    EXPECT_EQ(damage, 100);
    EXPECT_FALSE(victim->Is_Selected());
    // Each probe, the victim included, must have been told to forget this target, with true as the
    // second value. More than one notice may arrive, so the loop checks that there is at least one
    // and that all are the same.
    const std::pair<Target, bool> expected(victim->Target_Number(), true);
    // The techno layer's freeze forgets it everywhere once more.
    for (Probe* probe : {victim, other, third}) {
        ASSERT_FALSE(probe->Record().Forgotten.empty());
        for (const auto& forgotten : probe->Record().Forgotten) EXPECT_EQ(forgotten, expected);
    }
}

TEST_F(ObjectTest, StrengthFraction)
{
    Probe* probe = new Probe;
    probe->Strength = 50;
    // The fraction is in 256ths of full strength: 50 of 100 gives 50 * 256 / 100 = 128, and full
    // strength gives 256.
    EXPECT_EQ(probe->Strength_Fraction(), 128);
    probe->Strength = 100;
    EXPECT_EQ(probe->Strength_Fraction(), 256);
    Probe* raw = new Probe(&NoStrengthType);
    raw->Strength = 37;
    EXPECT_EQ(raw->Strength_Fraction(), 37);
}

TEST_F(ObjectTest, SelectionOrderPutsLeadersFirst)
{
    Probe* first = new Probe;
    Probe* leader = new Probe(&LeaderType);
    Probe* last = new Probe;
    for (Probe* probe : {first, leader, last}) ASSERT_TRUE(probe->Put_On_Map(Cell_Coord(600 + probe->Slot())));

    // The leader is selected second, so finding it at index 0 proves it was put ahead of an
    // earlier entry. The ordinary probes keep the order in which they were selected.
    EXPECT_TRUE(first->Select());
    EXPECT_FALSE(first->Select());
    EXPECT_TRUE(leader->Select());
    EXPECT_TRUE(last->Select());
    ASSERT_EQ(SelectedObjects.Used_Count(), 3);
    EXPECT_EQ(SelectedObjects[0], leader);
    EXPECT_EQ(SelectedObjects[1], first);
    EXPECT_EQ(SelectedObjects[2], last);
    EXPECT_TRUE(leader->Is_Selected());

    first->Unselect();
    EXPECT_FALSE(first->Is_Selected());
    EXPECT_EQ(SelectedObjects.Used_Count(), 2);

    // Another house's object empties the selection first.
    Probe* enemy = new Probe(&PlainType, &BadSide);
    enemy->Flags |= TechnoObject::IS_DISCOVERED_BY_PLAYER;
    ASSERT_TRUE(enemy->Put_On_Map(Cell_Coord(700)));
    EXPECT_TRUE(enemy->Select());
    ASSERT_EQ(SelectedObjects.Used_Count(), 1);
    EXPECT_EQ(SelectedObjects[0], enemy);
    EXPECT_FALSE(leader->Is_Selected());
    // And the player's own after an enemy's.
    EXPECT_TRUE(last->Select());
    ASSERT_EQ(SelectedObjects.Used_Count(), 1);
    EXPECT_EQ(SelectedObjects[0], last);

    Deselect_Everything();
    EXPECT_EQ(SelectedObjects.Used_Count(), 0);
    EXPECT_FALSE(last->Is_Selected());
}

TEST_F(ObjectTest, SelectRefusals)
{
    Probe* fixed = new Probe(&FixedType);
    EXPECT_FALSE(fixed->Select());
    // DebugFlag lifts the refusal for this type, but not the one against selecting an object
    // twice.
    DebugFlag = true;
    EXPECT_TRUE(fixed->Select());
    EXPECT_FALSE(fixed->Select());
    EXPECT_EQ(SelectedObjects.Used_Count(), 1);
    fixed->Unselect();
    EXPECT_EQ(SelectedObjects.Used_Count(), 0);
    DebugFlag = false;

    Probe* delivered = new Probe;
    delivered->Flags |= TechnoObject::IS_DELIVERY;
    EXPECT_FALSE(delivered->Select());
    delivered->House = &BadSide;  // not the player's to move
    delivered->Flags |= TechnoObject::IS_DISCOVERED_BY_PLAYER;
    EXPECT_TRUE(delivered->Select());

    Probe* waiting = new Probe;
    // While the map has a pending object, another object cannot be selected. The pointer is
    // cleared before the last check because MapScreen is shared.
    MapScreen.PendingObject = waiting;
    Probe* probe = new Probe;
    EXPECT_FALSE(probe->Select());
    MapScreen.PendingObject = nullptr;
    EXPECT_TRUE(probe->Select());
}

TEST_F(ObjectTest, SelectionBracketsAreMarkedAsOverlap)
{
    Probe* probe = new Probe;
    ASSERT_TRUE(probe->Put_On_Map(Cell_Coord(1000)));
    // Placement has left the probe marked down. Overlap marks are accepted in that state, and down
    // and up must alternate: a repeat of either is refused, as is an overlap mark after MARK_UP.
    EXPECT_TRUE(probe->Mark_Area(MARK_OVERLAP_DOWN));
    EXPECT_TRUE(probe->Mark_Area(MARK_OVERLAP_UP));
    EXPECT_FALSE(probe->Mark_Area(MARK_DOWN));
    EXPECT_TRUE(probe->Mark_Area(MARK_UP));
    EXPECT_FALSE(probe->Mark_Area(MARK_UP));
    EXPECT_FALSE(probe->Mark_Area(MARK_OVERLAP_DOWN));
    EXPECT_TRUE(probe->Mark_Area(MARK_DOWN));
    // A redraw is asked for once until it is drawn.
    probe->Bits &= ~GameObject::IS_TO_REDRAW;
    EXPECT_TRUE(probe->Mark_Area(MARK_CHANGE));
    EXPECT_FALSE(probe->Mark_Area(MARK_CHANGE));
    EXPECT_TRUE(probe->Redraw_Requested());
    MapScreen.RedrawFlags = 0;
    int32_t param = 0;
    // MARK_CHANGE set the bit above, so it is cleared again; otherwise the radio message could not
    // be seen to set it.
    probe->Bits &= ~GameObject::IS_TO_REDRAW;
    EXPECT_EQ(probe->Hear_Radio(nullptr, RADIO_REDRAW, param), RADIO_ROGER);
    EXPECT_TRUE(probe->Redraw_Requested());
    EXPECT_NE(MapScreen.RedrawFlags & REDRAW_WANTED, 0u);
    EXPECT_EQ(probe->Hear_Radio(nullptr, RADIO_HELLO, param), RADIO_ROGER);  // the radio layer's answer
}

TEST_F(ObjectTest, MoveStopsAtTheMapEdge)
{
    Probe* probe = new Probe;
    ASSERT_TRUE(probe->Put_On_Map(Cell_Coord(0)));
    // Move returns true even when the edge or a blocked cell holds the object where it is, so the
    // coordinate has to be checked as well. False comes back for 8, which is past the last
    // direction.
    EXPECT_TRUE(probe->Move(DIR_W));
    EXPECT_EQ(probe->Coord, Cell_Coord(0));
    EXPECT_TRUE(probe->Is_Down());
    EXPECT_TRUE(probe->Move(DIR_N));
    EXPECT_TRUE(probe->Move(DIR_NW));
    EXPECT_EQ(probe->Coord, Cell_Coord(0));

    EXPECT_TRUE(probe->Move(DIR_SE));
    EXPECT_EQ(probe->Coord, Cell_Coord(65));
    BlockedCells.insert(66);
    EXPECT_TRUE(probe->Move(DIR_E));
    EXPECT_EQ(probe->Coord, Cell_Coord(65));
    EXPECT_FALSE(probe->Move(8));

    Probe* corner = new Probe;
    ASSERT_TRUE(corner->Put_On_Map(Cell_Coord(4095)));
    EXPECT_TRUE(corner->Move(DIR_E));
    EXPECT_TRUE(corner->Move(DIR_S));
    EXPECT_EQ(corner->Coord, Cell_Coord(4095));
    EXPECT_TRUE(corner->Move(DIR_W));
    EXPECT_EQ(corner->Coord, Cell_Coord(4094));
}

TEST_F(ObjectTest, PointersBecomeTargetsAroundSaving)
{
    Probe* probe = new Probe;
    // Past slot 0, so that the slot is seen to travel.
    new Probe;
    Probe* next = new Probe;
    Make_In<Trigger>(Triggers);
    Trigger* trigger = Make_In<Trigger>(Triggers);
    probe->Next = next;
    probe->Trigger = trigger;
    // From here until Unswizzle_Pointers the two fields hold target numbers in place of addresses
    // and must not be followed.
    probe->Swizzle_Pointers();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(probe->Next), uintptr_t(next->Target_Number()));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(probe->Trigger), uintptr_t(Build_Target(TargetKind::Trigger, 1)));
    probe->Unswizzle_Pointers();
    EXPECT_EQ(probe->Next, next);
    EXPECT_EQ(probe->Trigger, trigger);

    Probe* alone = new Probe;
    alone->Swizzle_Pointers();
    alone->Unswizzle_Pointers();
    EXPECT_EQ(alone->Next, nullptr);
    EXPECT_EQ(alone->Trigger, nullptr);
    // Cleared before the triggers are destroyed, so that the probe is not left pointing at a
    // destroyed one.
    probe->Trigger = nullptr;
    while (Triggers.Count() > 0) Destroy_In(Triggers, Triggers[0]);
}

TEST_F(ObjectTest, DistanceToAStructureIsToItsEdge)
{
    Probe* probe = new Probe;
    probe->Coord = Cell_Coord(0);
    auto* building = Make_In<Dummy<Building>>(Buildings);
    ASSERT_NE(building, nullptr);
    building->Coord = Cell_Coord(2);
    const Target target = building->Target_Number();
    // Two cells are 512 units and half the structure's width, 128, comes off, leaving 384. At 100
    // units the subtraction would go below zero, so the answer is 0. A bare cell has no edge to
    // deduct: 3 * 256 = 768.
    EXPECT_EQ(probe->Distance(target), 512 - 128);  // a 1 x 1 structure
    building->Coord = Coord_Add(Cell_Coord(0), 100);
    EXPECT_EQ(probe->Distance(target), 0);
    EXPECT_EQ(probe->Distance(As_Target(CellIndex(3))), 768);
    Destroy_In(Buildings, building);
}

}  // namespace

namespace {

TEST(TypeTest, BaseTypeAnswers)
{
    // Ten letters, of which the name keeps the first 8. A shorter name stays whole and a null one
    // reads as an empty string.
    const TestType type("ABCDEFGHIJ", true, 50);
    EXPECT_STREQ(type.Name(), "ABCDEFGH");
    const TestType short_name("E1", true, 50);
    EXPECT_STREQ(short_name.Name(), "E1");
    const TestType no_name(nullptr, true, 50);
    EXPECT_STREQ(no_name.Name(), "");
    EXPECT_EQ(type.Footprint(false)[0], 0);
    EXPECT_EQ(type.Footprint(true)[1], CELL_LIST_END);
    EXPECT_EQ(type.Overlap_Cells()[0], CELL_LIST_END);
    int width = 0, height = 0;
    type.Pixel_Size(width, height);
    EXPECT_EQ(width, 10);
    EXPECT_EQ(height, 10);
    EXPECT_EQ(type.Owner_Mask(), TechnoType::OWNED_BY_ALL);
    EXPECT_EQ(type.Adjust_Coord(0x12345678), 0x12345678u);
    EXPECT_EQ(type.Price(), 0);
    EXPECT_EQ(type.Builder_For(false, true, HOUSE_GOODGUY), nullptr);
    EXPECT_TRUE(type.Is_Selectable());
    EXPECT_TRUE(type.Needs_Logic());
    EXPECT_FALSE(type.Is_Immune());
    EXPECT_EQ(type.MaxStrength, 50);
    EXPECT_EQ(type.ImageData, nullptr);
}

}  // namespace

namespace {

// A type in which exactly one of the first eight arguments of ObjectType is true, chosen by
// number. That ties each flag bit to one argument position, so two swapped arguments would show
// up. The overrides answer nothing, since the test reads TypeFlags alone.
class FlagType : public ObjectType {
public:
    explicit FlagType(int argument)
        : ObjectType(argument == 0, argument == 1, argument == 2, argument == 3, argument == 4, argument == 5,
                     argument == 6, argument == 7, 0, "F", 0, 1)
    {
    }
    bool Spawn_At(CellIndex, HouseTypeId) const override { return false; }
    GameObject* Make_Instance(HouseTypeId) const override { return nullptr; }
};

TEST(TypeTest, ConstructorArgumentsSetTheirFlagBits)
{
    // In argument order: bits 7, 6, 0, 1, 2, 3, 4 and 5.
    const uint32_t bits[8] = {0x80, 0x40, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20};
    for (int argument = 0; argument < 8; ++argument) EXPECT_EQ(FlagType(argument).TypeFlags, bits[argument]);
}

}  // namespace
