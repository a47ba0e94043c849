// Writer of VQA movies. Pictures are coded exactly: every distinct block
// of a codebook group becomes a codebook entry and flat blocks are coded
// solid, so the frames kept with the movie are what the player draws.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum VqaSoundCodec : int32_t {
    VQA_SOUND_RAW = 0,  // SND0
    VQA_SOUND_IMA = 2,  // SND2
};

struct VqaSoundTrack {
    int32_t Rate = 22050;
    int32_t Channels = 1;
    int32_t Bits = 8;
    int32_t Codec = VQA_SOUND_RAW;
    std::vector<uint8_t> Samples;  // PCM: 8-bit unsigned or 16-bit signed little-endian
    int32_t PrimeFrames = 15;      // frames' worth of sound in frame 0's chunk, at most what the player's ring takes
};

struct VqaMovieSpec {
    int32_t Version = 2;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t BlockHeight = 2;  // 2 or 4; blocks are 4 wide
    int32_t FramesPerSecond = 15;
    int32_t CodebookParts = 8;
    std::vector<std::vector<uint8_t>> Frames;    // Width x Height each
    std::vector<std::vector<uint8_t>> Palettes;  // per frame: 768 bytes of 6-bit colour, or empty
    bool CompressCodebooks = true;
    bool CompressPalettes = true;
    bool CompressPointers = true;
    bool PartialCodebooks = true;  // CBF0 first, then each group's codebook in pieces; else whole codebooks
    bool FrameForms = false;       // each frame's pictures inside a VQFR / VQFK form
    bool HasSound = false;
    VqaSoundTrack Sound;
    bool HasAlternate = false;  // a second track in SNA chunks
    VqaSoundTrack Alternate;
};

struct VqaMovie {
    std::vector<uint8_t> File;
    std::vector<std::vector<uint8_t>> Frames;  // what each frame draws as
    std::vector<uint8_t> Track;                // the PCM the main track decodes to
    std::vector<uint8_t> AlternateTrack;
    std::vector<uint32_t> FrameOffsets;  // file offset of each frame's first chunk
    int32_t LargestCodebook = 0;
    int32_t PackedChunks = 0;  // chunks stored compressed
    int32_t RawChunks = 0;     // codebook, palette and pointer chunks stored raw
};

// False with a message when the frames cannot be coded (sizes, too many
// distinct blocks in one group, a track that does not fit).
bool Make_Vqa_Movie(const VqaMovieSpec& spec, VqaMovie& movie, std::string& error);

// The movie's colour-pair tables file (.VQP): a 32-bit count, then for each
// palette given, in order, the lower triangle of the table the library's
// builder makes of it (row r holds entries 0 to r).
std::vector<uint8_t> Make_Movie_Tables(const std::vector<std::vector<uint8_t>>& palettes);
// The .VQP of a movie: one table for each palette it installs.
std::vector<uint8_t> Make_Movie_Tables(const VqaMovieSpec& spec);

// kvdata vqa FRAMES OUT --size WxH [options]
int Vqa_Command(int argc, char** argv);
