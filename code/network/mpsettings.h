// The multiplayer settings every kind of multiplayer game shares, beyond the
// player and rule settings of code/shell/globals.h: the scenarios found on
// disk, the game's name, the serial defaults, the phone book and the
// debugging trap, with their KORVANE.INI sections [MultiPlayer],
// [SerialDefaults], [InitStrings], [PhoneBook] and [SyncBug].
#pragma once

#include <cstdint>

#include "code/network/serialmgr.h"
#include "library/vector.h"

// The special-options word's bits these settings follow.
constexpr uint32_t SPECIAL_CAPTURE_FLAG = 1u << 8;
constexpr uint32_t SPECIAL_DAVEZOZO_GROWTH = 1u << 19;
constexpr uint32_t SPECIAL_DAVEZOZO_SPREAD = 1u << 20;
constexpr uint32_t SPECIAL_DAVEZOZO_BITS = SPECIAL_DAVEZOZO_GROWTH | SPECIAL_DAVEZOZO_SPREAD;
// The game was set up by the chat program.
constexpr uint32_t SPECIAL_FROM_CHAT = 1u << 28;

// The two Davezozo bits of SpecialFlags follow MPlayerDavezozo.
void Follow_Davezozo_Bits();

enum : int32_t {
    MPLAYER_SCENARIO_MAX = 100,
    MPLAYER_SCENARIO_NAME = 40,
    INIT_STRING_SIZE = 41,
    PHONE_NAME_SIZE = 21,
    PHONE_NUMBER_SIZE = 21,
    PHONE_VALUE_MAX = 127,
};

// Index into ScenarioNumbers of the scenario chosen, -1 none.
extern int32_t ScenarioIndex;
// The multiplayer scenarios found (numbers 0-99) and their names, same
// order; the names live in a fixed table of MPLAYER_SCENARIO_MAX slots.
extern DynamicVector<int32_t> ScenarioNumbers;
extern DynamicVector<char*> ScenarioNames;
// The game this machine hosts or has joined; empty when none.
extern char GameName[12];

extern SerialSettings SerialDefaults;
struct PhoneEntry {
    SerialSettings Settings;
    char Name[PHONE_NAME_SIZE];
    char Number[PHONE_NUMBER_SIZE];
};
// Entries and init strings are Alloc_Block blocks the lists own.
extern DynamicVector<PhoneEntry*> PhoneBook;
// The phone-book entry last used, -1 none.
extern int32_t PhoneIndex;
// "T" tone, "P" pulse.
extern const char* const DialMethodText[2];

// [MultiPlayer] CheckHeap: the game frame's heap-checking switch.
extern int32_t CheckHeap;
// [SyncBug], read only while a recording plays back: the frame to stop at,
// the object kind (0 none), coordinate, object and cell to watch.
extern int32_t TrapFrame;
extern int32_t TrapObjectType;
extern uint32_t TrapCoord;
extern uint32_t TrapThis;
extern int32_t TrapCell;

// A settings record with every field at its default.
SerialSettings Default_Serial_Settings();

// A missing KORVANE.INI leaves the settings as they are (the lists emptied).
void Load_Multiplayer_Setup();
// False, with the old file left whole, when writing fails.
bool Store_Multiplayer_Setup();
void Scan_MPlayer_Scenarios();
// Empties the scenario lists, the init strings and the phone book.
void Free_MPlayer_Lists();
