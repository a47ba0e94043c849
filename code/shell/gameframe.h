// The logic step of one game frame, the same for the program and the
// simulation runner; the screen, input and events around it are the
// program's own.
#pragma once

#include <cstdint>

// The ground layer resorted, the logic pass, the frame counter and the
// start-of-scenario countdown.
void Game_Logic_Frame();

// Set during a frame to restart the mission at the frame's end.
extern int32_t PlayerRestarts;
