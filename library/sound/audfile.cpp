/*
 * Turns AUD data into PCM and converts the file header to and from its 12 bytes.
 * Decode_Sample_Data is the top of the path: it draws bytes from a two-piece source through
 * Feed_Sample_Bytes, gathers each packed chunk in the scratch buffer and hands it to the delta or
 * the IMA decoder, while raw data goes straight to the destination. IMA chunks depend on the ones
 * before them, because predictor and step index live in the caller's IMAState, so they must be
 * decoded in order after Init_IMA_State. Each delta chunk starts afresh from 128.
 */
#include "library/sound/audfile.h"

#include <algorithm>
#include <array>
#include <cstring>

const uint16_t IMAStepTable[89] = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
const int8_t IMAIndexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};
const int8_t DeltaTable2[4] = {-2, -1, 0, 1};
const int8_t DeltaTable4[16] = {-9, -8, -6, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 8};

namespace {

uint32_t Get32(const uint8_t* at)
{
    return uint32_t(at[0]) | (uint32_t(at[1]) << 8) | (uint32_t(at[2]) << 16) | (uint32_t(at[3]) << 24);
}

// Lowest byte first whatever the machine's own order: 0x0000DEAF is stored as AF DE 00 00.
void Put32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (8 * i));
}

// One entry for each pair of step index and 4-bit code, at index * 16 + code. Difference is the
// signed change of the predictor, Next the step index for the following sample.
struct FastTables {
    std::array<int32_t, 89 * 16> Difference;
    std::array<uint8_t, 89 * 16> Next;
};

FastTables Make_Fast_Tables()
{
    FastTables tables{};
    for (int index = 0; index < 89; ++index) {
        for (uint32_t code = 0; code < 16; ++code) {
            uint32_t step = IMAStepTable[index];
            // The shifts are added one by one because each drops its own fraction. With step 7 and
            // code 7 the sum is 0 + 7 + 3 + 1 = 11, and code 15 gives -11.
            int32_t difference = int32_t(step >> 3);
            if (code & 4) difference += int32_t(step);
            if (code & 2) difference += int32_t(step >> 1);
            if (code & 1) difference += int32_t(step >> 2);
            tables.Difference[index * 16 + code] = (code & 8) ? -difference : difference;
            // The index is held to 0 - 88, the rows of the step table, so a decoder can use Next
            // without a range test. From index 0, code 7 leads to 8 and code 0 stays at 0.
            int32_t next = index + IMAIndexTable[code];
            tables.Next[index * 16 + code] = uint8_t(next < 0 ? 0 : (next > 88 ? 88 : next));
        }
    }
    return tables;
}

// Built once at start-up from the tables above, which are constant-initialised before it.
const FastTables Fast = Make_Fast_Tables();

// Decodes count samples of one channel, table-driven: its bytes lie Stride
// apart, two samples a byte low nibble first, and each sample is written Gap
// bytes after the last. The channel's state is left as the plain decoder's.
template <bool Sixteen, int Stride, int Gap>
void Fast_Channel(IMAChannelState& channel, const uint8_t* from, uint8_t* to, int32_t count)
{
    // The state is worked on in locals and written back after the last sample.
    int32_t predictor = channel.Predictor;
    uint32_t index = channel.StepIndex;
    uint32_t code = channel.Code;
    int32_t difference = channel.Difference;
    auto one = [&](uint32_t nibble) {
        const uint32_t at = index * 16 + nibble;
        code = nibble;
        difference = Fast.Difference[at];
        // Clamping comes before the store and the carry-over, so an overshoot does not reach the
        // next sample: 32760 + 11 becomes 32767.
        predictor = std::clamp(predictor + difference, -32768, 32767);
        index = Fast.Next[at];
        if constexpr (Sixteen) {
            to[0] = uint8_t(predictor);
            to[1] = uint8_t(predictor >> 8);
        } else {
            // The top byte with its sign bit flipped gives unsigned samples: predictor 0 becomes
            // 0x80, -32768 becomes 0 and 32767 becomes 0xFF.
            to[0] = uint8_t((predictor >> 8) ^ 0x80);
        }
        to += Gap;
    };
    int32_t pairs = count / 2;
    // Four source bytes, eight samples, to a turn; the loop below takes the up to three whole
    // bytes left over.
    for (; pairs >= 4; pairs -= 4) {
        for (int i = 0; i < 4; ++i) {
            const uint32_t byte = from[i * Stride];
            one(byte & 0x0F);
            one(byte >> 4);
        }
        from += 4 * Stride;
    }
    for (; pairs > 0; --pairs) {
        const uint32_t byte = *from;
        from += Stride;
        one(byte & 0x0F);
        one(byte >> 4);
    }
    // An odd count ends on the low nibble of one more byte. Its high nibble is dropped, as the
    // next call starts on a fresh byte.
    if (count & 1) {
        channel.CurrentByte = *from;
        one(channel.CurrentByte & 0x0Fu);
    } else if (count > 0) {
        // The pointer already stands behind the last byte used, so that byte is one Stride back. A
        // count of 0 has no such byte and leaves CurrentByte alone.
        channel.CurrentByte = from[-Stride];
    }
    channel.Predictor = predictor;
    channel.StepIndex = uint16_t(index);
    channel.Step = IMAStepTable[index];
    channel.Code = uint16_t(code);
    channel.Difference = difference;
    channel.NibbleCounter = uint32_t(count);
}

}  // namespace

