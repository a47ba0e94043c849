// Bullet and its type, BulletType; filled in by their own module.
#pragma once

#include "code/world/object.h"
#include "code/world/type.h"
#include "library/heap.h"

class BulletType : public ObjectType {
public:
    using ObjectType::ObjectType;
    ClassKind Kind_Of() const override { return ClassKind::ProjectileType; }

    // The static table, built once at start-up; empty until its module
    // fills it, so lookups find nothing.
    static void Init_Types();
    static const BulletType* Type_Record(int id);
};

class Bullet;
extern ObjectHeap<Bullet> Bullets;

class Bullet : public GameObject {
public:
    Bullet() {}
    explicit Bullet(NoInitClass x) : GameObject(x) {}

    static void* operator new(size_t) noexcept { return Take_Object_Slot(Bullets); }
    static void operator delete(void* pointer) { Bullets.Release_Object(pointer); }

    ClassKind Kind_Of() const override { return ClassKind::Projectile; }
    Target Target_Number() const override;
};

extern ObjectHeap<Bullet> Bullets;
