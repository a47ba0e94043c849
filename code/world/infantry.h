// InfantryObject; filled in by its own module. Its type is in infantrytype.h.
#pragma once

#include "code/world/foot.h"
#include "code/world/infantrytype.h"
#include "library/heap.h"

class InfantryObject : public FootObject {
public:
    InfantryObject() {}
    explicit InfantryObject(NoInitClass x) : FootObject(x) {}

    ClassKind Kind_Of() const override { return ClassKind::Infantry; }
    Target Target_Number() const override;
    bool Is_Soldier() const override { return true; }
};

extern ObjectHeap<InfantryObject> Infantry;
