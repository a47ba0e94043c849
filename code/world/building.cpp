#include "code/world/building.h"

#include "code/world/target.h"

ObjectHeap<Building> Buildings;

Target Building::Target_Number() const { return Build_Target(TargetKind::Structure, Buildings.Index_Of(this)); }
