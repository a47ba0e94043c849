// Unit and its type, UnitType; filled in by their own module.
#pragma once

#include "code/world/targeting.h"
#include "library/heap.h"

class UnitType : public TechnoType {
public:
    using TechnoType::TechnoType;
    ClassKind Kind_Of() const override { return ClassKind::VehicleType; }

    // The static table, built once at start-up; empty until its module
    // fills it, so lookups find nothing.
    static void Init_Types();
    static const UnitType* Type_Record(int id);
    // -1 for a null name or none that matches.
    static int Find_By_Name(const char* name);
};

class Unit : public TargetingObject {
public:
    Unit() {}
    explicit Unit(NoInitClass x) : TargetingObject(x) {}

    ClassKind Kind_Of() const override { return ClassKind::Vehicle; }
    Target Target_Number() const override;
};

extern ObjectHeap<Unit> Units;
