// Warheads and damage: how much of a blow each armour feels and how it
// weakens with distance.
#pragma once

#include <cstdint>

#include "library/types.h"

class TechnoObject;

// The damage an armour takes at a distance (leptons) from the impact.
int32_t Scale_Damage(int32_t damage, uint8_t warhead, uint8_t armor, int distance);
void Blast_Damage(Coord coord, int32_t strength, TechnoObject* source, uint8_t warhead);
