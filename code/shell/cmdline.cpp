/*
 * Turns the start-up text into game-start globals. A command text is cut in place into
 * NUL-terminated arguments; Read_Command_Line then resets the globals to their defaults and
 * applies the arguments from left to right, hidden words first through their digests, plain
 * switches by text search. Several switches share SpecialFlags, so each changes just its own bits
 * after the reset. The digest and the network address parser keep no state of their own and also
 * serve the [Options] keys. The version text is built separately and does not depend on the
 * switches.
 */
#include "code/shell/cmdline.h"

#include <cstring>

#include "code/network/ipxmgr.h"
#include "code/shell/globals.h"
#include "library/file.h"
#include "library/gamefile.h"
#include "library/globals.h"
#include "library/misc.h"

int32_t DestNetSet = 0;
int32_t Stealth = 0;
int32_t OutsideMessages = 0;
int32_t ChatLaunched = 0;
int32_t MmxAvailable = 0;
char VersionText[16] = {};

namespace {

// Code page 850, as every text the program's boxes show.
constexpr char HelpText[] =
    "Hexfall - 1996\r\n"
    "Param\x8Atres:\r\n"
    "  -DESTNET  = Sp\x82"
    "cifier le num\x82ro de r\x82seau du syst\x8Ame de destination\r\n"
    "              (Syntaxe: DESTNETxx.xx.xx.xx)\r\n"
    "  -SOCKET   = ID poste r\x82seau (0 \x85 16383)\r\n"
    "  -STEALTH  = Cacher les noms en mode multijoueurs (\"Mode Boss\")\r\n"
    "  -MESSAGES = Autorise les messages ext\x82rieurs \x85 ce jeu.\r\n"
    "\r\n";

// The hidden switches' words are kept out of the program; only their
// digests are:
//   -BESTIAIRE  the special mode
//   -DOUCEUR    the low three bits of SpecialFlags 3
//   -RIGUEUR    the same bits 4
//   -PROLOGUE   the intro bit
constexpr uint32_t SPECIAL_MODE_DIGEST = 0x2D2A592Fu;
constexpr uint32_t LOW_BITS_3_DIGEST = 0xF4C67FD7u;
constexpr uint32_t LOW_BITS_4_DIGEST = 0x38E37327u;
constexpr uint32_t INTRO_DIGEST = 0x1B09A133u;

// The top three bits outlive the reset in Read_Command_Line; the other bits are replaced by the
// defaults.
constexpr uint32_t SPECIAL_KEPT_BITS = 0xE0000000u;
// Bits 0, 5, 19, 20 and 21, so the field in the low three bits starts at 1.
constexpr uint32_t SPECIAL_DEFAULTS = 0x00380021u;
constexpr uint32_t SPECIAL_HIDDEN_MODE = 1u << 24;
constexpr uint32_t SPECIAL_INTRO = 1u << 7;
constexpr uint32_t SPECIAL_DEBUG_SCREEN = 1u << 14;

// The offset typed after -SOCKET is added to this base: 0 gives 0x4000 and 16383 gives 0x7FFF.
constexpr uint16_t SOCKET_BASE = 0x4000;
constexpr int32_t SOCKET_RANGE = 16384;

constexpr char VersionPrefix[] = ".03xh";

// Works in place, so the text must be writable. Just a to z change; accented letters of the code
// page keep their bytes.
void Upper_Case(char* text)
{
    for (; *text; ++text) {
        if (*text >= 'a' && *text <= 'z') *text = char(*text - 'a' + 'A');
    }
}

// Every character after the switch a decimal digit, and the value within
// range: the whole value counts, not the part that fits a socket number.
bool Read_Socket_Value(const char* text, int32_t& value)
{
    // A bare -SOCKET is refused, not read as socket 0.
    if (!*text) return false;
    value = 0;
    for (; *text; ++text) {
        if (*text < '0' || *text > '9') return false;
        value = value * 10 + (*text - '0');
        // Tested after each digit, so a long run of digits stops here before the value can
        // overflow: 16384 fails at its fifth digit.
        if (value >= SOCKET_RANGE) return false;
    }
    return true;
}

// Replaces the three-bit field instead of adding to it: 4 merged into the default 1 would give 5.
// When both switches are given, the later one wins. Bits must be 0 to 7, or it spills into the
// neighbouring flags.
void Set_Low_Bits(uint32_t bits)
{
    SpecialFlags = (SpecialFlags & ~7u) | bits;
}

// The digest covers the whole argument, dash included, so a hidden word with anything added to it
// falls through to the plain switches. The argument counts as used up when this returns true.
bool Read_Hidden_Switch(const char* argument)
{
    const uint32_t digest = Hash_Option_Text(argument);
    if (digest == SPECIAL_MODE_DIGEST) {
        SpecialFlags |= SPECIAL_HIDDEN_MODE;
        StartupMode = 1;
    } else if (digest == LOW_BITS_3_DIGEST) {
        Set_Low_Bits(3);
    } else if (digest == LOW_BITS_4_DIGEST) {
        Set_Low_Bits(4);
    } else if (digest == INTRO_DIGEST) {
        SpecialFlags |= SPECIAL_INTRO;
    } else {
        return false;
    }
    return true;
}

// False on a letter other than Q.
bool Read_Sound_Switch(const char* letters)
{
    for (; *letters; ++letters) {
        if (*letters != 'Q') {
            Show_Info_Message("Commande d'option invalide.\n");
            return false;
        }
        // Takes effect at once: a bad letter after a Q still leaves the sound off, though start-up
        // then stops.
        SoundOff = true;
    }
    if (SpecialFlags & SPECIAL_DEBUG_SCREEN) DebugDisplayOn = 1;
    return true;
}

}  // namespace

