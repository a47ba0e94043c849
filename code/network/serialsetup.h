// The two set-up dialogs of a serial or modem game and their 75-byte set-up
// packet: the host chooses the scenario and options, the joining side its
// own name, side and colour; both watch the other side's packets for the
// time-outs, a role clash, a version mismatch or a departure, and fill the
// same two-player table when the host starts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "code/network/serialgame.h"
#include "library/keyboard.h"

class EditBox;
class Gadget;
class Gauge;
class ListBox;
class TextButton;

enum : int32_t {
    SETUP_NAME = 1,
    SETUP_VERSION = 13,
    SETUP_SIDE = 17,
    SETUP_COLOUR = 18,
    SETUP_SCENARIO = 19,
    SETUP_CREDITS = 20,
    SETUP_OPTIONS = 24,
    SETUP_BUILD_LEVEL = 28,
    SETUP_UNITS = 29,
    SETUP_SEED = 30,
    SETUP_SPECIAL = 34,
    SETUP_SPEED = 38,
    SETUP_RESPONSE = 42,
    SETUP_KIND = 74,
};

// What a received packet does to the dialog.
enum : int {
    SETUP_GO_ON = 0,
    SETUP_END = 1,    // the dialog ends without a game
    SETUP_START = 2,  // the game starts ('g' on the joining side)
};

// One dialog's view of the link and the opponent.
struct SerialSetup {
    bool Host = false;
    // The opponent as its last 'e' gave it.
    bool OpponentKnown = false;
    char OpponentName[12] = {};
    uint8_t OpponentColour = 0;
    uint8_t OpponentSide = 0;
    int32_t OpponentResponse = 10000;  // unknown
    bool Busy = false;
    int32_t BusyMark = -1000;  // ticks
    bool SendOptions = false;
    bool Locked = false;
    bool FirstHostOptions = true;
    // The receive wait: 1200 ticks, then 600 after each packet.
    int32_t WaitStart = 0;
    int32_t WaitLimit = 1200;
    int32_t ResponseTime = 0;  // from 'g'
    int Message = 0;           // the text shown when the dialog ends
};

// This side's protocol version: 1 in compatibility mode.
uint32_t Setup_Version();
// The 'e' of this side: the host's carries the game options too.
void Build_Options_Packet(uint8_t* packet, bool host);
// Handles one received packet of the dialog at the tick now.
int Handle_Setup_Packet(SerialSetup& setup, const uint8_t* packet, int32_t length, int32_t now);
// The receive wait has run out.
bool Setup_Timed_Out(const SerialSetup& setup, int32_t now);
// MaxAhead from a response time: an eighth of it, 2 to 255 frames.
int32_t Ahead_From_Response(int32_t response);
// Both sides alike: the lower multiplayer id is player 1, the host first on a tie.
void Fill_Two_Player_Table(const SerialSetup& setup);

// A chat message in pieces of 23 bytes; a piece that would end inside a word
// ends at the last blank of its last 10 characters, the rest filled with 0xFF.
std::vector<std::string> Chat_Pieces(const char* text);
// Each piece as an 'h' packet, and shown here.
void Send_Chat(const char* text);

// The controls of either dialog and what they print: the name, side and
// colour of this side; the host's scenario and rules; the opponent, or on
// the joining side the host's options as text. After 'k' they change nothing.
class SetupControls {
public:
    explicit SetupControls(bool host);
    ~SetupControls();
    SetupControls(const SetupControls&) = delete;
    SetupControls& operator=(const SetupControls&) = delete;

    void Draw(const SerialSetup& setup);
    // A key of the gadget list; true when a control took it.
    bool Act(KeyCode key, SerialSetup& setup);
    // The typed name and credits, taken when they changed.
    void Read_Fields(SerialSetup& setup);
    void Lock();

    bool Host;
    char Name[12] = {};
    char Credits[5] = {};
    int32_t LastCredits = -1;
    // The name changed or a colour was clicked: the settings are saved.
    bool SettingsChanged = false;
    bool Dirty = true;

    EditBox* NameField = nullptr;
    TextButton* Side0 = nullptr;
    TextButton* Side1 = nullptr;
    EditBox* CreditsField = nullptr;
    ListBox* Scenarios = nullptr;
    Gauge* Units = nullptr;
    Gauge* Level = nullptr;
    TextButton* Bases = nullptr;
    TextButton* Davezozo = nullptr;
    TextButton* Crates = nullptr;
    TextButton* Computers = nullptr;
    TextButton* Ok = nullptr;
    TextButton* Cancel = nullptr;
    TextButton* Message = nullptr;
    Gadget* Chain = nullptr;

    // The colour bar's left edge and top.
    int32_t Bar_X() const { return Host ? 465 : 320; }
    int32_t Bar_Y() const { return Host ? 78 : 93; }
    int32_t Cancel_Id() const { return Host ? 112 : 103; }
    int32_t Message_Id() const { return Host ? 113 : 104; }

private:
    void Show_Rules();
    void Draw_Colours();
};

// The host's options as the joining side lists them, line by line.
std::vector<std::string> Host_Option_Lines(const SerialSetup& setup);

int Link_Host_Dialog();
int Link_Join_Dialog();
