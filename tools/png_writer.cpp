/*
 * Builds an 8-bit palette PNG in memory: the signature, then the IHDR, PLTE, IDAT and IEND chunks
 * in that order. Make_Png checks the sizes first and fills each chunk body, and Chunk frames it
 * with its length and checksum. The pixel rows go into a zlib stream made of stored blocks, so no
 * compressor is needed.
 */
#include "tools/png_writer.h"

#include <cstddef>

namespace {

// Table-driven CRC-32 of the reflected polynomial, with the table filled on the first call. The
// result is not inverted at the end; Chunk does that.
uint32_t Crc32(const uint8_t* data, size_t length, uint32_t crc = 0xFFFFFFFF)
{
    static uint32_t table[256];
    static bool built = false;
    if (!built) {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        built = true;
    }
    for (size_t i = 0; i < length; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

void Put_BE32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body)
{
    // The length counts the body alone, while the CRC covers the four type letters and the body,
    // hence start is taken after the length.
    Put_BE32(out, uint32_t(body.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    Put_BE32(out, Crc32(out.data() + start, out.size() - start) ^ 0xFFFFFFFF);
}

}  // namespace

bool Make_Png(int32_t width, int32_t height, const std::vector<uint8_t>& pixels, const std::vector<uint8_t>& palette,
              std::vector<uint8_t>& file, std::string& error)
{
    if (width <= 0 || height <= 0 || pixels.size() != size_t(width) * size_t(height) || palette.size() != 768) {
        error = "the picture does not match its size or the palette is not 768 bytes";
        return false;
    }
    file.assign({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
    std::vector<uint8_t> header;
    Put_BE32(header, uint32_t(width));
    Put_BE32(header, uint32_t(height));
    // Bit depth 8, colour type 3 (palette), then compression, filter and interlace methods 0.
    header.insert(header.end(), {8, 3, 0, 0, 0});
    Chunk(file, "IHDR", header);

    std::vector<uint8_t> colours;
    // Scales 6 bits to 8 so that full brightness stays full: 63 gives 255, 32 gives 129. The mask
    // drops higher bits.
    for (uint8_t component : palette) colours.push_back(uint8_t((component & 63) * 255 / 63));
    Chunk(file, "PLTE", colours);

    // Each row behind a filter byte of 0, in stored deflate blocks.
    std::vector<uint8_t> raw;
    raw.reserve(size_t(height) * (size_t(width) + 1));
    for (int32_t y = 0; y < height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), pixels.begin() + std::ptrdiff_t(y) * width, pixels.begin() + std::ptrdiff_t(y + 1) * width);
    }
    std::vector<uint8_t> data = {0x78, 0x01};
    for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
        // A stored block holds at most 65535 bytes: 70000 raw bytes make one of 65535 with flag 0
        // and a last one of 4465 with flag 1. The length goes low byte first, followed by its
        // complement.
        const size_t length = raw.size() - at < 65535 ? raw.size() - at : 65535;
        data.push_back(at + length >= raw.size() ? 1 : 0);
        data.push_back(uint8_t(length));
        data.push_back(uint8_t(length >> 8));
        data.push_back(uint8_t(~length));
        data.push_back(uint8_t(~length >> 8));
        data.insert(data.end(), raw.begin() + std::ptrdiff_t(at), raw.begin() + std::ptrdiff_t(at + length));
        if (raw.empty()) break;
    }
    // Adler-32 over the raw rows, not the blocks; zlib wants it high byte first, unlike the block
    // lengths.
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    Put_BE32(data, (b << 16) | a);
    Chunk(file, "IDAT", data);
    Chunk(file, "IEND", {});
    return true;
}
