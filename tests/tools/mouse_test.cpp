// The mouse cursor on a headless screen, with cursor images from the writer.
#include "library/video/mouse.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "library/globals.h"
#include "library/video/ddraw.h"
#include "library/video/drawbuff.h"
#include "library/video/shape.h"
#include "platform/config.h"
#include "platform/video.h"
#include "platform/window.h"
#include "platform/window_input.h"
#include "tests/support/xvfb.h"
#include "tools/shape_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A small screen, so that the presents each unlock makes cost little.
class MouseTest : public ::testing::Test {
protected:
    static constexpr int32_t W = 64, H = 48;

    // Focus is set before the screen is opened because the page cannot be locked without it, and
    // the surface list is made active before VisiblePage.Init adds a surface. The order also
    // matters at the end: the pattern must be on the screen before Background is read.
    void SetUp() override
    {
        platform::Reset_Headless_Video();
        platform::Headless_Video_Switches().Modes = {{W, H}};
        platform::Reset_Window_State();
        GameInFocus = 1;
        SurfaceList = SurfaceListClass();
        SurfaceList.Set_Active(1);
        ASSERT_TRUE(Enter_Screen_Mode(W, H, 8));
        VisiblePage.Init(W, H, nullptr, 0, GBC_VISIBLE);
        VisiblePageView.Attach(&VisiblePage, 0, 0, W, H);
        ASSERT_TRUE(VisiblePage.Lock());
        // The pattern stays within 1 to 200, so a pixel of 250 can come only from the square
        // cursor. At (60, 44) the sum is 420 + 132 = 552, which gives 1 + 152 = 153.
        for (int32_t y = 0; y < H; ++y) {
            for (int32_t x = 0; x < W; ++x) VisiblePage.Put_Pixel(x, y, uint8_t(1 + (x * 7 + y * 3) % 200));
        }
        VisiblePage.Unlock();
        // Read back while no cursor exists, so it is the picture that every hide has to restore.
        Background = Screen();
        std::string error;
        ASSERT_TRUE(Make_Shape_Set(Sample_Mouse_Shapes(), Set, error)) << error;
        // A plain 16 x 16 image of colour 250, so that which pixels it covers can be worked out
        // from the mouse position alone.
        std::vector<SetShapeSource> square(1);
        square[0].Width = square[0].Height = 16;
        square[0].Pixels.assign(256, 250);
        ASSERT_TRUE(Make_Shape_Set(square, Square, error)) << error;
    }

    // The cursor goes first, while the page and view it draws on still exist. A test that stopped
    // before Make_Cursor leaves a null pointer here, which delete accepts.
    void TearDown() override
    {
        delete Cursor;
        Cursor = nullptr;
        VisiblePage.Release_Surface();
        SurfaceList.Release_All();
        Leave_Screen_Mode();
        platform::Reset_Window_State();
        platform::Reset_Headless_Video();
    }

    // Reads the page itself and not the view, so a cursor that is drawn shows up in the result.
    // Pixel (x, y) lies at y * W + x, row after row without padding.
    Bytes Screen()
    {
        Bytes pixels(size_t(W) * H);
        EXPECT_TRUE(VisiblePage.Lock());
        for (int32_t y = 0; y < H; ++y) {
            for (int32_t x = 0; x < W; ++x) pixels[size_t(y * W + x)] = uint8_t(VisiblePage.Get_Pixel(x, y));
        }
        VisiblePage.Unlock();
        return pixels;
    }

    // A cursor without a timer: the test runs the timer's work itself.
    void Make_Cursor(uint32_t period = 0)
    {
        // Kept in the fixture at once, so TearDown frees it even if a later assertion ends the
        // test. The two 32s are the largest image the cursor accepts.
        Cursor = new MouseCursor(&VisiblePageView, 32, 32, period);
        ASSERT_NE(Cursor, nullptr);
    }

