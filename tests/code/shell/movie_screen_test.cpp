// Movies on a real screen surface: the headless one with padded rows under a
// 480-line mode, and a window under a private X display.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "code/shell/colorpair.h"
#include "code/shell/globals.h"
#include "code/shell/movie.h"
#include "library/globals.h"
#include "library/video/ddraw.h"
#include "library/video/drawbuff.h"
#include "library/video/palette.h"
#include "platform/config.h"
#include "platform/video.h"
#include "tests/support/tempdir.h"
#include "tests/support/xvfb.h"
#include "tools/vqa_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds a picture with indices from 1 to 1 + 48 + 64 + 7 = 120, so 0 never occurs in it. Column
// and row choose steps of 16 and 64 that keep neighbours apart, and the frame number shifts the
// last term so that the four frames differ. Pixel (8, 4) of frame 3 is 1 + 0 + 0 + 5 = 6.
Bytes Frame(int frame)
{
    Bytes pixels(320 * 200);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            pixels[size_t(y * 320 + x)] = uint8_t(1 + (x % 4) * 16 + (y % 2) * 64 + (x / 8 + y / 4 + frame) % 8);
        }
    }
    return pixels;
}

// The last frame as the view shows it: index rows of 640.
Bytes Doubled(const Bytes& frame, const Bytes& table)
{
    // Starts as 0 because only even lines are filled below; the odd ones stay black.
    Bytes screen(640 * 400, 0);
    for (int y = 0; y < 400; y += 2) {
        const uint8_t* row = frame.data() + y / 2 * 320;
        for (int x = 0; x < 640; ++x) {
            const int sx = x / 2;
            // Even columns copy the pixel and odd ones look up the blend of it and its right
            // neighbour. Pixel 319 has no neighbour, so column 639 is 0.
            screen[size_t(y * 640 + x)] =
                x % 2 == 0 ? row[sx] : sx == 319 ? 0 : table[size_t(row[sx] + 256 * row[sx + 1])];
        }
    }
    return screen;
}

// Writes a four-frame movie with one palette and its table file, and works out the expected last
// picture from the same data. Each test opens the screen itself, since the mode and the video
// backend differ.
class MovieScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.Entered());
        VqaMovieSpec spec;
        spec.Width = 320;
        spec.Height = 200;
        for (int f = 0; f < 4; ++f) spec.Frames.push_back(Frame(f));
        Bytes palette(768);
        for (int i = 0; i < 768; ++i) palette[size_t(i)] = uint8_t((i * 5 + i / 3) % 64);
        spec.Palettes.push_back(palette);
        VqaMovie movie;
        std::string error;
        ASSERT_TRUE(Make_Vqa_Movie(spec, movie, error)) << error;
        Dir.Write("SHOW.VQA", movie.File);
        const Bytes tables = Make_Movie_Tables(spec);
        Dir.Write("SHOW.VQP", tables);
        Bytes table(COLOR_PAIR_TABLE_SIZE);
        const uint8_t* row = tables.data() + 4;
        // The data is a triangle stored row by row after a four-byte count, row r holding r + 1
        // entries. The step raises r first and then moves on by that many bytes, so rows 0, 1 and
        // 2 start at offsets 4, 5 and 7.
        for (int r = 0; r < 256; row += ++r) {
            // Each pair is stored once and mirrored here, so the blend is the same whichever
            // colour is on the left.
            for (int c = 0; c <= r; ++c) table[size_t(r * 256 + c)] = table[size_t(c * 256 + r)] = row[c];
        }
        Expected = Doubled(Frame(3), table);
        KeptHooks = Current_Movie_Shell_Hooks();
        Install_Movie_Shell_Hooks(MovieShellHooks{Set_Palette_Deferred, Set_Movie_Palette});
        MovieBuffer = new DrawBuffer(320, 200, nullptr, 320 * 200);
        GameInFocus = 1;
    }
    // Takes the screen down from the top: first the view, then the page's surface, the list, and
    // last the mode they depend on. The window test runs it twice, in Closer and again in
    // TearDown, so it must bear being repeated.
    static void Close_Screen()
    {
        VisiblePageView = ViewPort();
        VisiblePage.Release_Surface();
        SurfaceList.Release_All();
        Leave_Screen_Mode();
    }
    void TearDown() override
    {
        Install_Movie_Shell_Hooks(KeptHooks);
        delete MovieBuffer;
        MovieBuffer = nullptr;
        Close_Screen();
        platform::Reset_Headless_Video();
        ScreenHeight = 400;
        ColorPairPalette = nullptr;
        ColorPairStale = 0;
    }
    // Gives false when the mode is refused, before the page or the view is touched.
    bool Open_Screen(int height)
    {
        ScreenWidth = 640;
        ScreenHeight = height;
        SurfaceList = SurfaceListClass();
        SurfaceList.Set_Active(1);
        if (!Enter_Screen_Mode(640, height, 8)) return false;
        VisiblePage.Init(640, height, nullptr, 0, GBC_VISIBLE);
        // Centres the 400-line view: a 480-line mode leaves 40 lines above and below, a 400-line
        // mode none.
        VisiblePageView.Attach(&VisiblePage, 0, (height - 400) / 2, 640, 400);
        return true;
    }

    testsupport::WorkingDir Dir;
    Bytes Expected;
    MovieShellHooks KeptHooks{};
};

