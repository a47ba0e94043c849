/*
 * Owns one broadcast channel and an array of private peers, and stands between their packet queues
 * and the network. Init must come first: it rebuilds the channel, drops peers left from before and
 * sets the flags that Ready tests; until then sending, receiving and Service return 0. Sends are
 * handed to a connection. Service reads the waiting datagrams, passes each through Dispatch to the
 * connection it belongs to, then runs the connections' own service, so it has to be called
 * regularly. Accepted packets wait until Broadcast_Receive or Direct_Receive takes them.
 */
#include "code/network/ipxmgr.h"

#include <cstring>

#include "code/network/tcpip.h"
#include "library/globals.h"
#include "library/mono.h"
#include "platform/ipx.h"

namespace {

// Exchanges the two bytes, so 0x1234 becomes 0x3412; the cast drops the bits that the promoted
// shift leaves above bit 15.
uint16_t Swap16(uint16_t v) { return uint16_t(v >> 8 | v << 8); }

bool Internet_Game() { return GameType == 4; }

}  // namespace

IpxManager::IpxManager(int32_t global_largest, int32_t private_largest, int32_t global_packets,
                       int32_t private_packets, uint16_t socket, uint16_t product_id)
    : Flags(0),
      GlobalLargest(global_largest), PrivateLargest(private_largest),
      GlobalPackets(global_packets), PrivatePackets(private_packets),
      ProductId(product_id), Socket(Swap16(socket)), ConnectionNumber(0),
      Connections{}, ConnectionCount(0), GlobalChannel(nullptr), ReceiveStart(0),
      RetryDelta(2), MaxRetries(0xFFFFFFFFu), Timeout(60),
      SendOverflows(0), ReceiveOverflows(0), FailedId(-1)
{
}

void IpxManager::Probe()
{
    if (Probed) return;
    // Set before the driver is asked, so a failed initialisation is remembered and not tried
    // again; flag 1 and ConnectionNumber then stay as they were.
    Probed = true;
    if (platform::IPX_Initialise()) {
        Flags |= 1;
        ConnectionNumber = platform::IPX_Get_Connection_Number95();
    }
}

IpxManager::~IpxManager()
{
    if (Flags & 2) IpxConnection::Stop_Listening();
    Delete_Connections();
    Flags &= ~4;
}

// Leaves the manager empty but usable. The channel pointer is nulled because other methods test
// it, while old pointers stay in Connections beyond the count, so code must go by ConnectionCount
// and not by the entries.
void IpxManager::Delete_Connections()
{
    delete GlobalChannel;
    GlobalChannel = nullptr;
    for (int32_t i = 0; i < ConnectionCount; ++i) delete Connections[i];
    ConnectionCount = 0;
    ReceiveStart = 0;
}

// Can be called again to start afresh, but peers are deleted on the way, so they have to be added
// after it.
int IpxManager::Init()
{
    Probe();
    if (Internet_Game()) {
        Flags |= 1;
    } else {
        // Without a driver the call fails here, before the existing connections are touched.
        if (!(Flags & 1)) return 0;
        if (Flags & 2) {
            IpxConnection::Stop_Listening();
            Flags &= ~(2 | 4);
        }
    }
    Delete_Connections();
    if (!Internet_Game()) Flags |= 4;
    GlobalChannel = new IpxBroadcastConnection(GlobalPackets, GlobalPackets, GlobalLargest, ProductId);
    GlobalChannel->Init();
    // Connections carry their own copies of the timing, so a new one has to be given the manager's
    // current values.
    GlobalChannel->RetryDelta = RetryDelta;
    GlobalChannel->MaxRetries = MaxRetries;
    GlobalChannel->Timeout = Timeout;
    // The socket and connection number must reach the static layer first, since Start_Listening
    // takes neither as an argument.
    IpxConnection::Configure(Socket, ConnectionNumber);
    // If listening fails, the new channel stays but flag 2 is clear, so Ready keeps traffic shut.
    // An Internet game skips the call and still gets flag 2 below, because Ready wants both bits.
    if (!Internet_Game() && !IpxConnection::Start_Listening()) return 0;
    Flags |= 2;
    return 1;
}

