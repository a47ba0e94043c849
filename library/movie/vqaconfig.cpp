/*
 * Reads INI-style text files for two purposes: filling the player's settings and turning a frame
 * number into a movie or palette file name. Every lookup goes through Get_Movie_Ini_String, which
 * opens the file, scans it line by line and closes it again, so nothing is cached between calls.
 * Section names, keys and the word values are compared without regard to case. The settings come
 * from one file with built-in fallbacks, while the name builder walks numbered scene entries and
 * adds up their frame ranges until one covers the requested frame.
 */
#include "library/movie/vqaconfig.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "library/movie/vqa.h"

namespace {

constexpr int32_t LINE_LENGTH = 80;

bool Is_Blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

char Lower(char c)
{
    // The cast matters: tolower is undefined for negative values, which a signed char above 127
    // would give.
    return char(std::tolower(static_cast<unsigned char>(c)));
}

bool Starts_With(const char* text, const char* prefix)
{
    for (; *prefix; ++text, ++prefix) {
        // A text shorter than the prefix fails here, as its terminator differs from the prefix
        // character, so the loop never reads past the end.
        if (Lower(*text) != Lower(*prefix)) return false;
    }
    return true;
}

bool Same_Text(const char* a, const char* b)
{
    return Starts_With(a, b) && std::strlen(a) == std::strlen(b);
}

int32_t Copy_Text(char* buffer, int32_t size, const char* text, size_t length)
{
    if (!buffer || size <= 0) return 0;
    // Text that is too long is cut, not refused: with a size of 5, "ABCDEF" becomes "ABCD" and the
    // answer is 4.
    if (length > size_t(size - 1)) length = size_t(size - 1);
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return int32_t(length);
}

bool Is_True(const char* text)
{
    return Same_Text(text, "True") || std::strcmp(text, "1") == 0;
}

// A [Path] entry with its trailing backslash.
void Path_Entry(const char* key, const char* scene_file, char* out, int32_t size)
{
    // One byte less is offered than the buffer has, which keeps room for the added backslash. With
    // 82 bytes the value is at most 80 characters, the backslash lands at index 80 and the
    // terminator at 81. An empty entry stays empty and adds nothing to the name.
    int32_t length = Get_Movie_Ini_String("Path", key, "", out, size - 1, scene_file);
    if (length > 0 && out[length - 1] != '\\') {
        out[length] = '\\';
        out[length + 1] = '\0';
    }
}

}  // namespace

void Trim_Trailing_Blanks(char* text)
{
    if (!text) return;
    size_t length = std::strlen(text);
    while (length > 0 && Is_Blank(text[length - 1])) text[--length] = '\0';
}

int32_t Read_Ini_Line(std::FILE* file, char* buffer, int32_t size)
{
    // A one-byte buffer could hold only the terminator, so a caller looping to the end of the file
    // would make no progress; it is refused.
    if (!file || !buffer || size <= 1 || !std::fgets(buffer, size, file)) return -1;
    // Only a line end goes: a last line without one keeps its last character.
    size_t length = std::strlen(buffer);
    if (length > 0 && buffer[length - 1] == '\n') buffer[--length] = '\0';
    if (length > 0 && buffer[length - 1] == '\r') buffer[--length] = '\0';
    return 0;
}

int32_t Get_Movie_Ini_String(const char* section, const char* key, const char* fallback, char* buffer, int32_t size,
                             const char* file_name)
{
    if (!fallback) fallback = "";
    // The fallback goes in first, so every later way out without a value leaves it in the buffer
    // with its length as the result.
    int32_t result = Copy_Text(buffer, size, fallback, std::strlen(fallback));
    if (!section || !key || !file_name || !buffer || size <= 0) return result;
    std::FILE* file = std::fopen(file_name, "r");
    if (!file) return result;

    char heading[LINE_LENGTH + 3];
    std::snprintf(heading, sizeof(heading), "[%s]", section);
    char line[LINE_LENGTH + 2];
    bool in_section = false;
    while (Read_Ini_Line(file, line, int32_t(sizeof(line))) == 0) {
        if (!in_section) {
            in_section = Starts_With(line, heading);
            continue;
        }
        // The next heading ends the search, so only the first section of that name is looked at.
        if (line[0] == '[') break;
        if (line[0] == ';' || !Starts_With(line, key)) continue;
        const char after = line[std::strlen(key)];
        // The key must end here, or a search for "Scene1" would stop at the line for "Scene10".
        if (!Is_Blank(after) && after != '=' && after != '\0') continue;
        const char* equals = std::strchr(line, '=');
        // A matching key without an equals sign ends the search and keeps the fallback; a later
        // duplicate is not tried.
        if (!equals) break;
        const char* value = equals + 1;
        while (*value && Is_Blank(*value)) ++value;
        size_t length = std::strlen(value);
        while (length > 0 && Is_Blank(value[length - 1])) --length;
        result = Copy_Text(buffer, size, value, length);
        break;
    }
    std::fclose(file);
    return result;
}

int32_t Get_Movie_Ini_Int(const char* section, const char* key, int32_t fallback, const char* file_name)
{
    char text[20];
    // The fallback travels as text and is parsed like a stored value. A value that is present but
    // does not start with a number therefore gives 0, not the fallback.
    std::snprintf(text, sizeof(text), "%d", fallback);
    char value[20];
    Get_Movie_Ini_String(section, key, text, value, int32_t(sizeof(value)), file_name);
    return int32_t(std::strtol(value, nullptr, 10));
}

