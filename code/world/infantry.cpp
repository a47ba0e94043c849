#include "code/world/infantry.h"

#include "code/world/target.h"

ObjectHeap<InfantryObject> Infantry;

Target InfantryObject::Target_Number() const { return Build_Target(TargetKind::Infantry, Infantry.Index_Of(this)); }
