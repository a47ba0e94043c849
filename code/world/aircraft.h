// AircraftObject; filled in by its own module. Its type is in aircrafttype.h.
#pragma once

#include "code/world/aircrafttype.h"
#include "code/world/foot.h"
#include "library/heap.h"

class AircraftObject : public FootObject {
public:
    AircraftObject() {}
    explicit AircraftObject(NoInitClass x) : FootObject(x) {}

    ClassKind Kind_Of() const override { return ClassKind::Aircraft; }
    Target Target_Number() const override;
};

extern ObjectHeap<AircraftObject> Aircraft;
