/*
 * Exercises the video layer on its headless backend, where switches set the hardware limits and
 * failures, and counters tell how often the screen was presented. A test opens the display, sets a
 * mode if it needs the primary surface, then creates surfaces and locks, fills or blits them.
 * Drawing on the primary does not show by itself; a later update or vertical-blank wait on the
 * main thread shows all of it in one present. The last test uses the SDL backend to check which
 * drivers count as a screen.
 */
#include "platform/video.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/config.h"

namespace {

using namespace platform;

class HeadlessVideo : public ::testing::Test {
protected:
    // Switches and counters are global, so they are reset before each test. The display stays
    // closed, because some tests check what happens before it is opened.
    void SetUp() override
    {
        Mutable_Config().Video = VideoBackend::Headless;
        Reset_Headless_Video();
    }
    void TearDown() override
    {
        Video_Close();
        Reset_Headless_Video();
    }
    // A failed creation is recorded but does not stop the test. Callers need not release the
    // surface, since Video_Close in TearDown takes every one.
    VideoSurface* Make(int32_t width, int32_t height)
    {
        VideoSurface* surface = nullptr;
        EXPECT_EQ(Video_Create_Surface(false, width, height, &surface), VIDEO_OK);
        return surface;
    }
};

TEST_F(HeadlessVideo, ModesAndThePrimarySurface)
{
    VideoSurface* surface = nullptr;
    // The order is fixed: a mode needs an open display, and a primary surface needs a mode. Each
    // step is tried too early first and must be refused.
    EXPECT_EQ(Video_Set_Mode(640, 400, 8), VIDEO_INVALID_OBJECT);
    ASSERT_EQ(Video_Open(), VIDEO_OK);
    EXPECT_EQ(Video_Open(), VIDEO_DISPLAY_ALREADY_CREATED);
    EXPECT_EQ(Video_Create_Surface(true, 0, 0, &surface), VIDEO_NO_EXCLUSIVE_MODE);
    // This size is fine with 8 bits, so it is the depth that is refused; the next call is refused
    // for its size.
    EXPECT_EQ(Video_Set_Mode(640, 400, 16), VIDEO_INVALID_MODE);
    EXPECT_EQ(Video_Set_Mode(800, 600, 8), VIDEO_INVALID_MODE);
    Headless_Video_Switches().Modes = {{640, 480}};
    EXPECT_EQ(Video_Set_Mode(640, 400, 8), VIDEO_INVALID_MODE);
    ASSERT_EQ(Video_Set_Mode(640, 480, 8), VIDEO_OK);
    // The 1 x 1 asked for has no effect: the primary takes the size of the mode.
    ASSERT_EQ(Video_Create_Surface(true, 1, 1, &surface), VIDEO_OK);
    VideoSurface* second = nullptr;
    EXPECT_EQ(Video_Create_Surface(true, 0, 0, &second), VIDEO_PRIMARY_ALREADY_EXISTS);
    uint8_t* pixels = nullptr;
    int32_t pitch = 0;
    ASSERT_EQ(Video_Lock(surface, &pixels, &pitch), VIDEO_OK);
    EXPECT_EQ(pitch, 640);
    pixels[479 * 640 + 639] = 1;  // the whole mode is there
    // Locks do not nest, so the single unlock below frees the surface and a second one has nothing
    // to undo.
    EXPECT_EQ(Video_Lock(surface, &pixels, &pitch), VIDEO_SURFACE_BUSY);
    EXPECT_EQ(Video_Unlock(surface), VIDEO_OK);
    EXPECT_EQ(Video_Unlock(surface), VIDEO_NOT_LOCKED);
    EXPECT_FALSE(Video_In_System_Memory(surface));
}

TEST_F(HeadlessVideo, OffscreenSurfacesTakeVideoMemoryWhileItLasts)
{
    // Room for one surface only. A row takes 64 bytes, so 100 rows take 6,400 and leave 3,600, and
    // the second surface goes to system memory.
    Headless_Video_Switches().FreeVideoMemory = 10000;
    Headless_Video_Switches().PitchPadding = 4;
    ASSERT_EQ(Video_Open(), VIDEO_OK);
    VideoSurface* first = Make(60, 100);  // 64 x 100 with the padding
    VideoSurface* second = Make(60, 100);
    uint32_t caps = 0, free_memory = 0;
    ASSERT_EQ(Video_Get_Caps(&caps, &free_memory), VIDEO_OK);
    EXPECT_EQ(free_memory, 10000u - 6400u);
    EXPECT_EQ(caps, uint32_t(VIDEO_CAPS_BLIT | VIDEO_CAPS_COLOR_FILL));
    EXPECT_FALSE(Video_In_System_Memory(first));
    EXPECT_TRUE(Video_In_System_Memory(second));
    uint8_t* pixels = nullptr;
    int32_t pitch = 0;
    ASSERT_EQ(Video_Lock(second, &pixels, &pitch), VIDEO_OK);
    // System memory has the padded pitch too, so rows must be stepped by pitch and not by width.
    EXPECT_EQ(pitch, 64);
    Video_Unlock(second);
    EXPECT_EQ(Video_Release_Surface(first), VIDEO_OK);
    // Memory is given back once: the repeated release is refused and the total returns to exactly
    // 10,000.
    EXPECT_EQ(Video_Release_Surface(first), VIDEO_INVALID_OBJECT);
    Video_Get_Caps(nullptr, &free_memory);
    EXPECT_EQ(free_memory, 10000u);

    VideoSurface* bad = nullptr;
    EXPECT_EQ(Video_Create_Surface(false, 0, 10, &bad), VIDEO_INVALID_ARGUMENT);
    EXPECT_EQ(bad, nullptr);
}

TEST_F(HeadlessVideo, StaleSurfacesNeverNameNewOnes)
{
    ASSERT_EQ(Video_Open(), VIDEO_OK);
    VideoSurface* old = Make(8, 8);
    Video_Close();  // takes every surface with it
    ASSERT_EQ(Video_Open(), VIDEO_OK);
    VideoSurface* fresh = Make(8, 8);
    // If the new surface had the same address, the old pointer would silently name it. The checks
    // below need the old one to be refused.
    EXPECT_NE(fresh, old);
    EXPECT_EQ(Video_Release_Surface(old), VIDEO_INVALID_OBJECT);
    uint8_t* pixels = nullptr;
    int32_t pitch = 0;
    EXPECT_EQ(Video_Lock(old, &pixels, &pitch), VIDEO_INVALID_OBJECT);
    EXPECT_EQ(Video_Lock(fresh, &pixels, &pitch), VIDEO_OK);
    Video_Unlock(fresh);
}

TEST_F(HeadlessVideo, LossAndRestore)
{
    ASSERT_EQ(Video_Open(), VIDEO_OK);
    VideoSurface* surface = Make(8, 8);
    uint8_t* pixels = nullptr;
    int32_t pitch = 0;
    // Lock, fill and blit status all report the loss from here on. A failed restore leaves the
    // surface lost, and a successful one makes it usable again.
    Headless_Lose_Surfaces();
    EXPECT_TRUE(Video_Is_Lost(surface));
    EXPECT_EQ(Video_Lock(surface, &pixels, &pitch), VIDEO_SURFACE_LOST);
    EXPECT_EQ(Video_Fill(surface, {0, 0, 8, 8}, 1), VIDEO_SURFACE_LOST);
    EXPECT_EQ(Video_Blit_Status(surface), VIDEO_SURFACE_LOST);
    Headless_Video_Switches().FailRestore = true;
    EXPECT_NE(Video_Restore(surface), VIDEO_OK);
    EXPECT_TRUE(Video_Is_Lost(surface));
    Headless_Video_Switches().FailRestore = false;
    EXPECT_EQ(Video_Restore(surface), VIDEO_OK);
    EXPECT_EQ(Video_Lock(surface, &pixels, &pitch), VIDEO_OK);
    Video_Unlock(surface);
}

TEST_F(HeadlessVideo, BlitsCopyOverlapsUnlessTheBlitterSmears)
{
    ASSERT_EQ(Video_Open(), VIDEO_OK);
    VideoSurface* surface = Make(8, 8);
    // Reads one column from top to bottom as digits, one for each row. It suits pixel values 0 to
    // 9 and takes the lock itself, so none may be held when it is called.
    auto column = [&](int32_t x) {
        uint8_t* pixels = nullptr;
        int32_t pitch = 0;
        Video_Lock(surface, &pixels, &pitch);
        std::string values;
        for (int32_t y = 0; y < 8; ++y) values += char('0' + pixels[y * pitch + x]);
        Video_Unlock(surface);
        return values;
    };
    for (bool smear : {false, true}) {
        Headless_Video_Switches().ForwardOverlapBlits = smear;
        ASSERT_EQ(Video_Fill(surface, {0, 0, 8, 8}, 0), VIDEO_OK);
        // Rectangles are left, top, right, bottom, with the last two exclusive, so this is row 0
        // alone.
        ASSERT_EQ(Video_Fill(surface, {0, 0, 8, 1}, 1), VIDEO_OK);
        ASSERT_EQ(Video_Fill(surface, {0, 1, 8, 2}, 2), VIDEO_OK);
        // Moves rows 0 to 6 down by one. The rows hold 1, 2, 0 and so on; a true copy gives 1, 1,
        // 2, 0. The smearing blitter works from the top and reads rows it has just overwritten, so
        // the 1 runs to the bottom.
        ASSERT_EQ(Video_Blit(surface, {0, 1, 8, 8}, surface, {0, 0, 8, 7}, false), VIDEO_OK);
        EXPECT_EQ(column(0), smear ? "11111111" : "11200000");
    }
    Headless_Video_Switches().ForwardOverlapBlits = false;
    ASSERT_EQ(Video_Fill(surface, {0, 0, 8, 8}, 0), VIDEO_OK);
    ASSERT_EQ(Video_Fill(surface, {0, 6, 8, 7}, 2), VIDEO_OK);
    ASSERT_EQ(Video_Fill(surface, {0, 7, 8, 8}, 3), VIDEO_OK);
    // Moves rows 1 to 7 up by one. Row 7 is not a target and keeps its 3, so 00000023 becomes
    // 00000233.
    ASSERT_EQ(Video_Blit(surface, {0, 0, 8, 7}, surface, {0, 1, 8, 8}, false), VIDEO_OK);
    EXPECT_EQ(column(0), "00000233");
    // Refused in turn: nine pixels across an eight-pixel surface, 8 pixels squeezed into 4, and a
    // rectangle whose right and bottom come before its left and top.
    EXPECT_EQ(Video_Blit(surface, {0, 0, 9, 1}, surface, {0, 1, 9, 2}, false), VIDEO_INVALID_RECT);
    EXPECT_EQ(Video_Blit(surface, {0, 0, 4, 1}, surface, {0, 1, 8, 2}, false), VIDEO_NO_STRETCH_HW);
    EXPECT_EQ(Video_Fill(surface, {4, 4, 2, 2}, 1), VIDEO_INVALID_RECT);
}

TEST_F(HeadlessVideo, PresentShowsThePrimaryThroughThePalette)
{
    const std::string dir = ::testing::TempDir() + "korvane-capture-" + std::to_string(getpid());
    // Frames left by an earlier run would be mistaken for ones written here.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    Mutable_Config().CaptureDir = dir;
    ASSERT_EQ(Video_Open(), VIDEO_OK);
    ASSERT_EQ(Video_Set_Mode(640, 400, 8), VIDEO_OK);
    VideoSurface* primary = nullptr;
    ASSERT_EQ(Video_Create_Surface(true, 0, 0, &primary), VIDEO_OK);
    uint8_t palette[768] = {};
    // Colour 7 starts at byte 21, with red, green and blue in that order.
    palette[3 * 7] = 255;
    palette[3 * 7 + 2] = 16;
    ASSERT_EQ(Video_Set_Palette(palette), VIDEO_OK);
    ASSERT_EQ(Video_Fill(primary, {10, 20, 30, 40}, 7), VIDEO_OK);
    Video_Update();   // the palette and the fill, shown by one present
    Video_Present();  // unchanged: no new file
    std::vector<uint8_t> rgb;
    int32_t width = 0, height = 0;
    ASSERT_TRUE(Video_Shown_Image(rgb, &width, &height));
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 400);
    // Column 15 of row 25 lies inside the filled area, x 10 to 29 and y 20 to 39. Column 35 lies
    // outside and shows colour 0, which is black.
    EXPECT_EQ(rgb[(25 * 640 + 15) * 3], 255);
    EXPECT_EQ(rgb[(25 * 640 + 15) * 3 + 2], 16);
    EXPECT_EQ(rgb[(25 * 640 + 35) * 3], 0);
    // Cleared by hand because the fixture does not reload the configuration, and later tests would
    // go on capturing.
    Mutable_Config().CaptureDir.clear();

