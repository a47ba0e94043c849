/*
 * Holds the player's settings, applies them to the palette, sound and game delays, and keeps them
 * in the settings file. The setters clamp their input, and the four picture setters rebuild
 * GamePalette from UnadjustedPalette, so repeated changes do not add up. Reading passes each value
 * through these same rules. Writing edits the file's existing text in memory and then replaces the
 * file through a scratch copy, so a failed save leaves the old one in place.
 */
#include "code/shell/options.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "code/interface/printer.h"
#include "code/shell/effects.h"
#include "code/shell/globals.h"
#include "code/shell/ini.h"
#include "library/memory.h"
#include "library/misc.h"
#include "library/sound/sound.h"
#include "library/video/palette.h"
#include "platform/file.h"


namespace {

constexpr const char* SETTINGS_FILE = "KORVANE.INI";
constexpr const char* SECTION = "Options";
constexpr int VOLUME_TEST_EFFECT = 103;
// Room for the game keys a write may add to the file's text.
constexpr int32_t WRITE_ROOM = 1024;

int Clamp(int value, int low, int high)
{
    return value < low ? low : (value > high ? high : value);
}

// Brightness and contrast keep half the setting above 64.
uint8_t Half_Setting(int value)
{
    // Maps 0 to 64, 128 to 128 and 256 to 192, so neither setting can reach an extreme that wipes
    // out the picture.
    return uint8_t(64 + (Clamp(value, 0, 256) * 128 + 128) / 256);
}

// Rows are delays 1 to 4 and columns are speeds 0 to 7. A delay of 4 lasts 7 at speed 0 and 2 at
// speed 7; no entry is 0, so a delay never vanishes.
const uint8_t DelayTable[4][8] = {
    {2, 2, 1, 1, 1, 1, 1, 1},
    {3, 3, 3, 2, 2, 2, 1, 1},
    {5, 4, 4, 3, 3, 2, 2, 1},
    {7, 6, 5, 4, 4, 4, 3, 2},
};


}  // namespace

// These values hold until a settings file is read. A key missing from that file takes the default
// in Read_Settings, which can differ: Volume is 224 here and 160 there.
GameOptions::GameOptions()
    : GameSpeed(4),
      ScrollRate(4),
      Brightness(128),
      Volume(224),
      ScoreVolume(144),
      Contrast(128),
      Color(128),
      Tint(128),
      Flags(OPTION_AUTO_SCROLL | OPTION_DEATH_ANNOUNCE),
      MenuGeometry{}
{
}

void GameOptions::Set_Game_Speed(int32_t speed)
{
    GameSpeed = Clamp(speed, 0, 7);
}

void GameOptions::Set_Scroll_Rate(int32_t rate)
{
    ScrollRate = Clamp(rate, 0, 7);
}

// GamePalette is recalculated in any case, but it goes to the screen only when BoxTextureFrame is
// set. The other three picture setters work the same way.
void GameOptions::Set_Brightness(int value)
{
    Brightness = Half_Setting(value);
    Fixup_Palette();
    if (BoxTextureFrame) Install_Palette(GamePalette);
}

void GameOptions::Set_Contrast(int value)
{
    Contrast = Half_Setting(value);
    Fixup_Palette();
    if (BoxTextureFrame) Install_Palette(GamePalette);
}

void GameOptions::Set_Color(int value)
{
    Color = uint8_t(Clamp(value, 0, 255));
    Fixup_Palette();
    if (BoxTextureFrame) Install_Palette(GamePalette);
}

void GameOptions::Set_Tint(int value)
{
    Tint = uint8_t(Clamp(value, 0, 255));
    Fixup_Palette();
    if (BoxTextureFrame) Install_Palette(GamePalette);
}

void GameOptions::Set_Effects_Volume(int value, bool play_sample)
{
    Volume = uint8_t(Clamp(value, 0, 255));
    if (play_sample) Play_Effect_At(VOLUME_TEST_EFFECT, 0);
}

// The leading :: picks the global function; without it the method would call itself.
void GameOptions::Set_Music_Volume(int value)
{
    ScoreVolume = uint8_t(Clamp(value, 0, 255));
    ::Set_Music_Volume(ScoreVolume);
}

void GameOptions::Apply_Score_Volume() const
{
    ::Set_Music_Volume(ScoreVolume);
}

// Only the lowest bit of the argument counts, and the other bits of Flags are kept.
void GameOptions::Set_Music_Repeat(int flag)
{
    Flags = uint8_t((Flags & ~OPTION_SCORE_REPEAT) | ((flag & 1) ? OPTION_SCORE_REPEAT : 0));
}

void GameOptions::Set_Music_Shuffle(int flag)
{
    Flags = uint8_t((Flags & ~OPTION_SCORE_SHUFFLE) | ((flag & 1) ? OPTION_SCORE_SHUFFLE : 0));
}

