// The simulation runner: the world set up without a screen as start-up does,
// one scenario read, and logic frames run with a checksum of the state.
#pragma once

#include "code/shell/startup.h"

#include <cstdint>
#include <string>

class ConnectionManager;

// The game's own set-up with the runner's own test: explosions set off at
// random places, one every EXPLOSION_GAP frames from the first frame on:
// projectiles shot at cells, animations and blasts.
struct RunnerOptions : GameSetup {
    int32_t Explosions = 0;
    // The lock step's settings of a network game; -1 and 0 keep the game's.
    int32_t Protocol = -1;
    int32_t SendRate = 0;
    int32_t MaxAhead = 0;
    // The frame on which the first vehicle is moved one lepton, a planted
    // divergence; -1 none.
    int32_t Nudge = -1;
};
constexpr int32_t EXPLOSION_GAP = 5;

// The game's start-up (Start_Up_World).
void Runner_Start_Up();
// Plays the movie NAME.VQA with its NAME.VQP through the shell's movie
// player onto the visible page (a 640 x 400 page in memory when no screen was
// set up), before any game. False with a reason when there is no such movie.
bool Runner_Play_Movie(const std::string& name, std::string& error);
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
// The recording's view and selection step, the explosions due, the game's
// logic pass (Game_Logic_Frame), the orders of this frame, Process_Events,
// the mission time, the countdown and the frame counter, in the game
// frame's order.
void Runner_Frame();

// After Runner_Load: the lock step's settings of the options.
void Runner_Set_Lock_Step(const RunnerOptions& options);
// Orders posted to OutList as the player's commands, one a line: "FRAME
// TYPE FIELDS", TYPE an event name or number, FIELDS the values of that
// type's constructor.
bool Runner_Read_Orders(const std::string& path, std::string& error);
// Links this runner with another one: "PATH,host" or "PATH,join".
bool Runner_Pair(const std::string& spec, std::string& error);
// Starts recording to path after Runner_Load.
bool Runner_Record(const std::string& path, std::string& error);
// Reads a recording's header into the options before Runner_Load, and
// Runner_Start_Playback after it puts back what the start reset.
bool Runner_Open_Playback(const std::string& path, RunnerOptions& options, std::string& error);
void Runner_Start_Playback();
// The lock step or the playback has ended the game.
bool Runner_Game_Over();
// Closes the recording.
void Runner_Finish();

// Folds what a saved game holds, never a pointer value: every cell with its
// trigger, each live object's layers of state in heap order (links as target
// numbers), the houses, factories, teams, triggers and base plan, the
// scenario's globals, the layers and the generators' states. This machine's
// view (the selection, the player's house, what it has mapped, sees, owns
// and discovered) stays out, so every seat of a network game folds the same.
uint32_t Runner_Checksum();
// The per-frame log's line: "F XXXXXXXX", the frame and the checksum; with
// a peer the game-state CRC after it; then each event executed on the
// frame but FRAMEINFO, "TYPE@FRAME:PAYLOAD".
std::string Runner_Log_Line();
// "Frame F Units U Infantry I ... ScenarioCRC C Checksum X".
std::string Runner_Report();

// The link of one of a runner's peers, set up from its command line's text:
//   "ipx BIND ID=NODE[,ID=NODE...]"  the IPX emulation bound at BIND, each peer's id and node (a.b.c.d[:port])
//   "serial COMn"                    the serial link on the device KORVANE_COMn names
//   "inet ADDRESS client|server"     the TCP/IP link to the other's address
// Answers its connection manager, or null with a reason.
ConnectionManager* Runner_Link(const std::string& text, std::string& error);
// Plays the network game over the link Runner_Link sets up from text, in
// place of the pair link.
bool Runner_Connect(const std::string& text, std::string& error);
// Plays over a link that is already up (a serial game the menus set up).
void Runner_Use_Link(ConnectionManager* link);
