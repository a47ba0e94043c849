// Edge scrolling and the cursor shapes on the manual clock: the speed-up,
// the rate's limit, gliding, the tab row's exception, and the 34 shapes of
// the writer's MOUSE.SHP with their frames, hot spots and small forms.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "code/interface/mouse.h"
#include "code/shell/globals.h"
#include "code/shell/pending.h"
#include "code/world/coord.h"
#include "code/shell/options.h"
#include "library/keyboard.h"
#include "library/timer.h"
#include "library/video/ddraw.h"
#include "library/video/drawbuff.h"
#include "library/video/mouse.h"
#include "library/video/shape.h"
#include "library/video/textwindow.h"
#include "platform/config.h"
#include "platform/timer.h"
#include "platform/video.h"
#include "platform/window.h"
#include "tests/support/key_procedure.h"
#include "tests/support/xvfb.h"
#include "tools/shape_writer.h"

namespace {

class ManualClock : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Mutable_Config().ManualClock = true;
        System = new TimerSystem(60, false);
        SavedWidth = ScreenWidth;
        SavedHeight = ScreenHeight;
        SavedWindow = WindowList[2];
        ScreenWidth = 640;
        ScreenHeight = 400;
        SpecialFlags = 0;
    }
    void TearDown() override
    {
        MapScreen.TacLeptonWidth = MapScreen.TacLeptonHeight = 0;
        MapScreen.TacPixelX = MapScreen.TacPixelY = 0;
        MapScreen.TacticalCoord = 0;
        MapScreen.DisplayFlags = 0;
        MapScreen.SpeedCounter = 0;
        MapScreen.CurrentShape = MapScreen.DefaultShape = 0;
        MapScreen.MouseFlags = 0;
        MapScreen.AnimCounter = 0;
        MapScreen.Set_Autoscroll(1);
        SpecialFlags = 0;
        ScreenWidth = SavedWidth;
        ScreenHeight = SavedHeight;
        WindowList[2] = SavedWindow;
        delete System;
        ActiveTimerSystem = nullptr;
        platform::Mutable_Config().ManualClock = false;
    }
    void Tick(int ticks = 1) { platform::Advance_Clock(System->Period() * uint32_t(ticks)); }
    // One frame of the screen's per-frame work with the mouse at x, y; the
    // view then stands where the frame's paint would put it.
    static void Frame(int x, int y)
    {
        KeyCode key = 0;
        MapScreen.Frame_Update(key, x, y);
        MapScreen.TacticalCoord = MapScreen.DesiredTacticalCoord;
    }

    TimerSystem* System = nullptr;
    int32_t SavedWidth = 0, SavedHeight = 0;
    TextWindow SavedWindow{};
};

class EdgeScroll : public ManualClock {
protected:
    void SetUp() override
    {
        ManualClock::SetUp();
        if (MapScreen.Count() == 0) MapScreen.Load_Once();
        MapScreen.Set_Map_Area(1, 1, 62, 62);
        MapScreen.TacticalCoord = XY_Coord(30 * 256, 30 * 256);
        MapScreen.Set_Tactical_Size(0, 16, -1, -1);
        MapScreen.ScrollTimer.Set(0);
        std::string error;
        ASSERT_TRUE(Make_Shape_Set(Game_Mouse_Shapes(), Set, error)) << error;
        Install_Mouse_Shapes(Set.data(), int32_t(Set.size()));
    }
    void TearDown() override
    {
        Install_Mouse_Shapes(nullptr, 0);
        ManualClock::TearDown();
    }
    static int View_X() { return Coord_X(MapScreen.TacticalCoord); }
    static int View_Y() { return Coord_Y(MapScreen.TacticalCoord); }
    // How far west the view goes in each of the frames, a tick apart.
    std::vector<int> Steps_West(int frames, int x = 0, int y = 200)
    {
        std::vector<int> steps;
        for (int i = 0; i < frames; ++i) {
            const int before = View_X();
            Frame(x, y);
            steps.push_back(before - View_X());
            Tick();
        }
        return steps;
    }

    std::vector<uint8_t> Set;
};

TEST_F(EdgeScroll, TheViewSpeedsUpToTheRatesLimit)
{
    Options.Set_Scroll_Rate(4);
    // 16, 32, 64, then 128 leptons a frame (less the facing table's rounding).
    const std::vector<int> steps = Steps_West(6);
    const int expected[] = {16, 32, 64, 128, 128, 128};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(steps[size_t(i)], expected[i], 2) << i;
    EXPECT_EQ(MapScreen.CurrentShape, 7);
    EXPECT_EQ(MapScreen.SpeedCounter, 4);
}

