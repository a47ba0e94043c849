// The two random generators of the library. Neither is the C library's:
// every machine and every build must draw the same numbers.
#pragma once

#include <cstdint>

// The run-time generator: state x 1103515245 + 12345, values 0 - 32767
// from bits 16 - 30 of the new state.
void Seed_Runtime_Random(uint32_t seed);
int32_t Runtime_Random();
// The run-time generator's state, for checksums of the game state.
uint32_t Runtime_Random_State();
// Seeds the run-time generator with the current time in seconds.
void Seed_Random();
// a and b in either order; both ends included. Only the lowest 32768
// values of a wider range can come up.
int32_t Random_In_Range(int32_t a, int32_t b);

// Seed word of Random_Byte; its low three bytes are the generator's state.
// The front end stores the game's seed here at the start of every game.
extern uint32_t RandomSeed;
constexpr uint32_t RANDOM_SEED_START = 0x12349876;
uint8_t Random_Byte();
