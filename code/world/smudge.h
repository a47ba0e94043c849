// Smudge and its type, SmudgeType; filled in by their own module.
#pragma once

#include "code/world/object.h"
#include "code/world/type.h"
#include "library/heap.h"

class SmudgeType : public ObjectType {
public:
    using ObjectType::ObjectType;
    ClassKind Kind_Of() const override { return ClassKind::SmudgeType; }

    // The static table, built once at start-up; empty until its module
    // fills it, so lookups find nothing.
    static void Init_Types();
    static const SmudgeType* Type_Record(int id);
    // 255 for a null name or none that matches.
    static int From_Name(const char* name);
};

class Smudge : public GameObject {
public:
    Smudge() {}
    explicit Smudge(NoInitClass x) : GameObject(x) {}

    ClassKind Kind_Of() const override { return ClassKind::Smudge; }
};

extern ObjectHeap<Smudge> Smudges;
