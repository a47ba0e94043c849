/*
 * Runs the setup dialogs in which two machines on a serial or modem link agree on a game before it
 * starts. Link_Host_Dialog and Link_Join_Dialog each prepare a SerialSetup and hand it to
 * Run_Setup, whose loop draws a SetupControls, turns keys and clicks into changes of the global
 * game settings, and exchanges fixed-size packets told apart by their first byte.
 * Handle_Setup_Packet applies what arrives and answers with go on, end or start. A change just
 * raises SendOptions, and the loop sends the packet later. The host's rules are copied to the
 * joining side; the start packet then gives both the same response time, and both fill the same
 * player table.
 */
#include "code/network/serialsetup.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "code/interface/button.h"
#include "code/interface/editbox.h"
#include "code/interface/gadget.h"
#include "code/interface/listbox.h"
#include "code/interface/slider.h"
#include "code/interface/msglist.h"
#include "code/interface/printer.h"
#include "code/network/lanhost.h"
#include "code/network/lanjoin.h"
#include "code/network/mpsettings.h"
#include "code/shell/globals.h"
#include "code/shell/options.h"
#include "code/shell/pending.h"
#include "code/world/house.h"
#include "library/endian.h"
#include "library/mix.h"
#include "library/keyboard.h"
#include "library/random.h"
#include "library/shell.h"
#include "library/video/ddraw.h"
#include "library/video/mouse.h"
#include "platform/timer.h"

namespace {

constexpr int TEXT_OK = 37;
constexpr int TEXT_CANCEL = 27;
constexpr int TEXT_UNKNOWN_SCENARIO = 271;
constexpr int TEXT_OLDER = 275;
constexpr int TEXT_NEWER = 276;
constexpr int TEXT_NO_OPPONENT = 291;
constexpr int TEXT_LINK_LOST = 333;
constexpr int TEXT_CHAT_LINE = 337;
constexpr int TEXT_HOST_TITLE = 315;
constexpr int TEXT_OPPONENT_LEFT = 317;
constexpr int TEXT_MESSAGE = 257;
constexpr int TEXT_PROMPT = 295;
constexpr int TEXT_SIDE_0 = 241;
constexpr int TEXT_SIDE_1 = 242;
constexpr int TEXT_NAME = 258;
constexpr int TEXT_SIDE = 259;
constexpr int TEXT_COLOUR = 260;
constexpr int TEXT_CREDITS = 265;
constexpr int TEXT_DAVEZOZO_ON = 67;
constexpr int TEXT_DAVEZOZO_OFF = 68;
constexpr int TEXT_BASES_ON = 283;
constexpr int TEXT_BASES_OFF = 284;
constexpr int TEXT_CRATES_ON = 285;
constexpr int TEXT_CRATES_OFF = 286;
constexpr int TEXT_COMPUTERS_ON = 287;
constexpr int TEXT_COMPUTERS_OFF = 288;
constexpr int TEXT_SCENARIOS = 289;
constexpr int TEXT_OPPONENT = 316;
constexpr int TEXT_UNITS = 639;
constexpr int TEXT_LEVEL = 640;
constexpr int TEXT_CAPTURE = 645;
constexpr int TEXT_NOT_READY = 698;
constexpr uint16_t STYLE = 0x4016;
// Indexed by player colour, so the six entries go with the other limits on a colour here: the
// check for more than 5 in an options packet, the step modulo 6 and the 120-pixel bar.
constexpr uint8_t SQUARE_COLOURS[6] = {5, 127, 135, 26, 4, 202};

constexpr KeyCode KEY_ESCAPE = 0x101B;
constexpr KeyCode KEY_RETURN = 0x100D;

// A string the table lacks becomes an empty one, because callers build a std::string from the
// result or print it with %s, and neither may be given a null pointer.
const char* Text(int number)
{
    const char* text = Text_String(number);
    return text ? text : "";
}

// Copies a name of the packet, cut at 11 characters and terminated.
void Take_Name(char* to, const uint8_t* from)
{
    // Eleven bytes are read whatever the name's length, so the source must have that many and the
    // target needs room for twelve.
    std::memcpy(to, from, 11);
    to[11] = '\0';
}

// The range takes in 'd' as well, which passes this test but has no case in Handle_Setup_Packet
// and so changes nothing beyond the waiting time.
bool Is_Setup_Command(uint8_t command) { return command >= 'd' && command <= 'k'; }

void Send(uint8_t* packet, bool ack) { SerialConnections.Direct_Send(packet, SETUP_PACKET_SIZE, ack ? 1 : 0); }

// Services the link until the send queue is empty or the ticks have passed.
void Wait_For_Send(int32_t ticks)
{
    // The limit is an upper bound: an empty queue ends the wait after the first Service call.
    // Callers use this before they shut the link down or reset the send queue, as either could
    // drop a packet still waiting there.
    const int32_t until = Comm_Ticks() + ticks;
    while (Comm_Ticks() < until) {
        SerialConnections.Service();
        if (SerialConnections.Broadcast_Send_Count() == 0) return;
        Serial_Wait_Tick();
    }
}

// Tells the other side that this one is leaving, which it shows as the opponent having left. The
// wait matters because the callers go on to finish(0), which shuts the modem down.
void Sign_Off_Setup()
{
    uint8_t packet[SETUP_PACKET_SIZE] = {};
    packet[0] = 'f';
    packet[SETUP_COLOUR] = PlayerId;
    packet[SETUP_KIND] = SerialLinkKind;
    Send(packet, true);
    Wait_For_Send(900);
}

// Shows one piece of chat, whether it came over the link or was just sent by Send_Chat, so both
// screens build the line from the same bytes.
void Show_Chat(const uint8_t* packet)
{
    char name[12];
    char piece[24] = {};
    Take_Name(name, packet + SETUP_NAME);
    // The piece fills at most 23 of the 24 zeroed bytes, which leaves the last one as the
    // terminator.
    std::memcpy(piece, packet + 46, 23);
    char line[160];
    Format_Names(line, sizeof line, Text(TEXT_CHAT_LINE), name, piece);
    // A chat packet carries the sender's side and colour in this byte instead of the link kind:
    // side 1 with colour 3 is sent as 49, and 49 >> 4 gives 3 again.
    const int colour = packet[SETUP_KIND] >> 4;
    OnScreenMessages.Post_Message_Line(line, Player_Text_Colour(colour), House::MESSAGE_STYLE, 1200,
                                       Get_LE16(packet + 70), Get_LE16(packet + 72));
}

// The index of the scenario number in the list, the last match; -1 none.
int32_t Scenario_Index_Of(uint8_t number)
{
    int32_t found = -1;
    // Only the low byte of a scenario number travels in the options packet, so the list's numbers
    // are cut to a byte before they are compared.
    for (int32_t i = 0; i < ScenarioNumbers.Used_Count(); ++i)
        if (uint8_t(ScenarioNumbers[i]) == number) found = i;
    return found;
}

}  // namespace

