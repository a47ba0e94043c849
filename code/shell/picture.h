// Pictures and names many screens share: PCX and CPS pictures, whole files
// in memory, the fatal-error exit's message, the names built from numbers
// (language files, remap tables, high-resolution shapes), and clearing a
// page.
#pragma once

#include <cstdint>

class DrawBuffer;
class ViewPort;

constexpr int32_t PCX_HEADER_SIZE = 128;
constexpr int32_t PCX_PALETTE_SIZE = 768;

// The 256-colour picture of a PCX file in a new buffer the caller owns, with
// its palette in 6-bit form when one is asked for and the file holds one;
// none for a missing file or a header that is not a 256-colour picture's.
// Pixels past the end of the file's data stay colour 0.
DrawBuffer* Decode_PCX_File(const char* name, uint8_t* palette);
// Decodes the file onto the page at its origin; a file that does not decode
// leaves the page as it was.
void Load_PCX_To_Page(const char* name, ViewPort& page, uint8_t* palette);

// The 16-bit form of Load_Compressed_Picture: the size of the expanded
// picture, 0 when the file is missing, damaged or does not fit.
uint16_t Load_CPS_Picture(const char* name, void* work, int32_t work_size, void* destination,
                          int32_t destination_size, uint8_t* palette);

// The whole file in a new block the caller frees with delete[], its size in
// size; none when it is missing or the memory cannot be had.
uint8_t* Read_Whole_File(const char* name, int32_t* size);

// The fatal-error exit's message, on the console and the debug screen.
void Show_Fatal_Error(const char* message);

// "NAME.FRE" in a buffer the next call overwrites; none for none.
const char* Language_File_Name(const char* base);
// The theater's first letter, the base name and ".MRF" in a buffer the next
// call overwrites; none for a theater outside 0..3 or a name too long.
const char* Remap_File_Name(const char* base, int theater);
// The cached member of the shape's name, with "H" before it unless the
// screen is 320 pixels wide; none for a name too long.
const void* Hires_Shape(const char* name);
bool Is_High_Resolution();

// The page, or the rectangle of it, in colour 0; nothing when it will not
// lock.
void Clear_Page(ViewPort& page);
void Clear_Rect(ViewPort& page, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
