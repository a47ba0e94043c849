/*
 * Sends and receives packets over IPX, or hands them to InternetLink when that is connected.
 * Configure sets the socket and connection number that all connections share, and must come before
 * Start_Listening and before connections that should look up their next hop. IpxConnection talks
 * to one address; IpxBroadcastConnection writes an address into each packet's header, and its Send
 * routes by that. Submit_Packet and Accept_Packet fill the queues, Take_Packet reads the oldest
 * arrival, and Drain_Incoming acknowledges and removes it.
 */
#include "code/network/ipxconn.h"

#include <cstring>

#include "code/network/tcpip.h"
#include "platform/ipx.h"

// Static because the whole program shares one socket; closing it ends traffic for all connections.
uint16_t IpxConnection::Socket = 0;
int32_t IpxConnection::ConnectionNumber = 0;
bool IpxConnection::Configured = false;
bool IpxConnection::SocketOpen = false;
bool IpxConnection::Listening = false;

IpxConnection::IpxConnection(int32_t send_entries, int32_t receive_entries, int32_t largest_data, uint16_t magic,
                             const IpxAddress* address, int32_t id, const char* name)
    : ReliableConnection(send_entries, receive_entries, largest_data, magic, 2, 0xFFFFFFFFu, 60),
      Address(address ? *address : IpxAddress()),
      ImmediateKnown(false),
      Id(id)
{
    std::memset(ImmediateAddress, 0, sizeof ImmediateAddress);
    std::memset(Name, 0, sizeof Name);
    // One byte less than the buffer, which was zeroed, so a long name is cut but still ends in a
    // zero.
    if (name) std::strncpy(Name, name, sizeof Name - 1);
    if (InternetLink.Connected) return;
    // A broadcast has no single next hop, and without Configure there is no socket to ask with.
    // ImmediateKnown stays false in both cases.
    if (Address.Is_Broadcast() || !Configured) return;
    // With connection number 0 the lookup is skipped and the node itself is the next hop. It is
    // also the fallback when the lookup fails with a nonzero answer.
    if (ConnectionNumber == 0 || platform::IPX_Get_Local_Target95(Address.NetworkNumber, Address.NodeAddress, Socket,
                                                                  ImmediateAddress) != 0) {
        std::memcpy(ImmediateAddress, Address.NodeAddress, 6);
    }
    ImmediateKnown = true;
}

int IpxConnection::Send(const void* packet, int32_t length)
{
    // Without a known hop, null makes Send_To work it out for each packet.
    return Send_To(packet, length, Address, ImmediateKnown ? ImmediateAddress : nullptr);
}

void IpxConnection::Configure(uint16_t socket, int32_t connection_number)
{
    Socket = socket;
    ConnectionNumber = connection_number;
    Configured = true;
}

int IpxConnection::Open_Socket(uint16_t socket)
{
    SocketOpen = false;
    if (InternetLink.Connected) return 1;
    int32_t answer = platform::IPX_Open_Socket95(socket);
    // IPX answers 0xFF for a socket already open. It is closed and opened once more, and a second
    // failure is returned as 0.
    if (answer == 0xFF) {
        platform::IPX_Close_Socket95(socket);
        answer = platform::IPX_Open_Socket95(socket);
        if (answer != 0) return 0;
    }
    SocketOpen = true;
    return 1;
}

void IpxConnection::Shut_Socket(uint16_t socket)
{
    // SocketOpen makes a second call harmless.
    if (!SocketOpen || InternetLink.Connected) return;
    platform::IPX_Close_Socket95(socket);
    SocketOpen = false;
}

int IpxConnection::Start_Listening()
{
    // Over the link there is nothing to open. Listening stays false here, so a later
    // Stop_Listening returns 0.
    if (InternetLink.Connected) return 1;
    if (!Open_Socket(Socket)) return 0;
    if (!platform::IPX_Start_Listening95()) return 0;
    Listening = true;
    return 1;
}

int IpxConnection::Stop_Listening()
{
    if (!Listening) return 0;
    if (!InternetLink.Connected) {
        // Listening is shut down before the socket it uses is closed.
        platform::IPX_Shut_Down95();
        Shut_Socket(Socket);
    }
    Listening = false;
    return 1;
}