// Brightness and contrast go through their getters because they are stored in halved form. Passing
// the stored value straight back would shrink it again, from 192 to 160.
void GameOptions::Set()
{
    Set_Brightness(Get_Brightness());
    Set_Contrast(Get_Contrast());
    Set_Color(Color);
    Set_Tint(Tint);
    Set_Effects_Volume(Volume, false);
    Set_Music_Volume(ScoreVolume);
    Set_Music_Repeat(Is_Score_Repeat());
    Set_Music_Shuffle(Is_Score_Shuffle());
}

void GameOptions::Fixup_Palette() const
{
    Apply_Picture_Settings(UnadjustedPalette, GamePalette, Brightness, Color, Tint, Contrast);
}

// Adds 128 to round before dividing by 256: a volume of 255 with the option at 224 gives 57248 /
// 256, or 223. The 64-bit sum cannot overflow, and the cap limits the result to 65535.
int GameOptions::Scale_Volume(int volume) const
{
    int64_t sum = int64_t(volume) * Volume + 128;
    if (sum > 16777215) sum = 16777215;
    return int(sum / 256);
}

// Zero and negative delays pass unchanged. Up to 4 the table is used, as the division is too
// coarse for small numbers; above that a delay of 10 becomes 80 at speed 0, 16 at speed 4 and 10
// at speed 7.
int32_t GameOptions::Scale_Delay_For_Speed(int32_t delay) const
{
    if (delay <= 0) return delay;
    const int speed = Clamp(GameSpeed, 0, 7);
    if (delay <= 4) return DelayTable[delay - 1][speed];
    return int32_t(uint32_t(delay) * 8u / uint32_t(speed + 1));
}

// For all four settings 128 is neutral. Each entry is read in full before it is written, so source
// and target may be the same palette. Entry 255 is left out of the adjustment and copied as it is.
void GameOptions::Apply_Picture_Settings(const uint8_t* source, uint8_t* target, int brightness, int color, int tint,
                                         int contrast)
{
    if (!source || !target) return;
    for (int index = 0; index < 255; ++index) {
        const uint8_t* rgb = source + index * 3;
        int hue = 0;
        int saturation = 0;
        int value = 0;
        RGB_To_HSV(rgb[0], rgb[1], rgb[2], hue, saturation, value);
        value = Clamp(int(unsigned(value * brightness) >> 7), 0, 255);
        // Contrast stretches or shrinks the distance from the middle value 128, after brightness
        // has been applied and clamped. A value of 200 at contrast 64 becomes 72 * 64 / 128 + 128,
        // or 164.
        value = Clamp((value - 128) * contrast / 128 + 128, 0, 255);
        saturation = Clamp(saturation * color / 128, 0, 255);
        hue = Clamp(hue * tint / 128, 0, 255);
        int red = 0;
        int green = 0;
        int blue = 0;
        HSV_To_RGB(hue, saturation, value, red, green, blue);
        target[index * 3] = uint8_t(red);
        target[index * 3 + 1] = uint8_t(green);
        target[index * 3 + 2] = uint8_t(blue);
    }
    if (target != source) {
        for (int part = 0; part < 3; ++part) target[255 * 3 + part] = source[255 * 3 + part];
    }
}

// Without a readable file the current settings stay untouched. The effects volume is set without
// its test sample, so loading makes no noise.
void GameOptions::Read_Settings()
{
    int32_t size = 0;
    char* text = Read_Settings_File(SETTINGS_FILE, 0, size);
    if (!text) return;
    Set_Game_Speed(Get_Ini_Int(SECTION, "GameSpeed", 4, text));
    Set_Scroll_Rate(Get_Ini_Int(SECTION, "ScrollRate", 4, text));
    Set_Brightness(Clamp(Get_Ini_Int(SECTION, "Brightness", 128, text), 0, 256));
    Set_Effects_Volume(Get_Ini_Int(SECTION, "Volume", 160, text), false);
    Set_Music_Volume(Get_Ini_Int(SECTION, "ScoreVolume", 255, text));
    Set_Contrast(Clamp(Get_Ini_Int(SECTION, "Contrast", 128, text), 0, 256));
    Set_Color(Clamp(Get_Ini_Int(SECTION, "Color", 128, text), 0, 255));
    Set_Tint(Clamp(Get_Ini_Int(SECTION, "Tint", 128, text), 0, 255));
    auto flag = [&](const char* key, int32_t def, uint8_t bit) {
        Flags = uint8_t((Flags & ~bit) | ((Get_Ini_Int(SECTION, key, def, text) & 1) ? bit : 0));
    };
    flag("AutoScroll", 1, OPTION_AUTO_SCROLL);
    Set_Music_Repeat(Get_Ini_Int(SECTION, "IsScoreRepeat", 0, text));
    Set_Music_Shuffle(Get_Ini_Int(SECTION, "IsScoreShuffle", 0, text));
    flag("DeathAnnounce", 0, OPTION_DEATH_ANNOUNCE);
    flag("FreeScrolling", 0, OPTION_FREE_SCROLLING);
    SlowPalette = Get_Ini_Int(SECTION, "SlowPalette", 1, text);
    Free_Block(text);
}

