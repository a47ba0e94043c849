/*
 * Draws dialog controls and turns mouse input on them into key codes: buttons with shape or text
 * faces, a check box, a text label and an eight-way dial. Input enters through Action, where
 * ControlGadget informs a peer and replaces the key with one built from Id. ToggleButton keeps the
 * pressed and on bits in ButtonState and marks itself dirty when the look changes; the button
 * faces are picked from those bits. Each Draw first asks its base class whether painting is due,
 * and the controls that report keys hide the mouse while they paint.
 */
#include "code/interface/button.h"

#include "code/interface/printer.h"
#include "code/shell/shapes.h"
#include "library/misc.h"
#include "library/video/drawbuff.h"
#include "library/video/font.h"
#include "library/video/shape.h"

ControlGadget::ControlGadget(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t mask,
                             bool sticky)
    : Gadget(x, y, width, height, mask, sticky), Id(id)
{
}

// The peer is drawn unforced even when this control is forced. The result is Gadget's own answer,
// which derived classes test before painting.
bool ControlGadget::Draw(bool forced)
{
    if (Peer) Peer->Draw(false);
    return Gadget::Draw(forced);
}

bool ControlGadget::Action(uint32_t flags, KeyCode& key)
{
    // The peer is told first, while key still holds the incoming value.
    if (Peer) Peer->Peer_Notify(flags, key, *this);
    // Without flags the key passes through untouched. With flags, an Id of 0 gives key 0, so the
    // input is consumed and no code is reported.
    if (flags) key = Id ? KeyCode(Id | KN_BUTTON) : 0;
    return Gadget::Action(flags, key);
}

ToggleButton::ToggleButton(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height)
    : ControlGadget(id, x, y, width, height, INPUT_LEFT_PRESS | INPUT_LEFT_RELEASE, true)
{
}

// A press only changes the look; the key code and the toggle wait for a release with the button
// still pressed.
bool ToggleButton::Action(uint32_t flags, KeyCode& key)
{
    // The unsigned subtraction tests both edges at once: with X 100 and Width 50, mouse 149 gives
    // 49 and is inside, while 99 wraps to a huge value and is outside.
    if (!flags) {
        // While held, the pressed look follows the mouse.
        const bool inside =
            uint32_t(GadgetMouseX - X) < uint32_t(Width) && uint32_t(GadgetMouseY - Y) < uint32_t(Height);
        if (inside != ((ButtonState & BUTTON_PRESSED) != 0)) {
            ButtonState ^= BUTTON_PRESSED;
            Mark_Dirty();
        }
    }
    // Must see the flags before the press or release bit is stripped below.
    Capture_Process(flags);
    if (flags & INPUT_LEFT_PRESS) {
        ButtonState |= BUTTON_PRESSED;
        Mark_Dirty();
        // With the press bit removed, a plain press reaches the peer with no flags and makes no
        // key code; key is then zeroed so nobody else acts on it.
        ControlGadget::Action(flags & ~INPUT_LEFT_PRESS, key);
        key = 0;
        return true;
    }
    if (flags & INPUT_LEFT_RELEASE) {
        if (ButtonState & BUTTON_PRESSED) {
            if (ButtonState & BUTTON_TOGGLE) ButtonState ^= BUTTON_ON;
            ButtonState &= ~BUTTON_PRESSED;
        } else {
            // Released off the button: without this bit ControlGadget does not report the click.
            flags &= ~INPUT_LEFT_RELEASE;
        }
    }
    return ControlGadget::Action(flags, key);
}

void ToggleButton::Switch_On()
{
    ButtonState |= BUTTON_ON;
    Mark_Dirty();
}

void ToggleButton::Switch_Off()
{
    ButtonState &= ~BUTTON_ON;
    Mark_Dirty();
}

ShapeButton::ShapeButton(int32_t id, const void* shape, int32_t x, int32_t y) : ToggleButton(id, x, y, 0, 0)
{
    ShapeButton::Set_Shape(shape);
}

// Keeps the pointer, so the shape data must outlive its use here. A null shape leaves the size as
// it was and stops Draw from painting.
void ShapeButton::Set_Shape(const void* shape)
{
    Shape = shape;
    if (!shape) return;
    Width = Get_Shape_File_Width(shape);
    Height = Get_Shape_File_Height(shape);
}

