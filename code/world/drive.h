// DriveObject: the ground vehicles' track movement.
#pragma once

#include "code/world/foot.h"

class DriveObject : public FootObject {
public:
    DriveObject() {}
    explicit DriveObject(NoInitClass x) : FootObject(x) {}
};
