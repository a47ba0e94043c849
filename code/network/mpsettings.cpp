/*
 * Keeps the multiplayer settings in globals and moves them between those globals and one settings
 * file. Loading empties the owned lists, reads the player and serial values, then the init strings
 * and last the phone book, because each entry's init-string index is checked against the list
 * already read. Storing builds the whole text in memory and writes it out only if every value
 * could be put in. The scenario scan stands apart: it fills two parallel lists whose names point
 * into a static table, while init strings and phone entries are allocated blocks freed here.
 */
#include "code/network/mpsettings.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "code/shell/globals.h"
#include "code/shell/ini.h"
#include "code/shell/options.h"
#include "code/world/scenario.h"
#include "library/gamefile.h"
#include "library/globals.h"
#include "library/memory.h"

int32_t ScenarioIndex = -1;
DynamicVector<int32_t> ScenarioNumbers;
DynamicVector<char*> ScenarioNames;
char GameName[12] = "";
// Runs before main, so Default_Serial_Settings must not rely on globals that may not be
// constructed yet.
SerialSettings SerialDefaults = Default_Serial_Settings();
DynamicVector<PhoneEntry*> PhoneBook;
int32_t PhoneIndex = -1;
// Indexed by DialMethod; Dial_Method turns the letter back into the index on loading.
const char* const DialMethodText[2] = {"T", "P"};
int32_t CheckHeap = 0;
// The largest int32_t, so no ordinary frame count reaches it while no trap is set.
int32_t TrapFrame = 0x7FFFFFFF;
int32_t TrapObjectType = 0;
uint32_t TrapCoord = 0;
uint32_t TrapThis = 0;
int32_t TrapCell = 0;

namespace {

constexpr const char* SETTINGS_FILE = "KORVANE.INI";
constexpr int32_t KEY_LIST_SIZE = 8192;
// The base room for the text; Store_Multiplayer_Setup adds 200 characters for each init string and
// phone entry.
constexpr int32_t STORE_ROOM = 16000;

// ScenarioNames holds pointers into this table, so its names must not be freed, and a new scan
// overwrites what older pointers show.
char ScenarioNameTable[MPLAYER_SCENARIO_MAX][MPLAYER_SCENARIO_NAME];

// Copies at most size - 1 characters and then terminates, so size must be at least 1: "ABCDE" into
// 4 bytes gives "ABC". A null source gives an empty string.
void Copy_Text(char* target, const char* source, size_t size)
{
    size_t length = 0;
    if (source) {
        while (length + 1 < size && source[length]) ++length;
        std::memcpy(target, source, length);
    }
    target[length] = '\0';
}

void Upper_Case(char* text)
{
    // Without the cast, a character above 127 could reach toupper as a negative value, which is
    // undefined.
    for (; *text; ++text) *text = char(std::toupper(uint8_t(*text)));
}

// A value outside low-high is read as its default.
int32_t In_Range(int32_t value, int32_t low, int32_t high, int32_t def)
{
    return value < low || value > high ? def : value;
}

// Just the single letter P in either case means pulse; "PULSE" or an empty text gives 0, tone.
uint8_t Dial_Method(const char* text) { return (text[0] == 'P' || text[0] == 'p') && !text[1] ? 1 : 0; }

// Text after the digits is ignored, so "12x" gives 12; an empty text, "x12" or a number beyond 32
// bits gives the default.
int32_t Parse_Int(const char* text, int32_t def)
{
    if (!*text) return def;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || value < INT32_MIN || value > INT32_MAX) return def;
    return int32_t(value);
}

// The 32 bits are kept as a pattern, so "FFFFFFFF" comes back as -1; nine significant digits are
// too many and give the default.
int32_t Parse_Hex(const char* text, int32_t def)
{
    if (!*text) return def;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 16);
    if (end == text || value > 0xFFFFFFFFul) return def;
    return int32_t(uint32_t(value));
}

void Clear_Init_Strings()
{
    // The blocks go first, since the list holds the only pointers to them.
    for (int32_t i = 0; i < InitStrings.Used_Count(); ++i) Free_Block(InitStrings[i]);
    InitStrings.Clear();
}

void Clear_Phone_Book()
{
    for (int32_t i = 0; i < PhoneBook.Used_Count(); ++i) {
        Free_Block(PhoneBook[i]);
    }
    PhoneBook.Clear();
}

