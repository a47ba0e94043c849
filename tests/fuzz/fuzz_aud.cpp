// AUD sample data of every codec, fed through two pieces as the sound
// system does: never a read past either piece or a write past the fill, and
// the 16-bit mono fast path agrees with the general decoder.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "library/sound/audfile.h"

namespace {

std::vector<uint8_t> Decode(const uint8_t* data, size_t size, size_t split, uint8_t compression, uint16_t bits,
                            uint16_t channels, int32_t fill)
{
    // Each piece in a block of its own, so the sanitizer sees a read past one.
    std::unique_ptr<uint8_t[]> one(new uint8_t[split ? split : 1]);
    std::unique_ptr<uint8_t[]> two(new uint8_t[size - split ? size - split : 1]);
    if (split) std::memcpy(one.get(), data, split);
    if (size - split) std::memcpy(two.get(), data + split, size - split);
    IMAState ima;
    ima.Bits = bits;
    ima.Channels = channels;
    Init_IMA_State(ima);
    const uint8_t* current = one.get();
    int32_t left = int32_t(split);
    const uint8_t* next = two.get();
    int32_t next_bytes = int32_t(size - split);
    std::vector<uint8_t> scratch(AUD_SCRATCH_SIZE), out;
    std::unique_ptr<uint8_t[]> piece(new uint8_t[size_t(fill)]);
    for (int round = 0; round < 64; ++round) {
        const int32_t made =
            Decode_Sample_Data(ima, current, left, next, next_bytes, piece.get(), fill, compression, scratch.data());
        if (made < 0 || made > fill) std::abort();
        out.insert(out.end(), piece.get(), piece.get() + made);
        if (made < fill) break;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3 || size > 200000) return 0;
    const uint8_t mode = data[0];
    const size_t split = size_t(data[1]) * (size - 2) / 255;
    const uint8_t compressions[3] = {0, AUD_DELTA, AUD_IMA};
    const uint8_t compression = compressions[mode % 3];
    const uint16_t bits = (mode & 4) ? 16 : 8;
    const uint16_t channels = (mode & 8) ? 2 : 1;
    const int32_t fill = (mode & 16) ? 8192 : 1 + data[2] * 16;
    data += 3;
    size -= 3;
    Decode(data, size, std::min(split, size), compression, bits, channels, fill);

    // Raw IMA nibbles straight into both 16-bit mono decoders.
    const int32_t output = int32_t(size) * 4;
    std::vector<uint8_t> a(size_t(output) + 1, 0), b(size_t(output) + 1, 0);
    IMAState general, fast;
    general.Bits = fast.Bits = 16;
    Init_IMA_State(general);
    Init_IMA_State(fast);
    general.Source = fast.Source = data;
    general.Destination = a.data();
    fast.Destination = b.data();
    if (Decode_IMA_Chunk(general, output, int32_t(size)) != Decode_IMA_Chunk_16_Mono(fast, output, int32_t(size))) {
        std::abort();
    }
    if (a != b || general.Left.Predictor != fast.Left.Predictor || general.Left.StepIndex != fast.Left.StepIndex) {
        std::abort();
    }
    return 0;
}
