// What the building, infantry and aircraft type tables ask of modules that
// have not landed yet: making the objects of their types, a building's
// act-like house, the houses' production test and the screen mode. Left
// null, each answers as noted; the modules point them at themselves as they
// land, and tests at stand-ins.
#pragma once

#include <cstdint>

#include "library/types.h"

class GameObject;
class Building;
class House;
class TechnoType;
class BuildingType;
class InfantryType;
class AircraftType;

struct TypeServices {
    // A new object of the type for the house, in limbo; null: none made.
    GameObject* (*Make_Building)(const BuildingType& type, HouseTypeId house);
    GameObject* (*Make_Infantry)(const InfantryType& type, HouseTypeId house);
    GameObject* (*Make_Aircraft)(const AircraftType& type, HouseTypeId house);
    // The house a building acts like; null: its house's own ActLike.
    HouseTypeId (*Act_Like)(const Building* building);
    // The houses' production test for a type; null: allowed.
    bool (*Can_Build)(House* house, const TechnoType& type, HouseTypeId act_like);
    // The 640-pixel modes fetch the "ICNH" icons; null: high resolution.
    bool (*Is_High_Resolution)();
};
extern TypeServices TypeCalls;
