// The command line: the program's arguments cut out of the command text,
// the switches that set the game-start globals, the digest that recognises
// the hidden switches and [Options] keys without their words in the
// program, and the version text of the title and options menus.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "code/network/ipxaddr.h"

// The program path and 19 arguments at most.
constexpr int MAX_COMMAND_ARGUMENTS = 20;

// The arguments of one command text. Args point into the object's own text,
// so it is neither copied nor moved.
struct CommandLine {
    CommandLine() = default;
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;

    std::string Path;
    std::vector<char> Text;
    char* Args[MAX_COMMAND_ARGUMENTS] = {};
    int Count = 0;
};

// The program's arguments after its path, joined by blanks.
std::string Join_Arguments(int count, const char* const* arguments);
// Args[0] is the program path; then blanks separate the arguments and a NUL
// or a carriage return ends the text. No quoting.
void Split_Command_Line(const char* program, const char* text, CommandLine& line);

// Sets the game-start defaults and reads the switches. False after the help
// text or an invalid "-X" letter: start-up stops.
bool Read_Command_Line(int count, char** arguments);

// The 32-bit digest of an option word, upper-cased, of 128 characters at most.
uint32_t Hash_Option_Text(const char* text);

// The hidden [Options] keys, in the order their digests are kept.
enum HiddenOptionKey {
    HIDDEN_TRUE_NAMES,
    HIDDEN_PLAYERS,
    HIDDEN_ROTATION,
    HIDDEN_HELIPAD,
    HIDDEN_MCV,
    HIDDEN_BIBS,
    HIDDEN_TREE_TARGET,
    HIDDEN_COMBAT,
    HIDDEN_SCORES,
    HIDDEN_COMBAT_IQ,
    HIDDEN_OVERRUN,
    HIDDEN_SOUNDS,
    HIDDEN_SCROLLING,
    HIDDEN_OPTION_KEYS
};
// A hidden key takes effect only when its value's digest is the one kept here.
extern const uint32_t HiddenOptionDigests[HIDDEN_OPTION_KEYS];

// "-DESTNET" and [Options] DestNet: "xx.xx.xx.xx", fields in hexadecimal.
// Four fields or more set DestNetSet and DestNetAddress; fewer change nothing.
bool Parse_Dest_Net(const char* text);

// Builds VersionText from VERSION.TXT and answers the version number, 1.
int Read_Version_Text();

extern int32_t DestNetSet;
extern IpxAddress DestNetAddress;
// Player names hidden in multiplayer.
extern int32_t Stealth;
// Messages from outside the current game are shown.
extern int32_t OutsideMessages;
// Started by the chat program.
extern int32_t ChatLaunched;
extern int32_t MmxAvailable;
// ".03xh" and up to ten characters of VERSION.TXT.
extern char VersionText[16];
