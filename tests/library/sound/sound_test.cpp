/*
 * Tests the sound library on the headless audio backend, with time moved by hand instead of by a
 * real device. Helpers build AUD files in memory, and the fixture starts sound as 16-bit mono at
 * 22050 Hz before a test and shuts it down afterwards. A typical test starts a sample, steps the
 * clock so that the periodic service can feed and stop the channels, then checks return values,
 * the fields in SoundData or the output the backend kept. Configuration, focus flag, page lock
 * counts and hook are globals, so a change made in one test can reach the next unless it is
 * undone.
 */
#include "library/sound/sound.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "library/gamefile.h"
#include "library/globals.h"
#include "library/video/drawbuff.h"
#include "platform/config.h"
#include "platform/msgbox.h"
#include "platform/timer.h"
#include "tests/support/tempdir.h"
#include "tools/aud_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;
using namespace platform;

// Packs the PCM into a complete AUD file image, header first. A failed write is recorded as a test
// failure but does not stop the caller, which still gets whatever bytes there are.
Bytes Aud(const AudPcm& pcm, AudCodec codec = AudCodec::Raw)
{
    AudWriteOptions options;
    options.Codec = codec;
    Bytes file;
    std::string error;
    EXPECT_TRUE(Write_Aud(pcm, options, file, error)) << error;
    return file;
}

// 16-bit mono raw samples of one value.
Bytes Flat(int32_t samples, int16_t value, uint16_t rate = 22050)
{
    AudPcm pcm;
    pcm.Rate = rate;
    for (int32_t i = 0; i < samples; ++i) {
        // The low byte goes first: 1000, or 0x03E8, is stored as E8 03.
        pcm.Bytes.push_back(uint8_t(value));
        pcm.Bytes.push_back(uint8_t(uint16_t(value) >> 8));
    }
    return Aud(pcm);
}

// The hook is a plain function pointer that can carry no state, so the count lives outside the
// fixture. SetUp zeroes it for each test.
int Lost_Calls = 0;
void Count_Lost()
{
    ++Lost_Calls;
}

class SoundSystem : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Backend and clock mode are chosen before Sound_Init, which opens the device and starts
        // the timer under them.
        Mutable_Config().Audio = AudioBackend::Headless;
        Mutable_Config().ManualClock = true;
        Reset_Headless_Audio();
        Clear_Headless_Messages();
        GameInFocus = 1;
        Lost_Calls = 0;
        // A fatal failure here keeps the test body from running without sound.
        ASSERT_EQ(Sound_Init(nullptr, 16, 0, 22050), 1);
    }
    void TearDown() override
    {
        // Sound is shut down first, while the hand-stepped clock and the backend's state are still
        // in place for it.
        Sound_End();
        Sound_Lost_Hook = nullptr;
        // A lock left behind by a test that stopped early would make later starts return -1.
        VisiblePage.LockCount = 0;
        for (int i = 0; i < FILE_TABLE_SIZE; ++i) FileTable[i].Close();
        Reset_Headless_Audio();
        Mutable_Config().ManualClock = false;
    }
    // The clock in 5 ms steps; the 25 ms service runs on the way.
    void Run(int32_t milliseconds)
    {
        // Small steps let the service run at its own times between them. A length that is not a
        // multiple of 5 is rounded up, so 12 advances the clock by 15.
        for (int32_t t = 0; t < milliseconds; t += 5) Advance_Clock(5);
    }
    // Runs until the channel is idle; the milliseconds it took, or -1.
    int32_t Run_Until_Idle(int handle, int32_t limit = 20000)
    {
        // The state is read before the clock moves, so a channel that is already idle gives 0. The
        // result is a multiple of 5, and the limit keeps a channel that never stops from looping
        // forever.
        for (int32_t t = 0; t < limit; t += 5) {
            if (!Sample_State(handle)) return t;
            Advance_Clock(5);
        }
        return -1;
    }
    uint32_t Cursor(int handle)
    {
        uint32_t play = 0;
        EXPECT_EQ(Audio_Get_Position(SoundData.Channels[handle].Buffer, &play, nullptr), AUDIO_OK);
        return play;
    }
    int32_t Volume_Of(int handle)
    {
        // Starts at 1, above the loudest value of 0, so that a query which fails to write cannot
        // pass for a real volume.
        int32_t volume = 1;
        EXPECT_EQ(Audio_Get_Volume(SoundData.Channels[handle].Buffer, &volume), AUDIO_OK);
        return volume;
    }
    // The left side of the kept output, from the last clear on.
    std::vector<int16_t> Heard()
    {
        std::vector<int16_t> both = Headless_Audio_Output(), left;
        // The output interleaves left and right, so the even entries are the left side.
        for (size_t i = 0; i < both.size(); i += 2) left.push_back(both[i]);
        return left;
    }
};

