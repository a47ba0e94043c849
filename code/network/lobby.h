// The network lobby: the 46-byte join packets the machines of a network
// game find each other with, the lists of games and players they build, the
// handlers of the joining and the hosting side, the queries, the answers a
// machine in a game gives, and the set-up and release of the network layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "code/network/ipxaddr.h"
#include "library/vector.h"

class IpxManager;
class ListBox;
class ColorList;
class Gadget;

enum JoinCommand : uint8_t {
    NET_QUERY_GAME,
    NET_ANSWER_GAME,
    NET_QUERY_PLAYER,
    NET_ANSWER_PLAYER,
    NET_QUERY_JOIN,
    NET_CONFIRM_JOIN,
    NET_REJECT_JOIN,
    NET_GAME_OPTIONS,
    NET_SIGN_OFF,
    NET_GO,
    NET_MESSAGE,
    NET_PING,
    NET_COMMAND_COUNT,
};
extern const char* const JoinCommandNames[NET_COMMAND_COUNT];

enum : int32_t {
    JOIN_PACKET_SIZE = 46,
    JOIN_NAME_SIZE = 12,
    JOIN_MESSAGE_SIZE = 23,
    LOBBY_PRODUCT_ID = 0xAA01,
};

// Body offsets of the packet.
enum : int32_t {
    JP_BODY = 13,
    JP_VERSION = 13, JP_GAME_FLAGS = 17,
    JP_SIDE = 13, JP_COLOUR = 14, JP_GAME_CRC = 18,
    JP_SCENARIO = 13, JP_CREDITS = 14, JP_RULES = 18, JP_LEVEL = 22, JP_UNITS = 23, JP_SEED = 24,
    JP_SPECIAL = 28, JP_SPEED = 32,
    JP_MAX_AHEAD = 13,
    JP_TEXT = 13, JP_TEXT_END = 36, JP_PART_ID = 37, JP_CHECKSUM = 39, JP_SENDER_ID = 41, JP_SENDER_CRC = 42,
};

constexpr uint32_t RULE_BASES = 1, RULE_DAVEZOZO = 2, RULE_CRATES = 4, RULE_COMPUTERS = 8;

// One packet image, little-endian and unaligned as it travels.
struct JoinPacket {
    uint8_t Bytes[JOIN_PACKET_SIZE];

    void Clear();
    uint8_t Command() const { return Bytes[0]; }
    void Set_Command(uint8_t command) { Bytes[0] = command; }
    // Cut at 11 characters.
    void Set_Name(const char* name);
    // Up to its zero, never beyond 11 characters.
    void Name(char* out) const;
    uint8_t Get8(int offset) const { return Bytes[offset]; }
    void Put8(int offset, uint8_t value) { Bytes[offset] = value; }
    uint16_t Get16(int offset) const;
    void Put16(int offset, uint16_t value);
    int32_t Get32(int offset) const;
    void Put32(int offset, int32_t value);
};

struct LobbyEntry {
    char Name[JOIN_NAME_SIZE];
    IpxAddress Address;
    int32_t Version;
    uint8_t Open;
    uint32_t LastHeard;
    uint8_t Side;
    uint8_t Colour;
};

// The joining side: the players of the selected game (after joining, the
// local player first); the hosting side: the players that joined.
extern DynamicVector<LobbyEntry*> LobbyGames;
extern DynamicVector<LobbyEntry*> LobbyPlayers;
extern int32_t LobbyOpen;
// Hosting side: the colour index is taken.
extern int32_t ColourInUse[6];
// The packet last built or received, with the receive's length, sender
// and product id.
extern JoinPacket LobbyPacket;
extern int32_t LobbyReceivedLength;
extern IpxAddress LobbySender;
extern uint16_t LobbyProductId;
// The network the lobby runs on: IpxConnections, or a test's.
extern IpxManager* LobbyManager;

enum : int8_t { JOIN_BROWSING = 0, JOIN_ASKED = 1, JOIN_JOINED = 2, JOIN_STARTED = 3, JOIN_LEFT = -1 };

int Init_Network();
void Shutdown_Network();
void Send_Join_Queries(int32_t game_index, bool force_game, bool force_player);
int Answer_Join_Queries(const JoinPacket& packet, const IpxAddress& sender);
int Ask_To_Join(const char* name, int32_t game_index, ColorList* players, int side, int colour);
int Process_Join_Replies(int8_t& state, ListBox* games, ColorList* players, int32_t joined_index);
int Process_Join_Requests(ColorList* players);
uint32_t Compute_Name_CRC(const char* name);
void Clear_Game_List(ListBox* games);
void Clear_Player_List(ListBox* players);

// Every "%s" or "%d" of a language file's text takes the next of the two
// texts, "%%" a "%"; nothing else is a conversion.
void Format_Text(char* out, size_t size, const char* format, const char* first, const char* second);
// This machine's protocol version: 1 with the DOS compatibility option.
int32_t Lobby_Version();
// The line of a player's list: name, tab, side.
void Player_Line(char* line, int32_t size, const char* name, int side);
// Appends an allocated copy of the line; false when it could not.
bool Append_Line(ListBox* list, const char* text, int colour = -1);
// Takes the line out and frees its text.
void Remove_Line(ListBox* list, int32_t index);
// The text colour of a multiplayer id's colour nibble, neutral past 5.
int Id_Text_Colour(uint8_t id);
// Sends the packet, with acknowledgement, to a player; one service after.
void Send_To(const LobbyEntry& entry);
// "Sign Off" of PlayerName twice as broadcast (and to the bridge), then
// the global queue drained.
void Broadcast_Sign_Off();
// Twice the broadcast round trip, floor ticks at the least: how long the
// last packets of the lobby are given to land before a game starts.
uint32_t Settle_Ticks(uint32_t floor);
// Services the network and the call-back until the ticks have passed since
// the time given.
void Service_Until(uint32_t since, uint32_t ticks);
// Unlinks and deletes a dialog's gadgets, the ones never made left out.
void Delete_Gadgets(std::initializer_list<Gadget*> gadgets);

// What the LAN and the Internet host dialogs share: the players that ask
// to join, the options every player is sent, and the pings that keep them.
class LobbyHost {
public:
    explicit LobbyHost(int level) : Level(level) {}

    // A pass's join requests, options and pings, then the service and the
    // call-back; a chat message redraws from chat_level at least.
    void Serve_Players(ColorList* players, int chat_level, bool internet);

    int Level;
    bool OptionsToSend = false;
    uint32_t LastAccepted = 0;
    uint32_t LastPing = 0;
};
