// The power bar: its heights, its frames, and the walk and wobble to a new level.
#include <gtest/gtest.h>

#include <vector>

#include "code/interface/mouse.h"
#include "code/shell/globals.h"
#include "code/world/house.h"
#include "tests/code/world/heaps.h"

namespace {

class PowerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        worldtest::Set_Start_Heaps();
        Build_House_Types();
        // The map screen is a global shared by the tests, so it is loaded only if no earlier test
        // has done so.
        if (MapScreen.Count() == 0) MapScreen.Load_Once();
        Player = new House(HOUSE_GOODGUY);
        PlayerHouse = Player;
        MapScreen.PowerBar::Clear_Map_State();
        // The bar moves only while the sidebar is on, so without this flag every height would stay
        // as it was.
        MapScreen.SidebarFlags |= SIDEBAR_ON;
    }
    void TearDown() override
    {
        MapScreen.SidebarFlags &= uint8_t(~SIDEBAR_ON);
        PlayerHouse = nullptr;
        House::Init();
        MapScreen.PowerBar::Clear_Map_State();
    }

    // The output height after each frame.
    std::vector<int> Frames(int count)
    {
        std::vector<int> heights;
        KeyCode key = 0;
        for (int i = 0; i < count; ++i) {
            // The qualified call runs the power bar's own update, not an override further down the
            // map screen's classes.
            MapScreen.PowerBar::Frame_Update(key, 0, 0);
            heights.push_back(MapScreen.Shown_Output_Height());
        }
        return heights;
    }

    House* Player = nullptr;
};

TEST_F(PowerTest, EachHundredFillsASixthOfWhatIsLeft)
{
    ASSERT_EQ(MapScreen.BarHeight, 220);
    ASSERT_EQ(MapScreen.BarY, 180);
    struct Case {
        int32_t Power;
        int Height;
    } cases[] = {{0, 0}, {50, 18}, {100, 36}, {200, 66}, {1000, 180}, {100000, 213}, {2000000000, 213}, {-50, 0}};
    // The heights follow from 218 pixels to fill, two less than BarHeight: 218 / 6 = 36, then (218
    // - 36) / 6 = 30 makes 66. Part of a hundred takes its share of the step, so 50 gives 18. Once
    // fewer than six pixels are left a step adds nothing, hence 213 for even the largest power.
    for (const Case& c : cases) EXPECT_EQ(MapScreen.Bar_Height(c.Power), c.Height) << c.Power;
}

TEST_F(PowerTest, TheFillColourWarnsOfTheDrain)
{
    struct Case {
        int32_t Output, Drain;
        int Frame;
    } cases[] = {{100, 100, 2}, {100, 0, 2}, {99, 100, 4}, {50, 100, 4}, {49, 100, 6}, {0, 1, 6}};
    // Frame 2 while the output covers the drain, 4 while it covers at least half, 6 below that: 50
    // of 100 still gives 4, 49 gives 6.
    for (const Case& c : cases) EXPECT_EQ(PowerBar::Bar_Frame(c.Output, c.Drain), c.Frame) << c.Output << " " << c.Drain;
}

TEST_F(PowerTest, ABarWalksAPixelAFrameThenWobbles)
{
    Player->Power = 50;
    std::vector<int> walk;
    for (int height = 1; height <= 18; ++height) walk.push_back(height);
    EXPECT_EQ(Frames(18), walk);
    EXPECT_EQ(MapScreen.OutputWobble, 12);
    // Twelve frames of wobble about the level, then it rests.
    EXPECT_EQ(Frames(13), (std::vector<int>{19, 20, 19, 18, 17, 16, 17, 18, 19, 18, 17, 18, 18}));
    EXPECT_EQ(MapScreen.OutputWobble, 0);
    EXPECT_TRUE(MapScreen.PowerFlags & POWER_REDRAW);
    // The flag is cleared by hand to show that a frame at rest does not ask for a redraw.
    MapScreen.PowerFlags = 0;
    Frames(1);
    EXPECT_FALSE(MapScreen.PowerFlags & POWER_REDRAW);

    // Down again, with the wobble turned the other way.
    Player->Power = 0;
    EXPECT_EQ(Frames(3), (std::vector<int>{17, 16, 15}));
    Frames(15);
    // The bar is down to 0 after 18 frames. The wobble now starts downwards, and a height below 0
    // is shown as 0.
    EXPECT_EQ(Frames(2), (std::vector<int>{0, 0}));
    EXPECT_EQ(MapScreen.OutputDirection, -1);

    // The drain's marker follows the same walk.
    Player->Drain = 100;
    Frames(36);
    EXPECT_EQ(MapScreen.DrainHeight, 36);
    EXPECT_EQ(MapScreen.DrainWobble, 12);

    // Hidden, the bar stands still.
    MapScreen.SidebarFlags &= uint8_t(~SIDEBAR_ON);
    Player->Power = 200;
    EXPECT_EQ(Frames(3), (std::vector<int>{0, 0, 0}));
}

}  // namespace
