// The base of every on-screen control, as far as the map screen's list of
// them needs it; the gadget library fills it in.
#pragma once

#include "library/keyboard.h"
#include "library/list.h"

class Gadget : public LinkNode {
public:
    // One input step for the list this gadget heads: the key word, or what
    // an acting control turned it into.
    virtual KeyCode Input() { return Keyboard::Get(); }
    // The list holds a gadget that asks to be drawn again.
    virtual bool Is_List_To_Redraw() const { return false; }
    // Draws the list this gadget heads; forced: every gadget, not only those asking.
    virtual void Draw_All(bool) {}
};
