// Overlay and its type, OverlayType; filled in by their own module.
#pragma once

#include "code/world/object.h"
#include "code/world/type.h"
#include "library/heap.h"

class OverlayType : public ObjectType {
public:
    using ObjectType::ObjectType;
    ClassKind Kind_Of() const override { return ClassKind::OverlayType; }
};

class Overlay : public GameObject {
public:
    Overlay() {}
    explicit Overlay(NoInitClass x) : GameObject(x) {}

    ClassKind Kind_Of() const override { return ClassKind::Overlay; }
};

extern ObjectHeap<Overlay> Overlays;
