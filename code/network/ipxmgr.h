// IpxManager: the connection manager of network games over IPX (and of
// Internet games through the TCP/IP link): the global channel, up to six
// private connections, and the reading and dispatch of every datagram.
#pragma once

#include <cstdint>

#include "code/network/connmgr.h"
#include "code/network/ipxaddr.h"
#include "code/network/ipxconn.h"

enum : int32_t { IPX_MAX_PEERS = 6 };

class IpxManager : public ConnectionManager {
public:
    IpxManager(int32_t global_largest, int32_t private_largest, int32_t global_packets, int32_t private_packets,
               uint16_t socket, uint16_t product_id);
    ~IpxManager() override;
    IpxManager(const IpxManager&) = delete;
    IpxManager& operator=(const IpxManager&) = delete;

    // Virtual so that the lobby's tests can script the network.
    virtual int Init();
    int Ipx_Available()
    {
        Probe();
        return (Flags & 1) != 0;
    }
    virtual int Add_Peer(int32_t id, const char* name, const IpxAddress& address);
    int Remove_Peer(int32_t id) override;
    virtual const char* Peer_Name(int32_t id);
    virtual const IpxAddress* Peer_Address(int32_t id);
    virtual int Broadcast_Send(const void* data, int32_t length, int ack_wanted, const IpxAddress* address);
    virtual int Broadcast_Receive(void* buffer, int32_t* length, IpxAddress* address, uint16_t* product_id);
    virtual uint32_t Broadcast_Latency();
    void Set_Socket_Number(uint16_t socket);
    virtual void Set_Bridge_Address(const uint8_t* network);

    int Service() override;
    int Direct_Send(const void* data, int32_t length, int ack_wanted, int32_t id) override;
    int Direct_Receive(void* buffer, int32_t* length, int32_t* id) override;
    int32_t Peer_Count() override { return ConnectionCount; }
    int32_t Peer_Id(int32_t index) override;
    int32_t Peer_Index(int32_t id) override;
    int32_t Broadcast_Send_Count() override;
    int32_t Broadcast_Receive_Count() override;
    int32_t Direct_Send_Count(int32_t id) override;
    int32_t Direct_Receive_Count(int32_t id) override;
    void Reset_Latency() override;
    uint32_t Latency() override;
    void Set_Retry_Timing(uint32_t retry_delta, uint32_t max_retries, int32_t timeout) override;
    void Set_Debug_Display(int32_t index, int32_t offset, int32_t size, const char* const* names,
                           int32_t name_count) override;
    void Debug_Screen_Print(int32_t index, int redraw) override;

    int32_t Flags;  // 1 IPX present, 2 listening, 4 driver set up
    // The driver is asked on first use: the manager is built before the program starts.
    bool Probed = false;
    void Probe();
    int32_t GlobalLargest;
    int32_t PrivateLargest;
    int32_t GlobalPackets;
    int32_t PrivatePackets;
    uint16_t ProductId;
    uint16_t Socket;  // byte-swapped
    int32_t ConnectionNumber;
    IpxConnection* Connections[IPX_MAX_PEERS];
    int32_t ConnectionCount;
    IpxBroadcastConnection* GlobalChannel;
    int32_t ReceiveStart;
    uint32_t RetryDelta;
    uint32_t MaxRetries;
    int32_t Timeout;
    int32_t SendOverflows;
    int32_t ReceiveOverflows;
    int32_t FailedId;  // -1 none

private:
    bool Ready() const { return (Flags & 3) == 3; }
    IpxConnection* Find(int32_t id);
    void Dispatch(const uint8_t* data, int32_t length, const IpxAddress& sender);
    void Delete_Connections();
};
