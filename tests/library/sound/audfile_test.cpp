/*
 * Checks the sound file decoders against an independent reference and against files made by
 * Write_Aud. A compressed file is a header and then chunks, each with its packed size, output size
 * and id; Decode_Sample_Data walks them and undoes the delta or IMA packing. Write makes a file,
 * Decode_All decodes it fill by fill, and Reference_Decode works out the IMA answer one code at a
 * time for comparison. The IMA predictor and step index carry over from chunk to chunk, so chunks
 * must be decoded in order.
 */
#include "library/sound/audfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tools/aud_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Plain IMA ADPCM as the format defines it, one nibble at a time, for checking the library's decoders.
struct Reference {
    // Entry 0 is the left or only channel, entry 1 the right. Both last for a whole file.
    int32_t Predictor[2] = {0, 0};
    int32_t Index[2] = {0, 0};

    int32_t Step(int side, uint32_t code)
    {
        static const int steps[89] = {
            7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
            31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
            130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
            544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
            2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
            9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
        static const int changes[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
        const int step = steps[Index[side]];
        // Each part of the step is shifted on its own and loses its own remainder. With step 7 and
        // code 7 the difference is 0 + 7 + 3 + 1 = 11, where 7 * 15 / 8 would give 13.
        int difference = step >> 3;
        if (code & 4) difference += step;
        if (code & 2) difference += step >> 1;
        if (code & 1) difference += step >> 2;
        if (code & 8) difference = -difference;
        Predictor[side] = std::clamp(Predictor[side] + difference, -32768, 32767);
        Index[side] = std::clamp(Index[side] + changes[code & 7], 0, 88);
        return Predictor[side];
    }
};

uint16_t Get16(const uint8_t* at)
{
    return uint16_t(at[0] | (at[1] << 8));
}

// Decodes a whole IMA file chunk by chunk with the reference, as 16-bit samples.
std::vector<int32_t> Reference_Decode(const Bytes& file)
{
    const AudHeader header = Read_Aud_Header(file.data());
    const bool stereo = header.Flags & AUD_FLAG_STEREO;
    const bool sixteen = header.Flags & AUD_FLAG_16BIT;
    // One state serves the whole file, since a chunk carries no starting values of its own.
    Reference ref;
    std::vector<int32_t> out;
    size_t at = AUD_HEADER_SIZE;
    // Each chunk starts with eight bytes: packed size, output size and a four-byte id, which is
    // not checked here. Input comes from Write, so the sizes are taken as they stand.
    while (at + 8 <= file.size()) {
        const int packed = Get16(&file[at]);
        const int output = Get16(&file[at + 2]);
        const uint8_t* data = &file[at + 8];
        at += 8 + size_t(packed);
        // Equal sizes mark a chunk stored as plain samples. IMA data cannot look like that, as one
        // byte of it makes at least two bytes of output.
        if (packed == output) {
            for (int i = 0; i < output / (sixteen ? 2 : 1); ++i) {
                // Eight-bit samples are unsigned around 128; both widths are brought to the 16-bit
                // scale, so 129 becomes 256.
                out.push_back(sixteen ? int16_t(Get16(data + i * 2)) : (data[i] - 128) * 256);
            }
            continue;
        }
        const int samples = output / (sixteen ? 2 : 1);
        if (!stereo) {
            // Two codes share a byte, the low four bits first.
            for (int i = 0; i < samples; ++i) out.push_back(ref.Step(0, (data[i / 2] >> ((i & 1) * 4)) & 15));
        } else {
            const int frames = samples / 2;
            std::vector<int32_t> sides[2];
            for (int side = 0; side < 2; ++side) {
                for (int f = 0; f < frames; ++f) {
                    // Left and right bytes alternate, and each holds two codes of one side. Frame
                    // 3 of the right side is in byte (3 / 2) * 2 + 1 = 3, high half.
                    sides[side].push_back(ref.Step(side, (data[(f / 2) * 2 + side] >> ((f & 1) * 4)) & 15));
                }
            }
            // The sides were decoded one after the other; the output wants them in turn, left
            // first.
            for (int f = 0; f < frames; ++f) {
                out.push_back(sides[0][f]);
                out.push_back(sides[1][f]);
            }
        }
    }
    return out;
}

// Decodes as the sound system does, 8,192 bytes a fill, from one piece or split into two.
Bytes Decode_All(const Bytes& file, size_t split = 0, int32_t fill = 8192)
{
    const AudHeader header = Read_Aud_Header(file.data());
    IMAState ima;
    ima.Channels = (header.Flags & AUD_FLAG_STEREO) ? 2 : 1;
    ima.Bits = (header.Flags & AUD_FLAG_16BIT) ? 16 : 8;
    Init_IMA_State(ima);
    // Each piece in a block of its own, so the sanitizer sees any read past one.
    const size_t data = file.size() - AUD_HEADER_SIZE;
    // A split past the end becomes the end, leaving the second piece empty.
    split = std::min(split, data);
    std::unique_ptr<uint8_t[]> one(new uint8_t[std::max<size_t>(split ? split : data, 1)]);
    std::unique_ptr<uint8_t[]> two(new uint8_t[std::max<size_t>(data - split, 1)]);
    std::memcpy(one.get(), &file[AUD_HEADER_SIZE], split ? split : data);
    if (split) std::memcpy(two.get(), &file[AUD_HEADER_SIZE + split], data - split);
    const uint8_t* current = one.get();
    int32_t left = int32_t(split ? split : data);
    const uint8_t* next = split ? two.get() : nullptr;
    int32_t next_bytes = split ? int32_t(data - split) : 0;
    std::vector<uint8_t> scratch(AUD_SCRATCH_SIZE);
    Bytes out;
    std::vector<uint8_t> piece(static_cast<size_t>(fill));
    for (;;) {
        // The call moves its place in the data on through the variables passed in, so they are not
        // touched between fills.
        const int32_t made = Decode_Sample_Data(ima, current, left, next, next_bytes, piece.data(), fill,
                                                header.Compression, scratch.data());
        out.insert(out.end(), piece.begin(), piece.begin() + made);
        // A short fill means the data has ended or cannot go on. When the output is an exact
        // multiple of the fill, one more call makes 0 bytes and ends the loop.
        if (made < fill) break;
    }
    return out;
}

std::vector<int32_t> As_Samples(const Bytes& pcm, bool sixteen)
{
    std::vector<int32_t> out;
    for (size_t i = 0; i < pcm.size(); i += sixteen ? 2 : 1) {
        out.push_back(sixteen ? int16_t(Get16(&pcm[i])) : (pcm[i] - 128) * 256);
    }
    return out;
}

Bytes Write(const AudPcm& pcm, AudCodec codec, std::vector<int32_t> raw_chunks = {})
{
    AudWriteOptions options;
    options.Codec = codec;
    // The list names the chunks, counted from 0, to store as plain samples.
    options.RawChunks = std::move(raw_chunks);
    Bytes file;
    std::string error;
    EXPECT_TRUE(Write_Aud(pcm, options, file, error)) << error;
    return file;
}

TEST(AudFiles, HeaderFieldsAreLittleEndian)
{
    AudHeader header;
    header.Rate = 22050;
    header.Size = 0x01020304;
    header.UncompSize = 0xA0B0C0D0;
    header.Flags = 3;
    header.Compression = 99;
    uint8_t bytes[12];
    Write_Aud_Header(header, bytes);
    // 22050 is 0x5622, so its low byte 0x22 comes first.
    const uint8_t expected[12] = {0x22, 0x56, 4, 3, 2, 1, 0xD0, 0xC0, 0xB0, 0xA0, 3, 99};
    EXPECT_EQ(0, std::memcmp(bytes, expected, 12));
    AudHeader back = Read_Aud_Header(bytes);
    EXPECT_EQ(back.Rate, 22050);
    EXPECT_EQ(back.Size, 0x01020304u);
    EXPECT_EQ(back.UncompSize, 0xA0B0C0D0u);
}

TEST(AudFiles, EveryKindDecodesToTheWritersPcm)
{
    struct Case {
        const char* Name;
        AudPcm Pcm;
        AudCodec Codec;
        // With -2 the result is checked against the reference but not against the source. A
        // positive value is the largest allowed distance on the 16-bit scale.
        int32_t Tolerance;  // -1: exact
    };
    const Case cases[] = {
        {"raw 16 mono tone", Make_Tone(22050, true, false, 440, 700, 12000), AudCodec::Raw, -1},
        {"raw 8 stereo noise", Make_Noise(11025, false, true, 500, 20000, 7), AudCodec::Raw, -1},
        {"delta 8 mono tone", Make_Tone(22050, false, false, 300, 900, 9000), AudCodec::Delta, -1},
        {"delta 8 mono noise", Make_Noise(22050, false, false, 300, 30000, 3), AudCodec::Delta, -1},
        {"delta 8 mono silence", Make_Silence(22050, false, false, 800), AudCodec::Delta, -1},
        {"delta 8 stereo tone", Make_Tone(22050, false, true, 150, 400, 4000), AudCodec::Delta, -1},
        {"ima 16 mono tone", Make_Tone(22050, true, false, 440, 1100, 12000), AudCodec::Ima, 700},
        {"ima 16 mono silence", Make_Silence(22050, true, false, 300), AudCodec::Ima, 8},
        {"ima 16 stereo tone", Make_Tone(22050, true, true, 330, 800, 9000), AudCodec::Ima, 700},
        {"ima 8 mono tone", Make_Tone(22050, false, false, 440, 600, 12000), AudCodec::Ima, 900},
        {"ima 8 stereo tone", Make_Tone(11025, false, true, 200, 900, 12000), AudCodec::Ima, 900},
        {"ima 16 mono noise", Make_Noise(22050, true, false, 300, 20000, 9), AudCodec::Ima, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Bytes file = Write(c.Pcm, c.Codec);
        const AudHeader header = Read_Aud_Header(file.data());
        EXPECT_EQ(header.UncompSize, c.Pcm.Bytes.size());
        EXPECT_EQ(header.Size, file.size() - AUD_HEADER_SIZE);
        EXPECT_EQ(header.Rate, c.Pcm.Rate);
        const Bytes decoded = Decode_All(file);
        // Across two pieces, split inside a chunk header and inside chunk data.
        EXPECT_EQ(Decode_All(file, 5), decoded);
        EXPECT_EQ(Decode_All(file, 1234), decoded);
        ASSERT_EQ(decoded.size(), c.Pcm.Bytes.size());
        if (c.Tolerance == -1) {
            EXPECT_EQ(decoded, c.Pcm.Bytes);
            continue;
        }
        const std::vector<int32_t> got = As_Samples(decoded, c.Pcm.Sixteen);
        const std::vector<int32_t> source = As_Samples(c.Pcm.Bytes, c.Pcm.Sixteen);
        std::vector<int32_t> reference = Reference_Decode(file);
        if (!c.Pcm.Sixteen) {
            // Eight-bit output keeps only the predictor's high byte, so the reference loses its
            // low byte too: 300 becomes 1 * 256 = 256.
            for (int32_t& sample : reference) sample = (int32_t(uint8_t((sample >> 8) ^ 0x80)) - 128) * 256;
        }
        // The decoder has to agree with the reference to the last bit; the tolerance below allows
        // only for what IMA itself loses.
        ASSERT_EQ(got, reference);
        if (c.Tolerance < 0) continue;               // noise is past what IMA follows
        for (size_t i = 200; i < got.size(); ++i) {  // once the step has grown to the signal
            ASSERT_LE(std::abs(got[i] - source[i]), c.Tolerance) << i;
        }
    }
}

TEST(AudFiles, ARawChunkLeavesTheImaStateAlone)
{
    const AudPcm pcm = Make_Tone(22050, true, false, 500, 400, 10000);
    // Chunk 1 is stored plain. Chunk 0 packs 2048 bytes of output, 1024 samples, into 512 bytes,
    // so the next chunk's header is 8 + 512 bytes after the file header.
    const Bytes file = Write(pcm, AudCodec::Ima, {1});
    ASSERT_EQ(Get16(&file[AUD_HEADER_SIZE + 8 + 512]), 2048);  // the second chunk is stored
    ASSERT_EQ(Get16(&file[AUD_HEADER_SIZE + 8 + 512 + 2]), 2048);
    const Bytes decoded = Decode_All(file);
    ASSERT_EQ(decoded.size(), pcm.Bytes.size());
    EXPECT_TRUE(std::equal(decoded.begin() + 2048, decoded.begin() + 4096, pcm.Bytes.begin() + 2048));
    EXPECT_EQ(As_Samples(decoded, true), Reference_Decode(file));
    // Both sides resume from the predictor before the raw chunk and catch the tone up again.
    const std::vector<int32_t> got = As_Samples(decoded, true);
    const std::vector<int32_t> source = As_Samples(pcm.Bytes, true);
    // The third chunk starts at sample 2048. Its first 252 samples are skipped while the predictor
    // finds the tone again.
    for (size_t i = 2300; i < 3072; ++i) ASSERT_LE(std::abs(got[i] - source[i]), 700) << i;
}

TEST(AudFiles, TheFastPathMatchesTheGeneralDecoder)
{
    const AudPcm noise = Make_Noise(22050, false, false, 60, 32767, 11);  // bytes of every nibble value
    // The offsets start the source at four different alignments. The odd sample counts end halfway
    // through a byte, and 15, 16 and 17 lie around a multiple of 16.
    for (int offset = 0; offset < 4; ++offset) {
        for (int32_t samples : {1, 15, 16, 17, 255, 1024}) {
            SCOPED_TRACE(std::to_string(offset) + " " + std::to_string(samples));
            std::vector<uint8_t> source(offset + 600);
            std::copy(noise.Bytes.begin(), noise.Bytes.begin() + long(source.size()), source.begin());
            IMAState general, fast;
            general.Bits = fast.Bits = 16;
            Init_IMA_State(general);
            Init_IMA_State(fast);
            general.Left.Predictor = fast.Left.Predictor = -1200;
            general.Left.StepIndex = fast.Left.StepIndex = 40;
            // The state keeps the step beside its index, so the two are set together.
            general.Left.Step = fast.Left.Step = IMAStepTable[40];
            // Both outputs start as 0xEE and are compared in full, so a write past the samples
            // asked for by one decoder shows as a difference.
            std::vector<uint8_t> a(2048, 0xEE), b(2048, 0xEE);
            general.Source = fast.Source = source.data() + offset;
            general.Destination = a.data();
            fast.Destination = b.data();
            EXPECT_EQ(Decode_IMA_Chunk(general, samples * 2, 600), samples * 2);
            EXPECT_EQ(Decode_IMA_Chunk_16_Mono(fast, samples * 2, 600), samples * 2);
            EXPECT_EQ(a, b);
            // The states must match as well, so that the next chunk can be decoded by either
            // function.
            EXPECT_EQ(general.Left.Predictor, fast.Left.Predictor);
            EXPECT_EQ(general.Left.StepIndex, fast.Left.StepIndex);
            EXPECT_EQ(general.Left.Step, fast.Left.Step);
            EXPECT_EQ(general.Left.Code, fast.Left.Code);
            EXPECT_EQ(general.Left.Difference, fast.Left.Difference);
            EXPECT_EQ(general.Left.CurrentByte, fast.Left.CurrentByte);
            EXPECT_EQ(general.Left.NibbleCounter, fast.Left.NibbleCounter);
        }
    }
}

TEST(AudFiles, ImaMakesNoMoreSamplesThanItsBytesHold)
{
    auto source = std::make_unique<uint8_t[]>(10);  // exact, so a read past it is seen
    std::memset(source.get(), 0x77, 10);
    std::vector<uint8_t> out(400, 0);
    struct Case {
        uint16_t Bits, Channels;
        int32_t Output, Bytes;
        int32_t Made;
    };
    // Ten bytes hold 20 codes: 40 bytes of 16-bit output, 20 of 8-bit. Stereo needs a byte for
    // each side, so with 9 bytes the last is left over and 8 bytes make 16 samples. The final case
    // is limited by the output asked for instead.
    for (Case c : {Case{16, 1, 400, 10, 40}, Case{8, 1, 400, 10, 20}, Case{16, 2, 400, 10, 40}, Case{8, 2, 400, 9, 16},
                   Case{16, 1, 6, 10, 6}}) {
        IMAState state;
        state.Bits = c.Bits;
        state.Channels = c.Channels;
        Init_IMA_State(state);
        state.Source = source.get();
        state.Destination = out.data();
        EXPECT_EQ(Decode_IMA_Chunk(state, c.Output, c.Bytes), c.Made) << c.Bits << " " << c.Channels;
    }
    // Eight-bit output is the predictor's high byte with its top bit turned over.
    IMAState state;
    state.Bits = 8;
    Init_IMA_State(state);
    const uint8_t zero = 0x80;  // codes 0 then 8: no change, from 0 and from -32768
    state.Source = &zero;
    state.Destination = out.data();
    Decode_IMA_Chunk(state, 1, 1);
    EXPECT_EQ(out[0], 128);
    // Code 8 subtracts 7 >> 3 = 0 at the lowest step. The high byte of -32768 is 0x80, which with
    // its top bit turned over is 0.
    state.Left.Predictor = -32768;
    Decode_IMA_Chunk(state, 1, 1);
    EXPECT_EQ(out[0], 0);
}

TEST(AudFiles, DeltaControlBytes)
{
    struct Case {
        const char* Name;
        Bytes Source;
        Bytes Expected;
    };
    // The top two bits of a control byte choose the kind and the low six give the count less one,
    // so 0xC4 repeats the last sample 4 + 1 times. Kind 0x80 with bit 0x20 set is instead a signed
    // five-bit delta: 0xBF is -1. Samples start from 128. In the two-bit case 00011011 is read as
    // 3, 2, 1, 0, which stand for +1, 0, -1 and -2.
    const Case cases[] = {
        {"run of five", {0xC4}, {128, 128, 128, 128, 128}},
        {"one signed delta", {0xBF}, {127}},
        {"a delta wraps", {0x80, 0x00, 0xBF}, {0, 255}},
        {"four-bit deltas saturate", {0x80, 250, 0x40, 0xFF}, {250, 255, 255}},
        {"two-bit deltas, low bits first", {0x00, 0b00011011}, {129, 129, 128, 126}},
        {"raw bytes", {0x82, 1, 2, 3}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        Bytes out(c.Expected.size() + 4, 0xEE);
        int32_t made = -1;
        const int32_t used = Decode_Delta_Chunk(c.Source.data(), int32_t(c.Source.size()), out.data(),
                                                int32_t(c.Expected.size()), &made);
        EXPECT_EQ(used, int32_t(c.Source.size())) << c.Name;
        EXPECT_EQ(made, int32_t(c.Expected.size())) << c.Name;
        EXPECT_TRUE(std::equal(c.Expected.begin(), c.Expected.end(), out.begin())) << c.Name;
        EXPECT_EQ(out[c.Expected.size()], 0xEE) << c.Name;  // never past the output asked for
    }
    // A run longer than the output is cut there; so is a packed run.
    Bytes out(8, 0xEE);
    int32_t made = 0;
    const uint8_t run = 0xFF;
    Decode_Delta_Chunk(&run, 1, out.data(), 3, &made);
    EXPECT_EQ(made, 3);
    EXPECT_EQ(out[3], 0xEE);
    // A control byte that promises more data than the chunk holds stops at the chunk's end.
    auto cut = std::make_unique<uint8_t[]>(3);
    cut[0] = 0x3F;  // 64 bytes of two-bit deltas
    cut[1] = cut[2] = 0xAA;
    std::vector<uint8_t> wide(512, 0xEE);
    EXPECT_EQ(Decode_Delta_Chunk(cut.get(), 3, wide.data(), 512, &made), 3);
    // Two data bytes of four deltas each make 8 samples, out of the 256 promised.
    EXPECT_EQ(made, 8);
    EXPECT_EQ(Decode_Delta_Chunk(nullptr, 3, wide.data(), 512), 0);
    EXPECT_EQ(Decode_Delta_Chunk(cut.get(), 3, wide.data(), 0), 0);
}

// A little file by hand: chunks of the given sizes and ids.
Bytes Chunked(uint8_t compression, const std::vector<std::pair<Bytes, int32_t>>& chunks, uint32_t id = AUD_CHUNK_ID)
{
    // Room for the header is kept first and filled in last, when the size of the data is known.
    Bytes file(AUD_HEADER_SIZE, 0);
    for (const auto& [data, output] : chunks) {
        const uint8_t head[8] = {
            uint8_t(data.size()), uint8_t(data.size() >> 8), uint8_t(output),   uint8_t(output >> 8),
            uint8_t(id),          uint8_t(id >> 8),          uint8_t(id >> 16), uint8_t(id >> 24)};
        file.insert(file.end(), head, head + 8);
        file.insert(file.end(), data.begin(), data.end());
    }
    AudHeader header;
    header.Rate = 22050;
    header.Size = uint32_t(file.size() - AUD_HEADER_SIZE);
    header.Compression = compression;
    Write_Aud_Header(header, file.data());
    return file;
}

TEST(AudFiles, DamagedDataEndsEarlyAndCleanly)
{
    // Raw: 10,000 bytes give a full fill and then 1,808.
    Bytes raw(AUD_HEADER_SIZE + 10000, 0x42);
    AudHeader header;
    header.Size = 10000;
    Write_Aud_Header(header, raw.data());
    EXPECT_EQ(Decode_All(raw).size(), 10000u);

    // With a fill of 100, two such chunks do not fit (64 + 64 = 128), and a chunk is not divided
    // between fills.
    const Bytes run = {0xC0 | 63};  // 64 samples from one byte
    EXPECT_EQ(Decode_All(Chunked(AUD_DELTA, {{run, 64}, {run, 64}})).size(), 128u);
    EXPECT_EQ(Decode_All(Chunked(AUD_DELTA, {{run, 64}}, 0x0000BEEF)).size(), 0u);  // wrong id
    // A chunk that would overrun the fill ends the sample there.
    EXPECT_EQ(Decode_All(Chunked(AUD_DELTA, {{run, 64}, {run, 64}}), 0, 100).size(), 64u);
    // A chunk too large for the scratch buffer ends it too.
    EXPECT_EQ(Decode_All(Chunked(AUD_DELTA, {{run, 64}, {Bytes(AUD_SCRATCH_SIZE + 1, 0xC0), 4000}})).size(), 64u);

    // Every cut of a real file decodes a prefix of it without reading past the data.
    const Bytes ima = Write(Make_Tone(22050, true, false, 440, 200, 8000), AudCodec::Ima);
    const Bytes delta = Write(Make_Tone(22050, false, false, 440, 200, 8000), AudCodec::Delta);
    const Bytes whole_ima = Decode_All(ima);
    const Bytes whole_delta = Decode_All(delta);
    // Steps of 37 and 29 bytes make the cuts fall at varied places in the file. A cut chunk gives
    // the samples its bytes hold, so the result is still a prefix.
    for (size_t cut = AUD_HEADER_SIZE; cut < ima.size(); cut += 37) {
        const Bytes part = Decode_All(Bytes(ima.begin(), ima.begin() + long(cut)));
        ASSERT_LE(part.size(), whole_ima.size());
        ASSERT_TRUE(std::equal(part.begin(), part.end(), whole_ima.begin())) << cut;
    }
    for (size_t cut = AUD_HEADER_SIZE; cut < delta.size(); cut += 29) {
        const Bytes part = Decode_All(Bytes(delta.begin(), delta.begin() + long(cut)));
        ASSERT_TRUE(std::equal(part.begin(), part.end(), whole_delta.begin())) << cut;
    }
    // A chunk whose data runs short of its output is kept as far as it goes.
    Bytes short_chunk = Chunked(AUD_IMA, {{Bytes(10, 0x11), 2048}});
    EXPECT_EQ(Decode_All(short_chunk).size(), 20u);  // 8-bit mono: two samples a byte
}

TEST(AudWriter, RefusesWhatTheFormatCannotHold)
{
    std::vector<uint8_t> file;
    std::string error;
    AudPcm odd = Make_Tone(22050, true, false, 440, 10, 100);
    // One stray byte is half of a 16-bit sample.
    odd.Bytes.push_back(0);
    EXPECT_FALSE(Write_Aud(odd, AudWriteOptions(), file, error));
    AudWriteOptions delta;
    delta.Codec = AudCodec::Delta;
    // Delta coding takes 8-bit samples, so 16-bit input is refused.
    EXPECT_FALSE(Write_Aud(Make_Tone(22050, true, false, 440, 10, 100), delta, file, error));
    AudWriteOptions big;
    big.ChunkOutput = 16384;
    EXPECT_FALSE(Write_Aud(Make_Tone(22050, true, false, 440, 10, 100), big, file, error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
