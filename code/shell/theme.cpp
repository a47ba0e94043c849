/*
 * Chooses and streams the music from a table whose row numbers are the theme numbers. Request_Song
 * queues a theme and fades out the current one; Update, which has to be called regularly, starts
 * the queued theme once the stream has ended and then queues an automatic pick, so the music goes
 * on. Scan must run before any automatic pick, since Is_Allowed refuses themes not marked present.
 */
#include "code/shell/theme.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "code/interface/printer.h"
#include "code/shell/effects.h"
#include "code/shell/globals.h"
#include "code/shell/pending.h"
#include "code/shell/options.h"
#include "library/gamefile.h"
#include "library/globals.h"
#include "library/mix.h"
#include "library/sound/sound.h"


namespace {

// Normal themes can be picked whenever their file is present. Variation themes may play from a
// .VAR file and, when not Normal, also need the special flag and a late enough scenario. Repeat
// themes follow themselves.
struct ThemeRow {
    const char* Name;
    int32_t Text;
    int32_t FirstScenario;
    int32_t Seconds;
    bool Normal;
    bool Variation;
    bool Repeat;
};

// The order matters: code outside the table names rows by number, as Is_Allowed does with 34,
// WIN1.
const ThemeRow Themes[THEME_COUNT] = {
    {"AIRSTRIK", 628, 0, 200, false, false, false}, {"80MX226M", 718, 0, 248, false, false, false},
    {"CHRG226M", 714, 0, 256, true, false, false},  {"CREP226M", 717, 0, 222, true, false, false},
    {"DRIL226M", 719, 0, 272, true, false, false},  {"DRON226M", 715, 0, 275, true, false, false},
    {"FIST226M", 716, 0, 212, true, false, false},  {"RECN226M", 721, 0, 261, true, false, false},
    {"VOIC226M", 722, 0, 306, true, false, false},  {"HEAVYG", 629, 0, 180, true, false, false},
    {"J1", 630, 4, 187, true, false, false},        {"JDI_V2", 631, 5, 183, true, false, false},
    {"RADIO", 632, 6, 183, true, false, false},     {"RAIN", 633, 7, 156, true, false, false},
    {"AOI", 191, 0, 168, true, true, false},        {"HXTHANG", 201, 12, 193, true, false, false},
    {"DIE", 205, 11, 162, false, false, false},     {"FWP", 204, 10, 53, true, false, false},
    {"IND", 193, 1, 175, true, false, false},       {"IND2", 634, 1, 38, true, false, false},
    {"JUSTDOIT", 197, 9, 142, true, false, false},  {"LINEFIRE", 198, 8, 125, true, false, false},
    {"MARCH", 199, 7, 157, true, false, false},     {"TARGET", 207, 0, 173, true, false, false},
    {"NOMERCY", 206, 2, 204, true, false, false},   {"OTP", 195, 3, 182, true, false, false},
    {"PRP", 196, 4, 211, true, false, false},       {"ROUT", 194, 12, 121, false, true, false},
    {"HEART", 635, 5, 206, false, true, false},     {"STOPTHEM", 200, 0, 190, true, false, false},
    {"TROUBLE", 192, 6, 191, true, true, false},    {"WARFARE", 203, 0, 182, true, false, false},
    {"BEFEARED", 202, 13, 164, false, true, false}, {"I_AM", 208, 6, 161, false, false, false},
    {"WIN1", 209, 0, 41, false, true, true},        {"MAP1", 209, 0, 61, false, false, true},
    {"VALKYRIE", 646, 0, 306, false, false, true},
};

// Theme numbers past the table are none wherever they would index it.
bool Is_Theme(int theme) { return theme >= 0 && theme < THEME_COUNT; }

uint32_t ThemeSeed = 1;

// Both ends are included. The upper bits are used because the low bits of such a generator repeat
// after a few draws.
int Theme_Random(int low, int high)
{
    ThemeSeed = ThemeSeed * 1103515245u + 12345u;
    return low + int((ThemeSeed >> 16) % uint32_t(high - low + 1));
}

}  // namespace

void Seed_Theme_Random(uint32_t seed) { ThemeSeed = seed ? seed : 1; }

ThemePlayer::ThemePlayer() : Stream(-1), Current(-1), Queued(THEME_QUEUE_NONE), Present{} {}

const char* ThemePlayer::Base_Name(int theme) { return Is_Theme(theme) ? Themes[theme].Name : "No theme"; }

const char* ThemePlayer::Display_Name_Id(int theme)
{
    if (!Is_Theme(theme)) return nullptr;
    const char* text = Text_String(Themes[theme].Text);
    return text ? text : "";
}

int ThemePlayer::Track_Length(int theme) { return Is_Theme(theme) ? Themes[theme].Seconds : 0; }

// The name lives in one static buffer that the next call overwrites, so it has to be used or
// copied before then.
const char* ThemePlayer::File_Name(int theme)
{
    static char name[16];
    if (!Is_Theme(theme)) {
        name[0] = '\0';
        return name;
    }
    if (Themes[theme].Variation && (SpecialFlags & 0x2000000)) {
        std::snprintf(name, sizeof name, "%s.VAR", Themes[theme].Name);
        GameFile file(name);
        // Without the variation's file the plain .AUD name is used.
        if (file.Exists_Anywhere()) return name;
    }
    std::snprintf(name, sizeof name, "%s.AUD", Themes[theme].Name);
    return name;
}

