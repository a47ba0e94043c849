/*
 * Runs a linear congruential generator with its own state, reducing the upper half to the range
 * asked for.
 */
#include "code/world/voice.h"

namespace {

uint32_t VoiceSeed = 1;

}  // namespace

void Seed_Voice_Random(uint32_t seed) { VoiceSeed = seed ? seed : 1; }

int Voice_Random(int low, int high)
{
    if (high <= low) return low;
    VoiceSeed = VoiceSeed * 1103515245u + 12345u;
    return low + int((VoiceSeed >> 16) % uint32_t(high - low + 1));
}
