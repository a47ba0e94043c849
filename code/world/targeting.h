// TargetingObject: the vehicles' per-frame fire control: it fires whichever
// weapon is ready at the fire target and otherwise aims the turret, or the
// body, at it while the vehicle keeps driving.
#pragma once

#include "code/world/turret.h"

class TargetingObject : public TurretObject {
public:
    TargetingObject() {}
    TargetingObject(int type, HouseTypeId house) : TurretObject(type, house) {}
    explicit TargetingObject(NoInitClass x) : TurretObject(x) {}

    void Frame_Update() override;
};
