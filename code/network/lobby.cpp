/*
 * Carries the lobby's conversation between players: it builds and reads the join packets and keeps
 * the lists of games and players that both LAN dialogs show. A joining player asks with
 * Send_Join_Queries and Ask_To_Join and takes the answers in Process_Join_Replies; a host takes
 * requests in Process_Join_Requests, called from LobbyHost::Serve_Players. LobbyPacket serves for
 * receiving and for sending, so a received packet must be copied before anything is answered.
 * LobbyGames and LobbyPlayers own their entries, and the lines of the list boxes run beside them,
 * so both have to be changed together.
 */
#include "code/interface/printer.h"
#include "code/network/lobby.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <strings.h>

#include "code/interface/gadget.h"
#include "code/interface/listbox.h"
#include "code/interface/msgbox.h"
#include "code/interface/msglist.h"
#include "code/network/ipxmgr.h"
#include "code/network/mpsettings.h"
#include "code/network/netstart.h"
#include "code/network/tcpip.h"
#include "code/shell/cmdline.h"
#include "code/shell/globals.h"
#include "code/shell/options.h"
#include "code/shell/pending.h"
#include "code/world/house.h"
#include "code/world/housetype.h"
#include "library/globals.h"
#include "library/memory.h"
#include "library/shell.h"
#include "library/timer.h"

// Its size is the number of commands, so a command added without a name here leaves a null pointer
// at the end.
const char* const JoinCommandNames[NET_COMMAND_COUNT] = {
    "Game?", "Game!", "Player?", "Player!", "Join?", "Join!", "Reject", "GameOptions", "Sign Off", "GO!", "Message",
    "Ping",
};

// Entry i belongs to line i of the games list, which is why removals always take out both.
DynamicVector<LobbyEntry*> LobbyGames;
// For a joined player entry 0 is the player himself. A host has no entry of his own here, so his
// list lines are one ahead of the entries.
DynamicVector<LobbyEntry*> LobbyPlayers;
int32_t LobbyOpen = 0;
// Nonzero while a joined player holds that colour; set on acceptance and cleared on sign-off by
// Process_Join_Requests.
int32_t ColourInUse[6] = {};
// Overwritten by each received packet and by each one built for sending, so its contents last only
// until the next of either.
JoinPacket LobbyPacket{};
int32_t LobbyReceivedLength = 0;
IpxAddress LobbySender;
uint16_t LobbyProductId = 0;
IpxManager* LobbyManager = &IpxConnections;

