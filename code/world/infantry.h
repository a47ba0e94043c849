// InfantryObject and its type, InfantryType; filled in by their own module.
#pragma once

#include "code/world/foot.h"
#include "library/heap.h"

class InfantryType : public TechnoType {
public:
    using TechnoType::TechnoType;
    ClassKind Kind_Of() const override { return ClassKind::InfantryType; }

    // The static table, built once at start-up; empty until its module
    // fills it, so lookups find nothing.
    static void Init_Types();
    static const InfantryType* Type_Record(int id);
    // -1 for a null name or none that matches.
    static int Find_By_Name(const char* name);
};

class InfantryObject : public FootObject {
public:
    InfantryObject() {}
    explicit InfantryObject(NoInitClass x) : FootObject(x) {}

    ClassKind Kind_Of() const override { return ClassKind::Infantry; }
    Target Target_Number() const override;
    bool Is_Soldier() const override { return true; }
};

extern ObjectHeap<InfantryObject> Infantry;
