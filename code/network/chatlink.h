// The link with the outside chat program that arranges Internet games: a
// conversation in each direction carrying lobby packets (length and type
// in network order, then the payload), the start-game text it pokes, the
// heart beat, the game-duration timer, and the chat link's program-wide
// values. The same service tells start-up that another copy already runs.
#pragma once

#include <cstdint>

#include "code/network/mpsettings.h"
#include "code/network/tcpip.h"
#include "library/timer.h"
#include "platform/dde.h"

enum : int32_t {
    LOBBY_START_GAME = 0,
    LOBBY_STATISTICS = 1,
    LOBBY_HEARTBEAT = 2,
    LOBBY_TICKLE = 3,
    LOBBY_HELLO = 3,
    LOBBY_LEFT_SETUP = 4,
    LOBBY_HEADER = 8,
};


class DdeEndpoint {
public:
    DdeEndpoint(const char* own_service, const char* partner_service);
    ~DdeEndpoint();
    DdeEndpoint(const DdeEndpoint&) = delete;
    DdeEndpoint& operator=(const DdeEndpoint&) = delete;

    using Handler = int (*)(const void* data, int32_t length);

    bool Connect(const char* service);
    void Disconnect();
    bool Poke(const void* data, int32_t length);
    // Connect, Poke and Disconnect on a conversation of its own, in one exchange.
    platform::DdePokeResult Poke_Service(const char* service, const void* data, int32_t length);
    int Test_Server(const char* service);
    int Register_Server(Handler handler);
    void Set_Receive(bool flag) { PassPokes = flag; }

    static bool Callback(const platform::DdeRequest& request);

    char OwnService[32];
    char PartnerService[32];
    platform::DdeConversation Conversation;
    bool PassPokes;
    bool Registered;
    Handler PacketHandler;
};

class LobbyLink {
public:
    LobbyLink();
    ~LobbyLink();
    LobbyLink(const LobbyLink&) = delete;
    LobbyLink& operator=(const LobbyLink&) = delete;

    // Claims the service, or finds the other copy that has it; the first use
    // of the link does it, so programs that never talk to the chat program
    // (the runner, test programs) never claim it.
    void Open();
    void Close();
    bool Another_Copy();

    void Enable_Receive();
    void Disable_Receive();
    int Process_Packet(const void* data, int32_t length);
    const char* Take_Packet() const { return Received; }
    int32_t Packet_Length() const { return ReceivedLength; }
    void Free_Packet();
    uint32_t Heartbeat_Age();

    DdeEndpoint* Endpoint;
    char* Received;
    int32_t ReceivedLength;
    bool Receiving;
    int32_t HeartbeatStamp;
    bool Opened;
    bool AnotherCopy;
};

extern LobbyLink ChatLink;

// 1 when the chat program accepted the poke.
int Send_Lobby_Packet(const void* data, int32_t length, int32_t type);

// The match's values the spawn text sets and the statistics report.
extern bool InternetHost;  // this side hosts
extern uint32_t InternetGameId;
extern int32_t InternetStartTime;
extern platform::ForeignWindow ChatWindow;
// What the front end hands to TcpIpLink::Set_Server_Address.
extern char InternetServerText[LINK_ADDRESS_TEXT];
// Set only after the statistics reached the chat program.
extern bool StatisticsSent;

// How long the Internet game ran.
extern TickTimer GameTimer;
extern bool GameTimerRunning;
extern int32_t GameDuration;
void Start_Game_Timer();
void Stop_Game_Timer();