// Stores the values for connections made later and also writes them into those that exist, so it
// works before or after Init.
void IpxManager::Set_Retry_Timing(uint32_t retry_delta, uint32_t max_retries, int32_t timeout)
{
    RetryDelta = retry_delta;
    MaxRetries = max_retries;
    Timeout = timeout;
    auto apply = [&](Connection* c) {
        c->RetryDelta = retry_delta;
        c->MaxRetries = max_retries;
        c->Timeout = timeout;
    };
    if (GlobalChannel) apply(GlobalChannel);
    for (int32_t i = 0; i < ConnectionCount; ++i) apply(Connections[i]);
}

// Returns 0 when flag 1 is clear or the array is full. The id should be unique, as lookups stop at
// the first match, and must not be -1, which Direct_Send takes to mean all peers.
int IpxManager::Add_Peer(int32_t id, const char* name, const IpxAddress& address)
{
    Probe();
    if (!(Flags & 1) || ConnectionCount >= IPX_MAX_PEERS) return 0;
    IpxConnection* c = new IpxConnection(PrivatePackets, PrivatePackets, PrivateLargest, ProductId, &address, id, name);
    c->Init();
    c->RetryDelta = RetryDelta;
    c->MaxRetries = MaxRetries;
    c->Timeout = Timeout;
    Connections[ConnectionCount++] = c;
    return 1;
}

int IpxManager::Remove_Peer(int32_t id)
{
    for (int32_t i = 0; i < ConnectionCount; ++i) {
        if (Connections[i]->Id != id) continue;
        delete Connections[i];
        // Closes the gap and keeps the order, so indexes from Peer_Index go stale: removing index
        // 1 of three moves the peer at 2 down to 1.
        for (int32_t k = i; k + 1 < ConnectionCount; ++k) Connections[k] = Connections[k + 1];
        Connections[--ConnectionCount] = nullptr;
        if (ReceiveStart >= ConnectionCount) ReceiveStart = 0;
        return 1;
    }
    return 0;
}

IpxConnection* IpxManager::Find(int32_t id)
{
    for (int32_t i = 0; i < ConnectionCount; ++i) {
        if (Connections[i]->Id == id) return Connections[i];
    }
    return nullptr;
}

int32_t IpxManager::Peer_Id(int32_t index)
{
    return index >= 0 && index < ConnectionCount ? Connections[index]->Id : -1;
}

int32_t IpxManager::Peer_Index(int32_t id)
{
    for (int32_t i = 0; i < ConnectionCount; ++i) {
        if (Connections[i]->Id == id) return i;
    }
    return -1;
}

// The pointer leads into the connection itself and is valid only until that peer is removed or
// Init runs again.
const char* IpxManager::Peer_Name(int32_t id)
{
    IpxConnection* c = Find(id);
    return c ? c->Name : nullptr;
}

const IpxAddress* IpxManager::Peer_Address(int32_t id)
{
    IpxConnection* c = Find(id);
    return c ? &c->Address : nullptr;
}

int IpxManager::Broadcast_Send(const void* data, int32_t length, int ack_wanted, const IpxAddress* address)
{
    if (!Ready() || !GlobalChannel) return 0;
    // A refusal by the channel counts as a send overflow; a call made before the manager is ready
    // does not.
    if (!GlobalChannel->Submit_Packet(data, length, address, ack_wanted)) {
        ++SendOverflows;
        return 0;
    }
    return 1;
}

int IpxManager::Broadcast_Receive(void* buffer, int32_t* length, IpxAddress* address, uint16_t* product_id)
{
    if (!Ready() || !GlobalChannel) return 0;
    return GlobalChannel->Take_Packet(buffer, length, address, product_id);
}

// Returns 1 once the packet is handed to its queue, which says nothing about delivery. An unknown
// id is counted as an overflow, just like a full queue.
int IpxManager::Direct_Send(const void* data, int32_t length, int ack_wanted, int32_t id)
{
    if (!Ready() || ConnectionCount == 0) return 0;
    // Data no connection would take must not be reported as sent.
    if (length < 0 || length > PrivateLargest) {
        ++SendOverflows;
        return 0;
    }
    if (id == -1) {
        // Room is checked in all the queues before anything is submitted, so a packet for everyone
        // goes to all peers or to none. With three peers and the last queue full, the first two
        // get nothing either.
        for (int32_t i = 0; i < ConnectionCount; ++i) {
            const PacketBuffer* q = Connections[i]->Queue;
            if (q->Send_Count() >= q->Send_Capacity()) {
                ++SendOverflows;
                return 0;
            }
        }
        for (int32_t i = 0; i < ConnectionCount; ++i) Connections[i]->Submit_Packet(data, length, ack_wanted);
        return 1;
    }
    IpxConnection* c = Find(id);
    if (!c || c->Queue->Send_Count() >= c->Queue->Send_Capacity()) {
        ++SendOverflows;
        return 0;
    }
    c->Submit_Packet(data, length, ack_wanted);
    return 1;
}

