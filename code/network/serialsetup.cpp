#include "code/network/serialsetup.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "code/interface/button.h"
#include "code/interface/gadget.h"
#include "code/interface/msglist.h"
#include "code/interface/printer.h"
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

constexpr KeyCode KEY_ESCAPE = 0x101B;
constexpr KeyCode KEY_RETURN = 0x100D;

const char* Text(int number)
{
    const char* text = Text_String(number);
    return text ? text : "";
}

// Copies a name of the packet, cut at 11 characters and terminated.
void Take_Name(char* to, const uint8_t* from)
{
    std::memcpy(to, from, 11);
    to[11] = '\0';
}

bool Is_Setup_Command(uint8_t command) { return command >= 'd' && command <= 'k'; }

void Send(uint8_t* packet, bool ack) { SerialConnections.Direct_Send(packet, SETUP_PACKET_SIZE, ack ? 1 : 0); }

// Services the link until the send queue is empty or the ticks have passed.
void Wait_For_Send(int32_t ticks)
{
    const int32_t until = Comm_Ticks() + ticks;
    while (Comm_Ticks() < until) {
        SerialConnections.Service();
        if (SerialConnections.Broadcast_Send_Count() == 0) return;
        Serial_Wait_Tick();
    }
}

void Sign_Off_Setup()
{
    uint8_t packet[SETUP_PACKET_SIZE] = {};
    packet[0] = 'f';
    packet[SETUP_COLOUR] = PlayerId;
    packet[SETUP_KIND] = SerialLinkKind;
    Send(packet, true);
    Wait_For_Send(900);
}

void Show_Chat(const uint8_t* packet)
{
    char name[12];
    char piece[24] = {};
    Take_Name(name, packet + SETUP_NAME);
    std::memcpy(piece, packet + 46, 23);
    char line[160];
    Format_Names(line, sizeof line, Text(TEXT_CHAT_LINE), name, piece);
    const int colour = packet[SETUP_KIND] >> 4;
    OnScreenMessages.Post_Message_Line(line, colour > 5 ? REMAP_NEUTRAL : colour, House::MESSAGE_STYLE, 1200,
                                       Get_LE16(packet + 70), Get_LE16(packet + 72));
}

// The index of the scenario number in the list, the last match; -1 none.
int32_t Scenario_Index_Of(uint8_t number)
{
    int32_t found = -1;
    for (int32_t i = 0; i < ScenarioNumbers.Used_Count(); ++i)
        if (uint8_t(ScenarioNumbers[i]) == number) found = i;
    return found;
}

}  // namespace

uint32_t Setup_Version() { return Compatibility ? 1 : 2; }

void Build_Options_Packet(uint8_t* packet, bool host)
{
    std::memset(packet, 0, SETUP_PACKET_SIZE);
    packet[0] = 'e';
    std::memcpy(packet + SETUP_NAME, PlayerName, strnlen(PlayerName, 11));
    Put_LE32(packet + SETUP_VERSION, Setup_Version());
    packet[SETUP_SIDE] = PlayerSide;
    packet[SETUP_COLOUR] = PlayerColour;
    packet[SETUP_KIND] = SerialLinkKind;
    if (!host) return;
    const bool chosen = ScenarioIndex >= 0 && ScenarioIndex < ScenarioNumbers.Used_Count();
    packet[SETUP_SCENARIO] = uint8_t(chosen ? ScenarioNumbers[ScenarioIndex] : 0);
    Put_LE32(packet + SETUP_CREDITS, uint32_t(MPlayerCredits));
    const uint32_t bits = (MPlayerBases ? 1u : 0u) | (MPlayerDavezozo ? 2u : 0u) | (MPlayerCrates ? 4u : 0u) |
                          (MPlayerComputers ? 8u : 0u);
    Put_LE32(packet + SETUP_OPTIONS, bits);
    packet[SETUP_BUILD_LEVEL] = uint8_t(BuildLevel);
    packet[SETUP_UNITS] = uint8_t(MPlayerUnitCount);
    Put_LE32(packet + SETUP_SEED, GameSeed);
    Put_LE32(packet + SETUP_SPECIAL, SpecialFlags);
    Put_LE32(packet + SETUP_SPEED, uint32_t(Options.GameSpeed));
}

