#include "code/world/techno.h"

#include "code/world/house.h"

HouseTypeId TechnoObject::Owner() const { return House && House->Class ? House->Class->House : HOUSE_NONE; }

int32_t TechnoObject::Threat_Weight() const { return Techno_Type_Class().ThreatValue; }