// Takes one packet, asking the peers in turn so that a busy one cannot starve the others. With
// three peers and ReceiveStart at 1 the order is 1, 2, 0.
int IpxManager::Direct_Receive(void* buffer, int32_t* length, int32_t* id)
{
    if (!Ready() || ConnectionCount == 0) return 0;
    for (int32_t asked = 0; asked < ConnectionCount; ++asked) {
        if (ReceiveStart >= ConnectionCount) ReceiveStart = 0;
        IpxConnection* c = Connections[ReceiveStart];
        // Moved on before the packet is taken, so after a delivery from peer 1 the next call
        // begins at peer 2.
        ReceiveStart = (ReceiveStart + 1) % ConnectionCount;
        if (c->Take_Packet(buffer, length)) {
            if (id) *id = c->Id;
            return 1;
        }
    }
    return 0;
}

void IpxManager::Dispatch(const uint8_t* data, int32_t length, const IpxAddress& sender)
{
    if (length < 2) return;
    // The magic number is sent low byte first: bytes 0x34 0x12 give 0x1234.
    const uint16_t magic = uint16_t(data[0] | data[1] << 8);
    if (GlobalChannel && magic == GlobalChannel->MagicNumber) {
        if (!GlobalChannel->Accept_Packet(data, length, sender)) ++ReceiveOverflows;
        return;
    }
    // Private connections share the product id as their magic number, so the sender's address
    // decides between them. A packet from an unknown address is dropped without being counted.
    if (magic != ProductId) return;
    for (int32_t i = 0; i < ConnectionCount; ++i) {
        if (Connections[i]->Address == sender) {
            if (!Connections[i]->Accept_Packet(data, length)) ++ReceiveOverflows;
            return;
        }
    }
}

