#include "library/timer.h"

#include <cerrno>
#include <thread>

#include "platform/system.h"
#include "platform/timer.h"
#include "platform/video.h"

std::atomic<TimerSystem*> ActiveTimerSystem{nullptr};

namespace {
// Timer callbacks running on this thread: a system destroyed from inside one does not wait for itself.
thread_local int32_t CallbacksHere = 0;
}  // namespace
bool TimerSystemRunning = false;
std::atomic<int32_t> TimerInCallback{0};
std::atomic<int32_t> TimerThreadId{0};

TickTimer SystemClock(0, false);

TimerSystem::TimerSystem(uint32_t rate, bool secondary) : TimerId(0), Rate(rate), SystemTicks(0), UserTicks(0)
{
    // Made active before the timer starts, so that its thread sees it from the first tick.
    TimerSystem* previous = ActiveTimerSystem;
    if (!secondary) ActiveTimerSystem = this;
    TimerId = platform::Start_Periodic_Timer(Period(), Timer_Callback, nullptr);
    if (TimerId == 0) {
        if (!secondary) ActiveTimerSystem = previous;
        platform::Debug_Output("Error - timer system failed to start. Error code %d\n", errno);
        return;
    }
    TimerSystemRunning = true;
    if (!secondary) SystemClock.Start();
}

TimerSystem::~TimerSystem()
{
    if (TimerId) platform::Kill_Periodic_Timer(TimerId);
    TimerId = 0;
    TimerSystemRunning = false;
    // No stopwatch may read a system that is gone; its thread has been joined by now.
    TimerSystem* self = this;
    if (ActiveTimerSystem.compare_exchange_strong(self, nullptr)) {
        // Another system's timer may have read us just before: wait until no
        // callback that could still hold the pointer is running.
        while (TimerInCallback.load() > CallbacksHere) std::this_thread::yield();
    }
}

void TimerSystem::Tick()
{
    SystemTicks.fetch_add(1, std::memory_order_relaxed);
    UserTicks.fetch_add(1, std::memory_order_relaxed);
}

void TimerSystem::Timer_Callback(void*)
{
    TimerInCallback.fetch_add(1);
    ++CallbacksHere;
    // Every timer has a thread of its own, so a system made again brings a new
    // one: the profiler is told of the thread that ticks now, not the first one.
    thread_local const int32_t self = platform::Current_Thread_Id();
    if (TimerThreadId.load() != self) TimerThreadId.store(self);
    TimerSystem* active = ActiveTimerSystem;
    if (active) active->Tick();
    --CallbacksHere;
    TimerInCallback.fetch_sub(1);
}

TickTimer::TickTimer(int clock, bool start) : Started(0), Accumulated(0), Clock(uint8_t(clock))
{
    if (start && TimerSystemRunning) Start();
}

int32_t TickTimer::Get_Ticks() const
{
    const TimerSystem* active = ActiveTimerSystem;
    if (!active) return 0;
    if (Clock == 0) return active->Ticks_Since_Start();
    if (Clock == 1) return active->User_Ticks();
    return 0;
}

int32_t TickTimer::Time()
{
    if (Started != 0) {
        int32_t now = Get_Ticks();
        // A clock behind the start is a timer system made anew: time goes on from it.
        if (now < Started - 1) Started = now + 1;
        Accumulated += now - (Started - 1);
        Started = now + 1;
    }
    return Accumulated;
}

int32_t TickTimer::Start()
{
    if (Started == 0) Started = Get_Ticks() + 1;
    return Time();
}

int32_t TickTimer::Stop()
{
    Time();
    Started = 0;
    return Accumulated;
}

int32_t TickTimer::Set(int32_t value, bool start)
{
    Started = 0;
    Accumulated = value;
    if (start) Start();
    return Time();
}

int32_t CountdownTimer::Time_Left()
{
    int32_t left = Duration - Time();
    return left > 0 ? left : 0;
}

int32_t CountdownTimer::Set(int32_t duration, bool start)
{
    Duration = duration;
    TickTimer::Set(0, start);
    return Time_Left();
}

void Wait_Ticks(int32_t count)
{
    // With no timer system the clock never moves; waiting would never end.
    if (!ActiveTimerSystem) return;
    TickTimer timer(0, true);
    timer.Start();
    for (int32_t round = 0; round < count; ++round) {
        // The screen shows what was drawn before the wait, not only after it.
        platform::Video_Update();
        int32_t start = timer.Time();
        while (timer.Time() <= start + 1) {
            if (!ActiveTimerSystem) return;
            platform::Clock_Idle();
        }
    }
}
