/*
 * Scripted mouse events go through Step one pass at a time, and each test compares the returned
 * key and the button's state bits with what that pass should give. An identifier comes back with
 * 0x8000 added, so button 5 reports 0x8005. The drawing tests paint a control on VisiblePage and
 * read single pixels or colour counts back. StickyGadget and the page are shared by the whole
 * program, so tests check or clear them between cases.
 */
#include "code/interface/button.h"

#include <string>
#include <vector>

#include "code/shell/shapes.h"
#include "tests/code/interface/gadget_fixture.h"
#include "tools/font_writer.h"

namespace {

using gadgettest::GadgetTest;

using ButtonTest = GadgetTest;

// Width of a text in game font 6 with an outline style (one pixel less a glyph).
int32_t Outlined_Font6_Width(const std::string& text)
{
    int32_t height = 0;
    std::vector<FontGlyph> glyphs;
    Game_Font_Glyphs(6, height, glyphs);
    int32_t width = 0;
    // The unsigned type matters: a plain char may be signed, and an accented letter would then
    // index before the start of the array.
    for (unsigned char c : text) width += glyphs[c].Width - 1;
    return width;
}

TEST_F(ButtonTest, PressDragAndRelease)
{
    // Key and Pressed are what must hold after the step has run; only Script is input.
    struct Event {
        const char* Script;  // null: a step with no key word
        KeyCode Key;
        bool Pressed;
    };
    const std::vector<std::vector<Event>> cases = {
        // Press, drag out, release outside: no identifier.
        {{"buttondown 15 15", 0, true},
         {"move 100 100", 0, false},
         {nullptr, 0, false},
         {"buttonup 100 100", 0x1801, false}},
        // Out and back in: the release reports.
        {{"buttondown 15 15", 0, true},
         {"move 100 100", 0, false},
         {"move 12 12", 0, true},
         {"buttonup 12 12", 0x8005, false}},
        // A plain click.
        {{"buttondown 10 10", 0, true}, {"buttonup 10 10", 0x8005, false}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        // A new button for each case covers x 10 to 29 and y 10 to 19, so 15 15, 12 12 and 10 10
        // hit it and 100 100 misses.
        ToggleButton button(5, 10, 10, 20, 10);
        Step(button);
        for (const Event& event : cases[i]) {
            const KeyCode key = Step(button, event.Script);
            EXPECT_EQ(key, event.Key) << "case " << i << " " << (event.Script ? event.Script : "held");
            EXPECT_EQ((button.ButtonState & BUTTON_PRESSED) != 0, event.Pressed) << "case " << i;
        }
        // The button is destroyed at the end of this iteration, so a pointer to it left here would
        // dangle into the next case.
        EXPECT_EQ(StickyGadget, nullptr);
    }
}

TEST_F(ButtonTest, TogglesAndIdentifierZero)
{
    ToggleButton toggle(3, 0, 0, 10, 10), plain(4, 20, 0, 10, 10), silent(0, 40, 0, 10, 10);
    toggle.ButtonState |= BUTTON_TOGGLE;
    // Chained to the toggle, all three buttons are served by Step(toggle); clicks at x 5, 25 and
    // 45 land on one each.
    plain.Append_To(toggle);
    silent.Append_To(toggle);
    Step(toggle);
    for (int click = 1; click <= 2; ++click) {
        Step(toggle, "buttondown 5 5");
        EXPECT_EQ(Step(toggle, "buttonup 5 5"), 0x8003);
        // The first click sets BUTTON_ON and the second clears it, while the identifier is
        // reported both times.
        EXPECT_EQ((toggle.ButtonState & BUTTON_ON) != 0, click == 1);
        Step(toggle, "buttondown 25 5");
        EXPECT_EQ(Step(toggle, "buttonup 25 5"), 0x8004);
        EXPECT_EQ(plain.ButtonState & BUTTON_ON, 0u);
    }
    // With identifier 0 a full click returns plain 0, not 0x8000.
    Step(toggle, "buttondown 45 5");
    EXPECT_EQ(Step(toggle, "buttonup 45 5"), 0);
}

TEST_F(ButtonTest, TextButtonFitsItsCaption)
{
    TextButton button(1, 18, 0x16, 100, 100);
    EXPECT_STREQ(button.Caption, "Oui");
    EXPECT_EQ(button.Width, Outlined_Font6_Width("Oui") + 8);
    EXPECT_EQ(button.Height, 8 - 2 + 2);  // font height, the outline's line spacing, 2
    TextButton fixed(1, "Oui", 0x16, 0, 0, 50, 20);
    EXPECT_EQ(fixed.Width, 50);
    // Passing true refits the button, so the fixed width of 50 gives way to the caption's width
    // plus 8.
    fixed.Assign_Text("Annuler", true);
    EXPECT_EQ(fixed.Width, Outlined_Font6_Width("Annuler") + 8);
    fixed.Assign_Text(0, true);  // no text number: nothing changes
    EXPECT_STREQ(fixed.Caption, "Annuler");
}

TEST_F(ButtonTest, BackgroundAndCaptionByState)
{
    enum { Normal, Pressed, Disabled, On };
    struct Case {
        uint16_t Style;
        int State;
        int32_t TopEdge;  // colour of the top edge
        int32_t Fill;     // interior colour; -1 the texture
        int32_t Caption;  // a colour the caption shows
    };
    const Case cases[] = {
        {0x11, Normal, 15, 14, 15},      {0x11, Pressed, 13, 14, 13},  {0x11, Disabled, 15, 13, 14},
        {0x11, On, 15, 14, 8},           {0x4016, Normal, 14, -1, 41}, {0x4016, Pressed, 12, -1, 4},
        {0x4016, Disabled, 14, 13, 159}, {0x4016, On, 14, -1, 4},
    };
    for (const Case& c : cases) {
        // Without this, pixels of the previous case could satisfy the colour count below.
        VisiblePage.Clear(0);
        TextButton button(1, "MMMM", c.Style, 100, 100, 60, 14);
        if (c.State == Pressed) button.ButtonState |= BUTTON_PRESSED;
        if (c.State == Disabled) button.Disable();
        if (c.State == On) button.Switch_On();
        button.Draw(true);
        const std::string label = std::to_string(c.Style) + " state " + std::to_string(c.State);
        EXPECT_EQ(Pixel(110, 100), c.TopEdge) << label;
        // This point lies one pixel in from the left edge and two rows above the bottom one, clear
        // of the centred caption.
        const int32_t fill = Pixel(101, 111);
        if (c.Fill < 0) {
            EXPECT_EQ(Gadget_Art_Frame(uint8_t(fill)), 0) << label;
        } else {
            EXPECT_EQ(fill, c.Fill) << label;
        }
        EXPECT_GT(Count_Of(100, 100, 60, 14, c.Caption), 0) << label;
    }
}

TEST_F(ButtonTest, ACaptionIsTextNotAFormat)
{
    // Taken as a printf format, %s and %n would reach for arguments that were never passed.
    const char* caption = "100% %s%n";
    TextButton button(1, caption, 0x11, 100, 100, 120, 14);
    button.Draw(true);
    std::vector<int32_t> drawn;
    for (int y = 100; y < 114; ++y)
        for (int x = 100; x < 220; ++x) drawn.push_back(Pixel(x, y));
    // The reference picture starts from an empty page, so it cannot inherit the button's pixels;
    // the text is centred on 100 + 60, less one pixel.
    VisiblePage.Clear(0);
    Draw_Frame_Box(100, 100, 120, 14, 1, true);
    Print_Text(caption, 100 + 60 - 1, 101, 15, 0, 0x111);
    std::vector<int32_t> expected;
    for (int y = 100; y < 114; ++y)
        for (int x = 100; x < 220; ++x) expected.push_back(Pixel(x, y));
    EXPECT_EQ(drawn, expected);

    VisiblePage.Clear(0);
    TextLabel label(caption, 10, 10, 15, 0x01);
    label.Draw(true);
    EXPECT_GT(Count_Of(10, 10, 60, 8, 15), 0);
}

TEST_F(ButtonTest, ShapeButtonFramesAndCheckBoxCross)
{
    ShapeButton button(2, Fetch_Shape("BTN-UP.SHP"), 50, 50);
    EXPECT_EQ(button.Width, 16);
    EXPECT_EQ(button.Height, 16);
    struct Case {
        uint32_t Options, ButtonState;
        bool Disabled;
        int32_t Frame;
    };
    // With Options 0 the frame follows BUTTON_PRESSED, with Options 1 it follows BUTTON_ON and
    // ignores the press, and a disabled button shows frame 2 in both modes.
    const Case cases[] = {
        {0, 0, false, 0},         {0, BUTTON_PRESSED, false, 1}, {0, BUTTON_ON, false, 0},
        {1, BUTTON_ON, false, 1}, {1, BUTTON_PRESSED, false, 0}, {0, BUTTON_PRESSED, true, 2},
        {1, BUTTON_ON, true, 2},
    };
    for (const Case& c : cases) {
        button.Options = c.Options;
        button.ButtonState = c.ButtonState;
        // One button serves all the cases, so each sets both directions explicitly and does not
        // depend on the order of the table.
        if (c.Disabled) {
            button.Disable();
        } else {
            button.Enable();
        }
        button.Draw(true);
        EXPECT_EQ(Gadget_Art_Frame(uint8_t(Pixel(55, 55))), c.Frame) << c.Options << " " << c.ButtonState;
    }

    CheckBox box(3, 200, 200);
    box.Draw(true);
    EXPECT_EQ(Pixel(203, 203), 13);
    EXPECT_EQ(Count_Of(201, 201, 5, 5, 12), 0);
    box.Switch_On();
    // Draw(false) must be enough here: switching the box on has to bring the cross out by itself.
    box.Draw(false);
    EXPECT_EQ(Pixel(201, 201), 12);
    EXPECT_EQ(Pixel(205, 201), 12);
    EXPECT_EQ(Pixel(203, 203), 12);
    EXPECT_EQ(Pixel(202, 201), 13);
}

TEST_F(ButtonTest, DirectionDialReportsNewSectorsOnly)
{
    // The centre is at 120 120, and sectors count clockwise from up: right is 2, and 90 150,
    // thirty pixels left and thirty down, is 5. Both moves lie outside the 40 by 40 square, so the
    // dial keeps following the mouse there once pressed.
    DirectionDial dial(9, 100, 100, 40, 40);
    Step(dial);
    EXPECT_EQ(Step(dial, "buttondown 120 105"), 0);  // up: the sector it shows already
    EXPECT_EQ(Step(dial, "move 150 120"), 0x8009);   // right
    EXPECT_EQ(dial.Sector, 2);
    EXPECT_EQ(Step(dial, "move 151 121"), 0);
    EXPECT_EQ(Step(dial, "move 90 150"), 0x8009);  // down left
    EXPECT_EQ(dial.Sector, 5);
    // Unlike a toggle button, the dial reports on a change of sector and stays silent on release.
    EXPECT_EQ(Step(dial, "buttonup 90 150"), 0);
    EXPECT_EQ(StickyGadget, nullptr);
}

}  // namespace