    // The pointer leads into Set, so the tests can compare it with the previous shape that
    // Set_Cursor returns. Set outlives the cursor, which TearDown deletes.
    void* Shape(int32_t index) { return Get_Shape_From_Set(Set.data(), index); }

    Bytes Background;
    Bytes Set, Square;
    MouseCursor* Cursor = nullptr;
};

// A new cursor starts with a hide count of 1, so setting an image draws nothing until the first
// show. The mouse stands 4 pixels from the right and bottom edges, so only a 4 x 4 corner of the
// square may be drawn.
TEST_F(MouseTest, DrawsAndPutsBackInsideTheScreen)
{
    Make_Cursor();
    EXPECT_EQ(Mouse, Cursor);
    EXPECT_EQ(Cursor_State(), 1);
    platform::input::Mouse_Move(60, 44);
    Cursor->Set_Cursor(0, 0, Get_Shape_From_Set(Square.data(), 0));
    EXPECT_EQ(Cursor_State(), 1);  // an image, still hidden
    Show_Cursor();
    EXPECT_EQ(Cursor_State(), 0);
    Bytes shown = Screen();
    for (int32_t y = 0; y < H; ++y) {
        for (int32_t x = 0; x < W; ++x) {
            // Lower bounds are enough: from 60 the square would reach 75 and from 44 it would
            // reach 59, both past the edges of the 64 x 48 screen.
            const bool covered = x >= 60 && y >= 44;
            EXPECT_EQ(shown[size_t(y * W + x)], covered ? 250 : Background[size_t(y * W + x)]) << x << "," << y;
        }
    }
    // The timer's work moves it back; the corner is as it was.
    platform::input::Mouse_Move(10, 10);
    Cursor->Process_Mouse();
    shown = Screen();
    // The old corner shows the background again. At (10, 10) the square covers 10 to 25 both ways,
    // so (25, 25) is its last pixel and (26, 26) the first one outside.
    EXPECT_EQ(shown[size_t(44 * W + 60)], Background[size_t(44 * W + 60)]);
    EXPECT_EQ(shown[size_t(10 * W + 10)], 250);
    EXPECT_EQ(shown[size_t(25 * W + 25)], 250);
    EXPECT_EQ(shown[size_t(26 * W + 26)], Background[size_t(26 * W + 26)]);
    Hide_Cursor();
    EXPECT_EQ(Screen(), Background);
}

// The hide count runs 1, 0, 1, 2, 1, 0 through these calls. The cursor is on the screen only at 0,
// so the first show after two hides must not draw it.
TEST_F(MouseTest, HideAndShowNest)
{
    Make_Cursor();
    Cursor->Set_Cursor(0, 0, Shape(0));
    Show_Cursor();
    Hide_Cursor();
    Hide_Cursor();
    Show_Cursor();
    EXPECT_EQ(Cursor_State(), 1);
    EXPECT_EQ(Screen(), Background);
    Show_Cursor();
    EXPECT_EQ(Cursor_State(), 0);
    EXPECT_NE(Screen(), Background);
}

TEST_F(MouseTest, ImagesFromTheSet)
{
    Make_Cursor();
    // Set_Cursor returns the shape that was current before, which is null for the first image.
    EXPECT_EQ(Cursor->Set_Cursor(0, 0, Shape(0)), nullptr);
    EXPECT_EQ(Cursor->ImageWidth, 12);
    EXPECT_EQ(Cursor->ImageHeight, 19);
    const std::vector<SetShapeSource> sources = Sample_Mouse_Shapes();
    // The rows of the unpacked image follow each other at its own width, 12 bytes each and 228 in
    // all, not at the width of 32 the cursor was made with.
    EXPECT_EQ(Bytes(Cursor->Image, Cursor->Image + 12 * 19), sources[0].Pixels);
    // Packed, through a colour table.
    EXPECT_EQ(Cursor->Set_Cursor(10, 10, Shape(1)), Shape(0));
    EXPECT_EQ(Bytes(Cursor->Image, Cursor->Image + 21 * 21), sources[1].Pixels);
    EXPECT_EQ(Cursor->HotX, 10);
    // Larger than 32 x 32: the old image stays, the shape is the current one.
    EXPECT_EQ(Cursor->Set_Cursor(3, 3, Shape(2)), Shape(1));
    EXPECT_EQ(Cursor->CurrentShape, Shape(2));
    EXPECT_EQ(Cursor->ImageWidth, 21);
    EXPECT_EQ(Cursor->HotX, 10);
    // Shape(2) is current here, yet a null shape gives null back and not the previous shape.
    EXPECT_EQ(Set_Cursor_Image(0, 0, nullptr), nullptr);
}

