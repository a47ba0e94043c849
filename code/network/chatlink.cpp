/*
 * Carries lobby packets to and from the chat program over DDE. Outgoing, Send_Lobby_Packet adds
 * the header and pokes the result at the partner service. Incoming, the platform calls the static
 * Callback, which finds the endpoint through TheEndpoint and passes the data by way of
 * Chat_Link_Handler to ChatLink.Process_Packet, where a start-game text is kept or a heart beat
 * stamped. Open must run before either direction works, and the sending, receiving and copy-test
 * entry points call it themselves where they need it. Heart beats are measured on the game timer.
 */
#include "code/network/chatlink.h"

#include <cstring>
#include <new>
#include <vector>

#include "library/endian.h"
#include "library/shell.h"

namespace {

constexpr const char* TOPIC = "POKE TOPIC";
constexpr uint32_t POKE_TIME_OUT_MS = 60000;
constexpr uint32_t CONNECT_TIME_OUT_MS = 5000;

// Callback is static and gets no object, so requests go to the endpoint constructed last.
DdeEndpoint* TheEndpoint = nullptr;

int Chat_Link_Handler(const void* data, int32_t length) { return ChatLink.Process_Packet(data, length); }

}  // namespace

LobbyLink ChatLink;
bool InternetHost = false;
uint32_t InternetGameId = 0;
int32_t InternetStartTime = 0;
platform::ForeignWindow ChatWindow = 0;
char InternetServerText[LINK_ADDRESS_TEXT] = "127.0.0.1";
bool StatisticsSent = false;
TickTimer GameTimer(0, false);
bool GameTimerRunning = false;
int32_t GameDuration = 0;

// ---- DdeEndpoint ----

DdeEndpoint::DdeEndpoint(const char* own_service, const char* partner_service)
    : OwnService(), PartnerService(), Conversation(platform::NO_CONVERSATION), PassPokes(false), Registered(false),
      PacketHandler(nullptr)
{
    // The arrays start zeroed and the last byte is never written, so a name cut at 31 characters
    // is still terminated.
    std::strncpy(OwnService, own_service, sizeof OwnService - 1);
    std::strncpy(PartnerService, partner_service, sizeof PartnerService - 1);
    TheEndpoint = this;
}

DdeEndpoint::~DdeEndpoint()
{
    Disconnect();
    if (Registered) platform::Dde_Unregister_Service();
    // A later endpoint may have taken the pointer over; it must keep it.
    if (TheEndpoint == this) TheEndpoint = nullptr;
}

bool DdeEndpoint::Connect(const char* service)
{
    // An endpoint holds one conversation at a time, so the old one is dropped before its handle is
    // overwritten.
    Disconnect();
    Conversation = platform::Dde_Connect(service, TOPIC, CONNECT_TIME_OUT_MS);
    return Conversation != platform::NO_CONVERSATION;
}

void DdeEndpoint::Disconnect()
{
    if (Conversation == platform::NO_CONVERSATION) return;
    platform::Dde_Disconnect(Conversation);
    Conversation = platform::NO_CONVERSATION;
}

bool DdeEndpoint::Poke(const void* data, int32_t length)
{
    if (Conversation == platform::NO_CONVERSATION) return false;
    return platform::Dde_Poke(Conversation, TOPIC, platform::DDE_CF_TEXT, data, length, POKE_TIME_OUT_MS);
}

platform::DdePokeResult DdeEndpoint::Poke_Service(const char* service, const void* data, int32_t length)
{
    // The exchange below opens its own conversation, so the kept one is closed and stays closed
    // afterwards.
    Disconnect();
    return platform::Dde_Connect_Poke(service, TOPIC, TOPIC, platform::DDE_CF_TEXT, data, length, CONNECT_TIME_OUT_MS,
                                      POKE_TIME_OUT_MS);
}

// Returns 1 if something answers for the service on this topic; either way no conversation is left
// open.
int DdeEndpoint::Test_Server(const char* service)
{
    if (!Connect(service)) return 0;
    Disconnect();
    return 1;
}

int DdeEndpoint::Register_Server(Handler handler)
{
    if (platform::Dde_Register_Service(OwnService, Callback) != platform::DDE_REGISTERED) return 0;
    Registered = true;
    // Until this is set, Callback turns down every request.
    PacketHandler = handler;
    return 1;
}

bool DdeEndpoint::Callback(const platform::DdeRequest& request)
{
    DdeEndpoint* self = TheEndpoint;
    if (!self || !self->PacketHandler) return false;
    switch (request.Type) {
    case platform::DDE_CONNECT: {
        // Cut to the same 31 characters as OwnService, so an overlong name still compares equal; a
        // null service is treated as an empty one.
        char asked[32] = {};
        std::strncpy(asked, request.Service ? request.Service : "", sizeof asked - 1);
        if (std::strcmp(asked, self->OwnService) != 0 || std::strcmp(request.Topic, TOPIC) != 0) return false;
        // Negative lengths stand for events without data: -1 for a connect, -2 for a disconnect.
        self->PacketHandler(nullptr, -1);
        return true;
    }
    case platform::DDE_POKE:
        if (!self->PassPokes || std::strcmp(request.Topic, TOPIC) != 0 || request.Format != platform::DDE_CF_TEXT)
            return false;
        // The poke is accepted only if the handler returns exactly 1.
        return self->PacketHandler(request.Data, request.Length) == 1;
    case platform::DDE_DISCONNECT:
        self->PacketHandler(nullptr, -2);
        return false;
    }
    return false;
}

