// Numbered sound effects, placed on the map or not, and the announcer's one
// line at a time from the speech buffer. The samples come from the cached
// sound archives (effects) and the game files (speech); the sound system
// plays and mixes them.
#pragma once

#include <cstdint>

#include "library/types.h"

constexpr int EFFECT_COUNT = 108;
constexpr int SPEECH_COUNT = 46;
constexpr int SPEECH_BUFFER_SIZE = 50000;

// The speech buffer and what it holds: the line loaded (255 none) and the
// bytes read of it; the line waiting to start (255 none).
extern uint8_t SpeechBuffer[SPEECH_BUFFER_SIZE];
extern uint8_t SpeechLoaded;
extern int32_t SpeechLength;
extern uint8_t SpeechQueued;

// Volume and pan from where the sound is heard against the view (0: here),
// then Play_Effect.
int Play_Effect_At(int effect, Coord at, int variation = 0);
// volume 0-255, pan -0x7FFF..0x7FFF; the sample handle, -1 when nothing plays.
int Play_Effect(int effect, int volume, int variation = 0, int pan = 0);
// Queues a line unless one is queued already.
void Say(int line);
// Starts the queued line once the speech buffer is silent.
void Process_Speech();
void Hush();
// Serves the queue; true while a line waits or plays.
bool Saying();
// The file an effect plays for the variation ("GUN18.AUD"); empty for none.
const char* Effect_File_Name(int effect, int variation);

// Watchers of what is asked and what starts (the runner's sample list,
// tests); null: nobody watches.
struct SoundWatch {
    void (*Effect_Asked)(int effect, Coord at, int variation);
    void (*Speech_Asked)(int line);
    void (*Theme_Asked)(int theme);
    void (*Sample_Started)(const char* file, int volume, int pan, int priority, int handle);
};
extern SoundWatch SoundWatchers;
