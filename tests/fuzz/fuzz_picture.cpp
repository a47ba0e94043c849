// Pictures held in memory, with any header, into a destination of any size.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "library/decompress.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    const int32_t room = int32_t(data[0] | data[1] << 8);
    std::vector<uint8_t> picture(data + 2, data + size), out(static_cast<size_t>(room));
    const int32_t n = Expand_Data(picture.data(), int32_t(picture.size()), out.data(), room);
    if (n < 0 || n > room) std::abort();
    return 0;
}
