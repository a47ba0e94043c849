// Doubles 320-column pictures for the 640-pixel screen, putting between
// neighbouring pixels a colour from the colour-pair table.
#pragma once

#include <cstdint>

#include "library/globals.h"  // ColorPairTable

// Widens rows source rows of source width bytes into rows of twice that
// width, destination step bytes apart; the lines in between stay as they
// are. The source width must be even and at least 2, else nothing happens.
void Upscale_2X_Alternate_Lines(const uint8_t* source, uint8_t* destination, int32_t rows, int32_t source_width,
                                int32_t destination_step);
