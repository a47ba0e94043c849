// Game time: ticks of one periodic timer, two tick counters, stopwatches and
// countdowns over them. Every duration in the game is counted in these ticks.
#pragma once

#include <atomic>
#include <cstdint>

#include "library/memory.h"

class TimerSystem : public BlockAllocated {
public:
    // Period 1000 / rate ms in integer division: 16 ms at rate 60, so the clock
    // really runs at 62.5 ticks a second. A secondary system never becomes active.
    TimerSystem(uint32_t rate, bool secondary);
    ~TimerSystem();
    TimerSystem(const TimerSystem&) = delete;
    TimerSystem& operator=(const TimerSystem&) = delete;

    void Tick();
    int32_t Ticks_Since_Start() const { return SystemTicks.load(std::memory_order_relaxed); }
    int32_t User_Ticks() const { return UserTicks.load(std::memory_order_relaxed); }
    uint32_t Period() const { return Rate ? 1000 / Rate : 0; }

    static void Timer_Callback(void* user);

    uint32_t TimerId;  // 0 when the timer could not be made
    uint32_t Rate;     // ticks a second
    // Raised on the timer's thread, read by the game: atomic so no read is torn or stale.
    std::atomic<int32_t> SystemTicks;  // clock 0
    std::atomic<int32_t> UserTicks;    // clock 1
};

// The system every stopwatch reads; null before start-up and after shutdown.
// Every timer's thread ticks it, so it is read there while the main thread
// may change it.
extern std::atomic<TimerSystem*> ActiveTimerSystem;

// True while a TimerSystem's timer exists.
extern bool TimerSystemRunning;

// For the profiler: how many timer callbacks are running now, and the
// thread that runs them (the one that ran the latest call, 0 before).
extern std::atomic<int32_t> TimerInCallback;
extern std::atomic<int32_t> TimerThreadId;

// A stopwatch over one of the two counters. The stamp is kept one above the
// counter so that 0 can mean stopped; reading folds the ticks since the
// stamp into the accumulated value. These fields are what owners save.
class TickTimer {
public:
    explicit TickTimer(int clock = 0, bool start = false);

    int32_t Get_Ticks() const;
    int32_t Time();
    int32_t Start();
    int32_t Stop();
    int32_t Set(int32_t value, bool start = true);

    int32_t Started;      // 0 while stopped, else the counter at the last fold plus 1
    int32_t Accumulated;  // ticks counted so far
    uint8_t Clock;        // 0 system, 1 user; any other value reads a clock that stays at 0
};

class CountdownTimer : public TickTimer {
public:
    CountdownTimer() : TickTimer(0, false), Duration(0) {}
    CountdownTimer(int clock, bool start) : TickTimer(clock, start), Duration(0) {}
    CountdownTimer(int clock, int32_t duration, bool start) : TickTimer(clock, false), Duration(0)
    {
        Set(duration, start);
    }

    int32_t Time_Left();
    int32_t Set(int32_t duration, bool start = true);

    int32_t Duration;
};

// Runs from start-up on; menus, palette fades and the network code read it.
extern TickTimer SystemClock;

// Busy-waits count rounds of two ticks each (callers' timings rely on the
// two). Returns at once when there is no timer system.
void Wait_Ticks(int32_t count);
