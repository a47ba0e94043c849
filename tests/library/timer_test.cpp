/*
 * Checks the tick counter, the stopwatches and countdowns that read it, and the periodic timers
 * that drive it. On the manual clock, callbacks run inside Advance_Clock on the calling thread, so
 * tick counts are exact; on the real clock the tests use wide bands or wait with a deadline. The
 * tests share ActiveTimerSystem and the ManualClock setting. Each has to leave no active system
 * behind, because a later test may begin by requiring that there is none.
 */
#include "library/timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/config.h"
#include "platform/timer.h"
#include "platform/video.h"

namespace {

// Every test gets its own timer system on the manual clock.
class ManualTimers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock must be chosen first, because the TimerSystem constructor starts its timer
        // straight away.
        platform::Mutable_Config().ManualClock = true;
        System = new TimerSystem(60, false);
    }
    void TearDown() override
    {
        delete System;
        // Clears the slot even when a test has left it pointing elsewhere, so the next test starts
        // with no active system.
        ActiveTimerSystem = nullptr;
        platform::Mutable_Config().ManualClock = false;
    }
    // At a period of 16 ms, Ticks(5) moves the clock 80 ms. The cast would turn a negative count
    // into a huge advance, so Ticks_To must not be given a value below the present counter.
    void Ticks(int count) { platform::Advance_Clock(uint32_t(count) * System->Period()); }
    // Brings the counter to an absolute value.
    void Ticks_To(int value) { Ticks(value - System->Ticks_Since_Start()); }

    // Owned by the fixture. A test that deletes it must put a new system here, since TearDown
    // deletes whatever it finds.
    TimerSystem* System = nullptr;
};

TEST_F(ManualTimers, SystemStartsActiveAtSixteenMilliseconds)
{
    // 1000 / 60 is 16.67, and whole milliseconds round it down to 16.
    EXPECT_EQ(System->Period(), 16u);
    EXPECT_NE(System->TimerId, 0u);
    EXPECT_EQ(ActiveTimerSystem.load(), System);
    EXPECT_TRUE(TimerSystemRunning);
    Ticks(5);
    EXPECT_EQ(System->Ticks_Since_Start(), 5);
    EXPECT_EQ(System->User_Ticks(), 5);
    platform::Advance_Clock(15);  // short of the next period
    EXPECT_EQ(System->Ticks_Since_Start(), 5);
    EXPECT_NE(TimerThreadId.load(), 0);
    // The callback's mark must be back at 0 once Advance_Clock has returned.
    EXPECT_EQ(TimerInCallback.load(), 0);

    {
        // The second argument makes this system secondary: neither its creation nor its end may
        // touch the active slot.
        TimerSystem secondary(60, true);
        EXPECT_EQ(ActiveTimerSystem.load(), System);
    }
    EXPECT_EQ(ActiveTimerSystem.load(), System);  // a secondary system going leaves the active one
}

TEST_F(ManualTimers, StopwatchesFoldTicksWhenRead)
{
    Ticks_To(100);
    TickTimer watch(0, true);
    Ticks_To(130);
    // Read twice with no tick between. A read folds the elapsed ticks into the total, and must
    // move the start mark too, or the second would give 60.
    EXPECT_EQ(watch.Time(), 30);
    EXPECT_EQ(watch.Time(), 30);
    Ticks_To(140);
    EXPECT_EQ(watch.Stop(), 40);
    Ticks_To(200);
    EXPECT_EQ(watch.Time(), 40);
    EXPECT_EQ(watch.Start(), 40);  // restarts from the value it kept
    Ticks_To(205);
    // The 40 kept at the stop plus 205 - 200 ticks since the restart; the 60 ticks spent stopped
    // do not count.
    EXPECT_EQ(watch.Time(), 45);

    TickTimer set(0, false);
    // With false the watch holds 50 through ten ticks; set again with true, it runs on to 60.
    EXPECT_EQ(set.Set(50, false), 50);
    Ticks(10);
    EXPECT_EQ(set.Time(), 50);
    EXPECT_EQ(set.Set(50, true), 50);
    Ticks(10);
    EXPECT_EQ(set.Time(), 60);
}