// A rate past the table's end is taken as the slowest: one step of 16 every
// frame and the counter never below 0.
TEST_F(EdgeScroll, ARateOfNineScrollsAtTheSlowestSpeed)
{
    Options.Set_Scroll_Rate(9);
    EXPECT_EQ(Options.ScrollRate, 7);
    for (int step : Steps_West(5)) EXPECT_NEAR(step, 16, 1);
    EXPECT_GE(MapScreen.SpeedCounter, 0);
    EXPECT_LE(MapScreen.SpeedCounter, 7);
}

TEST_F(EdgeScroll, TheViewGlidesOnAfterTheMouseLeavesTheEdge)
{
    Steps_West(5);
    ASSERT_EQ(MapScreen.SpeedCounter, 4);
    const std::vector<int> glide = Steps_West(5, 320, 200);
    EXPECT_GT(glide[0], glide[1]);
    EXPECT_GT(glide[1], glide[2]);
    EXPECT_GT(glide[2], 0);
    EXPECT_EQ(glide[3], 0);
    EXPECT_EQ(glide[4], 0);
    EXPECT_EQ(MapScreen.SpeedCounter, 0);
}

TEST_F(EdgeScroll, AtTheMapsWestEdgeTheArrowSaysItCannotMove)
{
    MapScreen.Move_Tactical_View(XY_Coord(256, 30 * 256));
    MapScreen.TacticalCoord = MapScreen.DesiredTacticalCoord;
    const int before = View_X();
    Frame(0, 200);
    EXPECT_EQ(View_X(), before);
    EXPECT_EQ(MapScreen.CurrentShape, 15);
    // Toward the north-west it slides north along the edge.
    const int top = View_Y();
    Frame(0, 0);
    EXPECT_LT(View_Y(), top);
    EXPECT_EQ(View_X(), before);
}

TEST_F(EdgeScroll, NoScrollingOverTheTabsOrWhileABandIsDragged)
{
    struct Case {
        const char* Name;
        uint32_t Special;
        uint32_t Mode;
        int X;
        bool Moves;
    };
    const Case cases[] = {
        {"top row", 0, 0, 120, true},
        {"over a tab", SPECIAL_TAB_SCROLLING, 0, 120, false},
        {"over the right tab", SPECIAL_TAB_SCROLLING, 0, 500, false},
        {"between the tabs", SPECIAL_TAB_SCROLLING, 0, 320, true},
        {"the corner", SPECIAL_TAB_SCROLLING, 0, 2, true},
        {"band", 0, DISPLAY_BAND, 320, false},
    };
    for (const Case& c : cases) {
        SpecialFlags = c.Special;
        MapScreen.DisplayFlags = c.Mode;
        MapScreen.SpeedCounter = 0;
        MapScreen.Move_Tactical_View(XY_Coord(30 * 256, 30 * 256));
        const int before = View_Y();
        Frame(c.X, 0);
        EXPECT_EQ(View_Y() < before, c.Moves) << c.Name;
        Tick();
    }
}

TEST_F(EdgeScroll, WithoutAutoScrollTheArrowShowsButTheViewStays)
{
    EXPECT_TRUE(MapScreen.Set_Autoscroll(0));
    const int before = View_X();
    Frame(639, 200);
    EXPECT_EQ(View_X(), before);
    EXPECT_EQ(MapScreen.CurrentShape, 3);
    EXPECT_FALSE(MapScreen.Set_Autoscroll(-1));
}

