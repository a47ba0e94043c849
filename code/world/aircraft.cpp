#include "code/world/aircraft.h"

#include "code/world/target.h"

ObjectHeap<AircraftObject> Aircraft;

Target AircraftObject::Target_Number() const { return Build_Target(TargetKind::Aircraft, Aircraft.Index_Of(this)); }

void AircraftType::Init_Types() {}

const AircraftType* AircraftType::Type_Record(int) { return nullptr; }

int AircraftType::Find_By_Name(const char*) { return -1; }