namespace {

enum : int {
    TEXT_SIDE_0 = 241,
    TEXT_SIDE_1 = 242,
    TEXT_NO_GAME = 272,
    TEXT_NO_NAME = 273,
    TEXT_OLDER = 275,
    TEXT_NEWER = 276,
    TEXT_GAME_OPEN = 277,
    TEXT_GAME_CLOSED = 278,
    TEXT_CHAT_LINE = 337,
    TEXT_GAME_FULL = 666,
    TEXT_NAME_TAKEN = 667,
    TEXT_OK = 37,
};
constexpr uint16_t MESSAGE_STYLE = 0x4046;
constexpr uint8_t GAME_INTERNET_TYPE = 4;
constexpr int32_t GAME_QUERY_TICKS = 120;
constexpr int32_t PLAYER_QUERY_TICKS = 35;

uint32_t LastGameQuery = 0;
uint32_t LastPlayerQuery = 0;

IpxManager& Net() { return *LobbyManager; }

uint32_t Now() { return uint32_t(SystemClock.Time()); }

const char* Text(int number)
{
    const char* text = Text_String(number);
    return text ? text : "";
}

// Cuts the name to JOIN_NAME_SIZE - 1 characters and always ends it; a null source gives an empty
// name.
void Copy_Name(char* target, const char* source)
{
    size_t length = 0;
    while (source && length < size_t(JOIN_NAME_SIZE - 1) && source[length]) ++length;
    if (length) std::memcpy(target, source, length);
    target[length] = '\0';
}

void Send(bool ack, const IpxAddress* address)
{
    Net().Broadcast_Send(LobbyPacket.Bytes, JOIN_PACKET_SIZE, ack ? 1 : 0, address);
}

// Broadcast, and once more to the bridge's address when one is set.
void Broadcast_Twice_To_Bridge()
{
    Send(false, nullptr);
    if (DestNetSet) Send(false, &DestNetAddress);
}

// Serves the network until the broadcast queue is empty. A failing Service or the guard count ends
// it, so a dead link cannot hang the caller.
void Drain_Global_Queue()
{
    for (int guard = 0; guard < 100000 && Net().Broadcast_Send_Count() > 0; ++guard) {
        if (!Net().Service()) break;
    }
}

// Returns null when memory is short. The caller owns the entry until a list has accepted it.
LobbyEntry* New_Entry(const char* name, const IpxAddress& address)
{
    auto* entry = new (std::nothrow) LobbyEntry{};
    if (!entry) return nullptr;
    Copy_Name(entry->Name, name);
    entry->Address = address;
    return entry;
}

void Free_Entries(DynamicVector<LobbyEntry*>& list)
{
    for (int32_t i = 0; i < list.Used_Count(); ++i) delete list[i];
    list.Clear();
}


// The number of the scenario whose number the byte holds, the last match; -1 none.
int32_t Scenario_Of_Number(uint8_t number)
{
    int32_t found = -1;
    for (int32_t i = 0; i < ScenarioNumbers.Used_Count(); ++i) {
        if (ScenarioNumbers[i] == number) found = i;
    }
    return found;
}

// Sets the game's settings from the host's packet, replacing whatever this player had.
void Take_Game_Options(const JoinPacket& p)
{
    const uint8_t scenario = p.Get8(JP_SCENARIO);
    // Over the TCP/IP link the byte is the scenario's number itself, taken
    // only when we have that scenario too.
    if (InternetLink.Connected) {
        ScenarioIndex = Scenario_Of_Number(scenario) >= 0 ? int32_t(scenario) : -1;
    } else {
        // The host sends a scenario number, which is turned into an index of our own list: with
        // numbers 1, 4 and 7 here, a 4 gives index 1. A scenario we do not have gives -1.
        ScenarioIndex = Scenario_Of_Number(scenario);
    }
    MPlayerCredits = p.Get32(JP_CREDITS);
    const uint32_t rules = uint32_t(p.Get32(JP_RULES));
    MPlayerBases = (rules & RULE_BASES) != 0;
    MPlayerDavezozo = (rules & RULE_DAVEZOZO) != 0;
    MPlayerCrates = (rules & RULE_CRATES) != 0;
    MPlayerComputers = (rules & RULE_COMPUTERS) != 0;
    BuildLevel = p.Get8(JP_LEVEL);
    MPlayerUnitCount = p.Get8(JP_UNITS);
    GameSeed = uint32_t(p.Get32(JP_SEED));
    SpecialFlags = uint32_t(p.Get32(JP_SPECIAL));
    Follow_Davezozo_Bits();
    Options.Set_Game_Speed(p.Get32(JP_SPEED));
}

void Post_Chat(const JoinPacket& p)
{
    char name[JOIN_NAME_SIZE];
    p.Name(name);
    char text[JOIN_MESSAGE_SIZE + 1];
    // The text may fill its field with no terminator, so the copy has one byte more and ends
    // itself.
    std::memcpy(text, p.Bytes + JP_TEXT, JOIN_MESSAGE_SIZE);
    text[JOIN_MESSAGE_SIZE] = '\0';
    // The part's fill past its word break.
    for (char& c : text) {
        if (uint8_t(c) == 0xFF) c = '\0';
    }
    char line[80];
    Format_Text(line, sizeof line, Text(TEXT_CHAT_LINE), name, text);
    OnScreenMessages.Post_Message_Line(line, Id_Text_Colour(p.Get8(JP_SENDER_ID)), MESSAGE_STYLE, 1200,
                                       p.Get16(JP_PART_ID), p.Get16(JP_CHECKSUM));
}

int32_t Find_Game(const char* name)
{
    for (int32_t i = 0; i < LobbyGames.Used_Count(); ++i) {
        if (strcasecmp(LobbyGames[i]->Name, name) == 0) return i;
    }
    return -1;
}

}  // namespace

