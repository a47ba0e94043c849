/*
 * Wraps each packet in a frame, with six header bytes before it and a checksum and an end byte
 * after it, and writes it to the internet link or the serial port. The reliable connection
 * underneath supplies the queueing; Init must give a port before Send does anything.
 */
#include "code/network/nullmodem.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "code/network/commport.h"
#include "code/network/tcpip.h"
#include "library/globals.h"

uint32_t Null_Modem_Checksum(const uint8_t* data, int32_t length)
{
    uint32_t sum = 0;
    // Rotating before each addition makes the order count: bytes 1, 2 give 4, while 2, 1 give 5.
    for (int32_t i = 0; i < length; ++i) sum = ((sum << 1) | (sum >> 31)) + data[i];
    return sum;
}

// Writes length + 11 bytes to out. Length and checksum go low byte first, so a length of 0x0123 is
// stored as 23 01.
int32_t Build_Null_Modem_Frame(uint8_t* out, const uint8_t* packet, int32_t length)
{
    out[0] = 0xBD;
    out[1] = 0xDA;
    out[2] = uint8_t(length);
    out[3] = uint8_t(length >> 8);
    out[4] = 0xAF;
    out[5] = 0xDE;
    std::memcpy(out + 6, packet, size_t(length));
    const uint32_t sum = Null_Modem_Checksum(packet, length);
    for (int b = 0; b < 4; ++b) out[6 + length + b] = uint8_t(sum >> (8 * b));
    out[10 + length] = 0x0D;
    return length + NULL_MODEM_FRAME_EXTRA;
}

NullModemConnection::NullModemConnection(int32_t send_entries, int32_t receive_entries, int32_t largest_data,
                                         uint16_t magic)
    : ReliableConnection(send_entries, receive_entries, largest_data, magic, 60, 0xFFFFFFFFu, 1200),
      Port(nullptr),
      FrameBuffer(new (std::nothrow) uint8_t[size_t(LargestPacket + NULL_MODEM_FRAME_EXTRA)]())
{
}

NullModemConnection::~NullModemConnection() { delete[] FrameBuffer; }

void NullModemConnection::Init(CommPort* port)
{
    ReliableConnection::Init();
    Port = port;
}

int NullModemConnection::Send(const void* packet, int32_t length)
{
    // The port is required even when the frame goes out over the internet link.
    if (!Port) return 0;
    // The queue holds nothing longer than the largest packet, but a caller's packet is checked all the same.
    if (!FrameBuffer || !packet || length < 0 || length > LargestPacket) return 0;
    const int32_t size = Build_Null_Modem_Frame(FrameBuffer, static_cast<const uint8_t*>(packet), length);
    if (InternetLink.Connected || GameType == 4) {
        InternetLink.Write(FrameBuffer, size);
    } else {
        Port->Write(FrameBuffer, size);
    }
    return 1;
}