// The call-waiting index runs 0-3, the init-string index over the list.
void Check_Indexes(SerialSettings& settings)
{
    settings.CallWaitStringIndex = In_Range(settings.CallWaitStringIndex, 0, 3, 3);
    // For an empty list the upper bound is -1, so even 0 is out of range and falls to the default,
    // which is 0 again. With three strings, 2 is kept and 3 becomes 0.
    settings.InitStringIndex = In_Range(settings.InitStringIndex, 0, InitStrings.Used_Count() - 1, 0);
}

// The phone book's value, cut at each bar into its twelve fields; a missing
// field keeps its default.
PhoneEntry* Read_Phone_Entry(const char* value)
{
    auto* entry = static_cast<PhoneEntry*>(Alloc_Block(int32_t(sizeof(PhoneEntry)), MEM_CLEAR));
    if (!entry) return nullptr;
    // The defaults come first because a value with fewer bars ends the loop early and leaves the
    // later fields untouched.
    entry->Settings = Default_Serial_Settings();
    char field[PHONE_VALUE_MAX + 1];
    const char* at = value;
    for (int index = 0; index < 12 && at; ++index) {
        const char* bar = std::strchr(at, '|');
        const size_t length = bar ? size_t(bar - at) : std::strlen(at);
        // The text runs on past the bar, so the precision stops the copy at the field's end, and
        // the size cuts a field too long for the buffer.
        std::snprintf(field, sizeof field, "%.*s", int(length), at);
        at = bar ? bar + 1 : nullptr;
        SerialSettings& s = entry->Settings;
        // An empty field between two bars still arrives here; the parsers then give the default
        // passed to them, the same as for a missing field.
        switch (index) {
        case 0: Copy_Text(entry->Name, field, sizeof entry->Name); break;
        case 1: Copy_Text(entry->Number, field, sizeof entry->Number); break;
        case 2: s.Port = Parse_Hex(field, 0); break;
        case 3: s.Irq = Parse_Int(field, -1); break;
        case 4: s.Baud = Parse_Int(field, -1); break;
        case 5: s.Compression = Parse_Int(field, 0); break;
        case 6: s.ErrorCorrection = Parse_Int(field, 0); break;
        case 7: s.HardwareFlowControl = Parse_Int(field, 1); break;
        case 8: s.DialMethod = Dial_Method(field); break;
        case 9: s.InitStringIndex = Parse_Int(field, 0); break;
        case 10: s.CallWaitStringIndex = Parse_Int(field, 3); break;
        case 11: Copy_Text(s.CallWaitString, field, sizeof s.CallWaitString); break;
        default: break;
        }
    }
    Upper_Case(entry->Name);
    Upper_Case(entry->Number);
    Check_Indexes(entry->Settings);
    return entry;
}

// A bar would split the field when the entry is read back.
void Cut_At_Bar(char* text)
{
    if (char* bar = std::strchr(text, '|')) *bar = '\0';
}

}  // namespace

// Both bits are set or cleared as a pair, and the other bits of SpecialFlags keep their values.
void Follow_Davezozo_Bits()
{
    if (MPlayerDavezozo) SpecialFlags |= SPECIAL_DAVEZOZO_BITS;
    else SpecialFlags &= ~SPECIAL_DAVEZOZO_BITS;
}

SerialSettings Default_Serial_Settings()
{
    // The empty braces also clear the name and call-waiting texts, which get no assignment below.
    SerialSettings s{};
    s.Port = 0;
    s.Irq = -1;
    s.Baud = -1;
    s.DialMethod = 0;
    s.InitStringIndex = 0;
    s.CallWaitStringIndex = 3;
    s.Init = 0;
    s.Compression = 0;
    s.ErrorCorrection = 0;
    s.HardwareFlowControl = 1;
    return s;
}

