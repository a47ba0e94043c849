/*
 * Carries IPX-style packets over a single UDP socket. State holds that socket, its port and our
 * node: opening fills it, closing resets it, and sending or receiving fails without it. Outgoing
 * data gets its header from Build_Datagram and leaves through Send_Datagram, to one node or to
 * each broadcast target in turn. Receiving must also be switched on with IPX_Start_Listening95.
 */
#include "platform/ipx.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/config.h"
#include "platform/net.h"

namespace platform {

namespace {

// A range of more nodes than this in the peer list is refused as a typing error.
constexpr uint32_t LARGEST_RANGE = 256;
constexpr int32_t LARGEST_INTERFACES = 16;

struct IpxState {
    NetSocket Socket = NO_SOCKET;
    uint16_t Port = 0;
    bool Listening = false;
    NetAddress Local;
};

IpxState State;

uint16_t Port_Of_Socket(uint16_t socket_network_order)
{
    // Reading the bytes in memory order gives the same port on any host: bytes 12 34 (hex) are
    // port 0x1234.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&socket_network_order);
    return uint16_t(bytes[0] << 8 | bytes[1]);
}

// The inverse of Address_To_Node. Both keep the high byte first, so port 0x1F40 is the node's last
// two bytes 1F 40.
NetAddress Node_To_Address(const uint8_t* node)
{
    NetAddress a;
    a.Address = uint32_t(node[0]) << 24 | uint32_t(node[1]) << 16 | uint32_t(node[2]) << 8 | node[3];
    a.Port = uint16_t(node[4] << 8 | node[5]);
    return a;
}

void Address_To_Node(const NetAddress& a, uint8_t* node)
{
    node[0] = uint8_t(a.Address >> 24);
    node[1] = uint8_t(a.Address >> 16);
    node[2] = uint8_t(a.Address >> 8);
    node[3] = uint8_t(a.Address);
    node[4] = uint8_t(a.Port >> 8);
    node[5] = uint8_t(a.Port);
}

// "a.b.c.d[:port]"; port 0 when none is given.
bool Parse_Node(const std::string& text, NetAddress* out)
{
    std::string address = text;
    uint32_t port = 0;
    const size_t colon = text.find(':');
    if (colon != std::string::npos) {
        address = text.substr(0, colon);
        const std::string digits = text.substr(colon + 1);
        // Five digits at most keep the sum from overflowing; 99999 still fits and is then refused
        // as too large. A written port 0 is refused too, because 0 stands for no port given.
        if (digits.empty() || digits.size() > 5) return false;
        for (char c : digits) {
            if (c < '0' || c > '9') return false;
            port = port * 10 + uint32_t(c - '0');
        }
        if (port == 0 || port > 0xFFFF) return false;
    }
    if (!Parse_IPv4(address.c_str(), &out->Address)) return false;
    out->Port = uint16_t(port);
    return true;
}

// The peer list; items that cannot be read are skipped.
std::vector<NetAddress> Peer_List(uint16_t default_port)
{
    std::vector<NetAddress> peers;
    const std::string& list = Get_Config().IpxPeers;
    size_t at = 0;
    while (at < list.size()) {
        const size_t end = list.find_first_of(", \t", at);
        const std::string item = list.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // Moves past the item before it is judged, so that each "continue" below goes on to the
        // next one. Separators side by side give empty items.
        at = end == std::string::npos ? list.size() : end + 1;
        if (item.empty()) continue;
        const size_t dash = item.find('-');
        NetAddress first, last;
        if (dash == std::string::npos) {
            if (!Parse_Node(item, &first)) continue;
            last = first;
        } else {
            // The port, if any, follows the range's end.
            std::string tail = item.substr(dash + 1);
            if (!Parse_Node(tail, &last)) continue;
            // The end's port is added to the start, so "a.b.c.5-a.b.c.9:7000" gives both ends port
            // 7000. If the start has a port as well, the two colons make it unreadable and the
            // item is skipped. With no port at the end, one written at the start holds for the
            // range.
            if (!Parse_Node(item.substr(0, dash) + (last.Port ? ":" + std::to_string(last.Port) : ""), &first)) continue;
            // The order is checked first because the unsigned difference would wrap. A difference
            // of 255, which is 256 nodes, is the largest taken.
            if (last.Address < first.Address || last.Address - first.Address >= LARGEST_RANGE) continue;
        }
        for (uint32_t a = first.Address;; ++a) {
            NetAddress node;
            node.Address = a;
            node.Port = first.Port ? first.Port : default_port;
            peers.push_back(node);
            // Leaving by equality after the push includes the last node, and it also ends a range
            // that stops at the highest 32-bit address, where "a <= last" would stay true.
            if (a == last.Address) break;
        }
    }
    return peers;
}

bool Is_Self(const NetAddress& node)
{
    if (node.Port != State.Local.Port) return false;
    return node.Address == State.Local.Address;
}

int32_t Send_Datagram(const NetAddress& to, const uint8_t* datagram, int32_t length)
{
    return Udp_Send_To(State.Socket, to, datagram, length) == length ? 1 : 0;
}

// Lays the IPX header in front of the data; 0 when it would not fit a datagram.
int32_t Build_Datagram(uint8_t* out, const uint8_t* data, int32_t length, const uint8_t* network,
                       const uint8_t* node)
{
    // At most 1024 - 30 = 994 bytes of data fit. An empty packet is allowed, and only then may
    // data be null.
    if (length < 0 || length > IPX_LARGEST_DATAGRAM - IPX_HEADER_SIZE || (length > 0 && !data)) return 0;
    const int32_t total = IPX_HEADER_SIZE + length;
    std::memset(out, 0, IPX_HEADER_SIZE);
    out[0] = 0xFF;
    out[1] = 0xFF;
    // The length counts the header and goes high byte first: 10 bytes of data give 40, stored as
    // 00 28. The receiver drops a datagram whose size differs from it.
    out[2] = uint8_t(total >> 8);
    out[3] = uint8_t(total);
    out[5] = 4;
    if (network) std::memcpy(out + 6, network, 4);
    if (node) std::memcpy(out + 10, node, 6);
    out[16] = uint8_t(State.Port >> 8);
    out[17] = uint8_t(State.Port);
    Address_To_Node(State.Local, out + 22);
    out[28] = uint8_t(State.Port >> 8);
    out[29] = uint8_t(State.Port);
    if (length > 0) std::memcpy(out + IPX_HEADER_SIZE, data, size_t(length));
    return total;
}

}  // namespace

int32_t IPX_Initialise() { return Get_Config().IpxOff ? 0 : 1; }

int32_t IPX_Open_Socket95(uint16_t socket)
{
    if (Get_Config().IpxOff || State.Socket != NO_SOCKET) return 0xFF;
    NetAddress bind_to;
    // A bind setting that cannot be read refuses the open instead of falling back to the default
    // address.
    if (!Get_Config().IpxBind.empty() && !Parse_Node(Get_Config().IpxBind, &bind_to)) return 0xFF;
    // A port in the bind setting wins over the caller's socket number, and State.Port then follows
    // it. State is filled only after Udp_Open succeeds, so a failed open can be tried again.
    if (bind_to.Port == 0) bind_to.Port = Port_Of_Socket(socket);
    const NetSocket s = Udp_Open(bind_to);
    if (s == NO_SOCKET) return 0xFF;
    State.Socket = s;
    State.Port = bind_to.Port;
    State.Local = bind_to;
    return 0;
}

void IPX_Close_Socket95(uint16_t)
{
    Udp_Close(State.Socket);
    // This clears Listening too, so a socket opened later receives nothing until
    // IPX_Start_Listening95 is called again.
    State = IpxState();
}

int32_t IPX_Get_Connection_Number95() { return 0; }

int32_t IPX_Get_Local_Target95(const uint8_t* network, const uint8_t* node, uint16_t, uint8_t* immediate)
{
    if (!network || !node || !immediate) return 1;
    static const uint8_t broadcast_node[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    static const uint8_t no_network[4] = {0, 0, 0, 0};
    if (std::memcmp(node, broadcast_node, 6) == 0) {
        // A network of all zeros or all ones names no particular network to broadcast on, so there
        // is no target to give.
        if (std::memcmp(network, no_network, 4) == 0 || std::memcmp(network, broadcast_node, 4) == 0) return 1;
        std::memcpy(immediate, network, 4);
        immediate[4] = uint8_t(State.Port >> 8);
        immediate[5] = uint8_t(State.Port);
        return 0;
    }
    std::memcpy(immediate, node, 6);
    return 0;
}

// The datagram travels to the immediate node; network and node are only written into its header as
// the destination.
int32_t IPX_Send_Packet95(const uint8_t* immediate, const uint8_t* data, int32_t length, const uint8_t* network,
                          const uint8_t* node)
{
    if (State.Socket == NO_SOCKET || !immediate) return 0;
    uint8_t datagram[IPX_LARGEST_DATAGRAM];
    const int32_t total = Build_Datagram(datagram, data, length, network, node);
    if (total == 0) return 0;
    return Send_Datagram(Node_To_Address(immediate), datagram, total);
}

// Builds the datagram once and sends the same bytes to every target. The answer is 1 when at least
// one copy left, even if others failed.
int32_t IPX_Broadcast_Packet95(const uint8_t* data, int32_t length)
{
    if (State.Socket == NO_SOCKET) return 0;
    static const uint8_t all[10] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    uint8_t datagram[IPX_LARGEST_DATAGRAM];
    const int32_t total = Build_Datagram(datagram, data, length, all, all + 4);
    if (total == 0) return 0;
    int32_t sent = 0;
    // Any peer setting replaces the interface broadcast entirely, even if none of its items can be
    // read.
    if (!Get_Config().IpxPeers.empty()) {
        for (const NetAddress& peer : Peer_List(State.Port)) {
            if (!Is_Self(peer)) sent |= Send_Datagram(peer, datagram, total);
        }
        return sent;
    }
    uint32_t addresses[LARGEST_INTERFACES];
    const int32_t count = Interface_Broadcast_Addresses(addresses, LARGEST_INTERFACES);
    for (int32_t i = 0; i < count; ++i) {
        NetAddress to;
        to.Address = addresses[i];
        to.Port = State.Port;
        sent |= Send_Datagram(to, datagram, total);
    }
    return sent;
}

int32_t IPX_Start_Listening95()
{
    if (State.Socket == NO_SOCKET) return 0;
    State.Listening = true;
    return 1;
}

int32_t IPX_Get_Outstanding_Buffer95(uint8_t* buffer)
{
    if (State.Socket == NO_SOCKET || !State.Listening || !buffer) return 0;
    for (;;) {
        NetAddress from;
        const int32_t got = Udp_Receive_From(State.Socket, buffer, IPX_LARGEST_DATAGRAM, &from);
        if (got <= 0) return 0;
        // A datagram of the wrong size or with a false length is passed over and the next one is
        // tried, so one stray does not hide a good one behind it. The buffer may have been
        // overwritten even when the answer is 0.
        if (got < IPX_HEADER_SIZE || got > IPX_LARGEST_DATAGRAM) continue;
        if ((buffer[2] << 8 | buffer[3]) != got) continue;
        // The source written by the sender is the address it was bound at, which need not be one
        // that others can reach. The UDP source replaces it, so a reply to this node goes back
        // where the datagram came from.
        std::memset(buffer + 18, 0, 4);
        Address_To_Node(from, buffer + 22);
        return 1;
    }
}

void IPX_Shut_Down95()
{
    // Sending goes on working, and IPX_Start_Listening95 can switch receiving on again without
    // reopening the socket.
    State.Listening = false;
}

bool IPX_Local_Node(uint8_t* node)
{
    if (State.Socket == NO_SOCKET || !node) return false;
    Address_To_Node(State.Local, node);
    return true;
}

}  // namespace platform