// Giving the current shape again returns it and stops there. The hot spot (5, 5) is ignored, and
// the unchanged lock count shows that the screen was not touched.
TEST_F(MouseTest, TheCurrentShapeAgainChangesNothing)
{
    Make_Cursor();
    Cursor->Set_Cursor(0, 0, Shape(0));
    Show_Cursor();
    const int32_t locks = platform::Video_Counts().Locks;
    EXPECT_EQ(Cursor->Set_Cursor(5, 5, Shape(0)), Shape(0));
    EXPECT_EQ(platform::Video_Counts().Locks, locks);
    EXPECT_EQ(Cursor->HotX, 0);
}

// The rectangle is widened to the left and top by the size of the image, so that comparing the
// cursor's own corner with it is enough. With a 16 x 16 image, 110 becomes 94, and a cursor at
// 100, which covers 100 to 115, counts as inside. The fields are set by hand to get these numbers
// without a real screen of that size.
TEST_F(MouseTest, HiddenInsideARectangle)
{
    Make_Cursor();
    // The worked example on a screen of 640 x 400.
    Cursor->Screen = nullptr;
    ViewPort big;
    big.Width = 640;
    big.Height = 400;
    Cursor->Screen = &big;
    Cursor->ImageWidth = Cursor->ImageHeight = 16;
    Cursor->SavedX = Cursor->SavedY = 100;
    Cursor->HideCount = 0;
    Cursor->Hide_Cursor_In_Rect(110, 110, 200, 200);
    EXPECT_EQ(Cursor->RegionLeft, 94);
    EXPECT_EQ(Cursor->RegionTop, 94);
    EXPECT_EQ(Cursor->RegionRight, 200);
    EXPECT_EQ(Cursor->RegionBottom, 200);
    EXPECT_EQ(Cursor->HideCount, 1);
    EXPECT_EQ(Cursor->RegionFlags, 3);
    // Ending the region brings the hide count to 0 and may draw, so the real view must be back by
    // then. It also must not stay on big, a local that is gone when TearDown deletes the cursor.
    Cursor->Screen = &VisiblePageView;
    Cursor->Show_Cursor_After_Rect();
    EXPECT_EQ(Cursor->HideCount, 0);
    EXPECT_EQ(Cursor->RegionFlags, 0);
    // Back to a count of 1, as after Make_Cursor, so the next part can set its image and position
    // unseen.
    Hide_Cursor();

    // Nested on the real screen: shown again only after the second end.
    Cursor->Set_Cursor(0, 0, Get_Shape_From_Set(Square.data(), 0));
    platform::input::Mouse_Move(20, 20);
    Show_Cursor();
    // The square at 20 covers 20 to 35 and so overlaps the rectangle from 30 on.
    Hide_Cursor_In_Rect(30, 30, 40, 40);
    EXPECT_EQ(Cursor_State(), 1);
    EXPECT_EQ(Screen(), Background);
    // This rectangle does not touch the cursor, but while a region is open the cursor stays
    // hidden, and the count stays at 1 instead of growing with each region.
    Hide_Cursor_In_Rect(0, 0, 5, 5);
    Show_Cursor_After_Rect();
    EXPECT_EQ(Cursor_State(), 1);
    Cursor->Process_Mouse();  // hidden: the timer draws nothing
    EXPECT_EQ(Screen(), Background);
    Show_Cursor_After_Rect();
    EXPECT_EQ(Cursor_State(), 0);
    EXPECT_EQ(Screen()[size_t(20 * W + 20)], 250);
    // A move into a region leaves the cursor hidden until the region ends.
    Hide_Cursor_In_Rect(50, 0, 63, 10);
    // At (20, 20) the cursor ended at 35, clear of the region, and stayed shown. At 40 it would
    // cover 40 to 55 and reach into 50 to 63, so the next Process_Mouse takes it off the screen.
    platform::input::Mouse_Move(40, 2);
    Cursor->Process_Mouse();
    EXPECT_EQ(Cursor_State(), 1);
    EXPECT_EQ(Screen(), Background);
    Show_Cursor_After_Rect();
    // The cursor comes back at the new mouse position, not where it was hidden.
    EXPECT_EQ(Screen()[size_t(2 * W + 40)], 250);
}