// Both machines must report the same value, or Handle_Setup_Packet ends the setup; one with
// Compatibility set therefore can't play one without it.
uint32_t Setup_Version() { return Compatibility ? 1 : 2; }

// Writes the 'e' packet. Both sides send their name, version, side, colour and link kind; only the
// host adds the rules, and in a joining side's packet those fields stay zero.
void Build_Options_Packet(uint8_t* packet, bool host)
{
    std::memset(packet, 0, SETUP_PACKET_SIZE);
    packet[0] = 'e';
    // At most 11 characters are copied into the zeroed field, so a shorter name is followed by
    // zeros and Take_Name at the far end gets clean text.
    std::memcpy(packet + SETUP_NAME, PlayerName, strnlen(PlayerName, 11));
    Put_LE32(packet + SETUP_VERSION, Setup_Version());
    packet[SETUP_SIDE] = PlayerSide;
    packet[SETUP_COLOUR] = PlayerColour;
    packet[SETUP_KIND] = SerialLinkKind;
    if (!host) return;
    const bool chosen = ScenarioIndex >= 0 && ScenarioIndex < ScenarioNumbers.Used_Count();
    packet[SETUP_SCENARIO] = uint8_t(chosen ? ScenarioNumbers[ScenarioIndex] : 0);
    Put_LE32(packet + SETUP_CREDITS, uint32_t(MPlayerCredits));
    // One bit for each rule, read back in the same order by the 'e' case of Handle_Setup_Packet:
    // bases and crates on with the other two off gives 1 + 4 = 5.
    const uint32_t bits = (MPlayerBases ? 1u : 0u) | (MPlayerDavezozo ? 2u : 0u) | (MPlayerCrates ? 4u : 0u) |
                          (MPlayerComputers ? 8u : 0u);
    Put_LE32(packet + SETUP_OPTIONS, bits);
    packet[SETUP_BUILD_LEVEL] = uint8_t(BuildLevel);
    packet[SETUP_UNITS] = uint8_t(MPlayerUnitCount);
    Put_LE32(packet + SETUP_SEED, GameSeed);
    Put_LE32(packet + SETUP_SPECIAL, SpecialFlags);
    Put_LE32(packet + SETUP_SPEED, uint32_t(Options.GameSpeed));
}

// Turns a response time into the value for MaxAhead, an eighth of it held to 2..255: 10 gives 1
// and is raised to 2, 100 gives 12, 4000 gives 500 and is cut to 255. Both machines put the same
// response time through this, so they start with the same MaxAhead.
int32_t Ahead_From_Response(int32_t response)
{
    const int32_t ahead = response / 8;
    return ahead < 2 ? 2 : (ahead > 255 ? 255 : ahead);
}

bool Setup_Timed_Out(const SerialSetup& setup, int32_t now) { return now - setup.WaitStart >= setup.WaitLimit; }

