#include "code/world/house.h"

ObjectHeap<House> Houses;
