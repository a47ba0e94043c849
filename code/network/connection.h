// ConnectionManager: what the lock step asks of the machine's set of
// connections to its peers, whatever carries them. Peers are named by id;
// their index is their place in the manager's list.
#pragma once

#include <cstdint>

class ConnectionManager {
public:
    virtual ~ConnectionManager() {}
    // 0 when a connection has failed.
    virtual int Service() = 0;
    // id -1: every peer. 0 when refused.
    virtual int Direct_Send(const void* data, int length, bool ack, int id) = 0;
    // 1 when a packet was taken.
    virtual int Direct_Receive(void* buffer, int& length, int& id) = 0;
    virtual int Peer_Count() = 0;
    // -1 for none.
    virtual int Peer_Id(int index) = 0;
    virtual int Peer_Index(int id) = 0;
    virtual int Broadcast_Send_Count() = 0;
    virtual int Broadcast_Receive_Count() = 0;
    // id -1: the fullest queue.
    virtual int Direct_Send_Count(int id) = 0;
    virtual int Direct_Receive_Count(int id) = 0;
    virtual void Reset_Latency() = 0;
    // The mean response time in ticks.
    virtual int Latency() = 0;
    virtual void Set_Retry_Timing(int retry_delta, int max_retries, int timeout) = 0;
    virtual void Set_Debug_Display(int index, int offset, int size, const char* const* names, int name_count) = 0;
    virtual void Debug_Screen_Print(int index, bool redraw) = 0;
};
