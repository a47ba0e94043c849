/*
 * Finds numbered texts in a block and expands pair-compressed ones. Lookup copies and expands
 * nothing: its result points into the caller's block and lasts only as long as that does.
 * Expansion is a separate step that decodes byte by byte into the caller's buffer, and no state is
 * kept between calls.
 */
#include "library/texts.h"

#include <cstring>

const char PairCommonCharacters[16] = {' ', 'e', 't', 'a', 'i', 'n', 'o', 's', 'r', 'l', 'h', 'c', 'd', 'u', 'p', 'm'};

// clang-format off
const char PairTable[128] = {
    't', 'a', 's', 'i', 'o', ' ', 'w', 'b',
    ' ', 'r', 'n', 's', 'd', 'a', 'l', 'm',
    'h', ' ', 'i', 'e', 'o', 'r', 'a', 's',
    'n', 'r', 't', 'l', 'c', ' ', 's', 'y',
    'n', 's', 't', 'c', 'l', 'o', 'e', 'r',
    ' ', 'd', 't', 'g', 'e', 's', 'i', 'o',
    'n', 'r', ' ', 'u', 'f', 'm', 's', 'w',
    ' ', 't', 'e', 'p', '.', 'i', 'c', 'a',
    'e', ' ', 'o', 'i', 'a', 'd', 'u', 'r',
    ' ', 'l', 'a', 'e', 'i', 'y', 'o', 'd',
    'e', 'i', 'a', ' ', 'o', 't', 'r', 'u',
    'e', 't', 'o', 'a', 'k', 'h', 'l', 'r',
    ' ', 'e', 'i', 'u', ',', '.', 'o', 'a',
    'n', 's', 'r', 'c', 't', 'l', 'a', 'i',
    'l', 'e', 'o', 'i', 'r', 'a', 't', 'p',
    'e', 'a', 'o', 'i', 'p', ' ', 'b', 'm',
};
// clang-format on

const char* Get_Table_String(const void* block, int number, int32_t block_size)
{
    if (block == nullptr || number < 0) return nullptr;
    const uint8_t* bytes = static_cast<const uint8_t*>(block);
    if (block_size < 2) return "";
    const int64_t table_end = int64_t(bytes[0]) | (int64_t(bytes[1]) << 8);
    // Widened before doubling, so a huge number cannot overflow and slip past the checks. With
    // three texts the table ends at 6, so number 3 (entry 6) fails as 8 > 6.
    const int64_t entry = int64_t(number) * 2;
    if (entry + 2 > table_end || entry + 2 > block_size) return "";
    const int32_t offset = int32_t(bytes[entry]) | (int32_t(bytes[entry + 1]) << 8);
    if (offset >= block_size) return "";
    // A text must end inside the block, or its reader would run past it.
    if (std::memchr(bytes + offset, 0, size_t(block_size - offset)) == nullptr) return "";
    return reinterpret_cast<const char*>(bytes + offset);
}

// out needs room for two characters; no terminator is added. Byte 0x8B picks common character 1
// and pair entry 11, giving "es".
int Decode_Pair_Char(uint8_t byte, char* out)
{
    if (byte < 0x80) {
        out[0] = char(byte);
        return 1;
    }
    out[0] = PairCommonCharacters[(byte >> 3) & 0x0F];
    out[1] = PairTable[byte & 0x7F];
    return 2;
}

int32_t Decode_Pair_Text(const char* source, char* destination, int32_t size)
{
    if (destination == nullptr || size <= 0) return 0;
    int32_t written = 0;
    if (source != nullptr) {
        for (; *source != 0; ++source) {
            char pair[2];
            int n = Decode_Pair_Char(uint8_t(*source), pair);
            // A pair is never split: with size 4, a second pair would need 4 of the 3 usable
            // places, so the text ends after 2.
            if (written + n > size - 1) break;
            for (int i = 0; i < n; ++i) destination[written++] = pair[i];
        }
    }
    destination[written] = 0;
    return written;
}