void JoinPacket::Clear() { std::memset(Bytes, 0, sizeof Bytes); }

// The name starts at byte 1 of the packet. Its field is zeroed first, so a short name leaves no
// rest of a longer one behind and the end is always marked.
void JoinPacket::Set_Name(const char* name)
{
    std::memset(Bytes + 1, 0, JOIN_NAME_SIZE);
    size_t length = 0;
    while (name && length < size_t(JOIN_NAME_SIZE - 1) && name[length]) ++length;
    if (length) std::memcpy(Bytes + 1, name, length);
}

// Reads no further than the field, even if a received name has no terminator. The target must hold
// JOIN_NAME_SIZE bytes.
void JoinPacket::Name(char* out) const
{
    size_t length = 0;
    while (length < size_t(JOIN_NAME_SIZE - 1) && Bytes[1 + length]) ++length;
    std::memcpy(out, Bytes + 1, length);
    out[length] = '\0';
}

// Low byte first, on any machine: bytes 0x34 and 0x12 give 0x1234. The offset is not checked, here
// or in the other accessors.
uint16_t JoinPacket::Get16(int offset) const { return uint16_t(Bytes[offset] | Bytes[offset + 1] << 8); }

void JoinPacket::Put16(int offset, uint16_t value)
{
    Bytes[offset] = uint8_t(value);
    Bytes[offset + 1] = uint8_t(value >> 8);
}

int32_t JoinPacket::Get32(int offset) const
{
    return int32_t(uint32_t(Bytes[offset]) | uint32_t(Bytes[offset + 1]) << 8 | uint32_t(Bytes[offset + 2]) << 16 |
                   uint32_t(Bytes[offset + 3]) << 24);
}

void JoinPacket::Put32(int offset, int32_t value)
{
    for (int i = 0; i < 4; ++i) Bytes[offset + i] = uint8_t(uint32_t(value) >> (8 * i));
}

void Format_Text(char* out, size_t size, const char* format, const char* first, const char* second)
{
    Format_Names(out, size, format, first, second, true);
}

// Both sides must have the same number, as Ask_To_Join refuses an older and a newer game alike.
int32_t Lobby_Version() { return Compatibility ? 1 : 2; }

// Callers pass a size of 16, so a full name of 11 characters and the tab leave room for 3 letters
// of the side.
void Player_Line(char* line, int32_t size, const char* name, int side)
{
    std::snprintf(line, size_t(size), "%.11s\t%s", name, Text(side ? TEXT_SIDE_1 : TEXT_SIDE_0));
}

// Adds a heap copy of the text, which then belongs to the list line until Remove_Line frees it. A
// colour of 0 or more requires that the list really is a ColorList; a negative one adds a plain
// line. A null list counts as success.
bool Append_Line(ListBox* list, const char* text, int colour)
{
    if (!list) return true;
    char* copy = Copy_Text(text);
    if (!copy) return false;
    const int32_t before = list->Count();
    if (colour >= 0) static_cast<ColorList*>(list)->Append_Entry(copy, int8_t(colour));
    else list->Append_Entry(copy);
    // An unchanged count means the list did not take the line, so the copy is still ours to free.
    if (list->Count() == before) {
        Free_Block(copy);
        return false;
    }
    return true;
}

// Takes out a line and frees its text, so the text must be a block from Copy_Text or Alloc_Block.
// An index out of range does nothing.
void Remove_Line(ListBox* list, int32_t index)
{
    if (!list || index < 0 || index >= list->Count()) return;
    const char* text = list->Entry_Text(index);
    // The list lets go of the text before it is freed, or it would hold a dangling pointer.
    list->Remove_Entry(text);
    Free_Block(const_cast<char*>(text));
    list->Mark_Dirty();
}

int Id_Text_Colour(uint8_t id)
{
    // The upper four bits of the id hold the colour: an id of 0x32 gives colour 3.
    return Player_Text_Colour(id >> 4);
}

