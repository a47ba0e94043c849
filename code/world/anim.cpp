#include "code/world/anim.h"

#include "code/world/target.h"

ObjectHeap<Anim> Anims;

Target Anim::Target_Number() const { return Build_Target(TargetKind::Animation, Anims.Index_Of(this)); }

void AnimType::Init_Types() {}

const AnimType* AnimType::Type_Record(int) { return nullptr; }
