// Where the settings file lives: beside the program, under the name the game
// opens.
#pragma once

#include <string>

namespace hxsetup {

// The directory of the running executable; from argv0 when the system cannot
// tell, "." when that has no directory either.
std::string Program_Directory(const char* argv0);

// The settings file in directory: an existing file whose name is
// "KORVANE.INI" without regard to case ("KORVANE.INI" itself first, else the
// first in name order), or "KORVANE.INI" to be created.
std::string Settings_File_In(const std::string& directory);

}  // namespace hxsetup
