// Datagrams of any shape into a reliable connection: nothing delivered is
// longer than the largest data length, and the queues stay within their sizes.
#include <cstdint>
#include <cstdlib>

#include "code/network/connection.h"

namespace {

class Sink : public ReliableConnection {
public:
    Sink() : ReliableConnection(4, 4, 24, 0x1234, 2, 0xFFFFFFFFu, -1) { Init(); }
    int Send(const void*, int32_t length) override
    {
        if (length < RELIABLE_HEADER_SIZE || length > LargestPacket) std::abort();
        return 1;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Sink c;
    // Each datagram: one length byte, then that many bytes (cut short at the end).
    size_t at = 0;
    while (at < size) {
        const size_t length = data[at++];
        const size_t take = length < size - at ? length : size - at;
        c.Accept_Packet(data + at, int32_t(take));
        at += take;
        uint8_t buffer[24];
        int32_t got = -1;
        while (c.Take_Packet(buffer, &got)) {
            if (got < 0 || got > c.Largest_Data()) std::abort();
        }
        c.Service();
        if (c.Queue->Receive_Count() > c.Queue->Receive_Capacity()) std::abort();
    }
    return 0;
}