void Load_Multiplayer_Setup()
{
    // Emptying the lists before reading keeps a second load from appending to the entries of the
    // first.
    Clear_Init_Strings();
    Clear_Phone_Book();
    int32_t size = 0;
    char* text = Read_Settings_File(SETTINGS_FILE, 0, size);
    if (!text) return;

    char buffer[PHONE_VALUE_MAX + 1];
    int32_t phone_index = -1;
    // After a chat set-up the name, colour and side already held stay in force, and phone_index
    // remains -1.
    if (!(SpecialFlags & SPECIAL_FROM_CHAT)) {
        Get_Ini_String("MultiPlayer", "Handle", "Noname", buffer, sizeof PlayerName, text);
        Copy_Text(PlayerName, buffer, sizeof PlayerName);
        PreferredColour = In_Range(Get_Ini_Int("MultiPlayer", "Color", 0, text), 0, MPLAYER_MAX - 1, 0);
        PlayerSide = uint8_t(In_Range(Get_Ini_Int("MultiPlayer", "Side", 0, text), 0, 1, 0));
        phone_index = Get_Ini_Int("MultiPlayer", "PhoneIndex", -1, text);
    }
    CheckHeap = Get_Ini_Int("MultiPlayer", "CheckHeap", 0, text);

    SerialSettings& s = SerialDefaults;
    Get_Ini_String("SerialDefaults", "ModemName", "NoName", buffer, sizeof s.ModemName, text);
    // NoName stands for an empty name in the file; storing turns an empty name back into it.
    Copy_Text(s.ModemName, strcasecmp(buffer, "NoName") == 0 ? "" : buffer, sizeof s.ModemName);
    Get_Ini_String("SerialDefaults", "Port", "0", buffer, 5, text);
    // Hexadecimal, to match the %x used when storing: "2f8" gives 760.
    s.Port = Parse_Hex(buffer, 0);
    s.Irq = Get_Ini_Int("SerialDefaults", "IRQ", -1, text);
    s.Baud = Get_Ini_Int("SerialDefaults", "Baud", -1, text);
    s.Init = Get_Ini_Int("SerialDefaults", "Init", 0, text);
    s.Compression = Get_Ini_Int("SerialDefaults", "Compression", 0, text);
    s.ErrorCorrection = Get_Ini_Int("SerialDefaults", "ErrorCorrection", 0, text);
    s.HardwareFlowControl = Get_Ini_Int("SerialDefaults", "HardwareFlowControl", 1, text);
    Get_Ini_String("SerialDefaults", "DialMethod", "T", buffer, 3, text);
    s.DialMethod = Dial_Method(buffer);
    s.InitStringIndex = Get_Ini_Int("SerialDefaults", "InitStringIndex", 0, text);
    s.CallWaitStringIndex = Get_Ini_Int("SerialDefaults", "CallWaitStringIndex", 3, text);
    Get_Ini_String("SerialDefaults", "CallWaitString", "", buffer, sizeof s.CallWaitString, text);
    Copy_Text(s.CallWaitString, buffer, sizeof s.CallWaitString);
    // A zero in either field discards the port as well, so the three go back to their defaults
    // together.
    if (s.Irq == 0 || s.Baud == 0) {
        s.Port = 0;
        s.Irq = -1;
        s.Baud = -1;
    }

    auto* keys = static_cast<char*>(Alloc_Block(KEY_LIST_SIZE, MEM_CLEAR));
    if (keys) {
        // The null key asks for the section's key names, packed one after another; the walk steps
        // over each terminator and stops at an empty name.
        if (Get_Ini_String("InitStrings", nullptr, "", keys, KEY_LIST_SIZE, text)) {
            for (const char* key = keys; *key; key += std::strlen(key) + 1) {
                Get_Ini_String("InitStrings", key, "", buffer, INIT_STRING_SIZE, text);
                auto* init = static_cast<char*>(Alloc_Block(INIT_STRING_SIZE, MEM_CLEAR));
                if (!init) break;
                Copy_Text(init, buffer, INIT_STRING_SIZE);
                Upper_Case(init);
                // The list owns the block only once Append has succeeded, so a refused one is
                // freed here, and the strings read before it are kept.
                if (!InitStrings.Append(init)) {
                    Free_Block(init);
                    break;
                }
            }
        }
        // A section without strings still gets one entry, so that index 0 has something to refer
        // to.
        if (InitStrings.Used_Count() == 0) {
            if (auto* init = static_cast<char*>(Alloc_Block(INIT_STRING_SIZE, MEM_CLEAR))) {
                Copy_Text(init, "ATZ", INIT_STRING_SIZE);
                if (!InitStrings.Append(init)) Free_Block(init);
            }
            s.InitStringIndex = 0;
        }
        Check_Indexes(s);

        // The buffer is used twice; clearing it keeps leftover init-string keys from being walked
        // as phone-book keys.
        std::memset(keys, 0, size_t(KEY_LIST_SIZE));
        if (Get_Ini_String("PhoneBook", nullptr, "", keys, KEY_LIST_SIZE, text)) {
            for (const char* key = keys; *key; key += std::strlen(key) + 1) {
                Get_Ini_String("PhoneBook", key, "", buffer, sizeof buffer, text);
                PhoneEntry* entry = Read_Phone_Entry(buffer);
                if (!entry) break;
                if (!PhoneBook.Append(entry)) {
                    Free_Block(entry);
                    break;
                }
            }
        }
        Free_Block(keys);
    } else {
        // Without the key buffer no init strings were read, so InitStringIndex becomes 0 here.
        Check_Indexes(s);
    }
    if (!(SpecialFlags & SPECIAL_FROM_CHAT)) {
        // The check has to wait until the book's length is known. With three entries, 2 is kept
        // and 3 becomes -1.
        PhoneIndex = In_Range(phone_index, -1, PhoneBook.Used_Count() - 1, -1);
    } else {
        PhoneIndex = -1;
    }

    if (PlaybackGame) {
        TrapFrame = Get_Ini_Int("SyncBug", "Frame", 0x7FFFFFFF, text);
        Get_Ini_String("SyncBug", "Type", "NONE", buffer, 16, text);
        static const struct {
            const char* Name;
            int32_t Kind;
        } kinds[] = {{"AIRCRAFT", 5}, {"ANIM", 11}, {"BUILDING", 7}, {"BULLET", 13}, {"INFANTRY", 1}, {"UNIT", 3}};
        // A type that matches no row, the default NONE included, leaves this 0; case is ignored in
        // the comparison.
        TrapObjectType = 0;
        for (const auto& kind : kinds) {
            if (strcasecmp(buffer, kind.Name) == 0) TrapObjectType = kind.Kind;
        }
        TrapCoord = Get_Ini_Hex("SyncBug", "Coord", text);
        TrapThis = Get_Ini_Hex("SyncBug", "this", text);
        TrapCell = Get_Ini_Int("SyncBug", "Cell", 0, text);
    }
    Free_Block(text);
}

