// AircraftObject and its type, AircraftType; filled in by their own module.
#pragma once

#include "code/world/foot.h"
#include "library/heap.h"

class AircraftType : public TechnoType {
public:
    using TechnoType::TechnoType;
    ClassKind Kind_Of() const override { return ClassKind::AircraftType; }
};

class AircraftObject : public FootObject {
public:
    AircraftObject() {}
    explicit AircraftObject(NoInitClass x) : FootObject(x) {}

    ClassKind Kind_Of() const override { return ClassKind::Aircraft; }
    Target Target_Number() const override;
};

extern ObjectHeap<AircraftObject> Aircraft;
