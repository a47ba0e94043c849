// NullModemConnection: a reliable connection whose packets go out framed for
// a serial byte stream (or the TCP/IP link) and come back through the serial
// manager's frame reader.
#pragma once

#include <cstdint>

#include "code/network/connection.h"

class CommPort;

enum : int32_t {
    NULL_MODEM_FRAME_EXTRA = 11,  // start, length, second start, checksum, end
};

// The frame's checksum: rotate left one bit, then add the byte.
uint32_t Null_Modem_Checksum(const uint8_t* data, int32_t length);
// Writes the frame of one packet into out (length + 11 bytes) and answers its size.
int32_t Build_Null_Modem_Frame(uint8_t* out, const uint8_t* packet, int32_t length);

class NullModemConnection : public ReliableConnection {
public:
    NullModemConnection(int32_t send_entries, int32_t receive_entries, int32_t largest_data, uint16_t magic);
    ~NullModemConnection() override;

    using ReliableConnection::Init;
    void Init(CommPort* port);
    int Send(const void* packet, int32_t length) override;

    CommPort* Port;
    uint8_t* FrameBuffer;  // largest packet + 11
};
