/*
 * Feeds scripted key presses and clicks to VisualControlsDialog and checks the picture settings,
 * the palette and the drawn page that result. The fixture puts a known pattern into
 * UnadjustedPalette, each test prepares its input before calling Process, and the outcome is read
 * from the global Options, from CurrentPalette or from a snapshot of the page. Options and the
 * palettes are shared by the whole process, which is why the fixture restores the palette it
 * overwrites.
 */
#include "code/interface/visualcontrols.h"

#include <array>
#include <cstring>
#include <string>

#include "tests/code/interface/dialog_fixture.h"

namespace {

using dialogtest::DialogTest;
using dialogtest::Seen;

// The dialog on the 640 x 400 view.
constexpr int32_t VX = 104, VY = 78, VW = 432, VH = 244;

using Settings = std::array<int, 4>;  // brightness, colour, contrast, tint

// The order has to match Settings and the four Set calls in the scripted test, with contrast
// before tint.
Settings Now()
{
    return {Options.Get_Brightness(), Options.Get_Color(), Options.Get_Contrast(), Options.Get_Tint()};
}

class VisualControlsTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // Copied before the loop overwrites the palette, so that TearDown can put it back.
        SavedUnadjusted.assign(UnadjustedPalette, UnadjustedPalette + 768);
        // The remainder keeps each byte within 0 to 63, the range of a six-bit palette: byte 10
        // becomes 70 % 64 = 6.
        for (int i = 0; i < 768; ++i) UnadjustedPalette[i] = uint8_t((i * 7) % 64);
    }
    void TearDown() override
    {
        std::memcpy(UnadjustedPalette, SavedUnadjusted.data(), 768);
        // The palette test sets this to 1, and the tests after it should start from 0.
        BoxTextureFrame = 0;
        DialogTest::TearDown();
    }
    std::vector<uint8_t> SavedUnadjusted;
};

TEST_F(VisualControlsTest, ScriptedVisitsMoveTheSettingsAndTheFocus)
{
    const std::string L = "press LEFT\n", R = "press RIGHT\n", U = "press UP\n", D = "press DOWN\n",
                      Enter = "press RETURN\n", Esc = "press ESC\n";
    // The focus starts on the brightness, so four downs pass colour, contrast and tint and land on
    // reset.
    const std::string to_reset = D + D + D + D;
    // No value in odd is 128, so a reset that misses a setting shows up.
    const Settings middle = {128, 128, 128, 128}, odd = {200, 60, 90, 30};
    struct Case {
        const char* Name;
        Settings Start;
        std::string Script;
        Settings End;
    };
    // One press moves a slider by 20, so 128 becomes 108 or 148; seven rights would give 268 but
    // end at 235. Where L follows the closing input, unchanged settings prove that the dialog had
    // already gone.
    const Case cases[] = {
        {"left pages the brightness down", middle, L + Esc, {108, 128, 128, 128}},
        {"down, then right pages the colour up", middle, D + R + Esc, {128, 148, 128, 128}},
        {"the sliders stop at 235", middle, D + R + R + R + R + R + R + R + Esc, {128, 235, 128, 128}},
        {"Enter on a slider does nothing", middle, Enter + L + Esc, {108, 128, 128, 128}},
        {"up from the brightness is reset", odd, U + Enter + Esc, middle},
        {"reset by its button", odd, Click(VX + 30 + 4, VY + 204 + 4) + Esc, middle},
        {"down from reset is the brightness", middle, to_reset + D + L + Esc, {108, 128, 128, 128}},
        {"right from reset is back", odd, to_reset + R + Enter + L, odd},
        {"up from back is the tint", middle, to_reset + R + U + L + Esc, {128, 128, 128, 108}},
        {"down from back is the brightness", middle, to_reset + R + D + L + Esc, {108, 128, 128, 128}},
        {"a right click outside closes", middle, Click(5, 5, "right") + L, middle},
        {"a left click on the dialog stays", middle, Click(VX + 10, VY + 100) + L + Esc, {108, 128, 128, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Input left unread by the case before would otherwise steer this dialog.
        Keyboard::Clear();
        Options.Set_Brightness(c.Start[0]);
        Options.Set_Color(c.Start[1]);
        Options.Set_Contrast(c.Start[2]);
        Options.Set_Tint(c.Start[3]);
        // Process returns once the dialog closes, so each script needs an Esc, an Enter on back or
        // a right click outside.
        Script(c.Script);
        VisualControlsDialog().Process();
        EXPECT_EQ(Now(), c.End);
        Keyboard::Clear();
    }
    EXPECT_FALSE(Dir.Exists("KORVANE.INI")) << "nothing is saved here";
}

TEST_F(VisualControlsTest, EachMoveShowsOnThePaletteAtOnce)
{
    BoxTextureFrame = 1;
    Options.Set();
    // A copy, because CurrentPalette itself changes while the dialog runs.
    const std::vector<uint8_t> before(CurrentPalette, CurrentPalette + 768);
    Script("press DOWN\npress DOWN\npress LEFT\npress ESC");
    VisualControlsDialog().Process();
    EXPECT_EQ(Options.Get_Contrast(), 108);
    uint8_t want[768];
    // Here the tint comes before the contrast, unlike in Settings.
    GameOptions::Apply_Picture_Settings(UnadjustedPalette, want, Options.Brightness, Options.Color, Options.Tint,
                                        Options.Contrast);
    EXPECT_EQ(std::memcmp(CurrentPalette, want, 768), 0);
    // Without this, a move that had no effect on the colours could still pass the comparison
    // above.
    EXPECT_NE(std::memcmp(CurrentPalette, before.data(), 768), 0);
}

TEST_F(VisualControlsTest, TheDialogIsDrawnByItsLayout)
{
    Watch_Redraw(2, "press ESC");
    VisualControlsDialog().Process();
    Snap_To_Page(Seen().Snapshot);
    Expect_Frame(VX, VY, VW, VH, "visual controls");
    // Reset from x + 15s; back ending 15s inside the right edge.
    EXPECT_EQ(Pixel(VX + 30 + 3, VY + 204), 14);
    EXPECT_EQ(Pixel(VX + VW - 30 - 4, VY + 204), 14);
    // The button's right edge lies at 104 + 432 - 30 = 506: x 502 is still in its colour 14, x 508
    // is past it.
    EXPECT_NE(Pixel(VX + VW - 30 + 2, VY + 204), 14);
    // Four slider bars 70s wide from x + 105s, 11s apart; the labels end left of them.
    for (int row = 0; row < 4; ++row) {
        const int32_t top = VY + 60 + 22 * row;
        EXPECT_NE(Pixel(VX + 210 + 2, top + 1), 12) << row;
        EXPECT_NE(Pixel(VX + 210 + 140 - 2, top + 1), 12) << row;
        EXPECT_GT(Count_Not(VX + 210 - 8 - 40, top, 40, 8, 12), 0) << row;
        // The label must leave a gap: with the bar starting at x 314, columns 307 to 311 hold
        // nothing but the background colour 12.
        EXPECT_EQ(Count_Not(VX + 210 - 7, top, 5, 8, 12), 0) << row;
    }
    Capture("visual-controls.png");
    Expect_Redrawn("visual controls");
}

}  // namespace
