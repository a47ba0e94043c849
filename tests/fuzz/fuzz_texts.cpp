// Any block as a text block: every number gives null, or a text that ends
// inside the block (or the empty text), which then decodes as pair text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "library/texts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> block(data, data + size);
    const int32_t block_size = int32_t(block.size());
    const char* begin = reinterpret_cast<const char*>(block.data());
    for (int number = -1; number <= block_size / 2 + 1; ++number) {
        const char* text = Get_Table_String(block.data(), number, block_size);
        if (text == nullptr) {
            if (number >= 0 && !block.empty()) std::abort();
            continue;
        }
        if (*text != 0 && (text < begin || text + std::strlen(text) >= begin + block_size)) std::abort();
        char out[64];
        if (Decode_Pair_Text(text, out, sizeof out) >= int32_t(sizeof out)) std::abort();
    }
    return 0;
}
