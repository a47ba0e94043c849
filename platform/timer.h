// Periodic timer callbacks, each on a thread of its own, and the clock they
// run on: a steady clock, or under KORVANE_CLOCK=manual a clock that moves
// only when the frame loop or a test advances it.
#pragma once

#include <cstdint>

namespace platform {

using TimerProc = void (*)(void* user);

// Calls proc (user) every period milliseconds from now on. Periods are
// counted from the start, not from the last call, so they never drift.
// Answers the timer's id, or 0 when no timer could be made (period 0, no proc).
uint32_t Start_Periodic_Timer(uint32_t period_ms, TimerProc proc, void* user);

// Stops the timer and waits for its thread to end; a call already running
// finishes first. Unknown ids are ignored.
void Kill_Periodic_Timer(uint32_t id);

// Milliseconds on the clock the timers run on (steady or manual).
uint64_t Clock_Milliseconds();

// True when timers started now run on the manual clock.
bool Clock_Is_Manual();

// Manual clock: moves it forward and runs every callback that falls due on
// the way, in order of due time, on the calling thread. Ignored on the steady clock.
void Advance_Clock(uint32_t milliseconds);

// One turn of a busy wait on the clock: on the steady clock gives the
// processor away for a moment; on the manual clock advances it by 1 ms,
// since nobody else would while the main thread waits.
void Clock_Idle();

// The calling thread's system-wide id (the profiler samples threads by it).
int32_t Current_Thread_Id();

}  // namespace platform