bool ShapeButton::Draw(bool forced)
{
    if (!ControlGadget::Draw(forced) || !Shape) return false;
    const bool hidden = Hide_Mouse_Over(X, Y, X + Width - 1, Y + Height - 1);
    int32_t frame = 0;
    if (State & GADGET_DISABLED) {
        frame = 2;
    } else if (Options & 0x01) {
        // This option makes the face follow the on state instead of the press; frame 2 for
        // disabled outranks both.
        frame = (ButtonState & BUTTON_ON) ? 1 : 0;
    } else {
        frame = (ButtonState & BUTTON_PRESSED) ? 1 : 0;
    }
    Draw_Shape(Shape, frame, X, Y, 0, 0, nullptr, nullptr);
    Show_Mouse_After(hidden);
    return true;
}

TextButton::TextButton(int32_t id, int number, uint16_t style, int32_t x, int32_t y, int32_t width, int32_t height,
                       bool border)
    : ToggleButton(id, x, y, width, height), Options(border ? 0x01 : 0), Style(style)
{
    // The caption has to be set before Fit, which measures it when a size is -1.
    TextButton::Assign_Text(number, false);
    Fit(width, height);
}

TextButton::TextButton(int32_t id, const char* text, uint16_t style, int32_t x, int32_t y, int32_t width,
                       int32_t height, bool border)
    : ToggleButton(id, x, y, width, height), Options(border ? 0x01 : 0), Style(style)
{
    TextButton::Assign_Text(text, false);
    Fit(width, height);
}

void TextButton::Fit(int32_t width, int32_t height)
{
    if (width != -1 && height != -1) return;
    // Printing no text puts the style's font in force before the measuring below. A caption 42
    // pixels wide then gives a Width of 50.
    Print_Text(nullptr, 0, 0, 0, 0, Style);
    if (width == -1) Width = Text_Width(Caption) + 8;
    if (height == -1) Height = FontHeight + FontYSpacing + 2;
}

// Stores the pointer without copying, so the text must stay alive. Resizing refits both sides,
// even ones given as fixed sizes.
void TextButton::Assign_Text(const char* text, bool resize)
{
    Caption = text;
    Mark_Dirty();
    if (resize && text) Fit(-1, -1);
}

void TextButton::Assign_Text(int number, bool resize)
{
    // Number 0 means no text: the present caption stays and nothing is redrawn.
    if (number == 0) return;
    TextButton::Assign_Text(Text_String(number), resize);
}

bool TextButton::Draw(bool forced)
{
    if (!ControlGadget::Draw(forced)) return false;
    const bool hidden = Hide_Mouse_Over(X, Y, X + Width, Y + Height);
    Draw_Background();
    Draw_Caption(Caption);
    Show_Mouse_After(hidden);
    return true;
}

void TextButton::Draw_Background()
{
    if ((Options & 0x01) && LogicPage) {
        LogicPage->Draw_Rect(int16_t(X - 1), int16_t(Y - 1), int16_t(X + Width + 2), int16_t(Y + Height + 2), 12);
    }
    const bool disabled = State & GADGET_DISABLED;
    const bool pressed = ButtonState & BUTTON_PRESSED;
    int32_t box = 0;
    // These style bits choose between two sets of boxes; in either set disabled wins over pressed.
    if (Style & 0x0006) {
        box = disabled ? 9 : pressed ? 6 : 7;
    } else {
        box = disabled ? 4 : pressed ? 0 : 1;
    }
    Draw_Frame_Box(X, Y, Width, Height, box, true);
}

// The caption is text, never a format: captions come from the language file.
void TextButton::Draw_Caption(const char* text)
{
    if (!text) return;
    const bool disabled = State & GADGET_DISABLED;
    const bool pressed = ButtonState & BUTTON_PRESSED;
    const bool on = ButtonState & BUTTON_ON;
    uint16_t style = uint16_t(Style | TPF_CENTER);
    int32_t colour = 0;
    // In this style the state shows through the style bits, with pressed and on alike. In the
    // other it shows through the colour, where on overrides even disabled.
    if (Style & 0x0006) {
        colour = 3;
        if (!disabled) style |= (pressed || on) ? 0x6000 : 0x5000;
    } else {
        colour = disabled ? 14 : pressed ? ((Style & 0x0010) ? 13 : 14) : 15;
        if (on) colour = 8;
    }
    Print_Format("%s", X + Width / 2 - 1, Y + 1, colour, 0, style, text);
}

