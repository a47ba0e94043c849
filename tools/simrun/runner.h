// The simulation runner: the world set up without a screen as start-up does,
// one scenario read, and logic frames run with a checksum of the state.
#pragma once

#include "code/shell/startup.h"

#include <cstdint>
#include <string>

// The game's own set-up with the runner's own test: explosions set off at
// random places, one every EXPLOSION_GAP frames from the first frame on:
// projectiles shot at cells, animations and blasts.
struct RunnerOptions : GameSetup {
    int32_t Explosions = 0;
};
constexpr int32_t EXPLOSION_GAP = 5;

// The game's start-up (Start_Up_World).
void Runner_Start_Up();
// Under KORVANE_AUDIO=headless only: the sound system on the recording
// device with SCORES.MIX, SPEECF.MIX and SOUNDF.MIX (cached), the clock
// made manual so that samples end as frames pass (each frame, and each
// pass of a wait, moves it on). With list, every sample started is printed
// as "sample FRAME FILE volume V pan P priority R". False without it.
bool Runner_Start_Sound(bool list);
// Starts the game on the scenario NAME (Start_Game). False with a reason
// when the scenario can't be read.
bool Runner_Load(const std::string& name, const RunnerOptions& options, std::string& error);
// Writes the world to a saved-game slot, and beside it (SIMRUN.NNN) the
// generators' states, which the saved game leaves out, with what the runner
// itself keeps: the explosions still to come and the scenario's CRC.
bool Runner_Save(int slot, std::string& error);
// Starts the game from the slot (Start_Saved_Game) and puts those states
// back, so that the run goes on frame for frame.
bool Runner_Load_Saved(int slot, const RunnerOptions& options, std::string& error);
// The map as the cells and terrain draw it, one pixel a pixel, as a PNG file.
bool Runner_Write_Picture(const std::string& path, std::string& error);
// The explosions due, then the game's logic frame (Game_Logic_Frame).
void Runner_Frame();

// Folds what a saved game holds, never a pointer value: every cell with its
// trigger, each live object's layers of state in heap order (links as target
// numbers), the houses, factories, teams, triggers and base plan, the
// scenario's globals, the layers and the generators' states. This machine's
// view (the selection, the player's house, what it has mapped, sees, owns
// and discovered) stays out, so every seat of a network game folds the same.
uint32_t Runner_Checksum();
// The per-frame log's line: "F XXXXXXXX", the frame and the checksum.
std::string Runner_Log_Line();
// "Frame F Units U Infantry I ... ScenarioCRC C Checksum X".
std::string Runner_Report();
