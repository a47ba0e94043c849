#include "code/world/unit.h"

#include "code/world/target.h"

ObjectHeap<Unit> Units;

Target Unit::Target_Number() const { return Build_Target(TargetKind::Vehicle, Units.Index_Of(this)); }