TEST_F(SoundSystem, VolumesInHundredthsOfADecibel)
{
    struct Case {
        int32_t Volume, Hundredths;
    };
    // Both 254 and 255 mean full volume. This matters because volumes are multiplied and divided
    // by 256: 255 * 255 / 256 is 254, and a sample at full settings must still play unchanged.
    for (Case c : {Case{0, -10000}, Case{1, -9645}, Case{128, -97}, Case{254, 0}, Case{255, 0}}) {
        EXPECT_EQ(Convert_Volume(c.Volume), c.Hundredths) << c.Volume;
    }
    // The setter returns the volume it replaces. 0x180 is stored as 0x80, which is why the next
    // call returns 128.
    EXPECT_EQ(Set_Effects_Volume(0x180), 255);  // the low 8 bits are kept
    EXPECT_EQ(Set_Effects_Volume(255), 128);
    EXPECT_EQ(Set_Music_Volume(7), 255);
    EXPECT_EQ(Set_Music_Volume(255), 7);

    const Bytes sample = Flat(20000, 100);
    Set_Effects_Volume(128);
    const int handle = Start_Sample(sample.data(), 10, 255);
    ASSERT_GE(handle, 0);
    // The integer division gives 32640 / 256 = 127 for the buffer, while the channel keeps the
    // undivided 32640, which leaves finer steps for fades.
    EXPECT_EQ(Volume_Of(handle), Convert_Volume(128 * 255 / 256));
    EXPECT_EQ(SoundData.Channels[handle].Volume, 255 * 128);
}

TEST_F(SoundSystem, AShortSamplePlaysOnceAndStopsInTheSilenceBehindIt)
{
    // A long noise first, so that the buffer holds something to be silenced.
    const AudPcm noise = Make_Noise(22050, true, false, 1000, 20000, 5);
    const Bytes loud = Aud(noise);
    ASSERT_EQ(Start_Sample_On(loud.data(), 10, 255, 0, 4), 4);
    Run(1200);
    Halt_Sample(4);

    const Bytes short_one = Flat(500, 1000);
    ASSERT_EQ(Start_Sample_On(short_one.data(), 10, 255, 0, 4), 4);
    SoundChannel& channel = SoundData.Channels[4];
    // 500 samples of two bytes make 1000, which fit in the first fill. Nothing is left to feed,
    // and the write position stands right behind the sample.
    EXPECT_EQ(channel.ShortSample, 1);
    EXPECT_EQ(channel.MoreData, 0);
    EXPECT_EQ(channel.WritePosition, 1000u);
    void* first = nullptr;
    uint32_t bytes = 0;
    ASSERT_EQ(Audio_Lock(channel.Buffer, 0, 0, &first, &bytes, nullptr, nullptr), AUDIO_OK);
    const auto* data = static_cast<const uint8_t*>(first);
    EXPECT_EQ(0, std::memcmp(data, short_one.data() + AUD_HEADER_SIZE, 1000));
    // The buffer keeps running until a service pass notices the end, so silence must cover the
    // delay. At 44100 bytes a second, 8192 bytes last about 186 ms, against 25 ms between passes.
    for (uint32_t i = 1000; i < 1000 + 8192; ++i) ASSERT_EQ(data[i], 0) << i;
    EXPECT_NE(data[1000 + 8192 + 1], 0);  // the noise beyond was never touched
    Audio_Unlock(channel.Buffer, first, bytes, nullptr, 0);

    Headless_Audio_Clear_Output();
    ASSERT_GE(Run_Until_Idle(4), 0);
    const uint32_t stopped_at = Cursor(4);
    // The channel must stop after the last sample byte and before byte 9192, where the old noise
    // begins again.
    EXPECT_GE(stopped_at, 1000u);
    EXPECT_LT(stopped_at, 1000u + 8192);
    const std::vector<int16_t> heard = Heard();
    ASSERT_GE(heard.size(), 500u);
    // Full volume leaves the samples unscaled, so each of the 500 must come out as exactly 1000,
    // and nothing but zeros may follow.
    for (size_t i = 0; i < heard.size(); ++i) ASSERT_EQ(heard[i], i < 500 ? 1000 : 0) << i;
    EXPECT_EQ(channel.Sample, nullptr);  // a halted sample is forgotten
}

