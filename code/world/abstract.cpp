/*
 * Measures how far an object is from a target, counting a structure from about its edge.
 */
#include "code/world/abstract.h"

#include "code/world/building.h"
#include "code/world/target.h"

void* AbstractObject::FreshSlot = nullptr;

int AbstractObject::Distance(Target target) const
{
    int distance = ::Distance(Body_Centre(), Target_To_Coord(target));
    if (Target_Kind(target) == TargetKind::Structure) {
        Building* building = Target_To_Building(target);
        // A released slot has no type to ask.
        if (building && Buildings.Is_Slot_Used(Target_Index(target))) {
            const BuildingType& type = static_cast<const BuildingType&>(building->Type_Of());
            // A building of 3 by 2 cells takes off 5 * 64 = 320; anything nearer than that counts
            // as 0.
            distance -= (type.Width() + type.Height()) * 64;
            if (distance < 0) distance = 0;
        }
    }
    return distance;
}
