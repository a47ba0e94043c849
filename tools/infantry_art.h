// The infantry's placeholder art: for each type a shape file of small
// frames, as many as its animation tables draw, each frame's pixels telling
// its number, so that a test reads back which frame was drawn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "code/world/infantrydo.h"
#include "tools/mix_writer.h"
#include "tools/shape_writer.h"

constexpr int INFANTRY_ART_SIDE = 24;
// The figure: columns 4..19; rows 2..11 in the low colour, 12..21 in the high.
constexpr int INFANTRY_ART_LEFT = 4, INFANTRY_ART_RIGHT = 19;
constexpr int INFANTRY_ART_TOP = 2, INFANTRY_ART_SPLIT = 12, INFANTRY_ART_BOTTOM = 21;

// The two colours of a frame, both nonzero and clear of the house colours
// and the shadow colour.
uint8_t Infantry_Low_Colour(int32_t frame);
uint8_t Infantry_High_Colour(int32_t frame);
// The frame two colours tell; -1 when they tell none.
int32_t Infantry_Frame_Told(uint8_t low, uint8_t high);

// The frames of one animation table.
ShapeFileSource Infantry_Art_Source(const DoControl* controls);

// "NAME.SHP" for each of the 20 types; false with a message on failure.
bool Make_Infantry_Art(std::vector<MixMember>& members, std::string& error);

// kvdata infantry-art ARCHIVE
int Infantry_Art_Command(int argc, char** argv);
