// Terrain and its type, TerrainType; filled in by their own module.
#pragma once

#include "code/world/object.h"
#include "code/world/type.h"
#include "library/heap.h"

class TerrainType : public ObjectType {
public:
    using ObjectType::ObjectType;
    ClassKind Kind_Of() const override { return ClassKind::TerrainType; }

    // The static table, built once at start-up; empty until its module
    // fills it, so lookups find nothing.
    static void Init_Types();
    static const TerrainType* Type_Record(int id);
    // 255 for a null name or none that matches.
    static int From_Name(const char* name);
};

class Terrain : public GameObject {
public:
    Terrain() {}
    explicit Terrain(NoInitClass x) : GameObject(x) {}

    ClassKind Kind_Of() const override { return ClassKind::Terrain; }
    Target Target_Number() const override;
};

extern ObjectHeap<Terrain> Terrains;
