#include "platform/sdl/sdl_video.h"

#include <SDL.h>

#include "platform/sdl/sdl_core.h"

namespace platform::sdl {

namespace {

SDL_Renderer* Renderer = nullptr;
SDL_Texture* Texture = nullptr;
int32_t TextureWidth = 0;
int32_t TextureHeight = 0;
bool MadeWindow = false;  // the window module may own it instead

void Drop_Renderer()
{
    if (Texture) SDL_DestroyTexture(Texture);
    if (Renderer) SDL_DestroyRenderer(Renderer);
    Texture = nullptr;
    Renderer = nullptr;
    TextureWidth = TextureHeight = 0;
}

}  // namespace

bool Video_Available()
{
    if (!Acquire(SDL_INIT_VIDEO)) return false;
    Release(SDL_INIT_VIDEO);
    return true;
}

bool Video_Window_Open(int32_t width, int32_t height)
{
    if (!Existing_Main_Window()) MadeWindow = true;
    SDL_Window* window = Main_Window(width, height);
    if (!window) {
        MadeWindow = false;
        return false;
    }
    if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP)) SDL_SetWindowSize(window, width, height);
    if (!Renderer) {
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        // No vsync here: the game waits for the blank itself, and a present
        // must never block the frame.
        Renderer = SDL_CreateRenderer(window, -1, 0);
        if (!Renderer) Renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        if (!Renderer) return false;
    }
    if (!Texture || TextureWidth != width || TextureHeight != height) {
        if (Texture) SDL_DestroyTexture(Texture);
        Texture = SDL_CreateTexture(Renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
        if (!Texture) {
            Drop_Renderer();
            return false;
        }
        TextureWidth = width;
        TextureHeight = height;
    }
    // Letterboxed scaling keeps the 8-bit page's aspect in any window.
    SDL_RenderSetLogicalSize(Renderer, width, height);
    return true;
}

void Video_Window_Show(const uint32_t* pixels, int32_t width, int32_t height)
{
    if (!Renderer || !Texture || width != TextureWidth || height != TextureHeight) return;
    SDL_UpdateTexture(Texture, nullptr, pixels, width * 4);
    SDL_SetRenderDrawColor(Renderer, 0, 0, 0, 255);
    SDL_RenderClear(Renderer);
    SDL_RenderCopy(Renderer, Texture, nullptr, nullptr);
    SDL_RenderPresent(Renderer);
}

void Video_Window_Close()
{
    Drop_Renderer();
    if (MadeWindow) Destroy_Main_Window();
    MadeWindow = false;
}

}  // namespace platform::sdl