// Incoming datagrams are dispatched first, so that what has just arrived is already with its
// connection when that connection is serviced.
int IpxManager::Service()
{
    if (!Ready() || !GlobalChannel) return 0;
    uint8_t buffer[platform::IPX_LARGEST_DATAGRAM];
    if (InternetLink.Connected) {
        // Datagrams from the link all get this one sender address, so a private packet goes to the
        // first peer whose address equals it.
        static const uint8_t ones[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
        IpxAddress sender;
        sender.Set_Bytes(ones);
        for (;;) {
            const int32_t got = InternetLink.Read(buffer, int32_t(sizeof buffer));
            if (got <= 0) break;
            // A reported size above the buffer is cut to it, so Dispatch is not given a length
            // that runs past the end.
            Dispatch(buffer, got > int32_t(sizeof buffer) ? int32_t(sizeof buffer) : got, sender);
        }
    } else {
        while (platform::IPX_Get_Outstanding_Buffer95(buffer)) {
            // The IPX header holds its total length high byte first and counts itself in: bytes
            // 0x01 0x0A mean 266, and the payload is that less the header size.
            const int32_t total = buffer[2] << 8 | buffer[3];
            // A length field outside the datagram would carry the read past it.
            if (total < platform::IPX_HEADER_SIZE || total > int32_t(sizeof buffer)) continue;
            // The source network number is at offset 18 of the IPX header and the source node at
            // 22.
            const IpxAddress sender(buffer + 18, buffer + 22);
            Dispatch(buffer + platform::IPX_HEADER_SIZE, total - platform::IPX_HEADER_SIZE, sender);
        }
    }
    int healthy = 1;
    // A failing global channel has its outgoing packet popped and carries on. It makes the result
    // 0 but leaves FailedId alone, as that names private peers only.
    if (!GlobalChannel->Service()) {
        GlobalChannel->Queue->Pop_Outgoing(nullptr, nullptr, 0);
        healthy = 0;
    }
    bool any_failed = false;
    for (int32_t i = 0; i < ConnectionCount; ++i) {
        if (!Connections[i]->Service()) {
            healthy = 0;
            any_failed = true;
            // If several peers fail in one pass, the last in array order is kept.
            FailedId = Connections[i]->Id;
        }
    }
    if (!any_failed) FailedId = -1;
    return healthy;
}

int32_t IpxManager::Broadcast_Send_Count() { return Ready() && GlobalChannel ? GlobalChannel->Queue->Send_Count() : 0; }

int32_t IpxManager::Broadcast_Receive_Count()
{
    return Ready() && GlobalChannel ? GlobalChannel->Queue->Receive_Count() : 0;
}

// For -1 the result is the longest queue, not the sum: counts of 2, 5 and 3 give 5.
int32_t IpxManager::Direct_Send_Count(int32_t id)
{
    if (!Ready() || ConnectionCount == 0) return 0;
    if (id != -1) {
        IpxConnection* c = Find(id);
        return c ? c->Queue->Send_Count() : 0;
    }
    int32_t most = 0;
    for (int32_t i = 0; i < ConnectionCount; ++i) {
        if (Connections[i]->Queue->Send_Count() > most) most = Connections[i]->Queue->Send_Count();
    }
    return most;
}

int32_t IpxManager::Direct_Receive_Count(int32_t id)
{
    if (!Ready() || ConnectionCount == 0) return 0;
    if (id != -1) {
        IpxConnection* c = Find(id);
        return c ? c->Queue->Receive_Count() : 0;
    }
    int32_t most = 0;
    for (int32_t i = 0; i < ConnectionCount; ++i) {
        if (Connections[i]->Queue->Receive_Count() > most) most = Connections[i]->Queue->Receive_Count();
    }
    return most;
}

void IpxManager::Reset_Latency()
{
    for (int32_t i = 0; i < ConnectionCount; ++i) Connections[i]->Queue->Reset_Round_Trip();
    if (GlobalChannel) GlobalChannel->Queue->Reset_Round_Trip();
}

// The slowest private peer's mean round trip, or 0 without peers; the global channel is left out
// and has Broadcast_Latency.
uint32_t IpxManager::Latency()
{
    uint32_t most = 0;
    for (int32_t i = 0; i < ConnectionCount; ++i) {
        if (Connections[i]->Queue->Mean_Round_Trip() > most) most = Connections[i]->Queue->Mean_Round_Trip();
    }
    return most;
}

uint32_t IpxManager::Broadcast_Latency() { return GlobalChannel ? GlobalChannel->Queue->Mean_Round_Trip() : 0; }

// Changes the stored number only; the static layer gets it at the next Init.
void IpxManager::Set_Socket_Number(uint16_t socket) { Socket = Swap16(socket); }

// The address is kept in the channel, so it is lost without one and has to be set again after each
// Init.
void IpxManager::Set_Bridge_Address(const uint8_t* network)
{
    if (GlobalChannel) GlobalChannel->Set_Bridge_Address(network);
}

void IpxManager::Set_Debug_Display(int32_t index, int32_t offset, int32_t size, const char* const* names,
                                   int32_t name_count)
{
    if (index == -1) {
        if (GlobalChannel) GlobalChannel->Queue->Set_Debug_Display(offset, size, names, name_count);
    } else if (index >= 0 && index < ConnectionCount) {
        Connections[index]->Queue->Set_Debug_Display(offset, size, names, name_count);
    }
}

void IpxManager::Debug_Screen_Print(int32_t index, int redraw)
{
    ReliableConnection* c = index == -1 ? static_cast<ReliableConnection*>(GlobalChannel)
                            : (index >= 0 && index < ConnectionCount) ? Connections[index] : nullptr;
    if (!c) return;
    c->Queue->Debug_Screen_Print(redraw);
    Debug_Screen_Cursor(0, 20);
    Debug_Screen_Printf("IPX Queue: %d  ", int(index));
    // One mark for each peer, with a star at the one shown: index 1 of three prints ".*.", and the
    // global channel prints dots alone.
    for (int32_t i = 0; i < ConnectionCount; ++i) Debug_Screen_Printf("%c", i == index ? '*' : '.');
    Debug_Screen_Cursor(0, 21);
    Debug_Screen_Printf("Average Response Time: %u   ", unsigned(c->Queue->Mean_Round_Trip()));
    Debug_Screen_Cursor(0, 22);
    Debug_Screen_Printf("Send Overflows: %d   ", int(SendOverflows));
    Debug_Screen_Cursor(0, 23);
    Debug_Screen_Printf("Receive Overflows: %d   ", int(ReceiveOverflows));
}
