// IPv4 datagram sockets: non-blocking, never connected, each datagram sent
// to and received from an explicit address.
#pragma once

#include <cstdint>

namespace platform {

// An IPv4 address and UDP port, both in host order.
struct NetAddress {
    uint32_t Address = 0;
    uint16_t Port = 0;
    bool operator==(const NetAddress& other) const { return Address == other.Address && Port == other.Port; }
};

using NetSocket = int32_t;
constexpr NetSocket NO_SOCKET = -1;

enum NetResult : int32_t {
    NET_WOULD_BLOCK = 0,  // nothing waiting, or no room to send now
    NET_FAILED = -1,
};

// Opens a datagram socket bound to the address (address 0: any; port 0: any)
// with sending to broadcast addresses allowed. NO_SOCKET when the address
// cannot be bound (one already in use is never shared).
NetSocket Udp_Open(const NetAddress& bind);
void Udp_Close(NetSocket socket);
// The address the socket is bound to.
bool Udp_Local_Address(NetSocket socket, NetAddress* out);
// The length sent, NET_WOULD_BLOCK or NET_FAILED.
int32_t Udp_Send_To(NetSocket socket, const NetAddress& to, const void* data, int32_t length);
// The length of one datagram taken (cut to the buffer's size), NET_WOULD_BLOCK
// when none waits, or NET_FAILED. A datagram longer than the buffer answers
// its whole length, so the caller can see that it was cut.
int32_t Udp_Receive_From(NetSocket socket, void* buffer, int32_t size, NetAddress* from);

// Reads "a.b.c.d"; false for anything else (names are not looked up here).
bool Parse_IPv4(const char* text, uint32_t* address);
// The broadcast address of every interface that has one, up to max; the count.
int32_t Interface_Broadcast_Addresses(uint32_t* out, int32_t max);

}  // namespace platform
