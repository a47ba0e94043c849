// Terrain and its type, TerrainType; filled in by their own module.
#pragma once

#include "code/world/object.h"
#include "code/world/type.h"
#include "library/heap.h"

class TerrainType : public ObjectType {
public:
    using ObjectType::ObjectType;
    ClassKind Kind_Of() const override { return ClassKind::TerrainType; }
};

class Terrain : public GameObject {
public:
    Terrain() {}
    explicit Terrain(NoInitClass x) : GameObject(x) {}

    ClassKind Kind_Of() const override { return ClassKind::Terrain; }
    Target Target_Number() const override;
};

extern ObjectHeap<Terrain> Terrains;