// Applies one received packet to the setup and, on the joining side, to the global game settings.
// It sends nothing itself: a needed reply is requested through SendOptions, and on SETUP_END the
// reason is left in Message for the caller to show.
int Handle_Setup_Packet(SerialSetup& setup, const uint8_t* packet, int32_t length, int32_t now)
{
    if (length < 1) return SETUP_GO_ON;
    // Whatever arrives with at least one byte restarts the waiting time, even a packet that is
    // then ignored, since it shows that the link is alive. From the first one on the limit is 600
    // ticks.
    setup.WaitStart = now;
    setup.WaitLimit = 600;
    const uint8_t command = packet[0];
    // A lock-step packet: the opponent still plays the previous game.
    if (int8_t(command) <= 23) {
        // A mark less than 61 ticks old is left alone. A late lock-step packet arriving soon after
        // an 'e' has cleared Busy therefore doesn't set it again, while an opponent who is still
        // playing is marked once more after the gap.
        if (now - setup.BusyMark > 60) {
            setup.Busy = true;
            setup.BusyMark = now;
        }
        return SETUP_GO_ON;
    }
    // Short packets are dropped here, so the cases below can read every field up to
    // SETUP_PACKET_SIZE without checking the length again.
    if (!Is_Setup_Command(command) || length < SETUP_PACKET_SIZE) return SETUP_GO_ON;
    // The two ends of a link have different kinds, so a packet with this machine's own kind can't
    // be from a proper opponent. Chat is exempt because it keeps side and colour in that byte.
    if (command != 'h' && packet[SETUP_KIND] == SerialLinkKind) {
        setup.Message = TEXT_LINK_LOST;
        return SETUP_END;
    }
    switch (command) {
    case 'e': {
        const uint8_t colour = packet[SETUP_COLOUR];
        const uint8_t side = packet[SETUP_SIDE];
        // A colour or side out of range would index past the tables.
        if (colour > 5 || side > 1) return SETUP_GO_ON;
        setup.Busy = false;
        const uint32_t version = Get_LE32(packet + SETUP_VERSION);
        // Checked before anything of the opponent's is stored. With 1 here and 2 in the packet the
        // message is TEXT_OLDER; the other way round it is TEXT_NEWER.
        if (Setup_Version() != version) {
            setup.Message = Setup_Version() < version ? TEXT_OLDER : TEXT_NEWER;
            return SETUP_END;
        }
        Take_Name(setup.OpponentName, packet + SETUP_NAME);
        setup.OpponentColour = colour;
        setup.OpponentSide = side;
        setup.OpponentKnown = true;
        // The host takes only the opponent's name, colour and side and answers with its own
        // options. The joining side replies to those only the first time or on a colour clash,
        // which keeps the two from answering each other for ever.
        if (setup.Host) {
            setup.SendOptions = true;
            return SETUP_GO_ON;
        }
        // The joining side gives way on a clash by moving to the next colour, from 5 round to 0,
        // and reports it so that the host's screen and player table follow.
        if (colour == PlayerColour) {
            PlayerColour = uint8_t((PlayerColour + 1) % 6);
            setup.SendOptions = true;
        }
        MPlayerCredits = int32_t(Get_LE32(packet + SETUP_CREDITS));
        const uint32_t bits = Get_LE32(packet + SETUP_OPTIONS);
        MPlayerBases = (bits & 1) != 0;
        MPlayerDavezozo = (bits & 2) != 0;
        MPlayerCrates = (bits & 4) != 0;
        MPlayerComputers = (bits & 8) != 0;
        BuildLevel = packet[SETUP_BUILD_LEVEL];
        MPlayerUnitCount = packet[SETUP_UNITS];
        GameSeed = Get_LE32(packet + SETUP_SEED);
        SpecialFlags = Get_LE32(packet + SETUP_SPECIAL);
        Follow_Davezozo_Bits();
        Options.Set_Game_Speed(int32_t(Get_LE32(packet + SETUP_SPEED)));
        // A scenario this machine doesn't have gives -1. That is no error yet, as the host may
        // still pick another; the 'g' case refuses to start with it.
        ScenarioIndex = Scenario_Index_Of(packet[SETUP_SCENARIO]);
        // The first options from the host are answered once, so that the host learns this player's
        // name, colour and side even if the packet sent on opening the dialog was lost.
        if (setup.FirstHostOptions) {
            setup.FirstHostOptions = false;
            setup.SendOptions = true;
        }
        return SETUP_GO_ON;
    }
    case 'f':
        setup.Message = TEXT_OPPONENT_LEFT;
        return SETUP_END;
    case 'g':
        if (setup.Host) return SETUP_GO_ON;
        // Without the host's scenario there is nothing to play.
        if (ScenarioIndex < 0 || ScenarioIndex >= ScenarioNumbers.Used_Count()) {
            setup.Message = TEXT_UNKNOWN_SCENARIO;
            return SETUP_END;
        }
        // The host has already settled the response time, so it is taken as it stands and not
        // measured again; a figure of this machine's own could give a different MaxAhead.
        setup.ResponseTime = int32_t(Get_LE32(packet + SETUP_RESPONSE));
        return SETUP_START;
    case 'h':
        setup.Busy = false;
        Show_Chat(packet);
        return SETUP_GO_ON;
    case 'i':
        setup.Busy = false;
        setup.OpponentResponse = int32_t(Get_LE32(packet + SETUP_RESPONSE));
        // The opponent is there but hasn't been introduced. Sending the options prompts the
        // joining side's first answer, which carries its name.
        if (setup.Host && !setup.OpponentKnown) setup.SendOptions = true;
        return SETUP_GO_ON;
    case 'j':
        setup.Busy = true;
        setup.BusyMark = now;
        return SETUP_GO_ON;
    case 'k':
        // From here on the joining player can't change settings or leave, so what the host starts
        // with is what both machines hold.
        if (!setup.Host) setup.Locked = true;
        return SETUP_GO_ON;
    }
    return SETUP_GO_ON;
}

// Cuts a text into pieces of at most 23 characters, the space a chat packet has. A null or empty
// text gives no pieces.
std::vector<std::string> Chat_Pieces(const char* text)
{
    std::vector<std::string> pieces;
    std::string rest = text ? text : "";
    while (!rest.empty()) {
        std::string piece = rest.substr(0, 23);
        // A word is cut only if neither the last character of the piece nor the one after it is a
        // blank. When the piece has no blank at index 13 or later, the word is split at 23 after
        // all, so short pieces don't pile up.
        if (rest.size() > 23 && rest[23] != ' ' && piece.back() != ' ') {
            // A word cut in two moves whole into the next piece when a blank is near.
            const size_t blank = piece.find_last_of(' ');
            if (blank != std::string::npos && blank >= 13) {
                rest = rest.substr(blank + 1);
                // The piece keeps its full 23 characters, with 0xFF in place of the word that
                // moved on. With the last blank at index 17, characters 18 to 22 are overwritten
                // and the next piece starts at 18.
                for (size_t i = blank + 1; i < piece.size(); ++i) piece[i] = char(0xFF);
                pieces.push_back(piece);
                continue;
            }
        }
        pieces.push_back(piece);
        rest = rest.size() > 23 ? rest.substr(23) : std::string();
    }
    return pieces;
}

