#include "library/profile.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "library/gamefile.h"
#include "library/timer.h"
#include "platform/sampler.h"
#include "platform/timer.h"

uint32_t ProfileSamples[PROFILE_ENTRIES];
std::atomic<int32_t> ProfileCount{0};
std::atomic<bool> ProfileFull{false};

namespace {

std::atomic<bool> Sampling{false};  // samples are taken
std::atomic<bool> Running{false};   // started and not yet written out
std::thread Keeper;                 // stops and writes, off the sampler's signal
std::mutex KeeperLock;
std::condition_variable KeeperWake;
bool StopRequested = false;

// Timer callbacks are sampled on their own thread, everything else on the main one.
void On_Sample(uint32_t address, int thread)
{
    bool in_callback = TimerInCallback.load() > 0;
    if ((thread == 1) != in_callback) return;
    Profile_Record_Sample(address);
}

// The write runs on the keeper thread: a failure is reported, never handed to
// the shell (which would ask for a data disc, or end the program, off the main thread).
class ProfileFile : public GameFile {
public:
    using GameFile::GameFile;
    void Error(int code, int can_retry, const char* name) override { BasicFile::Error(code, can_retry, name); }
};

void Write_Profile()
{
    int32_t count = ProfileCount.load();
    if (count > PROFILE_ENTRIES) count = PROFILE_ENTRIES;
    // A file object of its own: the shared handle table belongs to the main thread.
    ProfileFile file("profile.bin");
    if (!file.Open(2)) return;
    uint8_t bytes[4096];
    int32_t used = 0;
    for (int32_t i = 0; i < count; ++i) {
        uint32_t value = ProfileSamples[i];
        for (int b = 0; b < 4; ++b) bytes[used++] = uint8_t(value >> (8 * b));
        if (used == int32_t(sizeof(bytes)) || i + 1 == count) {
            if (file.Write(bytes, used) != used) break;
            used = 0;
        }
    }
    file.Close();
}

void Keep()
{
    std::unique_lock<std::mutex> guard(KeeperLock);
    // The signal cannot wake anyone safely, so a full area is noticed by looking.
    while (!StopRequested && !ProfileFull.load()) {
        KeeperWake.wait_for(guard, std::chrono::milliseconds(5));
    }
    guard.unlock();
    platform::Stop_Sampling();
    Sampling.store(false);
    Write_Profile();
    Running.store(false);
}

}  // namespace

void Profile_Record_Sample(uint32_t address)
{
    if (!Sampling.load()) return;
    int32_t count = ProfileCount.load();
    for (;;) {
        if (count >= PROFILE_ENTRIES) {
            ProfileFull.store(true);
            return;
        }
        if (ProfileCount.compare_exchange_weak(count, count + 1)) break;
    }
    ProfileSamples[count] = address;
    if (count + 1 >= PROFILE_ENTRIES) ProfileFull.store(true);
}

bool Profiler_Running()
{
    return Running.load();
}

void Start_Profiler()
{
    if (Running.load()) return;
    if (Keeper.joinable()) Keeper.join();  // it wrote out a full area by itself
    std::memset(ProfileSamples, 0xFF, sizeof(ProfileSamples));
    ProfileSamples[0] = PROFILE_RATE;
    ProfileCount.store(1);
    ProfileFull.store(false);
    StopRequested = false;
    int32_t threads[2] = {platform::Current_Thread_Id(), TimerThreadId.load()};
    int count = (threads[1] != 0 && threads[1] != threads[0]) ? 2 : 1;
    Sampling.store(true);
    Running.store(true);
    // Without a sampling timer nothing is recorded, but start and stop still pair up.
    platform::Start_Sampling(threads, count, On_Sample);
    try {
        Keeper = std::thread(Keep);
    } catch (...) {
        platform::Stop_Sampling();
        Sampling.store(false);
        Running.store(false);
    }
}

void Stop_Profiler()
{
    if (!Keeper.joinable()) return;
    {
        std::lock_guard<std::mutex> guard(KeeperLock);
        StopRequested = true;
    }
    KeeperWake.notify_all();
    Keeper.join();
}
