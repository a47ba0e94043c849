/*
 * Keeps a one-line text field in step with a caller's buffer. A left press takes the focus;
 * keyboard events then go from Action to Handle_Key, which edits Buffer and Length in place and
 * marks the field for redrawing. Draw paints the background first and the text over it. Text
 * measurements follow the style last given to Print_Text, so each measuring step is preceded by a
 * call with null text that selects the field's style.
 */
#include "code/interface/editbox.h"

#include "code/interface/printer.h"
#include "library/video/font.h"

namespace {

bool Is_Letter(KeyCode c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool Is_Digit(KeyCode c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

EditBox::EditBox(int32_t id, char* buffer, int32_t size, uint16_t style, int32_t x, int32_t y, int32_t width,
                 int32_t height, uint8_t classes)
    : ControlGadget(id, x, y, width, height, INPUT_LEFT_PRESS, false), Style(style), Classes(classes)
{
    // Runs before the sizes are worked out, because a width of -1 is computed from Buffer, Length
    // and MaxLength. An empty buffer of size 11 gives MaxLength 10 and a width of eleven X glyphs
    // plus 2.
    EditBox::Assign_Text(buffer, size);
    Print_Text(nullptr, 0, 0, 0, 0, style);
    if (height == -1) Height = FontHeight + 2;
    if (width == -1) Width = Length ? Text_Width(Buffer) + 6 : Glyph_Width('X') * (MaxLength + 1) + 2;
}

void EditBox::Assign_Text(char* buffer, int32_t size)
{
    Buffer = buffer;
    // One byte is held back for the terminator. A null buffer or a size of 0 or less leaves Length
    // at 0 and writes nothing.
    MaxLength = size > 1 ? size - 1 : 0;
    Length = 0;
    if (buffer && size > 0) {
        while (Length < MaxLength && buffer[Length]) ++Length;
        buffer[Length] = '\0';
    }
    Mark_Dirty();
}

bool EditBox::Draw(bool forced)
{
    if (!ControlGadget::Draw(forced)) return false;
    const bool hidden = Hide_Mouse_Over(X, Y, X + Width - 1, Y + Height - 1);
    Draw_Background();
    Draw_Text(Buffer ? Buffer : "");
    Show_Mouse_After(hidden);
    return true;
}

void EditBox::Draw_Background()
{
    Draw_Frame_Box(X, Y, Width, Height, 10, true);
}

void EditBox::Draw_Text(const char* text)
{
    const bool focused = Is_Focused();
    Print_Text(nullptr, X, Y, Colour, 0, Style);
    const bool scheme = FontGrad6 && FontPtr == FontGrad6;
    const uint16_t style = uint16_t(scheme && focused ? Style | TPF_SELECTED_REMAP : Style);
    const int32_t colour = scheme ? Colour : focused ? 11 : 15;
    Print_Tabbed_Text(text, X + 1, Y + 1, colour, 0, style, Width - 2, nullptr, 0);
    Print_Text(nullptr, X, Y, colour, 0, style);
    const int32_t width = Text_Width(text);
    // The underscore shows only while the field has the focus, the buffer can take another
    // character and the underscore itself fits.
    if (focused && Length < MaxLength && width + Text_Width("_") < Width - 2) {
        Print_Text("_", X + width + 1, Y + 1, scheme ? Colour : 11, 0, style);
    }
}

bool EditBox::Action(uint32_t flags, KeyCode& key)
{
    if (Locked) return false;
    if (flags & INPUT_LEFT_PRESS) {
        Take_Focus();
        Mark_Dirty();
        // The press is spent on taking the focus, so the base class does not see it.
        flags &= ~INPUT_LEFT_PRESS;
    }
    if ((flags & INPUT_KEYBOARD) && Is_Focused()) {
        if (key == KN_ESC) {
            Drop_Focus();
            flags = 0;
        } else {
            KeyCode c = Keyboard::Key_To_Char(key);
            bool used = true;
            if ((key & KEY_VK_BIT) && Is_Digit(c)) {
                used = Handle_Key(c);
            } else if ((key & KEY_VK_BIT) || c < 32 || c > 127) {
                // Other virtual keys, such as the arrows, leave used true and are swallowed while
                // the field has the focus. Enter alone makes Handle_Key return false, which lets
                // the key and its keyboard flag reach the base class.
                if (key == KN_RETURN || key == KN_BACKSPACE) used = Handle_Key(key);
            } else {
                used = Handle_Key(c);
            }
            if (used) {
                key = 0;
                flags &= ~INPUT_KEYBOARD;
            } else {
                return ControlGadget::Action(flags, key);
            }
        }
    }
    return ControlGadget::Action(flags, key);
}

bool EditBox::Handle_Key(KeyCode c)
{
    if (c == 0) return true;
    if (c == KN_BACKSPACE) {
        if (Length) {
            Buffer[--Length] = '\0';
            Mark_Dirty();
        }
        return true;
    }
    if (c == KN_RETURN) {
        Drop_Focus();
        return false;
    }
    if (!Buffer) return true;
    Print_Text(nullptr, X, Y, Colour, 0, Style);
    const bool blank = c == ' ';
    const bool printable = c >= 33 && c <= 126;
    // A refused character still counts as used, so it goes no further. A space cannot come first;
    // later ones pass whatever Classes holds.
    if (Glyph_Width(c) + Text_Width(Buffer) >= Width - 2 || Length >= MaxLength || !(printable || blank) ||
        (blank && Length == 0)) {
        return true;
    }
    // Done before the class test and the store: with EDIT_LETTERS and EDIT_UPPER set, 'b' goes
    // into the buffer as 'B'.
    if ((Classes & EDIT_UPPER) && c >= 'a' && c <= 'z') c = KeyCode(c - 'a' + 'A');
    const bool allowed = ((Classes & EDIT_DIGITS) && Is_Digit(c)) || ((Classes & EDIT_LETTERS) && Is_Letter(c)) ||
                         ((Classes & EDIT_OTHER) && !Is_Letter(c) && !Is_Digit(c)) || blank;
    if (!allowed) return true;
    Buffer[Length++] = char(c);
    Buffer[Length] = '\0';
    Mark_Dirty();
    return true;
}
