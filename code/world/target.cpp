/*
 * Turns 16-bit target values back into object pointers, coordinates and cells. The typed lookups
 * go through Slot_Of, which checks the kind and the heap's length but not whether the slot is in
 * use; Target_To_Live_Object goes through Live_Slot, which answers for used slots alone. The
 * techno and coordinate lookups call methods on what they find, so they take the live path first.
 * A failed lookup gives null for a pointer and 0 for a coordinate.
 */
#include "code/world/target.h"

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

// Targets come from other machines too: a slot beyond the heap is nothing.
template <class T>
T* Slot_Of(ObjectHeap<T>& heap, Target target, TargetKind kind)
{
    // Slot numbers repeat from heap to heap, so without this test a vehicle target could yield the
    // building in the same slot.
    if (Target_Kind(target) != kind) return nullptr;
    const int index = Target_Index(target);
    // The index is the low twelve bits, 0 to 4095, so it cannot be negative and the upper bound is
    // the one check needed.
    if (index >= heap.Length()) return nullptr;
    return heap.Slot_Object(index);
}

// One look at the heap: the slot in use, and what it holds.
template <class T>
T* Live_Slot(ObjectHeap<T>& heap, int index)
{
    return heap.Is_Slot_Used(index) ? heap.Slot_Object(index) : nullptr;
}

}  // namespace

// Only a live object may be asked anything.
GameObject* Target_To_Live_Object(Target target)
{
    const int index = Target_Index(target);
    switch (Target_Kind(target)) {
    case TargetKind::Vehicle: return Live_Slot(Units, index);
    case TargetKind::Infantry: return Live_Slot(Infantry, index);
    case TargetKind::Structure: return Live_Slot(Buildings, index);
    case TargetKind::Terrain: return Live_Slot(Terrains, index);
    case TargetKind::Aircraft: return Live_Slot(Aircraft, index);
    case TargetKind::Projectile: return Live_Slot(Bullets, index);
    case TargetKind::Animation: return Live_Slot(Anims, index);
    // Cells, triggers, teams and team types are not game objects and end here.
    default: return nullptr;
    }
}

Unit* Target_To_Unit(Target target) { return Slot_Of(Units, target, TargetKind::Vehicle); }
InfantryObject* Target_To_Infantry(Target target) { return Slot_Of(Infantry, target, TargetKind::Infantry); }
Building* Target_To_Building(Target target) { return Slot_Of(Buildings, target, TargetKind::Structure); }
AircraftObject* Target_To_Aircraft(Target target) { return Slot_Of(Aircraft, target, TargetKind::Aircraft); }
Bullet* Target_To_Bullet(Target target) { return Slot_Of(Bullets, target, TargetKind::Projectile); }
Anim* Target_To_Anim(Target target) { return Slot_Of(Anims, target, TargetKind::Animation); }
Trigger* Target_To_Trigger(Target target) { return Slot_Of(Triggers, target, TargetKind::Trigger); }
Team* Target_To_Team(Target target) { return Slot_Of(Teams, target, TargetKind::Team); }
TeamType* Target_To_TeamType(Target target) { return Slot_Of(TeamTypes, target, TargetKind::TeamType); }

GameObject* Target_To_Object(Target target)
{
    switch (Target_Kind(target)) {
    case TargetKind::Vehicle: return Target_To_Unit(target);
    case TargetKind::Infantry: return Target_To_Infantry(target);
    case TargetKind::Structure: return Target_To_Building(target);
    case TargetKind::Terrain: return Slot_Of(Terrains, target, TargetKind::Terrain);
    case TargetKind::Aircraft: return Target_To_Aircraft(target);
    case TargetKind::Projectile: return Target_To_Bullet(target);
    case TargetKind::Animation: return Target_To_Anim(target);
    default: return nullptr;
    }
}

TechnoObject* Target_To_Techno(Target target)
{
    GameObject* object = Target_To_Live_Object(target);
    // This test is what makes the downcast valid.
    if (object && object->Has_Techno_Layer()) return static_cast<TechnoObject*>(object);
    return nullptr;
}

Coord Target_To_Coord(Target target)
{
    if (target == TARGET_NONE) return 0;
    // A cell target needs no heap: its index is the cell itself.
    if (Is_Target_Cell(target)) return Cell_Coord(CellIndex(Target_Index(target)));
    GameObject* object = Target_To_Live_Object(target);
    if (!object || !object->Is_Active()) return 0;
    return object->Aim_Coord();
}

Coord Target_To_Move_Coord(Target target)
{
    if (target == TARGET_NONE) return 0;
    if (Is_Target_Cell(target)) return Cell_Coord(CellIndex(Target_Index(target)));
    GameObject* object = Target_To_Live_Object(target);
    // Unlike Target_To_Coord, this does not test Is_Active, and it asks for the docking point
    // instead of the aiming point.
    if (!object) return 0;
    return object->Dock_Point();
}

// A target that cannot be resolved becomes the cell of coordinate 0, which the caller cannot tell
// from a real target there.
CellIndex Target_To_Cell(Target target) { return Coord_Cell(Target_To_Coord(target)); }
