/*
 * Checks the sampling profiler from start to the written file. Samples collect in one shared area,
 * ProfileCount counts its entries, and stopping writes them to profile.bin in the current
 * directory. Read_Profile loads that file back as 32-bit words, the first of which is 1000 and not
 * a sample.
 */
#include "library/profile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "library/shell.h"

namespace {

namespace fs = std::filesystem;

class Profiler : public ::testing::Test {
protected:
    void SetUp() override
    {
        Saved = fs::current_path();
        // The process id keeps test runs going on side by side out of each other's directory.
        Directory = fs::path(::testing::TempDir()) / ("korvane_profile_" + std::to_string(::getpid()));
        fs::remove_all(Directory);
        fs::create_directories(Directory);
        fs::current_path(Directory);
    }
    void TearDown() override
    {
        // Stopping can write profile.bin, so it comes while the temporary directory is still
        // current and exists.
        Stop_Profiler();
        fs::current_path(Saved);
        fs::remove_all(Directory);
    }
    static std::vector<uint32_t> Read_Profile()
    {
        std::ifstream in("profile.bin", std::ios::binary);
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.size() % 4, 0u);
        std::vector<uint32_t> entries;
        for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
            // Words are little-endian. The top byte is widened to unsigned first, since shifting
            // an int by 24 could reach its sign bit.
            entries.push_back(bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 | uint32_t(bytes[i + 3]) << 24);
        }
        return entries;
    }
    fs::path Saved, Directory;
};

TEST_F(Profiler, StopWithoutStartWritesNothing)
{
    int32_t count = ProfileCount.load();
    Stop_Profiler();
    EXPECT_FALSE(fs::exists("profile.bin"));
    EXPECT_EQ(ProfileCount.load(), count);
    EXPECT_FALSE(Profiler_Running());
}

std::atomic<int> DiscRequests{0};
int Count_Disc_Request(int)
{
    ++DiscRequests;
    return 1;
}

TEST_F(Profiler, AFailedWriteIsNotHandedToTheShell)
{
    ShellHooks hooks = Default_Shell_Hooks();
    hooks.Switch_Data_Disc_Archives = Count_Disc_Request;
    Install_Shell_Hooks(hooks);
    // Files may hold 100 bytes: the write of 200 samples comes up short.
    struct rlimit saved = {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    small.rlim_cur = 100;
    // Writing past the limit raises SIGXFSZ, whose default action ends the process; ignored, it
    // leaves a failed or short write.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    Start_Profiler();
    for (int i = 0; i < 200; ++i) Profile_Record_Sample(uint32_t(i));
    Stop_Profiler();
    // Limits and signal handling belong to the whole process, so they go back before the checks.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(Profiler_Running());
    EXPECT_LE(fs::file_size("profile.bin"), 100u);
    EXPECT_EQ(DiscRequests.load(), 0);
    Install_Shell_Hooks(Default_Shell_Hooks());
}

// Volatile, so the compiler cannot drop the loop that keeps the thread busy.
volatile uint64_t Sink = 0;

TEST_F(Profiler, SamplesTheBusyMainThread)
{
    Start_Profiler();
    EXPECT_TRUE(Profiler_Running());
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    while (std::chrono::steady_clock::now() < until) {
        for (int i = 0; i < 10000; ++i) Sink = Sink * 31 + uint64_t(i);
    }
    Stop_Profiler();
    EXPECT_FALSE(Profiler_Running());
    std::vector<uint32_t> entries = Read_Profile();
    ASSERT_GE(entries.size(), 2u) << "no sample in 100 ms of work";
    EXPECT_EQ(entries[0], 1000u);
    EXPECT_EQ(int32_t(entries.size()), ProfileCount.load());
    for (size_t i = 1; i < entries.size(); ++i) EXPECT_NE(entries[i], 0xFFFFFFFFu) << i;
}

TEST_F(Profiler, AFullAreaStopsAndWritesOffTheSampler)
{
    Start_Profiler();
    // The first word and 59,999 samples fill 60,000 entries, which at four bytes each is the
    // 240,000 checked below.
    for (int i = 0; i < 59999; ++i) Profile_Record_Sample(uint32_t(i));
    EXPECT_TRUE(ProfileFull.load());
    Profile_Record_Sample(7);  // no room: only marked
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The file may be written some time after the area fills, so the test polls for up to five
    // seconds.
    while (Profiler_Running() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(Profiler_Running());
    EXPECT_EQ(fs::file_size("profile.bin"), 240000u);
    EXPECT_EQ(Read_Profile()[0], 1000u);
    Stop_Profiler();  // already written: nothing more
    EXPECT_EQ(fs::file_size("profile.bin"), 240000u);

    fs::remove("profile.bin");
    Start_Profiler();  // starts afresh
    EXPECT_FALSE(ProfileFull.load());
    // Real samples may already have arrived since the restart, so the count is only bounded.
    EXPECT_LT(ProfileCount.load(), 1000);
    Stop_Profiler();
    EXPECT_TRUE(fs::exists("profile.bin"));
}

}  // namespace