TEST_F(SoundSystem, EightBitSamplesEndInSilenceNotAClick)
{
    // One that ends in the first fill and one that ends in a later fill.
    for (const int32_t samples : {500, 8192 + 3000}) {
        AudPcm pcm;
        pcm.Sixteen = false;
        // Unsigned 8-bit sound rests at 0x80, so 0x90 is 16 above silence and is heard as 16 * 256
        // = 4096. Padding with zero bytes would be full negative swing, heard as a click.
        pcm.Bytes.assign(size_t(samples), 0x90);
        const Bytes file = Aud(pcm);
        Headless_Audio_Clear_Output();
        const int handle = Start_Sample(file.data(), 50, 255);
        ASSERT_GE(handle, 0);
        ASSERT_GE(Run_Until_Idle(handle), 0);
        const std::vector<int16_t> heard = Heard();
        ASSERT_GE(heard.size(), size_t(samples)) << samples;
        for (size_t i = 0; i < heard.size(); ++i) {
            ASSERT_EQ(heard[i], i < size_t(samples) ? 16 * 256 : 0) << samples << " at " << i;
        }
    }
}

TEST_F(SoundSystem, ALongImaSampleIsHeardExactlyAsDecoded)
{
    const Bytes file = Aud(Make_Tone(22050, true, false, 440, 2500, 12000), AudCodec::Ima);
    // What a whole decode gives, for comparison.
    IMAState ima;
    Init_IMA_State(ima);
    const uint8_t* current = file.data() + AUD_HEADER_SIZE;
    int32_t left = int32_t(file.size()) - AUD_HEADER_SIZE;
    const uint8_t* next = nullptr;
    int32_t next_bytes = 0;
    std::vector<uint8_t> pcm(200000), scratch(AUD_SCRATCH_SIZE);
    // The decoder writes into the full 200000 bytes and returns the number it produced; the vector
    // shrinks to that only after the call has finished.
    pcm.resize(
        size_t(Decode_Sample_Data(ima, current, left, next, next_bytes, pcm.data(), 200000, AUD_IMA, scratch.data())));
    // 2.5 seconds at 22050 Hz are 55125 samples of two bytes each.
    ASSERT_EQ(pcm.size(), 2 * 55125u);

    Headless_Audio_Clear_Output();
    const int handle = Start_Sample(file.data(), 50, 255);
    ASSERT_GE(handle, 0);
    const int32_t took = Run_Until_Idle(handle);
    // It cannot end before its 2500 ms are played; the 400 ms above that allow for the service
    // finding the end late, in the silence behind the sample.
    EXPECT_GE(took, 2500);
    EXPECT_LT(took, 2500 + 400);
    const std::vector<int16_t> heard = Heard();
    ASSERT_GE(heard.size(), pcm.size() / 2);
    // The playing channel decodes piece by piece, so an exact match with the single decode shows
    // that the decoder's state carries over from one fill to the next. Each sample is rebuilt from
    // its low and high bytes.
    for (size_t i = 0; i < pcm.size() / 2; ++i) {
        ASSERT_EQ(heard[i], int16_t(pcm[i * 2] | (pcm[i * 2 + 1] << 8))) << i;
    }
    for (size_t i = pcm.size() / 2; i < heard.size(); ++i) ASSERT_EQ(heard[i], 0) << i;
}