void Send_Chat(const char* text)
{
    const std::vector<std::string> pieces = Chat_Pieces(text);
    // The checksum covers the whole text, so each piece carries the same one while the id rises by
    // one from piece to piece. Show_Chat passes both numbers on with the line.
    const uint16_t checksum = uint16_t(Buffer_Checksum(text, int32_t(std::strlen(text))));
    uint16_t id = 0xFACE;
    for (const std::string& piece : pieces) {
        uint8_t packet[SETUP_PACKET_SIZE] = {};
        packet[0] = 'h';
        std::memcpy(packet + SETUP_NAME, PlayerName, strnlen(PlayerName, 11));
        std::memcpy(packet + 46, piece.data(), piece.size() < 23 ? piece.size() : 23);
        Put_LE16(packet + 70, id++);
        Put_LE16(packet + 72, checksum);
        packet[SETUP_KIND] = uint8_t(PlayerSide + 16 * PlayerColour);
        SerialConnections.Direct_Send(packet, SETUP_PACKET_SIZE, 1);
        Show_Chat(packet);
    }
}

// Seats both players in the order of their ids, the lower first, so that the two machines reach
// the same table without another packet. An id is side + 16 * colour: side 1 with colour 3 is 49
// and goes after side 0 with colour 1, which is 16.
void Fill_Two_Player_Table(const SerialSetup& setup)
{
    MPlayerCount = 2;
    PlayerId = uint8_t(PlayerSide + 16 * PlayerColour);
    const uint8_t other = uint8_t(setup.OpponentSide + 16 * setup.OpponentColour);
    // On equal ids the host goes first on both machines.
    const bool mine_first = PlayerId < other || (PlayerId == other && setup.Host);
    const int mine = mine_first ? 0 : 1;
    PlayerIds[mine] = PlayerId;
    PlayerIds[1 - mine] = other;
    std::memcpy(MPlayerNames[mine], PlayerName, sizeof MPlayerNames[mine]);
    MPlayerNames[mine][11] = '\0';
    std::memcpy(MPlayerNames[1 - mine], setup.OpponentName, sizeof MPlayerNames[1 - mine]);
    MPlayerNames[1 - mine][11] = '\0';
}

namespace {

std::string Label(int text, const std::string& value) { return std::string(Text(text)) + " " + value; }

}  // namespace

// Builds the joining side's view of the game, one text for each row. Every branch adds exactly one
// line, so there are nine, and Draw relies on the opponent's being the first.
std::vector<std::string> Host_Option_Lines(const SerialSetup& setup)
{
    std::vector<std::string> lines;
    if (setup.Busy) lines.push_back(Text(TEXT_NOT_READY));
    else lines.push_back(Label(TEXT_OPPONENT, setup.OpponentKnown ? setup.OpponentName : ""));
    const bool known = ScenarioIndex >= 0 && ScenarioIndex < ScenarioNames.Used_Count();
    lines.push_back(Label(TEXT_SCENARIOS, known ? ScenarioNames[ScenarioIndex] : "-"));
    lines.push_back(Label(TEXT_CREDITS, std::to_string(MPlayerCredits)));
    lines.push_back(Text(MPlayerBases ? TEXT_BASES_ON : TEXT_BASES_OFF));
    lines.push_back(Text(MPlayerDavezozo ? TEXT_DAVEZOZO_ON : TEXT_DAVEZOZO_OFF));
    lines.push_back(Text(MPlayerCrates ? TEXT_CRATES_ON : TEXT_CRATES_OFF));
    // The capture rule takes the row of the computers rule, just as one button steps through both
    // on the host's side.
    if (SpecialFlags & SPECIAL_CAPTURE_FLAG) lines.push_back(Text(TEXT_CAPTURE));
    else lines.push_back(Text(MPlayerComputers ? TEXT_COMPUTERS_ON : TEXT_COMPUTERS_OFF));
    lines.push_back(Label(TEXT_UNITS, std::to_string(MPlayerUnitCount)));
    lines.push_back(Label(TEXT_LEVEL, BuildLevel > 7 ? std::string("**") : std::to_string(BuildLevel)));
    return lines;
}

