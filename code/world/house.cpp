#include "code/world/house.h"

ObjectHeap<House> Houses;

const HouseType* HouseType::Type_Record(int) { return nullptr; }

HouseTypeId HouseType::Find_By_Name(const char*) { return HOUSE_NONE; }
