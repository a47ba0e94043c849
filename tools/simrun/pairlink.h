// The runner's link between two runners of one network game: one Unix
// stream socket, packets whole and in order, a latency fixed at 10 ticks so
// that the look-ahead moves alike in every run. A test tool only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "code/network/connmgr.h"

class PairLink : public ConnectionManager {
public:
    PairLink() = default;
    ~PairLink() override;
    PairLink(const PairLink&) = delete;
    PairLink& operator=(const PairLink&) = delete;

    // The host listens at path and takes one runner; the other connects,
    // waiting for the host up to about ten seconds. peer_id is the other
    // player's id.
    bool Open(const std::string& path, bool host, int32_t peer_id, std::string& error);
    void Close();
    // The runner's one peer leaving closes the pair.
    int Remove_Peer(int32_t) override
    {
        Close();
        return 1;
    }

    int Service() override;
    int Direct_Send(const void* data, int32_t length, int ack_wanted, int32_t id) override;
    int Direct_Receive(void* buffer, int32_t* length, int32_t* id) override;
    int32_t Peer_Count() override { return Socket >= 0 ? 1 : 0; }
    int32_t Peer_Id(int32_t index) override { return index == 0 && Socket >= 0 ? PeerId : -1; }
    int32_t Peer_Index(int32_t id) override { return Socket >= 0 && id == PeerId ? 0 : -1; }
    int32_t Broadcast_Send_Count() override { return 0; }
    int32_t Broadcast_Receive_Count() override { return 0; }
    int32_t Direct_Send_Count(int32_t) override { return 0; }
    int32_t Direct_Receive_Count(int32_t) override { return 0; }
    void Reset_Latency() override {}
    uint32_t Latency() override { return 10; }
    void Set_Retry_Timing(uint32_t, uint32_t, int32_t) override {}
    void Set_Debug_Display(int32_t, int32_t, int32_t, const char* const*, int32_t) override {}
    void Debug_Screen_Print(int32_t, int) override {}

private:
    // Reads what has arrived; waits up to wait_ms for something when
    // nothing has. False once the other runner has gone.
    bool Fill(int wait_ms);

    int Socket = -1;
    int32_t PeerId = -1;
    std::vector<uint8_t> Input;
};