// Builds the gadgets for one of the two layouts and links them into a chain headed by the name
// field. The button ids are what Act and Run_Setup compare with, and the same number can mean
// different gadgets: 103 is the credits field for the host but Cancel for the joining side.
SetupControls::SetupControls(bool host) : Host(host)
{
    std::memcpy(Name, PlayerName, sizeof Name);
    Name[sizeof Name - 1] = '\0';
    if (host) {
        NameField = new EditBox(100, Name, sizeof Name, STYLE, 246, 56, 140, 18, 7);
        Side0 = new TextButton(101, TEXT_SIDE_0, STYLE, 465, 56, 60, 18);
        Side1 = new TextButton(102, TEXT_SIDE_1, STYLE, 530, 56, 60, 18);
        CreditsField = new EditBox(103, Credits, sizeof Credits, STYLE, 246, 78, 54, 18, 7);
        Scenarios = new ListBox(104, 138, 132, 364, 54, STYLE, List_Up_Arrow(), List_Down_Arrow());
        Units = new Gauge(105, 222, 190, 50, 14);
        Level = new Gauge(106, 470, 190, 50, 14);
        Bases = new TextButton(107, TEXT_BASES_ON, STYLE, 76, 208, 240, 18);
        Davezozo = new TextButton(108, TEXT_DAVEZOZO_OFF, STYLE, 76, 230, 240, 18);
        Crates = new TextButton(109, TEXT_CRATES_OFF, STYLE, 324, 208, 240, 18);
        Computers = new TextButton(110, TEXT_COMPUTERS_OFF, STYLE, 324, 230, 240, 18);
        Ok = new TextButton(111, TEXT_OK, STYLE, 151, 258, 90, 18);
        Cancel = new TextButton(112, TEXT_CANCEL, STYLE, 399, 258, 90, 18);
        Message = new TextButton(113, TEXT_MESSAGE, STYLE, 240, 358, 160, 18);
    } else {
        NameField = new EditBox(100, Name, sizeof Name, STYLE, 320, 49, 140, 18, 7);
        Side0 = new TextButton(101, TEXT_SIDE_0, STYLE, 320, 71, 60, 18);
        Side1 = new TextButton(102, TEXT_SIDE_1, STYLE, 384, 71, 60, 18);
        Cancel = new TextButton(103, TEXT_CANCEL, STYLE, 275, 248, 90, 18);
        Message = new TextButton(104, TEXT_MESSAGE, STYLE, 240, 348, 160, 18);
    }
    Chain = NameField;
    Gadget* rest[] = {Side0, Side1, CreditsField, Scenarios, Units, Level, Bases, Davezozo, Crates, Computers,
                      Ok, Cancel, Message};
    // Gadgets the joining side doesn't have are null and are left out of the chain.
    for (Gadget* gadget : rest)
        if (gadget) gadget->Append_To(*Chain);
    NameField->Colour = Player_Text_Colour(PlayerColour);
    (PlayerSide ? Side1 : Side0)->Switch_On();
    if (!host) return;
    for (int32_t i = 0; i < ScenarioNames.Used_Count(); ++i) {
        // The names are upper-cased in the shared list itself, not in a copy. They are added in
        // list order, so a line of the list box is at the same time the ScenarioIndex.
        for (char* c = ScenarioNames[i]; *c; ++c)
            if (*c >= 'a' && *c <= 'z') *c = char(*c - 'a' + 'A');
        Scenarios->Append_Entry(ScenarioNames[i]);
    }
    if (ScenarioIndex >= 0 && ScenarioIndex < Scenarios->Count()) Scenarios->Select_Index(ScenarioIndex);
    const int32_t credits = MPlayerCredits < 0 ? 0 : MPlayerCredits > 9999 ? 9999 : MPlayerCredits;
    std::snprintf(Credits, sizeof Credits, "%d", int(credits));
    CreditsField->Assign_Text(Credits, sizeof Credits);
    // LastCredits keeps the unclamped figure. With 12000 the field shows 9999, which Read_Fields
    // then sees as a change and takes over as the new amount.
    LastCredits = MPlayerCredits;
    Level->Set_Range(6);
    // The gauge counts from 0 and the build level from 1, so levels 1 to 7 lie on 0 to 6; Act adds
    // the 1 again.
    Level->Set_Value(BuildLevel - 1);
    // The gauge holds the distance from the least unit count, which depends on whether bases are
    // on. Range and value must therefore both be set again when that rule changes.
    Units->Set_Range(Unit_Upper(MPlayerBases) - Unit_Lower(MPlayerBases));
    Units->Set_Value(MPlayerUnitCount - Unit_Lower(MPlayerBases));
    Show_Rules();
}

SetupControls::~SetupControls()
{
    Gadget* all[] = {NameField, Side0, Side1, CreditsField, Scenarios, Units, Level, Bases, Davezozo, Crates,
                     Computers, Ok, Cancel, Message};
    for (Gadget* gadget : all) {
        if (!gadget) continue;
        // Each gadget leaves the chain before it is deleted, so those still to come don't keep a
        // link to freed memory.
        gadget->Unlink();
        delete gadget;
    }
}

void SetupControls::Show_Rules() { Show_Rule_Toggles(Bases, Davezozo, Crates, Computers); }

// Closes the text fields to typing. Clicks on the other gadgets are stopped by the Locked test in
// Act, not here.
void SetupControls::Lock()
{
    NameField->Locked = 1;
    NameField->Drop_Focus();
    if (CreditsField) {
        CreditsField->Locked = 1;
        CreditsField->Drop_Focus();
    }
}

void SetupControls::Draw_Colours()
{
    for (int i = 0; i < 6; ++i) {
        const int32_t x = Bar_X() + 20 * i;
        Fill_Dialog_Rect(x, Bar_Y(), x + 19, Bar_Y() + 17, SQUARE_COLOURS[i]);
        Draw_Frame_Box(x, Bar_Y(), 20, 18, i == PlayerColour ? 7 : 6, false);
    }
}

