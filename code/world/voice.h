// The voice replies' generator. Selection and orders are one player's own, so
// the replies they choose must never move the sequence every peer shares.
#pragma once

#include <cstdint>

void Seed_Voice_Random(uint32_t seed);
// A number from low to high, both included.
int Voice_Random(int low, int high);
