// Any bytes used in place as an icon set record, as the template files are:
// every icon of every position draws from inside the record or not at all.
#include <cstdint>
#include <vector>

#include "library/endian.h"
#include "library/video/drawbuff.h"
#include "library/video/iconset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> set(data, data + size);
    if (set.size() < 32) return 0;
    // The record's own size is all the drawers know; whoever fetches a set
    // checks it against the bytes the file really has.
    if (Get_LE32(set.data() + 8) > set.size()) Put_LE32(set.data() + 8, uint32_t(set.size()));
    std::vector<uint8_t> pixels(48 * 48);
    DrawBuffer page(48, 48, pixels.data(), int32_t(pixels.size()));
    uint8_t table[256] = {};
    table[1] = 1;
    for (int32_t number = -1; number < 300; ++number) {
        Draw_Icon(page, set.data(), number, -3, 5, number & 1 ? table : nullptr, 0, 0, 48, 48);
        Draw_Icon_Unclipped(page, set.data(), number, 0, 0, nullptr);
    }
    // The next input may be given the same address.
    Release_Icon_Memory(set.data(), int64_t(set.size()));
    return 0;
}
