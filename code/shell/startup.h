// The game's own start-up and scenario start, shared by the program and the
// simulation runner: the heaps, the type tables and the archives every
// theater shares once per process; then, for every game, the lobby's
// settings, the seeds and the scenario or saved game it begins from.
#pragma once

#include <cstdint>

// What a game is set up with before its world is read or loaded.
struct GameSetup {
    uint32_t Seed = 0;
    uint32_t Special = 0;  // the special option flags (davezozo growth, spread, ...)
    uint8_t Network = 0;   // the network mode byte; 0 a single-player game
    // The lobby's settings of a network game.
    int32_t Players = 1;
    int32_t Houses = 2;
    int32_t LocalPlayer = 0;  // which of the players this machine is
    bool Computers = true;
    bool Bases = false;
    int32_t Units = 0;
    int32_t Credits = 3000;
};

// The heaps and the screen object's cells once per process; the type tables,
// the seams, and the projectile and animation shapes of KORVANE.MIX when the
// game files hold it, on every call.
void Start_Up_World();

// The program's own start-up beyond the world, which the runner leaves out:
// the library's fatal-error and data-disc slots, the movie player's palette
// hooks and the front end's movies and score screens.
void Start_Up_Shell();

// Everything the program needs once per run, after the window, sound,
// screen and mouse exist and before the first front-end screen: heaps and
// shape buffer, the archives in their search order, fonts, palettes, texts,
// the title, every class's one-time data and the player's settings. It has
// no failing path.
bool Start_Up_Game();
// The library's slots and the front end's members the program fills.
void Install_Library_Slots();

enum class GameStartFault { None, NoScenarioText, NoMap, BadScenario, BadSave };

// Seeds the generators and reads the scenario NAME.INI with NAME.BIN (or its
// [TEMPLATE]) through the game files as a mission starts, with the theater
// named by [MAP] and its archives.
GameStartFault Start_Game(const char* name, const GameSetup& setup);
// Sets the game up as Start_Game does, loads the saved game's theater and
// reads the slot. The generators' states are the caller's to put back.
GameStartFault Start_Saved_Game(int slot, const GameSetup& setup);
