// The movie's sound track: sound chunks into the ring, the ring into the
// audio device's stream, and the playback clock of 60 ticks a second.
#pragma once

#include <cstdint>

#include "library/movie/vqa.h"

void Init_Movie_Ima_State(MovieImaState& state);

// Decodes IMA data into 8 or 16-bit samples of one or two channels (stereo:
// left from the even bytes, right from the odd ones), the channels sample by
// sample in turn, so that a chunk decodes over itself from the end of its
// output; answers the bytes written, at most output_size.
int32_t Decode_Movie_Ima(MovieImaState& state, const uint8_t* source, int32_t source_size, uint8_t* output,
                         int32_t output_size, int32_t bits, int32_t channels);

// The standard IMA ADPCM encoder over the same state: samples (8-bit unsigned
// or 16-bit signed little-endian) into output_size bytes of nibbles in the
// layout the decoder reads. Answers the bytes written.
int32_t Encode_IMA_Chunk(MovieImaState& state, const uint8_t* samples, int32_t sample_bytes, uint8_t* output,
                         int32_t output_size, int32_t bits, int32_t channels);

int32_t Open_Movie_Sound(MoviePlayer* player);
void Close_Movie_Sound(MoviePlayer* player);
int32_t Start_Movie_Sound(MoviePlayer* player);
void Stop_Movie_Sound(MoviePlayer* player);
int32_t Stage_Movie_Sound(MoviePlayer* player);
int32_t Read_Sound_Chunk_Raw(MoviePlayer* player, int32_t length);
int32_t Read_Sound_Chunk_Delta(MoviePlayer* player, int32_t length);
int32_t Read_Sound_Chunk_IMA(MoviePlayer* player, int32_t length);
// When the track has ended (its last chunk is loaded, or the file is): the
// last staged sound into the ring and its last block filled up with silence,
// so the whole track plays and the clock runs on after it. -10 while the
// ring has no room yet.
int32_t Flush_Movie_Sound(MoviePlayer* player);
// Empties the ring and the staging buffer (seeking).
void Clear_Movie_Sound(MoviePlayer* player);
// Hands the ring's current block to the stream once, or silence while the
// loader has not filled it; 1 when the ring moved on.
int32_t Feed_Movie_Sound_Block();
void Movie_Sound_Timer(void* user);
void Pause_Movie_Audio();
void Resume_Movie_Audio();
int32_t Start_Movie_Tick_Timer(MoviePlayer* player);
void Release_Movie_Tick_Timer(MoviePlayer* player);
void Set_Movie_Clock(MoviePlayer* player, int32_t ticks, int32_t method);
int32_t Read_Movie_Clock(MoviePlayer* player);
int32_t Movie_Clock_Method();
// The stream's volume in hundredths of a decibel for a volume of 0 to 255.
int32_t Movie_Volume_To_Attenuation(int32_t volume);
