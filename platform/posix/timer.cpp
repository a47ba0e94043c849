#include "platform/timer.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/config.h"

namespace platform {

namespace {

using Steady = std::chrono::steady_clock;

struct Timer {
    uint32_t Id = 0;
    uint32_t Period = 0;
    TimerProc Proc = nullptr;
    void* User = nullptr;
    bool Manual = false;

    // Steady clock: the timer's own thread and its stop request.
    std::thread Thread;
    std::mutex Lock;
    std::condition_variable Wake;
    bool Stop = false;

    // Manual clock: the next due time, and the thread running it right now.
    uint64_t Due = 0;
    bool Running = false;
    std::thread::id RunningOn;
};

std::mutex RegistryLock;
std::condition_variable CallbackDone;  // with RegistryLock: a manual callback ended
std::map<uint32_t, std::shared_ptr<Timer>> Timers;
uint32_t NextId = 1;

std::recursive_mutex AdvanceLock;  // one advance at a time, in order
std::atomic<uint64_t> ManualNow{0};

const Steady::time_point& Epoch()
{
    static const Steady::time_point epoch = Steady::now();
    return epoch;
}

void Run_Steady(std::shared_ptr<Timer> timer)
{
    const auto period = std::chrono::milliseconds(timer->Period);
    auto next = Steady::now() + period;
    std::unique_lock<std::mutex> guard(timer->Lock);
    while (!timer->Stop) {
        if (timer->Wake.wait_until(guard, next, [&] { return timer->Stop; })) break;
        guard.unlock();
        timer->Proc(timer->User);
        guard.lock();
        next += period;
        // After the machine slept, start afresh rather than fire a burst of late calls.
        auto now = Steady::now();
        if (now - next > std::chrono::seconds(1)) next = now + period;
    }
}

}  // namespace

bool Clock_Is_Manual()
{
    return Get_Config().ManualClock;
}

uint64_t Clock_Milliseconds()
{
    if (Clock_Is_Manual()) return ManualNow.load();
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - Epoch()).count());
}

uint32_t Start_Periodic_Timer(uint32_t period_ms, TimerProc proc, void* user)
{
    if (period_ms == 0 || !proc) return 0;
    Epoch();
    auto timer = std::make_shared<Timer>();
    timer->Period = period_ms;
    timer->Proc = proc;
    timer->User = user;
    timer->Manual = Clock_Is_Manual();
    std::lock_guard<std::mutex> guard(RegistryLock);
    timer->Id = NextId++;
    if (NextId == 0) NextId = 1;
    if (timer->Manual) {
        timer->Due = ManualNow.load() + period_ms;
    } else {
        try {
            timer->Thread = std::thread(Run_Steady, timer);
        } catch (...) {
            return 0;  // no thread to be had: the caller sees a failed timer
        }
    }
    Timers[timer->Id] = timer;
    return timer->Id;
}

void Kill_Periodic_Timer(uint32_t id)
{
    std::shared_ptr<Timer> timer;
    std::unique_lock<std::mutex> guard(RegistryLock);
    auto found = Timers.find(id);
    if (found == Timers.end()) return;
    timer = found->second;
    Timers.erase(found);
    if (timer->Manual) {
        // Wait out a call running on another thread; from inside its own call, just stop.
        CallbackDone.wait(guard, [&] { return !timer->Running || timer->RunningOn == std::this_thread::get_id(); });
        return;
    }
    guard.unlock();
    {
        std::lock_guard<std::mutex> stop(timer->Lock);
        timer->Stop = true;
    }
    timer->Wake.notify_all();
    if (timer->Thread.get_id() == std::this_thread::get_id()) {
        timer->Thread.detach();  // killed from its own callback: it ends after this call
    } else if (timer->Thread.joinable()) {
        timer->Thread.join();
    }
}

void Advance_Clock(uint32_t milliseconds)
{
    if (!Clock_Is_Manual()) return;
    std::lock_guard<std::recursive_mutex> advance(AdvanceLock);
    const uint64_t target = ManualNow.load() + milliseconds;
    for (;;) {
        std::shared_ptr<Timer> due;
        {
            std::lock_guard<std::mutex> guard(RegistryLock);
            for (auto& [id, timer] : Timers) {
                if (!timer->Manual || timer->Running || timer->Due > target) continue;
                if (!due || timer->Due < due->Due) due = timer;
            }
            if (!due) break;
            if (due->Due > ManualNow.load()) ManualNow.store(due->Due);
            due->Due += due->Period;
            due->Running = true;
            due->RunningOn = std::this_thread::get_id();
        }
        due->Proc(due->User);
        {
            std::lock_guard<std::mutex> guard(RegistryLock);
            due->Running = false;
        }
        CallbackDone.notify_all();
    }
    if (target > ManualNow.load()) ManualNow.store(target);
}

void Clock_Idle()
{
    if (Clock_Is_Manual()) {
        Advance_Clock(1);
    } else {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

int32_t Current_Thread_Id()
{
    return int32_t(syscall(SYS_gettid));
}

}  // namespace platform
