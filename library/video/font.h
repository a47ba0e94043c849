// Bitmap fonts (.FNT) and the text printer.
//
// A font is used in place as loaded. Little-endian words at 4, 6, 8 and 12
// give the offsets of the info block (byte 4 the cell height, byte 5 the
// widest glyph), the 256 glyph offsets, the 256 widths and the 256 row pairs
// (empty rows above, rows stored). A stored row holds two pixels a byte, the
// left one in the low nibble; nibble 0 is background. The colour table turns
// a low nibble v into ColorXlat[v] and a high nibble into ColorXlat[16 v];
// colour 0 is not drawn. Characters are drawn as they stand (code page 850).
#pragma once

#include <cstdint>

class ViewPort;

enum : int32_t {
    FONT_HEADER_SIZE = 14,
    FONT_INFO_SIZE = 6,
    FONT_CHARACTERS = 256,
};

extern const uint8_t* FontPtr;         // the current font; null until one is set
extern const uint8_t* FontWidthTable;  // its width table
extern uint8_t FontHeight;
extern uint8_t FontWidth;
extern int32_t FontXSpacing;  // extra pixels after every character
extern int32_t FontYSpacing;  // extra pixels between lines
extern uint8_t ColorXlat[256];

// Whether size bytes hold a font whose every table and glyph lies inside
// them. Fonts are checked this way when loaded; the printer trusts them.
bool Check_Font(const void* font, int32_t size);
// A font read whole from a loose file or an archive member (Free_Block
// releases it); null when it is missing or fails the check.
void* Load_Font(const char* name);
// A font inside a cached archive, used in place; null when absent or bad.
const void* Fetch_Font(const char* name);

// Makes a font current (a null font changes nothing); answers the previous one.
const void* Set_Current_Font(const void* font);
// Entries first..last of colours (both taken modulo 16) become the colours of
// those low and high nibble values.
void Set_Font_Colors(const uint8_t* colours, int32_t first, int32_t last);
uint8_t* Get_Font_Color_Table();

int32_t Glyph_Width(int32_t character);
// Width of the widest line ("\r" separates lines), summed in 16 bits.
int32_t Text_Width(const char* text);

// Prints text at (x, y) of a locked view port in the current font: "\n"
// goes on at x = 0, "\r" at the left margin x, and a character that would
// pass the right edge starts a new line. Background 0 is transparent, any
// other colour fills the cells. Glyphs are clipped to the view on every
// side. Answers where the next character would go, or null when the text
// ran out of lines (or no font is set).
uint8_t* Draw_Text_In_Buffer(ViewPort& view, const char* text, int32_t x, int32_t y, uint8_t foreground,
                             uint8_t background);
