#include "code/world/teamtype.h"

#include "code/world/target.h"

ObjectHeap<TeamType> TeamTypes;

Target TeamType::As_Target() const { return Build_Target(TargetKind::TeamType, TeamTypes.Index_Of(this)); }

TeamType* TeamType::Find_By_Name(const char*) { return nullptr; }
