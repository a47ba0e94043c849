// Factory: one production run of a house; filled in by its own module.
#pragma once

#include "library/heap.h"

class Factory {
public:
    Factory() {}
    explicit Factory(NoInitClass) {}
};

extern ObjectHeap<Factory> Factories;
