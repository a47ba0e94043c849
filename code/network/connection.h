// Connection: one point-to-point packet channel; ReliableConnection adds the
// 7-byte header, acknowledgements and in-order delivery of ADATA over a
// channel that may lose, repeat or reorder what it carries.
#pragma once

#include <cstdint>

#include "code/network/packetbuffer.h"

enum : uint8_t {
    PACKET_ADATA = 0,
    PACKET_NDATA = 1,
    PACKET_ACK = 2,
};

enum : int32_t { RELIABLE_HEADER_SIZE = 7 };

class Connection {
public:
    Connection(int32_t largest_data, uint16_t magic, uint32_t retry_delta, uint32_t max_retries, int32_t timeout);
    virtual ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    virtual void Init() {}
    virtual int Submit_Packet(const void* data, int32_t length, int ack_wanted) = 0;
    virtual int Accept_Packet(const void* packet, int32_t length) = 0;
    virtual int Take_Packet(void* buffer, int32_t* length) = 0;
    virtual int Service();
    virtual int Resend_Pending() = 0;
    virtual int Drain_Incoming() = 0;
    virtual int Send(const void* packet, int32_t length) = 0;

    static uint32_t Time();
    static const char* Packet_Kind_Name(int32_t type);

    int32_t LargestPacket;  // largest data + the header
    uint8_t* BuildBuffer;
    uint16_t MagicNumber;
    uint32_t RetryDelta;
    uint32_t MaxRetries;  // 0xFFFFFFFF: unlimited
    int32_t Timeout;      // -1: none
};

class ReliableConnection : public Connection {
public:
    ReliableConnection(int32_t send_entries, int32_t receive_entries, int32_t largest_data, uint16_t magic,
                       uint32_t retry_delta, uint32_t max_retries, int32_t timeout);
    ~ReliableConnection() override;

    void Init() override;
    int Submit_Packet(const void* data, int32_t length, int ack_wanted) override;
    // Packets shorter than the header or longer than an entry are refused (0).
    int Accept_Packet(const void* packet, int32_t length) override;
    // The buffer holds the largest data length.
    int Take_Packet(void* buffer, int32_t* length) override;
    int Resend_Pending() override;
    int Drain_Incoming() override;

    int32_t Largest_Data() const { return LargestPacket - RELIABLE_HEADER_SIZE; }
    // An ACK: the waiting ADATA of that id is done.
    void Acknowledge(int32_t id);

    PacketBuffer* Queue;
    int32_t NdataReceived;
    int32_t AdataReceived;
    int32_t NextNdataId;
    int32_t NextAdataId;
    int32_t LastInOrderId;  // -1 none
    int32_t LastReadId;     // -1 none
};

// Header fields in wire order, little-endian.
void Put_Reliable_Header(uint8_t* out, uint16_t magic, uint8_t type, int32_t id);
uint16_t Header_Magic(const uint8_t* packet);
int32_t Header_Id(const uint8_t* packet);
