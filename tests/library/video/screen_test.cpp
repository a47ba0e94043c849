// The same scene through both video backends, and once in a real window.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "library/video/ddraw.h"
#include "library/video/drawbuff.h"
#include "library/globals.h"
#include "library/video/palette.h"
#include "platform/config.h"
#include "platform/video.h"
#include "tests/support/xvfb.h"

namespace {

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string.
std::string Read_File(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Test patterns: colour bars, a grey ramp, lines, a tiled checker, a scaled
// picture, composed in the back buffer and copied to the screen.
bool Draw_Scene()
{
    // Locking the screen fails out of focus, so the flag is set by hand. The surface list is
    // replaced as well, because this function may run several times in one process and must start
    // with no surfaces listed.
    GameInFocus = 1;
    ScreenWidth = 640;
    ScreenHeight = 400;
    SurfaceList = SurfaceListClass();
    SurfaceList.Set_Active(1);
    if (!Enter_Screen_Mode(640, 400, 8)) return false;
    VisiblePage.Init(640, 400, nullptr, 0, GBC_VISIBLE);
    HiddenPage.Init(640, 400, nullptr, 0, 0);

    uint8_t palette[768];
    // The masks keep components within the six-bit range of 0 to 63. The two loops after this one
    // overwrite entries 192 to 255 and 1 to 8, which must therefore come later.
    for (int i = 0; i < 256; ++i) {
        palette[i * 3] = uint8_t((i * 7) & 63);
        palette[i * 3 + 1] = uint8_t((i * 3) & 63);
        palette[i * 3 + 2] = uint8_t((i * 13) & 63);
    }
    for (int i = 0; i < 64; ++i)
        palette[(192 + i) * 3] = palette[(192 + i) * 3 + 1] = palette[(192 + i) * 3 + 2] = uint8_t(i);
    const uint8_t bars[][3] = {{63, 63, 63}, {63, 63, 0}, {0, 63, 63}, {0, 63, 0},
                               {63, 0, 63},  {63, 0, 0},  {0, 0, 63},  {0, 0, 0}};
    // The bars use colours 1 to 8, the last of them black, which is also the colour the page is
    // cleared to.
    for (int i = 0; i < 8; ++i) std::memcpy(&palette[(1 + i) * 3], bars[i], 3);
    Install_Palette(palette);

    // The back buffer is made without flags, so it lies in ordinary memory and can be drawn on
    // without a lock.
    ViewPort& page = HiddenPage;
    page.Clear(8);
    // Right and bottom edges belong to the rectangle: bar 1 covers columns 80 to 159, and eight
    // bars fill all 640.
    for (int i = 0; i < 8; ++i) page.Fill_Rect(int16_t(i * 80), 0, int16_t(i * 80 + 79), 199, uint8_t(1 + i));
    for (int i = 0; i < 64; ++i) page.Fill_Rect(int16_t(i * 10), 200, int16_t(i * 10 + 9), 239, uint8_t(192 + i));
    // The ends move in opposite directions, so the lines cross: the first runs from row 240 down
    // to 399, the last from row 390 up to 249.
    for (int i = 0; i < 16; ++i) page.Draw_Line(0, 240 + i * 10, 639, 399 - i * 10, uint8_t(20 + i));
    page.Draw_Rect(4, 244, 635, 395, 1);
    const uint8_t checker[] = {1, 7, 7, 1};
    // The view port shifts the origin, so tile position (0, 0) falls on (16, 256) of the page.
    ViewPort corner(&HiddenPage, 16, 256, 96, 64);
    corner.Fill_Tiled(0, 0, 96, 64, checker, 2, 2);
    DrawBuffer picture(32, 16, nullptr, 0);
    for (int y = 0; y < 16; ++y) {
        // The left half alternates colours 2 and 3 by row, the right half 5 and 6 as a checker, so
        // a scaling error in either direction shows.
        for (int x = 0; x < 32; ++x) picture.Put_Pixel(x, y, uint8_t(x < 16 ? 2 + (y & 1) : 5 + ((x + y) & 1)));
    }
    // Scales 4 times across and 6 times down. The result ends at column 607 and row 355, inside
    // the page.
    picture.Scale_Blit(page, 0, 0, 480, 260, 32, 16, 128, 96, 0, nullptr);

    // The visible page has an address only while locked, and the copy needs one. The lock ends
    // before the update shows the frame.
    if (!VisiblePage.Lock()) return false;
    HiddenPage.Blit(VisiblePage, 0, 0, 0, 0, 640, 400, 0);
    VisiblePage.Unlock();
    platform::Video_Update();  // the frame's end shows it
    return true;
}

// Surfaces go before the screen mode they belong to is left.
void Close_Scene()
{
    VisiblePage.Release_Surface();
    SurfaceList.Release_All();
    Leave_Screen_Mode();
}

// The process number keeps test runs going on at the same time apart, and clearing first means
// leftover captures cannot be counted.
std::filesystem::path Fresh_Dir(const char* name)
{
    std::filesystem::path dir =
        std::filesystem::path(::testing::TempDir()) / (std::string("korvane-") + name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

std::vector<std::string> Captures(const std::filesystem::path& dir)
{
    std::vector<std::filesystem::path> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path());
    // Directory order is unspecified, so the paths are sorted to make two runs comparable. Only
    // contents are returned; differing file names do not matter.
    std::sort(names.begin(), names.end());
    std::vector<std::string> files;
    for (const auto& name : names) files.push_back(Read_File(name));
    return files;
}

TEST(Screen, DummySdlCaptureEqualsHeadless)
{
    platform::Config& config = platform::Mutable_Config();
    const std::filesystem::path headless = Fresh_Dir("headless");
    const std::filesystem::path sdl = Fresh_Dir("sdl");

    config.Video = platform::VideoBackend::Headless;
    platform::Reset_Headless_Video();
    config.CaptureDir = headless.string();
    ASSERT_TRUE(Draw_Scene());
    std::vector<uint8_t> headless_image;
    int32_t width = 0, height = 0;
    ASSERT_TRUE(platform::Video_Shown_Image(headless_image, &width, &height));
    Close_Scene();

    // Set before the scene opens the display, because SDL reads the variable when its video
    // starts. The dummy driver needs no window system.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    config.Video = platform::VideoBackend::Sdl;
    config.Windowed = true;
    platform::Reset_Headless_Video();  // the same frame again is captured again
    config.CaptureDir = sdl.string();
    // The result is kept and asserted only after the configuration is put back, since a failed
    // ASSERT returns at once and would leave the SDL settings to later tests.
    bool drawn = Draw_Scene();
    std::vector<uint8_t> sdl_image;
    platform::Video_Shown_Image(sdl_image, &width, &height);
    Close_Scene();
    unsetenv("SDL_VIDEODRIVER");
    config.Video = platform::VideoBackend::Headless;
    config.Windowed = false;
    config.CaptureDir.clear();
    ASSERT_TRUE(drawn);

    EXPECT_EQ(sdl_image, headless_image);
    const std::vector<std::string> from_headless = Captures(headless);
    const std::vector<std::string> from_sdl = Captures(sdl);
    ASSERT_EQ(from_headless.size(), 1u);  // one frame drawn, one shown
    EXPECT_EQ(from_sdl, from_headless);
    std::filesystem::remove_all(headless);
    std::filesystem::remove_all(sdl);
}

TEST(Screen, RealWindowUnderPrivateDisplay)
{
    testsupport::PrivateDisplay display("1280x1024x24");
    if (!display.Ready()) GTEST_SKIP() << "no Xvfb";
    // SDL loads the X and GL libraries itself and unloads them when video
    // stops; kept loaded, what they leak is still known by name to the leak checker.
    for (const char* library : {"libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXi.so.6", "libXrandr.so.2",
                                "libXss.so.1", "libXfixes.so.3", "libxkbcommon.so.0", "libGL.so.1", "libGLX_mesa.so.0",
                                "swrast_dri.so", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"}) {
        // The handle is dropped on purpose: RTLD_NODELETE keeps the library loaded. A library that
        // is not installed just makes the call return null.
        dlopen(library, RTLD_NOW | RTLD_NODELETE);
    }
    // The software renderer starts no GL driver threads, which the leak
    // checker cannot walk at exit.
    setenv("SDL_RENDER_DRIVER", "software", 1);
    platform::Config& config = platform::Mutable_Config();
    unsetenv("SDL_VIDEODRIVER");
    config.Video = platform::VideoBackend::Sdl;
    config.Windowed = true;
    ASSERT_TRUE(Draw_Scene());
    std::vector<uint8_t> shown;
    int32_t width = 0, height = 0;
    ASSERT_TRUE(platform::Video_Shown_Image(shown, &width, &height));
    // Reads one screen pixel as three raw bytes. If the command fails the string is empty or
    // short, so it cannot match the expected colour.
    auto pixel = [&](int32_t x, int32_t y) {
        // The window sits centred: (320, 312) on the 1280 x 1024 screen.
        std::string command = "DISPLAY=" + display.Display() + " import -window root -crop 1x1+" +
                              std::to_string(320 + x) + "+" + std::to_string(312 + y) + " -depth 8 rgb:- 2>/dev/null";
        std::string bytes;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[8];
            size_t got = fread(buffer, 1, sizeof(buffer), pipe);
            bytes.assign(buffer, got);
            pclose(pipe);
        }
        return bytes;
    };
    // The image has three bytes per pixel, row by row: (120, 100) starts at (100 x 640 + 120) x 3
    // = 192360. The explicit length keeps zero bytes in the string.
    auto expected = [&](int32_t x, int32_t y) {
        return std::string(reinterpret_cast<const char*>(&shown[(size_t(y) * width + x) * 3]), 3);
    };
    // One pixel inside the colour bars and one inside the grey ramp. A loaded
    // machine may take a while to map the window: show the page again until
    // the server has it, for a few seconds at most.
    std::string bar, ramp;
    // 100 rounds of 50 ms make 5 seconds of sleep, besides the time the captures take.
    for (int attempt = 0; attempt < 100; ++attempt) {
        platform::Video_Present();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Column 120 lies in the second bar, and column 635 in the last, brightest step of the
        // ramp. Neither spot is drawn over later in the scene.
        bar = pixel(120, 100);
        ramp = pixel(635, 220);
        if (bar == expected(120, 100) && ramp == expected(635, 220)) break;
    }
    const std::string shot =
        (std::filesystem::path(::testing::TempDir()) / ("korvane-xvfb-window-" + std::to_string(getpid()) + ".png"))
            .string();
    // An older picture is removed first, so that finding the file afterwards proves this run wrote
    // it.
    std::filesystem::remove(shot);
    const int status = display.Run("import -window root '" + shot + "' 2>/dev/null");
    // The window is closed and the settings restored before the assertions, which may leave the
    // test early.
    Close_Scene();
    config.Video = platform::VideoBackend::Headless;
    config.Windowed = false;

    ASSERT_EQ(status, 0) << "import could not take the screenshot";
    ASSERT_TRUE(std::filesystem::exists(shot));
    std::printf("screenshot: %s\n", shot.c_str());
    EXPECT_EQ(bar, expected(120, 100));
    EXPECT_EQ(ramp, expected(635, 220));
}

}  // namespace
