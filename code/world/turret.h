// TurretObject: vehicles whose turret turns apart from the body.
#pragma once

#include "code/world/drive.h"

class TurretObject : public DriveObject {
public:
    TurretObject() {}
    explicit TurretObject(NoInitClass x) : DriveObject(x) {}
};
