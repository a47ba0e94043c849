#include "code/world/unit.h"

#include "code/world/target.h"

ObjectHeap<Unit> Units;

Target Unit::Target_Number() const { return Build_Target(TargetKind::Vehicle, Units.Index_Of(this)); }

void UnitType::Init_Types() {}

const UnitType* UnitType::Type_Record(int) { return nullptr; }

int UnitType::Find_By_Name(const char*) { return -1; }
