// The dialogs' art: the box texture, the title ornaments, the list arrows
// in both spellings and the slider buttons, with every pixel telling the
// frame it belongs to; with --fonts also the game's nine fonts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mix_writer.h"

struct GadgetShape {
    const char* Name;
    int32_t Width;
    int32_t Height;
    int32_t Frames;
};
const std::vector<GadgetShape>& Gadget_Shape_List();

// Pixel (x, y) of a frame: 32 + 8 x frame + ((x + 2y) mod 8).
uint8_t Gadget_Art_Pixel(int32_t frame, int32_t x, int32_t y);
// The frame a pixel of this art belongs to; -1 for a pixel of none.
int32_t Gadget_Art_Frame(uint8_t pixel);

bool Make_Gadget_Shapes(std::vector<MixMember>& members, std::string& error);
bool Make_Game_Fonts(std::vector<MixMember>& members, std::string& error);

// kvdata gadget-art ARCHIVE [--fonts]
int Gadget_Art_Command(int argc, char** argv);
