/*
 * Plays small generated movies through the player on the headless audio backend, mostly to compare
 * the mixer's output with the track in the movie. A test describes a movie with Sound_Spec or
 * Basic_Spec, Make_Vqa_Movie turns that into file bytes and the expected track, Open hands the
 * bytes over from memory and Play runs them. Expect_Track_Heard reads all that was mixed since the
 * last reset, so tests that compare several movies reset the headless audio before each. Platform
 * settings, the headless audio and the file table are global, and SetUp and TearDown bring them to
 * a known state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "library/movie/vqa.h"
#include "library/movie/vqaaudio.h"
#include "platform/audio.h"
#include "platform/config.h"
#include "platform/timer.h"
#include "tests/tools/movie/movie_fixture.h"
#include "tools/vqa_writer.h"

namespace {

using namespace moviefixture;

// Sums two sines of different periods, so that a block played twice or left out does not match the
// track around it. The peak stays under 0.9: 8-bit samples keep within 128 +- 114 and 16-bit ones
// within +- 28,800, and nothing clips. The second channel has a faster first sine (0.08 against
// 0.05), which tells swapped channels apart. Bytes beyond the last whole sample frame stay zero.
Bytes Tone(int32_t bytes, int32_t bits, int32_t channels)
{
    Bytes pcm(size_t(bytes), 0);
    const int32_t frame = bits / 8 * channels;
    for (int32_t i = 0; i < bytes / frame; ++i) {
        for (int32_t c = 0; c < channels; ++c) {
            const double value = std::sin(i * (0.05 + 0.03 * c)) * 0.6 + std::sin(i * 0.0031) * 0.3;
            uint8_t* at = &pcm[size_t(i * frame + c * bits / 8)];
            if (bits == 8) {
                at[0] = uint8_t(128 + int(value * 127));
            } else {
                // Going through int16_t keeps the sign, and the unsigned copy then splits into
                // bytes, low byte first, without shifting a negative value.
                const auto sample = uint16_t(int16_t(value * 32000));
                at[0] = uint8_t(sample);
                at[1] = uint8_t(sample >> 8);
            }
        }
    }
    return pcm;
}

// What the mixer makes of one sample at the stream's volume.
int32_t Mixed(int32_t sample, int32_t hundredths)
{
    // The volume is in hundredths of a decibel and becomes a gain with 16 fraction bits: -500
    // gives 65536 x 10^-0.25 = 36,854, and -3 gives 65,310. The tests compare for equality, so
    // rounding here has to agree with the mixer's to the last bit.
    const auto gain = int32_t(std::lround(65536.0 * std::pow(10.0, hundredths / 2000.0)));
    return int32_t((int64_t(sample) * gain) >> 16);
}

// Owns one player for the length of a test. Files are served from memory, sound goes to the
// headless backend, and time stands still until something advances the manual clock.
class MovieSoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Reset_Files();
        platform::Mutable_Config().Audio = platform::AudioBackend::Headless;
        platform::Mutable_Config().ManualClock = true;
        platform::Reset_Headless_Audio();
    }
    void TearDown() override
    {
        // Destroying the player comes before the count of opens and closes, because several tests
        // end with their movie still open and rely on this to close its file.
        MoviePlayer::Destroy(Player);
        platform::Reset_Headless_Audio();
        platform::Mutable_Config().ManualClock = false;
        EXPECT_EQ(Files().Opens, Files().Closes);
    }

    // Makes a 16 x 8 movie at 15 frames a second with 22,050 Hz sound, which is 1,470 samples a
    // frame. Frame 0 takes 15 frames' worth and each later frame one more, hence frames + 14: a
    // movie of 45 frames gets 59 x 1,470 = 86,730 samples. The division by 15 comes last and
    // leaves no remainder.
    VqaMovieSpec Sound_Spec(int32_t frames, int32_t bits, int32_t channels, int32_t codec)
    {
        VqaMovieSpec spec = Basic_Spec(16, 8, 2, frames);
        spec.HasSound = true;
        spec.Sound.Bits = bits;
        spec.Sound.Channels = channels;
        spec.Sound.Codec = codec;
        // Frame 0 carries a second of sound, and every frame the sound of one
        // frame a second later, to the end of the pictures.
        spec.Sound.Samples = Tone(22050 * bits / 8 * channels * (frames + 14) / 15, bits, channels);
        return spec;
    }

    // Puts the bytes under a fixed name, replacing the previous movie, and opens them. Without a
    // config it takes the defaults with a 16 x 8 draw buffer; a given config is passed on as it
    // is. The player is made at the first call and used again later, so tests that loop also cover
    // reopening.
    int32_t Open(const Bytes& file, MovieConfig* config = nullptr)
    {
        Files().Files["S.VQA"] = file;
        MovieConfig defaults;
        if (!config) {
            MoviePlayer::Default_Config(&defaults);
            defaults.VideoMode = 0;
            defaults.DrawFlags = MOVIE_DRAW_BUFFER;
            defaults.ImageWidth = 16;
            defaults.ImageHeight = 8;
            config = &defaults;
        }
        if (!Player) Player = MoviePlayer::Create();
        Player->Set_IO_Handler(Memory_Io);
        return Player->Open("S.VQA", config);
    }

    // The mixed output against the track, sample by sample, for as long as
    // the pictures ran (the sound a second ahead of them stops with them).
    void Expect_Track_Heard(const Bytes& track, int32_t bits, int32_t channels, int32_t frames)
    {
        const std::vector<int16_t> out = platform::Headless_Audio_Output();
        const int32_t frame = bits / 8 * channels;
        // The output is stereo pairs of 16-bit values whatever the track's format, so half its
        // size is the number of samples. The shorter of track and output sets how far the two are
        // compared.
        const size_t samples = std::min(track.size() / size_t(frame), out.size() / 2);
        // Without a least length an empty output would pass. Two frames of slack are given: 45
        // frames ask for 43 x 1,470 = 63,210 samples.
        ASSERT_GE(samples, size_t(22050 * (frames - 2) / 15)) << "the sound stopped before the pictures";
        const int32_t volume = Movie_Volume_To_Attenuation(255);
        for (size_t i = 0; i < samples; ++i) {
            for (int32_t c = 0; c < 2; ++c) {
                // A mono track is expected on both sides, so its offset does not depend on the
                // output channel.
                const uint8_t* at = &track[i * size_t(frame) + size_t(channels == 2 ? c * bits / 8 : 0)];
                // Unsigned 8-bit sound is centred on 128 and widened to 16 bits before the gain:
                // 255 becomes 32,512 and 0 becomes -32,768. Wider samples are stored low byte
                // first.
                const int32_t sample = bits == 8 ? (int32_t(at[0]) - 128) * 256 : int16_t(uint16_t(at[0] | at[1] << 8));
                ASSERT_EQ(out[i * 2 + size_t(c)], Mixed(sample, volume)) << "sample " << i << " channel " << c;
            }
        }
    }

    MoviePlayer* Player = nullptr;
};

// Compares with movie.Track rather than the samples in the spec, since IMA coding is lossy and the
// track holds what decoding should give. The three cases cover raw sound, IMA in 8 bits, and IMA
// with two channels of 16 bits.
TEST_F(MovieSoundTest, RawAndImaTracksAreHeardWhole)
{
    struct Track {
        int32_t Bits, Channels, Codec;
    };
    for (const Track track : {Track{8, 1, VQA_SOUND_RAW}, Track{8, 1, VQA_SOUND_IMA}, Track{16, 2, VQA_SOUND_IMA}}) {
        // Output left from the case before would otherwise be compared with this track's
        // beginning.
        platform::Reset_Headless_Audio();
        VqaMovieSpec spec = Sound_Spec(45, track.Bits, track.Channels, track.Codec);
        VqaMovie movie;
        std::string error;
        ASSERT_TRUE(Make_Vqa_Movie(spec, movie, error)) << error;
        ASSERT_EQ(Open(movie.File), 0);
        EXPECT_EQ(Player->Play(0), MOVIE_END);
        MovieStats stats;
        Player->Get_Stats(&stats);
        EXPECT_EQ(stats.FramesLoaded, 45);
        EXPECT_EQ(Player->Data->Sound.Underruns.load(), 0);
        // Played on the sound's clock.
        EXPECT_EQ(Movie_Clock_Method(), 3);
        Player->Close();
        Expect_Track_Heard(movie.Track, track.Bits, track.Channels, 45);
        if (track.Codec == VQA_SOUND_IMA) {
            // The encoder keeps close to what it was given.
            int64_t error_sum = 0;
            // The difference is taken byte by byte, also for 16-bit sound, which is why that limit
            // is so much wider. A sample off by one, 0x00FF against 0x0100, already counts 255 for
            // the low byte and 1 for the high one.
            for (size_t i = 0; i < movie.Track.size(); ++i) {
                error_sum += std::abs(int32_t(movie.Track[i]) - int32_t(spec.Sound.Samples[i]));
            }
            EXPECT_LT(error_sum / int64_t(movie.Track.size()), track.Bits == 8 ? 3 : 40);
        }
    }
}

// Varies how the prime falls on the block borders. In 8 bits, 6 frames are 8,820 bytes, one block
// of 8,192 and 628 over, while 15 frames are 22,050 bytes, two blocks and 5,666 over. A block fed
// twice shows up as a mismatch at its first sample.
TEST_F(MovieSoundTest, NoBlockIsHeardTwiceAtEitherBlockSize)
{
    struct Case {
        int32_t Bits, Block, Prime;
    };
    // A prime of 6 frames leaves only the first block in when the sound starts.
    for (const Case c : {Case{8, 8192, 6}, Case{8, 8192, 15}, Case{8, 2048, 6}, Case{16, 8192, 6}, Case{16, 8192, 15},
                         Case{16, 2048, 15}}) {
        SCOPED_TRACE(testing::Message() << c.Bits << "-bit, blocks of " << c.Block << ", prime " << c.Prime);
        platform::Reset_Headless_Audio();
        VqaMovieSpec spec = Sound_Spec(45, c.Bits, 1, VQA_SOUND_IMA);
        spec.Sound.PrimeFrames = c.Prime;
        VqaMovie movie;
        std::string error;
        ASSERT_TRUE(Make_Vqa_Movie(spec, movie, error)) << error;
        MovieConfig config;
        MoviePlayer::Default_Config(&config);
        config.VideoMode = 0;
        config.DrawFlags = MOVIE_DRAW_BUFFER;
        config.SoundBlockSize = c.Block;
        ASSERT_EQ(Open(movie.File, &config), 0);
        EXPECT_EQ(Player->Play(0), MOVIE_END);
        MovieStats stats;
        Player->Get_Stats(&stats);
        EXPECT_EQ(stats.FramesDrawn, 45);
        EXPECT_EQ(Player->Data->Sound.Underruns.load(), 0);
        Player->Close();
        Expect_Track_Heard(movie.Track, c.Bits, 1, 45);
    }
}

// With fewer pictures a second each one spans more sound: 4,410 samples at 5 a second against
// 1,470 at 15, so a prime counted in frames grows threefold. The length passed to
// Expect_Track_Heard is in fifteenths of a second. At 5 a second the last of 30 pictures shows at
// 29 / 5 = 5.8 seconds, which gives 29 x 3 + 1 = 88.
TEST_F(MovieSoundTest, SlowMoviesArePrimedWithWhatTheRingTakes)
{
    struct Case {
        int32_t Fps, Bits;
    };
    for (const Case c : {Case{10, 8}, Case{10, 16}, Case{5, 8}}) {
        SCOPED_TRACE(testing::Message() << c.Fps << " frames a second, " << c.Bits << "-bit");
        platform::Reset_Headless_Audio();
        const int32_t frames = 30;
        VqaMovieSpec spec = Basic_Spec(16, 8, 2, frames);
        spec.FramesPerSecond = c.Fps;
        spec.HasSound = true;
        spec.Sound.Bits = c.Bits;
        // Two seconds beyond the pictures keep the track from ending first: 30 frames at 10 a
        // second get 5 seconds, 110,250 bytes in 8 bits.
        spec.Sound.Samples = Tone(22050 * c.Bits / 8 * (frames / c.Fps + 2), c.Bits, 1);
        VqaMovie movie;
        std::string error;
        ASSERT_TRUE(Make_Vqa_Movie(spec, movie, error)) << error;
        ASSERT_EQ(Open(movie.File), 0);
        EXPECT_EQ(Player->Play(0), MOVIE_END);
        MovieStats stats;
        Player->Get_Stats(&stats);
        EXPECT_EQ(stats.FramesDrawn, frames);
        EXPECT_EQ(Player->Data->Sound.Underruns.load(), 0);
        Player->Close();
        // The last picture shows at (frames - 1) / fps seconds.
        Expect_Track_Heard(movie.Track, c.Bits, 1, (frames - 1) * 15 / c.Fps + 1);
    }
}

// The two tracks differ in codec and sample width, so playing the wrong one cannot pass. The
// alternate has twice the bytes because its samples are twice as wide; both last equally long.
TEST_F(MovieSoundTest, TheAlternateTrackIsPlayedWhenAskedFor)
{
    VqaMovieSpec spec = Sound_Spec(30, 8, 1, VQA_SOUND_RAW);
    spec.HasAlternate = true;
    spec.Alternate = spec.Sound;
    spec.Alternate.Codec = VQA_SOUND_IMA;
    spec.Alternate.Bits = 16;
    spec.Alternate.Samples = Tone(int32_t(spec.Sound.Samples.size()) * 2, 16, 1);
    VqaMovie movie;
    std::string error;
    ASSERT_TRUE(Make_Vqa_Movie(spec, movie, error)) << error;
    MovieConfig config;
    MoviePlayer::Default_Config(&config);
    config.VideoMode = 0;
    // Or-ing the option in keeps the default ones, so sound stays as the defaults have it.
    config.OptionFlags |= MOVIE_OPTION_ALTERNATE_TRACK;
    ASSERT_EQ(Open(movie.File, &config), 0);
    // The track is chosen by Open, before anything is played.
    EXPECT_EQ(Player->Data->Sound.Bits, 16);
    EXPECT_EQ(Player->Play(0), MOVIE_END);
    Player->Close();
    Expect_Track_Heard(movie.AlternateTrack, 16, 1, 30);
}

TEST_F(MovieSoundTest, LostBuffersAreRestoredByTheFeeder)
{
    VqaMovieSpec spec = Sound_Spec(30, 8, 1, VQA_SOUND_RAW);
    VqaMovie movie;
    std::string error;
    ASSERT_TRUE(Make_Vqa_Movie(spec, movie, error)) << error;
    ASSERT_EQ(Open(movie.File), 0);
    Player->Play(1);
    // The pointer is taken before the buffers are lost and queried afterwards, which shows that
    // the same buffer came back and not a new one.
    auto* stream = static_cast<platform::AudioBuffer*>(Player->Data->Sound.Stream);
    ASSERT_NE(stream, nullptr);
    platform::Headless_Lose_Audio_Buffers();
    // Moving the manual clock gives the feeder's timer a chance to run. No frame is played in
    // between, so the restoring cannot come from Play.
    platform::Advance_Clock(40);
    uint32_t status = 0;
    ASSERT_EQ(platform::Audio_Status(stream, &status), platform::AUDIO_OK);
    EXPECT_FALSE(status & platform::AUDIO_STATUS_LOST);
    EXPECT_TRUE(status & platform::AUDIO_STATUS_PLAYING);
    EXPECT_EQ(Player->Play(0), MOVIE_END);
}

// Runs against real time, unlike the other tests here. It checks that playback gets on while calls
// from two threads interleave, and does not compare the output, which depends on timing.
TEST_F(MovieSoundTest, ResumingWhileTheTimerFeedsIsSerialised)
{
    // The feeder's timer on its own thread, against pauses and resumes here.
    platform::Mutable_Config().ManualClock = false;
    VqaMovieSpec spec = Sound_Spec(30, 8, 1, VQA_SOUND_RAW);
    VqaMovie movie;
    std::string error;
    ASSERT_TRUE(Make_Vqa_Movie(spec, movie, error)) << error;
    MovieConfig config;
    MoviePlayer::Default_Config(&config);
    config.VideoMode = 0;
    config.DrawFlags = MOVIE_DRAW_BUFFER;
    // A block of 2,048 bytes is about 93 ms of this sound, so block borders come up more often
    // than with large blocks.
    config.SoundBlockSize = 2048;
    ASSERT_EQ(Open(movie.File, &config), 0);
    Player->Play(1);
    ASSERT_NE(Player->Data->Sound.Stream, nullptr);
    const uint64_t until = platform::Clock_Milliseconds() + 150;
    while (platform::Clock_Milliseconds() < until) {
        // The test drives the headless device itself, so that blocks are used up between a resume
        // and the next pause.
        platform::Headless_Audio_Advance(256);
        Pause_Movie_Audio();
        Resume_Movie_Audio();
        Read_Movie_Clock(Player);
    }
    EXPECT_GT(Player->Data->Sound.BlocksPlayed.load(), 1);
    Player->Close();
}

// The track is cut to 2 seconds, 44,100 bytes, under 3 seconds of pictures. All 45 frames must
// still be accounted for, drawn or skipped.
TEST_F(MovieSoundTest, ATrackShorterThanThePicturesEndsInSilence)
{
    VqaMovieSpec spec = Sound_Spec(45, 8, 1, VQA_SOUND_RAW);
    spec.Sound.Samples.resize(22050 * 2);
    VqaMovie movie;
    std::string error;
    ASSERT_TRUE(Make_Vqa_Movie(spec, movie, error)) << error;
    ASSERT_EQ(Open(movie.File), 0);
    // The sound's clock runs on once the track is over: its end is known
    // from the file, not taken from the sound running dry.
    EXPECT_EQ(Player->Play(0), MOVIE_END);
    MovieStats stats;
    Player->Get_Stats(&stats);
    EXPECT_EQ(stats.FramesDrawn + stats.FramesSkipped, 45);
    EXPECT_EQ(Player->Data->Sound.Underruns.load(), 0);
    Player->Close();
    const std::vector<int16_t> out = platform::Headless_Audio_Output();
    // Each byte of this track becomes two output values, so this says that output went on after
    // the track's end.
    ASSERT_GT(out.size(), 2 * movie.Track.size());
    // One second is enough to show that the track itself was heard; the point of the test lies in
    // what follows it.
    for (size_t i = 0; i < 22050; ++i) {
        ASSERT_EQ(out[i * 2], Mixed((int32_t(movie.Track[i]) - 128) * 256, Movie_Volume_To_Attenuation(255)));
    }
    // Silence is demanded from 8,192 samples after the track's end, at index 2 x 44,100 + 16,384 =
    // 104,584, and up to the last value.
    for (size_t i = 2 * movie.Track.size() + 2 * 8192; i < out.size(); ++i) ASSERT_EQ(out[i], 0);
}

// Frame 0 brings just 1,470 bytes here, so the movie begins without a stream. The sound joins in
// later, and the movie must end on the sound's clock all the same.
TEST_F(MovieSoundTest, ATrackWithoutAPrimingChunkStartsOnceItsFirstBlockIsIn)
{
    VqaMovieSpec spec = Sound_Spec(60, 8, 1, VQA_SOUND_RAW);
    spec.Sound.PrimeFrames = 1;
    VqaMovie movie;
    std::string error;
    ASSERT_TRUE(Make_Vqa_Movie(spec, movie, error)) << error;
    ASSERT_EQ(Open(movie.File), 0);
    EXPECT_EQ(Player->Play(1), 0);
    EXPECT_EQ(Player->Data->Sound.Stream, nullptr);
    EXPECT_EQ(Player->Play(0), MOVIE_END);
    MovieStats stats;
    Player->Get_Stats(&stats);
    EXPECT_EQ(stats.FramesLoaded, 60);
    EXPECT_GT(platform::Audio_Get_Counts().Plays, 0);
    EXPECT_EQ(Movie_Clock_Method(), 3);
}

TEST_F(MovieSoundTest, DeltaCodedChunks)
{
    // One frame of 16 x 8 with two delta chunks before it: a coded one and
    // one whose equal lengths mean raw samples.
    Bytes file = {'F', 'O', 'R', 'M', 0, 0, 1, 0, 'Q', 'V', 'Q', 'A', 'V', 'Q', 'H', 'D', 0, 0, 0, 42};
    Bytes header(42, 0);
    // Fields of two bytes have the low one first: version 2, sound flag, one frame, 16 x 8 pixels
    // in blocks of 4 x 2, 15 frames a second, one codebook part. 0x22 and 0x56 make 22,050 Hz,
    // followed by one channel of 8 bits.
    header[0] = 2;
    header[2] = 1;
    header[4] = 1;
    header[6] = 16;
    header[8] = 8;
    header[10] = 4;
    header[11] = 2;
    header[12] = 15;
    header[13] = 1;
    header[24] = 0x22;
    header[25] = 0x56;
    header[26] = 1;
    header[27] = 8;
    file.insert(file.end(), header.begin(), header.end());
    // Chunk lengths have the high byte first. Inside a delta chunk come two lengths with the low
    // byte first, unpacked and then packed: 5 and 3 for the first, 3 and 3 for the second. Both
    // chunks hold 7 bytes and take a zero to stay even, which the length leaves out.
    const Bytes rest = {'F', 'I', 'N', 'F', 0, 0, 0, 4, 0, 0, 0, 0,
                        // 127, 126, then 126 three times more: 5 samples from 3 bytes
                        'S', 'N', 'D', '1', 0, 0, 0, 7, 5, 0, 3, 0, 0xBF, 0xBF, 0xC2, 0, 'S', 'N', 'D', '1', 0, 0, 0, 7,
                        3, 0, 3, 0, 10, 20, 30, 0, 'V', 'P', 'T', '0', 0, 0, 0, 8, 0, 0, 0, 0, 0x0F, 0x0F, 0x0F, 0x0F};
    file.insert(file.end(), rest.begin(), rest.end());
    ASSERT_EQ(Open(file), 0);
    const MovieSound& sound = Player->Data->Sound;
    // The first went into the ring when the second was read; the second is staged.
    EXPECT_EQ(Bytes(sound.Ring, sound.Ring + 5), (Bytes{127, 126, 126, 126, 126}));
    EXPECT_EQ(sound.WritePosition, 5);
    ASSERT_EQ(sound.StagedLength, 3);
    EXPECT_EQ(Bytes(sound.Staging, sound.Staging + 3), (Bytes{10, 20, 30}));
}

// Seeking from a movie whose sound is under way must let go of the stream, or the old position
// would be heard with the new pictures. Play then runs to the last frame, 39.
TEST_F(MovieSoundTest, SeekingDropsTheSoundBeforeTheFrameAndPlaysOn)
{
    VqaMovieSpec spec = Sound_Spec(40, 8, 1, VQA_SOUND_RAW);
    VqaMovie movie;
    std::string error;
    ASSERT_TRUE(Make_Vqa_Movie(spec, movie, error)) << error;
    ASSERT_EQ(Open(movie.File), 0);
    Player->Play(1);
    platform::Advance_Clock(200);
    ASSERT_EQ(Player->Seek_To_Frame(20), 20);
    EXPECT_EQ(Player->Data->Sound.Stream, nullptr);
    EXPECT_EQ(Player->Play(0), MOVIE_END);
    EXPECT_EQ(Player->Data->CurrentFrame, 39);
}

TEST_F(MovieSoundTest, AThrottledLoaderCountsUnderruns)
{
    VqaMovieSpec spec = Sound_Spec(60, 8, 1, VQA_SOUND_RAW);
    // A prime of two frames is 2,940 bytes, little more than an eighth of a second.
    spec.Sound.PrimeFrames = 2;
    VqaMovie movie;
    std::string error;
    ASSERT_TRUE(Make_Vqa_Movie(spec, movie, error)) << error;
    MovieConfig config;
    MoviePlayer::Default_Config(&config);
    config.VideoMode = 0;
    config.DrawFlags = MOVIE_DRAW_BUFFER | MOVIE_DRAW_NO_SKIP;
    ASSERT_EQ(Open(movie.File, &config), 0);
    Player->Play(1);
    // Nobody loads while a few seconds go by.
    platform::Advance_Clock(3000);
    EXPECT_GT(Player->Data->Sound.Underruns.load(), 0);
    // After the underruns the next call takes the no-skip flag off, so that late pictures may be
    // dropped to catch up.
    Player->Play(1);
    EXPECT_EQ(Player->Config.DrawFlags & MOVIE_DRAW_NO_SKIP, 0);
}

TEST_F(MovieSoundTest, VolumePausesRatesAndFailures)
{
    // The three values fit (volume - 256) x 1000 / 256 cut toward zero: 255 gives -3.9, so full
    // volume is just short of no attenuation. Zero is 10 dB down, about a third of the amplitude,
    // and not silence.
    EXPECT_EQ(Movie_Volume_To_Attenuation(128), -500);
    EXPECT_EQ(Movie_Volume_To_Attenuation(255), -3);
    EXPECT_EQ(Movie_Volume_To_Attenuation(0), -1000);

    VqaMovieSpec spec = Sound_Spec(30, 8, 1, VQA_SOUND_RAW);
    VqaMovie movie;
    std::string error;
    ASSERT_TRUE(Make_Vqa_Movie(spec, movie, error)) << error;
    MovieConfig config;
    MoviePlayer::Default_Config(&config);
    config.VideoMode = 0;
    config.DrawFlags = MOVIE_DRAW_BUFFER;
    config.FrameRate = 10;
    config.Volume = 128;
    ASSERT_EQ(Open(movie.File, &config), 0);
    // Played at 10 frames a second instead of 15, the sound's rate is scaled along: 22,050 x 10 /
    // 15 = 14,700.
    EXPECT_EQ(Player->Config.SoundRate, 14700);
    Player->Play(1);
    ASSERT_NE(Player->Data->Sound.Stream, nullptr);
    int32_t hundredths = 0;
    platform::Audio_Get_Volume(static_cast<platform::AudioBuffer*>(Player->Data->Sound.Stream), &hundredths);
    EXPECT_EQ(hundredths, -500);
    // The stream itself plays at the file's rate.
    platform::AudioFormat format;
    platform::Audio_Get_Format(static_cast<platform::AudioBuffer*>(Player->Data->Sound.Stream), &format);
    EXPECT_EQ(format.SamplesPerSec, 22050u);

    // Pausing and resuming do not nest. Two pauses stop the stream once and a single resume starts
    // it again; the second resume finds nothing to do.
    const platform::AudioCounts before = platform::Audio_Get_Counts();
    Pause_Movie_Audio();
    Pause_Movie_Audio();
    Resume_Movie_Audio();
    Resume_Movie_Audio();
    const platform::AudioCounts after = platform::Audio_Get_Counts();
    EXPECT_EQ(after.Plays - before.Plays, 1);
    EXPECT_EQ(after.Stops - before.Stops, 1);
    Player->Close();

    // No sound device: the movie does not open, and leaves its file closed.
    platform::Headless_Audio_Switches().FailDevice = true;
    EXPECT_EQ(Open(movie.File), MOVIE_NO_SOUND);
    platform::Headless_Audio_Switches().FailDevice = false;
    // With sound off it plays silently.
    config.OptionFlags = 0;
    ASSERT_EQ(Open(movie.File, &config), 0);
    EXPECT_EQ(Player->Data->Sound.Ring, nullptr);
    EXPECT_EQ(Player->Play(0), MOVIE_END);
}

// Three ways for chunk, staging and ring sizes to disagree. The first two must fail when the movie
// is opened, and the third must be made to fit by the player.
TEST_F(MovieSoundTest, SoundChunksThatFitNowhereAreReadErrors)
{
    VqaMovieSpec spec = Sound_Spec(10, 8, 1, VQA_SOUND_RAW);
    // A prime for the default ring, more than a ring of 3 blocks of 4,096 bytes holds.
    spec.Sound.PrimeFrames = 30;
    // Thirty frames ask for 44,100 bytes, more than the 40,000 given here, while the ring below
    // holds 12,288.
    spec.Sound.Samples = Tone(40000, 8, 1);
    VqaMovie movie;
    std::string error;
    ASSERT_TRUE(Make_Vqa_Movie(spec, movie, error)) << error;
    MovieConfig small;
    MoviePlayer::Default_Config(&small);
    small.VideoMode = 0;
    small.SoundBlockSize = 4096;
    small.SoundBufferSize = 3 * 4096;
    EXPECT_EQ(Open(movie.File, &small), MOVIE_READ_ERROR);

    // Later chunks larger than the staging buffer, once the ring holds sound.
    spec.Sound.PrimeFrames = 1;
    spec.Sound.Samples = Tone(22050, 8, 1);
    ASSERT_TRUE(Make_Vqa_Movie(spec, movie, error)) << error;
    Bytes file = movie.File;
    const uint32_t second = movie.FrameOffsets[1];
    // The patch below relies on the second frame starting with its sound chunk. The length follows
    // the name with the high byte first, so 0x30 in its third byte counts 256 each: 12,288 and
    // whatever the last byte adds.
    ASSERT_EQ(std::string(file.begin() + second, file.begin() + second + 4), "SND0");
    file[second + 6] = 0x30;  // 12 KB stated
    EXPECT_EQ(Open(file), MOVIE_READ_ERROR);

    // A player ring of at least a few blocks even for a slow format.
    MovieConfig config;
    MoviePlayer::Default_Config(&config);
    config.VideoMode = 0;
    config.SoundBlockSize = 65536;
    ASSERT_TRUE(Make_Vqa_Movie(Sound_Spec(10, 8, 1, VQA_SOUND_RAW), movie, error)) << error;
    ASSERT_EQ(Open(movie.File, &config), 0);
    // Three blocks of 65,536 bytes are almost 9 seconds of this sound. The track of 24 x 1,470 =
    // 35,280 bytes does not fill even one, and the movie has to reach its end nevertheless.
    EXPECT_GE(Player->Data->Sound.BlockCount, 3);
    EXPECT_EQ(Player->Play(0), MOVIE_END);
}

}  // namespace
