// Anim and its type, AnimType; filled in by their own module.
#pragma once

#include "code/world/object.h"
#include "code/world/type.h"
#include "library/heap.h"

class AnimType : public ObjectType {
public:
    using ObjectType::ObjectType;
    ClassKind Kind_Of() const override { return ClassKind::AnimationType; }

    // The static table, built once at start-up; empty until its module
    // fills it, so lookups find nothing.
    static void Init_Types();
    static const AnimType* Type_Record(int id);
};

class Anim : public GameObject {
public:
    Anim() {}
    explicit Anim(NoInitClass x) : GameObject(x) {}

    ClassKind Kind_Of() const override { return ClassKind::Animation; }
    Target Target_Number() const override;
};

extern ObjectHeap<Anim> Anims;
