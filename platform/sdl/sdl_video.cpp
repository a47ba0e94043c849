#include "platform/sdl/sdl_video.h"

#include <SDL.h>

#include <cstdio>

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

// SDL_VIDEODRIVER names one driver or a list of them separated by commas.
bool Driver_Asked_For(const char* driver)
{
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (!asked) return false;
    const size_t length = SDL_strlen(driver);
    for (const char* at = asked; *at;) {
        const char* end = SDL_strchr(at, ',');
        size_t item = end ? size_t(end - at) : SDL_strlen(at);
        if (item == length && SDL_strncasecmp(at, driver, length) == 0) return true;
        if (!end) break;
        at = end + 1;
    }
    return false;
}

}  // namespace

bool Video_Available()
{
    if (!Acquire(SDL_INIT_VIDEO)) {
        std::fprintf(stderr, "korvane: no display to open the screen on (%s); KORVANE_VIDEO=headless runs without one\n",
                     SDL_GetError());
        return false;
    }
    // With no display SDL falls back to drivers that show nothing: a game
    // nobody can see is a failure to open the screen, unless one was asked for.
    const char* driver = SDL_GetCurrentVideoDriver();
    bool stand_in = driver && (SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0);
    if (stand_in && !Driver_Asked_For(driver)) {
        std::fprintf(stderr,
                     "korvane: no display to open the screen on (SDL offers only its %s driver); "
                     "KORVANE_VIDEO=headless runs without one\n",
                     driver);
        Release(SDL_INIT_VIDEO);
        return false;
    }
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

void Video_Window_Show(const uint8_t* pixels, int32_t pitch, const uint32_t* lookup, int32_t width, int32_t height)
{
    if (!Renderer || !Texture || width != TextureWidth || height != TextureHeight) return;
    void* locked = nullptr;
    int locked_pitch = 0;
    if (SDL_LockTexture(Texture, nullptr, &locked, &locked_pitch) != 0) return;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* from = pixels + size_t(y) * size_t(pitch);
        uint32_t* to = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked) + size_t(y) * size_t(locked_pitch));
        for (int32_t x = 0; x < width; ++x) to[x] = lookup[from[x]];
    }
    SDL_UnlockTexture(Texture);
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
