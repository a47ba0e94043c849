// Small routines many modules share: arithmetic, text, directions,
// colour conversions and colour tables.
#pragma once

#include <cstddef>
#include <cstdint>

class ViewPort;

int32_t Max(int32_t a, int32_t b);
int32_t Min(int32_t a, int32_t b);
// -2^31 has no positive counterpart and stays as it is.
int32_t Abs(int32_t a);
// Removes leading and trailing blanks and tabs in place.
void Trim_Blanks(char* text);
// At most size - 1 characters and the NUL; null copies as empty.
void Copy_Bounded(char* out, size_t size, const char* text);
// Compares as strcmp does, ASCII letters without regard to case.
int Compare_No_Case(const char* a, const char* b);
// The same over at most count characters.
int Compare_No_Case(const char* a, const char* b, int32_t count);
// The smallest 2^k - 1 not below n; 1 for 0.
uint32_t Power2_Mask(uint32_t n);
// a / b rounded to nearest, halves up; 0 when b is 0.
uint32_t Rounded_Divide(uint32_t a, uint32_t b);

// Facings: 0 north (toward smaller y), 64 east, clockwise.
uint8_t Facing_Between_Points(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// The nearest of the eight directions, a multiple of 32.
uint8_t Facing8_Between_Points(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// Red, green and blue are 6-bit (0 - 63); hue, saturation and value 0 - 255.
void RGB_To_HSV(int red, int green, int blue, int& hue, int& saturation, int& value);
void HSV_To_RGB(int hue, int saturation, int value, int& red, int& green, int& blue);

// Moves colours 1 - 239 toward the given colour by fraction / 256 and maps
// each to its nearest game colour; 0 and 240 - 255 stay themselves.
uint8_t* Make_Fade_Remap_Table(const uint8_t* palette, uint8_t* table, int colour, int fraction);
// Fills ColorPairTable from ColorPairPalette; nothing while that is null.
void Build_Color_Pair_Table();

// Sets one entry of the display palette through the hook the video service
// installs; until then it does nothing.
void Set_DAC_Entry(int index, int red, int green, int blue);
// For a 320-pixel planar mode this program never sets.
void Copy_To_Planar_VGA(ViewPort& port);

// A message box titled "Hexfall" with the information icon.
void Show_Info_Message(const char* text);

// Stand where other builds do work.
void Shake_Display(int count);
void Empty_Routine(int value);
int Empty_Value_Routine();
