#include "code/interface/mouse.h"

GameMouse MapScreen;

GameMouse::GameMouse() : DefaultShape(0) {}

void GameMouse::Clear_Map_State()
{
    Scroll::Clear_Map_State();
}

void GameMouse::Default_Cursor(int shape) { DefaultShape = shape; }

void GameMouse::Force_Cursor_Shape(int, bool) {}
