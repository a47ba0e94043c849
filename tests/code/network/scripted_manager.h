// A connection manager whose answers a test sets and which keeps every
// packet it was asked to send.
#pragma once

#include <cstdint>
#include <vector>

#include "code/network/connmgr.h"

namespace nettest {

struct Sent {
    std::vector<uint8_t> Bytes;
    bool Ack;
    int Id;
};

// Starts with one peer, id 7. Tests change Ids and Queued directly and read Packets and Services
// afterwards.
class ScriptedManager : public ConnectionManager {
public:
    int Service() override
    {
        ++Services;
        return 1;
    }
    // Copies the bytes and accepts any id, even one not in Ids. Queued does not rise with it, so
    // the send count stays what the test set.
    int Direct_Send(const void* data, int32_t length, int ack, int32_t id) override
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        Packets.push_back({std::vector<uint8_t>(bytes, bytes + length), ack != 0, int(id)});
        return 1;
    }
    // Reports nothing received and leaves the caller's buffer, length and id untouched.
    int Direct_Receive(void*, int32_t*, int32_t*) override { return 0; }
    int32_t Peer_Count() override { return int(Ids.size()); }
    int32_t Peer_Id(int32_t index) override { return index >= 0 && index < int(Ids.size()) ? Ids[index] : -1; }
    // The reverse of Peer_Id: with the default list, index 0 gives 7 and id 7 gives 0. Both return
    // -1 when there is no match, and a repeated id gives its first index.
    int32_t Peer_Index(int32_t id) override
    {
        for (size_t i = 0; i < Ids.size(); ++i) {
            if (Ids[i] == id) return int(i);
        }
        return -1;
    }
    int32_t Broadcast_Send_Count() override { return 0; }
    int32_t Broadcast_Receive_Count() override { return 0; }
    int32_t Direct_Send_Count(int32_t) override { return Queued; }
    int32_t Direct_Receive_Count(int32_t) override { return 0; }
    void Reset_Latency() override {}
    uint32_t Latency() override { return 10; }
    void Set_Retry_Timing(uint32_t, uint32_t, int32_t) override {}
    void Set_Debug_Display(int32_t, int32_t, int32_t, const char* const*, int32_t) override {}
    void Debug_Screen_Print(int32_t, int) override {}

    std::vector<int> Ids{7};
    int Queued = 0;
    int Services = 0;
    std::vector<Sent> Packets;
};

}  // namespace nettest