TEST_F(SoundSystem, ChannelsAreTakenByPriority)
{
    const Bytes sample = Flat(40000, 1);
    const Bytes other = Flat(40000, 2);
    // Free channels are handed out from the top, so five starts return 4 down to 0 and leave none
    // free.
    for (int expected = 4; expected >= 0; --expected) EXPECT_EQ(Start_Sample(sample.data(), 200, 255), expected);
    // With every channel busy, a start must have at least the priority of one that is playing: 100
    // against 200 is refused, while an equal 200 takes over.
    EXPECT_EQ(Start_Sample(other.data(), 100, 255), -1);
    for (int i = 0; i < SOUND_CHANNELS; ++i) EXPECT_EQ(Sample_State(i), 1);
    EXPECT_EQ(Start_Sample(other.data(), 200, 255), 0);  // the lowest channel not above it
    EXPECT_EQ(SoundData.Channels[0].Sample, other.data());
    for (int i = 1; i < SOUND_CHANNELS; ++i) EXPECT_EQ(SoundData.Channels[i].Sample, sample.data());
    EXPECT_EQ(Sample_Busy(sample.data()), 1);
    // Only one channel playing the sample is halted, the lowest. Channel 0 now plays the other
    // sample, so that is channel 1, and channel 2 plays on. The freed channel then accepts even
    // priority 1, because priority counts only when none is free.
    Halt_Sample_Playing(sample.data());
    EXPECT_EQ(Sample_State(1), 0);
    EXPECT_EQ(Sample_State(2), 1);
    // A free channel is found from the top again.
    EXPECT_EQ(Start_Sample(other.data(), 1, 255), 1);
}

TEST_F(SoundSystem, RatesNearTheOutputsPlayAsItAndOthersGetABufferOfTheirOwn)
{
    struct Case {
        uint16_t Rate;
        uint32_t Plays;
        bool Recreated;
    };
    // Rates strictly between 20000 and 24000 play at 22050; the two limits themselves keep their
    // own rate. The order of the cases matters, as each finds the buffer the previous one left:
    // the second 22050 needs a new buffer only because 11025 came before it.
    for (Case c :
         {Case{22050, 22050, false}, Case{20001, 22050, false}, Case{22000, 22050, false}, Case{23999, 22050, false},
          Case{11025, 11025, true}, Case{22050, 22050, true}, Case{20000, 20000, true}, Case{24000, 24000, true}}) {
        const Bytes sample = Flat(1000, 5, c.Rate);
        const int32_t before = Audio_Get_Counts().Buffers;
        ASSERT_EQ(Start_Sample_On(sample.data(), 1, 255, 0, 2), 2) << c.Rate;
        EXPECT_EQ(Audio_Get_Counts().Buffers - before, c.Recreated ? 1 : 0) << c.Rate;
        AudioFormat format;
        ASSERT_EQ(Audio_Get_Format(SoundData.Channels[2].Buffer, &format), AUDIO_OK);
        EXPECT_EQ(format.SamplesPerSec, c.Plays) << c.Rate;
        EXPECT_EQ(SoundData.Channels[2].Rate, int32_t(c.Plays));
        Halt_Sample(2);
    }
    // An 8-bit stereo sample gets a buffer of that format.
    AudPcm pcm = Make_Silence(22050, false, true, 100);
    const Bytes stereo = Aud(pcm);
    ASSERT_EQ(Start_Sample_On(stereo.data(), 1, 255, 0, 2), 2);
    AudioFormat format;
    ASSERT_EQ(Audio_Get_Format(SoundData.Channels[2].Buffer, &format), AUDIO_OK);
    EXPECT_EQ(format.BitsPerSample, 8);
    EXPECT_EQ(format.Channels, 2);
}

