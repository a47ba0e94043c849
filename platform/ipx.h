// IPX datagrams carried in UDP datagrams of our own form (real IPX is not
// spoken). A node is an IPv4 address and UDP port, 6 bytes in network order;
// every network number is 0 and the socket number is the UDP port. A
// datagram is a 30-byte IPX header, then the data; the receiver writes the
// source network and node from where the datagram came. A broadcast is a
// unicast to every node of KORVANE_IPX_PEERS ("a.b.c.d", "a.b.c.d:port" or
// a range "a.b.c.d-a.b.c.e", separated by commas or blanks; our own node is
// skipped), else to every interface's broadcast address. The socket is bound
// at KORVANE_IPX_BIND (default any address). KORVANE_IPX=off: no IPX.
#pragma once

#include <cstdint>

namespace platform {

enum : int32_t {
    IPX_HEADER_SIZE = 30,
    IPX_LARGEST_DATAGRAM = 1024,
};

// Nonzero when IPX is available.
int32_t IPX_Initialise();
// The socket number in network byte order. 0 opened; 0xFF when a socket is
// already open or the node cannot be bound.
int32_t IPX_Open_Socket95(uint16_t socket);
void IPX_Close_Socket95(uint16_t socket);
// Always 0: peers' own nodes serve as their immediate addresses.
int32_t IPX_Get_Connection_Number95();
// 0 when it filled the immediate node: a node's first hop is itself, and the
// broadcast node of a nonzero network is that network's bytes read as an
// IPv4 address, on our port.
int32_t IPX_Get_Local_Target95(const uint8_t* network, const uint8_t* node, uint16_t socket, uint8_t* immediate);
// Sends one datagram to the immediate node; 1 when it left, 0 otherwise.
int32_t IPX_Send_Packet95(const uint8_t* immediate, const uint8_t* data, int32_t length, const uint8_t* network,
                          const uint8_t* node);
int32_t IPX_Broadcast_Packet95(const uint8_t* data, int32_t length);
// Nonzero when receiving works (a socket is open).
int32_t IPX_Start_Listening95();
// Nonzero when one datagram (header and data) was copied into the 1024-byte
// buffer; datagrams under 30 bytes, over 1024 or whose length field differs
// from their size are dropped.
int32_t IPX_Get_Outstanding_Buffer95(uint8_t* buffer);
// Stops receiving; the socket stays open until it is closed.
void IPX_Shut_Down95();

// Our own node as 6 bytes (address, then port), for tests and diagnostics; false without a socket.
bool IPX_Local_Node(uint8_t* node);

}  // namespace platform
