// TeamType: a scenario's recipe for an AI team; filled in by its own module.
#pragma once

#include "code/world/type.h"
#include "library/heap.h"
#include "library/types.h"

class TeamType : public AbstractType {
public:
    TeamType() : AbstractType(0, "") {}
    explicit TeamType(NoInitClass) : AbstractType(0, "") {}

    Target As_Target() const;

    // Null for a null name or none that matches.
    static TeamType* Find_By_Name(const char* name);
};

extern ObjectHeap<TeamType> TeamTypes;