TEST_F(SoundSystem, SampleDurationInSixtiethsOfASecond)
{
    struct Case {
        uint16_t Rate;
        uint8_t Flags;
        uint32_t Output;
        int32_t Ticks;
    };
    // The results fit samples divided by Rate / 60, with that quotient rounded down and never
    // below 1. So 5512 samples at 11025 give 5512 / 183 = 30, and 100 samples at 50 give 100 / 1 =
    // 100, where exact arithmetic would give 120.
    for (Case c : {Case{22050, AUD_FLAG_16BIT, 44100, 60}, Case{22050, AUD_FLAG_16BIT | AUD_FLAG_STEREO, 88200, 60},
                   Case{22050, 0, 22050, 60}, Case{11025, 0, 5512, 30}, Case{50, 0, 100, 100}}) {
        AudHeader header;
        header.Rate = c.Rate;
        header.Flags = c.Flags;
        header.UncompSize = c.Output;
        uint8_t bytes[AUD_HEADER_SIZE];
        Write_Aud_Header(header, bytes);
        EXPECT_EQ(Sample_Duration(bytes), c.Ticks) << c.Rate << " " << c.Output;
    }
    EXPECT_EQ(Sample_Duration(nullptr), 0);
}

TEST_F(SoundSystem, FadesAndHandlesOutsideTheChannels)
{
    // 60000 samples last about 2.7 seconds, so no channel can run out by itself during the fades.
    const Bytes sample = Flat(60000, 3);
    ASSERT_EQ(Start_Sample_On(sample.data(), 1, 255, 0, 0), 0);
    ASSERT_EQ(Start_Sample_On(sample.data(), 1, 255, 0, 1), 1);
    ASSERT_EQ(Start_Sample_On(sample.data(), 1, 255, 0, 2), 2);
    // Handles outside 0..4 touch nothing.
    for (int bad : {-1, -5, 5, 1000}) {
        EXPECT_EQ(Sample_State(bad), 0);
        Halt_Sample(bad);
        Fade_Out_Sample(bad, 0);
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Sample_State(i), 1);

    Fade_Out_Sample(0, 0);
    EXPECT_EQ(Sample_State(0), 0);
    Fade_Out_Sample(1, -3);  // no steps to fade over: at once too
    EXPECT_EQ(Sample_State(1), 0);

    Fade_Out_Sample(2, 4);
    // The extra 1 makes up for the division's remainder, so that four steps always reach zero:
    // 32640 / 4 + 1 = 8161, three steps leave 8157, and the fourth goes below zero and is held at
    // 0.
    EXPECT_EQ(SoundData.Channels[2].FadeStep, 255 * 128 / 4 + 1);
    int32_t last = Volume_Of(2);
    for (int pass = 0; pass < 3; ++pass) {
        // 25 ms is one service pass, and each pass takes off one fade step.
        Run(25);
        EXPECT_LT(Volume_Of(2), last);
        last = Volume_Of(2);
    }
    Run(25);
    EXPECT_EQ(SoundData.Channels[2].Volume, 0);
    EXPECT_EQ(Volume_Of(2), -10000);
    EXPECT_EQ(Sample_State(2), 1);  // silent, still playing
    Service_Streams();              // halts what a fade has silenced
    EXPECT_EQ(Sample_State(2), 0);
}