int32_t Ahead_From_Response(int32_t response)
{
    const int32_t ahead = response / 8;
    return ahead < 2 ? 2 : (ahead > 255 ? 255 : ahead);
}

bool Setup_Timed_Out(const SerialSetup& setup, int32_t now) { return now - setup.WaitStart >= setup.WaitLimit; }

int Handle_Setup_Packet(SerialSetup& setup, const uint8_t* packet, int32_t length, int32_t now)
{
    if (length < 1) return SETUP_GO_ON;
    setup.WaitStart = now;
    setup.WaitLimit = 600;
    const uint8_t command = packet[0];
    // A lock-step packet: the opponent still plays the previous game.
    if (int8_t(command) <= 23) {
        if (now - setup.BusyMark > 60) {
            setup.Busy = true;
            setup.BusyMark = now;
        }
        return SETUP_GO_ON;
    }
    if (!Is_Setup_Command(command) || length < SETUP_PACKET_SIZE) return SETUP_GO_ON;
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
        if (Setup_Version() != version) {
            setup.Message = Setup_Version() < version ? TEXT_OLDER : TEXT_NEWER;
            return SETUP_END;
        }
        Take_Name(setup.OpponentName, packet + SETUP_NAME);
        setup.OpponentColour = colour;
        setup.OpponentSide = side;
        setup.OpponentKnown = true;
        if (setup.Host) {
            setup.SendOptions = true;
            return SETUP_GO_ON;
        }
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
        ScenarioIndex = Scenario_Index_Of(packet[SETUP_SCENARIO]);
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
        setup.ResponseTime = int32_t(Get_LE32(packet + SETUP_RESPONSE));
        return SETUP_START;
    case 'h':
        setup.Busy = false;
        Show_Chat(packet);
        return SETUP_GO_ON;
    case 'i':
        setup.Busy = false;
        setup.OpponentResponse = int32_t(Get_LE32(packet + SETUP_RESPONSE));
        if (setup.Host && !setup.OpponentKnown) setup.SendOptions = true;
        return SETUP_GO_ON;
    case 'j':
        setup.Busy = true;
        setup.BusyMark = now;
        return SETUP_GO_ON;
    case 'k':
        if (!setup.Host) setup.Locked = true;
        return SETUP_GO_ON;
    }
    return SETUP_GO_ON;
}