AudHeader Read_Aud_Header(const void* bytes)
{
    const auto* at = static_cast<const uint8_t*>(bytes);
    AudHeader header;
    header.Rate = uint16_t(at[0] | (at[1] << 8));
    header.Size = Get32(at + 2);
    header.UncompSize = Get32(at + 6);
    header.Flags = at[10];
    header.Compression = at[11];
    return header;
}

void Write_Aud_Header(const AudHeader& header, void* bytes)
{
    auto* at = static_cast<uint8_t*>(bytes);
    at[0] = uint8_t(header.Rate);
    at[1] = uint8_t(header.Rate >> 8);
    Put32(at + 2, header.Size);
    Put32(at + 6, header.UncompSize);
    at[10] = header.Flags;
    at[11] = header.Compression;
}

// Source, Destination, Bits and Channels are left as they are, so a caller may set them before
// this call. Code and Difference are not cleared either: the decoder overwrites both with its
// first sample and does not compute from their old values.
void Init_IMA_State(IMAState& state)
{
    for (IMAChannelState* channel : {&state.Left, &state.Right}) {
        channel->StepIndex = 0;
        channel->Step = IMAStepTable[0];
        channel->Predictor = 0;
        channel->NibbleCounter = 0;
    }
}

int32_t Decode_IMA_Chunk(IMAState& state, int32_t output_bytes, int32_t source_bytes)
{
    if (output_bytes <= 0 || source_bytes <= 0 || !state.Source || !state.Destination) return 0;
    // Any width other than 16 is decoded as 8-bit.
    const bool sixteen = state.Bits == 16;
    const int32_t width = sixteen ? 2 : 1;
    int32_t samples = output_bytes / width;
    if (state.Channels == 2) {
        // Left nibbles in the even bytes, right in the odd, two samples a byte.
        int32_t frames = std::min(samples / 2, (source_bytes / 2) * 2);
        if (sixteen) {
            // The channels are decoded one after the other over the same chunk, each skipping the
            // other's bytes and output places. Six source bytes are three for each side, so six
            // frames, or 24 bytes of 16-bit output.
            Fast_Channel<true, 2, 4>(state.Left, state.Source, state.Destination, frames);
            Fast_Channel<true, 2, 4>(state.Right, state.Source + 1, state.Destination + 2, frames);
        } else {
            Fast_Channel<false, 2, 2>(state.Left, state.Source, state.Destination, frames);
            Fast_Channel<false, 2, 2>(state.Right, state.Source + 1, state.Destination + 1, frames);
        }
        return frames * 2 * width;
    }
    // The smaller of the room and the supply decides: 100 source bytes hold 200 samples, however
    // much output is asked for.
    samples = std::min(samples, source_bytes * 2);
    state.Right.NibbleCounter = 0;
    if (sixteen) {
        Fast_Channel<true, 1, 2>(state.Left, state.Source, state.Destination, samples);
    } else {
        Fast_Channel<false, 1, 1>(state.Left, state.Source, state.Destination, samples);
    }
    return samples * width;
}

// Bits and Channels are not looked at here; the caller picks this only for a 16-bit mono state.
int32_t Decode_IMA_Chunk_16_Mono(IMAState& state, int32_t output_bytes, int32_t source_bytes)
{
    if (output_bytes <= 0 || source_bytes <= 0 || !state.Source || !state.Destination) return 0;
    const int32_t samples = std::min(output_bytes / 2, source_bytes * 2);
    Fast_Channel<true, 1, 2>(state.Left, state.Source, state.Destination, samples);
    state.Right.NibbleCounter = 0;
    return samples * 2;
}

