// A development aid: samples once a millisecond where the main thread is
// executing (the timer thread while a timer callback runs) and writes the
// samples to "profile.bin". Nothing in the game starts it.
//
// "profile.bin": count x 4 bytes, little-endian: entry 0 is the rate (1000
// samples a second), then one code offset a sample.
#pragma once

#include <atomic>
#include <cstdint>

enum : int32_t {
    PROFILE_ENTRIES = 60000,
    PROFILE_RATE = 1000,
};

extern uint32_t ProfileSamples[PROFILE_ENTRIES];
extern std::atomic<int32_t> ProfileCount;  // entries in use, 1 after the start
extern std::atomic<bool> ProfileFull;

void Start_Profiler();
void Stop_Profiler();
bool Profiler_Running();

// Records one sample. Runs inside the sampler's signal: when the area is
// full it only marks it so; the profiler's own thread then stops and writes.
void Profile_Record_Sample(uint32_t address);
