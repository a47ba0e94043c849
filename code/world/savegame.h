// Saved games: the whole world written to "SAVEGAME.%03d" as the images of
// the map, every live object of every heap, the layers, the score record,
// the computer's base list and the scenario's globals, and read back.
// Pointers travel as numbers (Swizzle_All_Pointers) and are turned back
// once everything is read; a file that names what it does not hold is
// refused and leaves the world empty.
#pragma once

#include <cstdint>

#include "library/types.h"

class BasicFile;

constexpr uint32_t SAVE_GAME_VERSION = 0x01001897;
constexpr int SAVE_DESCRIPTION_SIZE = 44;
// The longest description kept; the line also holds CR, LF, NUL and 0x1A.
constexpr int SAVE_DESCRIPTION_MAX = 40;

// The file name of a slot (0..999), into 16 bytes.
void Save_Game_Name(char* buffer, int slot);

// Writes beside the slot and renames over it only when every byte is out,
// so a failed save leaves the old one. The world is unchanged either way.
bool Write_Saved_Game(int slot, const char* description);
// False leaves the world untouched when the header itself could not be
// read, and empty after that.
bool Read_Saved_Game(int slot);
// The part of the file the last refused read stopped at ("version", "map",
// "houses", ..., "globals", "links"), for its message; empty after a read
// that worked.
const char* Saved_Game_Refusal();
// The description (at least SAVE_DESCRIPTION_SIZE bytes), without its line
// end, and the mission and house of a slot; false unless all were read and
// the version is this build's. Whatever was read is given out either way
// (an unread description is empty).
bool Read_Saved_Game_Header(int slot, char* description, int32_t& scenario, HouseTypeId& house);

void Swizzle_All_Pointers();
void Unswizzle_All_Pointers();

bool Write_Game_Globals(BasicFile& file);
bool Read_Game_Globals(BasicFile& file);
