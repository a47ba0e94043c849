// A connection manager whose answers a test sets and which keeps every
// packet it was asked to send.
#pragma once

#include <cstdint>
#include <vector>

#include "code/network/connection.h"

namespace nettest {

struct Sent {
    std::vector<uint8_t> Bytes;
    bool Ack;
    int Id;
};

class ScriptedManager : public ConnectionManager {
public:
    int Service() override
    {
        ++Services;
        return 1;
    }
    int Direct_Send(const void* data, int length, bool ack, int id) override
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        Packets.push_back({std::vector<uint8_t>(bytes, bytes + length), ack, id});
        return 1;
    }
    int Direct_Receive(void*, int&, int&) override { return 0; }
    int Peer_Count() override { return int(Ids.size()); }
    int Peer_Id(int index) override { return index >= 0 && index < int(Ids.size()) ? Ids[index] : -1; }
    int Peer_Index(int id) override
    {
        for (size_t i = 0; i < Ids.size(); ++i) {
            if (Ids[i] == id) return int(i);
        }
        return -1;
    }
    int Broadcast_Send_Count() override { return 0; }
    int Broadcast_Receive_Count() override { return 0; }
    int Direct_Send_Count(int) override { return Queued; }
    int Direct_Receive_Count(int) override { return 0; }
    void Reset_Latency() override {}
    int Latency() override { return 10; }
    void Set_Retry_Timing(int, int, int) override {}
    void Set_Debug_Display(int, int, int, const char* const*, int) override {}
    void Debug_Screen_Print(int, bool) override {}

    std::vector<int> Ids{7};
    int Queued = 0;
    int Services = 0;
    std::vector<Sent> Packets;
};

}  // namespace nettest
