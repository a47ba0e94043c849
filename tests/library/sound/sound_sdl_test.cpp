// A tone through the real SDL audio device, on SDL's dummy driver (no sound card needed).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "library/globals.h"
#include "library/sound/sound.h"
#include "platform/config.h"
#include "tools/aud_writer.h"

namespace {

using namespace platform;

TEST(SoundSdl, AToneStartsAndEndsOnTheDummyDriver)
{
    // The variable has to be set before Sound_Init opens the device, and the last argument, 1,
    // replaces a value already in the environment.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Mutable_Config().Audio = AudioBackend::Sdl;
    // This test waits in real time with sleeps, so the clock must not be the hand-stepped one.
    Mutable_Config().ManualClock = false;
    GameInFocus = 1;
    const bool started = Sound_Init(nullptr, 16, 0, 22050) == 1;
    if (!started) {
        // The configuration is shared by the whole process, so the backend is put back on the skip
        // path as well as at the end.
        Mutable_Config().Audio = AudioBackend::Headless;
        GTEST_SKIP() << "SDL has no dummy audio driver here";
    }
    AudWriteOptions options;
    std::vector<uint8_t> tone;
    std::string error;
    ASSERT_TRUE(Write_Aud(Make_Tone(22050, true, false, 440, 600, 10000), options, tone, error)) << error;

    const uint64_t mixed_before = Audio_Frames_Mixed();
    const auto begin = std::chrono::steady_clock::now();
    const int handle = Start_Sample(tone.data(), 100, 255);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(Sample_State(handle), 1);
    // The ten-second limit ends the loop if the device never finishes the tone; the state check
    // below then fails instead of the test hanging.
    while (Sample_State(handle) && std::chrono::steady_clock::now() - begin < std::chrono::seconds(10)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin);
    EXPECT_EQ(Sample_State(handle), 0);
    // The device's callback moved the cursor through the whole tone.
    EXPECT_GE(Audio_Frames_Mixed() - mixed_before, uint64_t(22050 * 6 / 10));
    // The tone lasts 600 ms, so 500 leaves 100 ms of slack.
    EXPECT_GE(took.count(), 500);
    Sound_End();
    Mutable_Config().Audio = AudioBackend::Headless;
}

}  // namespace
