/*
 * Plays a generated movie against a clock moved by hand, and checks on which tick each frame is
 * drawn or dropped. Tick is the shared time: the player reads it in milliseconds through
 * Movie_System_Time, Run_Until advances it, and Note_Frame files each frame under it. A test calls
 * Open first, then steps the loop and compares the records with ticks worked out at 60 to the
 * second.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "library/movie/vqa.h"
#include "library/movie/vqaaudio.h"
#include "tests/tools/movie/movie_fixture.h"
#include "tools/vqa_writer.h"

namespace {

using namespace moviefixture;

int32_t Tick = 0;
// Rounds up, so that turning the milliseconds back into ticks with ms * 60 / 1000 gives the same
// tick. Tick 1 becomes 17 ms, which goes back to 1; rounded down to 16 ms it would go back to 0.
uint64_t Tick_Time()
{
    return (uint64_t(Tick) * 1000 + 59) / 60;
}

// A tick every fourth reading, for whole playbacks.
uint64_t Creeping_Time()
{
    static int32_t reads = 0;
    if (++reads % 4 == 0) ++Tick;
    return Tick_Time();
}

std::map<int32_t, int32_t> DrawnAt;  // frame, tick
std::vector<int32_t> Skipped;

int32_t Note_Frame(uint8_t* image, int32_t frame)
{
    // A null image is how the player reports a frame it dropped. For a drawn frame emplace keeps
    // the first tick, so a second draw would not hide an early one.
    if (image) {
        DrawnAt.emplace(frame, Tick);
    } else {
        Skipped.push_back(frame);
    }
    return 0;
}

class TimingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Reset_Files();
        Tick = 0;
        DrawnAt.clear();
        Skipped.clear();
        Movie_System_Time = Tick_Time;
    }
    void TearDown() override
    {
        // The player has to go before the counts are compared, since it may still hold the movie
        // file open.
        MoviePlayer::Destroy(Player);
        Movie_System_Time = Saved;
        EXPECT_EQ(Files().Opens, Files().Closes);
    }

    void Open(int32_t fps, int32_t frames, int32_t draw_rate = -1)
    {
        VqaMovieSpec spec = Basic_Spec(16, 8, 2, frames);
        spec.FramesPerSecond = fps;
        // Frame 10 is not a multiple of 8, so it is no key frame and can be kept only for its
        // palette.
        if (frames > 10) spec.Palettes[10] = Make_Palette(3);
        std::string error;
        ASSERT_TRUE(Make_Vqa_Movie(spec, Movie, error)) << error;
        Files().Files["T.VQA"] = Movie.File;
        MovieConfig config;
        MoviePlayer::Default_Config(&config);
        config.VideoMode = 0;
        config.DrawFlags = MOVIE_DRAW_BUFFER;
        config.ImageWidth = 16;
        config.ImageHeight = 8;
        config.OptionFlags = 0;
        config.DrawRate = draw_rate;
        config.DrawerCallback = Note_Frame;
        Player = MoviePlayer::Create();
        Player->Set_IO_Handler(Memory_Io);
        ASSERT_EQ(Player->Open("T.VQA", &config), 0);
    }

    // Steps the loop at each tick up to the last, a few passes a tick.
    void Run_Until(int32_t last)
    {
        // Goes on from the current Tick and includes the last one, so when the movie has not ended
        // Tick is left at last + 1.
        for (; Tick <= last; ++Tick) {
            for (int pass = 0; pass < 4; ++pass) {
                if (Player->Play(1) == MOVIE_END) return;
            }
        }
    }

    VqaMovie Movie;
    MoviePlayer* Player = nullptr;
    // Taken when the fixture is built, before SetUp puts in Tick_Time, so TearDown can give back
    // the earlier clock.
    uint64_t (*Saved)() = Movie_System_Time;
};

TEST_F(TimingTest, FramesAreNotDrawnBeforeTheirTime)
{
    Open(15, 40);
    Run_Until(200);
    ASSERT_EQ(DrawnAt.size(), 40u);
    EXPECT_TRUE(Skipped.empty());
    // At 15 frames a second a frame lasts 60 / 15 = 4 ticks, so frame 30 is due at 120.
    EXPECT_EQ(DrawnAt[30], 120);
    for (const auto& [frame, tick] : DrawnAt) EXPECT_GE(tick, frame * 4) << "frame " << frame;
}

TEST_F(TimingTest, LateFramesAreDroppedButNotKeyFramesOrPalettes)
{
    Open(15, 40);
    // Frame 5 is due at tick 20, the last one stepped here.
    Run_Until(20);
    ASSERT_EQ(DrawnAt.count(5), 1u);
    // The loader falls 10 frames behind the clock.
    Tick += 40;
    Run_Until(200);
    EXPECT_FALSE(Skipped.empty());
    for (int32_t frame : Skipped) {
        EXPECT_NE(frame % 8, 0) << "key frame " << frame << " dropped";
        EXPECT_NE(frame, 10) << "the palette frame was dropped";
        EXPECT_EQ(DrawnAt.count(frame), 0u);
    }
    EXPECT_EQ(DrawnAt.size() + Skipped.size(), 40u);
    EXPECT_EQ(DrawnAt.count(8), 1u);
    EXPECT_EQ(DrawnAt.count(16), 1u);
    MovieStats stats;
    Player->Get_Stats(&stats);
    EXPECT_EQ(stats.FramesSkipped, int32_t(Skipped.size()));
    // In step again by the end.
    EXPECT_EQ(DrawnAt[39], 156);
}

TEST_F(TimingTest, SlowMoviesNeverDropAFrame)
{
    Open(8, 20);
    Run_Until(1);
    // Twenty frames at 8 a second are all due by tick 143, so at 1000 every frame left is late,
    // yet each must be drawn.
    Tick = 1000;
    Run_Until(1100);
    EXPECT_TRUE(Skipped.empty());
    EXPECT_EQ(DrawnAt.size(), 20u);
}

TEST_F(TimingTest, ADrawRateBelowTheFrameRateSpacesTheDraws)
{
    Open(15, 40, 10);
    Run_Until(400);
    ASSERT_GT(DrawnAt.size(), 2u);
    std::vector<int32_t> ticks;
    for (const auto& [frame, tick] : DrawnAt) ticks.push_back(tick);
    std::sort(ticks.begin(), ticks.end());
    // Ten draws a second leave 60 / 10 = 6 ticks between draws, though frames fall due every 4.
    for (size_t i = 1; i < ticks.size(); ++i) EXPECT_GE(ticks[i] - ticks[i - 1], 6);
}

TEST_F(TimingTest, PausingHoldsTheClockAndResumingGoesOnFromIt)
{
    Open(15, 40);
    Run_Until(40);
    EXPECT_EQ(Player->Play(2), MOVIE_PAUSED);
    const int32_t paused_at = Player->Data->EndTime;
    EXPECT_EQ(paused_at, Tick);
    Tick = 100;
    EXPECT_EQ(Player->Play(2), MOVIE_PAUSED);
    // The second pause call, at tick 100, must not move the time held since the first.
    EXPECT_EQ(Player->Data->EndTime, paused_at);
    // Resumed long after, the movie goes on from the pause to its end
    // without dropping a frame.
    Tick = 500;
    Movie_System_Time = Creeping_Time;
    // Play(0) runs to the end within one call, so the test cannot step Tick itself and the clock
    // has to creep on as it is read.
    EXPECT_EQ(Player->Play(0), MOVIE_END);
    EXPECT_TRUE(Skipped.empty());
    EXPECT_EQ(DrawnAt.size(), 40u);
}

TEST_F(TimingTest, WithoutSoundTheClockFollowsSystemTime)
{
    Open(15, 10);
    Set_Movie_Clock(Player, 7, -1);
    EXPECT_EQ(Movie_Clock_Method(), 1);
    EXPECT_EQ(Read_Movie_Clock(Player), 7);
    Tick += 60;
    // The clock was set to 7 and 60 ticks have passed since.
    EXPECT_EQ(Read_Movie_Clock(Player), 67);
    Set_Movie_Clock(Player, 0, 3);
    EXPECT_EQ(Movie_Clock_Method(), 1);
}

}  // namespace
