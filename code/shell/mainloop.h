// The main game function: start-up once, then the front end chooses a game
// and starts its scenario, its frames run until it is over, the requests a
// frame raised are served between frames, and the links are taken down
// after it.
#pragma once

#include <cstdint>

// Returns when the player quits: 0; 255 when start-up or a scenario's start
// failed (the scenario is named on stderr).
int Run_Game_Session();
// True when a game has been set up and its scenario started or loaded.
// first_game: 0 on the first call after start-up.
bool Front_End(int first_game);

// Game frames run since the program started; KORVANE_FRAMES ends the run
// after that many, as a quit from outside would.
extern long SessionFrames;
// A title menu that no one can answer (headless, its script played out)
// counts its ticks toward KORVANE_FRAMES too, so such a run still ends;
// true once the run's frames are done. last: the tick last counted.
bool Unattended_Title_Done(int32_t& last);

// The front end's waits the world reaches through its table: the fade to
// the game palette, one tick of the clock, the program's end.
void Fade_To_Game_Palette(int ticks);
void Wait_One_Tick();
[[noreturn]] void Exit_Program(int code);
