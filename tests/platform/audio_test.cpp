/*
 * Checks the audio layer through its headless backend, where playback moves by explicit frame
 * counts and the mix can be read back as interleaved 16-bit stereo samples. The fixture selects
 * that backend, resets it, and builds a device with a primary buffer. A typical test then makes a
 * buffer, fills it under a lock, plays it, advances some output frames and compares the mix, the
 * cursor or the status. Configuration and failure switches are shared state outside the fixture,
 * so they are reset around the tests. The last test lets the manual clock drive playback instead.
 */
#include "platform/audio.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/config.h"
#include "platform/timer.h"

namespace {

using namespace platform;

class HeadlessAudio : public ::testing::Test {
protected:
    // The order matters: the backend has to be chosen before a device is created, and a primary
    // buffer is refused until the device has its cooperative level.
    void SetUp() override
    {
        Mutable_Config().Audio = AudioBackend::Headless;
        // Tests end with failure switches such as FailLock still set and expect an empty output at
        // their start, so both depend on this reset.
        Reset_Headless_Audio();
        ASSERT_EQ(Audio_Create_Device(&Device), AUDIO_OK);
        ASSERT_EQ(Audio_Set_Cooperative_Level(Device), AUDIO_OK);
        ASSERT_EQ(Audio_Create_Primary_Buffer(Device, &Primary), AUDIO_OK);
    }
    void TearDown() override
    {
        // Device is null when a test has already released it. The primary buffer needs no release
        // of its own, since it goes with its device.
        if (Device) Audio_Release_Device(Device);
        Reset_Headless_Audio();
        Mutable_Config().ManualClock = false;
    }
    // Uses EXPECT because gtest's ASSERT macros need a function returning void. After a failed
    // creation the test goes on with whatever pointer the call left, null if it wrote none.
    AudioBuffer* Make(uint32_t rate, uint16_t bits, uint16_t channels, uint32_t bytes)
    {
        AudioBuffer* buffer = nullptr;
        EXPECT_EQ(Audio_Create_Buffer(Device, Make_Audio_Format(rate, bits, channels), bytes, &buffer), AUDIO_OK);
        return buffer;
    }
    // Fills the whole buffer with 16-bit mono samples from a function of their index.
    template <typename F>
    void Fill16(AudioBuffer* buffer, uint32_t bytes, F value)
    {
        void* first = nullptr;
        void* second = nullptr;
        uint32_t first_bytes = 0, second_bytes = 0;
        // Offset 0 with length 0 locks the whole buffer, which the next check confirms. An ASSERT
        // that fails in here leaves this helper but not the test that called it.
        ASSERT_EQ(Audio_Lock(buffer, 0, 0, &first, &first_bytes, &second, &second_bytes), AUDIO_OK);
        ASSERT_EQ(first_bytes, bytes);
        auto* to = static_cast<uint8_t*>(first);
        for (uint32_t i = 0; i < bytes / 2; ++i) {
            // Going through int16_t and then uint16_t keeps the bit pattern of negative samples
            // and makes the shift below work on an unsigned value.
            auto v = uint16_t(int16_t(value(i)));
            // Samples are stored low byte first: 20000 is 0x4E20, so 0x20 comes before 0x4E.
            to[i * 2] = uint8_t(v);
            to[i * 2 + 1] = uint8_t(v >> 8);
        }
        ASSERT_EQ(Audio_Unlock(buffer, first, first_bytes, second, second_bytes), AUDIO_OK);
    }
    uint32_t Play_Cursor(AudioBuffer* buffer)
    {
        // Neither cursor can be ~0 in these small buffers, so a call that writes nothing shows up
        // in the caller's comparison.
        uint32_t play = ~0u, write = ~0u;
        EXPECT_EQ(Audio_Get_Position(buffer, &play, &write), AUDIO_OK);
        // The headless backend keeps no gap between the play and write cursors, so one value
        // stands for both.
        EXPECT_EQ(play, write);
        return play;
    }
    AudioDevice* Device = nullptr;
    // Belongs to Device and becomes invalid when that is released.
    AudioBuffer* Primary = nullptr;
};

TEST_F(HeadlessAudio, PrimaryFormatIsKeptOrRefused)
{
    AudioBuffer* again = nullptr;
    // A second request on the same device hands back the existing primary buffer.
    ASSERT_EQ(Audio_Create_Primary_Buffer(Device, &again), AUDIO_OK);
    EXPECT_EQ(again, Primary);
    EXPECT_EQ(Audio_Set_Format(Primary, Make_Audio_Format(22050, 16, 1)), AUDIO_OK);
    AudioFormat format;
    ASSERT_EQ(Audio_Get_Format(Primary, &format), AUDIO_OK);
    EXPECT_EQ(format.SamplesPerSec, 22050u);
    // One channel of 16 bits is 2 bytes a frame, and 22050 frames of 2 bytes give 44100 bytes a
    // second.
    EXPECT_EQ(format.BlockAlign, 2);
    EXPECT_EQ(format.AvgBytesPerSec, 44100u);

    AudioFormat odd = Make_Audio_Format(22050, 12, 1);
    EXPECT_EQ(Audio_Set_Format(Primary, odd), AUDIO_BAD_FORMAT);
    AudioFormat misaligned = Make_Audio_Format(22050, 16, 2);
    // Two channels of 16 bits need 4 bytes a frame, so a block of 2 contradicts the other fields.
    misaligned.BlockAlign = 2;
    EXPECT_EQ(Audio_Set_Format(Primary, misaligned), AUDIO_BAD_FORMAT);

    // RefusedBits turns away sample sizes that are otherwise valid. The 16-bit format accepted
    // above now fails, while 8 bits still pass and replace the kept format.
    Headless_Audio_Switches().RefusedBits = {16};
    EXPECT_EQ(Audio_Set_Format(Primary, Make_Audio_Format(22050, 16, 1)), AUDIO_BAD_FORMAT);
    EXPECT_EQ(Audio_Set_Format(Primary, Make_Audio_Format(22050, 8, 1)), AUDIO_OK);
    ASSERT_EQ(Audio_Get_Format(Primary, &format), AUDIO_OK);
    EXPECT_EQ(format.BitsPerSample, 8);

    // The primary buffer holds no samples.
    void* first = nullptr;
    uint32_t first_bytes = 0;
    EXPECT_EQ(Audio_Lock(Primary, 0, 0, &first, &first_bytes, nullptr, nullptr), AUDIO_INVALID_CALL);
    EXPECT_EQ(Audio_Release_Buffer(Primary), AUDIO_INVALID_CALL);
    EXPECT_EQ(Audio_Play(Primary, true), AUDIO_OK);
    uint32_t status = 0;
    ASSERT_EQ(Audio_Status(Primary, &status), AUDIO_OK);
    EXPECT_EQ(status, AUDIO_STATUS_PLAYING | AUDIO_STATUS_LOOPING);
}

TEST_F(HeadlessAudio, DeviceFailuresCanBeInjected)
{
    AudioDevice* other = nullptr;
    Headless_Audio_Switches().FailDevice = true;
    // On failure the output pointer stays null, so a caller can test either the result or the
    // pointer.
    EXPECT_EQ(Audio_Create_Device(&other), AUDIO_NO_DEVICE);
    EXPECT_EQ(other, nullptr);
    Headless_Audio_Switches().FailDevice = false;
    ASSERT_EQ(Audio_Create_Device(&other), AUDIO_OK);
    AudioBuffer* primary = nullptr;
    EXPECT_EQ(Audio_Create_Primary_Buffer(other, &primary), AUDIO_COOPERATIVE_LEVEL);  // level not asked
    Headless_Audio_Switches().FailCooperativeLevel = true;
    EXPECT_EQ(Audio_Set_Cooperative_Level(other), AUDIO_COOPERATIVE_LEVEL);
    Headless_Audio_Switches().FailCooperativeLevel = false;
    ASSERT_EQ(Audio_Set_Cooperative_Level(other), AUDIO_OK);
    Headless_Audio_Switches().FailPrimary = true;
    EXPECT_EQ(Audio_Create_Primary_Buffer(other, &primary), AUDIO_GENERIC_FAILURE);
    Headless_Audio_Switches().FailPrimary = false;
    ASSERT_EQ(Audio_Create_Primary_Buffer(other, &primary), AUDIO_OK);
    EXPECT_NE(primary, Primary);  // every device has its own
    Headless_Audio_Switches().FailPrimaryPlay = true;
    EXPECT_EQ(Audio_Play(primary, true), AUDIO_GENERIC_FAILURE);
    // FailBuffers counts down: the first creation uses up the 1 and fails, and the second
    // succeeds.
    Headless_Audio_Switches().FailBuffers = 1;
    AudioBuffer* buffer = nullptr;
    EXPECT_EQ(Audio_Create_Buffer(other, Make_Audio_Format(22050, 16, 1), 1024, &buffer), AUDIO_OUT_OF_MEMORY);
    EXPECT_EQ(Audio_Create_Buffer(other, Make_Audio_Format(22050, 16, 1), 1024, &buffer), AUDIO_OK);
    // Releasing the device takes its buffers with it.
    ASSERT_EQ(Audio_Release_Device(other), AUDIO_OK);
    // Pointers kept past the release are answered with an error. FailPrimaryPlay is still set
    // here, yet the primary reports an invalid object, so the handle is checked before the switch.
    EXPECT_EQ(Audio_Play(buffer, true), AUDIO_INVALID_OBJECT);
    EXPECT_EQ(Audio_Play(primary, true), AUDIO_INVALID_OBJECT);
    EXPECT_EQ(Audio_Release_Device(other), AUDIO_INVALID_OBJECT);

    Mutable_Config().Audio = AudioBackend::Off;
    EXPECT_EQ(Audio_Create_Device(&other), AUDIO_NO_DEVICE);
    Mutable_Config().Audio = AudioBackend::Headless;
}

TEST_F(HeadlessAudio, LockWrapsIntoTwoRegionsAndIsHeardOnlyAfterUnlock)
{
    AudioBuffer* buffer = Make(22050, 16, 1, 64);
    void* first = nullptr;
    void* second = nullptr;
    uint32_t first_bytes = 0, second_bytes = 0;
    // 48 + 32 = 80 runs 16 bytes past the 64-byte end, so the first region covers bytes 48..63 and
    // the second wraps to 0..15.
    ASSERT_EQ(Audio_Lock(buffer, 48, 32, &first, &first_bytes, &second, &second_bytes), AUDIO_OK);
    EXPECT_EQ(first_bytes, 16u);
    EXPECT_EQ(second_bytes, 16u);
    ASSERT_NE(second, nullptr);
    void* again = nullptr;
    uint32_t again_bytes = 0;
    // A buffer takes one lock at a time, even when the second range would lie elsewhere.
    EXPECT_EQ(Audio_Lock(buffer, 0, 8, &again, &again_bytes, nullptr, nullptr), AUDIO_INVALID_CALL);
    // Samples 24..31 in the first region, 0..7 in the second.
    for (int i = 0; i < 8; ++i) {
        // Only the low byte of each sample is written. The high bytes keep the zeros of a new
        // buffer, so the samples read as 24..31 here and 1..8 in the wrapped part.
        static_cast<uint8_t*>(first)[i * 2] = uint8_t(24 + i);
        static_cast<uint8_t*>(second)[i * 2] = uint8_t(1 + i);
    }
    ASSERT_EQ(Audio_Play(buffer, true), AUDIO_OK);
    // 32 frames of 2 bytes are the whole 64-byte buffer, so the cursor runs one full loop and is
    // back at 0 before the unlock.
    Headless_Audio_Advance(32);
    for (int16_t sample : Headless_Audio_Output()) EXPECT_EQ(sample, 0);  // still locked
    ASSERT_EQ(Audio_Unlock(buffer, first, first_bytes, second, second_bytes), AUDIO_OK);
    // The first unlock ended the lock, so there is nothing left to give back.
    EXPECT_EQ(Audio_Unlock(buffer, first, first_bytes, second, second_bytes), AUDIO_INVALID_CALL);
    // Drops the silence recorded while the buffer was locked, leaving 32 frames of two samples, 64
    // in all, after the next advance.
    Headless_Audio_Clear_Output();
    Headless_Audio_Advance(32);  // one loop round, from the wrapped cursor at 0
    std::vector<int16_t> out = Headless_Audio_Output();
    ASSERT_EQ(out.size(), 64u);
    for (int i = 0; i < 32; ++i) {
        // Samples 0..7 hold 1..8, samples 8..23 were not written and stay 0, and samples 24..31
        // hold their own index.
        int16_t expected = i < 8 ? int16_t(1 + i) : (i >= 24 ? int16_t(i) : 0);
        EXPECT_EQ(out[i * 2], expected) << i;
        EXPECT_EQ(out[i * 2 + 1], expected) << i;  // mono goes to both sides
    }
    // Out-of-range and one-region locks.
    EXPECT_EQ(Audio_Lock(buffer, 64, 4, &first, &first_bytes, &second, &second_bytes), AUDIO_INVALID_ARGUMENT);
    EXPECT_EQ(Audio_Lock(buffer, 0, 65, &first, &first_bytes, &second, &second_bytes), AUDIO_INVALID_ARGUMENT);
    EXPECT_EQ(Audio_Lock(buffer, 60, 8, &first, &first_bytes, nullptr, nullptr), AUDIO_INVALID_ARGUMENT);
    ASSERT_EQ(Audio_Lock(buffer, 8, 8, &first, &first_bytes, &second, &second_bytes), AUDIO_OK);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(second_bytes, 0u);
    // The refused unlock leaves the lock in force, which is why the correct one below still
    // succeeds.
    EXPECT_EQ(Audio_Unlock(buffer, second, 8, nullptr, 0), AUDIO_INVALID_ARGUMENT);  // not the region handed out
    EXPECT_EQ(Audio_Unlock(buffer, first, 8, nullptr, 0), AUDIO_OK);
}

TEST_F(HeadlessAudio, CursorStatusAndPlayingOnce)
{
    // 200 bytes of 16-bit mono are 100 frames, and each output frame moves the cursor by 2 bytes
    // because the buffer has the output's rate.
    AudioBuffer* buffer = Make(22050, 16, 1, 200);
    uint32_t status = 99;
    ASSERT_EQ(Audio_Status(buffer, &status), AUDIO_OK);
    EXPECT_EQ(status, 0u);
    Headless_Audio_Advance(10);
    EXPECT_EQ(Play_Cursor(buffer), 0u);  // stopped buffers stay put
    ASSERT_EQ(Audio_Play(buffer, true), AUDIO_OK);
    Headless_Audio_Advance(30);
    EXPECT_EQ(Play_Cursor(buffer), 60u);
    // The cursor stood at 60; 80 frames add 160 bytes, and 220 - 200 leaves 20.
    Headless_Audio_Advance(80);
    EXPECT_EQ(Play_Cursor(buffer), 20u);  // 220 bytes on, round the 200-byte loop
    ASSERT_EQ(Audio_Status(buffer, &status), AUDIO_OK);
    EXPECT_EQ(status, AUDIO_STATUS_PLAYING | AUDIO_STATUS_LOOPING);
    ASSERT_EQ(Audio_Stop(buffer), AUDIO_OK);
    Headless_Audio_Advance(10);
    EXPECT_EQ(Play_Cursor(buffer), 20u);
    EXPECT_EQ(Audio_Set_Position(buffer, 201), AUDIO_INVALID_ARGUMENT);
    // 151 falls inside the frame at 150..151 and is rounded down to its start.
    ASSERT_EQ(Audio_Set_Position(buffer, 151), AUDIO_OK);
    EXPECT_EQ(Play_Cursor(buffer), 150u);  // whole frames only
    ASSERT_EQ(Audio_Play(buffer, false), AUDIO_OK);
    ASSERT_EQ(Audio_Status(buffer, &status), AUDIO_OK);
    EXPECT_EQ(status, AUDIO_STATUS_PLAYING);
    // From 150 there are 50 bytes, or 25 frames, to the end, so 100 frames run past it. A buffer
    // played once then stops itself and its cursor returns to 0.
    Headless_Audio_Advance(100);
    ASSERT_EQ(Audio_Status(buffer, &status), AUDIO_OK);
    EXPECT_EQ(status, 0u);  // played to the end once
    EXPECT_EQ(Play_Cursor(buffer), 0u);
    EXPECT_EQ(Audio_Release_Buffer(buffer), AUDIO_OK);
    EXPECT_EQ(Audio_Status(buffer, &status), AUDIO_INVALID_OBJECT);
}

// Volume is in hundredths of a decibel from -10000 to 0, so it can only lower a sound. The factor
// is 10^(v / 2000): -2000 gives 0.1 and turns 20000 into 2000, while -10000 gives 0.00001 and
// leaves nothing audible.
TEST_F(HeadlessAudio, VolumeScalesTheMix)
{
    AudioBuffer* buffer = Make(22050, 16, 1, 400);
    Fill16(buffer, 400, [](uint32_t) { return 20000; });
    struct Case {
        int32_t Hundredths;
        int16_t Expected;
    };
    // 20 dB down is a tenth; 6.02 dB about half.
    for (Case c : {Case{0, 20000}, Case{-2000, 2000}, Case{-602, 10001}, Case{-10000, 0}}) {
        ASSERT_EQ(Audio_Set_Volume(buffer, c.Hundredths), AUDIO_OK);
        // 1 is outside the valid range, so a call that left it unwritten could not match an
        // expected volume.
        int32_t got = 1;
        ASSERT_EQ(Audio_Get_Volume(buffer, &got), AUDIO_OK);
        EXPECT_EQ(got, c.Hundredths);
        ASSERT_EQ(Audio_Play(buffer, true), AUDIO_OK);
        Headless_Audio_Clear_Output();
        Headless_Audio_Advance(4);
        // Index 2 is the left side of the second frame. Rounding of the factor is allowed for by
        // the tolerance of 2.
        EXPECT_NEAR(Headless_Audio_Output()[2], c.Expected, 2) << c.Hundredths;
    }
    EXPECT_EQ(Audio_Set_Volume(buffer, 1), AUDIO_INVALID_ARGUMENT);
    EXPECT_EQ(Audio_Set_Volume(buffer, -10001), AUDIO_INVALID_ARGUMENT);

    // Two buffers add, and the sum saturates.
    AudioBuffer* other = Make(22050, 16, 1, 400);
    Fill16(other, 400, [](uint32_t) { return 20000; });
    // The first buffer is still looping from the cases above, at -10000 by now. Back at full
    // volume the sum is 20000 + 20000 = 40000, which is held at 32767 instead of wrapping to a
    // negative sample.
    ASSERT_EQ(Audio_Set_Volume(buffer, 0), AUDIO_OK);
    ASSERT_EQ(Audio_Play(other, true), AUDIO_OK);
    Headless_Audio_Clear_Output();
    Headless_Audio_Advance(2);
    EXPECT_EQ(Headless_Audio_Output()[0], 32767);
}

// The output runs at 22050 Hz, so a buffer moves by its own rate divided by that for each output
// frame: half a frame at 11025 Hz, two frames at 44100 Hz.
TEST_F(HeadlessAudio, EachBufferIsConvertedFromItsOwnRate)
{
    // 11,025 Hz: every sample is heard twice.
    AudioBuffer* slow = Make(11025, 16, 1, 40);
    Fill16(slow, 40, [](uint32_t i) { return int(i) * 100; });
    ASSERT_EQ(Audio_Play(slow, true), AUDIO_OK);
    Headless_Audio_Advance(8);
    std::vector<int16_t> out = Headless_Audio_Output();
    // Output frames 0..7 read source samples 0, 0, 1, 1, 2, 2, 3, 3, so frame 5 is heard as 200.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i * 2], (i / 2) * 100) << i;
    // Eight output frames used four source samples of 2 bytes. The cursor counts bytes of the
    // buffer, not of the output.
    EXPECT_EQ(Play_Cursor(slow), 8u);
    // Without this stop the slow buffer would be mixed into the samples checked below.
    ASSERT_EQ(Audio_Stop(slow), AUDIO_OK);

    // 44,100 Hz stereo 8-bit: every other frame, left and right apart.
    AudioBuffer* fast = Make(44100, 8, 2, 64);
    void* first = nullptr;
    uint32_t first_bytes = 0;
    ASSERT_EQ(Audio_Lock(fast, 0, 0, &first, &first_bytes, nullptr, nullptr), AUDIO_OK);
    auto* bytes = static_cast<uint8_t*>(first);
    for (uint32_t i = 0; i < 32; ++i) {
        // 8-bit samples are unsigned with silence at 128, so the left side rises from silence and
        // the right falls by the same amount.
        bytes[i * 2] = uint8_t(128 + i);      // left
        bytes[i * 2 + 1] = uint8_t(128 - i);  // right
    }
    ASSERT_EQ(Audio_Unlock(fast, first, first_bytes, nullptr, 0), AUDIO_OK);
    Headless_Audio_Clear_Output();
    ASSERT_EQ(Audio_Play(fast, true), AUDIO_OK);
    Headless_Audio_Advance(4);
    out = Headless_Audio_Output();
    for (int i = 0; i < 4; ++i) {
        // Output frame 3 reads source frame 6, where left is 134: (134 - 128) * 256 = 1536, and
        // right is -1536.
        EXPECT_EQ(out[i * 2], i * 2 * 256) << i;
        EXPECT_EQ(out[i * 2 + 1], -i * 2 * 256) << i;
    }
}

TEST_F(HeadlessAudio, LostBuffersRefuseUntilRestored)
{
    AudioBuffer* buffer = Make(22050, 16, 1, 100);
    // The value is not zero, so the silence found after the restore shows that the old contents
    // are gone.
    Fill16(buffer, 100, [](uint32_t) { return 5; });
    ASSERT_EQ(Audio_Play(buffer, true), AUDIO_OK);
    Headless_Audio_Advance(10);
    Headless_Lose_Audio_Buffers();
    uint32_t status = 0;
    ASSERT_EQ(Audio_Status(buffer, &status), AUDIO_OK);
    // Losing a buffer also stops it: PLAYING and LOOPING are gone. The status can still be read,
    // while the other calls below refuse.
    EXPECT_EQ(status, AUDIO_STATUS_LOST);
    ASSERT_EQ(Audio_Status(Primary, &status), AUDIO_OK);
    EXPECT_EQ(status, AUDIO_STATUS_LOST);
    void* first = nullptr;
    uint32_t first_bytes = 0, play = 0;
    EXPECT_EQ(Audio_Lock(buffer, 0, 0, &first, &first_bytes, nullptr, nullptr), AUDIO_BUFFER_LOST);
    EXPECT_EQ(Audio_Play(buffer, true), AUDIO_BUFFER_LOST);
    EXPECT_EQ(Audio_Get_Position(buffer, &play, nullptr), AUDIO_BUFFER_LOST);
    EXPECT_EQ(Audio_Set_Position(buffer, 0), AUDIO_BUFFER_LOST);
    EXPECT_EQ(Audio_Set_Volume(buffer, 0), AUDIO_BUFFER_LOST);
    EXPECT_EQ(Audio_Set_Format(Primary, Make_Audio_Format(22050, 16, 1)), AUDIO_BUFFER_LOST);
    // Two restores fail before one works, as when a caller has to retry.
    Headless_Audio_Switches().FailRestores = 2;
    EXPECT_EQ(Audio_Restore(buffer), AUDIO_BUFFER_LOST);
    EXPECT_EQ(Audio_Restore(buffer), AUDIO_BUFFER_LOST);
    EXPECT_EQ(Audio_Restore(buffer), AUDIO_OK);
    EXPECT_EQ(Audio_Restore(Primary), AUDIO_OK);
    ASSERT_EQ(Audio_Status(buffer, &status), AUDIO_OK);
    // A restored buffer is stopped at cursor 0, so the caller has to refill it and start it again.
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(Play_Cursor(buffer), 0u);
    ASSERT_EQ(Audio_Play(buffer, true), AUDIO_OK);
    Headless_Audio_Clear_Output();
    Headless_Audio_Advance(4);
    for (int16_t sample : Headless_Audio_Output()) EXPECT_EQ(sample, 0);  // restored memory is silent
    EXPECT_EQ(Audio_Restore(buffer), AUDIO_OK);                           // not lost: nothing to do

    // The buffer is present again here, so these failures come from the switches and differ from
    // the answer for a lost buffer.
    Headless_Audio_Switches().FailLock = true;
    Headless_Audio_Switches().FailPosition = true;
    EXPECT_EQ(Audio_Lock(buffer, 0, 0, &first, &first_bytes, nullptr, nullptr), AUDIO_GENERIC_FAILURE);
    EXPECT_EQ(Audio_Get_Position(buffer, &play, nullptr), AUDIO_GENERIC_FAILURE);
}

TEST_F(HeadlessAudio, TheManualClockMovesTheCursors)
{
    // SetUp made its device before ManualClock was on, so it is replaced by one created under that
    // setting. Primary is invalid from here on.
    Audio_Release_Device(Device);
    Mutable_Config().ManualClock = true;
    ASSERT_EQ(Audio_Create_Device(&Device), AUDIO_OK);
    // The new device has no cooperative level, which this buffer does not need, unlike a primary
    // one.
    AudioBuffer* buffer = Make(22050, 16, 1, 32768);
    ASSERT_EQ(Audio_Play(buffer, true), AUDIO_OK);
    Advance_Clock(100);
    // 100 ms at 22050 Hz are 2205 frames, or 4410 bytes.
    EXPECT_EQ(Play_Cursor(buffer), 2205u * 2);
    Advance_Clock(1000);
    // 1100 ms in total are 24255 frames or 48510 bytes, one loop of 32768 and 15742 more.
    EXPECT_EQ(Play_Cursor(buffer), (24255u * 2) % 32768);
    // With ClockDriven off the clock goes on but the cursor stays where it was.
    Headless_Audio_Switches().ClockDriven = false;
    Advance_Clock(100);
    EXPECT_EQ(Play_Cursor(buffer), (24255u * 2) % 32768);
    ASSERT_EQ(Audio_Release_Device(Device), AUDIO_OK);
    // Keeps TearDown from releasing the device a second time.
    Device = nullptr;
    Advance_Clock(100);  // no timer left behind
}

}  // namespace