bool Store_Multiplayer_Setup()
{
    // Ten init strings and five phone entries, for example, give 16000 + 15 * 200 = 19000.
    const int32_t room = STORE_ROOM + (InitStrings.Used_Count() + PhoneBook.Used_Count()) * 200;
    int32_t size = 0;
    char* text = Read_Settings_File(SETTINGS_FILE, room, size);
    // With no text to update, the settings are built up from an empty, cleared block instead.
    if (!text) {
        size = room;
        text = static_cast<char*>(Alloc_Block(size, MEM_CLEAR));
        if (!text) return false;
    }
    bool good = true;
    auto put = [&](const char* section, const char* key, const char* value) {
        // The call stands before good, so a failed value does not stop later ones from being
        // tried, yet the failure is remembered until the end.
        good = Put_Ini_String(section, key, value, text, size) && good;
    };
    auto put_int = [&](const char* section, const char* key, int32_t value) {
        good = Put_Ini_Int(section, key, value, text, size) && good;
    };
    char value[PHONE_VALUE_MAX * 2];
    char name[sizeof PlayerName];
    Copy_Text(name, PlayerName, sizeof name);
    // Only the copy is cut; PlayerName itself keeps its bar.
    Cut_At_Bar(name);
    put_int("MultiPlayer", "PhoneIndex", PhoneIndex);
    put_int("MultiPlayer", "Color", PreferredColour);
    put_int("MultiPlayer", "Side", PlayerSide);
    put("MultiPlayer", "Handle", name);

    const SerialSettings& s = SerialDefaults;
    put("SerialDefaults", nullptr, nullptr);
    put("SerialDefaults", "CallWaitString", s.CallWaitString);
    put_int("SerialDefaults", "CallWaitStringIndex", s.CallWaitStringIndex);
    put_int("SerialDefaults", "InitStringIndex", s.InitStringIndex);
    put_int("SerialDefaults", "Init", s.Init);
    put("SerialDefaults", "DialMethod", DialMethodText[s.DialMethod ? 1 : 0]);
    put_int("SerialDefaults", "Baud", s.Baud);
    put_int("SerialDefaults", "IRQ", s.Irq);
    std::snprintf(value, sizeof value, "%x", unsigned(s.Port));
    put("SerialDefaults", "Port", value);
    put("SerialDefaults", "ModemName", s.ModemName[0] ? s.ModemName : "NoName");
    put_int("SerialDefaults", "Compression", s.Compression);
    put_int("SerialDefaults", "ErrorCorrection", s.ErrorCorrection);
    put_int("SerialDefaults", "HardwareFlowControl", s.HardwareFlowControl);

    char key[12];
    put("InitStrings", nullptr, nullptr);
    // Loading appends strings in the order the keys are listed and ignores the numbers in them, so
    // InitStringIndex stays right only while that order matches the list.
    for (int32_t i = InitStrings.Used_Count() - 1; i >= 0; --i) {
        std::snprintf(key, sizeof key, "%03d", int(i));
        put("InitStrings", key, InitStrings[i] ? InitStrings[i] : "");
    }
    put("PhoneBook", nullptr, nullptr);
    for (int32_t i = PhoneBook.Used_Count() - 1; i >= 0; --i) {
        const PhoneEntry* entry = PhoneBook[i];
        if (!entry) continue;
        char fields[3][PHONE_NUMBER_SIZE];
        Copy_Text(fields[0], entry->Name, sizeof fields[0]);
        Copy_Text(fields[1], entry->Number, sizeof fields[1]);
        Copy_Text(fields[2], entry->Settings.CallWaitString, sizeof entry->Settings.CallWaitString);
        for (auto& field : fields) Cut_At_Bar(field);
        const SerialSettings& e = entry->Settings;
        // The field order must match the cases in Read_Phone_Entry. A typical value is
        // "HOME|555|2f8|3|9600|0|0|1|T|0|3|", where the last field, the call-waiting text, is
        // empty. ModemName and Init are not kept for an entry.
        std::snprintf(value, sizeof value, "%s|%s|%x|%d|%d|%d|%d|%d|%s|%d|%d|%s", fields[0], fields[1],
                      unsigned(e.Port), int(e.Irq), int(e.Baud), int(e.Compression), int(e.ErrorCorrection),
                      int(e.HardwareFlowControl), DialMethodText[e.DialMethod ? 1 : 0], int(e.InitStringIndex),
                      int(e.CallWaitStringIndex), fields[2]);
        std::snprintf(key, sizeof key, "%03d", int(i));
        put("PhoneBook", key, value);
    }
    // Nothing is written once a value has failed. The length is that of the text, without the
    // spare room behind it.
    good = good && Write_Settings_File(SETTINGS_FILE, text, int32_t(std::strlen(text)));
    Free_Block(text);
    return good;
}

