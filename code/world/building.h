// Building; filled in by its own module. Its type is in buildingtype.h.
#pragma once

#include "code/world/buildingtype.h"
#include "code/world/techno.h"
#include "library/heap.h"

class Building : public TechnoObject {
public:
    Building() {}
    explicit Building(NoInitClass x) : TechnoObject(x) {}

    ClassKind Kind_Of() const override { return ClassKind::Structure; }
    Target Target_Number() const override;
};

extern ObjectHeap<Building> Buildings;
