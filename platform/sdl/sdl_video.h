// The window side of the sdl video backend; used by platform/video.cpp only.
#pragma once

#include <cstdint>

namespace platform::sdl {

// Opens (or resizes) the main window for a mode and makes its renderer.
bool Video_Window_Open(int32_t width, int32_t height);
// Shows one 8-bit page through a lookup of 0xAARRGGBB colours, converted
// straight into the window's texture and scaled with its aspect kept.
void Video_Window_Show(const uint8_t* pixels, int32_t pitch, const uint32_t* lookup, int32_t width, int32_t height);
void Video_Window_Close();
// Checks that SDL's video can start at all.
bool Video_Available();

}  // namespace platform::sdl
