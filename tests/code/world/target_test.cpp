/*
 * Checks how a packed target number turns back into an object, a coordinate or a cell. A table of
 * callbacks, one row for each kind kept in a heap, lets a single test fill the heap, look up its
 * last slot, step beyond it and release it in the same way for every row. The other tests cover
 * cells, kinds that give no object, an inactive object, and the clearing of targets that teams
 * still hold.
 */
#include <gtest/gtest.h>

#include <functional>

#include "tests/code/world/probe.h"

namespace {

class TargetTest : public WorldTest {};

// One row per kind: its heap's capacity, how to fill and empty a slot, and
// which conversion of the table gives its objects.
struct KindCase {
    TargetKind Kind;
    std::function<int()> Capacity;
    // Gives null once the heap is full, which the test uses to prove that it really reached the
    // last slot.
    std::function<void*()> Make;
    std::function<void(void*)> Destroy;
    std::function<void*(Target)> Convert;
    bool Object;  // Target_To_Object gives it
    bool Techno;  // Target_To_Techno gives it
};

// The heap is captured by reference, so it must outlive the row; the global heaps do. Rows pass
// void pointers because the classes share no base, and T restores the type for Destroy_In.
template <class T, class Heap>
KindCase Case(TargetKind kind, Heap& heap, std::function<void*(Target)> convert, bool object, bool techno)
{
    return KindCase{kind,
                    [&heap] { return int(heap.Length()); },
                    [&heap] { return static_cast<void*>(Make_In<T>(heap)); },
                    [&heap](void* p) { Destroy_In(heap, static_cast<T*>(p)); },
                    convert,
                    object,
                    techno};
}

// Terrain goes through Target_To_Object, so its Convert and Object checks ask the same function.
// Triggers, teams and team types are no game objects, hence false in both columns.
std::vector<KindCase> Kinds()
{
    return {
        Case<Dummy<Unit>>(TargetKind::Vehicle, Units, [](Target t) -> void* { return Target_To_Unit(t); }, true, true),
        Case<Dummy<InfantryObject>>(TargetKind::Infantry, Infantry,
                                    [](Target t) -> void* { return Target_To_Infantry(t); }, true, true),
        Case<Dummy<Building>>(TargetKind::Structure, Buildings,
                              [](Target t) -> void* { return Target_To_Building(t); }, true, true),
        Case<Dummy<Terrain>>(TargetKind::Terrain, Terrains, [](Target t) -> void* { return Target_To_Object(t); },
                             true, false),
        Case<Dummy<AircraftObject>>(TargetKind::Aircraft, Aircraft,
                                    [](Target t) -> void* { return Target_To_Aircraft(t); }, true, true),
        Case<Dummy<Bullet>>(TargetKind::Projectile, Bullets, [](Target t) -> void* { return Target_To_Bullet(t); },
                            true, false),
        Case<Dummy<Anim>>(TargetKind::Animation, Anims, [](Target t) -> void* { return Target_To_Anim(t); }, true,
                          false),
        Case<Trigger>(TargetKind::Trigger, Triggers, [](Target t) -> void* { return Target_To_Trigger(t); }, false,
                      false),
        Case<Team>(TargetKind::Team, Teams, [](Target t) -> void* { return Target_To_Team(t); }, false, false),
        Case<TeamType>(TargetKind::TeamType, TeamTypes, [](Target t) -> void* { return Target_To_TeamType(t); },
                       false, false),
    };
}

TEST_F(TargetTest, EachKindAtTheLastSlotBeyondItAndOnAReleasedSlot)
{
    for (const KindCase& kind : Kinds()) {
        SCOPED_TRACE(int(kind.Kind));
        const int capacity = kind.Capacity();
        std::vector<void*> made;
        for (int i = 0; i < capacity; ++i) made.push_back(kind.Make());
        ASSERT_NE(made.back(), nullptr);
        EXPECT_EQ(kind.Make(), nullptr);  // full

        const Target last = Build_Target(kind.Kind, capacity - 1);
        const Target beyond = Build_Target(kind.Kind, capacity);
        EXPECT_EQ(kind.Convert(last), made.back());
        EXPECT_EQ(kind.Convert(beyond), nullptr);
        // 0xFFF is the largest index the twelve low bits can hold, far from the edge that the
        // check above probes.
        EXPECT_EQ(kind.Convert(Build_Target(kind.Kind, 0xFFF)), nullptr);
        EXPECT_EQ(Target_To_Object(last), kind.Object ? made.back() : nullptr);
        EXPECT_EQ(Target_To_Object(beyond), nullptr);
        EXPECT_EQ(Target_To_Techno(last) != nullptr, kind.Techno);
        EXPECT_EQ(Target_To_Techno(beyond), nullptr);
        if (kind.Object) {
            // The cast goes from void straight to GameObject, so it relies on that base lying at
            // the very start of each object.
            auto* object = static_cast<GameObject*>(made.back());
            object->Coord = Cell_Coord(77);
            EXPECT_EQ(Target_To_Coord(last), Cell_Coord(77));
            EXPECT_EQ(Target_To_Move_Coord(last), Cell_Coord(77));
            EXPECT_EQ(Target_To_Cell(last), 77);
            EXPECT_EQ(object->Target_Number(), last);
        }
        EXPECT_EQ(Target_To_Coord(beyond), 0u);
        EXPECT_EQ(Target_To_Move_Coord(beyond), 0u);

        // A released slot still names its element, but nothing asks it.
        kind.Destroy(made.back());
        // Only the address is compared. The element has been destroyed, so this pointer must not
        // be followed.
        EXPECT_EQ(kind.Convert(last), made.back());
        EXPECT_EQ(Target_To_Techno(last), nullptr);
        EXPECT_EQ(Target_To_Coord(last), 0u);
        EXPECT_EQ(Target_To_Move_Coord(last), 0u);
        // Taken out first, or the loop below would destroy the released element a second time.
        made.pop_back();
        for (void* p : made) kind.Destroy(p);
    }
}

TEST_F(TargetTest, CellsNothingAndKindsWithoutObjects)
{
    EXPECT_EQ(Target_To_Coord(0x1000), 0x00800080u);
    // Cell 4095 is column 63, row 63. Its centre is 63 * 256 + 128 = 16256, or 0x3F80, in each
    // half of the coordinate.
    EXPECT_EQ(Target_To_Coord(0x1FFF), 0x3F803F80u);
    // 0x1041 splits into kind 1, a cell, and index 0x41, which is 65.
    EXPECT_EQ(Target_To_Move_Coord(0x1041), Cell_Coord(65));
    EXPECT_EQ(Target_To_Cell(0x1041), 65);
    EXPECT_EQ(Target_To_Coord(TARGET_NONE), 0u);
    EXPECT_EQ(Target_To_Move_Coord(TARGET_NONE), 0u);
    EXPECT_EQ(As_Target(CellIndex(4095)), 0x1FFF);
    for (int kind : {0, 1, 7, 10, 11, 12, 13, 15}) {
        const Target target = Build_Target(TargetKind(kind), 0);
        EXPECT_EQ(Target_To_Object(target), nullptr) << kind;
        EXPECT_EQ(Target_To_Techno(target), nullptr) << kind;
    }
    EXPECT_EQ(Target_To_Coord(Build_Target(TargetKind::Template, 5)), 0u);
    // The kind is checked before the index is used; otherwise infantry 0 would come back as the
    // unit in slot 0.
    EXPECT_EQ(Target_To_Unit(Build_Target(TargetKind::Infantry, 0)), nullptr);
}

TEST_F(TargetTest, AnInactiveObjectHasNoCoordButAMovePoint)
{
    Probe* probe = new Probe;
    probe->Coord = Cell_Coord(90);
    const Target target = probe->Target_Number();
    EXPECT_EQ(Target_To_Coord(target), Cell_Coord(90));
    // Only the flag changes, while the slot and Coord stay, so the two lookups differ purely in
    // whether they ask it.
    probe->ActiveFlags = 0;
    EXPECT_EQ(Target_To_Coord(target), 0u);
    EXPECT_EQ(Target_To_Move_Coord(target), Cell_Coord(90));
    probe->ActiveFlags = AbstractObject::IS_ACTIVE;
}

TEST_F(TargetTest, TeamsForgetTheirTargets)
{
    Probe* probe = new Probe;
    Team* team = Make_In<Team>(Teams);
    ASSERT_NE(team, nullptr);
    team->MissionTarget = probe->Target_Number();
    team->TeamTarget = probe->Target_Number();
    Team* other = Make_In<Team>(Teams);
    // A team aiming elsewhere shows that only matching targets are cleared.
    other->TeamTarget = As_Target(CellIndex(5));
    Unreference_Everywhere(probe->Target_Number(), false);
    EXPECT_EQ(team->MissionTarget, TARGET_NONE);
    EXPECT_EQ(team->TeamTarget, TARGET_NONE);
    EXPECT_EQ(other->TeamTarget, As_Target(CellIndex(5)));
    ASSERT_EQ(probe->Record().Forgotten.size(), 1u);
    EXPECT_FALSE(probe->Record().Forgotten[0].second);
    // Forgetting nothing tells nobody: the probe's list keeps its single entry.
    Unreference_Everywhere(TARGET_NONE, true);
    EXPECT_EQ(probe->Record().Forgotten.size(), 1u);
    Destroy_In(Teams, team);
    Destroy_In(Teams, other);
}

}  // namespace