bool CheckBox::Draw(bool forced)
{
    if (!ControlGadget::Draw(forced)) return false;
    const bool hidden = Hide_Mouse_Over(X, Y, X + Width - 1, Y + Height - 1);
    Draw_Frame_Box(X, Y, Width, Height, 6, true);
    Fill_Dialog_Rect(X + 1, Y + 1, X + Width - 2, Y + Height - 2, 13);
    // The lines need a locked page; if the lock fails, the empty box is still shown.
    if ((ButtonState & BUTTON_ON) && LogicPage && LogicPage->Lock()) {
        LogicPage->Draw_Line(X + 1, Y + 1, X + Width - 2, Y + Height - 2, 12);
        LogicPage->Draw_Line(X + Width - 2, Y + 1, X + 1, Y + Height - 2, 12);
        LogicPage->Unlock();
    }
    Show_Mouse_After(hidden);
    return true;
}

// An input mask of 0 means the label asks for no mouse events. The text is kept by pointer.
TextLabel::TextLabel(const char* text, int32_t x, int32_t y, int32_t colour, uint16_t style)
    : Gadget(x, y, 1, 1, 0, false), Style(style), Text(text), Colour(colour)
{
}

bool TextLabel::Draw(bool forced)
{
    if (!Gadget::Draw(forced)) return false;
    if (ClipWidth == -1) {
        // A null text becomes an empty one, since %s must not be given null.
        Print_Format("%s", X, Y, Colour, 0, Style, Text ? Text : "");
    } else {
        Print_Tabbed_Text(Text, X, Y, Colour, 0, Style, ClipWidth, nullptr, 0);
    }
    return true;
}

DirectionDial::DirectionDial(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height, uint8_t direction)
    : ControlGadget(id, x, y, width, height, INPUT_LEFT_PRESS | INPUT_LEFT_HELD | INPUT_LEFT_RELEASE, true),
      CentreX(x + width / 2),
      CentreY(y + height / 2),
      Direction(direction)
{
    // Adding half a sector rounds to the nearest of eight. Direction 239 gives 255/32 = 7, while
    // 240 gives 8, which the remainder brings back to 0, up.
    Sector = LastSector = ((direction + 16) / 32) % 8;
    // Clockwise from up; the diagonals a little in, so that all eight lie on a circle.
    static const int32_t Steps[8][2] = {{0, -10}, {7, -7}, {10, 0}, {7, 7}, {0, 10}, {-7, 7}, {-10, 0}, {-7, -7}};
    // Steps are tenths of the radius. A 60 by 40 dial has radius 17, so its upper right point lies
    // 11 right of and 11 above the centre.
    const int32_t radius = (width < height ? width : height) / 2 - 3;
    for (int i = 0; i < 8; ++i) {
        Points[i][0] = CentreX + Steps[i][0] * radius / 10;
        Points[i][1] = CentreY + Steps[i][1] * radius / 10;
    }
}

bool DirectionDial::Action(uint32_t flags, KeyCode& key)
{
    if (flags & (INPUT_LEFT_PRESS | INPUT_LEFT_HELD)) {
        Direction = Facing8_Between_Points(CentreX, CentreY, GadgetMouseX, GadgetMouseY);
        Sector = ((Direction + 16) / 32) % 8;
        // Only a change of sector reports the dial's key code; moving within one sector updates
        // Direction but the input is swallowed below with key 0.
        if (Sector != LastSector) {
            LastSector = Sector;
            return ControlGadget::Action(flags, key);
        }
    }
    Capture_Process(flags);
    if (flags) key = 0;
    return flags != 0;
}

bool DirectionDial::Draw(bool forced)
{
    if (!ControlGadget::Draw(forced)) return false;
    const bool hidden = Hide_Mouse_Over(X, Y, X + Width - 1, Y + Height - 1);
    Draw_Frame_Box(X, Y, Width, Height, 6, true);
    // The offset of 1 centres each 3 by 3 marker on its point, where the hand's line ends.
    for (const auto& point : Points) Draw_Frame_Box(point[0] - 1, point[1] - 1, 3, 3, 7, true);
    if (LogicPage && LogicPage->Lock()) {
        LogicPage->Draw_Line(CentreX, CentreY, Points[Sector][0], Points[Sector][1], 15);
        LogicPage->Unlock();
    }
    Show_Mouse_After(hidden);
    return true;
}
