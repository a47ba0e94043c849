/*
 * Drives one edit field at a time through the headless key queue and compares its text, its focus
 * and the key words it hands back. A field edits the caller's char array in place, so the checks
 * read that array directly. Type clicks the field, queues a script and steps until the queue is
 * empty; the other tests check how the constructor measures text and box, and what focus changes
 * on the page.
 */
#include "code/interface/editbox.h"

#include <cstring>
#include <string>
#include <vector>

#include "tests/code/interface/gadget_fixture.h"
#include "tools/font_writer.h"

namespace {

using gadgettest::GadgetTest;

class EditTest : public GadgetTest {
protected:
    // Every key word the steps hand back, after clicking the field first.
    std::vector<KeyCode> Type(EditBox& field, const char* script, bool click = true)
    {
        // The first step on a new list clears the focus, so it has to come before the click that
        // gives it.
        Step(field);
        if (click) {
            Step(field, "buttondown 101 101");
            Step(field, "buttonup 101 101");
        }
        EXPECT_TRUE(platform::Headless_Input(script)) << script;
        std::vector<KeyCode> keys;
        // A zero result is a word the field used up, so an empty list means that neither presses
        // nor releases got past it.
        while (Keyboard::Check()) {
            const KeyCode key = field.Input();
            if (key) keys.push_back(key);
        }
        return keys;
    }
};

TEST_F(EditTest, ClassesKeysAndLimits)
{
    int32_t height = 0;
    std::vector<FontGlyph> glyphs;
    Game_Font_Glyphs(1, height, glyphs);
    // The width limit is set from the font's own M: 3 * m + 3 pixels take three and refuse the
    // fourth, though the buffer has room for 19.
    const int32_t m = glyphs['M'].Width;
    struct Case {
        uint8_t Classes;
        int32_t Size;
        int32_t Width;
        const char* Start;
        const char* Script;
        const char* Text;
        std::vector<KeyCode> Keys;
        bool Focused;
    };
    // Size counts the terminator: 4 keeps abc of abcdef, and 1 leaves no room for a letter. The
    // first RETURN gives 0x8006, the field's id 6 with 0x8000 added, and drops the focus, so its
    // release and the whole second RETURN pass through.
    const Case cases[] = {
        {EDIT_LETTERS | EDIT_UPPER, 20, 200, "", "type ab1!c", "ABC", {}, true},
        {EDIT_DIGITS, 20, 200, "", "type  1 2a", "1 2", {}, true},  // no leading blank; letters refused
        {EDIT_LETTERS | EDIT_DIGITS | EDIT_OTHER, 4, 200, "", "type abcdef", "abc", {}, true},
        {EDIT_LETTERS, 20, 3 * m + 3, "", "type MMMMM", "MMM", {}, true},  // no wider than the field
        {EDIT_LETTERS, 20, 200, "", "press BACK", "", {}, true},
        {EDIT_LETTERS, 20, 200, "ab", "press BACK\npress BACK\npress BACK", "", {}, true},
        {EDIT_LETTERS, 20, 200, "ab", "press RETURN\npress RETURN", "ab", {0x8006, 0x180D, 0x100D, 0x180D}, false},
        {EDIT_LETTERS, 20, 200, "ab", "press ESC", "ab", {0x101B, 0x181B}, false},
        {EDIT_DIGITS, 20, 200, "", "press NUM5\npress F1", "5", {}, true},  // keypad digits type; F1 is swallowed
        {EDIT_LETTERS, 1, 200, "", "type a", "", {}, true},
        {EDIT_LETTERS, 0, 200, "", "type a", "", {}, true},
    };
    for (const Case& c : cases) {
        char buffer[32] = {};
        std::strcpy(buffer, c.Start);
        EditBox field(6, buffer, c.Size, 0x01, 100, 100, c.Width, -1, c.Classes);
        const std::vector<KeyCode> keys = Type(field, c.Script);
        EXPECT_STREQ(buffer, c.Text) << c.Script;
        EXPECT_EQ(keys, c.Keys) << c.Script;
        EXPECT_EQ(field.Is_Focused(), c.Focused) << c.Script;
        EXPECT_LE(field.Length, field.MaxLength);
    }
}

TEST_F(EditTest, StartingTextIsCountedInsideTheBuffer)
{
    char unterminated[4] = {'a', 'b', 'c', 'd'};
    // The constructor writes to the buffer: of four unterminated bytes it keeps abc and overwrites
    // the d.
    EditBox field(6, unterminated, 4, 0x01, 100, 100, -1, -1, EDIT_LETTERS);
    EXPECT_EQ(field.Length, 3);
    EXPECT_EQ(unterminated[3], '\0');
    EXPECT_EQ(field.Height, 6 + 2);
    char empty[9] = "";
    int32_t height = 0;
    std::vector<FontGlyph> glyphs;
    Game_Font_Glyphs(1, height, glyphs);
    EditBox wide(6, empty, 9, 0x01, 0, 0, -1, -1, EDIT_LETTERS);
    EXPECT_EQ(wide.Width, glyphs['X'].Width * 9 + 2);
}

TEST_F(EditTest, ALockedFieldTakesNothing)
{
    char buffer[8] = "";
    EditBox field(6, buffer, 8, 0x01, 100, 100, 100, -1, EDIT_LETTERS);
    field.Locked = 1;
    // Without focus each letter comes back as a press and a release, the release having 0x0800
    // added: 0x61, then 0x0861.
    EXPECT_EQ(Type(field, "type ab"), (std::vector<KeyCode>{'a', 0x0861, 'b', 0x0862}));
    EXPECT_FALSE(field.Is_Focused());
    EXPECT_STREQ(buffer, "");
}

TEST_F(EditTest, TheFocusedFieldShowsItsCursor)
{
    char buffer[8] = "M";
    EditBox field(6, buffer, 8, 0x01, 100, 100, 100, -1, EDIT_LETTERS);
    field.Draw(true);
    EXPECT_EQ(Count_Of(100, 100, 100, 8, 11), 0);
    EXPECT_GT(Count_Of(100, 100, 100, 8, 15), 0);
    field.Take_Focus();
    field.Draw(true);
    EXPECT_EQ(Count_Of(100, 100, 100, 8, 15), 0);
    int32_t height = 0;
    std::vector<FontGlyph> glyphs;
    Game_Font_Glyphs(1, height, glyphs);
    // Counting starts past the M, so the letter's own pixels cannot satisfy this.
    EXPECT_GT(Count_Of(101 + glyphs['M'].Width, 100, 20, 8, 11), 0);  // the "_" after the text
}

}  // namespace
