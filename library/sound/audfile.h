// AUD sample files and their two codecs. A file is a 12-byte header and the
// data: raw PCM, or chunks of the 2/4-bit delta codec (8-bit output) or of
// IMA ADPCM. Decoding reads every source byte through the sound system's
// two-piece feeder, so a chunk may begin in one stream block and end in the next.
//
// Header, little-endian: rate (uint16), data size (uint32, bytes behind the
// header), output size (uint32, bytes of PCM), flags (bit 0 stereo, bit 1
// 16-bit), compression (1 delta, 99 IMA, anything else raw).
// Chunk: compressed size (uint16), output size (uint16), id 0x0000DEAF
// (uint32), then the compressed bytes; equal sizes mean raw PCM.
#pragma once

#include <cstdint>

enum : int32_t {
    AUD_HEADER_SIZE = 12,
    AUD_CHUNK_HEADER_SIZE = 8,
    AUD_SCRATCH_SIZE = 2098,  // the largest compressed chunk a fill decodes
};
enum : uint32_t { AUD_CHUNK_ID = 0x0000DEAF };
enum AudFlag : uint8_t { AUD_FLAG_STEREO = 1, AUD_FLAG_16BIT = 2 };
enum AudCompression : uint8_t { AUD_RAW = 0, AUD_DELTA = 1, AUD_IMA = 99 };

struct AudHeader {
    uint16_t Rate = 0;
    uint32_t Size = 0;  // data bytes behind the header
    uint32_t UncompSize = 0;
    uint8_t Flags = 0;
    uint8_t Compression = 0;
};

// Field by field from and to 12 bytes.
AudHeader Read_Aud_Header(const void* bytes);
void Write_Aud_Header(const AudHeader& header, void* bytes);

extern const uint16_t IMAStepTable[89];
extern const int8_t IMAIndexTable[16];
extern const int8_t DeltaTable2[4];
extern const int8_t DeltaTable4[16];

struct IMAChannelState {
    uint32_t NibbleCounter = 0;
    int32_t Predictor = 0;
    int32_t Difference = 0;
    uint16_t CurrentByte = 0;
    uint16_t Code = 0;
    uint16_t Step = 7;
    uint16_t StepIndex = 0;
};

// One sample's decoder; predictor, step and step index carry over from chunk to chunk.
struct IMAState {
    const uint8_t* Source = nullptr;
    uint8_t* Destination = nullptr;
    uint32_t InputSize = 0;
    uint32_t OutputSize = 0;  // informational
    IMAChannelState Left;
    IMAChannelState Right;
    uint16_t Bits = 16;
    uint16_t Channels = 1;
};

void Init_IMA_State(IMAState& state);

// One IMA chunk of any width and channel count from source_bytes at the
// state's source into output_bytes at its destination. Never makes more
// samples than the source holds (two a byte): answers the bytes made.
int32_t Decode_IMA_Chunk(IMAState& state, int32_t output_bytes, int32_t source_bytes);
// The same samples for 16-bit mono, table-driven, 16 to a loop step.
int32_t Decode_IMA_Chunk_16_Mono(IMAState& state, int32_t output_bytes, int32_t source_bytes);

// One delta chunk of source_bytes into at most output_bytes of 8-bit
// samples, starting from 128. Answers the source bytes consumed; made, when
// given, gets the samples written. 0 and no output for a null or empty argument.
int32_t Decode_Delta_Chunk(const void* source, int32_t source_bytes, void* destination, int32_t output_bytes,
                           int32_t* made = nullptr);

// The sound system's two-piece source: copies up to count bytes, moving on
// to the next piece when the current one is used up. Answers the bytes copied.
int32_t Feed_Sample_Bytes(const uint8_t*& current, int32_t& left, const uint8_t*& next, int32_t& next_bytes,
                          void* destination, int32_t count);

// Decodes up to wanted bytes of PCM from the pieces into destination,
// compressed chunks going through scratch (AUD_SCRATCH_SIZE bytes). Fewer
// than wanted means the data has ended or is damaged.
int32_t Decode_Sample_Data(IMAState& ima, const uint8_t*& current, int32_t& left, const uint8_t*& next,
                           int32_t& next_bytes, void* destination, int32_t wanted, uint8_t compression,
                           uint8_t* scratch);
