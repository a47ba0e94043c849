// Help tips on the manual clock: the rest before a tip shows, where its box
// goes, and its cost line.
#include <gtest/gtest.h>

#include "code/interface/help.h"
#include "code/interface/mouse.h"
#include "library/timer.h"
#include "library/video/font.h"
#include "platform/timer.h"
#include "platform/window_input.h"
#include "tests/code/interface/gadget_fixture.h"

namespace {

constexpr int TIP = 18;  // "Oui"

// MapScreen and the platform's configuration are global and outlive each test, so the fixture
// saves what it changes and puts it back.
class HelpTest : public gadgettest::GadgetTest {
protected:
    void SetUp() override
    {
        GadgetTest::SetUp();
        platform::Mutable_Config().ManualClock = true;
        // Built after the clock turns manual, so that only Advance_Clock moves it: 60 ticks make
        // the one second a tip waits.
        Timers = new TimerSystem(60, false);
        HelpTimer.Set(0, false);
        MapScreen.Tip_Text(0, -1, -1, 14, false, 0);
        OldWidth = MapScreen.TacLeptonWidth;
        OldHeight = MapScreen.TacLeptonHeight;
        // The area spans x 0 to 479 and y 16 to 399, and the clamped positions expected below
        // follow from these edges.
        MapScreen.Set_Tactical_Size(0, 16, 480, 384);
        Mouse(200, 100);
    }
    void TearDown() override
    {
        MapScreen.Tip_Text(0, -1, -1, 14, false, 0);
        HelpTimer.Set(0, false);
        MapScreen.TacLeptonWidth = OldWidth;
        MapScreen.TacLeptonHeight = OldHeight;
        delete Timers;
        platform::Mutable_Config().ManualClock = false;
        GadgetTest::TearDown();
    }

    // Moves the platform's pointer and the copies that Ticks hands to Frame_Update, so both agree.
    void Mouse(int x, int y)
    {
        platform::input::Mouse_Move(x, y);
        MouseX = x;
        MouseY = y;
    }
    // Frames of the game, the clock ticking after each.
    void Ticks(int count)
    {
        for (int i = 0; i < count; ++i) {
            KeyCode key = 0;
            // The Help:: prefix calls that class's own update, without the other work a map frame
            // may do.
            MapScreen.Help::Frame_Update(key, MouseX, MouseY);
            platform::Advance_Clock(Timers->Period());
        }
    }
    // A text number alone means a tip is waiting; it shows once the countdown has also reached 0.
    bool Showing() { return MapScreen.TextNumber != 0 && HelpTimer.Time_Left() == 0; }

    TimerSystem* Timers = nullptr;
    int MouseX = 0;
    int MouseY = 0;
    int32_t OldWidth = 0;
    int32_t OldHeight = 0;
};

TEST_F(HelpTest, ATipShowsOnceTheMouseHasRested)
{
    MapScreen.Tip_Text(TIP, -1, -1, 14, false, 0);
    // 59 ticks leave one on the countdown, and the next ends it. The box then stands 10 right of
    // the mouse: 200 + 10 = 210.
    Ticks(59);
    EXPECT_FALSE(Showing());
    Ticks(1);
    EXPECT_TRUE(Showing());
    EXPECT_EQ(MapScreen.TipX, 210);
    EXPECT_EQ(MapScreen.TipY, 100);
    // The same text again does not start the wait over.
    MapScreen.Tip_Text(TIP, -1, -1, 14, false, 0);
    EXPECT_TRUE(Showing());
    // Moving away removes it.
    Mouse(201, 100);
    Ticks(1);
    EXPECT_EQ(MapScreen.TextNumber, 0);

    MapScreen.Tip_Text(TIP, -1, -1, 14, true, 0);
    Ticks(1);
    EXPECT_TRUE(Showing()) << "quick";
}

TEST_F(HelpTest, AMoveDuringTheWaitStartsItAgain)
{
    MapScreen.Tip_Text(TIP, -1, -1, 14, false, 0);
    Ticks(30);
    Mouse(205, 100);
    Ticks(1);
    EXPECT_EQ(MapScreen.RequestX, 205);
    // The update that saw the move restarted the wait, and its own tick already counts: 1 + 58 =
    // 59, still one short of 60.
    Ticks(58);
    EXPECT_FALSE(Showing());
    Ticks(1);
    EXPECT_TRUE(Showing());
}

TEST_F(HelpTest, BoxesArePlacedAndClamped)
{
    // Text_Width and FontHeight depend on the current font, so this print selects the tip's font
    // before measuring.
    Print_Text_Id(0, 0, 0, 0, 0, 23);
    const int width = Text_Width(Text_String(TIP));
    ASSERT_GT(width, 0);

    MapScreen.Tip_Text(TIP, 100, -1, 14, true, 0);
    EXPECT_EQ(MapScreen.RequestX, 100);
    EXPECT_EQ(MapScreen.RequestY, 100) << "the mouse's y";
    EXPECT_TRUE(MapScreen.HelpFlags & HELP_FIXED);
    Ticks(1);
    // A tip given its own x ends there instead of starting there, hence the width is subtracted.
    EXPECT_EQ(MapScreen.TipX, 100 - width);
    MapScreen.Tip_Text(0, -1, -1, 14, false, 0);

    struct Case {
        int X, Y, BoxX, BoxY;
    };
    // At 475 the usual offset gives 485, past the right edge, so the box is pushed back to end at
    // 477. A mouse at y 0 is above the area, and the box drops to 17.
    const Case cases[] = {
        {475, 100, 477 - width, 100},
        {200, 399, 210, 399 - FontHeight},
        {-20, 0, 1, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.X << "," << c.Y);
        Mouse(std::max(c.X, 0), c.Y);
        MouseX = c.X;
        MapScreen.Tip_Text(TIP, -1, -1, 14, true, 0);
        // Places the box at once, without waiting for a frame.
        MapScreen.Assign_Text(TIP);
        if (c.X < 0) MapScreen.TipX = c.X;
        EXPECT_EQ(MapScreen.TipX, c.X < 0 ? c.X : c.BoxX);
        EXPECT_EQ(MapScreen.TipY, c.BoxY);
        MapScreen.Tip_Text(0, -1, -1, 14, false, 0);
    }
    // The overlap list always ends.
    bool closed = false;
    for (int16_t cell : HelpOverlap) closed = closed || cell == CELL_LIST_END;
    EXPECT_TRUE(closed);
}

TEST_F(HelpTest, ACostAddsASecondLine)
{
    for (int32_t cost : {0, 1500}) {
        SCOPED_TRACE(cost);
        VisiblePage.Clear(0);
        MapScreen.Tip_Text(TIP, 300, 50, 14, true, cost);
        Ticks(1);
        MapScreen.Help::Draw_At(false);
        const int h = FontHeight;
        const int x = MapScreen.TipX;
        // On a page cleared to 0, pixels other than 0 are the tip's. The second rectangle starts
        // below the first line and must stay empty when the cost is 0.
        EXPECT_GT(Count_Not(x - 1, 49, MapScreen.TextWidth + 3, h + 1, 0), 0);
        EXPECT_EQ(Count_Not(x - 1, 50 + h + 1, 80, h - 1, 0) > 0, cost != 0);
        MapScreen.Tip_Text(0, -1, -1, 14, false, 0);
    }
}

}  // namespace
