// The mouse layer, the top of the screen chain, and the one screen object:
// the cursor shapes of MOUSE.SHP, their animation and their small forms
// (over the radar). The rest of the program asks it for a cursor shape.
#pragma once

#include <cstdint>

#include "code/interface/scroll.h"

constexpr int MOUSE_SHAPE_COUNT = 34;

enum : uint8_t { MOUSE_SMALL = 0x01 };

struct MouseShape {
    int16_t First;  // frame in MOUSE.SHP
    int16_t Count;
    int16_t Rate;   // ticks a frame; 0 still
    int16_t Small;  // first frame of the small form, -1 none
    int16_t HotX;
    int16_t HotY;
};
extern const MouseShape MouseShapes[MOUSE_SHAPE_COUNT];

class GameMouse : public Scroll {
public:
    GameMouse();

    void Load_Once() override;
    void Clear_Map_State() override;
    void Frame_Update(KeyCode& key, int x, int y) override;
    void Default_Cursor(int shape, bool small) override;
    bool Force_Cursor_Shape(int shape, bool small) override;
    void Restore_Cursor_Shape() override;
    void Use_Small_Cursor(bool small) override;
    virtual int Cursor_Shape_Now() const { return DefaultShape; }

    uint8_t MouseFlags;
    uint8_t CurrentShape;
    uint8_t DefaultShape;
    int32_t AnimCounter;
    CountdownTimer CursorTimer;
};

// MOUSE.SHP as read, null until it is.
extern const void* MouseShapeSet;
// Installs a shape set of the caller's for the cursor (null: none), as if
// read from MOUSE.SHP; the next shape asked for is shown whatever showed.
void Install_Mouse_Shapes(const void* set, int32_t size);

extern GameMouse MapScreen;