int32_t MoviePlayer::Read_Config(MovieConfig* config)
{
    if (!config) return 0;
    *config = MovieConfig{};
    const char* name = std::getenv("VQACFG");
    if (!name || !*name) name = "PLAYER.INI";
    char text[LINE_LENGTH];
    // Each read overwrites the one shared text buffer, so a result must be used up before the next
    // read.
    auto read = [&](const char* key, const char* fallback) {
        Get_Movie_Ini_String("Player", key, fallback, text, int32_t(sizeof(text)), name);
        return text;
    };
    auto option = [&](const char* key, int32_t bit) {
        if (Is_True(read(key, "False"))) {
            config->OptionFlags |= bit;
        } else {
            config->OptionFlags &= ~bit;
        }
    };
    config->FrameRate = int32_t(std::strtol(read("FrameRate", "-1"), nullptr, 10));
    config->DrawRate = Same_Text(read("DrawRate", "Variable"), "Variable") ? -1 : 0;
    config->SoundRate = int32_t(std::strtol(read("AudioRate", "-1"), nullptr, 10));
    if (Is_True(read("SoundEnabled", "True"))) config->OptionFlags |= MOVIE_OPTION_SOUND;
    read("Port", "-1");
    // The port is parsed as hexadecimal, so "220" gives 544; -1 is tested as text first and stays
    // -1.
    config->SoundPort = std::strcmp(text, "-1") == 0 ? -1 : int32_t(std::strtol(text, nullptr, 16));
    config->SoundIrq = int32_t(std::strtol(read("IRQ", "-1"), nullptr, 10));
    config->SoundDma = int32_t(std::strtol(read("DMA", "-1"), nullptr, 10));
    option("SingleStep", MOVIE_OPTION_SINGLE_STEP);
    // Single stepping also turns off frame skipping.
    if (config->OptionFlags & MOVIE_OPTION_SINGLE_STEP) config->DrawFlags |= MOVIE_DRAW_NO_SKIP;
    option("SlowPalette", MOVIE_OPTION_SLOW_PALETTE);
    option("MonoOutput", MOVIE_OPTION_MONO);
    config->SoundBufferSize = 32768;
    config->SoundBlockSize = 2048;
    config->Volume = 255;
    config->SoundCardHandle = -1;
    config->SoundCard = 0xFFFF;
    config->FrameBuffers = 6;
    config->CodebookBuffers = 3;
    return 0;
}

int32_t Build_Movie_File_Name(const char* scene_file, int32_t frame, const char* extension, char* output,
                              int32_t output_size)
{
    if (!scene_file || !extension || !output || output_size <= 0) return -1;
    char root[LINE_LENGTH + 2], directory[LINE_LENGTH + 2];
    Path_Entry("Root", scene_file, root, int32_t(sizeof(root)));
    Path_Entry(extension, scene_file, directory, int32_t(sizeof(directory)));

    // snprintf answers the length the whole name needs, so a result equal to output_size already
    // means the name was cut: 12 characters need 13 bytes.
    auto put = [&](int written) { return written >= 0 && written < output_size ? 0 : -1; };
    if (Same_Text(extension, "VQG")) {
        char name[5];
        Get_Movie_Ini_String("Common", "Name", "", name, int32_t(sizeof(name)), scene_file);
        return put(
            std::snprintf(output, size_t(output_size), "%s%s%s%04d.%s", root, directory, name, frame, extension));
    }

    // Counts the frames of the scenes passed so far. With Scene1 = A,10,19 and Scene2 = B,5,9,
    // frame 12 passes the ten frames of Scene1 and becomes 12 - 10 + 5 = 7, hence B0007 plus the
    // extension.
    int64_t earlier = 0;
    for (int32_t scene = 1;; ++scene) {
        char key[20], line[LINE_LENGTH + 2];
        std::snprintf(key, sizeof(key), "Scene%d", scene);
        // Scenes must be numbered from 1 without a gap: the first missing or empty entry ends the
        // loop, which is also how a negative or too large frame comes to -1.
        if (Get_Movie_Ini_String("Scenes", key, "", line, int32_t(sizeof(line)), scene_file) <= 0) return -1;
        char* fields[4] = {};
        int32_t count = 0;
        for (char* field = line; field && count < 4; ++count) {
            fields[count] = field;
            char* comma = std::strchr(field, ',');
            if (comma) *comma = '\0';
            field = comma ? comma + 1 : nullptr;
        }
        for (int32_t i = 0; i < count; ++i) {
            while (Is_Blank(*fields[i])) ++fields[i];
            Trim_Trailing_Blanks(fields[i]);
        }
        if (count < 3 || !*fields[0] || !*fields[1] || !*fields[2]) return -1;
        const int64_t first = std::strtol(fields[1], nullptr, 10), last = std::strtol(fields[2], nullptr, 10);
        if (last < first) return -1;
        const int64_t frames = last - first + 1;
        if (frame >= earlier && frame < earlier + frames) {
            if (Same_Text(extension, "PAL")) {
                // The palette name is the optional fourth field and serves the whole scene, so no
                // frame number is added. It is required only when a palette is asked for.
                if (count < 4 || !*fields[3]) return -1;
                return put(std::snprintf(output, size_t(output_size), "%s%s%s.PAL", root, directory, fields[3]));
            }
            return put(std::snprintf(output, size_t(output_size), "%s%s%s%04lld.%s", root, directory, fields[0],
                                     static_cast<long long>(frame - earlier + first), extension));
        }
        earlier += frames;
    }
}