int IpxConnection::Send_To(const void* data, int32_t length, const IpxAddress& address, const uint8_t* immediate)
{
    // The link takes no address, so both address arguments are ignored while it is connected.
    if (InternetLink.Connected) {
        InternetLink.Write(data, length);
        return 1;
    }
    uint8_t hop[6];
    // The next hop is the one given, else the node itself on connection number 0, else a fresh
    // lookup. Unlike in the constructor, a failed lookup sends nothing and returns 0.
    if (immediate) {
        std::memcpy(hop, immediate, 6);
    } else if (ConnectionNumber == 0) {
        std::memcpy(hop, address.NodeAddress, 6);
    } else if (platform::IPX_Get_Local_Target95(address.NetworkNumber, address.NodeAddress, Socket, hop) != 0) {
        return 0;
    }
    return platform::IPX_Send_Packet95(hop, static_cast<const uint8_t*>(data), length, address.NetworkNumber,
                                       address.NodeAddress);
}

int IpxConnection::Broadcast(const void* data, int32_t length)
{
    if (InternetLink.Connected) {
        InternetLink.Write(data, length);
        return 1;
    }
    return platform::IPX_Broadcast_Packet95(static_cast<const uint8_t*>(data), length);
}

// The data size passed down is raised by the difference between the two headers, so that the
// longer global header does not eat into the caller's largest_data bytes.
IpxBroadcastConnection::IpxBroadcastConnection(int32_t send_entries, int32_t receive_entries, int32_t largest_data,
                                               uint16_t product_id)
    : IpxConnection(send_entries, receive_entries, largest_data + (int32_t(GLOBAL_HEADER_SIZE) - int32_t(RELIABLE_HEADER_SIZE)),
                    0x1234, nullptr, 0, ""),
      ProductId(product_id),
      BridgeSet(false)
{
    std::memset(BridgeNetwork, 0, sizeof BridgeNetwork);
    std::memset(BridgeImmediate, 0, sizeof BridgeImmediate);
}

int IpxBroadcastConnection::Submit_Packet(const void* data, int32_t length, const IpxAddress* address, int ack_wanted)
{
    // Empty data is allowed, even with a null pointer; data that would not fit behind the header
    // is refused.
    if (!BuildBuffer || length < 0 || length > LargestPacket - GLOBAL_HEADER_SIZE || (length > 0 && !data)) return 0;
    // Only a packet to a given address can ask for an acknowledgement; a broadcast goes out as
    // PACKET_NDATA whatever ack_wanted says.
    const uint8_t type = (address && ack_wanted) ? PACKET_ADATA : PACKET_NDATA;
    Put_Reliable_Header(BuildBuffer, MagicNumber, type, Queue->Send_Total());
    (address ? *address : IpxAddress()).Get_Bytes(BuildBuffer + 7);
    // The header holds the address in bytes 7 to 16, then the product id low byte first: 0x1234 is
    // stored as 0x34, 0x12.
    BuildBuffer[17] = uint8_t(ProductId);
    BuildBuffer[18] = uint8_t(ProductId >> 8);
    if (length > 0) std::memcpy(BuildBuffer + GLOBAL_HEADER_SIZE, data, size_t(length));
    return Queue->Push_Outgoing(BuildBuffer, length + GLOBAL_HEADER_SIZE);
}

int IpxBroadcastConnection::Accept_Packet(const void* packet_in, int32_t length, const IpxAddress& sender)
{
    const uint8_t* packet = static_cast<const uint8_t*>(packet_in);
    if (!packet || length < GLOBAL_HEADER_SIZE || length > LargestPacket) return 0;
    if (Header_Magic(packet) != MagicNumber) return 0;
    const uint8_t type = packet[2];
    // An acknowledgement settles a sent packet by its id and is not queued for the reader.
    if (type == PACKET_ACK) {
        Acknowledge(Header_Id(packet));
        return 1;
    }
    if (type != PACKET_ADATA && type != PACKET_NDATA) return 0;
    if (!BuildBuffer) return 0;
    std::memcpy(BuildBuffer, packet, size_t(length));
    // The packet arrives with its destination in these bytes. Overwriting them with the sender
    // tells Take_Packet where it came from and Drain_Incoming where to send the acknowledgement.
    sender.Get_Bytes(BuildBuffer + 7);
    return Queue->Push_Incoming(BuildBuffer, length);
}