// Sends whatever LobbyPacket holds, with acknowledgement, and serves the network at once.
void Send_To(const LobbyEntry& entry)
{
    Send(true, &entry.Address);
    Net().Service();
}

// Sent twice because broadcasts go unacknowledged, then the queue is drained so that the packets
// are out before the caller goes on. It overwrites LobbyPacket.
void Broadcast_Sign_Off()
{
    LobbyPacket.Clear();
    LobbyPacket.Set_Command(NET_SIGN_OFF);
    LobbyPacket.Set_Name(PlayerName);
    for (int i = 0; i < 2; ++i) Broadcast_Twice_To_Bridge();
    Drain_Global_Queue();
}

int Init_Network()
{
    if (!Net().Init()) return 0;
    // The frame packets have the event queue's own buffer.
    if (GameType != GAME_INTERNET_TYPE && DestNetSet) Net().Set_Bridge_Address(DestNetAddress.NetworkNumber);
    return 1;
}

void Shutdown_Network()
{
    // With no game name Answer_Join_Queries no longer answers for a game.
    GameName[0] = '\0';
}

// Letters are folded in upper case, so names that differ only in case give the same value,
// matching the caseless comparisons elsewhere. At most 79 characters count, and an empty or null
// name gives 0.
uint32_t Compute_Name_CRC(const char* name)
{
    char buffer[80];
    size_t length = 0;
    while (name && length + 1 < sizeof buffer && name[length]) {
        buffer[length] = char(std::toupper(uint8_t(name[length])));
        ++length;
    }
    uint32_t crc = 0;
    // Each character is sign-extended first, so those from 0x80 up enter as negative numbers. Both
    // ends must do this alike or their values differ.
    for (size_t i = 0; i < length; ++i) Fold_CRC(crc, uint32_t(int32_t(int8_t(buffer[i]))));
    return crc;
}

// Asks for games when more than 120 ticks have passed and for the indexed game's players after
// more than 35; either force flag skips its wait. It can be called on every pass. An index outside
// LobbyGames sends no player query.
void Send_Join_Queries(int32_t game_index, bool force_game, bool force_player)
{
    if (Now() - LastGameQuery > uint32_t(GAME_QUERY_TICKS) || force_game) {
        LastGameQuery = Now();
        LobbyPacket.Clear();
        LobbyPacket.Set_Command(NET_QUERY_GAME);
        Broadcast_Twice_To_Bridge();
    }
    if (game_index < 0 || game_index >= LobbyGames.Used_Count()) return;
    if (Now() - LastPlayerQuery > uint32_t(PLAYER_QUERY_TICKS) || force_player) {
        LastPlayerQuery = Now();
        LobbyPacket.Clear();
        LobbyPacket.Set_Command(NET_QUERY_PLAYER);
        LobbyPacket.Set_Name(LobbyGames[game_index]->Name);
        Broadcast_Twice_To_Bridge();
    }
}

// Answers queries for games and players, and returns 1 when the packet needs no further handling.
// The answer is built in LobbyPacket, so the packet passed in must be a copy and not LobbyPacket
// itself.
int Answer_Join_Queries(const JoinPacket& packet, const IpxAddress& sender)
{
    if (packet.Command() == NET_QUERY_GAME) {
        if (Stealth) return 0;
        // While the lobby is open only the host answers, being the one whose name is the game's.
        // Once it is closed any named member does, with the open flag clear.
        if (PlayerName[0] && GameName[0] && (!LobbyOpen || strcasecmp(PlayerName, GameName) == 0)) {
            LobbyPacket.Clear();
            LobbyPacket.Set_Command(NET_ANSWER_GAME);
            LobbyPacket.Set_Name(GameName);
            LobbyPacket.Put32(JP_VERSION, Lobby_Version());
            LobbyPacket.Put32(JP_GAME_FLAGS, LobbyOpen ? 1 : 0);
            Send(true, &sender);
        }
        return 1;
    }
    if (packet.Command() == NET_QUERY_PLAYER) {
        char name[JOIN_NAME_SIZE];
        packet.Name(name);
        if (Stealth || !GameName[0] || strcasecmp(name, GameName) != 0) return 0;
        LobbyPacket.Clear();
        LobbyPacket.Set_Command(NET_ANSWER_PLAYER);
        LobbyPacket.Set_Name(PlayerName);
        LobbyPacket.Put8(JP_SIDE, PlayerSide);
        LobbyPacket.Put32(JP_COLOUR, PlayerColour);
        // Tells the asker which game this answer belongs to, as the name field carries the
        // player's name.
        LobbyPacket.Put32(JP_GAME_CRC, int32_t(Compute_Name_CRC(GameName)));
        Send(true, &sender);
        return 1;
    }
    return 0;
}

