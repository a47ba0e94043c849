// Writer of bitmap fonts (.FNT), our two fonts (a proportional one and a
// fixed 8 x 8 one, both 8 rows, covering ASCII and the accented letters of
// code page 850 that our French texts use) and the game's nine fonts made
// from the proportional one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One character: width x height nibble values, row by row (0 background).
struct FontGlyph {
    int32_t Width = 0;
    std::vector<uint8_t> Pixels;
};

// A font file of the glyphs (index = character code; missing ones are
// empty). False with a message when a glyph does not match its width and
// the height, or the file would pass its 16-bit offsets.
bool Make_Font(int32_t height, const std::vector<FontGlyph>& glyphs, std::vector<uint8_t>& file, std::string& error);

std::vector<FontGlyph> Proportional_Font_Glyphs();
std::vector<FontGlyph> Fixed_Font_Glyphs();

// kvdata font proportional|fixed|GAME-FONT-NAME OUT
int Font_Command(int argc, char** argv);

// The game's nine fonts by style font number 1-9: the proportional glyphs
// with the rows, widths and pixel values each font is known by (gradient
// fonts: body pixels 4-15 from top to bottom, outline pixels 2 on the right
// and 3 below; 12GRNGRD.FNT's body 1, 4 and 5 from top to bottom, the values
// its screens' colour tables give). False for another number.
bool Game_Font_Glyphs(int32_t number, int32_t& height, std::vector<FontGlyph>& glyphs);
// The file name of game font 1-9; null for another number.
const char* Game_Font_Name(int32_t number);
