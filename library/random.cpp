/*
 * Keeps two independent random generators. Runtime_Random steps RuntimeState, which Seed_Random
 * sets, and feeds Random_In_Range; Random_Byte steps RandomSeed, which Seed_Random leaves alone.
 */
#include "library/random.h"

#include "library/misc.h"
#include "platform/system.h"
#include "platform/timer.h"

namespace {
uint32_t RuntimeState = 1;
}

uint32_t RandomSeed = RANDOM_SEED_START;

void Seed_Runtime_Random(uint32_t seed)
{
    RuntimeState = seed;
}

uint32_t Runtime_Random_State()
{
    return RuntimeState;
}

int32_t Runtime_Random()
{
    RuntimeState = RuntimeState * 1103515245u + 12345u;
    return int32_t((RuntimeState >> 16) & 0x7FFF);
}

void Seed_Random()
{
    // A run on the manual clock repeats exactly, so it never reads the wall clock.
    Seed_Runtime_Random(platform::Clock_Is_Manual() ? 0x4B52564Eu : uint32_t(platform::Wall_Time_Seconds()));
}

int32_t Random_In_Range(int32_t a, int32_t b)
{
    if (a > b) {
        int32_t swap = a;
        a = b;
        b = swap;
    }
    // Subtracted unsigned, so a span wider than int32_t does not overflow.
    uint32_t mask = Power2_Mask(uint32_t(b) - uint32_t(a));
    int64_t value;
    do {
        // Values past b are drawn again, so one call may use up several numbers. A draw has 15
        // bits, so results lie at most 32767 above a.
        value = int64_t(uint32_t(Runtime_Random()) & mask) + a;
    } while (value > b);
    return int32_t(value);
}

uint8_t Random_Byte()
{
    uint32_t s0 = RandomSeed & 0xFF;
    uint32_t s1 = (RandomSeed >> 8) & 0xFF;
    uint32_t s2 = (RandomSeed >> 16) & 0xFF;
    uint32_t carry = (s0 >> 1) & 1;
    s2 = (s2 << 1) + carry;
    carry = s2 >> 8;
    s2 &= 0xFF;
    s1 = (s1 << 1) + carry;
    carry = s1 >> 8;
    s1 &= 0xFF;
    // The inverted carry acts as a borrow below. From seed 0, t is 255, s0 becomes 128 and 128 is
    // returned.
    carry ^= 1;
    uint32_t t = (((s0 >> 2) - s0 - carry) & 0xFF);
    carry = t & 1;
    s0 = (carry << 7) + (s0 >> 1);
    RandomSeed = (RandomSeed & 0xFF000000u) | (s2 << 16) | (s1 << 8) | s0;
    return uint8_t(s0 ^ s1);
}