TEST_F(SoundSystem, NothingStartsWhileAPageIsLocked)
{
    const Bytes sample = Flat(1000, 3);
    // A nonzero count on either page refuses every start, whether the channel is picked by the
    // library or by the caller.
    VisiblePage.LockCount = 1;
    EXPECT_EQ(Start_Sample(sample.data(), 1, 255), -1);
    EXPECT_EQ(Start_Sample_On(sample.data(), 1, 255, 0, 3), -1);
    VisiblePage.LockCount = 0;
    HiddenPage.LockCount = 2;
    EXPECT_EQ(Start_Sample(sample.data(), 1, 255), -1);
    HiddenPage.LockCount = 0;
    for (int i = 0; i < SOUND_CHANNELS; ++i) EXPECT_EQ(Sample_State(i), 0);
    EXPECT_EQ(Start_Sample(nullptr, 1, 255), -1);
    EXPECT_EQ(Start_Sample_On(sample.data(), 1, 255, 0, -1), -1);
    EXPECT_EQ(Start_Sample_On(sample.data(), 1, 255, 0, 5), -1);
    // The same call that was refused above now works, so the locks alone caused the refusals.
    EXPECT_EQ(Start_Sample(sample.data(), 1, 255), 4);
}

TEST_F(SoundSystem, TheHeaderIsNotTrustedPastTheBytesLoaded)
{
    // An image of 2,000 bytes whose header claims a million.
    const Bytes honest = Flat(994, 7);
    auto image = std::make_unique<uint8_t[]>(2000);
    std::memcpy(image.get(), honest.data(), 2000);
    AudHeader header = Read_Aud_Header(image.get());
    header.Size = 1000000;
    header.UncompSize = 1000000;
    Write_Aud_Header(header, image.get());
    // The last argument tells how many bytes are really in memory. It overrides the header's
    // claim, so 2000 - 12 = 1988 bytes are played and nothing past the image is read.
    const int handle = Start_Sample(image.get(), 1, 255, 0, 2000);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(SoundData.Channels[handle].WritePosition, 1988u);
    EXPECT_EQ(SoundData.Channels[handle].ShortSample, 1);
    EXPECT_GE(Run_Until_Idle(handle), 0);

    // A file cut short: what Load_Sample_File read is all that plays.
    testsupport::TempDir dir;
    Bytes cut = Flat(20000, 9);
    // Taken before the cut, so it can be compared later with the header of the loaded file, whose
    // Size still claims the full length.
    header = Read_Aud_Header(cut.data());
    cut.resize(AUD_HEADER_SIZE + 3000);
    dir.Write("CUT.AUD", cut);
    void* loaded = Load_Sample_File(dir.Path("CUT.AUD").c_str());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(Read_Aud_Header(loaded).Size, header.Size);  // the header as the file has it
    // No length is passed here and the header still claims 40000 bytes, yet playing stops at the
    // 3000 that were loaded.
    const int second = Start_Sample(loaded, 1, 255);
    ASSERT_GE(second, 0);
    EXPECT_EQ(SoundData.Channels[second].WritePosition, 3000u);
    EXPECT_GE(Run_Until_Idle(second), 0);
    Free_Sample(loaded);
    EXPECT_EQ(Load_Sample_File(dir.Path("NONE.AUD").c_str()), nullptr);
    Free_Sample(nullptr);

    uint8_t buffer[100];
    // The count returned is limited by the buffer: 100 of the 3012 bytes in the file. A buffer
    // with room for the header alone gives 0, as does a file that cannot be opened.
    EXPECT_EQ(Fill_Sample_Buffer(dir.Path("CUT.AUD").c_str(), buffer, sizeof(buffer)), 100);
    EXPECT_EQ(Fill_Sample_Buffer(dir.Path("CUT.AUD").c_str(), buffer, 12), 0);
    EXPECT_EQ(Fill_Sample_Buffer(dir.Path("NONE.AUD").c_str(), buffer, sizeof(buffer)), 0);
    EXPECT_EQ(Read_Sample(-1, buffer, sizeof(buffer)), 0);
}

