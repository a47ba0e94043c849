// Building and its type, BuildingType; filled in by their own module.
#pragma once

#include "code/world/techno.h"
#include "library/heap.h"

class BuildingType : public TechnoType {
public:
    using TechnoType::TechnoType;
    ClassKind Kind_Of() const override { return ClassKind::StructureType; }

    // The footprint's size in cells, from the size code.
    int Width() const;
    int Height() const;

    uint8_t Size = 0;
};

class Building : public TechnoObject {
public:
    Building() {}
    explicit Building(NoInitClass x) : TechnoObject(x) {}

    ClassKind Kind_Of() const override { return ClassKind::Structure; }
    Target Target_Number() const override;
};

extern ObjectHeap<Building> Buildings;