// Starts from the file's present text, so entries other than the keys listed here survive.
// SlowPalette is read from the file but is not among them.
bool GameOptions::Write_Settings() const
{
    int32_t size = 0;
    char* text = Read_Settings_File(SETTINGS_FILE, WRITE_ROOM, size);
    // With no text to start from, a cleared block serves as an empty file for the keys to be added
    // to.
    if (!text) {
        size = WRITE_ROOM;
        text = static_cast<char*>(Alloc_Block(size, MEM_CLEAR));
        if (!text) return false;
    }
    const struct {
        const char* Key;
        int32_t Value;
    } keys[] = {
        {"GameSpeed", GameSpeed},
        {"ScrollRate", ScrollRate},
        {"Brightness", Get_Brightness()},
        {"Volume", Volume},
        {"ScoreVolume", ScoreVolume},
        {"Contrast", Get_Contrast()},
        {"Color", Color},
        {"Tint", Tint},
        {"AutoScroll", Is_Auto_Scroll()},
        {"IsScoreRepeat", Is_Score_Repeat()},
        {"IsScoreShuffle", Is_Score_Shuffle()},
        {"DeathAnnounce", Is_Death_Announce()},
        {"FreeScrolling", Is_Free_Scrolling()},
    };
    bool good = true;
    // Put_Ini_Int stands before good so that each key is tried even after one has failed; a single
    // failure still prevents the write.
    for (const auto& key : keys) good = Put_Ini_Int(SECTION, key.Key, key.Value, text, size) && good;
    good = good && Write_Settings_File(SETTINGS_FILE, text, int32_t(std::strlen(text)));
    Free_Block(text);
    return good;
}

// The caller frees the result with Free_Block. The size answered is the whole block, not the
// text's length: a 500-byte file with room 1024 gives 1525, including the terminator left by the
// cleared memory.
char* Read_Settings_File(const char* name, int32_t room, int32_t& size)
{
    size = 0;
    const int handle = platform::File_Open(name, platform::FILE_READ);
    if (handle < 0) return nullptr;
    const int32_t length = platform::File_Size(handle);
    char* text = nullptr;
    // A negative length signals a failure, and the 64-bit sum keeps a huge file from wrapping the
    // size.
    if (length >= 0 && room >= 0 && int64_t(length) + room + 1 <= INT32_MAX) {
        size = length + room + 1;
        text = static_cast<char*>(Alloc_Block(size, MEM_CLEAR));
        if (text && platform::File_Read(handle, text, length) != length) {
            Free_Block(text);
            text = nullptr;
        }
    }
    platform::File_Close(handle);
    if (!text) size = 0;
    return text;
}

// Writes the whole text to a scratch file beside the target and renames it over the target only
// when everything succeeded, so a partial write never replaces the settings.
bool Write_Settings_File(const char* name, const char* text, int32_t length)
{
    std::string target;
    if (!text || length < 0 || !platform::Link_Target(platform::Host_Path(name), target) || target.empty()) {
        return false;
    }
    std::error_code error;
    const bool existed = std::filesystem::exists(target, error);
    const std::string scratch = target + ".NEW";
    // Created afresh, never through whatever a crash left under the name.
    std::filesystem::remove(scratch, error);
    // The x makes fopen fail if the name still exists, for example because the removal above did
    // not work.
    std::FILE* file = std::fopen(scratch.c_str(), "wbx");
    if (!file) return false;
    // Flush and close are checked too, since buffered data may fail to reach the disk only then.
    // Each call stands before good, so the file is closed even after an error.
    bool good = std::fwrite(text, 1, size_t(length), file) == size_t(length);
    good = std::fflush(file) == 0 && good;
    good = std::fclose(file) == 0 && good;
    // The rename would otherwise give the settings file the scratch file's permissions. Failing to
    // carry them over does not stop the save.
    if (good && existed) {
        const std::filesystem::perms mode = std::filesystem::status(target, error).permissions();
        if (!error) std::filesystem::permissions(scratch, mode, error);
    }
    if (good) {
        std::filesystem::rename(scratch, target, error);
        good = !error;
    }
    // Removes the scratch file after any failure, including that of the rename.
    if (!good) std::filesystem::remove(scratch, error);
    return good;
}
