// Block decompression, XOR deltas and compressed pictures.
//
// Every routine here is handed the sizes of what it reads and writes; data
// that asks for more stops the work there, so a damaged file yields a short
// or partial image, never a write outside the buffers.
#pragma once

#include <cstdint>

// Runs the block commands until the end command, the end of the source or a
// full destination; answers the bytes written. A copy from outside the part
// of the destination written so far ends decoding where it stands.
int32_t Decompress_Block(const void* source, int32_t source_size, void* destination, int32_t destination_size);

// XORs a delta into a contiguous target.
void Merge_Xor_Delta(void* target, int32_t target_size, const void* delta, int32_t delta_size);

// XORs (or, with store set, stores) a delta into a width x height rectangle of
// a page whose rows start line_length bytes apart; page is the top-left byte.
void Merge_Xor_Delta_To_Page(void* page, const void* delta, int32_t delta_size, int32_t width, int32_t line_length,
                             int32_t height, int store);

// The 8 bytes in front of a picture's palette and data.
constexpr int32_t PICTURE_HEADER_SIZE = 8;
constexpr int32_t PICTURE_PALETTE_SIZE = 768;

enum PictureMethod : uint8_t {
    PICTURE_UNSUPPORTED = 3,
    PICTURE_BLOCK = 4,
};

// Expands a picture held in memory (header, palette, data; picture_size bytes
// in all) and answers the bytes written: at most the stated length, the
// destination's size and what the data holds. 0 for a null pointer, the
// unsupported method 3, or a header that is not whole or names a palette size
// other than 0 and 768.
int32_t Expand_Data(const void* picture, int32_t picture_size, void* destination, int32_t destination_size);

// Reads a compressed picture file into the end of the work buffer and expands
// it into the destination, which may be the same memory. The palette, when
// one is asked for and the file has it, takes 768 bytes. Answers the bytes
// written, 0 when the file is missing, damaged or does not fit.
int32_t Load_Compressed_Picture(const char* name, void* work, int32_t work_size, void* destination,
                                int32_t destination_size, uint8_t* palette);
