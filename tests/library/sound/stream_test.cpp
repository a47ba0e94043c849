/*
 * Streams sound files through the headless audio backend and compares what comes out with a decode
 * of the whole file in one call. Write_Aud builds each input in memory, Stream_File opens it on a
 * channel, and the fixture's tests then move the manual clock and call Service_Streams by hand, so
 * refills come at known moments. These tests share the global SoundData, FileTable, configuration
 * and headless output, which is why set-up and tear-down put them back around each one. The last
 * test lets the real clock run beside the game's calls instead.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "library/gamefile.h"
#include "library/globals.h"
#include "library/mix.h"
#include "library/sound/sound.h"
#include "platform/config.h"
#include "platform/timer.h"
#include "tests/support/tempdir.h"
#include "tools/aud_writer.h"
#include "tools/mix_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;
using namespace platform;

// A failed write is reported here but does not stop the caller, which then goes on with whatever
// bytes were produced.
Bytes Aud(const AudPcm& pcm, AudCodec codec)
{
    AudWriteOptions options;
    options.Codec = codec;
    Bytes file;
    std::string error;
    EXPECT_TRUE(Write_Aud(pcm, options, file, error)) << error;
    return file;
}

// What decoding the whole file at once gives, as 16-bit samples.
std::vector<int16_t> Whole(const Bytes& file)
{
    const AudHeader header = Read_Aud_Header(file.data());
    IMAState ima;
    // The header's flag decides the sample width, and the decoder state must carry it before
    // Init_IMA_State is called.
    ima.Bits = (header.Flags & AUD_FLAG_16BIT) ? 16 : 8;
    Init_IMA_State(ima);
    const uint8_t* current = file.data() + AUD_HEADER_SIZE;
    int32_t left = int32_t(file.size()) - AUD_HEADER_SIZE;
    // No second piece of input is offered, so the decoder has to finish from the bytes after the
    // header alone.
    const uint8_t* next = nullptr;
    int32_t next_bytes = 0;
    Bytes pcm(header.UncompSize + 16), scratch(AUD_SCRATCH_SIZE);
    // The buffer starts 16 bytes larger than the header asks for and is then cut to the count the
    // decoder returns, so unused space never turns into samples.
    pcm.resize(size_t(Decode_Sample_Data(ima, current, left, next, next_bytes, pcm.data(), int32_t(pcm.size()),
                                         header.Compression, scratch.data())));
    std::vector<int16_t> samples;
    if (ima.Bits == 16) {
        // Low byte first: the bytes 0x10, 0x01 become 0x0110. The i + 1 test drops a last odd byte
        // instead of reading past the end.
        for (size_t i = 0; i + 1 < pcm.size(); i += 2) samples.push_back(int16_t(pcm[i] | (pcm[i + 1] << 8)));
    } else {
        // Eight-bit samples are unsigned with silence at 128, so 128 becomes 0, 129 becomes 256
        // and 0 becomes -32768.
        for (uint8_t byte : pcm) samples.push_back(int16_t((byte - 128) * 256));
    }
    return samples;
}

// Gives each test a fresh sound system on the manual clock, with no files open and empty headless
// output. Tests look directly into SoundData.Channels to see how far a stream's ring is filled.
class Streams : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The backend and the clock are chosen before Sound_Init, which starts the sound system
        // with them.
        Mutable_Config().Audio = AudioBackend::Headless;
        Mutable_Config().ManualClock = true;
        Reset_Headless_Audio();
        GameInFocus = 1;
        Defer_Stream_Reads = 0;
        ASSERT_EQ(Sound_Init(nullptr, 16, 0, 22050), 1);
    }
    void TearDown() override
    {
        // A test may end with a stream still playing, so sound is shut down before the archives
        // are deleted and the file table is closed.
        Sound_End();
        for (MixArchive* archive : Archives) delete archive;
        // Closing every slot keeps a file left open by one test from making Any_File_Open true in
        // the next.
        for (int i = 0; i < FILE_TABLE_SIZE; ++i) FileTable[i].Close();
        Reset_Headless_Audio();
        Mutable_Config().ManualClock = false;
        Defer_Stream_Reads = 0;
    }
    bool Any_File_Open()
    {
        for (int i = 0; i < FILE_TABLE_SIZE; ++i) {
            if (FileTable[i].Is_Open()) return true;
        }
        return false;
    }
    // Frames of 15 ms, each ending with the music update, until the channel is idle.
    int32_t Play_Out(int handle, int32_t limit, int32_t* fewest_loaded = nullptr)
    {
        // t is the time at which the frame begins, so the frame itself covers t to t + 15.
        for (int32_t t = 0; t < limit; t += 15) {
            for (int step = 0; step < 3; ++step) {
                Advance_Clock(5);
                // The count is taken between the 5 ms steps, before Service_Streams can top the
                // ring up again, so the low points are seen. The first 100 ms are left out while
                // the stream settles.
                if (fewest_loaded && t >= 100 && SoundData.Channels[handle].Playing) {
                    *fewest_loaded = std::min(*fewest_loaded, SoundData.Channels[handle].BlocksLoaded);
                }
            }
            Service_Streams();
            // Returns the start of the frame in which the channel fell idle; the sound may have
            // ended up to 15 ms later than this value.
            if (!Sample_State(handle)) return t;
        }
        // -1 means the limit was reached with the channel still busy, which some callers expect.
        return -1;
    }
    std::vector<int16_t> Heard()
    {
        std::vector<int16_t> both = Headless_Audio_Output(), left;
        // The output interleaves two channels, so taking every second sample from index 0 keeps
        // the left one.
        for (size_t i = 0; i < both.size(); i += 2) left.push_back(both[i]);
        return left;
    }
    // The expected samples must begin at the very first output sample, and everything after them
    // must be silence. Callers therefore clear the output before starting the sound. A failed
    // ASSERT leaves only this helper, and the calling test goes on.
    void Expect_Heard(const std::vector<int16_t>& expected)
    {
        const std::vector<int16_t> heard = Heard();
        ASSERT_GE(heard.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(heard[i], expected[i]) << i;
        for (size_t i = expected.size(); i < heard.size(); ++i) ASSERT_EQ(heard[i], 0) << i;
    }
    // Destroyed with the fixture, after TearDown has closed the files opened from it.
    testsupport::TempDir Dir;
    // Owned here and deleted in TearDown, once no stream can be reading from them.
    std::vector<MixArchive*> Archives;
};

TEST_F(Streams, AStreamedFileIsHeardExactlyAsItsWholeDecode)
{
    // Eighteen blocks: the 16-block ring goes round.
    const Bytes file = Aud(Make_Tone(22050, true, false, 441, 13600, 11000), AudCodec::Ima);
    ASSERT_GT(file.size(), 17u * STREAM_BLOCK_SIZE);
    const std::vector<int16_t> expected = Whole(file);
    // 13,600 ms at 22,050 samples a second is 299,880 samples, so the reference decode is known to
    // be complete before it is compared with the stream.
    ASSERT_EQ(expected.size(), 13600u * 22050 / 1000);
    Dir.Write("THEME.AUD", file);
    std::string error;
    ASSERT_TRUE(Write_Mix(Dir.Path("SCORES.MIX"), {{"SCORE2.AUD", file}}, error)) << error;
    ASSERT_TRUE(Write_Mix(Dir.Path("CACHED.MIX"), {{"SCORE3.AUD", file}}, error)) << error;
    Archives.push_back(new MixArchive(Dir.Path("SCORES.MIX").c_str()));
    Archives.push_back(new MixArchive(Dir.Path("CACHED.MIX").c_str()));
    ASSERT_TRUE(Archives.back()->Cache());

    // The same bytes are reached in three ways: as a loose file by its path, and by bare name from
    // an archive on disk and from one cached in memory.
    for (std::string name : {Dir.Path("THEME.AUD"), std::string("SCORE2.AUD"), std::string("SCORE3.AUD")}) {
        SCOPED_TRACE(name);
        // Each round is compared from output sample 0, so the previous round's sound has to go
        // first.
        Headless_Audio_Clear_Output();
        const int handle = Stream_File(name.c_str(), 255, 0);
        ASSERT_GE(handle, 0);
        EXPECT_EQ(SoundData.Channels[handle].Playing, 1);  // twelve blocks in: it starts at once
        EXPECT_EQ(SoundData.Channels[handle].IsStream, 1);
        const int32_t took = Play_Out(handle, 20000);
        // Play_Out gives the start of the last frame; adding 15 gives its end, which cannot come
        // before the 13,600 ms of sound are over.
        EXPECT_GE(took + 15, 13600);
        Expect_Heard(expected);
        EXPECT_EQ(SoundData.Channels[handle].StreamFile, -1);
        EXPECT_FALSE(Any_File_Open());
    }
}

TEST_F(Streams, ARealTimeStreamLoadsTwoBlocksAFrameAndStartsOnItsSixthRefill)
{
    const Bytes file = Aud(Make_Tone(22050, false, false, 300, 6000, 9000), AudCodec::Raw);  // 16 blocks
    Dir.Write("MUSIC.AUD", file);
    const int handle = Stream_File(Dir.Path("MUSIC.AUD").c_str(), 255, 1);
    ASSERT_GE(handle, 0);
    SoundChannel& channel = SoundData.Channels[handle];
    // The loop begins at 2 because Stream_File has already done the first refill. The count seen
    // is 2 blocks before refill 2 and 10 before refill 6, which makes twelve and starts the sound.
    for (int refill = 2; refill <= 6; ++refill) {
        EXPECT_EQ(channel.StreamWaiting, 1);
        EXPECT_EQ(channel.Playing, 0);
        EXPECT_EQ(channel.BlocksLoaded, (refill - 1) * 2);
        EXPECT_EQ(Sample_State(handle), 1);  // waiting counts as playing
        Service_Streams();
    }
    EXPECT_EQ(channel.StreamWaiting, 0);
    EXPECT_EQ(channel.Playing, 1);
    EXPECT_EQ(channel.BlocksLoaded, 10);  // two handed on: the first to play, the next as its next piece
    EXPECT_EQ(channel.NextBlockIndex, 2);
    Fade_Out_Sample(handle, 0);

    // A file that ends first starts as soon as its last block is in.
    AudPcm short_pcm = Make_Tone(22050, false, false, 300, 1000, 9000);  // 22,050 bytes: two and a half blocks
    Dir.Write("SHORT.AUD", Aud(short_pcm, AudCodec::Raw));
    const int second = Stream_File(Dir.Path("SHORT.AUD").c_str(), 255, 1);
    ASSERT_GE(second, 0);
    EXPECT_EQ(SoundData.Channels[second].Playing, 0);
    // The first refill took two of the three blocks. This one meets the end of the file, so the
    // stream starts without waiting for twelve.
    Service_Streams();
    EXPECT_EQ(SoundData.Channels[second].Playing, 1);
    EXPECT_EQ(SoundData.Channels[second].StreamFile, -1);  // closed once the end was read
}

TEST_F(Streams, DeferredReadsWaitLonger)
{
    const Bytes file = Aud(Make_Noise(22050, false, false, 14000, 20000, 3), AudCodec::Raw);  // 37 blocks
    Dir.Write("LONG.AUD", file);
    for (int deferred : {0, 1}) {
        SCOPED_TRACE(deferred);
        Defer_Stream_Reads = deferred;
        const int handle = Stream_File(Dir.Path("LONG.AUD").c_str(), 255, 0);
        ASSERT_GE(handle, 0);
        // 99 is more than the 16-block ring can hold, so the first count taken replaces it.
        int32_t fewest = 99;
        // Only 4,000 of the 14,000 ms are played, so the end of the file plays no part in the
        // lowest count.
        EXPECT_EQ(Play_Out(handle, 4000, &fewest), -1);  // still playing
        // With the flag set the ring drains to 6 or 7 blocks before it is refilled; without it,
        // the count stays at 11 or more.
        if (deferred) {
            EXPECT_GE(fewest, 6);
            EXPECT_LE(fewest, 7);
        } else {
            EXPECT_GE(fewest, 11);
        }
        // Halting frees the channel before the next round opens the same file with the other
        // setting.
        Halt_Sample(handle);
    }
}

TEST_F(Streams, ShortFiles)
{
    // Not even a header: refused, and nothing left open.
    Dir.Write("TINY.AUD", Bytes{1, 2, 3, 4, 5});
    EXPECT_EQ(Stream_File(Dir.Path("TINY.AUD").c_str(), 255, 0), -1);
    EXPECT_FALSE(Any_File_Open());
    EXPECT_EQ(Stream_File(Dir.Path("NONE.AUD").c_str(), 255, 0), -1);
    EXPECT_EQ(Stream_File(nullptr, 255, 0), -1);

    // Under one block: a single block, its file closed once.
    AudPcm pcm = Make_Tone(22050, true, false, 500, 150, 7000);
    const Bytes small = Aud(pcm, AudCodec::Raw);
    ASSERT_LT(small.size(), size_t(STREAM_BLOCK_SIZE));
    Dir.Write("SMALL.AUD", small);
    Headless_Audio_Clear_Output();
    const int handle = Stream_File(Dir.Path("SMALL.AUD").c_str(), 255, 0);
    ASSERT_GE(handle, 0);
    // One refill reads the whole file, so it is closed before Stream_File returns, while the sound
    // has yet to be played.
    EXPECT_EQ(SoundData.Channels[handle].StreamFile, -1);
    EXPECT_FALSE(Any_File_Open());
    EXPECT_GE(Play_Out(handle, 2000), 0);
    Expect_Heard(Whole(small));

    // Whole blocks and nothing after them: it starts all the same.
    AudPcm exact;
    // The header's size is taken off, so that header and samples together fill exactly two blocks.
    exact.Bytes.assign(2 * STREAM_BLOCK_SIZE - AUD_HEADER_SIZE, 0);
    // The high byte climbs by one every 512 bytes, so the samples at bytes 1024 to 1535 are all
    // 0x0200. A block lost, repeated or swapped would show in the comparison.
    for (size_t i = 0; i < exact.Bytes.size(); i += 2) exact.Bytes[i + 1] = uint8_t(i / 512);
    const Bytes whole_blocks = Aud(exact, AudCodec::Raw);
    ASSERT_EQ(whole_blocks.size(), size_t(2 * STREAM_BLOCK_SIZE));
    Dir.Write("EXACT.AUD", whole_blocks);
    for (int real_time : {0, 1}) {
        Headless_Audio_Clear_Output();
        const int exact_handle = Stream_File(Dir.Path("EXACT.AUD").c_str(), 255, real_time);
        ASSERT_GE(exact_handle, 0);
        // Without real time the stream is filled and started inside Stream_File. In real time the
        // first refill takes exactly the two blocks and has not yet met the end, so the stream
        // still waits.
        EXPECT_EQ(SoundData.Channels[exact_handle].Playing, real_time ? 0 : 1);
        if (real_time) Service_Streams();  // the second refill reads the end
        ASSERT_EQ(SoundData.Channels[exact_handle].Playing, 1);
        Headless_Audio_Clear_Output();
        EXPECT_GE(Play_Out(exact_handle, 2000), 0) << real_time;
        SCOPED_TRACE(real_time);
        Expect_Heard(Whole(whole_blocks));
        EXPECT_FALSE(Any_File_Open());
    }
}

TEST_F(Streams, AStreamTakesChannelZeroFromFivePlayingSamples)
{
    const Bytes sample = Aud(Make_Tone(22050, true, false, 200, 3000, 5000), AudCodec::Raw);
    // Every start has to succeed, so that no channel is idle when the stream asks for one.
    for (int i = 0; i < SOUND_CHANNELS; ++i) ASSERT_GE(Start_Sample(sample.data(), 254, 255), 0);
    Dir.Write("MUSIC.AUD", Aud(Make_Tone(22050, true, false, 300, 3000, 5000), AudCodec::Ima));
    EXPECT_EQ(Stream_File(Dir.Path("MUSIC.AUD").c_str(), 255, 0), 0);
    EXPECT_EQ(SoundData.Channels[0].IsStream, 1);
    // Channel 0 must have let go of the old sample, while the loop below checks that the other
    // channels still hold theirs.
    EXPECT_NE(SoundData.Channels[0].Sample, sample.data());
    for (int i = 1; i < SOUND_CHANNELS; ++i) EXPECT_EQ(SoundData.Channels[i].Sample, sample.data());
}

TEST_F(Streams, MusicVolumeReachesStreamsOnly)
{
    const Bytes sample = Aud(Make_Tone(22050, true, false, 200, 3000, 5000), AudCodec::Raw);
    const int effect = Start_Sample(sample.data(), 1, 200);
    ASSERT_GE(effect, 0);
    Dir.Write("MUSIC.AUD", Aud(Make_Tone(22050, true, false, 300, 3000, 5000), AudCodec::Ima));
    const int music = Stream_File(Dir.Path("MUSIC.AUD").c_str(), 255, 0);
    ASSERT_GE(music, 0);
    int32_t before = 1, after = 1;
    Audio_Get_Volume(SoundData.Channels[effect].Buffer, &before);
    // The call returns the level it replaces, here 255.
    EXPECT_EQ(Set_Music_Volume(0), 255);
    int32_t volume = 1;
    Audio_Get_Volume(SoundData.Channels[music].Buffer, &volume);
    // Level 0 has to reach the stream's own buffer at once, with no Service_Streams call between.
    EXPECT_EQ(volume, -10000);
    Audio_Get_Volume(SoundData.Channels[effect].Buffer, &after);
    EXPECT_EQ(after, before);
    // The effect keeps its own volume: 255 * 200 / 256 is 199 in whole numbers, whatever the music
    // level is.
    EXPECT_EQ(before, Convert_Volume(255 * 200 / 256));
}

TEST_F(Streams, FadesOfAWaitingStreamStopItAtOnce)
{
    Dir.Write("MUSIC.AUD", Aud(Make_Tone(22050, true, false, 300, 9000, 5000), AudCodec::Raw));
    const int handle = Stream_File(Dir.Path("MUSIC.AUD").c_str(), 255, 1);
    ASSERT_GE(handle, 0);
    ASSERT_EQ(Sample_State(handle), 1);
    // The stream has not begun to sound, so there is nothing to fade over 30 steps: it must stop
    // at once and close its file.
    Fade_Out_Sample(handle, 30);
    EXPECT_EQ(Sample_State(handle), 0);
    EXPECT_EQ(SoundData.Channels[handle].StreamFile, -1);
    EXPECT_FALSE(Any_File_Open());
}

TEST_F(Streams, ASampleOnAHaltedStreamsChannelIsNotFedTheRing)
{
    Dir.Write("MUSIC.AUD", Aud(Make_Tone(22050, true, false, 300, 9000, 5000), AudCodec::Raw));
    const int handle = Stream_File(Dir.Path("MUSIC.AUD").c_str(), 255, 0);
    ASSERT_GE(handle, 0);
    // After 300 ms of a 9,000 ms file the stream is well short of its end, so the ring still holds
    // tone that could leak into the next sound.
    Play_Out(handle, 300);
    Halt_Sample(handle);
    // Longer than one fill, so a second fill would reach into whatever comes next.
    AudPcm pcm;
    // Each byte pair makes the constant sample 0x0110, so a single sample of leftover tone would
    // stand out.
    for (int i = 0; i < 5000; ++i) {
        pcm.Bytes.push_back(0x10);
        pcm.Bytes.push_back(0x01);
    }
    const Bytes effect = Aud(pcm, AudCodec::Raw);
    Headless_Audio_Clear_Output();
    // The sample is put on the very channel the stream used, which is where stale stream state
    // could still feed it.
    ASSERT_EQ(Start_Sample_On(effect.data(), 1, 255, 0, handle), handle);
    EXPECT_GE(Play_Out(handle, 2000), 0);
    Expect_Heard(std::vector<int16_t>(5000, 0x0110));
}

}  // namespace

namespace {

// The service on its own timer thread while the game starts, streams, fades
// and halts: nothing here may tear the channel records.
TEST(SoundThreads, TheServiceRunsBesideTheGame)
{
    using namespace platform;
    Mutable_Config().Audio = AudioBackend::Headless;
    // With the manual clock off, the sound service runs on a timer thread of its own, beside the
    // calls made below.
    Mutable_Config().ManualClock = false;
    Reset_Headless_Audio();
    GameInFocus = 1;
    ASSERT_EQ(Sound_Init(nullptr, 16, 0, 22050), 1);
    testsupport::TempDir dir;
    dir.Write("MUSIC.AUD", Aud(Make_Tone(22050, true, false, 300, 8000, 5000), AudCodec::Ima));
    const Bytes effect = Aud(Make_Tone(22050, true, false, 700, 300, 5000), AudCodec::Raw);
    const Bytes other = Aud(Make_Tone(11025, false, false, 500, 200, 5000), AudCodec::Delta);
    const int music = Stream_File(dir.Path("MUSIC.AUD").c_str(), 255, 1);
    ASSERT_GE(music, 0);
    for (int round = 0; round < 150; ++round) {
        Headless_Audio_Advance(700);
        Service_Streams();
        // Every third round starts a sound, the two taking turns: rounds 0, 6 and 12 use the Delta
        // one, rounds 3, 9 and 15 the Raw one.
        if (round % 3 == 0) Start_Sample(round % 2 ? effect.data() : other.data(), round % 7, 200);
        // round % 5 runs over channels 0 to 4, so fades and halts can hit the music as well as the
        // effects, or a channel that is already idle.
        if (round % 11 == 0) Fade_Out_Sample(round % 5, 3);
        if (round % 17 == 0) Halt_Sample(round % 5);
        if (round == 100) Set_Music_Volume(100);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The stream may or may not still be running here; either way Sound_End has to leave no file
    // open.
    Sound_End();
    for (int i = 0; i < FILE_TABLE_SIZE; ++i) EXPECT_FALSE(FileTable[i].Is_Open());
    Reset_Headless_Audio();
}

}  // namespace