    EXPECT_EQ(Video_Counts().Captures, 1);
    std::ifstream file(dir + "/frame-000000.png", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 8u);
    // A PNG file opens with the byte 0x89, then these three letters.
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    EXPECT_FALSE(std::filesystem::exists(dir + "/frame-000001.png"));
    std::filesystem::remove_all(dir);

    EXPECT_FALSE(Write_Png("/nonexistent-dir/x.png", rgb.data(), width, height));
}

TEST_F(HeadlessVideo, AFrameCostsOnePresentHoweverManyDrawsReachTheScreen)
{
    ASSERT_EQ(Video_Open(), VIDEO_OK);
    ASSERT_EQ(Video_Set_Mode(640, 400, 8), VIDEO_OK);
    VideoSurface* primary = nullptr;
    ASSERT_EQ(Video_Create_Surface(true, 0, 0, &primary), VIDEO_OK);
    VideoSurface* back = Make(640, 400);
    uint8_t palette[768] = {};
    Video_Set_Palette(palette);
    // Shows what the mode and palette left waiting, so the count taken next is a steady base.
    Video_Update();
    const int32_t presents = Video_Counts().Presents;
    for (int i = 0; i < 1000; ++i) {
        // x stays below 600 and y below 380, so even the blit, which reaches x + 8 and y + 8, fits
        // in 640 x 400.
        const int32_t x = (i * 7) % 600, y = (i * 13) % 380;
        uint8_t* pixels = nullptr;
        int32_t pitch = 0;
        ASSERT_EQ(Video_Lock(primary, &pixels, &pitch), VIDEO_OK);
        pixels[y * pitch + x] = uint8_t(i);
        Video_Unlock(primary);
        Video_Fill(primary, {x, y + 1, x + 4, y + 4}, uint8_t(i));
        Video_Blit(primary, {x, y + 5, x + 8, y + 8}, back, {0, 0, 8, 3}, false);
        // Setting the palette in the middle of a frame must not cause a present either.
        if (i % 100 == 0) Video_Set_Palette(palette);
    }
    EXPECT_EQ(Video_Counts().Presents, presents);  // nothing shown while the frame is drawn
    EXPECT_EQ(Video_Wait_Vertical_Blank(), VIDEO_OK);
    EXPECT_EQ(Video_Counts().Presents, presents + 1);
    Video_Update();
    Video_Wait_Vertical_Blank();
    EXPECT_EQ(Video_Counts().Presents, presents + 1);  // an unchanged screen is not shown again
    std::vector<uint8_t> rgb;
    // Width and height may be null when only the pixels are wanted.
    ASSERT_TRUE(Video_Shown_Image(rgb, nullptr, nullptr));
}

