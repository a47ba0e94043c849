// The object heaps at start-up's sizes, each made where no test has made it
// yet: the tests of one run may come in any order.
#pragma once

#include "code/world/aircraft.h"
#include "code/world/anim.h"
#include "code/world/building.h"
#include "code/world/bullet.h"
#include "code/world/factory.h"
#include "code/world/house.h"
#include "code/world/infantry.h"
#include "code/world/overlay.h"
#include "code/world/smudge.h"
#include "code/world/team.h"
#include "code/world/teamtype.h"
#include "code/world/template.h"
#include "code/world/terrain.h"
#include "code/world/trigger.h"
#include "code/world/unit.h"

namespace worldtest {

template <class Heap>
void Size_Heap(Heap& heap, int32_t size)
{
    if (heap.Length() != size) heap.Set_Heap(size);
}

inline void Set_Start_Heaps()
{
    Size_Heap(Units, UNIT_MAX);
    Size_Heap(Factories, FACTORY_MAX);
    Size_Heap(Terrains, TERRAIN_MAX);
    Size_Heap(Templates, TEMPLATE_MAX);
    Size_Heap(Smudges, SMUDGE_MAX);
    Size_Heap(Overlays, OVERLAY_MAX);
    Size_Heap(Infantry, INFANTRY_MAX);
    Size_Heap(Bullets, BULLET_MAX);
    Size_Heap(Buildings, BUILDING_MAX);
    Size_Heap(Anims, ANIM_MAX);
    Size_Heap(Aircraft, AIRCRAFT_MAX);
    Size_Heap(Triggers, TRIGGER_MAX);
    Size_Heap(TeamTypes, TEAMTYPE_MAX);
    Size_Heap(Teams, TEAM_MAX);
    Size_Heap(Houses, HOUSE_MAX);
}

}  // namespace worldtest
