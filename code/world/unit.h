// Unit and its type, UnitType; filled in by their own module.
#pragma once

#include "code/world/targeting.h"
#include "code/world/unittype.h"
#include "library/heap.h"

class Unit : public TargetingObject {
public:
    Unit() {}
    explicit Unit(NoInitClass x) : TargetingObject(x) {}

    ClassKind Kind_Of() const override { return ClassKind::Vehicle; }
    Target Target_Number() const override;
};

extern ObjectHeap<Unit> Units;