// The top two bits of a control byte choose the mode. The low six are a count, with count + 1
// units following, or in one mode a small delta. Both ends are tested inside the loops as well, so
// a run cut short by either buffer simply stops.
int32_t Decode_Delta_Chunk(const void* source, int32_t source_bytes, void* destination, int32_t output_bytes,
                           int32_t* made)
{
    if (made) *made = 0;
    if (!source || !destination || source_bytes <= 0 || output_bytes <= 0) return 0;
    const auto* from = static_cast<const uint8_t*>(source);
    auto* to = static_cast<uint8_t*>(destination);
    int32_t in = 0, out = 0;
    // The current sample, carried from one control byte to the next in every mode.
    int32_t v = 128;
    while (out < output_bytes && in < source_bytes) {
        const uint8_t control = from[in++];
        const int32_t count = control & 0x3F;
        switch (control >> 6) {
            case 0:  // four 2-bit deltas a byte
                for (int32_t n = 0; n <= count && in < source_bytes && out < output_bytes; ++n) {
                    const uint8_t codes = from[in++];
                    for (int shift = 0; shift < 8 && out < output_bytes; shift += 2) {
                        // The lowest bits come first, and the sum is clamped: codes 0xE4 from 128
                        // give 126, 125, 125, 126.
                        v = std::clamp(v + DeltaTable2[(codes >> shift) & 3], 0, 255);
                        to[out++] = uint8_t(v);
                    }
                }
                break;
            case 1:  // two 4-bit deltas a byte
                for (int32_t n = 0; n <= count && in < source_bytes && out < output_bytes; ++n) {
                    const uint8_t codes = from[in++];
                    for (int shift = 0; shift < 8 && out < output_bytes; shift += 4) {
                        v = std::clamp(v + DeltaTable4[(codes >> shift) & 15], 0, 255);
                        to[out++] = uint8_t(v);
                    }
                }
                break;
            case 2:
                if (count & 0x20) {  // one signed 5-bit delta, wrapping
                    // Bit 0x10 is the sign, so the range is -16 to 15. Control 0xBF has count 0x3F
                    // and gives 31 - 32 = -1.
                    const int32_t delta = (count & 0x10) ? (count & 0x1F) - 32 : (count & 0x1F);
                    v = (v + delta) & 0xFF;
                    // Needs no room test of its own: the outer loop has just checked that one
                    // sample fits.
                    to[out++] = uint8_t(v);
                } else {  // raw samples
                    for (int32_t n = 0; n <= count && in < source_bytes && out < output_bytes; ++n) {
                        v = from[in++];
                        to[out++] = uint8_t(v);
                    }
                }
                break;
            default:  // a run of the current value
                // Takes no source bytes; control 0xFF repeats the sample 64 times.
                for (int32_t n = 0; n <= count && out < output_bytes; ++n) to[out++] = uint8_t(v);
                break;
        }
    }
    if (made) *made = out;
    return in;
}

// The pointers and counts belong to the caller and are moved along, so the next call goes on where
// this one stopped. Bytes handed out in a short answer are used up all the same.
int32_t Feed_Sample_Bytes(const uint8_t*& current, int32_t& left, const uint8_t*& next, int32_t& next_bytes,
                          void* destination, int32_t count)
{
    auto* to = static_cast<uint8_t*>(destination);
    int32_t copied = 0;
    while (count > 0) {
        if (left <= 0 || !current) {
            if (!next || next_bytes <= 0) break;
            current = next;
            left = next_bytes;
            // An empty next piece is the caller's sign that it may supply another.
            next = nullptr;
            next_bytes = 0;
        }
        const int32_t now = std::min(left, count);
        std::memcpy(to + copied, current, size_t(now));
        current += now;
        left -= now;
        copied += now;
        count -= now;
    }
    return copied;
}

int32_t Decode_Sample_Data(IMAState& ima, const uint8_t*& current, int32_t& left, const uint8_t*& next,
                           int32_t& next_bytes, void* destination, int32_t wanted, uint8_t compression,
                           uint8_t* scratch)
{
    if (!destination || wanted <= 0) return 0;
    // Raw data has no chunk headers and is copied as it lies.
    if (compression != AUD_DELTA && compression != AUD_IMA) {
        return Feed_Sample_Bytes(current, left, next, next_bytes, destination, wanted);
    }
    auto* to = static_cast<uint8_t*>(destination);
    int32_t produced = 0;
    while (wanted > 0) {
        uint8_t head[AUD_CHUNK_HEADER_SIZE];
        // The sizes are read before the id, so a chunk refused for its output size has already
        // cost the source four bytes.
        if (Feed_Sample_Bytes(current, left, next, next_bytes, head, 2) < 2) break;
        if (Feed_Sample_Bytes(current, left, next, next_bytes, head + 2, 2) < 2) break;
        const int32_t packed = head[0] | (head[1] << 8);
        const int32_t output = head[2] | (head[3] << 8);
        // A chunk that does not fit this fill ends the sample here.
        if (output > wanted) break;
        if (Feed_Sample_Bytes(current, left, next, next_bytes, head + 4, 4) < 4) break;
        if (Get32(head + 4) != AUD_CHUNK_ID) break;
        // A chunk with both sizes 0 also lands here. It adds nothing, but its eight header bytes
        // are used up, so the loop still moves on.
        if (packed == output) {
            // Raw PCM inside compressed data: the decoder state stays as it was.
            if (Feed_Sample_Bytes(current, left, next, next_bytes, to, output) < output) return produced;
        } else {
            if (!scratch || packed > AUD_SCRATCH_SIZE) break;
            // The codecs need the whole chunk in one piece, which the source may hold in two.
            if (Feed_Sample_Bytes(current, left, next, next_bytes, scratch, packed) < packed) break;
            int32_t made = 0;
            if (compression == AUD_DELTA) {
                Decode_Delta_Chunk(scratch, packed, to, output, &made);
            } else {
                ima.Source = scratch;
                ima.Destination = to;
                made = (ima.Bits == 16 && ima.Channels == 1) ? Decode_IMA_Chunk_16_Mono(ima, output, packed)
                                                             : Decode_IMA_Chunk(ima, output, packed);
            }
            if (made < output) {  // damaged: keep what was made and end
                produced += made;
                break;
            }
        }
        to += output;
        produced += output;
        wanted -= output;
    }
    return produced;
}
