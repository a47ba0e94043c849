/*
 * Tests the score screen's animations one at a time, without the screen. A test makes an animation
 * with new, hands it to Add_Score_Animation, and moves it on with Animated_Delay, where a wait of
 * n ticks makes n passes and a wait of 0 makes one. After each wait it looks at the slots in
 * ScoreObjs, the pages and the dirty areas. An accepted animation belongs to the slots and is gone
 * when its slot turns null, so the test's pointer must not be used after that.
 */
#include "code/shell/scoreanim.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/window.h"
#include "tests/code/shell/score_fixture.h"

namespace {

using scoretest::CallBacks;

// The values lie between 16 and 31, so text drawn through this table can be found on the page by
// colour alone. Set_Pixels relies on that range.
const uint8_t SetOne[16] = {16, 18, 20, 22, 24, 24, 24, 24, 24, 25, 26, 27, 28, 29, 16, 31};

class ScoreAnimations : public scoretest::ScorePages {
protected:
    // Text-page pixels of the colours 16..31 in a rectangle.
    int Set_Pixels(int x, int y, int width, int height)
    {
        int count = 0;
        for (int row = y; row < y + height; ++row) {
            for (int column = x; column < x + width; ++column) {
                const uint8_t pixel = Pixel(Text, column, row);
                // The comparison adds 1 or 0, so colours outside the range, such as the lit 15,
                // aren't counted.
                count += pixel >= 16 && pixel <= 31;
            }
        }
        return count;
    }
};

TEST_F(ScoreAnimations, ZeroTicksStillRunOneFullPass)
{
    Work.Put_Pixel(10, 10, 77);
    auto* frames = new ScoreFrameAnimation(0, 0, nullptr, 4, 1);
    ASSERT_EQ(Add_Score_Animation(frames), 0);
    const int32_t start = Ticks();
    EXPECT_EQ(Animated_Delay(0), 0);
    EXPECT_EQ(CallBacks, 1);
    EXPECT_EQ(frames->Frame, 1);
    // The work page is 320 by 200 and the screen 640 by 400, so the pixel put at 10, 10 shows at
    // 20, 20.
    EXPECT_EQ(Pixel(Visible, 20, 20), 77);
    EXPECT_EQ(Ticks(), start);
    // A wait of n ticks is n passes a tick apart.
    Animated_Delay(5);
    // One call back from the wait of 0 and five from this one make 6, while the clock moved by 5.
    EXPECT_EQ(CallBacks, 6);
    EXPECT_EQ(Ticks() - start, 5);
}

TEST_F(ScoreAnimations, CtrlF2MakesLaterWaitsOnePass)
{
    ASSERT_TRUE(platform::Headless_Input("down CTRL\ndown F2\n"));
    platform::WindowMessage message;
    while (platform::Peek_Message(&message, true)) {
    }
    Animated_Delay(30);
    EXPECT_TRUE(ScoreSkip);
    EXPECT_EQ(CallBacks, 1);
    // The keys are released, yet the next wait of 30 must still be a single pass: the skip stays
    // on once set.
    ASSERT_TRUE(platform::Headless_Input("up F2\nup CTRL\n"));
    while (platform::Peek_Message(&message, true)) {
    }
    Animated_Delay(30);
    EXPECT_EQ(CallBacks, 2);
    // Clears the key state so that the next test starts with no key held.
    platform::Reset_Window_State();
}

TEST_F(ScoreAnimations, TypedTextTakesNPlusOneExpiriesThenGoes)
{
    auto* text = new ScoreTypedText(10, 20, "abc", SetOne);
    ASSERT_EQ(Add_Score_Animation(text), 0);
    // The row it will type in is marked for restoring at once.
    ASSERT_EQ(ScoreDirtyAreas.Count, 1);
    EXPECT_EQ(ScoreDirtyAreas.Areas[0][2], 20);
    EXPECT_EQ(ScoreDirtyAreas.Areas[0][3], 40);
    // Three characters take four passes, the last of them to turn the final lit character to its
    // own colour. The animation goes on the fifth.
    for (int pass = 1; pass <= 4; ++pass) {
        Animated_Delay(1);
        ASSERT_EQ(ScoreObjs[0], text) << pass;
        EXPECT_EQ(text->Shown, pass);
        EXPECT_TRUE(ScoreTyping);
    }
    // All three characters stand in the colour set, none lit any more.
    EXPECT_GT(Set_Pixels(20, 40, 36, 12), 0);
    for (int x = 20; x < 60; ++x) {
        for (int y = 38; y < 54; ++y) ASSERT_NE(Pixel(Text, x, y), 15) << x << "," << y;
    }
    Animated_Delay(1);
    EXPECT_EQ(ScoreObjs[0], nullptr);
    EXPECT_FALSE(ScoreTyping);
    EXPECT_EQ(ScoreDirtyAreas.Count, 2);
    // Going away marks a second area, here 6 * 4 + 14 = 38 pixels wide.
    EXPECT_EQ(ScoreDirtyAreas.Areas[1][4], 6 * 4 + 14);
}

TEST_F(ScoreAnimations, FastTextTypesTenATick)
{
    const char* line = "abcdefghijklmnopqrstuvwxy";  // 25
    auto* text = new ScoreFastText(0, 0, line, SetOne);
    Add_Score_Animation(text);
    Animated_Delay(1);
    EXPECT_EQ(text->Shown, 10);
    Animated_Delay(1);
    EXPECT_EQ(text->Shown, 20);
    Animated_Delay(1);
    // Two steps of ten leave 5 of the 25 characters. The count stops at 26, one past the length,
    // instead of running to 30, and the next pass removes the animation.
    EXPECT_EQ(text->Shown, 26);
    Animated_Delay(1);
    EXPECT_EQ(ScoreObjs[0], nullptr);
}

TEST_F(ScoreAnimations, MissingTextTypesAsEmpty)
{
    // The cast names the pointer type, so that a bare nullptr can't be taken for another kind of
    // argument. An empty text still needs one pass, then one more to go.
    auto* text = new ScoreTypedText(0, 0, static_cast<const char*>(nullptr), SetOne);
    Add_Score_Animation(text);
    Animated_Delay(1);
    Animated_Delay(1);
    EXPECT_EQ(ScoreObjs[0], nullptr);
}

TEST_F(ScoreAnimations, ZoomingCharacterLandsInItsCell)
{
    // The landing cell is the doubled position, 38, 240. It must be empty at first and filled
    // after five passes, when the slot is free again.
    Add_Score_Animation(new ScoreZoomCharacter("A", 19, 120, SetOne));
    EXPECT_EQ(Set_Pixels(38, 240, 12, 12), 0);
    for (int pass = 0; pass < 5; ++pass) {
        ASSERT_NE(ScoreObjs[0], nullptr) << pass;
        Animated_Delay(1);
    }
    EXPECT_EQ(ScoreObjs[0], nullptr);
    EXPECT_GT(Set_Pixels(38, 240, 12, 12), 0);
}

TEST_F(ScoreAnimations, NinthAnimationIsRefused)
{
    for (int i = 0; i < SCORE_ANIMATION_SLOTS; ++i)
        EXPECT_EQ(Add_Score_Animation(new ScoreAnimation(0, 0, nullptr)), i);
    auto* ninth = new ScoreAnimation(0, 0, nullptr);
    EXPECT_EQ(Add_Score_Animation(ninth), -1);
    EXPECT_FALSE(Score_Animation_Live(ninth));
    // A refused animation stays with the caller, who must delete it. The ones that were accepted
    // are freed by Delete_Score_Animations.
    delete ninth;
    Delete_Score_Animations();
    for (ScoreAnimation* slot : ScoreObjs) EXPECT_EQ(slot, nullptr);
}

TEST_F(ScoreAnimations, RestoreListKeepsOneHundredTwentyEightAndSkipsColourZero)
{
    Text.Put_Pixel(0, 0, 5);
    Text.Put_Pixel(1, 0, 0);
    Hidden.Put_Pixel(0, 0, 9);
    Hidden.Put_Pixel(1, 0, 9);
    for (int i = 0; i < DIRTY_AREA_MAX; ++i) Add_Dirty_Area(ScoreDirtyAreas, 0, 0, 0, 0, 2, 1);
    Text.Put_Pixel(600, 300, 7);
    // The list is full, so this area must be dropped. That is why pixel 600, 300 is still 0 on the
    // hidden page after the restore.
    Add_Dirty_Area(ScoreDirtyAreas, 600, 300, 600, 300, 1, 1);
    EXPECT_EQ(ScoreDirtyAreas.Count, DIRTY_AREA_MAX);
    // Rectangles reaching past either page are cut to it.
    ScoreDirtyAreas.Areas[1][2] = 639;
    ScoreDirtyAreas.Areas[1][3] = -5;
    Restore_Dirty_Areas(ScoreDirtyAreas);
    EXPECT_EQ(Pixel(Hidden, 0, 0), 5);
    // The text pixel here is 0, which counts as see-through, so the 9 already on the hidden page
    // stays.
    EXPECT_EQ(Pixel(Hidden, 1, 0), 9);
    EXPECT_EQ(Pixel(Hidden, 600, 300), 0);
    Clear_Dirty_Areas(ScoreDirtyAreas);
    EXPECT_EQ(ScoreDirtyAreas.Count, 0);
}

}  // namespace
