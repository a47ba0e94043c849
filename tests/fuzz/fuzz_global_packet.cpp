// Datagrams of any shape into the lobby's global channel: nothing taken is
// longer than the channel's data, and acknowledgements only ever leave whole.
#include <cstdint>
#include <cstdlib>

#include "code/network/ipxconn.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // No socket is open, so whatever the channel sends goes nowhere.
    IpxBroadcastConnection c(4, 4, 46, 0xAA01);
    c.Init();
    const uint8_t network[4] = {0, 0, 0, 0}, node[6] = {127, 0, 0, 1, 0x88, 0x13};
    const IpxAddress sender(network, node);
    size_t at = 0;
    while (at < size) {
        const size_t length = data[at++];
        const size_t take = length < size - at ? length : size - at;
        c.Accept_Packet(data + at, int32_t(take), sender);
        at += take;
        uint8_t buffer[64];
        int32_t got = -1;
        IpxAddress from;
        uint16_t product = 0;
        if (c.Take_Packet(buffer, &got, &from, &product)) {
            if (got < 0 || got > 46 || from != sender) std::abort();
        }
        c.Service();
    }
    return 0;
}
