// Any byte stream into the serial link's frame reader, in chunks of any
// size: nothing delivered is longer than the largest data length, and the
// raw buffer never overflows.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "code/network/serialmgr.h"
#include "platform/config.h"
#include "platform/serial.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::Mutable_Config().ComPorts[0] = "headless";
    platform::Headless_Serial_Reset();
    SerialManager manager(4, 4, 202, 0x1234);
    if (!manager.Init(0x3F8, 4, nullptr, 9600, 0, 8, 1, 0)) std::abort();
    // Each chunk: one length byte, then that many bytes (cut short at the end).
    size_t at = 0;
    while (at < size) {
        const size_t length = size_t(data[at++]) * 4;
        const size_t take = length < size - at ? length : size - at;
        platform::Headless_Serial_Feed(std::string(reinterpret_cast<const char*>(data + at), take));
        at += take;
        for (int pass = 0; pass < 4; ++pass) {
            manager.Service();
            if (manager.RawCount < 0 || manager.RawStart < 0 || manager.RawStart + manager.RawCount > manager.RawSize) {
                std::abort();
            }
            uint8_t buffer[202];
            int32_t got = -1;
            while (manager.Direct_Receive(buffer, &got)) {
                if (got < 0 || got > manager.Connection->Largest_Data()) std::abort();
            }
        }
        platform::Headless_Serial_Take_Written();
    }
    manager.Close();
    return 0;
}
