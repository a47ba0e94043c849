// The in-game options menu (GameOptions::Process on Options) and the pass
// every in-game dialog makes each time round its loop.
#pragma once

#include <cstdint>

// One pass beneath a dialog: Call_Back in a single-player game, one game
// frame in a network game; false once that game is over.
bool Dialog_Game_Frame();
// The visible view's size, and its scale: 1 when 320 pixels wide, else 2.
int32_t Dialog_View_Width();
int32_t Dialog_View_Height();
int32_t Dialog_Scale();