TEST_F(SoundSystem, StartUpFailuresSayWhyAndLeaveSoundOff)
{
    struct Case {
        const char* Text;
        void (*Inject)(HeadlessAudioSwitches&);
    };
    const Case cases[] = {
        {"Warning - Unable to create Direct Sound Object", [](HeadlessAudioSwitches& s) { s.FailDevice = true; }},
        {"Warning - Unable to set Direct Sound cooperative level",
         [](HeadlessAudioSwitches& s) { s.FailCooperativeLevel = true; }},
        {"Warning - Unable to create Direct Sound primary buffer",
         [](HeadlessAudioSwitches& s) { s.FailPrimary = true; }},
        {"Warning - Your sound card does not meet the products audio requirements",
         [](HeadlessAudioSwitches& s) {
             // Both sizes have to be refused, since refusing 16 alone only makes the primary
             // buffer fall back to 8.
             s.RefusedBits = {8, 16};
         }},
        {"Unable to play Direct Sound primary buffer", [](HeadlessAudioSwitches& s) { s.FailPrimaryPlay = true; }},
    };
    const Bytes sample = Flat(100, 1);
    for (const Case& c : cases) {
        // Sound is already running from SetUp, and Sound_Init on running sound returns 1 without
        // doing anything, so the injected failure would never be met.
        Sound_End();
        // Clears the switch set by the previous case, so that one failure at a time is tested and
        // exactly one message is expected.
        Reset_Headless_Audio();
        Clear_Headless_Messages();
        c.Inject(Headless_Audio_Switches());
        EXPECT_EQ(Sound_Init(nullptr, 16, 0, 22050), 0) << c.Text;
        ASSERT_EQ(Headless_Messages().size(), 1u) << c.Text;
        EXPECT_EQ(Headless_Messages()[0].Text, c.Text);
        EXPECT_EQ(Headless_Messages()[0].Caption, "Hexfall");
        EXPECT_EQ(Headless_Messages()[0].Icon, MessageIcon::Warning);
        EXPECT_EQ(Sound_State(), -1);
        EXPECT_EQ(Start_Sample(sample.data(), 1, 255), -1);
        EXPECT_EQ(Sample_State(0), 0);
        EXPECT_EQ(SoundData.Device, nullptr);
    }
    // Without 16 bits the primary buffer runs at 8, the channels stay as asked.
    Sound_End();
    Reset_Headless_Audio();
    Headless_Audio_Switches().RefusedBits = {16};
    ASSERT_EQ(Sound_Init(nullptr, 16, 0, 22050), 1);
    AudioFormat format;
    ASSERT_EQ(Audio_Get_Format(SoundData.Primary, &format), AUDIO_OK);
    EXPECT_EQ(format.BitsPerSample, 8);
    EXPECT_EQ(SoundData.Format.BitsPerSample, 16);
    ASSERT_EQ(Audio_Get_Format(SoundData.Channels[0].Buffer, &format), AUDIO_OK);
    EXPECT_EQ(format.BitsPerSample, 16);
    EXPECT_EQ(Sound_State(), 1);
    EXPECT_EQ(Audio_Available, 1);
    EXPECT_EQ(Sound_Init(nullptr, 8, 1, 11025), 1);  // already running: nothing changes
    EXPECT_EQ(SoundData.Format.SamplesPerSec, 22050u);
}

TEST_F(SoundSystem, LostBuffersAreRestoredOrTheStartIsRefused)
{
    Sound_Lost_Hook = Count_Lost;
    const Bytes sample = Flat(40000, 4);
    // The loss comes before the start, so Start_Sample itself has to notice it, call the hook and
    // restore the buffers, the primary one included.
    Headless_Lose_Audio_Buffers();
    const int handle = Start_Sample(sample.data(), 1, 255);
    ASSERT_GE(handle, 0);
    EXPECT_GE(Lost_Calls, 1);
    uint32_t status = 0;
    ASSERT_EQ(Audio_Status(SoundData.Primary, &status), AUDIO_OK);
    EXPECT_EQ(status & AUDIO_STATUS_LOST, 0u);
    EXPECT_EQ(Sample_State(handle), 1);

    // Lost while playing: the service's position query fails, calls the hook and ends its pass.
    Lost_Calls = 0;
    Headless_Lose_Audio_Buffers();
    Run(25);
    EXPECT_GE(Lost_Calls, 1);
    EXPECT_EQ(SoundData.Channels[handle].Busy, 0);

    // Idle channels make the check below meaningful: a Busy or Playing flag found there can only
    // come from the refused start.
    Halt_All_Samples();
    Headless_Lose_Audio_Buffers();
    Headless_Audio_Switches().FailRestores = 1000;
    EXPECT_EQ(Start_Sample(sample.data(), 1, 255), -1);
    for (const SoundChannel& channel : SoundData.Channels) {
        EXPECT_EQ(channel.Busy, 0);
        EXPECT_EQ(channel.Playing, 0);
    }
    // Once restoring works again a start succeeds, so the refusal left nothing behind that blocks
    // a channel.
    Headless_Audio_Switches().FailRestores = 0;
    EXPECT_GE(Start_Sample(sample.data(), 1, 255), 0);
}

