#include "code/world/smudge.h"

ObjectHeap<Smudge> Smudges;

void SmudgeType::Init_Types() {}

const SmudgeType* SmudgeType::Type_Record(int) { return nullptr; }

int SmudgeType::From_Name(const char*) { return 255; }
