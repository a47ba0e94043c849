// Building and its type, BuildingType; filled in by their own module.
#pragma once

#include "code/world/techno.h"
#include "library/heap.h"

class BuildingType : public TechnoType {
public:
    using TechnoType::TechnoType;
    ClassKind Kind_Of() const override { return ClassKind::StructureType; }

    // The static table, built once at start-up; empty until its module
    // fills it, so lookups find nothing.
    static void Init_Types();
    static const BuildingType* Type_Record(int id);
    // -1 for a null name or none that matches.
    static int Find_By_Name(const char* name);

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
