// TargetingObject: the vehicles' aiming layer.
#pragma once

#include "code/world/turret.h"

class TargetingObject : public TurretObject {
public:
    TargetingObject() {}
    explicit TargetingObject(NoInitClass x) : TurretObject(x) {}
};
