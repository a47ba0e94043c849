// The simulation runner: the world set up without a screen as start-up does,
// one scenario read, and logic frames run with a checksum of the state.
#pragma once

#include <cstdint>
#include <string>

struct RunnerOptions {
    uint32_t Seed = 0;
    uint32_t Special = 0;  // the special option flags (davezozo growth, spread, ...)
    uint8_t Network = 0;   // the network mode byte; 0 a single-player game
    // Explosions set off at random places, one every EXPLOSION_GAP frames from
    // the first frame on: projectiles shot at cells, animations and blasts.
    int32_t Explosions = 0;
    // The lobby's settings of a network game: the local player is player 0.
    int32_t Players = 1;
    int32_t Houses = 2;
    bool Computers = true;
    bool Bases = false;
    int32_t Units = 0;
    int32_t Credits = 3000;
};
constexpr int32_t EXPLOSION_GAP = 5;

// Heaps and the screen object's cells once per process; the type tables, the
// seams, and the projectile and animation shapes of KORVANE.MIX when the game
// files hold it, on every call.
void Runner_Start_Up();
// Seeds the generators and reads the scenario NAME.INI with NAME.BIN (or
// its [TEMPLATE]) through the game files as a mission starts, with the
// theater named by [MAP] and its archives. False with a reason when the
// scenario can't be read.
bool Runner_Load(const std::string& name, const RunnerOptions& options, std::string& error);
// Writes the world to a saved-game slot, and beside it (SIMRUN.NNN) the
// generators' states, which the saved game leaves out, with what the runner
// itself keeps: the explosions still to come and the scenario's CRC.
bool Runner_Save(int slot, std::string& error);
// Sets the game up with the options as Runner_Load does, then reads the
// slot and puts those states back, so that the run goes on frame for frame.
bool Runner_Load_Saved(int slot, const RunnerOptions& options, std::string& error);
// The map as the cells and terrain draw it, one pixel a pixel, as a PNG file.
bool Runner_Write_Picture(const std::string& path, std::string& error);
// One game frame's simulation: the ground layer resorted, the logic pass, the frame counter.
void Runner_Frame();

// Folds what a saved game holds, never a pointer value: every cell with its
// trigger, each live object's layers of state in heap order (links as target
// numbers), the houses, factories, teams, triggers and base plan, the
// scenario's globals, the layers, the selection and the generators' states.
uint32_t Runner_Checksum();
// The per-frame log's line: "F XXXXXXXX", the frame and the checksum.
std::string Runner_Log_Line();
// "Frame F Units U Infantry I ... ScenarioCRC C Checksum X".
std::string Runner_Report();
