// IPv4 datagram sockets: non-blocking, never connected, each datagram sent
// to and received from an explicit address.
#pragma once

#include <cstdint>

#include "platform/window.h"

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

// Socket events as window messages: lParam holds the event in its low 16
// bits and an error code in its high 16 bits.
enum : int32_t {
    NET_FD_READ = 1,
    NET_FD_WRITE = 2,
};

// Asks for the socket's events as the message to the window (message 0
// forgets the socket). FD_READ is posted while a datagram waits, once until
// the socket is read; FD_WRITE once there is room again after a send that
// would have blocked. They are posted when the message queue is pumped.
bool Udp_Select_Events(NetSocket socket, WindowHandle window, uint32_t message);
// Run by the message pump on the main thread.
void Pump_Socket_Events();
// The socket's pending error, which is cleared; 0 when none.
int32_t Udp_Take_Error(NetSocket socket);
// Scripted sends: while held, every send on the socket would block.
void Udp_Hold_Sends(NetSocket socket, bool hold);

// A host-name look-up on a thread of its own. When it ends the message is
// posted to the window with the look-up's number in wParam and an error code
// (0 when found) in the high 16 bits of lParam. 0 when none could start.
int32_t Resolve_Host_Async(const char* name, WindowHandle window, uint32_t message);
// The first IPv4 address the finished look-up found; false when none. The
// look-up is forgotten.
bool Take_Resolved_Address(int32_t lookup, uint32_t* address);
// A cancelled look-up posts nothing.
void Cancel_Lookup(int32_t lookup);

}  // namespace platform