TEST_F(HeadlessVideo, OtherThreadsLeaveThePresentToTheMainThread)
{
    ASSERT_EQ(Video_Open(), VIDEO_OK);
    ASSERT_EQ(Video_Set_Mode(640, 400, 8), VIDEO_OK);
    VideoSurface* primary = nullptr;
    ASSERT_EQ(Video_Create_Surface(true, 0, 0, &primary), VIDEO_OK);
    uint8_t palette[768];
    // Each byte holds its own index modulo 256, so colour 3 has red 9, the value looked for at the
    // end.
    for (int i = 0; i < 768; ++i) palette[i] = uint8_t(i);
    Video_Set_Palette(palette);
    const int32_t presents = Video_Counts().Presents;
    std::thread cursor([primary] {
        uint8_t* pixels = nullptr;
        int32_t pitch = 0;
        // If the lock fails nothing is drawn, and the pixel check at the end shows it.
        if (Video_Lock(primary, &pixels, &pitch) == VIDEO_OK) {
            pixels[5 * pitch + 5] = 3;
            Video_Unlock(primary);
        }
    });
    // Joined before the count is read, so that a present made by the thread could not be missed.
    cursor.join();
    EXPECT_EQ(Video_Counts().Presents, presents);
    Video_Update();
    EXPECT_EQ(Video_Counts().Presents, presents + 1);
    Video_Update();
    EXPECT_EQ(Video_Counts().Presents, presents + 1);
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(Video_Shown_Image(rgb, nullptr, nullptr));
    EXPECT_EQ(rgb[(5 * 640 + 5) * 3], 9);
}