// Follows one page flip: the cursor is painted into the back buffer, the buffer is copied to the
// screen, and Remove_Cursor ends the detour. Until then DrawnElsewhere keeps the timer's work from
// drawing a second cursor.
TEST_F(MouseTest, PaintedIntoTheBackBuffer)
{
    Make_Cursor();
    Cursor->Set_Cursor(0, 0, Get_Shape_From_Set(Square.data(), 0));
    platform::input::Mouse_Move(4, 4);
    Show_Cursor();
    Bytes back_pixels(size_t(W) * H, 7);
    DrawBuffer back(W, H, back_pixels.data());
    platform::input::Mouse_Move(30, 20);
    // Painted at the present mouse position (30, 20), although the screen still shows the cursor
    // at (4, 4). The copy of the whole page below overwrites that old one.
    Cursor->Paint_Cursor(back);
    EXPECT_EQ(back_pixels[size_t(20 * W + 30)], 250);
    EXPECT_EQ(Cursor->DrawnElsewhere, 1);
    // The page goes to the screen with the cursor in it.
    ASSERT_TRUE(VisiblePage.Lock());
    back.Blit(VisiblePage, 0, 0, 0, 0, W, H, 0);
    VisiblePage.Unlock();
    Cursor->Process_Mouse();  // drawn elsewhere: the timer leaves it
    // With 0 the back buffer keeps the painted cursor, as the next check shows; with 1, further
    // down, the pixels under it are put back.
    Cursor->Remove_Cursor(back, 0);
    EXPECT_EQ(Cursor->DrawnElsewhere, 0);
    EXPECT_EQ(back_pixels[size_t(20 * W + 30)], 250);
    Hide_Cursor();
    // A screen full of 7 means the hide restored pixels saved from the back buffer. The ones saved
    // earlier from the screen would have left a patch of the old pattern.
    EXPECT_EQ(Screen(), Bytes(size_t(W) * H, 7));
    Show_Cursor();
    // The buffer still holds the cursor left by the removal with 0. Assigning the same size does
    // not move the vector's memory, which back points into.
    back_pixels.assign(back_pixels.size(), 7);
    Cursor->Paint_Cursor(back);
    EXPECT_EQ(back_pixels[size_t(20 * W + 30)], 250);
    Cursor->Remove_Cursor(back, 1);
    EXPECT_EQ(back_pixels, Bytes(size_t(W) * H, 7));
    EXPECT_EQ(Cursor->AltX, -1);
}