bool ThemePlayer::Is_Allowed(int theme) const
{
    if (!Is_Theme(theme) || !Present[theme]) return false;
    const ThemeRow& row = Themes[theme];
    if (row.Normal) return true;
    if (!(SpecialFlags & 0x2000000) || !row.Variation || theme == 34) return false;
    // Only games of type 0 are held to the scenario: with the flag set, ROUT is refused there
    // before scenario 12 and open in other games.
    if (GameType == 0 && ScenarioNumber < row.FirstScenario) return false;
    return theme != 10 || (SpecialFlags & 0x1000000);
}

int ThemePlayer::By_Name(const char* text)
{
    if (!text || !*text) return THEME_QUEUE_NONE;
    for (int theme = 0; theme < THEME_COUNT; ++theme) {
        if (strcasecmp(Themes[theme].Name, text) == 0) return theme;
    }
    // A second pass, so that an exact file name in a late row wins over a partial title in an
    // early one. Titles match on any part but, unlike file names, by exact case.
    for (int theme = 0; theme < THEME_COUNT; ++theme) {
        const char* name = Display_Name_Id(theme);
        if (name && std::strstr(name, text)) return theme;
    }
    return THEME_QUEUE_NONE;
}

bool ThemePlayer::Can_Play() { return Audio_Available && !SoundOff && MixArchive::Find_Archive("SCORES.MIX"); }

void ThemePlayer::Request_Song(int theme)
{
    if (SoundWatchers.Theme_Asked) SoundWatchers.Theme_Asked(theme);
    // A specific theme already queued is kept until it starts or Stop clears it; only an empty
    // queue or a pending pick can be replaced.
    if (!Can_Play() || (Queued != THEME_QUEUE_NONE && Queued != THEME_QUEUE_PICK)) return;
    if (theme != THEME_QUEUE_PICK && !Is_Theme(theme)) theme = -1;
    // At zero volume only a request for silence goes on, as it still fades the stream.
    if (Options.ScoreVolume == 0 && theme != -1) return;
    Queued = theme == -1 ? THEME_QUEUE_NONE : uint8_t(theme);
    if (Stream != -1) Fade_Out_Sample(Stream, 60);
}

int ThemePlayer::Start_Song(int theme)
{
    if (!Can_Play() || Options.ScoreVolume == 0) return Stream;
    // Stop also empties the queue, which is why Update reads Queued before this call and sets it
    // again afterwards.
    Stop();
    Current = Is_Theme(theme) ? int8_t(theme) : int8_t(-1);
    if (Current >= 0) Stream = Stream_File(File_Name(Current), 255, 1);
    return Stream;
}

void ThemePlayer::Stop()
{
    if (Can_Play() && Stream != -1) Halt_Sample(Stream);
    Stream = -1;
    Current = -1;
    Queued = THEME_QUEUE_NONE;
}

bool ThemePlayer::Still_Playing() const { return Can_Play() && Stream != -1 && Sample_State(Stream); }

void ThemePlayer::Update()
{
    if (Can_Play() && Options.ScoreVolume != 0 && !Still_Playing() && Queued != THEME_QUEUE_NONE) {
        int next = Queued;
        if (next == THEME_QUEUE_PICK) next = Pick_Next_Song(Current);
        Start_Song(next);
        // Also set when no theme was found, so the next Update tries again.
        Queued = THEME_QUEUE_PICK;
    }
    if (Audio_Available && !SoundOff) Service_Streams();
}

int ThemePlayer::Pick_Next_Song(int theme) const
{
    if (!Is_Theme(theme)) theme = -1;
    if (theme != -1 && (Themes[theme].Repeat || Options.Is_Score_Repeat())) return theme;
    if (Options.Is_Score_Shuffle()) {
        bool any = false;
        // Proves that another allowed theme exists; without one the drawing loop below would never
        // end.
        for (int other = 0; other <= THEME_LAST_CHOSEN && !any; ++other) any = other != theme && Is_Allowed(other);
        if (!any) return -1;
        for (;;) {
            const int drawn = Theme_Random(0, THEME_LAST_CHOSEN);
            if (drawn != theme && Is_Allowed(drawn)) return drawn;
        }
    }
    // In order from the one after the current (theme 0 without one), round
    // to the current itself.
    const int first = theme >= 0 && theme < THEME_LAST_CHOSEN ? theme + 1 : 0;
    for (int step = 0; step <= THEME_LAST_CHOSEN; ++step) {
        const int next = (first + step) % (THEME_LAST_CHOSEN + 1);
        if (Is_Allowed(next)) return next;
    }
    return -1;
}

void ThemePlayer::Scan()
{
    for (int theme = 0; theme < THEME_COUNT; ++theme) {
        GameFile file(File_Name(theme));
        // File_Name depends on SpecialFlags, so the result holds for the flags set at the time of
        // the scan.
        Present[theme] = file.Exists_Anywhere() != 0;
    }
}
