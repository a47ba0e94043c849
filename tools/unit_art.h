// The vehicle art: each type's body file with every frame the drawing
// rules reach, the gunboat's wake, the carried flag and the sidebar icons
// of the buildable types. Every frame's pixels tell its number, so a test
// that draws a vehicle reads back which frame was drawn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mix_writer.h"
#include "tools/shape_writer.h"

struct UnitArt {
    std::string Name;  // with its extension
    int Frames;
    int Width;
    int Height;
};

// The body files by type id (0..21), then WAKE.SHP and the icons.
const std::vector<UnitArt>& Unit_Art_List();

// A frame is two halves side by side: its left half in the key colour,
// its right half in the fill colour, inside a transparent edge of one
// pixel. Both colours lie in 16..143, clear of the shadow colour and of
// the house colours.
uint8_t Unit_Frame_Key(int frame);
uint8_t Unit_Frame_Fill(int frame);
// The frame those two colours tell; -1 when they tell none.
int Unit_Frame_Number(uint8_t key, uint8_t fill);

// The frames of one file of the list; none for a name it does not make.
ShapeFileSource Unit_Art_Source(const std::string& name);

// One member per file of the list; false with a message when one fails.
bool Make_Unit_Art(std::vector<MixMember>& members, std::string& error);

// kvdata unit-art ARCHIVE
int Unit_Art_Command(int argc, char** argv);
