/*
 * Runs the input and redraw cycle for a chain of gadgets. Input reads one key, turns it into event
 * flags and hands both to Hit_Test, which filters them by Mask and rectangle before calling
 * Action; Action then requests a redraw and updates the mouse capture. Three globals carry state
 * from one step to the next: the chain last served, the gadget capturing the mouse and the gadget
 * with the focus. Input belongs on the chain's first gadget, since the walk only goes forward.
 */
#include "code/interface/gadget.h"

#include "library/video/drawbuff.h"
#include "library/video/mouse.h"
#include "platform/window.h"

Gadget* LastInputList = nullptr;
Gadget* StickyGadget = nullptr;
Gadget* FocusedGadget = nullptr;
int32_t GadgetMouseX = 0;
int32_t GadgetMouseY = 0;

namespace {

void Cursor_Position(int32_t& x, int32_t& y)
{
    if (Mouse) {
        x = Cursor_X();
        y = Cursor_Y();
        return;
    }
    int cx = 0, cy = 0;
    platform::Get_Cursor_Position(&cx, &cy);
    x = cx;
    y = cy;
}

}  // namespace

bool Hide_Mouse_Over(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // On a page other than the two visible ones the cursor is left alone, and the false result
    // makes Show_Mouse_After do nothing.
    if (LogicPage != &VisiblePage && LogicPage != &VisiblePageView) return false;
    Hide_Cursor_In_Rect(left, top, right, bottom);
    return true;
}

void Show_Mouse_After(bool hidden)
{
    if (hidden) Show_Cursor_After_Rect();
}

Gadget::Gadget(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t mask, bool sticky)
    : X(x), Y(y), Width(width), Height(height), State(sticky ? uint32_t(GADGET_STICKY) : 0u), Mask(mask)
{
    // A sticky gadget needs both events whatever mask was passed: the press starts the capture and
    // the release ends it.
    if (sticky) Mask |= INPUT_LEFT_PRESS | INPUT_LEFT_RELEASE;
}

// A chain built later at this address must not pass for this one, nor
// inherit its capture.
Gadget::~Gadget()
{
    Drop_Focus();
    if (StickyGadget == this) StickyGadget = nullptr;
    if (LastInputList == this) LastInputList = nullptr;
}

Gadget* Gadget::Unlink()
{
    Drop_Focus();
    return static_cast<Gadget*>(LinkNode::Unlink());
}

KeyCode Gadget::Input()
{
    bool forced = false;
    // The first step on a different chain drops the capture and focus left by the previous one and
    // forces its gadgets to draw.
    if (LastInputList != this) {
        LastInputList = this;
        StickyGadget = nullptr;
        if (FocusedGadget) FocusedGadget->Drop_Focus();
        forced = true;
    }
    KeyCode key = Keyboard::Check() ? Keyboard::Get() : 0;
    // The mask strips the release bit, so KN_LMOUSE_UP, 0x1801, becomes 0x1001 and matches
    // KN_LMOUSE. Presses and releases thus both use the queued position.
    const KeyCode button = key & 0x10FF;
    if ((button == KN_LMOUSE || button == KN_RMOUSE) && Keyboard::Current) {
        GadgetMouseX = Keyboard::Current->MouseX;
        GadgetMouseY = Keyboard::Current->MouseY;
    } else {
        Cursor_Position(GadgetMouseX, GadgetMouseY);
    }
    uint32_t flags = 0;
    switch (key) {
        case KN_LMOUSE:
            flags = INPUT_LEFT_PRESS;
            break;
        case KN_RMOUSE:
            flags = INPUT_RIGHT_PRESS;
            break;
        case KN_LMOUSE_UP:
            flags = INPUT_LEFT_RELEASE;
            break;
        case KN_RMOUSE_UP:
            flags = INPUT_RIGHT_RELEASE;
            break;
        case 0:
            flags = Keyboard::Down(platform::VK_LBUTTON) ? INPUT_LEFT_HELD : INPUT_LEFT_UP;
            flags |= Keyboard::Down(platform::VK_RBUTTON) ? INPUT_RIGHT_HELD : INPUT_RIGHT_UP;
            break;
        default:
            flags = INPUT_KEYBOARD;
            break;
    }

    // The capturing gadget takes every event, ahead of the focused one, which takes keyboard
    // events only. With an owner the chain is not walked, so other gadgets are neither drawn nor
    // tested in this step.
    Gadget* owner = StickyGadget;
    if (!owner && FocusedGadget && (flags & INPUT_KEYBOARD)) owner = FocusedGadget;
    if (owner) {
        owner->Draw(false);
        owner->Hit_Test(key, flags, GadgetMouseX, GadgetMouseY);
        // Handling the event may have given up the capture or the focus, so the owner is drawn
        // again only if it still holds one of them.
        if (owner == StickyGadget || owner == FocusedGadget) owner->Draw(false);
        return key;
    }
    for (Gadget* gadget = this; gadget; gadget = gadget->Next_Node()) {
        gadget->Draw(forced);
        // Disabled gadgets are still drawn but take no events. The first gadget to accept the
        // event ends the walk.
        if (!(gadget->State & GADGET_DISABLED) && gadget->Hit_Test(key, flags, GadgetMouseX, GadgetMouseY)) {
            gadget->Draw(false);
            break;
        }
    }
    return key;
}