int IpxBroadcastConnection::Take_Packet(void* buffer, int32_t* length, IpxAddress* address, uint16_t* product_id)
{
    PacketReceiveEntry* e = Queue->Incoming_At(0);
    // Only the oldest entry is looked at. Once read it gives 0 until Drain_Incoming removes it, so
    // the two must be called in turn.
    if (!e || (e->Flags & PACKET_READ)) return 0;
    e->Flags |= PACKET_READ;
    const int32_t data = e->Length - GLOBAL_HEADER_SIZE;
    // No size is checked here: the buffer must have room for the largest data a packet can carry.
    if (buffer && data > 0) std::memcpy(buffer, e->Buffer + GLOBAL_HEADER_SIZE, size_t(data));
    if (length) *length = data;
    if (address) address->Set_Bytes(e->Buffer + 7);
    if (product_id) *product_id = uint16_t(e->Buffer[17] | e->Buffer[18] << 8);
    return 1;
}

int IpxBroadcastConnection::Drain_Incoming()
{
    PacketReceiveEntry* e = Queue->Incoming_At(0);
    if (!e) return 1;
    if (e->Buffer[2] == PACKET_NDATA) {
        // Nothing is sent for this type; the flag is set so that the removal test below can pass.
        e->Flags |= PACKET_ACK_SENT;
    } else if (e->Buffer[2] == PACKET_ADATA && !(e->Flags & PACKET_ACK_SENT)) {
        uint8_t ack[GLOBAL_HEADER_SIZE];
        Put_Reliable_Header(ack, MagicNumber, PACKET_ACK, Header_Id(e->Buffer));
        // Bytes 7 to 16 hold the sender by now, so copying them makes Send return the
        // acknowledgement to it, with the id of the packet it answers.
        std::memcpy(ack + 7, e->Buffer + 7, 10);
        ack[17] = uint8_t(ProductId);
        ack[18] = uint8_t(ProductId >> 8);
        Send(ack, GLOBAL_HEADER_SIZE);
        e->Flags |= PACKET_ACK_SENT;
    }
    // An entry goes only when read, acknowledged and followed by another; the last one stays
    // queued, its flags preventing a second read or acknowledgement.
    if ((e->Flags & PACKET_READ) && (e->Flags & PACKET_ACK_SENT) && Queue->Receive_Count() > 1) {
        Queue->Pop_Incoming(nullptr, nullptr, 0);
    }
    return 1;
}

int IpxBroadcastConnection::Send(const void* packet_in, int32_t length)
{
    const uint8_t* packet = static_cast<const uint8_t*>(packet_in);
    if (!packet || length < GLOBAL_HEADER_SIZE) return 0;
    IpxAddress to;
    to.Set_Bytes(packet + 7);
    if (to.Is_Broadcast()) return Broadcast(packet, length);
    // For the bridged network the hop found by Set_Bridge_Address is reused, which spares a lookup
    // for each packet.
    if (BridgeSet && std::memcmp(to.NetworkNumber, BridgeNetwork, 4) == 0) {
        return Send_To(packet, length, to, BridgeImmediate);
    }
    return Send_To(packet, length, to, nullptr);
}

void IpxBroadcastConnection::Set_Bridge_Address(const uint8_t* network)
{
    if (!Configured || !network) return;
    std::memcpy(BridgeNetwork, network, 4);
    static const uint8_t all[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // The lookup uses the all-0xFF node, meaning any machine on that network. BridgeSet is raised
    // only on success, so until then Send uses the ordinary route.
    if (platform::IPX_Get_Local_Target95(BridgeNetwork, all, Socket, BridgeImmediate) == 0) BridgeSet = true;
}