TEST_F(HeadlessVideo, CapsAndWaitsFollowTheSwitches)
{
    EXPECT_EQ(Video_Get_Caps(nullptr, nullptr), VIDEO_INVALID_OBJECT);
    // A failed open must not stand in the way of the next one.
    Headless_Video_Switches().FailOpen = true;
    EXPECT_EQ(Video_Open(), VIDEO_NO_DISPLAY_HW);
    Headless_Video_Switches().FailOpen = false;
    ASSERT_EQ(Video_Open(), VIDEO_OK);
    Headless_Video_Switches().Caps = VIDEO_CAPS_NO_HARDWARE;
    uint32_t caps = 0;
    Video_Get_Caps(&caps, nullptr);
    EXPECT_EQ(caps, uint32_t(VIDEO_CAPS_NO_HARDWARE));
    Headless_Video_Switches().CapsResult = VIDEO_GENERIC_FAILURE;
    EXPECT_EQ(Video_Get_Caps(&caps, nullptr), VIDEO_GENERIC_FAILURE);
    EXPECT_EQ(Video_Wait_Vertical_Blank(), VIDEO_OK);
    Headless_Video_Switches().VerticalBlankResult = VIDEO_NOT_IMPLEMENTED;
    EXPECT_EQ(Video_Wait_Vertical_Blank(), VIDEO_NOT_IMPLEMENTED);

    VideoSurface* surface = nullptr;
    Video_Create_Surface(false, 4, 4, &surface);
    // The fill keeps the surface busy for two polls, so the third is the first to report that it
    // is done.
    Headless_Video_Switches().BlitBusyPolls = 2;
    Video_Fill(surface, {0, 0, 4, 4}, 1);
    EXPECT_EQ(Video_Blit_Status(surface), VIDEO_STILL_DRAWING);
    EXPECT_EQ(Video_Blit_Status(surface), VIDEO_STILL_DRAWING);
    EXPECT_EQ(Video_Blit_Status(surface), VIDEO_OK);
}

TEST(SdlVideo, DriversThatShowNothingAreNoScreenUnlessAskedFor)
{
    if (std::filesystem::exists("/dev/dri")) GTEST_SKIP() << "a console display could open for real here";
    Mutable_Config().Video = VideoBackend::Sdl;
    // With no display server and no driver named, SDL could settle for a driver that shows
    // nothing, which must count as no display.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    testing::internal::CaptureStderr();
    EXPECT_EQ(Video_Open(), VIDEO_NO_DISPLAY_HW);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("KORVANE_VIDEO=headless"), std::string::npos) << said;
    EXPECT_FALSE(Video_Is_Open());
    // A driver named on purpose is accepted though it shows nothing, even as second choice after
    // x11, which has no display to open.
    for (const char* asked : {"offscreen", "dummy", "x11,offscreen"}) {
        SCOPED_TRACE(asked);
        setenv("SDL_VIDEODRIVER", asked, 1);
        EXPECT_EQ(Video_Open(), VIDEO_OK);
        Video_Close();
    }
    // The environment and the backend choice outlive the test, so neither is left on SDL settings.
    unsetenv("SDL_VIDEODRIVER");
    Mutable_Config().Video = VideoBackend::Headless;
}

}  // namespace
