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

// 1 when anything was delivered.
int Create_Reinforcement(TeamType* type);
int Do_Reinforcements(House* house, const TechnoType* type, const TechnoType* transport, int mission,
                      int32_t argument);
// Flies in up to count aircraft; the number placed.
int Create_Air_Reinforcement(House* house, const TechnoType* type, int count, MissionType mission, Target target,
                             Target destination);