// The real pointer, moved by the window system, scrolls the view: the
// screen's input step hands on where the mouse is now, not where the last
// click left it.
TEST_F(EdgeScroll, TheRealPointerAtTheLeftEdgeScrollsWest)
{
    testsupport::PrivateDisplay display("1280x1024x24");
    if (!display.Ready()) GTEST_SKIP() << "no Xvfb";
    // As the other window tests: the libraries SDL loads stay loaded, so the
    // leak checker still knows what they keep by name.
    for (const char* library : {"libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXi.so.6", "libXrandr.so.2",
                                "libXss.so.1", "libXfixes.so.3", "libxkbcommon.so.0", "libGL.so.1", "libGLX_mesa.so.0",
                                "swrast_dri.so", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"}) {
        dlopen(library, RTLD_NOW | RTLD_NODELETE);
    }
    setenv("SDL_RENDER_DRIVER", "software", 1);
    const platform::Config saved = platform::Mutable_Config();
    platform::Mutable_Config().Video = platform::VideoBackend::Sdl;
    platform::Mutable_Config().Windowed = true;
    platform::Reset_Window_State();
    ASSERT_NE(platform::Create_Main_Window("korvane-scroll", 640, 400, testsupport::Key_Procedure), nullptr);
    ASSERT_EQ(platform::Video_Open(), platform::VIDEO_OK);
    ASSERT_EQ(platform::Video_Set_Mode(640, 400, 8), platform::VIDEO_OK);
    DrawBuffer page(640, 400, nullptr, 0);
    MouseCursor* cursor = new MouseCursor(&page, 32, 32, 0);
    const std::string id = "$(xdotool search --sync --name korvane-scroll | head -1)";
    ASSERT_EQ(display.Run("xdotool windowmove --sync " + id + " 0 0 windowsize --sync " + id + " 640 400"), 0);
    // A click in the middle first: its position is the last one a button word carried.
    ASSERT_EQ(display.Run("xdotool mousemove --window " + id + " 320 200 click 1 mousemove --window " + id + " 0 200"),
              0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while ((Cursor_X() != 0 || Cursor_Y() != 200) && std::chrono::steady_clock::now() < until) Keyboard::Check();
    EXPECT_EQ(Cursor_X(), 0);
    EXPECT_EQ(Cursor_Y(), 200);

    const int before = View_X();
    const int top = View_Y();
    for (int frame = 0; frame < 5; ++frame) {
        KeyCode key = 0;
        int x = -1, y = -1;
        MapScreen.Input(key, x, y);
        MapScreen.TacticalCoord = MapScreen.DesiredTacticalCoord;
        Tick();
    }
    EXPECT_LT(View_X(), before);
    EXPECT_EQ(View_Y(), top);
    EXPECT_EQ(MapScreen.CurrentShape, 7);

    delete cursor;
    Keyboard::Clear();
    platform::Video_Close();
    platform::Destroy_Main_Window();
    platform::Reset_Window_State();
    platform::Mutable_Config() = saved;
    unsetenv("SDL_RENDER_DRIVER");
}

// ---- the cursor shapes ----

class CursorShapes : public ManualClock {
protected:
    void SetUp() override
    {
        ManualClock::SetUp();
        platform::Reset_Headless_Video();
        platform::Headless_Video_Switches().Modes = {{64, 48}};
        platform::Reset_Window_State();
        GameInFocus = 1;
        SurfaceList = SurfaceListClass();
        SurfaceList.Set_Active(1);
        ASSERT_TRUE(Enter_Screen_Mode(64, 48, 8));
        VisiblePage.Init(64, 48, nullptr, 0, GBC_VISIBLE);
        VisiblePageView.Attach(&VisiblePage, 0, 0, 64, 48);
        std::string error;
        ASSERT_TRUE(Make_Shape_Set(Game_Mouse_Shapes(), Set, error)) << error;
        Install_Mouse_Shapes(Set.data(), int32_t(Set.size()));
        Cursor = new MouseCursor(&VisiblePageView, 32, 32, 0);
    }
    void TearDown() override
    {
        Install_Mouse_Shapes(nullptr, 0);
        delete Cursor;
        VisiblePage.Release_Surface();
        SurfaceList.Release_All();
        Leave_Screen_Mode();
        platform::Reset_Window_State();
        platform::Reset_Headless_Video();
        ManualClock::TearDown();
    }
    void* Frame_Image(int frame) { return Get_Shape_From_Set(Set.data(), frame); }

    std::vector<uint8_t> Set;
    MouseCursor* Cursor = nullptr;
};

TEST_F(CursorShapes, EveryShapeShowsItsFirstFrameAtItsHotSpot)
{
    ASSERT_EQ(Get_Shape_Count(Set.data()), GAME_MOUSE_IMAGES);
    // The hot spots as the art is drawn: the arrow and the radar cursor at
    // their corner, the scroll arrows at the edge they point to, the rest
    // at the cross hair's middle.
    const int tips[8][2] = {{15, 0}, {29, 0}, {29, 12}, {29, 23}, {15, 23}, {0, 23}, {0, 13}, {0, 0}};
    MapScreen.Force_Cursor_Shape(33, false);
    for (int shape = 0; shape < MOUSE_SHAPE_COUNT; ++shape) {
        SCOPED_TRACE(shape);
        const MouseShape& row = MouseShapes[shape];
        EXPECT_TRUE(MapScreen.Force_Cursor_Shape(shape, false));
        EXPECT_FALSE(MapScreen.Force_Cursor_Shape(shape, false));
        EXPECT_EQ(Cursor->CurrentShape, Frame_Image(row.First));
        int hot_x = 15, hot_y = 12;
        if (shape == 0 || shape == 28) hot_x = hot_y = 0;
        if (shape >= 1 && shape <= 16) {
            hot_x = tips[(shape - 1) % 8][0];
            hot_y = tips[(shape - 1) % 8][1];
        }
        EXPECT_EQ(Cursor->HotX, hot_x);
        EXPECT_EQ(Cursor->HotY, hot_y);
        // Every frame of the animation and of the small form is an image of the set.
        for (int first : {int(row.First), int(row.Small)}) {
            if (first < 0) continue;
            for (int i = 0; i < row.Count; ++i) {
                uint8_t image[32 * 32];
                int32_t w = 0, h = 0;
                EXPECT_EQ(Expand_Set_Shape(Frame_Image(first + i), image, 32, 32, &w, &h), 1) << first + i;
                EXPECT_GT(w, hot_x);
                EXPECT_GT(h, hot_y);
            }
        }
    }
}

TEST_F(CursorShapes, SmallFormsAndShapesWithoutThem)
{
    MapScreen.Default_Cursor(17, true);
    EXPECT_EQ(Cursor->CurrentShape, Frame_Image(27));
    EXPECT_TRUE(MapScreen.MouseFlags & MOUSE_SMALL);
    MapScreen.Use_Small_Cursor(false);
    EXPECT_EQ(Cursor->CurrentShape, Frame_Image(11));

    // Shape 23 has no small form: asked for small it shows in normal size...
    MapScreen.Force_Cursor_Shape(23, true);
    EXPECT_EQ(Cursor->CurrentShape, Frame_Image(62));
    EXPECT_FALSE(MapScreen.MouseFlags & MOUSE_SMALL);
    // ...and switched to small it becomes the plain arrow.
    MapScreen.Use_Small_Cursor(true);
    EXPECT_EQ(Cursor->CurrentShape, Frame_Image(0));
    EXPECT_EQ(Cursor->HotX, 0);
    EXPECT_EQ(Cursor->HotY, 0);
    // The arrow stays while the animation runs on under it.
    Tick(2);
    Frame(320, 200);
    EXPECT_EQ(Cursor->CurrentShape, Frame_Image(0));

    MapScreen.Restore_Cursor_Shape();
    EXPECT_EQ(MapScreen.CurrentShape, 17);
    EXPECT_FALSE(MapScreen.MouseFlags & MOUSE_SMALL);
    EXPECT_EQ(MapScreen.Cursor_Shape_Now(), 17);
}

TEST_F(CursorShapes, AnAnimatedShapeStepsAtItsRateAndWraps)
{
    MapScreen.Force_Cursor_Shape(23, false);
    std::vector<int> frames;
    for (int tick = 0; tick < 50; ++tick) {
        Tick();
        Frame(320, 200);
        for (int frame = 62; frame < 62 + 24; ++frame) {
            if (Cursor->CurrentShape == Frame_Image(frame)) frames.push_back(frame);
        }
    }
    ASSERT_EQ(frames.size(), 50u);
    // One frame every two ticks, back to the first after 24.
    EXPECT_EQ(frames[0], 62);
    EXPECT_EQ(frames[1], 63);
    EXPECT_EQ(frames[2], 63);
    EXPECT_EQ(frames[45], 85);
    EXPECT_EQ(frames[46], 85);
    EXPECT_EQ(frames[47], 62);
}

TEST_F(CursorShapes, ADamagedShapeSetIsRefused)
{
    std::vector<uint8_t> bad = Set;
    bad[2] = 0xFF;  // the first offset points past the end
    bad[3] = 0xFF;
    Install_Mouse_Shapes(bad.data(), int32_t(bad.size()));
    EXPECT_EQ(MouseShapeSet, nullptr);
    Install_Mouse_Shapes(Set.data(), 40);
    EXPECT_EQ(MouseShapeSet, nullptr);
}

}  // namespace
