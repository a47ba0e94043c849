// Frame packets as peers send them: any bytes, read in the whole-record form
// (first input byte even) or the packed form. Every event the reader adds
// lies in DoList whole, and no more are added than the packet can hold.
#include <cstdint>
#include <cstdlib>

#include "code/network/packet.h"
#include "code/network/queue.h"
#include "code/shell/globals.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    CommProtocol = (data[0] & 1) ? 2 : 0;
    DoList.Clear();
    const int length = int(size - 1 > 4096 ? 4096 : size - 1);
    const int added = Read_Frame_Packet(data + 1, length);
    if (added < -1 || added > DoList.Count) std::abort();
    // Each record after the header is at least one byte; a group's unit two.
    if (added > length + 1) std::abort();
    if (CommProtocol == 0 && added > length / GameEvent::SIZE) std::abort();
    for (int i = 0; i < DoList.Count; ++i) {
        if (DoList.At(i).Executed()) std::abort();
    }
    return 0;
}
