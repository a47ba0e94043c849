#include "code/world/factory.h"

ObjectHeap<Factory> Factories;
