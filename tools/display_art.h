// The tactical display's data: the ten colour tables of each theater (one
// writer per file), the twelve shroud edges of SHADOW.SHP and the placement
// icons of TRANS.ICN. Each entry and frame tells its number, so that a test
// can read from a pixel what was drawn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mix_writer.h"
#include "tools/shape_writer.h"

// Each colour to itself, the resource colours to green.
std::vector<uint8_t> Green_Table();
std::vector<uint8_t> Yellow_Table();
std::vector<uint8_t> Red_Table();
// Translucency layout: 256 class bytes, then one 256-byte row per class.
std::vector<uint8_t> Mouse_Table();
std::vector<uint8_t> Trans_Table();
std::vector<uint8_t> White_Table();
std::vector<uint8_t> Shadow_Table();
// The class of the shadow colour 4 is 0, every other 255; the row darkens.
std::vector<uint8_t> Units_Table();
// Each colour to a darker one, or to a lighter one.
std::vector<uint8_t> Shade_Table();
std::vector<uint8_t> Light_Table();

// The colours that blend through SHADOW's row 0, which darkens them.
constexpr uint8_t SHROUD_COLOUR_FIRST = 1;
constexpr uint8_t SHROUD_COLOUR_LAST = 12;
// "<letter>GREEN.MRF" ... for the theater's root letter: the ten tables.
void Add_Theater_Tables(char letter, std::vector<MixMember>& members);

// Frame n of SHADOW.SHP: 24 x 24, a dither of shroud colour n + 1 along the
// edges the frame covers (0-7 sides, 8-11 corners), 0 elsewhere.
ShapeFileSource Shadow_Shape_Source();
// Icon 0 allowed (colour 0x70 hatched), 1 unused, 2 refused (0x2C).
constexpr uint8_t PLACEMENT_ALLOWED_COLOUR = 0x70;
constexpr uint8_t PLACEMENT_REFUSED_COLOUR = 0x2C;
bool Make_Placement_Icons(std::vector<uint8_t>& set, std::string& error);
// SHADOW.SHP and TRANS.ICN as archive members.
bool Make_Display_Art(std::vector<MixMember>& members, std::string& error);

// kvdata display-art ARCHIVE: SHADOW.SHP and TRANS.ICN.
int Display_Art_Command(int argc, char** argv);