TEST_F(ManualTimers, ClockSelectors)
{
    struct Case {
        int Clock;
        int32_t Expected;
    };
    // Selectors 0 and 1 each follow a running clock, while 2 and 255 name none and stay at 0.
    for (Case c : {Case{0, 7}, Case{1, 7}, Case{2, 0}, Case{255, 0}}) {
        TickTimer watch(c.Clock, true);
        Ticks(7);
        EXPECT_EQ(watch.Time(), c.Expected) << "clock " << c.Clock;
    }
    System->UserTicks = 1000;  // the user clock can be moved alone
    TickTimer user(1, true);
    Ticks(3);
    // The watch began at 1000, so three ticks make the user clock 1003 and the elapsed time 3.
    EXPECT_EQ(user.Time(), 3);
    EXPECT_EQ(user.Get_Ticks(), 1003);
}

TEST_F(ManualTimers, CountdownsFloorAtZero)
{
    struct Case {
        int32_t Duration;
        int Elapsed;
        int32_t Left;
    };
    // 60 after 80 ticks gives 0 and not -20, and a countdown of 0 has run out from the start.
    for (Case c : {Case{60, 0, 60}, Case{60, 20, 40}, Case{60, 60, 0}, Case{60, 80, 0}, Case{0, 5, 0}}) {
        CountdownTimer countdown(0, c.Duration, true);
        Ticks(c.Elapsed);
        EXPECT_EQ(countdown.Time_Left(), c.Left) << c.Duration << " after " << c.Elapsed;
    }
    CountdownTimer stopped;
    EXPECT_EQ(stopped.Set(180, false), 180);
    Ticks(50);
    EXPECT_EQ(stopped.Time_Left(), 180);
}

// A countdown kept across a timer system made anew (its clock back at 0)
// still runs out, and never counts time backwards.
TEST_F(ManualTimers, ACountdownOutlivingItsSystemRunsOnTheNextOne)
{
    Ticks(500);
    CountdownTimer kept(0, 7, true);
    delete System;
    System = new TimerSystem(60, false);
    Ticks(3);
    // The countdown began at tick 500 and the new clock reads 3. Plain subtraction would give 7 +
    // 497 = 504 left; instead the full 7 remain and counting goes on from this read.
    EXPECT_EQ(kept.Time_Left(), 7);
    Ticks(7);
    EXPECT_EQ(kept.Time_Left(), 0);
}

TEST_F(ManualTimers, WaitTicksTakesTwoTicksARound)
{
    struct Case {
        int32_t Rounds;
        int Least;
        int Most;
    };
    // A round lasts two ticks, but a wait can begin partway through one, so three rounds take 5 or
    // 6 ticks. The test never moves the manual clock itself, so the wait has to.
    for (Case c : {Case{0, 0, 0}, Case{1, 1, 2}, Case{3, 5, 6}}) {
        int32_t before = System->Ticks_Since_Start();
        Wait_Ticks(c.Rounds);
        int32_t waited = System->Ticks_Since_Start() - before;
        EXPECT_GE(waited, c.Least) << c.Rounds;
        EXPECT_LE(waited, c.Most) << c.Rounds;
    }
}

TEST_F(ManualTimers, AWaitShowsWhatWasDrawnBeforeIt)
{
    platform::Mutable_Config().Video = platform::VideoBackend::Headless;
    platform::Reset_Headless_Video();
    ASSERT_EQ(platform::Video_Open(), platform::VIDEO_OK);
    ASSERT_EQ(platform::Video_Set_Mode(640, 400, 8), platform::VIDEO_OK);
    platform::VideoSurface* primary = nullptr;
    ASSERT_EQ(platform::Video_Create_Surface(true, 0, 0, &primary), platform::VIDEO_OK);
    ASSERT_EQ(platform::Video_Fill(primary, {0, 0, 8, 8}, 5), platform::VIDEO_OK);
    // Counted after the fill, so the one extra present can only come from the wait.
    const int32_t presents = platform::Video_Counts().Presents;
    Wait_Ticks(1);
    EXPECT_EQ(platform::Video_Counts().Presents, presents + 1);
    platform::Video_Close();
}

