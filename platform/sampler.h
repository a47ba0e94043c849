// Samples where threads are executing: each listed thread gets a timer on
// its own CPU clock that interrupts it once per millisecond of its running
// time and reports its program counter. The report runs in signal context
// on the sampled thread, so it may only do async-signal-safe work.
#pragma once

#include <cstdint>

namespace platform {

// address: the program counter minus the start of the program's code, cut
// to 32 bits; thread: the thread's place in the list given to Start_Sampling.
using SampleProc = void (*)(uint32_t address, int thread);

// Answers false (and samples nothing) when no timer could be made for any
// thread or sampling is already on. Threads by Current_Thread_Id.
bool Start_Sampling(const int32_t* threads, int count, SampleProc proc);

// Stops every timer and returns once no report is running any more.
void Stop_Sampling();

}  // namespace platform
