#include "code/world/infantry.h"

#include "code/world/target.h"

ObjectHeap<InfantryObject> Infantry;

Target InfantryObject::Target_Number() const { return Build_Target(TargetKind::Infantry, Infantry.Index_Of(this)); }

void InfantryType::Init_Types() {}

const InfantryType* InfantryType::Type_Record(int) { return nullptr; }

int InfantryType::Find_By_Name(const char*) { return -1; }
