// Smudge and its type, SmudgeType; filled in by their own module.
#pragma once

#include "code/world/object.h"
#include "code/world/type.h"
#include "library/heap.h"

class SmudgeType : public ObjectType {
public:
    using ObjectType::ObjectType;
    ClassKind Kind_Of() const override { return ClassKind::SmudgeType; }
};

class Smudge : public GameObject {
public:
    Smudge() {}
    explicit Smudge(NoInitClass x) : GameObject(x) {}

    ClassKind Kind_Of() const override { return ClassKind::Smudge; }
};

extern ObjectHeap<Smudge> Smudges;