TEST(Timers, WithoutATimerSystemNothingMovesAndNothingWaits)
{
    // Holds only if the tests run before this one have emptied the slot.
    ASSERT_EQ(ActiveTimerSystem.load(), nullptr);
    TickTimer watch(0, false);
    watch.Start();
    EXPECT_EQ(watch.Time(), 0);
    // A watch can still be set and read without a system; with no ticks arriving, it stays at 25.
    EXPECT_EQ(watch.Set(25, true), 25);
    EXPECT_EQ(watch.Time(), 25);
    auto start = std::chrono::steady_clock::now();
    Wait_Ticks(1000);  // would spin for ever
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST(Timers, AFailedTimerLeavesTheSystemInactive)
{
    // A rate of 2000 would need 1000 / 2000 = 0 whole milliseconds, and a rate of 0 has no period
    // at all. Both leave TimerId at 0, and the system is never made the active one.
    for (uint32_t rate : {0u, 2000u}) {  // no whole-millisecond period
        TimerSystem failed(rate, false);
        EXPECT_EQ(failed.TimerId, 0u);
        EXPECT_EQ(ActiveTimerSystem.load(), nullptr);
        EXPECT_FALSE(TimerSystemRunning);
        TickTimer watch(0, true);
        EXPECT_EQ(watch.Time(), 0);
    }
}

TEST(Timers, RealClockRunsAboutSixtyTicksASecond)
{
    platform::Mutable_Config().ManualClock = false;
    TimerSystem* system = new TimerSystem(60, false);
    ASSERT_NE(system->TimerId, 0u);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // Read before the delete, since the counter goes with its system.
    int32_t ticks = system->Ticks_Since_Start();
    delete system;
    ActiveTimerSystem = nullptr;
    EXPECT_GE(ticks, 30);  // 62.5 expected; the band is wide for busy machines
    EXPECT_LE(ticks, 90);
    EXPECT_FALSE(TimerSystemRunning);
}

TEST(Timers, AnActiveSystemGoneLeavesNoneBehind)
{
    platform::Mutable_Config().ManualClock = true;
    TimerSystem* system = new TimerSystem(60, false);
    TickTimer watch(0, true);
    platform::Advance_Clock(5 * system->Period());
    EXPECT_EQ(watch.Stop(), 5);
    delete system;
    EXPECT_EQ(ActiveTimerSystem.load(), nullptr);
    // The value was folded in by Stop, so reading it needs no system.
    EXPECT_EQ(watch.Time(), 5);
    TickTimer later(0, false);
    EXPECT_EQ(later.Start(), 0);  // reads no freed system
    platform::Mutable_Config().ManualClock = false;
}

TEST(Timers, AnActiveSystemGoesWhileAnotherSystemsTimerTicks)
{
    // A secondary system's thread ticks whatever system is active; destroying
    // the active one must not leave that thread ticking freed memory.
    platform::Mutable_Config().ManualClock = false;
    TimerSystem secondary(1000, true);
    ASSERT_NE(secondary.TimerId, 0u);
    // Twenty rounds give the secondary's thread many chances to tick just as the active system is
    // being destroyed.
    for (int round = 0; round < 20; ++round) {
        TimerSystem* active = new TimerSystem(1000, false);
        ASSERT_EQ(ActiveTimerSystem.load(), active);
        // The deadline keeps a timer that never ticks from hanging the test; the check after the
        // loop then fails.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (active->Ticks_Since_Start() < 3 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        EXPECT_GE(active->Ticks_Since_Start(), 3);
        delete active;
        EXPECT_EQ(ActiveTimerSystem.load(), nullptr);
    }
    EXPECT_EQ(secondary.Ticks_Since_Start(), 0);  // it never ticks itself
}

TEST(Timers, TheThreadOfASystemMadeAgainIsRecorded)
{
    // A first system whose callbacks ran on this thread (the manual clock's)...
    platform::Mutable_Config().ManualClock = true;
    TimerSystem* first = new TimerSystem(60, false);
    platform::Advance_Clock(first->Period());
    delete first;
    const int32_t main_thread = platform::Current_Thread_Id();
    EXPECT_EQ(TimerThreadId.load(), main_thread);
    // ...then one on the steady clock, whose thread the profiler must sample now.
    platform::Mutable_Config().ManualClock = false;
    TimerSystem* second = new TimerSystem(60, false);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The thread id is recorded from a callback, so the test waits for ticks of the new system
    // before looking at it.
    while (second->Ticks_Since_Start() < 2 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_GE(second->Ticks_Since_Start(), 2);
    EXPECT_NE(TimerThreadId.load(), main_thread);
    EXPECT_NE(TimerThreadId.load(), 0);
    delete second;
}

// The cast is unchecked: user must point to a std::atomic<int> that outlives the timer. It is
// atomic because the callback runs on the timer's thread while the test reads it.
void Count(void* user)
{
    ++*static_cast<std::atomic<int>*>(user);
}

TEST(PeriodicTimers, KillJoinsTheThread)
{
    platform::Mutable_Config().ManualClock = false;
    std::atomic<int> calls{0};
    uint32_t id = platform::Start_Periodic_Timer(1, Count, &calls);
    ASSERT_NE(id, 0u);
    while (calls.load() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    platform::Kill_Periodic_Timer(id);
    int after = calls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // At a period of 1 ms, a thread still alive would add some twenty calls during the sleep.
    EXPECT_EQ(calls.load(), after);
    platform::Kill_Periodic_Timer(id);  // a second kill is ignored
    // A period of 0 or a missing callback is refused, and id 0 stands for no timer.
    EXPECT_EQ(platform::Start_Periodic_Timer(0, Count, &calls), 0u);
    EXPECT_EQ(platform::Start_Periodic_Timer(5, nullptr, nullptr), 0u);
}

// Lets the two callbacks share one list. It points at a local of the test below, so it must be set
// before the timers start and cleared after they are killed.
std::vector<int>* Order = nullptr;
void Mark_16(void*)
{
    Order->push_back(16);
}
void Mark_25(void*)
{
    Order->push_back(25);
}

TEST(PeriodicTimers, ManualClockRunsCallbacksInDueOrder)
{
    platform::Mutable_Config().ManualClock = true;
    std::vector<int> order;
    Order = &order;
    uint32_t a = platform::Start_Periodic_Timer(16, Mark_16, nullptr);
    uint32_t b = platform::Start_Periodic_Timer(25, Mark_25, nullptr);
    uint64_t start = platform::Clock_Milliseconds();
    // One jump covers several periods of both timers, and the callbacks must still interleave by
    // due time instead of running one timer after the other.
    platform::Advance_Clock(80);
    EXPECT_EQ(platform::Clock_Milliseconds(), start + 80);
    // Due at 16 25 32 48 50 64 75 80.
    EXPECT_EQ(order, (std::vector<int>{16, 25, 16, 16, 25, 16, 25, 16}));
    platform::Kill_Periodic_Timer(a);
    platform::Advance_Clock(20);
    // The clock now stands 100 ms after the start. The killed timer would have been due at 96, so
    // the one new entry is the 25 ms timer's fourth call.
    EXPECT_EQ(order.back(), 25);
    EXPECT_EQ(order.size(), 9u);
    platform::Kill_Periodic_Timer(b);
    platform::Mutable_Config().ManualClock = false;
    Order = nullptr;
}

}  // namespace
