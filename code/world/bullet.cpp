#include "code/world/bullet.h"

#include "code/world/target.h"

ObjectHeap<Bullet> Bullets;

Target Bullet::Target_Number() const { return Build_Target(TargetKind::Projectile, Bullets.Index_Of(this)); }

void BulletType::Init_Types() {}

const BulletType* BulletType::Type_Record(int) { return nullptr; }