// ---- LobbyLink ----

LobbyLink::LobbyLink()
    : Endpoint(nullptr), Received(nullptr), ReceivedLength(0), Receiving(false), HeartbeatStamp(0), Opened(false),
      AnotherCopy(false)
{
}

LobbyLink::~LobbyLink() { Close(); }

void LobbyLink::Open()
{
    if (Opened) return;
    // Set before the allocation, so a failed Open is not retried until Close clears the flag.
    Opened = true;
    Endpoint = new (std::nothrow) DdeEndpoint("KORVANE", "QCHAT");
    if (!Endpoint) return;
    Endpoint->Set_Receive(true);
    Receiving = true;
    // The probe must come before registering, or this program could answer its own call. When
    // another copy answers, the service is not claimed here, though Send_Lobby_Packet can still
    // send.
    if (Endpoint->Test_Server("KORVANE")) {
        AnotherCopy = true;
    } else {
        Endpoint->Register_Server(Chat_Link_Handler);
    }
}

void LobbyLink::Close()
{
    // Deleting the endpoint ends its conversation and unregisters the service. With the flags
    // cleared, a later Open starts afresh.
    Free_Packet();
    delete Endpoint;
    Endpoint = nullptr;
    Opened = false;
    AnotherCopy = false;
    Receiving = false;
    HeartbeatStamp = 0;
}

bool LobbyLink::Another_Copy()
{
    Open();
    return AnotherCopy;
}

void LobbyLink::Enable_Receive()
{
    Open();
    // A first Open already turns receiving on, so this goes further only after Disable_Receive.
    if (Receiving || !Endpoint) return;
    Endpoint->Set_Receive(true);
    Receiving = true;
}

void LobbyLink::Disable_Receive()
{
    if (!Receiving || !Endpoint) return;
    Endpoint->Set_Receive(false);
    Receiving = false;
}

// Returns 1 for a packet taken and 0 for one refused, which Callback passes on as the answer to
// the poke. Types without a case here are accepted and ignored.
int LobbyLink::Process_Packet(const void* data, int32_t length)
{
    if (length < 0) return (length == -1 || length == -2) ? 1 : 0;
    if (length < LOBBY_HEADER || !data) return 0;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // The total counts the 8-byte header: a total of 20 means 12 bytes of payload, and bytes poked
    // beyond the total are ignored.
    const uint32_t total = Get_BE32(bytes);
    const uint32_t type = Get_BE32(bytes + 4);
    // The payload must lie within what was poked.
    if (total < uint32_t(LOBBY_HEADER) || total > uint32_t(length)) return 0;
    switch (type) {
    case LOBBY_START_GAME: {
        const int32_t payload = int32_t(total) - LOBBY_HEADER;
        char* text = new (std::nothrow) char[size_t(payload) + 1];
        // Allocating before Free_Packet means a failure leaves the previous text in place.
        if (!text) return 0;
        std::memcpy(text, bytes + LOBBY_HEADER, size_t(payload));
        // The payload need not end in a zero, so one is added; ReceivedLength leaves it out.
        text[payload] = '\0';
        Free_Packet();
        Received = text;
        ReceivedLength = payload;
        HeartbeatStamp = 0;
        break;
    }
    case LOBBY_HEARTBEAT: HeartbeatStamp = GameTimerRunning ? GameTimer.Time() : 0; break;
    default: break;
    }
    return 1;
}

void LobbyLink::Free_Packet()
{
    delete[] Received;
    Received = nullptr;
    ReceivedLength = 0;
}

// With the stamp at 0 this is the timer's whole reading; with a stamp of 380 and a reading of 500
// it is 120.
uint32_t LobbyLink::Heartbeat_Age() { return uint32_t(GameTimer.Time() - HeartbeatStamp); }

int Send_Lobby_Packet(const void* data, int32_t length, int32_t type)
{
    ChatLink.Open();
    DdeEndpoint* endpoint = ChatLink.Endpoint;
    // The limit leaves room for the header, and a null pointer is allowed only with a length of 0.
    if (length < 0 || length > platform::DDE_MAX_POKE - LOBBY_HEADER || (length > 0 && !data)) return 0;
    if (!endpoint) {
        Debug_Print("HXF95 - Failed to connect for POKE!");
        return 0;
    }
    std::vector<uint8_t> packet(size_t(length) + LOBBY_HEADER);
    // Mirrors what Process_Packet reads: 12 bytes of payload are sent with a total of 20.
    Put_BE32(packet.data(), uint32_t(length + LOBBY_HEADER));
    Put_BE32(packet.data() + 4, uint32_t(type));
    if (length > 0) std::memcpy(packet.data() + LOBBY_HEADER, data, size_t(length));
    const platform::DdePokeResult result =
        endpoint->Poke_Service(endpoint->PartnerService, packet.data(), int32_t(packet.size()));
    if (result == platform::DDE_NOT_CONNECTED) {
        Debug_Print("HXF95 - Failed to connect for POKE!");
        return 0;
    }
    const bool poked = result == platform::DDE_POKE_DONE;
    if (!poked) Debug_Print("HXF95 - POKE failed!\n");
    return poked ? 1 : 0;
}

void Start_Game_Timer()
{
    GameTimer.Set(0, true);
    GameTimerRunning = true;
}

void Stop_Game_Timer()
{
    // The reading is taken here for later use; heart beats arriving once the flag is down stamp 0.
    GameDuration = GameTimer.Time();
    GameTimerRunning = false;
}
