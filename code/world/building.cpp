#include "code/world/building.h"

#include "code/world/target.h"

ObjectHeap<Building> Buildings;

Target Building::Target_Number() const { return Build_Target(TargetKind::Structure, Buildings.Index_Of(this)); }

namespace {
const uint8_t SizeWidth[9] = {1, 2, 1, 2, 2, 3, 3, 4, 5};
const uint8_t SizeHeight[9] = {1, 1, 2, 2, 3, 2, 3, 2, 5};
}  // namespace

int BuildingType::Width() const { return Size < 9 ? SizeWidth[Size] : 1; }
int BuildingType::Height() const { return Size < 9 ? SizeHeight[Size] : 1; }

void BuildingType::Init_Types() {}

const BuildingType* BuildingType::Type_Record(int) { return nullptr; }

int BuildingType::Find_By_Name(const char*) { return -1; }