// Checks the request locally, showing a message box and returning 0 on a refusal. A return of 1
// means only that the question was sent to the host; Process_Join_Replies takes the answer.
int Ask_To_Join(const char* name, int32_t game_index, ColorList*, int side, int colour)
{
    auto refuse = [](int text) {
        MessageBox box;
        box.Process_Ids(text, TEXT_OK);
        return 0;
    };
    if (LobbyGames.Used_Count() == 0 || game_index < 0 || game_index >= LobbyGames.Used_Count()) {
        return refuse(TEXT_NO_GAME);
    }
    if (!name || !name[0]) return refuse(TEXT_NO_NAME);
    const LobbyEntry& game = *LobbyGames[game_index];
    if (!game.Open) return refuse(TEXT_GAME_FULL);
    for (int32_t i = 0; i < LobbyPlayers.Used_Count(); ++i) {
        if (strcasecmp(LobbyPlayers[i]->Name, name) == 0) return refuse(TEXT_NAME_TAKEN);
    }
    if (Lobby_Version() < game.Version) return refuse(TEXT_OLDER);
    if (Lobby_Version() > game.Version) return refuse(TEXT_NEWER);
    // The name passes through a copy, so a caller may hand in PlayerName itself without
    // overlapping the memcpy.
    char copy[JOIN_NAME_SIZE];
    Copy_Name(copy, name);
    std::memcpy(PlayerName, copy, sizeof copy);
    LobbyPacket.Clear();
    LobbyPacket.Set_Command(NET_QUERY_JOIN);
    LobbyPacket.Set_Name(PlayerName);
    LobbyPacket.Put8(JP_SIDE, uint8_t(side));
    LobbyPacket.Put32(JP_COLOUR, colour);
    Send(true, &game.Address);
    return 1;
}

namespace {

// One packet of ours off the global channel into LobbyPacket.
bool Receive_Packet()
{
    uint8_t buffer[256];
    int32_t length = 0;
    if (!Net().Broadcast_Receive(buffer, &length, &LobbySender, &LobbyProductId)) return false;
    // A packet of another product or length is dropped and LobbyPacket stays as it was. The caller
    // sees the same false as for an empty queue.
    if (LobbyProductId != LOBBY_PRODUCT_ID || length != JOIN_PACKET_SIZE) return false;
    LobbyReceivedLength = length;
    std::memcpy(LobbyPacket.Bytes, buffer, JOIN_PACKET_SIZE);
    return true;
}

}  // namespace