void SetupControls::Draw(const SerialSetup& setup)
{
    // The joining side may have moved off the host's colour.
    NameField->Colour = Player_Text_Colour(PlayerColour);
    Hide_Cursor();
    if (Host) {
        Draw_Dialog_Background(30, 10, 580, 380);
        Draw_Dialog_Title(TEXT_HOST_TITLE, 30, 10, 580);
        const struct {
            int Text;
            int32_t X, Y;
        } labels[] = {{TEXT_NAME, 236, 58},   {TEXT_SIDE, 455, 58},  {TEXT_CREDITS, 236, 80}, {TEXT_COLOUR, 455, 80},
                      {TEXT_UNITS, 216, 190}, {TEXT_LEVEL, 464, 190}, {TEXT_OPPONENT, 240, 100}};
        for (const auto& label : labels) Print_Text(Text(label.Text), label.X, label.Y, 3, 0, STYLE | TPF_RIGHT);
        Print_Text(Text(TEXT_SCENARIOS), 320, 119, 3, 0, STYLE | TPF_CENTER);
        if (setup.Busy) {
            Print_Text(Text(TEXT_NOT_READY), 320, 100, 3, 0, STYLE | TPF_CENTER);
        } else if (setup.OpponentKnown) {
            char line[64];
            std::snprintf(line, sizeof line, "%s  %s", setup.OpponentName,
                          Text(setup.OpponentSide ? TEXT_SIDE_1 : TEXT_SIDE_0));
            Print_Text(line, 246, 100, Player_Text_Colour(setup.OpponentColour), 0, STYLE);
        }
        char number[16];
        std::snprintf(number, sizeof number, "%d ", int(MPlayerUnitCount));
        Print_Text(number, 278, 190, 3, 0, STYLE);
        if (BuildLevel > 7) std::snprintf(number, sizeof number, "**");
        else std::snprintf(number, sizeof number, "%d ", int(BuildLevel));
        Print_Text(number, 526, 190, 3, 0, STYLE);
        Draw_Frame_Box(40, 286, 560, 68, 11, true);
    } else {
        Draw_Dialog_Background(14, 13, 612, 374);
        Print_Text(Text(TEXT_NAME), 310, 51, 3, 0, STYLE | TPF_RIGHT);
        Print_Text(Text(TEXT_SIDE), 310, 73, 3, 0, STYLE | TPF_RIGHT);
        Print_Text(Text(TEXT_COLOUR), 310, 95, 3, 0, STYLE | TPF_RIGHT);
        const std::vector<std::string> lines = Host_Option_Lines(setup);
        for (size_t i = 0; i < lines.size(); ++i) {
            // The first row has the opponent's colour only while it shows a name; the not-ready
            // text and an unknown opponent get the plain colour.
            const int colour = i == 0 && setup.OpponentKnown && !setup.Busy ? Player_Text_Colour(setup.OpponentColour) : 3;
            Print_Text(lines[i].c_str(), 320, 121 + 13 * int32_t(i), colour, 0, STYLE | TPF_CENTER);
        }
        Draw_Frame_Box(24, 276, 592, 68, 11, true);
    }
    Draw_Colours();
    OnScreenMessages.Draw();
    Chain->Paint_Chain(true);
    Show_Cursor();
    Dirty = false;
}

// Compares the text fields with the stored values on each pass of the loop, so typing takes effect
// without a key to confirm it. Once the setup is locked nothing more is taken over.
void SetupControls::Read_Fields(SerialSetup& setup)
{
    if (setup.Locked) return;
    if (std::strncmp(Name, PlayerName, sizeof Name) != 0) {
        std::memcpy(PlayerName, Name, sizeof Name);
        SettingsChanged = true;
        setup.SendOptions = true;
    }
    if (!Host) return;
    // An empty field reads as 0.
    const int32_t typed = std::atoi(Credits);
    if (typed != LastCredits) {
        MPlayerCredits = LastCredits = typed;
        setup.SendOptions = true;
    }
}

// Carries out a click or button and says whether it was used up. Unknown ids, among them OK and
// Cancel, return false so that Run_Setup can act on them.
bool SetupControls::Act(KeyCode key, SerialSetup& setup)
{
    if (setup.Locked) return false;
    if (key == KN_LMOUSE) {
        const int32_t x = GadgetMouseX, y = GadgetMouseY;
        if (x < Bar_X() || x >= Bar_X() + 120 || y < Bar_Y() || y >= Bar_Y() + 18) return false;
        // Six squares of 20 pixels: a click 45 pixels into the bar gives 45 / 20 = 2, the third
        // colour.
        const uint8_t colour = uint8_t((x - Bar_X()) / 20);
        // The wish is kept even if the opponent has that colour now, and Run_Setup starts from it
        // when a dialog is next opened.
        PreferredColour = colour;
        // The joining side keeps its colour off the host's; the host may
        // take the other's and the joining side moves on.
        if (Host || !setup.OpponentKnown || colour != setup.OpponentColour) PlayerColour = colour;
        NameField->Colour = Player_Text_Colour(PlayerColour);
        SettingsChanged = true;
        setup.SendOptions = true;
        Dirty = true;
        return true;
    }
    if (!(key & KN_BUTTON)) return false;
    const int id = key & ~KN_BUTTON;
    if (id == 101 || id == 102) {
        PlayerSide = uint8_t(id - 101);
        Side0->Switch_Off();
        Side1->Switch_Off();
        (PlayerSide ? Side1 : Side0)->Switch_On();
        setup.SendOptions = true;
        Dirty = true;
        return true;
    }
    if (!Host) return false;
    switch (id) {
    case 104:
        if (Scenarios->Selected_Index() != ScenarioIndex) {
            ScenarioIndex = Scenarios->Selected_Index();
            setup.SendOptions = true;
        }
        return true;
    case 105:
        MPlayerUnitCount = Units->Get_Value() + Unit_Lower(MPlayerBases);
        break;
    case 106:
        BuildLevel = Level->Get_Value() + 1;
        if (BuildLevel > 7) BuildLevel = 7;
        break;
    case 107: {
        const bool old = MPlayerBases;
        MPlayerBases = !MPlayerBases;
        // The two kinds of game allow different unit counts, so the count is carried over with the
        // old and the new rule before the gauge gets its new range and value.
        MPlayerUnitCount = Carry_Unit_Count(MPlayerUnitCount, old, MPlayerBases);
        Units->Set_Range(Unit_Upper(MPlayerBases) - Unit_Lower(MPlayerBases));
        Units->Set_Value(MPlayerUnitCount - Unit_Lower(MPlayerBases));
        break;
    }
    case 108:
        MPlayerDavezozo = !MPlayerDavezozo;
        Follow_Davezozo_Bits();
        break;
    case 109: MPlayerCrates = !MPlayerCrates; break;
    case 110:
        // One button steps through three states: both off, computers on, capture on, and back to
        // both off. Each step leaves at most one of the two set.
        if (SpecialFlags & SPECIAL_CAPTURE_FLAG) {
            SpecialFlags &= ~SPECIAL_CAPTURE_FLAG;
            MPlayerComputers = false;
        } else if (MPlayerComputers) {
            MPlayerComputers = false;
            SpecialFlags |= SPECIAL_CAPTURE_FLAG;
        } else {
            MPlayerComputers = true;
        }
        break;
    default: return false;
    }
    Show_Rules();
    setup.SendOptions = true;
    Dirty = true;
    return true;
}

