#include "code/world/team.h"

#include "code/world/house.h"

ObjectHeap<Team> Teams;

HouseTypeId Team::Owner() const { return House && House->Class ? House->Class->House : HOUSE_NONE; }

Target Team::As_Target() const { return Build_Target(TargetKind::Team, Teams.Index_Of(this)); }

void Team::Forget(Target target)
{
    if (MissionTarget == target) MissionTarget = TARGET_NONE;
    if (TeamTarget == target) TeamTarget = TARGET_NONE;
}
