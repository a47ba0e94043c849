// An IPX manager that touches no socket: a test queues the datagrams it
// receives and reads the ones it was asked to send.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "code/network/ipxmgr.h"

namespace nettest {

// Only the fourth node byte varies: Node(2) is 127, 0, 0, 2, 0x88, 0x13 on network zero, so
// different numbers give different addresses.
inline IpxAddress Node(uint8_t n)
{
    const uint8_t network[4] = {0, 0, 0, 0};
    const uint8_t node[6] = {127, 0, 0, n, 0x88, 0x13};
    return IpxAddress(network, node);
}

// Serves both directions: To is the destination in Sent, but the sender in Incoming.
struct Datagram {
    std::vector<uint8_t> Bytes;
    bool Ack;
    bool Broadcast;
    IpxAddress To;
};

class ScriptedIpx : public IpxManager {
public:
    ScriptedIpx() : IpxManager(46, 533, 10, 8, 0x8813, 0xAA01) {}

    int Init() override { return 1; }
    int Service() override
    {
        ++Services;
        return 1;
    }
    // A null address marks a broadcast and is stored as a default address with the flag set. The
    // bytes are copied, so the caller may reuse its buffer.
    int Broadcast_Send(const void* data, int32_t length, int ack, const IpxAddress* address) override
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        Sent.push_back({std::vector<uint8_t>(bytes, bytes + length), ack != 0, address == nullptr,
                        address ? *address : IpxAddress()});
        return 1;
    }
    int Broadcast_Receive(void* buffer, int32_t* length, IpxAddress* address, uint16_t* product) override
    {
        if (Incoming.empty()) return 0;
        const Datagram& d = Incoming.front();
        // The length is only written, never read as a limit, so the caller's buffer must hold the
        // largest datagram the test queued.
        std::memcpy(buffer, d.Bytes.data(), d.Bytes.size());
        *length = int32_t(d.Bytes.size());
        *address = d.To;
        *product = Product;
        // Removed last, because d refers to the front element until here.
        Incoming.pop_front();
        return 1;
    }
    uint32_t Broadcast_Latency() override { return LatencyValue; }
    int Add_Peer(int32_t id, const char* name, const IpxAddress& address) override
    {
        Peers.push_back({id, name, address});
        return 1;
    }
    int Remove_Peer(int32_t id) override
    {
        for (size_t i = 0; i < Peers.size(); ++i) {
            if (Peers[i].Id == id) {
                // Erasing shifts the later peers down, which does no harm as the loop is left at
                // once.
                Peers.erase(Peers.begin() + long(i));
                return 1;
            }
        }
        return 0;
    }
    // The pointer leads into the entry in Peers, so it holds only until peers are added or
    // removed. Peer_Address follows the same rule.
    const char* Peer_Name(int32_t id) override
    {
        for (const Peer& p : Peers) {
            if (p.Id == id) return p.Name.c_str();
        }
        return nullptr;
    }
    const IpxAddress* Peer_Address(int32_t id) override
    {
        for (const Peer& p : Peers) {
            if (p.Id == id) return &p.Address;
        }
        return nullptr;
    }
    int32_t Peer_Count() override { return int32_t(Peers.size()); }
    int32_t Peer_Id(int32_t index) override
    {
        return index >= 0 && index < int32_t(Peers.size()) ? Peers[size_t(index)].Id : -1;
    }
    void Set_Retry_Timing(uint32_t delta, uint32_t retries, int32_t timeout) override
    {
        // Stored as signed values, so a retry count of 0xFFFFFFFF reads back as -1.
        Timings.push_back({int32_t(delta), int32_t(retries), timeout});
    }
    void Set_Bridge_Address(const uint8_t*) override { ++Bridges; }

    // Queues a datagram as if that node had sent it. Broadcast_Receive hands out neither of the
    // two flags.
    void From(uint8_t node, const std::vector<uint8_t>& bytes) { Incoming.push_back({bytes, true, false, Node(node)}); }

    struct Peer {
        int32_t Id;
        std::string Name;
        IpxAddress Address;
    };
    struct Timing {
        int32_t Delta, Retries, Timeout;
    };
    std::deque<Datagram> Incoming;
    std::vector<Datagram> Sent;
    std::vector<Peer> Peers;
    std::vector<Timing> Timings;
    uint16_t Product = 0xAA01;
    uint32_t LatencyValue = 16;
    int Services = 0;
    int Bridges = 0;
};

}  // namespace nettest