void Scan_MPlayer_Scenarios()
{
    ScenarioNumbers.Clear();
    ScenarioNames.Clear();
    char name[16];
    char file_name[24];
    for (int number = 0; number < MPLAYER_SCENARIO_MAX; ++number) {
        Make_Scenario_Name(name, number, 3, 0, 0);
        std::snprintf(file_name, sizeof file_name, "%s.INI", name);
        GameFile file(file_name);
        // Missing numbers leave no gap in the list: if only scenarios 1 and 4 exist, they stand at
        // indexes 0 and 1.
        if (file.Exists_Anywhere()) ScenarioNumbers.Append(number);
    }
    for (int32_t i = 0; i < ScenarioNumbers.Used_Count() && i < MPLAYER_SCENARIO_MAX; ++i) {
        char* slot = ScenarioNameTable[i];
        // The fallback name goes in first, so a scenario that cannot be opened or read still has a
        // name and the two lists stay in step.
        Copy_Text(slot, "Nulls-Ville", MPLAYER_SCENARIO_NAME);
        Make_Scenario_Name(name, ScenarioNumbers[i], 3, 0, 0);
        std::snprintf(file_name, sizeof file_name, "%s.INI", name);
        GameFile file(file_name);
        const int32_t length = file.Open(1) ? file.Size() : -1;
        if (length > 0) {
            auto* text = static_cast<char*>(Alloc_Block(length + 1, MEM_CLEAR));
            if (text) {
                const int32_t got = file.Read(text, length);
                // A failed read leaves an empty text, and a short one is ended where its data
                // stops, so the name search never runs past what was read.
                text[got > 0 && got <= length ? got : 0] = '\0';
                Get_Ini_String("Basic", "Name", "Nulls-Ville", slot, MPLAYER_SCENARIO_NAME, text);
                Free_Block(text);
            }
        }
        file.Close();
        ScenarioNames.Append(slot);
    }
}

void Free_MPlayer_Lists()
{
    // Scenario names are static slots, so dropping the pointers is enough; init strings and phone
    // entries need their blocks freed as well.
    ScenarioNumbers.Clear();
    ScenarioNames.Clear();
    Clear_Init_Strings();
    Clear_Phone_Book();
}
