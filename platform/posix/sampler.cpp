/*
 * Samples where up to four threads spend their CPU time. Start_Sampling gives each thread a timer
 * on its own CPU clock; each expiry raises SIGPROF on that thread, where On_Sample passes the
 * program counter to the callback. Stop_Sampling must run before sampling can start again. The
 * callback runs inside a signal handler, so it may use only async-signal-safe calls.
 */
#include "platform/sampler.h"

#include <signal.h>
#include <time.h>
#include <ucontext.h>

#include <atomic>
#include <thread>

extern "C" char __executable_start;  // the first byte of the program's image, from the linker

namespace platform {

namespace {

constexpr int MaxThreads = 4;

std::atomic<SampleProc> Proc{nullptr};
std::atomic<int> InHandler{0};
timer_t Timers[MaxThreads];
int TimerCount = 0;
struct sigaction Previous;
bool Installed = false;

// The kernel's CPU clock of one thread, named by its id.
clockid_t Thread_Cpu_Clock(int32_t tid)
{
    // The kernel's encoding: the inverted id above three low bits that select a per-thread
    // scheduler clock. Thread 1000 gives -8002.
    return clockid_t((~unsigned(tid) << 3) | 6);
}

uintptr_t Program_Counter(void* context)
{
    const ucontext_t* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    return uintptr_t(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return uintptr_t(uc->uc_mcontext.pc);
#else
    (void)uc;
    return 0;
#endif
}

void On_Sample(int, siginfo_t* info, void* context)
{
    // Counted before Proc is read, so Stop_Sampling, which clears Proc first, cannot miss a
    // handler still using the callback.
    InHandler.fetch_add(1);
    SampleProc proc = Proc.load();
    if (proc && info && info->si_code == SI_TIMER) {
        uintptr_t pc = Program_Counter(context);
        // An offset from the image start stays the same wherever the program is loaded.
        proc(uint32_t(pc - uintptr_t(&__executable_start)), info->si_value.sival_int);
    }
    InHandler.fetch_sub(1);
}

}  // namespace

bool Start_Sampling(const int32_t* threads, int count, SampleProc proc)
{
    if (!proc || !threads || count <= 0 || TimerCount > 0) return false;
    if (count > MaxThreads) count = MaxThreads;
    if (!Installed) {
        struct sigaction action = {};
        action.sa_sigaction = On_Sample;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&action.sa_mask);
        if (sigaction(SIGPROF, &action, &Previous) != 0) return false;
        Installed = true;
    }
    Proc.store(proc);
    for (int i = 0; i < count; ++i) {
        if (threads[i] <= 0) continue;
        struct sigevent event = {};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = SIGPROF;
        // Samples carry the index in the caller's array, even when earlier threads were skipped.
        event.sigev_value.sival_int = i;
        event._sigev_un._tid = threads[i];
        timer_t timer;
        if (timer_create(Thread_Cpu_Clock(threads[i]), &event, &timer) != 0) continue;
        struct itimerspec every = {};
        // One millisecond of CPU time, so a sleeping thread yields no samples.
        every.it_interval.tv_nsec = 1000000;
        every.it_value.tv_nsec = 1000000;
        if (timer_settime(timer, 0, &every, nullptr) != 0) {
            timer_delete(timer);
            continue;
        }
        Timers[TimerCount++] = timer;
    }
    if (TimerCount == 0) {
        Proc.store(nullptr);
        return false;
    }
    return true;
}

void Stop_Sampling()
{
    Proc.store(nullptr);
    for (int i = 0; i < TimerCount; ++i) timer_delete(Timers[i]);
    TimerCount = 0;
    while (InHandler.load() != 0) std::this_thread::yield();
}

}  // namespace platform
