#include "code/world/aircraft.h"

#include "code/world/target.h"

ObjectHeap<AircraftObject> Aircraft;

Target AircraftObject::Target_Number() const { return Build_Target(TargetKind::Aircraft, Aircraft.Index_Of(this)); }
