// The sample player: five channels, each with its own 32,768-byte looping
// buffer that a 25 ms service keeps filled 8,192 bytes ahead of the play
// cursor, decoding AUD data as it goes. Whole samples play from memory;
// streams (music) are fed block by block from disk or an archive. One module
// of global state: a single instance exists.
//
// Threads: the service runs on its timer's thread for the whole pass under
// SoundData.Lock. The main thread takes the lock only for short record
// updates and sets a channel's Busy mark while it works on that channel's
// buffer outside the lock; the service leaves busy channels alone.
#pragma once

#include <atomic>
#include <cstdint>

#include "library/sound/audfile.h"
#include "platform/audio.h"
#include "platform/lock.h"
#include "platform/window.h"

enum : int32_t {
    SOUND_CHANNELS = 5,
    SOUND_BUFFER_SIZE = 32768,
    SOUND_FILL_SIZE = 8192,
    SOUND_SERVICE_PERIOD = 25,  // ms
    STREAM_BLOCK_SIZE = 8320,
    STREAM_BLOCK_COUNT = 16,
};

// Hands a channel its next stream block: 1 while blocks remain, else 0.
using SoundBlockCallback = int (*)(int16_t handle, int16_t& next_index, const uint8_t*& next_piece,
                                   int32_t& next_bytes);

struct SoundChannel {
    std::atomic<int32_t> Playing{0};        // started and in use
    std::atomic<int32_t> StreamWaiting{0};  // a stream still loading its first blocks
    std::atomic<int32_t> Busy{0};           // worked on outside the lock
    int32_t IsStream = 0;
    const uint8_t* Sample = nullptr;
    platform::AudioBuffer* Buffer = nullptr;
    int32_t Rate = 0;
    int32_t SixteenBit = 0;  // 2 when 16-bit, else 0
    int32_t Stereo = 0;
    uint32_t WritePosition = 0;
    int32_t MoreData = 0;
    int32_t ShortSample = 0;
    const uint8_t* Current = nullptr;
    int32_t BytesLeft = 0;
    const uint8_t* NextPiece = nullptr;
    int32_t NextBytes = 0;
    int32_t Priority = 0;
    int16_t Handle = -1;
    int32_t Volume = 0;  // 0..255 x 128
    int32_t FadeStep = 0;
    uint8_t Compression = 0;
    int16_t Started = 0;
    SoundBlockCallback BlockCallback = nullptr;
    int16_t NextBlockIndex = 0;
    int32_t BlocksLoaded = 0;
    int32_t LastBlockSize = 0;
    int32_t StreamFile = -1;
    uint8_t* Ring = nullptr;
    IMAState Ima;
};

struct SoundState {
    int32_t AudioState = -1;           // 1 once Sound_Init succeeded
    std::atomic<int32_t> ShutDown{0};  // set by Sound_End
    platform::AudioDevice* Device = nullptr;
    platform::AudioBuffer* Primary = nullptr;
    platform::AudioFormat Format;  // asked of the primary buffer; every channel buffer's at start-up
    uint8_t* Scratch = nullptr;    // AUD_SCRATCH_SIZE bytes
    int32_t StreamBlockSize = STREAM_BLOCK_SIZE;
    int16_t StreamBlockCount = STREAM_BLOCK_COUNT;
    uint8_t* StreamRing = nullptr;  // StreamBlockCount blocks, made by the first stream
    int32_t EffectsVolume = 255;
    int32_t MusicVolume = 255;
    uint32_t ServiceTimer = 0;
    bool TimerRunning = false;
    platform::CriticalSection Lock;
    std::atomic<int32_t> FadeNesting{0};
    int32_t StreamSkip = 0;
    SoundChannel Channels[SOUND_CHANNELS];
};

extern SoundState SoundData;

extern int16_t Audio_Available;     // set by a successful Sound_Init
extern int32_t Defer_Stream_Reads;  // lowers the refill mark of playing streams
extern void (*Sound_Lost_Hook)();   // called when a buffer reports itself lost

int Sound_Init(platform::WindowHandle window, int bits, int stereo, int rate);
void Sound_End();
int32_t Sound_State();

// Handles are channels 0 to 4; -1 is none. Pan is taken and not applied.
// loaded, when known, is the size of the sample image in memory (header
// included); the header's data size is never trusted past it.
int Start_Sample(const void* sample, int priority, int volume, int pan = 0, int32_t loaded = -1);
int Start_Sample_On(const void* sample, int priority, int volume, int pan, int handle, int32_t loaded = -1);
void Halt_Sample(int handle);
void Halt_Sample_Playing(const void* sample);
int Sample_State(int handle);
int Sample_Busy(const void* sample);
void Fade_Out_Sample(int handle, int steps);
int Set_Effects_Volume(int volume);
int Set_Music_Volume(int volume);
int Free_Channel(int priority);

void* Load_Sample_File(const char* name);
int32_t Fill_Sample_Buffer(const char* name, void* buffer, int32_t size);
int32_t Read_Sample(int32_t handle, void* buffer, int32_t size);
void Free_Sample(const void* sample);
int32_t Sample_Duration(const void* sample);

int Set_Primary_Format();
int Restart_Primary_Buffer(int force);
void Halt_All_Samples();
void Stop_Sound_Timer();
void Start_Sound_Timer();

// Hundredths of a decibel for a volume 0..255.
int32_t Convert_Volume(int32_t volume);
bool Attempt_Buffer_Restore(platform::AudioBuffer* buffer);
void Reclaim_Sound_Buffers();
// One service pass; the caller holds SoundData.Lock.
void Service_Sound_Channels();
void Sound_Timer_Callback(void* user);

// 1 while the visible or the hidden page holds a surface lock; no sample
// starts then.
int32_t Any_Page_Locked();

// Streaming (music): a file read 8,320 bytes at a time into the shared ring
// and handed block after block to its channel.
int Stream_File(const char* name, int volume, int real_time);
int Stream_File_Full_Volume(const char* name, int real_time);
void Service_Streams();
void Refill_Stream(int handle);
int Start_Streamed_Sample(uint8_t* data, int32_t length, SoundBlockCallback callback, int volume, int handle);
int Stream_Block_Callback(int16_t handle, int16_t& next_index, const uint8_t*& next_piece, int32_t& next_bytes);