TEST_F(SoundSystem, ThePrimaryBufferFollowsTheFocus)
{
    const Bytes sample = Flat(40000, 4);
    ASSERT_GE(Start_Sample(sample.data(), 1, 255), 0);
    // Halting all samples stops the primary buffer too, which is why its status is 0 and it has to
    // be restarted explicitly.
    Halt_All_Samples();
    uint32_t status = 0;
    ASSERT_EQ(Audio_Status(SoundData.Primary, &status), AUDIO_OK);
    EXPECT_EQ(status, 0u);
    for (int i = 0; i < SOUND_CHANNELS; ++i) EXPECT_EQ(Sample_State(i), 0);
    GameInFocus = 0;
    EXPECT_EQ(Restart_Primary_Buffer(1), 0);
    EXPECT_EQ(Start_Sample(sample.data(), 1, 255), -1);  // nothing plays out of focus
    GameInFocus = 1;
    // With the focus back, the restart returns 1 and the primary buffer runs in a loop,
    // independent of the samples' length.
    EXPECT_EQ(Restart_Primary_Buffer(0), 1);
    ASSERT_EQ(Audio_Status(SoundData.Primary, &status), AUDIO_OK);
    EXPECT_EQ(status, AUDIO_STATUS_PLAYING | AUDIO_STATUS_LOOPING);

    // A movie may leave another format behind; the stored one comes back.
    ASSERT_EQ(Audio_Set_Format(SoundData.Primary, Make_Audio_Format(44100, 16, 2)), AUDIO_OK);
    EXPECT_EQ(Set_Primary_Format(), 1);
    AudioFormat format;
    ASSERT_EQ(Audio_Get_Format(SoundData.Primary, &format), AUDIO_OK);
    // These are the values given to Sound_Init in SetUp, not the 44100 Hz stereo set just above.
    EXPECT_EQ(format.SamplesPerSec, 22050u);
    EXPECT_EQ(format.Channels, 1);

    // The timer can be stopped and started again.
    Stop_Sound_Timer();
    EXPECT_FALSE(SoundData.TimerRunning);
    Start_Sound_Timer();
    EXPECT_TRUE(SoundData.TimerRunning);
}

TEST_F(SoundSystem, AfterShutDownEverythingRefusesQuietly)
{
    const Bytes sample = Flat(40000, 4);
    ASSERT_GE(Start_Sample(sample.data(), 1, 255), 0);
    Sound_End();
    EXPECT_EQ(Start_Sample(sample.data(), 1, 255), -1);
    // The first start on idle channels takes channel 4, so this asks about the one that was
    // playing when sound was shut down.
    EXPECT_EQ(Sample_State(4), 0);
    EXPECT_EQ(Set_Primary_Format(), 0);
    EXPECT_EQ(Stream_File("X.AUD", 255, 0), -1);
    Run(100);  // no timer left to run
    // And a new start-up begins afresh.
    ASSERT_EQ(Sound_Init(nullptr, 16, 0, 22050), 1);
    EXPECT_GE(Start_Sample(sample.data(), 1, 255), 0);
}

}  // namespace
