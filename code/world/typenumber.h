// The number of a techno object's type in its own table (vehicles,
// infantry, aircraft, buildings), from its class: the answer the techno
// layer's Type_Number question gets.
#pragma once

class TechnoObject;

// -1 for none or an object without a class.
int Class_Type_Number(const TechnoObject* object);
// Points the techno layer's question here (done at start-up when nothing
// else answers it).
void Hook_Type_Numbers();
