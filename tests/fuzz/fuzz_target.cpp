// Targets as events from other machines bring them: any 16-bit value, on
// heaps with live, released and never used slots. Every conversion gives
// null or an element of the right heap, and only live objects are asked
// for a position.
#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>

#include "code/shell/globals.h"
#include "code/world/aircraft.h"
#include "code/world/anim.h"
#include "code/world/building.h"
#include "code/world/bullet.h"
#include "code/world/infantry.h"
#include "code/world/team.h"
#include "code/world/teamtype.h"
#include "code/world/terrain.h"
#include "code/world/trigger.h"
#include "code/world/unit.h"

namespace {

// One type shared by all the Bare objects. It only has to exist as a complete ObjectType: Spawn_At
// refuses and Make_Instance gives null, so no test object comes from it.
class AnyType : public BuildingType {
public:
    AnyType() : BuildingType(false, false, false, false, true, true, false, false, 0, "ANY", 0, 100) {}
    bool Spawn_At(CellIndex, HouseTypeId) const override { return false; }
    GameObject* Make_Instance(HouseTypeId) const override { return nullptr; }
};
const AnyType Type;

// Fills in Type_Of and Draw_At so that a world class can be built directly in its heap slot. It
// adds no data of its own, because the slot is laid out by the heap and not by this wrapper.
template <class Base>
class Bare : public Base {
public:
    const ObjectType& Type_Of() const override { return Type; }
    void Draw_At(int, int, int) override {}
};

// Slots 0 and 2 live, 1 released, 3 never used.
template <class T, class Heap>
void Fill(Heap& heap)
{
    heap.Set_Heap(4);
    T* made[3];
    // The loop variable is a reference to the pointer, so each new object is kept in made. The
    // global placement new builds in the slot just taken and passes by any operator new of the
    // class.
    for (T*& object : made) object = ::new (Take_Object_Slot(heap)) T();
    if constexpr (std::is_base_of_v<AbstractObject, T>) {
        // Each slot gets its own cell, 100, 101 or 102, so a position read from the wrong slot can
        // be told apart. Triggers, teams and team types without a Coord skip this at compile time.
        for (int i = 0; i < 3; ++i) made[i]->Coord = Cell_Coord(CellIndex(100 + i));
    }
    // An object made by placement new needs its destructor called by hand, and that has to come
    // before the slot goes back to the heap.
    made[1]->~T();
    heap.Release_Object(made[1]);
}

// Null is accepted for any target. A pointer must match the target's kind and be the very slot its
// index names; the slot need not be live, so released slot 1 passes here.
template <class T, class Heap>
void Expect_Slot(const T* result, Heap& heap, Target target, TargetKind kind)
{
    if (!result) return;
    if (Target_Kind(target) != kind) std::abort();
    // The length is compared first, so Slot_Object is only asked for an index inside the heap.
    if (Target_Index(target) >= heap.Length() || result != heap.Slot_Object(Target_Index(target))) std::abort();
}

bool Ready = false;

// Runs once per process, since the heaps are global and stay filled from one input to the next.
void Set_Up()
{
    Fill<Bare<Unit>>(Units);
    Fill<Bare<InfantryObject>>(Infantry);
    Fill<Bare<Building>>(Buildings);
    Fill<Bare<Terrain>>(Terrains);
    Fill<Bare<AircraftObject>>(Aircraft);
    Fill<Bare<Bullet>>(Bullets);
    Fill<Bare<Anim>>(Anims);
    Fill<Trigger>(Triggers);
    Fill<Team>(Teams);
    Fill<TeamType>(TeamTypes);
    Ready = true;
}

// Kinds without a case here, such as cells, teams and triggers, count as not live, so the position
// check below treats them apart from objects.
bool Live(Target target)
{
    const int slot = Target_Index(target);
    switch (Target_Kind(target)) {
    case TargetKind::Vehicle: return Units.Is_Slot_Used(slot);
    case TargetKind::Infantry: return Infantry.Is_Slot_Used(slot);
    case TargetKind::Structure: return Buildings.Is_Slot_Used(slot);
    case TargetKind::Terrain: return Terrains.Is_Slot_Used(slot);
    case TargetKind::Aircraft: return Aircraft.Is_Slot_Used(slot);
    case TargetKind::Projectile: return Bullets.Is_Slot_Used(slot);
    case TargetKind::Animation: return Anims.Is_Slot_Used(slot);
    default: return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!Ready) Set_Up();
    // Slot 0 is live after Fill, which makes it a valid unit to measure distances from.
    const Bare<Unit>* from = static_cast<Bare<Unit>*>(Units.Slot_Object(0));
    for (size_t i = 0; i + 1 < size; i += 2) {
        // Low byte first: 0x34, 0x12 gives 0x1234. An odd last byte is ignored.
        const Target target = Target(data[i] | (data[i + 1] << 8));
        Expect_Slot(Target_To_Unit(target), Units, target, TargetKind::Vehicle);
        Expect_Slot(Target_To_Infantry(target), Infantry, target, TargetKind::Infantry);
        Expect_Slot(Target_To_Building(target), Buildings, target, TargetKind::Structure);
        Expect_Slot(Target_To_Aircraft(target), Aircraft, target, TargetKind::Aircraft);
        Expect_Slot(Target_To_Bullet(target), Bullets, target, TargetKind::Projectile);
        Expect_Slot(Target_To_Anim(target), Anims, target, TargetKind::Animation);
        Expect_Slot(Target_To_Trigger(target), Triggers, target, TargetKind::Trigger);
        Expect_Slot(Target_To_Team(target), Teams, target, TargetKind::Team);
        Expect_Slot(Target_To_TeamType(target), TeamTypes, target, TargetKind::TeamType);

        GameObject* object = Target_To_Object(target);
        TechnoObject* techno = Target_To_Techno(target);
        // Stricter than Expect_Slot: a techno pointer may only come from a live slot.
        if (techno && (!Live(target) || !techno->Has_Techno_Layer())) std::abort();
        const Coord coord = Target_To_Coord(target);
        const Coord move = Target_To_Move_Coord(target);
        // Three cases: a cell answers its own coordinate, a live object its Coord, and anything
        // else, a released slot included, answers 0 for both calls.
        if (Is_Target_Cell(target)) {
            if (coord != Cell_Coord(CellIndex(Target_Index(target))) || move != coord) std::abort();
        } else if (object && Live(target)) {
            if (coord != object->Coord || move != object->Coord) std::abort();
        } else if (coord != 0 || move != 0) {
            std::abort();
        }
        if (Target_To_Cell(target) != Coord_Cell(coord)) std::abort();
        if (from->Distance(target) < 0) std::abort();
    }
    return 0;
}
