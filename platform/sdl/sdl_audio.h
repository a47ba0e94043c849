// The device side of the sdl audio backend; used by platform/audio.cpp only.
#pragma once

#include <cstdint>

namespace platform::sdl {

// Fills frames of interleaved 16-bit stereo at the output rate.
using AudioMixProc = void (*)(int16_t* out, uint32_t frames);

// Opens the one output device at 22,050 Hz, 16-bit stereo, whose callback
// calls mix; false when SDL has no audio device. Never call either while
// holding a lock the mix procedure takes: closing waits for the callback.
bool Audio_Device_Open(AudioMixProc mix);
void Audio_Device_Close();

}  // namespace platform::sdl
