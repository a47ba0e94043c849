/*
 * Finds a techno object's type number by casting it to the class its kind names.
 */
#include "code/world/typenumber.h"

#include "code/world/aircraft.h"
#include "code/world/building.h"
#include "code/world/drive.h"
#include "code/world/infantry.h"
#include "code/world/unit.h"

namespace {

template <class Object>
int Number_Of(const TechnoObject* object)
{
    // The cast is unchecked, so Class_Type_Number must pair each kind with its right class.
    const Object* typed = static_cast<const Object*>(object);
    return typed->Class ? int(typed->Class->TypeId) : -1;
}

}  // namespace

int Class_Type_Number(const TechnoObject* object)
{
    if (!object) return -1;
    // Numbers from different kinds can coincide, so compare them within one kind.
    switch (object->Kind_Of()) {
    case ClassKind::Vehicle: return Number_Of<DriveObject>(object);
    case ClassKind::Infantry: return Number_Of<InfantryObject>(object);
    case ClassKind::Aircraft: return Number_Of<AircraftObject>(object);
    case ClassKind::Structure: return Number_Of<Building>(object);
    default: return -1;
    }
}
