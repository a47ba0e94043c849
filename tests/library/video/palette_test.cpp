/*
 * Checks palette fades, single register writes and shade tables on a headless display driven by a
 * manual clock. The fixture opens the screen, starts a timer system and installs an all-black
 * palette, so a fade begins with 0 in each component. Tests then read the shared CurrentPalette
 * and DirectDrawColours, and take the difference of the palette install counter to see how many
 * steps reached the display. The last two tests need no screen and work on local palettes.
 */
#include "library/video/palette.h"

#include <gtest/gtest.h>

#include <cstring>

#include "library/video/ddraw.h"
#include "library/video/drawbuff.h"
#include "library/globals.h"
#include "library/misc.h"
#include "library/timer.h"
#include "platform/config.h"
#include "platform/timer.h"
#include "platform/video.h"

namespace {

// A headless screen with a primary page and a timer system on the manual clock.
class Fades : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The backend and clock are chosen before the screen mode is entered and the timer system
        // is built, since both are set up under these settings.
        platform::Mutable_Config().Video = platform::VideoBackend::Headless;
        platform::Mutable_Config().ManualClock = true;
        platform::Reset_Headless_Video();
        GameInFocus = 1;
        SurfaceList = SurfaceListClass();
        ASSERT_EQ(Enter_Screen_Mode(640, 400, 8), 1);
        VisiblePage.Init(640, 400, nullptr, 0, GBC_VISIBLE);
        Timers = new TimerSystem(60, false);
        std::memset(Black, 0, sizeof(Black));
        // CurrentPalette is global and outlives a test, so it is set back to black here; the step
        // counts below depend on that start.
        Install_Palette(Black);
    }
    void TearDown() override
    {
        delete Timers;
        // Clears the global pointer as well, so that nothing can reach the deleted timer system
        // through it.
        ActiveTimerSystem = nullptr;
        VisiblePage.Release_Surface();
        SurfaceList.Release_All();
        Leave_Screen_Mode();
        platform::Mutable_Config().ManualClock = false;
    }
    // A running total, so tests compare two readings and not one absolute value.
    int32_t Installs() const { return platform::Video_Counts().Palettes; }

    TimerSystem* Timers = nullptr;
    uint8_t Black[768];
};

int Calls = 0;
void Count_Call()
{
    ++Calls;
}

TEST_F(Fades, SixtyTicksOverSixtyThreeTakeThirtyTwoSteps)
{
    int16_t step_time = 0, step_size = 0;
    uint8_t white[768];
    std::memset(white, 63, sizeof(white));
    Fade_Setup(white, 60, step_time, step_size);
    // 60 ticks are 15360 units of 1/256 tick; divided by 63 levels that is 243 rounded down.
    // Moving two levels at a time doubles the wait to 486.
    EXPECT_EQ(step_time, 486);  // two units of 243/256 tick
    EXPECT_EQ(step_size, 2);

    Calls = 0;
    const int32_t before = Installs();
    const int32_t start = SystemClock.Time();
    Fade_Toward_Palette(white, 60, Count_Call);
    // 31 steps of 2 reach 62 and a last, shorter one reaches 63. At 486/256 tick each, 32 steps
    // take 60.75 ticks, hence the range of 59 to 62 below.
    EXPECT_EQ(Installs() - before, 32);
    EXPECT_EQ(std::memcmp(CurrentPalette, white, 768), 0);
    const int32_t took = SystemClock.Time() - start;
    EXPECT_GE(took, 59);
    EXPECT_LE(took, 62);
    EXPECT_GT(Calls, 33);  // the waits call it too
    EXPECT_EQ(PaletteFadeCallback, &Count_Call);
}

// A single palette register write: masked to 6 bits, shown, and the game's
// own copy of the palette left alone.
TEST_F(Fades, DacEntryChangesOnlyTheDisplay)
{
    Set_DAC_Entry(17, 0xFF, 0x40, 0x3F);
    // 0xFF is masked to 63 and shifted up two bits to 252; 0x40 has no bit within the low six and
    // becomes 0.
    EXPECT_EQ(DirectDrawColours[17][0], 0xFC);
    EXPECT_EQ(DirectDrawColours[17][1], 0);
    EXPECT_EQ(DirectDrawColours[17][2], 0xFC);
    EXPECT_EQ(DirectDrawColours[16][0], 0);
    EXPECT_EQ(CurrentPalette[17 * 3], 0);
}

TEST_F(Fades, FadingToTheCurrentPaletteInstallsNothing)
{
    Calls = 0;
    const int32_t before = Installs();
    Fade_Toward_Palette(Black, 60, Count_Call);
    EXPECT_EQ(Installs(), before);
    // The call-back still runs once when there is nothing to fade. A null palette, below, returns
    // before even that, so the count stays at 1.
    EXPECT_EQ(Calls, 1);
    Fade_Toward_Palette(nullptr, 60, Count_Call);
    EXPECT_EQ(Calls, 1);
}

