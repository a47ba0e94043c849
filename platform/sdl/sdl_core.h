// Shared by the SDL backends only; nothing outside platform/ includes this.
#pragma once

#include <cstdint>

struct SDL_Window;

namespace platform {
struct ShownMessage;
namespace sdl {

// Reference-counted SDL_InitSubSystem / SDL_QuitSubSystem.
bool Acquire(uint32_t subsystems);
void Release(uint32_t subsystems);

// The one main window, made on first use at the given size; null when SDL
// has no display. Full screen on the desktop unless KORVANE_WINDOWED is set.
SDL_Window* Main_Window(int width = 640, int height = 480);
SDL_Window* Existing_Main_Window();
void Destroy_Main_Window();

// Answers the chosen button, or -1 when no box could be shown.
int Show_Message_Box(const ShownMessage& message);

}  // namespace sdl
}  // namespace platform
