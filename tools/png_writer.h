// A writer of 8-bit palette pictures as PNG files, for people to look at
// what the game drew. The pixel data is stored without compression.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// width x height bytes, a 768-byte palette of 6-bit components.
bool Make_Png(int32_t width, int32_t height, const std::vector<uint8_t>& pixels, const std::vector<uint8_t>& palette,
              std::vector<uint8_t>& file, std::string& error);
