// The demo data set: every archive the game reads from start-up through the
// first mission of each side, the score screen and the first map step, a
// skirmish map and a short logo movie, made by our writers from nothing but
// code. Two builds give the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mix_writer.h"

struct DemoArchive {
    std::string Name;  // HXLOCAL.MIX ...
    std::vector<MixMember> Members;
};

// The master palette, 256 colours of 8-bit red, green, blue, with the index
// roles the game draws with (greys 9-15, the house ramp 176-191, the text
// and radar colours, the rotating ranges).
std::vector<uint8_t> Demo_Palette();

// The title picture's pixels, 640 x 400, in the master palette: a backdrop
// with the game's name in block letters below the menu panel's area.
std::vector<uint8_t> Demo_Title_Pixels();

// The archives in the order the game registers them, each member in exactly
// one archive but for the names meant to be in two (Demo_Shared_Names).
bool Make_Demo_Set(std::vector<DemoArchive>& archives, std::string& error);
// Names that sit in two archives on purpose.
const std::vector<std::string>& Demo_Shared_Names();

// Make_Demo_Set's archives written into DIR, each replaced only once whole.
bool Write_Demo_Set(const std::string& dir, std::string& error);

// kvdata demo DIR
int Demo_Command(int argc, char** argv);