// The hidden [Options] values, whose words stay out of the program:
//   TrueNames SINCERE, Players SIXTUOR, Rotation MANEGE, Helipad HELIPORT,
//   MCV REPLIAGE, Bibs DALLAGE, TreeTarget BUCHERON, Combat TREVE,
//   Scores PALMARES, CombatIQ RIPOSTE, Overrun DEBORDEMENT, Sounds FANFARE,
//   Scrolling ONGLETS.
const uint32_t HiddenOptionDigests[HIDDEN_OPTION_KEYS] = {
    0xD927002Eu, 0x6CEB5AE1u, 0x3D7D80BFu, 0x2191C29Bu, 0xE47DBFC5u, 0x5675BCB4u, 0x02B4B2F6u,
    0x40BCB41Cu, 0xA12474ACu, 0xEACA7774u, 0x56E71808u, 0x039755ECu, 0x393F7762u,
};

// Starts at 1 to leave out the program path. A null argument adds no text but keeps its blank,
// which Split_Command_Line later skips as part of a run. An argument that itself holds blanks
// comes apart when the text is split again.
std::string Join_Arguments(int count, const char* const* arguments)
{
    std::string text;
    for (int i = 1; i < count; ++i) {
        if (i > 1) text += ' ';
        if (arguments[i]) text += arguments[i];
    }
    return text;
}

// Copies the text and writes a NUL over the separator behind each argument, so Args can point
// straight into the copy. From "-CD  -XQ\r" come Args[1] "-CD" and Args[2] "-XQ", with Count 3.
// Null text leaves just the path.
void Split_Command_Line(const char* program, const char* text, CommandLine& line)
{
    line.Path = program ? program : "";
    const size_t length = text ? std::strlen(text) : 0;
    line.Text.assign(text, text + length);
    // The text must reach its full length before any pointer into it is taken, as growing the
    // vector may move its storage.
    line.Text.push_back('\0');
    line.Count = 0;
    // Clears what an earlier use of the same object left behind the new Count.
    for (char*& argument : line.Args) argument = nullptr;
    line.Args[line.Count++] = line.Path.data();

    char* cursor = line.Text.data();
    // Once the table is full, the rest of the text is dropped without notice.
    while (line.Count < MAX_COMMAND_ARGUMENTS) {
        while (*cursor == ' ') ++cursor;
        if (*cursor == '\0' || *cursor == '\r') break;
        line.Args[line.Count++] = cursor;
        while (*cursor && *cursor != ' ' && *cursor != '\r') ++cursor;
        if (*cursor == '\0') break;
        // Noted before the NUL overwrites the carriage return; text behind it must not be read as
        // more arguments.
        const bool last = *cursor == '\r';
        *cursor++ = '\0';
        if (last) break;
    }
}

