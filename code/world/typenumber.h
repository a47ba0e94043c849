// The number of a techno object's type in its own table (vehicles,
// infantry, aircraft, buildings), from its class.
#pragma once

class TechnoObject;

// -1 for none or an object without a class.
int Class_Type_Number(const TechnoObject* object);
