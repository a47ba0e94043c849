#include "code/world/smudge.h"

ObjectHeap<Smudge> Smudges;