TEST_F(Fades, ZeroDurationChangesAllAtOnce)
{
    uint8_t target[768];
    for (int i = 0; i < 768; ++i) target[i] = uint8_t(i % 64);
    int16_t step_time = -1, step_size = 0;
    Fade_Setup(target, 0, step_time, step_size);
    EXPECT_EQ(step_time, 0);
    // Components differ by at most 63, so a step of 64 finishes the fade in one install and with
    // no wait.
    EXPECT_EQ(step_size, 64);
    const int32_t before = Installs();
    const int32_t start = SystemClock.Time();
    Fade_Toward_Palette(target, 0, nullptr);
    EXPECT_EQ(Installs() - before, 1);
    EXPECT_EQ(SystemClock.Time(), start);
    EXPECT_EQ(std::memcmp(CurrentPalette, target, 768), 0);
}

TEST_F(Fades, StepsMoveEachComponentUpToTheStepSize)
{
    uint8_t target[768] = {};
    target[0] = 5;
    target[1] = 1;
    target[767] = 63;
    // Returns 1 while something moved. A component closer than the step lands on its target: 1
    // arrives at once, while 5 and 63 only get to 3.
    EXPECT_EQ(Fade_Step(target, 3), 1);
    EXPECT_EQ(CurrentPalette[0], 3);
    EXPECT_EQ(CurrentPalette[1], 1);
    EXPECT_EQ(CurrentPalette[767], 3);
    // Turning the target round checks the downward direction: 3 falls to 0 while component 0 rises
    // from 3 to 5. The third call finds all equal and returns 0.
    target[767] = 0;
    EXPECT_EQ(Fade_Step(target, 3), 1);
    EXPECT_EQ(CurrentPalette[0], 5);
    EXPECT_EQ(CurrentPalette[767], 0);
    EXPECT_EQ(Fade_Step(target, 3), 0);
}

TEST(Palette, EntriesAndSteps)
{
    uint8_t palette[768] = {};
    const uint8_t rgb[3] = {10, 20, 30};
    Set_Palette_Entry(palette, 2, rgb);
    EXPECT_EQ(palette[6], 10);
    EXPECT_EQ(palette[8], 30);
    // Setting an entry also brings CurrentPalette into line with the whole palette passed in.
    EXPECT_EQ(std::memcmp(CurrentPalette, palette, 768), 0);
    Set_Palette_Entry(nullptr, 2, rgb);

    palette[9] = 10;  // entry 3: 10, 0, 0 toward entry 2: 10, 20, 30
    palette[10] = 25;
    // Each component moves by one toward entry 2, up or down: 25 to 24 and 0 to 1, while 10
    // already matches.
    EXPECT_EQ(Step_Palette_Entry(palette, 3, 2), 1);
    EXPECT_EQ(palette[9], 10);
    EXPECT_EQ(palette[10], 24);
    EXPECT_EQ(palette[11], 1);
    palette[9] = 10;
    palette[10] = 20;
    palette[11] = 30;
    EXPECT_EQ(Step_Palette_Entry(palette, 3, 2), 0);
}

TEST(Palette, ShadeTables)
{
    uint8_t palette[768] = {};
    // A grey ramp in 1 to 63, white at 64, black 0 at 0, a duplicate of 10 at 200.
    for (int i = 1; i < 64; ++i) palette[i * 3] = palette[i * 3 + 1] = palette[i * 3 + 2] = uint8_t(i);
    for (int i = 64; i < 256; ++i) palette[i * 3] = palette[i * 3 + 1] = palette[i * 3 + 2] = 63;
    palette[200 * 3] = palette[200 * 3 + 1] = palette[200 * 3 + 2] = 10;
    uint8_t table[256];

    Make_Shade_Table(palette, table, 0, 0);
    EXPECT_EQ(table[0], 0);
    // An entry is not matched with itself, so 10 finds its copy at 200 and the copy finds 10.
    // Entry 0 is the exception and stays 0.
    EXPECT_EQ(table[10], 200);  // its identical duplicate
    EXPECT_EQ(table[200], 10);
    EXPECT_EQ(table[20], 21);  // nearest other: 19 and 21 tie, the later wins

    Make_Shade_Table(palette, table, 0, 128);  // halfway toward black
    // The fraction is halved to 64/128, which takes 40 down to 20.
    EXPECT_EQ(table[40], 20);
    EXPECT_EQ(table[0], 0);

    Make_Shade_Table(palette, table, 0, 255);  // 127/128 of the way
    EXPECT_EQ(table[40], 1);                   // 40 - floor(40 x 127 / 128) = 1
    uint8_t capped[256];
    // A fraction above 255 counts as 255, so both tables must be identical.
    Make_Shade_Table(palette, capped, 0, 300);
    EXPECT_EQ(std::memcmp(table, capped, 256), 0);

    Make_Shade_Table(palette, table, 63, 128);  // halfway toward grey 63, upward
    EXPECT_EQ(table[1], 32);                    // 1 - floor(-62 x 64 / 128) = 32

    EXPECT_EQ(Make_Shade_Table(nullptr, table, 0, 0), table);
}

}  // namespace
