// FootObject: the techno objects that move (vehicles, infantry, aircraft).
#pragma once

#include "code/world/techno.h"

class FootObject : public TechnoObject {
public:
    FootObject() {}
    explicit FootObject(NoInitClass x) : TechnoObject(x) {}
};
