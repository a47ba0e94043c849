// The in-game options menu (GameOptions::Process on Options) and the pass
// every in-game dialog makes each time round its loop.
#pragma once

#include <cstdint>

// One pass beneath a dialog: Call_Back in a single-player game, one game
// frame in a network game; false once that game is over.
bool Dialog_Game_Frame();
// The head of a dialog's pass: the pass beneath it and the display's
// restored flag, taken in the dialog's own order. A set flag is cleared and
// sets redraw; false once the game is over.
enum class DialogOrder { FRAME_FIRST, RESTORED_FIRST };
bool Dialog_Pass(bool& redraw, DialogOrder order);
// A dialog's background and its title above it.
void Draw_Dialog_Box(int title, int32_t x, int32_t y, int32_t width, int32_t height);
// The visible view's size, and its scale: 1 when 320 pixels wide, else 2.
int32_t Dialog_View_Width();
int32_t Dialog_View_Height();
int32_t Dialog_Scale();
