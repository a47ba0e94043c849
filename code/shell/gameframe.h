// The logic step of one game frame, the same for the program and the
// simulation runner; the screen, input and events around it are the
// program's own.
#pragma once

#include <cstdint>

// The ground layer resorted, the logic pass, the frame counter and the
// start-of-scenario countdown.
void Game_Logic_Frame();

// What every long loop calls on each pass: the window's messages, the music,
// the network and the chat link.
void Game_Call_Back();

// Set during a frame to restart the mission at the frame's end.
extern int32_t PlayerRestarts;
