// The game's texts are in code page 850; the desktop speaks UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::string Cp850_To_Utf8(std::string_view text);

// Characters with no code page 850 form become '?'.
std::string Utf8_To_Cp850(std::string_view text);

}  // namespace platform

namespace platform {

// The monochrome debug screen's code page 437, every byte shown as its glyph
// (0 as a blank).
std::string Cp437_To_Utf8(std::string_view text);

}  // namespace platform
