// The mouse layer, the top of the screen chain, and the one screen object.
#pragma once

#include <cstdint>

#include "code/interface/scroll.h"

class GameMouse : public Scroll {
public:
    GameMouse();

    void Clear_Map_State() override;
    virtual void Default_Cursor(int shape);
    virtual void Force_Cursor_Shape(int shape, bool small);

    int DefaultShape;
};

extern GameMouse MapScreen;
