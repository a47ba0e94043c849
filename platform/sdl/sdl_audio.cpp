#include "platform/sdl/sdl_audio.h"

#include <SDL.h>

#include "platform/audio.h"
#include "platform/sdl/sdl_core.h"

namespace platform::sdl {

namespace {

SDL_AudioDeviceID Device = 0;
AudioMixProc Mix = nullptr;

void Callback(void*, Uint8* stream, int length)
{
    const uint32_t frames = uint32_t(length) / (2 * AUDIO_OUTPUT_CHANNELS);
    if (Mix) {
        Mix(reinterpret_cast<int16_t*>(stream), frames);
    } else {
        SDL_memset(stream, 0, size_t(length));
    }
}

}  // namespace

bool Audio_Device_Open(AudioMixProc mix)
{
    if (Device) return true;
    if (!Acquire(SDL_INIT_AUDIO)) return false;
    SDL_AudioSpec wanted{};
    wanted.freq = AUDIO_OUTPUT_RATE;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = AUDIO_OUTPUT_CHANNELS;
    wanted.samples = 512;  // about 23 ms a callback, under the sound system's 25 ms service
    wanted.callback = Callback;
    Mix = mix;
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to whatever the hardware wants.
    Device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (!Device) {
        Mix = nullptr;
        Release(SDL_INIT_AUDIO);
        return false;
    }
    SDL_PauseAudioDevice(Device, 0);
    return true;
}

void Audio_Device_Close()
{
    if (!Device) return;
    SDL_CloseAudioDevice(Device);  // waits for a callback under way
    Device = 0;
    Mix = nullptr;
    Release(SDL_INIT_AUDIO);
}

}  // namespace platform::sdl