// A show whose lock fails still counts, but it must leave SavedX at -1 so that the next hide has
// nothing to restore.
TEST_F(MouseTest, AFailedLockSavesNothingToPutBack)
{
    Make_Cursor();
    Cursor->Set_Cursor(0, 0, Get_Shape_From_Set(Square.data(), 0));
    platform::input::Mouse_Move(8, 8);
    GameInFocus = 0;  // the screen cannot be locked
    Show_Cursor();
    EXPECT_EQ(Cursor->SavedX, -1);
    GameInFocus = 1;
    // Drawing on the screen meanwhile; a hide must not put old pixels over it.
    ASSERT_TRUE(VisiblePage.Lock());
    // The pattern has 1 + 80 = 81 at (8, 8), so 77 can be told from old pixels that were put back
    // by mistake.
    VisiblePage.Put_Pixel(8, 8, 77);
    VisiblePage.Unlock();
    Hide_Cursor();
    EXPECT_EQ(Screen()[size_t(8 * W + 8)], 77);
    // This time the lock works: the 77 is saved under the cursor, and the last hide brings it
    // back.
    Show_Cursor();
    EXPECT_EQ(Screen()[size_t(8 * W + 8)], 250);
    Hide_Cursor();
    EXPECT_EQ(Screen()[size_t(8 * W + 8)], 77);
}

// The timer thread moves the cursor while this thread hides it, locks the page and opens regions.
// The pattern is never redrawn in the loop, so one pixel saved or restored at the wrong moment
// stays visible to the end.
TEST_F(MouseTest, TwoThreadsLeaveNoDroppings)
{
    Make_Cursor(1);
    Cursor->Set_Cursor(2, 2, Shape(1));
    Show_Cursor();
    for (int32_t i = 0; i < 100000; ++i) {
        // The mouse walks over x from 0 to 60 and y from 0 to 44, one row after another, so the
        // image is often cut at the edges.
        platform::input::Mouse_Move(i % 61, (i / 61) % 45);
        // Now and then the timer thread gets its turn with the cursor shown and moved.
        if (i % 500 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (i % 3 == 0) {
            Hide_Cursor();
            Show_Cursor();
        } else if (i % 3 == 1) {
            // The view is locked once inside a lock of its page and once alone, so both ways meet
            // the timer thread. Locks are given back in reverse order.
            ASSERT_TRUE(VisiblePage.Lock());
            ASSERT_TRUE(VisiblePageView.Lock());
            VisiblePageView.Unlock();
            VisiblePage.Unlock();
            ASSERT_TRUE(VisiblePageView.Lock());
            VisiblePageView.Unlock();
        } else {
            Hide_Cursor_In_Rect(10, 10, 20, 20);
            Show_Cursor_After_Rect();
        }
    }
    Hide_Cursor();
    EXPECT_EQ(Screen(), Background);
}

}  // namespace