namespace {

// The loop both dialogs share: the sending schedule, the packets, the time-out.
int Run_Setup(SerialSetup& setup)
{
    PlayerColour = uint8_t(PreferredColour < 0 || PreferredColour > 5 ? 0 : PreferredColour);
    SerialConnections.Reset_Latency();
    setup.WaitStart = Comm_Ticks();
    setup.SendOptions = true;
    // The start values lie further back than either sending interval, so options and response both
    // go out on the first pass. A negative countdown_end means that no countdown is running.
    int32_t last_options = -1000, last_response = -1000, countdown_end = -1;
    uint8_t packet[512];
    SetupControls controls(setup.Host);
    const int32_t cancel_id = controls.Cancel_Id();
    const int32_t message_id = controls.Message_Id();
    OnScreenMessages.Init(setup.Host ? 44 : 28, setup.Host ? 290 : 280, 4, 84, 13);
    if (SerialConnections.ConnectMessage[0]) {
        char line[37];
        std::snprintf(line, sizeof line, "%.36s", SerialConnections.ConnectMessage);
        OnScreenMessages.Post_Message_Line(line, SYSTEM_TEXT_COLOUR, House::MESSAGE_STYLE, 1200, 0, 0);
        SerialConnections.ConnectMessage[0] = '\0';
    }
    // Every way out of the loop goes through here. A result of 0 shows the message, if there is
    // one, and closes the modem; 1 leaves the link open for the game. Changed player settings are
    // stored in both cases.
    auto finish = [&](int result) {
        if (!result) {
            if (setup.Message) Front_End_Box(setup.Message, TEXT_OK, 0);
            Shutdown_Modem();
        }
        if (controls.SettingsChanged) Store_Multiplayer_Setup();
        return result;
    };
    bool locked = false;
    for (;;) {
        const int32_t now = Comm_Ticks();
        if (SurfaceList.Take_Restored()) controls.Dirty = true;
        // The lock can be set by a packet or by the host's own OK, so the change is noticed here
        // and the fields are closed just once.
        if (setup.Locked && !locked) {
            locked = true;
            controls.Lock();
        }
        if (controls.Dirty) controls.Draw(setup);
        Call_Back();
        KeyCode key = controls.Chain->Input();
        const bool message_button = key == KeyCode(message_id | KN_BUTTON);
        if (OnScreenMessages.EditLabel) {
            // An open message line takes the keys; Escape closes it first.
            if (key == KEY_ESCAPE) {
                OnScreenMessages.EditLabel->TimeOut = 1;
                // The key is cleared so that the same Escape doesn't also leave the dialog further
                // down.
                key = 0;
            } else if (message_button || OnScreenMessages.Input(key) == MESSAGE_KEY_SEND) {
                const char* typed = OnScreenMessages.Get_Edit_Buf();
                if (typed && *typed) Send_Chat(typed);
                OnScreenMessages.EditLabel->TimeOut = 1;
                key = 0;
            }
            controls.Dirty = true;
        } else if (message_button || key == 'm' || key == 'M' || key == KEY_M) {
            // The fields give up the focus first, so that what is typed next goes to the message
            // line.
            controls.NameField->Drop_Focus();
            if (controls.CreditsField) controls.CreditsField->Drop_Focus();
            OnScreenMessages.Add_Edit(Player_Text_Colour(PlayerColour), House::MESSAGE_STYLE, Text(TEXT_PROMPT), 540);
            key = 0;
            controls.Dirty = true;
        }
        if (OnScreenMessages.Manage()) controls.Dirty = true;
        if (controls.Act(key, setup)) key = 0;
        controls.Read_Fields(setup);
        const bool leaving = key == KEY_ESCAPE || key == KeyCode(cancel_id | KN_BUTTON);
        // After the lock neither player can back out with Escape or Cancel; the setup ends with
        // the start, a sign-off or a time-out.
        if (leaving && !setup.Locked) {
            Sign_Off_Setup();
            return finish(0);
        }
        // The countdown test keeps a second Return or click from starting it all again.
        if (setup.Host && !setup.Locked && countdown_end < 0 && (key == KEY_RETURN || key == (111 | KN_BUTTON))) {
            if (!setup.OpponentKnown) {
                Front_End_Box(TEXT_NO_OPPONENT, 292, 0);
                controls.Dirty = true;
            } else {
                uint8_t k[SETUP_PACKET_SIZE] = {};
                k[0] = 'k';
                k[SETUP_KIND] = SerialLinkKind;
                Send(k, true);
                // The lock packet goes out first, so the opponent stops changing settings before
                // the final options are sent. Resetting last_options lifts the 30-tick gap, and
                // those options leave in this same pass, ahead of the 'g' that ends the 120-tick
                // countdown.
                Wait_For_Send(1800);
                setup.Locked = true;
                setup.SendOptions = true;
                last_options = -1000;
                countdown_end = Comm_Ticks() + 120;
            }
        }
        SerialConnections.Service();
        int32_t length = 0;
        bool more = true;
        while (more && SerialConnections.Direct_Receive(packet, &length)) {
            const bool was_busy = setup.Busy;
            const int result = Handle_Setup_Packet(setup, packet, length, Comm_Ticks());
            if (was_busy != setup.Busy || (length > 0 && (packet[0] == 'e' || packet[0] == 'h'))) controls.Dirty = true;
            if (result == SETUP_END) {
                if (setup.Message == TEXT_OPPONENT_LEFT) Wait_For_Send(60);
                if (setup.Message == TEXT_UNKNOWN_SCENARIO) Sign_Off_Setup();
                return finish(0);
            }
            if (result == SETUP_START) {
                MaxAhead = Ahead_From_Response(setup.ResponseTime);
                Debug_Print("HXF95 - MaxAhead set\n");
                // The 'g' case has already checked ScenarioIndex against the list, so it can be
                // used here as it is.
                ScenarioNumber = ScenarioNumbers[ScenarioIndex];
                // What is still queued gets time to leave before the queue is emptied for the
                // game.
                Wait_For_Send(1800);
                SerialConnections.Init_Send_Queue();
                Fill_Two_Player_Table(setup);
                return finish(1);
            }
            // The joining side takes one packet a pass.
            more = setup.Host;
        }
        if (Setup_Timed_Out(setup, Comm_Ticks())) {
            setup.Message = TEXT_LINK_LOST;
            return finish(0);
        }
        // Several changes within 30 ticks are joined into one packet, since the flag stays up and
        // the packet is built from the settings at the moment of sending.
        if (setup.SendOptions && now - last_options >= 30) {
            Build_Options_Packet(packet, setup.Host);
            Send(packet, true);
            setup.SendOptions = false;
            last_options = now;
        }
        // Sent every 40 ticks without asking for an acknowledgement, as a lost one is soon
        // replaced. It also restarts the other side's waiting time, so two idle players don't run
        // into the time-out.
        if (now - last_response >= 40) {
            uint8_t i[SETUP_PACKET_SIZE] = {};
            i[0] = 'i';
            Put_LE32(i + SETUP_RESPONSE, SerialConnections.Latency());
            i[SETUP_KIND] = SerialLinkKind;
            Send(i, false);
            last_response = now;
        }
        if (countdown_end >= 0 && Comm_Ticks() >= countdown_end) {
            const bool chosen = ScenarioIndex >= 0 && ScenarioIndex < ScenarioNumbers.Used_Count();
            if (chosen) ScenarioNumber = ScenarioNumbers[ScenarioIndex];
            int32_t response = int32_t(SerialConnections.Latency());
            // The slower of the two measured times counts. With 60 here and 90 from the opponent,
            // 90 is sent and MaxAhead becomes 90 / 8 = 11 on both machines. An opponent's figure
            // of 10000 is passed over.
            if (setup.OpponentResponse != 10000 && setup.OpponentResponse > response) response = setup.OpponentResponse;
            MaxAhead = Ahead_From_Response(response);
            uint8_t g[SETUP_PACKET_SIZE] = {};
            g[0] = 'g';
            Put_LE32(g + SETUP_RESPONSE, uint32_t(response));
            g[SETUP_KIND] = SerialLinkKind;
            Send(g, true);
            Wait_For_Send(1800);
            SerialConnections.Init_Send_Queue();
            Fill_Two_Player_Table(setup);
            return finish(1);
        }
        Serial_Wait_Tick();
    }
}

}  // namespace

// Opens the dialog for the side that sets the rules. The result is 1 when the game may start and 0
// when the setup ended without one.
int Link_Host_Dialog()
{
    SerialSetup setup;
    setup.Host = true;
    // The rules get their starting values once per run of the program; later calls keep what the
    // host last chose. The scenario goes back to the first and the seed is drawn anew each time.
    static bool first_time = true;
    if (first_time) {
        first_time = false;
        MPlayerBases = true;
        SpecialFlags &= ~SPECIAL_CAPTURE_FLAG;
        MPlayerCredits = 3000;
        MPlayerDavezozo = false;
        MPlayerCrates = false;
        MPlayerComputers = false;
        // Half-way between the least and the most units a game with bases has.
        MPlayerUnitCount = (0 + 12) / 2;
    }
    Follow_Davezozo_Bits();
    ScenarioIndex = 0;
    Seed_Random();
    // The seed travels in the host's options packet, so both machines play with the same one.
    GameSeed = uint32_t(Runtime_Random());
    return Run_Setup(setup);
}

// Sets no rules of its own: credits, options, seed, speed and scenario are taken from the host's
// packets as they arrive.
int Link_Join_Dialog()
{
    SerialSetup setup;
    setup.Host = false;
    return Run_Setup(setup);
}
