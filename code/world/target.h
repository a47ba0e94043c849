// Target values: a 16-bit reference to a cell, an object of any heap, a
// trigger, a team or a team type, kind in the top four bits and the slot
// (or cell) in the low twelve. What events, scenarios and saved games carry.
#pragma once

#include "code/world/coord.h"
#include "library/types.h"

class GameObject;
class TechnoObject;
class Unit;
class InfantryObject;
class Building;
class AircraftObject;
class Bullet;
class Anim;
class Trigger;
class Team;
class TeamType;

constexpr Target TARGET_NONE = 0;

inline Target Build_Target(TargetKind kind, int index)
{
    return Target((uint16_t(kind) << 12) | (uint16_t(index) & 0x0FFF));
}
inline TargetKind Target_Kind(Target target) { return TargetKind(target >> 12); }
inline int Target_Index(Target target) { return target & 0x0FFF; }
inline bool Target_Legal(Target target) { return target != TARGET_NONE; }
inline bool Is_Target_Cell(Target target) { return Target_Kind(target) == TargetKind::Cell; }
inline Target As_Target(CellIndex cell) { return Build_Target(TargetKind::Cell, cell); }

// The element in the target's slot, live or not; null for another kind or a
// slot beyond the heap. Callers that act on it test its active bit.
Unit* Target_To_Unit(Target target);
InfantryObject* Target_To_Infantry(Target target);
Building* Target_To_Building(Target target);
AircraftObject* Target_To_Aircraft(Target target);
Bullet* Target_To_Bullet(Target target);
Anim* Target_To_Anim(Target target);
Trigger* Target_To_Trigger(Target target);
Team* Target_To_Team(Target target);
TeamType* Target_To_TeamType(Target target);
GameObject* Target_To_Object(Target target);
// Null unless the slot holds a live object.
GameObject* Target_To_Live_Object(Target target);
// These ask the object itself, so only a live one answers.
TechnoObject* Target_To_Techno(Target target);
Coord Target_To_Coord(Target target);
Coord Target_To_Move_Coord(Target target);
CellIndex Target_To_Cell(Target target);
