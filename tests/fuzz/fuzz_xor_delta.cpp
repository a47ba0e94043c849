// XOR deltas into targets of exactly the stated size: the contiguous form and
// the page form must agree when the rows are contiguous.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "library/decompress.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4) return 0;
    const int32_t width = data[0] + 1, height = (data[1] & 0x3F) + 1, extra = data[2] & 0x1F;
    const int store = data[1] >> 7;
    const uint8_t* delta = data + 3;
    const int32_t delta_size = int32_t(size - 3);

    std::vector<uint8_t> flat(size_t(width) * size_t(height), 0x5A), rows = flat;
    Merge_Xor_Delta(flat.data(), int32_t(flat.size()), delta, delta_size);
    Merge_Xor_Delta_To_Page(rows.data(), delta, delta_size, width, width, height, 0);
    if (flat != rows) std::abort();

    // Rows with gaps between them: the gaps are never touched.
    const int32_t line = width + extra;
    std::vector<uint8_t> page(size_t(line) * size_t(height - 1) + size_t(width), 0x5A);
    Merge_Xor_Delta_To_Page(page.data(), delta, delta_size, width, line, height, store);
    for (int32_t y = 0; y + 1 < height; ++y) {
        for (int32_t x = width; x < line; ++x) {
            if (page[size_t(y) * size_t(line) + size_t(x)] != 0x5A) std::abort();
        }
    }
    return 0;
}
