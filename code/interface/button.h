// The controls: gadgets with an identifier that they report when they act,
// and a peer that hears of their actions; the push buttons drawn from a
// shape, from a caption or as a check box; the static text label; and the
// eight-way direction dial.
#pragma once

#include <cstdint>

#include "code/interface/gadget.h"

class ControlGadget : public Gadget {
public:
    ControlGadget(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t mask, bool sticky = false);
    ControlGadget() = default;

    int32_t Get_Id() const override { return Id; }
    bool Draw(bool forced) override;
    bool Action(uint32_t flags, KeyCode& key) override;
    // Told of this control's actions, and drawn before it.
    virtual void Set_Peer(Gadget* peer) { Peer = peer; }

    int32_t Id = 0;
    Gadget* Peer = nullptr;
};

// ToggleButton state bits.
enum : uint32_t {
    BUTTON_PRESSED = 0x01,  // went down on the button, and the mouse is over it
    BUTTON_ON = 0x02,
    BUTTON_TOGGLE = 0x04,  // the on bit flips at each click
};

class ToggleButton : public ControlGadget {
public:
    ToggleButton(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height);
    ToggleButton() = default;

    bool Action(uint32_t flags, KeyCode& key) override;
    virtual void Switch_On();
    virtual void Switch_Off();

    uint32_t ButtonState = 0;
};

class ShapeButton : public ToggleButton {
public:
    ShapeButton(int32_t id, const void* shape, int32_t x, int32_t y);
    ShapeButton() : ToggleButton(0, 0, 0, 0, 0) {}

    bool Draw(bool forced) override;
    // Also takes the frame size as the button's.
    virtual void Set_Shape(const void* shape);

    uint32_t Options = 0;  // 0x01: frame 1 shows the on state, not the pressed one
    const void* Shape = nullptr;
};

class TextButton : public ToggleButton {
public:
    // A width or height of -1 fits the caption in the style's font.
    TextButton(int32_t id, int number, uint16_t style, int32_t x, int32_t y, int32_t width = -1, int32_t height = -1,
               bool border = false);
    TextButton(int32_t id, const char* text, uint16_t style, int32_t x, int32_t y, int32_t width = -1,
               int32_t height = -1, bool border = false);
    TextButton() { Style = 2; }

    bool Draw(bool forced) override;
    virtual void Assign_Text(const char* text, bool resize = false);
    virtual void Assign_Text(int number, bool resize = false);
    virtual void Set_Style(uint16_t style) { Style = style; }
    virtual void Draw_Background();
    virtual void Draw_Caption(const char* text);

    uint32_t Options = 0;  // 0x01: an outline around the button
    const char* Caption = nullptr;
    uint16_t Style = 0;

private:
    void Fit(int32_t width, int32_t height);
};

class CheckBox : public ToggleButton {
public:
    CheckBox(int32_t id, int32_t x, int32_t y) : ToggleButton(id, x, y, 7, 7) {}

    bool Draw(bool forced) override;
};

class TextLabel : public Gadget {
public:
    TextLabel(const char* text, int32_t x, int32_t y, int32_t colour, uint16_t style);

    bool Draw(bool forced) override;
    virtual void Assign_Text(const char* text) { Text = text; }

    int32_t TimeOut = 0;
    uint16_t Style = 0;
    const char* Text = nullptr;
    int32_t Colour = 0;
    int32_t ClipWidth = -1;
    uint8_t PartMask = 0;
    uint16_t MessageId = 0;
};

class DirectionDial : public ControlGadget {
public:
    DirectionDial(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height, uint8_t direction = 0);

    bool Draw(bool forced) override;
    bool Action(uint32_t flags, KeyCode& key) override;
    uint8_t Get_Direction() const { return Direction; }

    int32_t CentreX = 0;
    int32_t CentreY = 0;
    uint8_t Direction = 0;
    int32_t Sector = 0;
    int32_t LastSector = 0;
    int32_t Points[8][2] = {};
};
