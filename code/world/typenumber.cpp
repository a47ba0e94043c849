#include "code/world/typenumber.h"

#include "code/world/aircraft.h"
#include "code/world/building.h"
#include "code/world/infantry.h"
#include "code/world/unit.h"

int Class_Type_Number(const TechnoObject* object)
{
    if (!object) return -1;
    switch (object->Kind_Of()) {
    case ClassKind::Vehicle: {
        const Unit* unit = static_cast<const Unit*>(object);
        return unit->Class ? int(unit->Class->TypeId) : -1;
    }
    case ClassKind::Infantry: {
        const InfantryObject* soldier = static_cast<const InfantryObject*>(object);
        return soldier->Class ? int(soldier->Class->TypeId) : -1;
    }
    case ClassKind::Aircraft: {
        const AircraftObject* plane = static_cast<const AircraftObject*>(object);
        return plane->Class ? int(plane->Class->TypeId) : -1;
    }
    case ClassKind::Structure: {
        const Building* building = static_cast<const Building*>(object);
        return building->Class ? int(building->Class->TypeId) : -1;
    }
    default: return -1;
    }
}

namespace {

struct Hooker {
    Hooker()
    {
        if (!TechnoCalls.Type_Number) TechnoCalls.Type_Number = Class_Type_Number;
    }
} HookAtStartUp;

}  // namespace
