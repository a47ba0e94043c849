// The base of every on-screen control and the chain that a dialog or the
// map screen keeps them in. One input step on a chain's first gadget reads
// one key word, offers it to the sticky gadget, the focused one or the
// chain in order, draws what asks for it and answers the key word, which an
// acting control replaces with its identifier | 0x8000.
#pragma once

#include <cstdint>

#include "library/keyboard.h"
#include "library/list.h"

// InputFlags: what the current event is.
enum InputFlag : uint32_t {
    INPUT_LEFT_PRESS = 0x0001,
    INPUT_LEFT_HELD = 0x0002,
    INPUT_LEFT_RELEASE = 0x0004,
    INPUT_LEFT_UP = 0x0008,
    INPUT_RIGHT_PRESS = 0x0010,
    INPUT_RIGHT_HELD = 0x0020,
    INPUT_RIGHT_RELEASE = 0x0040,
    INPUT_RIGHT_UP = 0x0080,
    INPUT_KEYBOARD = 0x0100,
};

// Gadget state bits.
enum : uint32_t {
    GADGET_REDRAW = 0x01,
    GADGET_STICKY = 0x02,  // captures the mouse from a left press to the next left release
    GADGET_DISABLED = 0x04,
};

// The key words the gadgets compare.
enum : KeyCode {
    KN_LMOUSE = 0x1001,
    KN_RMOUSE = 0x1002,
    KN_LMOUSE_UP = 0x1801,
    KN_RMOUSE_UP = 0x1802,
    KN_BACKSPACE = 0x1008,
    KN_RETURN = 0x100D,
    KN_ESC = 0x101B,
    KN_LEFT = 0x1025,
    KN_UP = 0x1026,
    KN_RIGHT = 0x1027,
    KN_DOWN = 0x1028,
    KN_BUTTON = 0x8000,  // or'ed into an acting control's identifier
};

class ControlGadget;

class Gadget : public LinkNode {
public:
    Gadget(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t mask, bool sticky = false);
    Gadget() = default;
    ~Gadget() override;
    Gadget(const Gadget&) = delete;
    Gadget& operator=(const Gadget&) = delete;

    Gadget* Next_Node() const override { return static_cast<Gadget*>(NextNode); }
    Gadget* Prev_Node() const override { return static_cast<Gadget*>(PrevNode); }
    Gadget* Unlink() override;

    virtual KeyCode Input();
    virtual void Paint_Chain(bool forced);
    virtual void Destroy_Chain();
    virtual Gadget* Find_Id(int32_t id) const;
    virtual void Mark_Chain_Dirty();
    virtual void Disable();
    virtual void Enable();
    virtual int32_t Get_Id() const { return 0; }
    virtual void Mark_Dirty() { State |= GADGET_REDRAW; }
    virtual void Peer_Notify(uint32_t, KeyCode&, ControlGadget&) {}
    virtual void Take_Focus();
    virtual void Drop_Focus();
    virtual bool Is_Focused() const;
    virtual bool Chain_Dirty() const;
    virtual bool Draw(bool forced);
    virtual void Capture_Process(uint32_t flags);
    virtual bool Action(uint32_t flags, KeyCode& key);
    virtual bool Hit_Test(KeyCode& key, uint32_t flags, int32_t mouse_x, int32_t mouse_y);

    int32_t X = 0;
    int32_t Y = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    uint32_t State = 0;
    uint32_t Mask = 0;
};

// Hides the cursor over the rectangle while the drawing page is the visible
// one; answers whether it did, for Show_Mouse_After.
bool Hide_Mouse_Over(int32_t left, int32_t top, int32_t right, int32_t bottom);
void Show_Mouse_After(bool hidden);

extern Gadget* LastInputList;
extern Gadget* StickyGadget;
extern Gadget* FocusedGadget;
// Where the mouse was for the event the current input step handles: the
// position queued with a button word, else the cursor's.
extern int32_t GadgetMouseX;
extern int32_t GadgetMouseY;
