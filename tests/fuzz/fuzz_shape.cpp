// Key-frame shape files of any content, every frame; and one shape of a set
// whose size field the data covers.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "library/video/shape.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The getters below take a pointer and no size, so an input too short for the header fields is
    // dropped first.
    if (size < 14) return 0;
    std::vector<uint8_t> file(data, data + size);
    const int64_t pixels = int64_t(Get_Shape_File_Width(file.data())) * Get_Shape_File_Height(file.data());
    // The product is 64-bit, so two large sides can't wrap. A frame above 1,048,576 pixels skips
    // decoding but still reaches the set shape check. The spare byte keeps the buffer non-empty at
    // 0 pixels.
    if (pixels <= (1 << 20)) {
        std::vector<uint8_t> frame(size_t(pixels) + 1);
        const uint16_t count = Get_Shape_File_Count(file.data());
        for (uint16_t n = 0; n < count && n < 64; ++n) {
            const int32_t length = Decode_Frame(file.data(), int32_t(file.size()), n, frame.data());
            if (length < -1 || length > pixels) std::abort();
        }
    }
    if (Get_Shape_Size(file.data()) <= size) {
        uint8_t image[32 * 32];
        int32_t width = 0, height = 0;
        const int32_t result = Expand_Set_Shape(file.data(), image, 32, 32, &width, &height);
        if (result == 1 && (width > 32 || height > 32)) std::abort();
    }
    return 0;
}
