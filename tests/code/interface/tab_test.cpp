// The tab row's clicks and the credit counter's roll.
#include <gtest/gtest.h>

#include "code/interface/mouse.h"
#include "code/interface/tab.h"
#include "code/network/queue.h"
#include "library/globals.h"
#include "tests/code/world/house_fixture.h"

namespace {

// Works on the global map screen, so it clears the counter and the event list around each test and
// puts back the view size it found. The base fixture is set up first and torn down last.
class TabTest : public housetest::HouseTest {
protected:
    void SetUp() override
    {
        HouseTest::SetUp();
        Start_Game();
        OutList.Clear();
        MapScreen.Credits = CreditCounter();
        OldWidth = MapScreen.TacLeptonWidth;
        OldHeight = MapScreen.TacLeptonHeight;
    }
    void TearDown() override
    {
        MapScreen.Activate(0);
        MapScreen.Credits = CreditCounter();
        MapScreen.TacLeptonWidth = OldWidth;
        MapScreen.TacLeptonHeight = OldHeight;
        OutList.Clear();
        HouseTest::TearDown();
    }

    int32_t OldWidth = 0;
    int32_t OldHeight = 0;
};

TEST_F(TabTest, CreditsRollAStepEverySecondCall)
{
    PlayerHouse->Credits = 10000;
    CreditCounter& counter = MapScreen.Credits;
    int calls = 0;
    int steps = 0;
    int largest = 0;
    int last = 0;
    // The bound of 2000 calls ends the loop if the counter stalls short of its target.
    while (counter.Shown != 10000 && calls < 2000) {
        const int32_t before = counter.Shown;
        counter.Frame_Update(false);
        ++calls;
        if (counter.Shown != before) {
            ++steps;
            last = counter.Shown - before;
            largest = std::max(largest, last);
            EXPECT_TRUE(counter.Flags & CREDITS_UP);
            EXPECT_TRUE(counter.Flags & CREDITS_TICK);
        }
    }
    // The first call steps and each later step needs two calls: 1 + 243 * 2 = 487. At 143 a step,
    // 10000 would take 70 steps, so 244 shows the steps shrinking towards the end, down to 1.
    EXPECT_EQ(steps, 244);
    EXPECT_EQ(calls, 487);
    EXPECT_EQ(largest, 143);
    EXPECT_EQ(last, 1);

    // Forced, the amount is there at once and without the tick.
    PlayerHouse->Credits = 300;
    counter.Frame_Update(true);
    EXPECT_EQ(counter.Shown, 300);
    EXPECT_FALSE(counter.Flags & CREDITS_TICK);

    // A debt is shown as zero, so the target is clamped and not just the displayed amount.
    PlayerHouse->Credits = -500;
    counter.Frame_Update(true);
    EXPECT_EQ(counter.Target, 0);
    EXPECT_EQ(counter.Shown, 0);
}

TEST_F(TabTest, ClicksOnTheTabRow)
{
    struct Case {
        int X, Y;
        bool Special;
        bool Options;
        bool Sidebar;
    };
    // The options tab ends at x 159 and the row ends above y 16. The top line, y 0, is ignored
    // unless bit 27 is set, and even then x 2 is too close to the corner to count.
    const Case cases[] = {
        {159, 8, false, true, false}, {160, 8, false, false, false}, {481, 8, false, false, true},
        {10, 0, false, false, false}, {2, 0, true, false, false},    {10, 0, true, true, false},
        {159, 16, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.X << "," << c.Y << (c.Special ? " with bit 27" : ""));
        SpecialFlags = c.Special ? 0x08000000u : 0;
        OutList.Clear();
        // Switching the sidebar off first means that Is_On below reflects this click alone.
        MapScreen.Activate(0);
        KeyCode key = KN_LMOUSE;
        // The qualified call runs the tab row's own step and bypasses any override further down
        // the map screen's class.
        MapScreen.TabBar::Frame_Update(key, c.X, c.Y);
        EXPECT_EQ(OutList.Count, c.Options ? 1 : 0);
        if (OutList.Count) {
            EXPECT_EQ(OutList.First().Type(), EVENT_OPTIONS);
        }
        EXPECT_EQ(MapScreen.Is_On(), c.Sidebar);
        EXPECT_EQ(key == 0, c.Options || c.Sidebar) << "a picked tab takes the click";
    }
}

}  // namespace
