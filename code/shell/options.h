// The player's settings of the game (speed, scrolling, picture, volumes,
// music order, a few switches) in the one object Options: read from and
// written to KORVANE.INI's [Options] section, applied to the palette and the
// sound system, and the scaling of game delays by the game speed.
#pragma once

#include <cstdint>

enum : uint8_t {
    OPTION_AUTO_SCROLL = 0x01,
    OPTION_SCORE_REPEAT = 0x02,
    OPTION_SCORE_SHUFFLE = 0x04,
    OPTION_DEATH_ANNOUNCE = 0x08,
    OPTION_FREE_SCROLLING = 0x10,
};

class GameOptions {
public:
    GameOptions();

    // 0 to 7: the speed is a column of the delay table and, plus 1, a
    // divisor, so anything outside is brought to the nearest end.
    void Set_Game_Speed(int32_t speed);
    void Set_Scroll_Rate(int32_t rate);

    // Settings 0 to 255, kept as 64 + value / 2 so that 128 is neutral; the
    // palette is rebuilt and, in a game, shown at once.
    void Set_Brightness(int value);
    int Get_Brightness() const { return Brightness * 2 - 128; }
    void Set_Contrast(int value);
    int Get_Contrast() const { return Contrast * 2 - 128; }
    void Set_Color(int value);
    int Get_Color() const { return Color; }
    void Set_Tint(int value);
    int Get_Tint() const { return Tint; }

    // play_sample: the volume test effect lets the new level be heard.
    void Set_Effects_Volume(int value, bool play_sample);
    void Set_Music_Volume(int value);
    void Apply_Score_Volume() const;
    void Set_Music_Repeat(int flag);
    void Set_Music_Shuffle(int flag);

    bool Is_Auto_Scroll() const { return Flags & OPTION_AUTO_SCROLL; }
    bool Is_Score_Repeat() const { return Flags & OPTION_SCORE_REPEAT; }
    bool Is_Score_Shuffle() const { return Flags & OPTION_SCORE_SHUFFLE; }
    bool Is_Death_Announce() const { return Flags & OPTION_DEATH_ANNOUNCE; }
    bool Is_Free_Scrolling() const { return Flags & OPTION_FREE_SCROLLING; }
    // Selection and order acknowledgements: no setting turns them off.
    bool Is_Voice_Responses() const { return true; }

    // Every stored value through its setter, as a mission starts.
    void Set();
    // The in-game options menu, between two frames.
    void Process();
    // GamePalette rebuilt from UnadjustedPalette, not shown.
    void Fixup_Palette() const;
    int Scale_Volume(int volume) const;
    int32_t Scale_Delay_For_Speed(int32_t delay) const;

    // Nothing is read without KORVANE.INI. Writing keeps every other line
    // of the file; false, with the old file left whole, when it fails.
    void Read_Settings();
    bool Write_Settings() const;

    // Colours 0 to 254 of source adjusted into target; 255 copied as it is.
    static void Apply_Picture_Settings(const uint8_t* source, uint8_t* target, int brightness, int color, int tint,
                                       int contrast);

    int32_t GameSpeed;
    int32_t ScrollRate;
    uint8_t Brightness;
    uint8_t Volume;
    uint8_t ScoreVolume;
    uint8_t Contrast;
    uint8_t Color;
    uint8_t Tint;
    uint8_t Flags;
    // The in-game options menu's positions, set for the screen's resolution.
    int32_t MenuGeometry[11];
};

extern GameOptions Options;

// A settings file read whole: a block of the file's size plus room bytes
// and a NUL, which the caller frees (Free_Block); size is the whole block.
// Null when the file is missing or cannot be read.
char* Read_Settings_File(const char* name, int32_t room, int32_t& size);
// Replaces the settings file with text: written beside it and renamed over
// the file read, in its letter case; a link stays a link and the file it
// names is the one replaced. False, with the old file as it was, when any
// step fails.
bool Write_Settings_File(const char* name, const char* text, int32_t length);