// Takes one packet for a joining player. It returns 0 when the caller has nothing to do, 1 when
// state changed, 2 for a new game, 3 for a new player, 4 for a removal that leaves the selection
// in place, 5 for a game gone at or before the selection, 6 for new options and 7 for chat.
int Process_Join_Replies(int8_t& state, ListBox* games, ColorList* players, int32_t joined_index)
{
    if (!Receive_Packet()) return 0;
    // A copy, because answering a query or signing off rebuilds LobbyPacket.
    const JoinPacket packet = LobbyPacket;
    if (state == JOIN_JOINED && Answer_Join_Queries(packet, LobbySender)) return 0;
    char name[JOIN_NAME_SIZE];
    packet.Name(name);
    char line[48];

    switch (packet.Command()) {
    case NET_ANSWER_GAME: {
        const uint8_t open = (packet.Get32(JP_GAME_FLAGS) & 1) ? 1 : 0;
        const int32_t index = Find_Game(name);
        if (index >= 0) {
            LobbyEntry& game = *LobbyGames[index];
            game.LastHeard = Now();
            if (game.Open != open) {
                if (games && index < games->Count()) {
                    char* text = const_cast<char*>(games->Entry_Text(index));
                    // Written into the line's own 21-byte buffer, so the list keeps its pointer
                    // and only needs drawing again.
                    Format_Text(text, 21, Text(open ? TEXT_GAME_OPEN : TEXT_GAME_CLOSED), game.Name, nullptr);
                    games->Mark_Dirty();
                }
                game.Open = open;
                // Only the host answers for an open game, so the address is taken from an open
                // answer. A closed game may be answered for by any member.
                if (open) game.Address = LobbySender;
            }
            return 0;
        }
        LobbyEntry* game = New_Entry(name, LobbySender);
        if (!game) return 0;
        game->Version = packet.Get32(JP_VERSION);
        game->Open = open;
        game->LastHeard = Now();
        if (!LobbyGames.Append(game)) {
            delete game;
            return 0;
        }
        // Each line is a 21-byte buffer that a later open or close rewrites.
        char* text = static_cast<char*>(Alloc_Block(21, MEM_CLEAR));
        if (text) {
            Format_Text(text, 21, Text(open ? TEXT_GAME_OPEN : TEXT_GAME_CLOSED), name, nullptr);
            if (games) {
                const int32_t before = games->Count();
                games->Append_Entry(text);
                if (games->Count() == before) Free_Block(text);
            } else {
                Free_Block(text);
            }
        }
        return 2;
    }
    case NET_ANSWER_PLAYER: {
        const uint8_t side = packet.Get8(JP_SIDE);
        const int32_t colour = packet.Get32(JP_COLOUR);
        // Side and colour come off the network and the colour is used as an index below, so values
        // out of range drop the packet.
        if (side > 1 || colour < 0 || colour >= MPLAYER_MAX) return 0;
        for (int32_t i = 0; i < LobbyPlayers.Used_Count(); ++i) {
            LobbyEntry& player = *LobbyPlayers[i];
            // The address identifies a player: a known one is refreshed in place instead of being
            // added again.
            if (!(player.Address == LobbySender)) continue;
            Copy_Name(player.Name, name);
            player.Side = side;
            player.Colour = uint8_t(colour);
            if (players && i < players->Colours.Used_Count()) {
                players->Colours[i] = int8_t(MultiplayerColours[colour]);
                players->Mark_Dirty();
            }
            return 0;
        }
        if (LobbyGames.Used_Count() > 0 && games) {
            const int32_t selected = games->Selected_Index();
            // An answer that comes in after the selection moved on names another game by its CRC
            // and is ignored.
            if (selected >= 0 && selected < LobbyGames.Used_Count() &&
                uint32_t(packet.Get32(JP_GAME_CRC)) != Compute_Name_CRC(LobbyGames[selected]->Name)) {
                return 0;
            }
        }
        // Our own entry is added by the dialog on joining, so our own name is not added here.
        if (strcasecmp(name, PlayerName) == 0) return 0;
        LobbyEntry* player = New_Entry(name, LobbySender);
        if (!player) return 0;
        player->Side = side;
        player->Colour = uint8_t(colour);
        if (!LobbyPlayers.Append(player)) {
            delete player;
            return 0;
        }
        Player_Line(line, 16, name, side);
        Append_Line(players, line, MultiplayerColours[colour]);
        return 3;
    }
    case NET_CONFIRM_JOIN: {
        if (state == JOIN_JOINED) return 0;
        const uint8_t side = packet.Get8(JP_SIDE);
        const int32_t colour = packet.Get32(JP_COLOUR);
        if (side > 1 || colour < 0 || colour >= MPLAYER_MAX) return 0;
        std::memcpy(GameName, name, sizeof GameName);
        // The host decides: he may have given another colour than the one asked for, and his name
        // becomes the game's name.
        PlayerSide = side;
        PlayerColour = uint8_t(colour);
        state = JOIN_JOINED;
        return 1;
    }
    case NET_REJECT_JOIN:
        // A second rejection changes nothing and sends no further sign-off.
        if (state == JOIN_LEFT) return 0;
        Broadcast_Sign_Off();
        GameName[0] = '\0';
        state = JOIN_LEFT;
        return 1;
    case NET_GAME_OPTIONS:
        if (state != JOIN_JOINED) return 0;
        Take_Game_Options(packet);
        return 6;
    // A host's sign-off removes his game, and any player at that address goes too. Games must
    // match in name and address, players in address alone.
    case NET_SIGN_OFF: {
        int result = 0;
        const int32_t selected = games ? games->Selected_Index() : -1;
        for (int32_t i = 0; i < LobbyGames.Used_Count();) {
            LobbyEntry* game = LobbyGames[i];
            if (strcasecmp(game->Name, name) != 0 || !(game->Address == LobbySender)) {
                ++i;
                continue;
            }
            if (i == selected) Clear_Player_List(players);
            if ((state == JOIN_ASKED || state == JOIN_JOINED || state == JOIN_STARTED) && i == joined_index) {
                state = JOIN_LEFT;
                result = 1;
            }
            if (!result) result = i > selected ? 4 : 5;
            LobbyGames.Remove_At(i);
            delete game;
            Remove_Line(games, i);
        }
        for (int32_t i = 0; i < LobbyPlayers.Used_Count();) {
            if (!(LobbyPlayers[i]->Address == LobbySender)) {
                ++i;
                continue;
            }
            delete LobbyPlayers[i];
            LobbyPlayers.Remove_At(i);
            Remove_Line(players, i);
            if (!result) result = 4;
        }
        return result;
    }
    case NET_GO: {
        if (state != JOIN_JOINED) return 0;
        const int32_t ahead = packet.Get32(JP_MAX_AHEAD);
        // Held within 1 to 255, so 0 becomes 1 and 300 becomes 255.
        MaxAhead = ahead < 1 ? 1 : ahead > 255 ? 255 : ahead;
        state = JOIN_STARTED;
        return 1;
    }
    case NET_MESSAGE:
        Post_Chat(packet);
        return 7;
    default:
        return 0;
    }
}