void Gadget::Paint_Chain(bool forced)
{
    for (Gadget* gadget = this; gadget; gadget = gadget->Next_Node()) gadget->Draw(forced);
}

void Gadget::Destroy_Chain()
{
    Gadget* gadget = static_cast<Gadget*>(Find_Head());
    while (gadget) {
        // The link is read before the delete, because the node is gone afterwards.
        Gadget* next = gadget->Next_Node();
        gadget->Drop_Focus();
        delete gadget;
        gadget = next;
    }
}

Gadget* Gadget::Find_Id(int32_t id) const
{
    // Zero is the default Get_Id answer, so searching for it would match gadgets that have no
    // identifier.
    if (id == 0) return nullptr;
    for (const Gadget* gadget = this; gadget; gadget = gadget->Next_Node()) {
        if (gadget->Get_Id() == id) return const_cast<Gadget*>(gadget);
    }
    return nullptr;
}

void Gadget::Mark_Chain_Dirty()
{
    // Sets no redraw bits: forgetting the chain makes the next Input treat it as new, which forces
    // drawing but also drops the focus and the capture.
    LastInputList = nullptr;
}

void Gadget::Disable()
{
    State |= GADGET_DISABLED | GADGET_REDRAW;
    Drop_Focus();
}

void Gadget::Enable()
{
    State &= ~GADGET_DISABLED;
    State |= GADGET_REDRAW;
    Drop_Focus();
}

void Gadget::Take_Focus()
{
    if (FocusedGadget && FocusedGadget != this) {
        FocusedGadget->Mark_Dirty();
        FocusedGadget->Drop_Focus();
    }
    FocusedGadget = this;
    // Hit_Test filters events through Mask, so without this bit the focused gadget would never
    // receive a key. Drop_Focus clears it again.
    Mask |= INPUT_KEYBOARD;
}

void Gadget::Drop_Focus()
{
    if (FocusedGadget != this) return;
    FocusedGadget = nullptr;
    Mask &= ~INPUT_KEYBOARD;
}

bool Gadget::Is_Focused() const
{
    return FocusedGadget == this;
}

bool Gadget::Chain_Dirty() const
{
    for (const Gadget* gadget = this; gadget; gadget = gadget->Next_Node()) {
        if (gadget->State & GADGET_REDRAW) return true;
    }
    return false;
}

bool Gadget::Draw(bool forced)
{
    if (!forced && !(State & GADGET_REDRAW)) return false;
    State &= ~GADGET_REDRAW;
    return true;
}

void Gadget::Capture_Process(uint32_t flags)
{
    if ((State & GADGET_STICKY) && (flags & INPUT_LEFT_PRESS)) StickyGadget = this;
    if (StickyGadget == this && (flags & INPUT_LEFT_RELEASE)) StickyGadget = nullptr;
}

bool Gadget::Action(uint32_t flags, KeyCode&)
{
    if (!flags) return false;
    State |= GADGET_REDRAW;
    Capture_Process(flags);
    return true;
}

bool Gadget::Hit_Test(KeyCode& key, uint32_t flags, int32_t mouse_x, int32_t mouse_y)
{
    const uint32_t wanted = flags & Mask;
    // One unsigned comparison checks both edges: with X 10 and the mouse at 5, the difference
    // wraps to a huge number and fails. The right and bottom edges are exclusive.
    const bool inside = uint32_t(mouse_x - X) < uint32_t(Width) && uint32_t(mouse_y - Y) < uint32_t(Height);
    // A capturing gadget gets Action even when the mouse is outside it or no wanted flag remains.
    // Keyboard events ignore the mouse position.
    if (StickyGadget == this || (wanted & INPUT_KEYBOARD) || (wanted && inside)) return Action(wanted, key);
    return false;
}
