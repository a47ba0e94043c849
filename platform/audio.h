// Sound output: a device object, its primary buffer (the output format) and
// looping secondary buffers that the device mixes into one 22,050 Hz 16-bit
// stream, each converted from its own rate and scaled by its own volume.
// A buffer is written through a lock that answers up to two regions (the part
// past the buffer's end wraps to its start), and reports a play cursor and a
// status. Buffers can be lost and must then be restored before use.
// Backends: sdl (one SDL audio device; its callback mixes) and headless (the
// play cursors move only when a test or the manual clock advances them, and
// the mixed output is kept). KORVANE_AUDIO=off has no device at all.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

enum AudioResult : int32_t {
    AUDIO_OK = 0,
    AUDIO_NO_DEVICE,         // no sound output on this machine or run
    AUDIO_INVALID_OBJECT,    // not a live device or buffer
    AUDIO_INVALID_ARGUMENT,  // null out pointers, offsets or sizes out of range
    AUDIO_INVALID_CALL,      // the call does not apply to this buffer (a lock on the primary, a lock held twice)
    AUDIO_BAD_FORMAT,        // a format the device refuses
    AUDIO_BUFFER_LOST,       // the buffer's memory is gone: restore it first
    AUDIO_OUT_OF_MEMORY,
    AUDIO_COOPERATIVE_LEVEL,  // the device would not give this program its priority
    AUDIO_GENERIC_FAILURE,
};

// The rate and width of the mixed output, whatever the buffers hold.
enum : int32_t { AUDIO_OUTPUT_RATE = 22050, AUDIO_OUTPUT_CHANNELS = 2 };

// Status bits of Audio_Status.
enum AudioStatus : uint32_t {
    AUDIO_STATUS_PLAYING = 0x01,
    AUDIO_STATUS_LOST = 0x02,
    AUDIO_STATUS_LOOPING = 0x04,
};

// Volumes are in hundredths of a decibel, -10,000 (silent) to 0 (as recorded).
enum : int32_t { AUDIO_VOLUME_MIN = -10000, AUDIO_VOLUME_MAX = 0 };

// A PCM format: tag 1, 1 or 2 channels, 8-bit unsigned or 16-bit signed
// little-endian samples, stereo interleaved left first.
struct AudioFormat {
    uint16_t FormatTag = 1;
    uint16_t Channels = 1;
    uint32_t SamplesPerSec = 22050;
    uint32_t AvgBytesPerSec = 44100;
    uint16_t BlockAlign = 2;
    uint16_t BitsPerSample = 16;
};

// The format with its block alignment and byte rate worked out.
AudioFormat Make_Audio_Format(uint32_t rate, uint16_t bits, uint16_t channels);

struct AudioDevice;  // opaque
struct AudioBuffer;  // opaque

// A device object. Several may exist at once; they share the one output.
// Releasing a device releases every buffer made on it.
int32_t Audio_Create_Device(AudioDevice** device);
int32_t Audio_Release_Device(AudioDevice* device);
// The program asks for priority use of the device before making its primary buffer.
int32_t Audio_Set_Cooperative_Level(AudioDevice* device);

// The device's primary buffer: it holds no samples; its format is what the
// program asks of the output and its play state keeps the output running.
// Asking twice answers the same buffer.
int32_t Audio_Create_Primary_Buffer(AudioDevice* device, AudioBuffer** primary);
int32_t Audio_Set_Format(AudioBuffer* primary, const AudioFormat& format);
int32_t Audio_Get_Format(AudioBuffer* buffer, AudioFormat* format);

// A secondary buffer of that many bytes in that format, silent (zero-filled), stopped.
int32_t Audio_Create_Buffer(AudioDevice* device, const AudioFormat& format, uint32_t bytes, AudioBuffer** buffer);
// Releases a buffer; the primary buffer goes with its device.
int32_t Audio_Release_Buffer(AudioBuffer* buffer);

// Plays from the play cursor: looping, or once to the buffer's end.
int32_t Audio_Play(AudioBuffer* buffer, bool looping);
int32_t Audio_Stop(AudioBuffer* buffer);
int32_t Audio_Status(AudioBuffer* buffer, uint32_t* status);

// Byte offsets into the buffer. The write cursor is where data may safely
// be written from: the mixer has already taken everything before it.
int32_t Audio_Get_Position(AudioBuffer* buffer, uint32_t* play, uint32_t* write);
int32_t Audio_Set_Position(AudioBuffer* buffer, uint32_t play);

// Locks bytes from offset on (bytes 0 or the buffer size: the whole buffer).
// The first region runs to the buffer's end at most; the rest is the second
// region from the buffer's start (null and 0 when there is none). What is
// written there is heard only after Audio_Unlock with the same regions.
int32_t Audio_Lock(AudioBuffer* buffer, uint32_t offset, uint32_t bytes, void** first, uint32_t* first_bytes,
                   void** second, uint32_t* second_bytes);
int32_t Audio_Unlock(AudioBuffer* buffer, void* first, uint32_t first_bytes, void* second, uint32_t second_bytes);

// -10,000 to 0; anything else is refused.
int32_t Audio_Set_Volume(AudioBuffer* buffer, int32_t hundredths);
int32_t Audio_Get_Volume(AudioBuffer* buffer, int32_t* hundredths);

// Gives a lost buffer its memory back (zero-filled, stopped, cursor at 0);
// AUDIO_OK at once for a buffer that is not lost.
int32_t Audio_Restore(AudioBuffer* buffer);

// Output frames the mixer has made since the first device was created.
uint64_t Audio_Frames_Mixed();

// What the calls reached, for tests.
struct AudioCounts {
    int32_t Devices, Buffers, Releases, Plays, Stops, Locks, Volumes, Formats, Restores;
};
AudioCounts Audio_Get_Counts();

// Switches of the headless backend, for tests to reach the failure paths
// (the sdl backend never loses a buffer).
struct HeadlessAudioSwitches {
    bool FailDevice = false;            // Audio_Create_Device: no device
    bool FailCooperativeLevel = false;  // Audio_Set_Cooperative_Level refused
    bool FailPrimary = false;           // Audio_Create_Primary_Buffer refused
    bool FailPrimaryPlay = false;       // Audio_Play on a primary buffer refused
    std::vector<uint16_t> RefusedBits;  // Audio_Set_Format refuses these sample widths
    int32_t FailBuffers = 0;            // this many Audio_Create_Buffer calls fail, then they work
    bool FailLock = false;              // Audio_Lock refused (not lost)
    bool FailPosition = false;          // Audio_Get_Position refused (not lost)
    int32_t FailRestores = 0;           // this many Audio_Restore calls leave the buffer lost
    bool ClockDriven = true;            // under KORVANE_CLOCK=manual the clock moves the cursors
};
HeadlessAudioSwitches& Headless_Audio_Switches();
// Back to the defaults, counts and kept output cleared. Devices stay.
void Reset_Headless_Audio();
// Mixes that many output frames now, moving every playing buffer's cursor.
void Headless_Audio_Advance(uint32_t frames);
// The mixed output so far: interleaved left, right 16-bit samples at 22,050 Hz.
std::vector<int16_t> Headless_Audio_Output();
void Headless_Audio_Clear_Output();
// Every buffer of every device (primary buffers too) loses its memory.
void Headless_Lose_Audio_Buffers();

}  // namespace platform
