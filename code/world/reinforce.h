// Reinforcements: a team type's objects brought in from outside the map,
// loaded into their transport when there is one, and placed at the entry
// point of the way they travel (a map edge, by sea, by air).
#pragma once

#include <cstdint>

#include "code/world/defines.h"
#include "library/types.h"

class House;
class TeamType;
class TechnoType;
class TechnoObject;

// What deliveries ask of modules not landed yet. Left null: the display's
// own entry point, no loaner marks, no docking, no attack planes.
struct ReinforcementServices {
    CellIndex (*Entry_Point_Cell)(int source, House* house);
    void (*Make_Loaner)(TechnoObject* object);
    // A C17 takes the house's airfield's docking point before it is placed.
    void (*Find_Airfield)(TechnoObject* plane, House* house);
    bool (*Is_Attack_Plane)(const TechnoType* type);
    // Whether a ground mover of the type could drive into the cell.
    bool (*Clear_To_Move)(CellIndex cell, const TechnoType* type);
    // The hovercraft that lands troops on a south edge with no way in.
    const TechnoType* (*Landing_Craft)();
};
extern ReinforcementServices ReinforcementCalls;

// What the start-up gives the delivery table: a loaner is a delivery
// object, and a cargo plane sets out for its house's airfield.
void Mark_Loaner(TechnoObject* object);
void Head_For_Airfield(TechnoObject* plane, House* house);

// 1 when anything was delivered.
int Create_Reinforcement(TeamType* type);
int Do_Reinforcements(House* house, const TechnoType* type, const TechnoType* transport, int mission,
                      int32_t argument);
// Flies in up to count aircraft; the number placed.
int Create_Air_Reinforcement(House* house, const TechnoType* type, int count, MissionType mission, Target target,
                             Target destination);
