// AircraftObject and its type, AircraftType; filled in by their own module.
#pragma once

#include "code/world/foot.h"
#include "library/heap.h"

class AircraftType : public TechnoType {
public:
    using TechnoType::TechnoType;
    ClassKind Kind_Of() const override { return ClassKind::AircraftType; }

    // The static table, built once at start-up; empty until its module
    // fills it, so lookups find nothing.
    static void Init_Types();
    static const AircraftType* Type_Record(int id);
    // -1 for a null name or none that matches.
    static int Find_By_Name(const char* name);
};

class AircraftObject : public FootObject {
public:
    AircraftObject() {}
    explicit AircraftObject(NoInitClass x) : FootObject(x) {}

    ClassKind Kind_Of() const override { return ClassKind::Aircraft; }
    Target Target_Number() const override;
};

extern ObjectHeap<AircraftObject> Aircraft;