std::vector<std::string> Chat_Pieces(const char* text)
{
    std::vector<std::string> pieces;
    std::string rest = text ? text : "";
    while (!rest.empty()) {
        std::string piece = rest.substr(0, 23);
        if (rest.size() > 23 && rest[23] != ' ' && piece.back() != ' ') {
            // A word cut in two moves whole into the next piece when a blank is near.
            const size_t blank = piece.find_last_of(' ');
            if (blank != std::string::npos && blank >= 13) {
                rest = rest.substr(blank + 1);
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

// The loop both dialogs share: the sending schedule, the packets, the time-out.
int Run_Setup(SerialSetup& setup)
{
    PlayerColour = uint8_t(PreferredColour);
    SerialConnections.Reset_Latency();
    setup.WaitStart = Comm_Ticks();
    setup.SendOptions = true;
    int32_t last_options = -1000, last_response = -1000, countdown_end = -1;
    uint8_t packet[512];
    const int32_t cancel_id = setup.Host ? 112 : 103;
    TextButton* cancel = new TextButton(cancel_id, TEXT_CANCEL, 0x4016, setup.Host ? 399 : 275,
                                        setup.Host ? 258 : 248, 90, 18);
    TextButton* ok = nullptr;
    if (setup.Host) {
        ok = new TextButton(111, TEXT_OK, 0x4016, 151, 258, 90, 18);
        ok->Append_To(*cancel);
    }
    const int32_t message_id = setup.Host ? 113 : 104;
    TextButton* message = new TextButton(message_id, TEXT_MESSAGE, 0x4016, 240, setup.Host ? 358 : 348, 160, 18);
    message->Append_To(*cancel);
    OnScreenMessages.Init(setup.Host ? 44 : 28, setup.Host ? 290 : 280, 4, 84, 13);
    auto finish = [&](int result) {
        delete message;
        delete ok;
        delete cancel;
        if (!result) {
            if (setup.Message) Front_End_Box(setup.Message, TEXT_OK, 0);
            Shutdown_Modem();
        }
        Store_Multiplayer_Setup();
        return result;
    };
    bool redraw = true;
    for (;;) {
        const int32_t now = Comm_Ticks();
        if (SurfaceList.SurfacesRestored) {
            SurfaceList.SurfacesRestored = 0;
            redraw = true;
        }
        if (redraw) {
            redraw = false;
            Hide_Cursor();
            if (setup.Host) {
                Draw_Dialog_Background(30, 10, 580, 380);
                Draw_Dialog_Title(TEXT_HOST_TITLE, 30, 10, 580);
            } else {
                Draw_Dialog_Background(14, 13, 612, 374);
            }
            cancel->Paint_Chain(true);
            Show_Cursor();
        }
        Call_Back();
        KeyCode key = cancel->Input();
        const bool message_button = key == KeyCode(message_id | KN_BUTTON);
        if (OnScreenMessages.EditLabel) {
            // An open message line takes the keys; Escape closes it first.
            if (key == KEY_ESCAPE) {
                OnScreenMessages.EditLabel->TimeOut = 1;
                key = 0;
            } else if (message_button || OnScreenMessages.Input(key) == MESSAGE_KEY_SEND) {
                const char* typed = OnScreenMessages.Get_Edit_Buf();
                if (typed && *typed) Send_Chat(typed);
                OnScreenMessages.EditLabel->TimeOut = 1;
                key = 0;
            }
            OnScreenMessages.Manage();
            redraw = true;
        } else if (message_button || key == 'm' || key == 'M') {
            OnScreenMessages.Add_Edit(MultiplayerColours[PlayerColour % 6], House::MESSAGE_STYLE, Text(TEXT_PROMPT), 540);
            key = 0;
            redraw = true;
        }
        const bool leaving = key == KEY_ESCAPE || key == KeyCode(cancel_id | KN_BUTTON);
        if (leaving && !setup.Locked) {
            Sign_Off_Setup();
            return finish(0);
        }
        if (setup.Host && !setup.Locked && countdown_end < 0 && (key == KEY_RETURN || key == (111 | KN_BUTTON))) {
            if (!setup.OpponentKnown) {
                Front_End_Box(TEXT_NO_OPPONENT, 292, 0);
                redraw = true;
            } else {
                uint8_t k[SETUP_PACKET_SIZE] = {};
                k[0] = 'k';
                k[SETUP_KIND] = SerialLinkKind;
                Send(k, true);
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
            const int result = Handle_Setup_Packet(setup, packet, length, Comm_Ticks());
            if (result == SETUP_END) {
                if (setup.Message == TEXT_OPPONENT_LEFT) Wait_For_Send(60);
                if (setup.Message == TEXT_UNKNOWN_SCENARIO) Sign_Off_Setup();
                return finish(0);
            }
            if (result == SETUP_START) {
                MaxAhead = Ahead_From_Response(setup.ResponseTime);
                Debug_Print("HXF95 - MaxAhead set\n");
                ScenarioNumber = ScenarioNumbers[ScenarioIndex];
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
        if (setup.SendOptions && now - last_options >= 30) {
            Build_Options_Packet(packet, setup.Host);
            Send(packet, true);
            setup.SendOptions = false;
            last_options = now;
        }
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

int Link_Host_Dialog()
{
    SerialSetup setup;
    setup.Host = true;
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
    if (ScenarioIndex < 0 || ScenarioIndex >= ScenarioNumbers.Used_Count()) ScenarioIndex = 0;
    Seed_Random();
    GameSeed = uint32_t(Runtime_Random());
    return Run_Setup(setup);
}

int Link_Join_Dialog()
{
    SerialSetup setup;
    setup.Host = false;
    return Run_Setup(setup);
}