// Takes one packet for the host. It returns 3 when a player was accepted, 7 for chat and 0
// otherwise. A join request that cannot be met leaves the switch and is rejected at the end.
int Process_Join_Requests(ColorList* players)
{
    if (!Receive_Packet()) return 0;
    const JoinPacket packet = LobbyPacket;
    const IpxAddress sender = LobbySender;
    if (Answer_Join_Queries(packet, sender)) return 0;
    char name[JOIN_NAME_SIZE];
    packet.Name(name);

    switch (packet.Command()) {
    case NET_QUERY_JOIN: {
        const uint8_t side = packet.Get8(JP_SIDE);
        if (side > 1) return 0;
        // An empty name or the host's own cannot join.
        bool conflict = strcasecmp(name, PlayerName) == 0 || !name[0];
        bool present = false;
        for (int32_t i = 0; i < LobbyPlayers.Used_Count(); ++i) {
            if (strcasecmp(LobbyPlayers[i]->Name, name) != 0) continue;
            // The same name from the same address is a repeated request; from another address it
            // is a clash.
            if (LobbyPlayers[i]->Address == sender) present = true;
            else conflict = true;
        }
        // One place is kept for the host, who has no entry. A repeated request passes even when
        // the game is full, so a player already in is not rejected.
        if (!conflict && (LobbyPlayers.Used_Count() < MaxPlayers - 1 || present)) {
            if (present) return 0;
            LobbyEntry* player = New_Entry(name, sender);
            if (!player) return 0;
            const int32_t wanted = packet.Get32(JP_COLOUR);
            // The wanted colour is given if it is free, otherwise the lowest free one: with 0 and
            // 2 taken, a request for 2 gets 1.
            int32_t colour = wanted >= 0 && wanted < MPLAYER_MAX && !ColourInUse[wanted] ? wanted : -1;
            for (int32_t c = 0; colour < 0 && c < MPLAYER_MAX; ++c) {
                if (!ColourInUse[c]) colour = c;
            }
            // The entry is not yet in the list, so it is deleted here, and the break leads to the
            // rejection.
            if (colour < 0 || !LobbyPlayers.Append(player)) {
                delete player;
                break;
            }
            player->Side = side;
            player->Colour = uint8_t(colour);
            ColourInUse[colour] = 1;
            char line[48];
            Player_Line(line, 16, name, side);
            Append_Line(players, line, MultiplayerColours[colour]);
            LobbyPacket.Clear();
            LobbyPacket.Set_Command(NET_CONFIRM_JOIN);
            // The host's name doubles as the game's name, which the new player stores in GameName.
            LobbyPacket.Set_Name(PlayerName);
            LobbyPacket.Put8(JP_SIDE, side);
            LobbyPacket.Put32(JP_COLOUR, colour);
            Send(true, &sender);
            return 3;
        }
        break;
    }
    case NET_SIGN_OFF:
        for (int32_t i = 0; i < LobbyPlayers.Used_Count(); ++i) {
            LobbyEntry* player = LobbyPlayers[i];
            if (strcasecmp(player->Name, name) != 0 || !(player->Address == sender)) continue;
            Remove_Line(players, i + 1);
            if (player->Colour < MPLAYER_MAX) ColourInUse[player->Colour] = 0;
            LobbyPlayers.Remove_At(i);
            delete player;
            break;
        }
        // Returning here keeps a sign-off from reaching the rejection below.
        return 0;
    case NET_MESSAGE:
        Post_Chat(packet);
        return 7;
    default:
        return 0;
    }
    LobbyPacket.Clear();
    LobbyPacket.Set_Command(NET_REJECT_JOIN);
    Send(true, &sender);
    return 0;
}

