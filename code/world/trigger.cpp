#include "code/world/trigger.h"

#include "code/world/target.h"

ObjectHeap<Trigger> Triggers;

Target Trigger::As_Target() const { return Build_Target(TargetKind::Trigger, Triggers.Index_Of(this)); }

bool Trigger::Spring_Object(Trigger*, TriggerEvent, GameObject*) { return false; }
