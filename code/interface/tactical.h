// The map gadget: the tactical area's one control, which turns the mouse
// over the map into the display's press, drag, release and hover
// operations (selection band, selecting, placing, orders, selling,
// repairing, special weapons). It is made before the screen object and
// outlives it; the display gives it the tactical rectangle and links it.
#pragma once

#include "code/interface/gadget.h"

class TacticalButton : public Gadget {
public:
    TacticalButton();

    bool Action(uint32_t flags, KeyCode& key) override;
};

extern TacticalButton TacticalMap;
