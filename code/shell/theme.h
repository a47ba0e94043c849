// The background music: the one ThemePlayer, Music, streams a theme of the
// music archive, starts the asked-for one once the last has faded, and picks
// the next by itself (in order, shuffled or repeated) among the themes the
// current game allows.
#pragma once

#include <cstdint>

constexpr int THEME_COUNT = 37;
// The automatic choice walks themes 0 to THEME_LAST_CHOSEN.
constexpr int THEME_LAST_CHOSEN = 32;
// Queue values besides a theme number.
constexpr uint8_t THEME_QUEUE_NONE = 255;
constexpr uint8_t THEME_QUEUE_PICK = 254;

class ThemePlayer {
public:
    ThemePlayer();

    static const char* Base_Name(int theme);
    // The display name's text; null for none.
    static const char* Display_Name_Id(int theme);
    static int Track_Length(int theme);
    // The name to stream, in a shared buffer.
    static const char* File_Name(int theme);
    bool Is_Allowed(int theme) const;
    // A theme number, 255 none.
    static int By_Name(const char* text);

    void Request_Song(int theme);
    int Start_Song(int theme);
    void Stop();
    bool Still_Playing() const;
    // Once a frame: the next theme once the stream has ended, and the streams' upkeep.
    void Update();
    int Pick_Next_Song(int theme) const;
    // Which theme files exist anywhere.
    void Scan();
    // The music archive, digital sound, and sound not switched off.
    static bool Can_Play();

    int32_t Stream;
    int8_t Current;
    uint8_t Queued;
    bool Present[THEME_COUNT];
};

extern ThemePlayer Music;

// The shuffle's own generator: this machine's music never moves a generator
// the peers share.
void Seed_Theme_Random(uint32_t seed);
