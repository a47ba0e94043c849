// Overlay and its type, OverlayType; filled in by their own module.
#pragma once

#include "code/world/object.h"
#include "code/world/type.h"
#include "library/heap.h"

class OverlayType : public ObjectType {
public:
    using ObjectType::ObjectType;
    ClassKind Kind_Of() const override { return ClassKind::OverlayType; }

    // The static table, built once at start-up; empty until its module
    // fills it, so lookups find nothing.
    static void Init_Types();
    static const OverlayType* Type_Record(int id);
    // 255 for a null name or none that matches.
    static int From_Name(const char* name);
};

class Overlay : public GameObject {
public:
    Overlay() {}
    explicit Overlay(NoInitClass x) : GameObject(x) {}

    ClassKind Kind_Of() const override { return ClassKind::Overlay; }
};

extern ObjectHeap<Overlay> Overlays;
