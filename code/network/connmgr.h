// ConnectionManager: what the lock-step queue and the lobbies ask of a set of
// connections, whatever carries them.
#pragma once

#include <cstdint>

class ConnectionManager {
public:
    virtual ~ConnectionManager() {}

    // 0 when a connection has failed.
    virtual int Service() = 0;
    // Peer id -1 sends to every peer; 0 when refused.
    virtual int Direct_Send(const void* data, int32_t length, int ack_wanted, int32_t id) = 0;
    // 1 when a packet was taken.
    virtual int Direct_Receive(void* buffer, int32_t* length, int32_t* id) = 0;
    virtual int32_t Peer_Count() = 0;
    virtual int32_t Peer_Id(int32_t index) = 0;
    virtual int32_t Peer_Index(int32_t id) = 0;
    virtual int32_t Broadcast_Send_Count() = 0;
    virtual int32_t Broadcast_Receive_Count() = 0;
    // Peer id -1 answers for the fullest queue.
    virtual int32_t Direct_Send_Count(int32_t id) = 0;
    virtual int32_t Direct_Receive_Count(int32_t id) = 0;
    virtual void Reset_Latency() = 0;
    virtual uint32_t Latency() = 0;
    virtual void Set_Retry_Timing(uint32_t retry_delta, uint32_t max_retries, int32_t timeout) = 0;
    // Index -1 is the manager's own channel.
    virtual void Set_Debug_Display(int32_t index, int32_t offset, int32_t size, const char* const* names,
                                   int32_t name_count) = 0;
    virtual void Debug_Screen_Print(int32_t index, int redraw) = 0;
    // A player leaves the game; 0 when the manager has no such peer.
    virtual int Remove_Peer(int32_t) { return 0; }
};