namespace {

// Empties the list box and its entries together. The entries are freed even when there is no list
// box.
void Clear_List(ListBox* list, DynamicVector<LobbyEntry*>& entries)
{
    if (list) {
        while (list->Count() > 0) Remove_Line(list, 0);
        list->Mark_Dirty();
    }
    Free_Entries(entries);
}

}  // namespace

// Twice the latency, but no less than floor: with a floor of 60, a latency of 40 gives 80 and one
// of 20 gives 60.
uint32_t Settle_Ticks(uint32_t floor)
{
    const uint32_t latency = Net().Broadcast_Latency();
    return latency * 2 > floor ? latency * 2 : floor;
}

void Service_Until(uint32_t since, uint32_t ticks)
{
    // Counts elapsed ticks as an unsigned difference, so a clock that wraps does not upset it.
    while (Now() - since < ticks) {
        Net().Service();
        Call_Back();
    }
}

void Delete_Gadgets(std::initializer_list<Gadget*> gadgets)
{
    for (Gadget* gadget : gadgets) {
        if (!gadget) continue;
        // Unlinked before deletion, so that no neighbour in a chain keeps a pointer to it.
        gadget->Unlink();
        delete gadget;
    }
}

// The network half of a host dialog's pass: one request, then the options if they are due, then
// the pings. A new player sets OptionsToSend, so the options go out in the same pass, after his
// confirmation.
void LobbyHost::Serve_Players(ColorList* players, int chat_level, bool internet)
{
    constexpr uint32_t PING_TICKS = 15;
    switch (Process_Join_Requests(players)) {
    case 3:
        LastAccepted = Now();
        OptionsToSend = true;
        break;
    case 7:
        if (Level < chat_level) Level = chat_level;
        break;
    default: break;
    }
    if (OptionsToSend) {
        Send_Game_Options(internet);
        OptionsToSend = false;
    }
    // Every player is pinged once more than 15 ticks have passed, each with an acknowledged packet
    // of his own.
    if (Now() - LastPing > PING_TICKS) {
        for (int32_t i = 0; i < LobbyPlayers.Used_Count(); ++i) {
            LobbyPacket.Clear();
            LobbyPacket.Set_Command(NET_PING);
            Send_To(*LobbyPlayers[i]);
        }
        LastPing = Now();
    }
    Net().Service();
    Call_Back();
}

void Clear_Game_List(ListBox* games) { Clear_List(games, LobbyGames); }

void Clear_Player_List(ListBox* players) { Clear_List(players, LobbyPlayers); }
