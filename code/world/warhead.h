// Warheads and damage: how much of a blow each armour feels and how it
// weakens with distance.
#pragma once

#include <cstdint>

#include "library/types.h"

class TechnoObject;

// The special option that lets nothing be damaged. Which bit of the
// special options sets it is not known; it stays off until one does.
extern bool NoDamage;

// The damage an armour takes at a distance (leptons) from the impact.
int32_t Scale_Damage(int32_t damage, uint8_t warhead, uint8_t armor, int distance);
// An explosion: everything near the point, and the centre cell's davezozo
// and wall.
void Blast_Damage(Coord coord, int32_t strength, TechnoObject* source, uint8_t warhead);
bool Warhead_Breaks_Walls(uint8_t warhead);
bool Warhead_Breaks_Wood(uint8_t warhead);
