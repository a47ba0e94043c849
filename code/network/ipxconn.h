// IpxConnection: a reliable connection to one peer over the IPX socket,
// with the static layer that opens the socket, listens and sends; and
// IpxBroadcastConnection, the lobby's global channel, whose packets carry
// their address and product id in a 19-byte header.
#pragma once

#include <cstdint>

#include "code/network/connection.h"
#include "code/network/ipxaddr.h"

enum : int32_t { GLOBAL_HEADER_SIZE = 19 };

class IpxConnection : public ReliableConnection {
public:
    // A null address is the broadcast address.
    IpxConnection(int32_t send_entries, int32_t receive_entries, int32_t largest_data, uint16_t magic,
                  const IpxAddress* address, int32_t id, const char* name);

    void Init() override { ReliableConnection::Init(); }
    int Send(const void* packet, int32_t length) override;

    static void Configure(uint16_t socket, int32_t connection_number);
    static int Open_Socket(uint16_t socket);
    static void Shut_Socket(uint16_t socket);
    static int Start_Listening();
    static int Stop_Listening();
    static int Send_To(const void* data, int32_t length, const IpxAddress& address, const uint8_t* immediate);
    static int Broadcast(const void* data, int32_t length);

    // The layer's state, one set for the program; tests reset it.
    static uint16_t Socket;  // network byte order
    static int32_t ConnectionNumber;
    static bool Configured;
    static bool SocketOpen;
    static bool Listening;

    IpxAddress Address;
    uint8_t ImmediateAddress[6];
    bool ImmediateKnown;
    int32_t Id;
    char Name[41];
};

class IpxBroadcastConnection : public IpxConnection {
public:
    IpxBroadcastConnection(int32_t send_entries, int32_t receive_entries, int32_t largest_data, uint16_t product_id);

    int Drain_Incoming() override;
    int Send(const void* packet, int32_t length) override;

    // A null address broadcasts; only an addressed packet may ask for an acknowledgement.
    int Submit_Packet(const void* data, int32_t length, const IpxAddress* address, int ack_wanted);
    // Packets shorter than the header or longer than an entry are refused (0).
    int Accept_Packet(const void* packet, int32_t length, const IpxAddress& sender);
    int Take_Packet(void* buffer, int32_t* length, IpxAddress* address, uint16_t* product_id);
    void Set_Bridge_Address(const uint8_t* network);

    using IpxConnection::Accept_Packet;
    using IpxConnection::Submit_Packet;
    using IpxConnection::Take_Packet;

    uint16_t ProductId;
    uint8_t BridgeNetwork[4];
    uint8_t BridgeImmediate[6];
    bool BridgeSet;
};