// Positions outside the picture are moved to its nearest pixel, both for a direct query and in the
// message of a click. With a picture of 640 x 400, the click at (700, 455) becomes (639, 399).
TEST(CursorPosition, KeptInsideThePicture)
{
    platform::Reset_Window_State();
    int x = 0, y = 0;
    platform::input::Mouse_Move(-12, -3);  // the border left of and above a letterboxed picture
    platform::Get_Cursor_Position(&x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    platform::Clip_Cursor(640, 400);
    platform::input::Mouse_Button(0, true, false, 700, 455);
    platform::Get_Cursor_Position(&x, &y);
    EXPECT_EQ(x, 639);
    EXPECT_EQ(y, 399);
    platform::WindowMessage message;
    bool found = false;
    // The queue is emptied to the end, since other messages may lie before the click. LParam
    // carries x in the low 16 bits and y above them.
    while (platform::Peek_Message(&message, true)) {
        if (message.Message == platform::WM_LBUTTONDOWN) {
            found = true;
            EXPECT_EQ(message.LParam, intptr_t(639 | 399 << 16));
        }
    }
    EXPECT_TRUE(found);
    platform::Clip_Cursor(0, 0);
    platform::Reset_Window_State();
}

// Clicks in a real window on a private display, where the picture is drawn at twice its size with
// borders. The numbers expected below are window positions less the border, halved, then kept
// inside 640 x 400.
TEST(CursorPosition, AScaledWindowGivesPictureCoordinates)
{
    testsupport::PrivateDisplay display("1600x1200x24");
    if (!display.Ready()) GTEST_SKIP() << "no Xvfb";
    // SDL unloads the X and GL libraries when video stops; kept loaded, what
    // they leak is still known by name to the leak checker. The software
    // renderer starts no GL driver threads.
    for (const char* library : {"libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXi.so.6", "libXrandr.so.2",
                                "libXss.so.1", "libXfixes.so.3", "libxkbcommon.so.0", "libGL.so.1", "libGLX_mesa.so.0",
                                "swrast_dri.so", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"}) {
        // RTLD_NODELETE keeps a library loaded for good, so the handle can be dropped. A name that
        // is not installed gives null, which does no harm.
        dlopen(library, RTLD_NOW | RTLD_NODELETE);
    }
    // Set before video opens, because SDL looks at the variable when it creates the renderer.
    setenv("SDL_RENDER_DRIVER", "software", 1);
    // A copy and not a reference, so the settings can be put back after the test has changed them.
    const platform::Config saved = platform::Mutable_Config();
    platform::Mutable_Config().Video = platform::VideoBackend::Sdl;
    platform::Mutable_Config().Windowed = true;
    platform::Reset_Window_State();
    ASSERT_NE(platform::Create_Main_Window("korvane-letterbox", 640, 400, platform::Default_Window_Procedure), nullptr);
    ASSERT_EQ(platform::Video_Open(), platform::VIDEO_OK);
    ASSERT_EQ(platform::Video_Set_Mode(640, 400, 8), platform::VIDEO_OK);
    // The shell runs this search inside each command, and --sync makes it wait until the window
    // exists.
    const std::string id = "$(xdotool search --sync --name korvane-letterbox | head -1)";
    // Twice the picture's width, and 100 lines of border above and below it.
    ASSERT_EQ(display.Run("xdotool windowmove --sync " + id + " 0 0 windowsize --sync " + id + " 1280 1000"), 0);
    // Clicks at a window position and returns the LParam of the button press, or -1 after two
    // seconds without one, which matches none of the expected values. Messages of other kinds are
    // taken off the queue and dropped.
    auto Clicked_At = [&](int x, int y) {
        EXPECT_EQ(display.Run("xdotool mousemove --window " + id + " " + std::to_string(x) + " " + std::to_string(y) +
                              " click 1"),
                  0);
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        platform::WindowMessage message;
        while (std::chrono::steady_clock::now() < until) {
            if (platform::Peek_Message(&message, true) && message.Message == platform::WM_LBUTTONDOWN) {
                return message.LParam;
            }
        }
        return intptr_t(-1);
    };
    // Moving and resizing the window causes messages of its own; they are drained for a while so
    // that the size has settled before the first click.
    auto settled = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < settled) platform::Peek_Message(nullptr, true);
    // Window (640, 500) is 640 / 2 = 320 across and (500 - 100) / 2 = 200 down in the picture.
    EXPECT_EQ(Clicked_At(640, 500), intptr_t(320 | 200 << 16));
    EXPECT_EQ(Clicked_At(640, 20), intptr_t(320));                // in the border above the picture
    // Down the window, (990 - 100) / 2 = 445 lies below the picture and is held at 399, while 1270
    // / 2 = 635 is still inside.
    EXPECT_EQ(Clicked_At(1270, 990), intptr_t(635 | 399 << 16));  // below it
    int x = 0, y = 0;
    platform::Get_Cursor_Position(&x, &y);
    EXPECT_EQ(x, 635);
    EXPECT_EQ(y, 399);
    // Video is closed before its window is destroyed, and the old settings return only after that.
    platform::Video_Close();
    platform::Destroy_Main_Window();
    platform::Reset_Window_State();
    platform::Mutable_Config() = saved;
    unsetenv("SDL_RENDER_DRIVER");
}
