// Block decompression against a plain model of the format, and in place.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "library/decompress.h"

namespace {

// One byte at a time, every length checked: the format as written down.
int32_t Model(const uint8_t* in, int32_t in_size, uint8_t* out, int32_t out_size)
{
    // i counts bytes read and o bytes written. Only out[0] to out[o - 1] may be copied from.
    int32_t i = 0, o = 0;
    // Copying byte by byte matters when source and target overlap: from o - 1 with count 5, the
    // last byte is repeated five times.
    auto copy = [&](int64_t from, int32_t count) {
        for (int32_t k = 0; k < count && o < out_size; ++k, ++o) out[o] = out[from + k];
    };
    while (i < in_size && o < out_size) {
        uint32_t c = in[i++];
        if (c < 0x80) {
            if (i + 1 > in_size) break;
            // Short copy from a distance back: bytes 0x23 0x04 give distance 0x304 = 772 and
            // length 2 + 3 = 5.
            int32_t d = int32_t(((c & 0x0F) << 8) | in[i++]);
            if (d == 0 || d > o) break;
            copy(o - d, int32_t(c >> 4) + 3);
        } else if (c == 0x80) {
            break;
        } else if (c < 0xC0) {
            int32_t n = int32_t(c & 0x3F);
            for (int32_t k = 0; k < n && i < in_size && o < out_size; ++k) out[o++] = in[i++];
            if (o < out_size && i >= in_size) break;
        } else if (c < 0xFE) {
            if (i + 2 > in_size) break;
            // Here the position counts from the start of the output, not back from its end.
            int32_t p = in[i] | in[i + 1] << 8;
            i += 2;
            if (p >= o) break;
            copy(p, int32_t(c & 0x3F) + 3);
        } else if (c == 0xFE) {
            if (i + 3 > in_size) break;
            int32_t n = in[i] | in[i + 1] << 8;
            // One value byte, after the two-byte count, fills the whole run.
            for (int32_t k = 0; k < n && o < out_size; ++k) out[o++] = in[i + 2];
            i += 3;
        } else {
            if (i + 4 > in_size) break;
            int32_t n = in[i] | in[i + 1] << 8, p = in[i + 2] | in[i + 3] << 8;
            i += 4;
            // An empty copy is skipped before its position is checked, so a bad position does not
            // end decoding here.
            if (n == 0) continue;
            if (p >= o) break;
            copy(p, n);
        }
    }
    return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3) return 0;
    // Thirteen bits, so the output is at most 8191 bytes; 0 is allowed.
    const int32_t out_size = int32_t(data[0] | (data[1] & 0x1F) << 8);
    const bool in_place = data[1] & 0x80;
    const uint8_t* source = data + 2;
    const int32_t source_size = int32_t(size - 2);

    std::vector<uint8_t> out(static_cast<size_t>(out_size)), model(static_cast<size_t>(out_size));
    const int32_t n = Decompress_Block(source, source_size, out.data(), out_size);
    const int32_t m = Model(source, source_size, model.data(), out_size);
    // Only the n bytes written are compared.
    if (n != m || (n > 0 && std::memcmp(out.data(), model.data(), size_t(n)) != 0)) std::abort();

    // The packed data must fit, or its start would lie before the buffer.
    if (in_place && source_size <= out_size) {
        // Packed bytes at the end of the buffer they unpack into.
        std::vector<uint8_t> buffer(static_cast<size_t>(out_size));
        std::memcpy(buffer.data() + out_size - source_size, source, size_t(source_size));
        const int32_t k =
            Decompress_Block(buffer.data() + out_size - source_size, source_size, buffer.data(), out_size);
        // Output may overwrite packed bytes not yet read, so only the count is checked, not the
        // contents.
        if (k < 0 || k > out_size) std::abort();
    }
    return 0;
}
