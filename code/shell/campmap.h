// The campaign world map and the picture effects it shares.
#pragma once

#include <cstdint>

class ViewPort;

// Copies the rectangle pixel by pixel in a random order to the same place
// of the destination.
void Dissolve_Copy(int32_t x, int32_t y, int32_t width, int32_t height, ViewPort& source, ViewPort& destination,
                   int32_t delay, bool wipe);