bool Read_Command_Line(int count, char** arguments)
{
    ScenarioNumber = 1;
    ScenarioSide = 0;
    ScenarioDirection = 0;
    ChosenHouse = HOUSE_GOODGUY;
    MapRevealed = false;
    // Must come before the switches are read, or it would wipe the bits they set. It runs even
    // when there are no arguments.
    SpecialFlags = (SpecialFlags & SPECIAL_KEPT_BITS) | SPECIAL_DEFAULTS;
    if (count < 2) return true;

    for (int i = 1; i < count; ++i) {
        char* argument = arguments[i];
        if (!argument) continue;
        // The comparisons below expect capitals. The change is made in the caller's own text, so a
        // path behind -CD is upper-cased too.
        Upper_Case(argument);
        if (!std::strcmp(argument, "/?") || !std::strcmp(argument, "-?") || !std::strcmp(argument, "-H") ||
            !std::strcmp(argument, "/H")) {
            Show_Info_Message(HelpText);
            return false;
        }
        if (Read_Hidden_Switch(argument)) continue;

        if (!std::strcmp(argument, "-O") || !std::strcmp(argument, "-0")) {
            Compatibility = 1;
        } else if (std::strstr(argument, "-CD")) {
            // The tests from here on look anywhere in the argument and the first match ends the
            // chain, so their order decides when an argument holds two switches.
            PathFile::Set_Search_Path(argument + 3);
        } else if (std::strstr(argument, "-DESTNET")) {
            Parse_Dest_Net(argument + 8);
        } else if (std::strstr(argument, "-SOCKET")) {
            // A refused value leaves the connection's socket number as it was; start-up goes on.
            int32_t socket = 0;
            if (Read_Socket_Value(argument + 7, socket))
                IpxConnections.Set_Socket_Number(uint16_t(SOCKET_BASE + socket));
        } else if (std::strstr(argument, "-STEALTH")) {
            Stealth = 1;
        } else if (std::strstr(argument, "-MESSAGES")) {
            OutsideMessages = 1;
        } else if (std::strstr(argument, "-ATTRACT")) {
            AttractMode = true;
        } else if (std::strstr(argument, "-480")) {
            ScreenHeight = 480;
        } else {
            // The chat program's switch shares its argument with the two after it.
            if (std::strstr(argument, "-QCHAT")) ChatLaunched = 1;
            if (std::strstr(argument, "-MMX")) {
                MmxAvailable = 1;
            } else if (!std::strncmp(argument, "-X", 2)) {
                // Tested at the start of the argument only, unlike the switches above. Failure
                // stops start-up, but switches already read stay applied.
                if (!Read_Sound_Switch(argument + 2)) return false;
            }
        }
    }
    return true;
}

// Folds the text four bytes at a time into one word by exclusive or, rotation and multiplication.
// Null counts as empty text. The stored digests depend on each constant and step here: change one
// and the hidden words are no longer recognised.
uint32_t Hash_Option_Text(const char* text)
{
    constexpr size_t LIMIT = 128;
    uint8_t block[LIMIT] = {};
    size_t length = 0;
    if (text) {
        for (; length < LIMIT && text[length]; ++length) {
            const char c = text[length];
            block[length] = uint8_t(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        }
    }
    // Padded with NULs to whole words; the length keeps the padding apart
    // from a word that ends in NULs.
    uint32_t digest = 0x6B43A9B5u ^ uint32_t(length);
    // Five characters take two rounds, the second with three NULs. As 128 is a multiple of four,
    // the last word never reaches past the block.
    for (size_t at = 0; at < length; at += 4) {
        const uint32_t word = uint32_t(block[at]) | uint32_t(block[at + 1]) << 8 | uint32_t(block[at + 2]) << 16 |
                              uint32_t(block[at + 3]) << 24;
        digest ^= word;
        digest = ((digest << 13) | (digest >> 19)) * 0x5BD1E995u + 0x1B873593u;
    }
    digest ^= digest >> 15;
    digest *= 0x2C1B3C6Du;
    digest ^= digest >> 12;
    return digest;
}

// Collects the fields in a local array and touches the globals only once four are complete. Runs
// of dots count as one separator, and text behind the fourth field is ignored.
bool Parse_Dest_Net(const char* text)
{
    if (!text) return false;
    uint8_t network[4] = {};
    int fields = 0;
    const char* cursor = text;
    while (*cursor && fields < 4) {
        while (*cursor == '.') ++cursor;
        if (!*cursor) break;
        // Only the low byte of each field is kept.
        uint8_t value = 0;
        for (; *cursor && *cursor != '.'; ++cursor) {
            const char c = *cursor;
            int digit = -1;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            // A bad character ends the field but keeps the digits before it: "1G.2.3.4" gives 1,
            // 2, 3, 4, and a field without digits before it counts as 0.
            if (digit < 0) {
                while (*cursor && *cursor != '.') ++cursor;
                break;
            }
            value = uint8_t(value * 16 + digit);
        }
        network[fields++] = value;
    }
    if (fields < 4) return false;
    // All ones is the IPX broadcast node, so the address reaches every station on the given
    // network.
    static const uint8_t node[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    DestNetSet = 1;
    DestNetAddress = IpxAddress(network, node);
    return true;
}

int Read_Version_Text()
{
    // Starts again from the prefix, so a second call does not append the file's text twice.
    std::strcpy(VersionText, VersionPrefix);
    GameFile file("VERSION.TXT");
    if (file.Exists_Anywhere()) {
        char bytes[16] = {};
        const int32_t got = file.Read(bytes, int32_t(sizeof bytes));
        size_t length = std::strlen(VersionText);
        // The five characters of the prefix leave room for ten more and the closing NUL. A read
        // that returns nothing or a negative count adds none.
        for (int32_t i = 0; i < got && bytes[i] && length < sizeof VersionText - 1; ++i)
            VersionText[length++] = bytes[i];
        VersionText[length] = '\0';
        file.Close();
    }
    return 1;
}