TEST_F(MovieScreen, ASurfaceWithPaddedRowsShowsTheDoubledFrame)
{
    // Must be set before Open_Screen creates the surface. Rows are then 664 bytes apart, so
    // drawing that stepped by 640 would slip 24 pixels a line.
    platform::Headless_Video_Switches().PitchPadding = 24;
    ASSERT_TRUE(Open_Screen(480));
    Show_Movie("SHOW", 255, false);
    // The address and the stride are read between Lock and Unlock, as the surface's memory is only
    // promised for that time.
    ASSERT_EQ(VisiblePageView.Lock(), 1);
    const int32_t stride = VisiblePageView.Stride();
    EXPECT_EQ(stride, 640 + 24);
    // Only the 640 visible pixels of a line are compared; the padding may hold anything.
    for (int y = 0; y < 400; ++y) {
        ASSERT_EQ(Bytes(VisiblePageView.Offset + y * stride, VisiblePageView.Offset + y * stride + 640),
                  Bytes(Expected.begin() + y * 640, Expected.begin() + (y + 1) * 640))
            << "line " << y;
    }
    VisiblePageView.Unlock();
}

TEST_F(MovieScreen, PlaysInARealWindow)
{
    testsupport::PrivateDisplay display("1280x1024x24");
    if (!display.Ready()) GTEST_SKIP() << "no Xvfb";
    // The window goes before its display does.
    struct Closer {
        ~Closer()
        {
            Close_Screen();
            platform::Mutable_Config().Video = platform::VideoBackend::Headless;
            platform::Mutable_Config().Windowed = false;
        }
    } closer;
    // RTLD_NODELETE keeps these in the process after their other users close them. The result is
    // ignored, so a library that is not installed does no harm.
    for (const char* library : {"libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXi.so.6", "libXrandr.so.2",
                                "libXss.so.1", "libXfixes.so.3", "libxkbcommon.so.0", "libGL.so.1", "libGLX_mesa.so.0",
                                "swrast_dri.so", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"}) {
        dlopen(library, RTLD_NOW | RTLD_NODELETE);
    }
    // The environment is settled before Open_Screen, because SDL reads it when it starts. Removing
    // SDL_VIDEODRIVER keeps a driver chosen outside from replacing the real window.
    setenv("SDL_RENDER_DRIVER", "software", 1);
    platform::Config& config = platform::Mutable_Config();
    unsetenv("SDL_VIDEODRIVER");
    config.Video = platform::VideoBackend::Sdl;
    config.Windowed = true;
    const bool opened = Open_Screen(400);
    if (opened) Show_Movie("SHOW", 255, false);
    std::vector<uint8_t> shown;
    int32_t width = 0, height = 0;
    const bool got = opened && platform::Video_Shown_Image(shown, &width, &height);
    // The window sits centred on the screen: (320, 312).
    auto screenshot = [&](int32_t x, int32_t y) {
        std::string command = "DISPLAY=" + display.Display() + " import -window root -crop 1x1+" +
                              std::to_string(320 + x) + "+" + std::to_string(312 + y) + " -depth 8 rgb:- 2>/dev/null";
        // Holds one pixel as three raw bytes. It stays empty when the capture yields nothing, and
        // then simply fails to match.
        std::string bytes;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[8];
            bytes.assign(buffer, fread(buffer, 1, sizeof buffer, pipe));
            pclose(pipe);
        }
        return bytes;
    };
    // A pixel of the frame and one blended between two others, each as the
    // palette shows it.
    const int32_t points[2][2] = {{14, 60}, {15, 60}};
    std::string seen[2], want[2];
    for (int i = 0; i < 2; ++i) {
        // Point (14, 60) is pixel 7 of row 30, index 1 + 48 + 2 = 51. Point (15, 60) is the
        // table's blend of that and pixel 8, index 4.
        const uint8_t index = Expected[size_t(points[i][1] * 640 + points[i][0])];
        // Palette values have 6 bits, so the shift by two widens them to 8: 63 becomes 252.
        for (int c = 0; c < 3; ++c) want[i] += char(uint8_t(CurrentPalette[index * 3 + c] << 2));
    }
    // The X server shows the page in its own time, so present and capture are repeated until both
    // pixels match, with 100 pauses of 50 ms at most.
    for (int attempt = 0; got && attempt < 100; ++attempt) {
        platform::Video_Present();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        for (int i = 0; i < 2; ++i) seen[i] = screenshot(points[i][0], points[i][1]);
        if (seen[0] == want[0] && seen[1] == want[1]) break;
    }
    // The page as last presented, now that the window has it; and the
    // screen kept for a person to look at.
    const bool got_last = got && platform::Video_Shown_Image(shown, &width, &height);
    const std::string shot =
        (std::filesystem::path(::testing::TempDir()) / ("korvane-movie-window-" + std::to_string(getpid()) + ".png"))
            .string();
    if (display.Run("import -window root '" + shot + "' 2>/dev/null") == 0) std::printf("screenshot: %s\n", shot.c_str());
    // The assertions wait until here so that the screenshot is taken even when the movie could not
    // be shown.
    ASSERT_TRUE(opened);
    ASSERT_TRUE(got_last);
    ASSERT_EQ(width, 640);
    for (int i = 0; i < 2; ++i) {
        // Three bytes a pixel in rows of 640, which is why the width is asserted first. Point (15,
        // 60) starts at byte 115245.
        const size_t at = (size_t(points[i][1]) * 640 + size_t(points[i][0])) * 3;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&shown[at]), 3), want[i]) << i;
        EXPECT_EQ(seen[i], want[i]) << i;
    }
}

}  // namespace
