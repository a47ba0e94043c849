// IFF chunk files: "FORM", the form length and the form type, then chunks
// of a four-byte identifier, a big-endian data length and the data, padded
// to an even length. Read and written through the handles of the file table.
#pragma once

#include <cstdint>

// Identifiers as stored: the first character in the low byte.
constexpr uint32_t Make_Iff_Id(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

constexpr uint32_t IFF_FORM = Make_Iff_Id('F', 'O', 'R', 'M');

// The handle positioned at the form type, or -1 when the file is missing or
// does not begin with "FORM" (it is then closed again).
int32_t Open_Iff_File(const char* name);
void Close_Iff_File(int32_t handle);

// The data length of the chunk, with the file positioned at its identifier;
// 0 when there is no such chunk.
uint32_t Find_Iff_Chunk(int32_t handle, uint32_t id);
// Reads up to buffer_size bytes of the chunk and leaves the file after the
// chunk and its pad byte; answers the bytes read, 0 when there is no such chunk.
uint32_t Read_Iff_Chunk(int32_t handle, uint32_t id, void* buffer, uint32_t buffer_size);
// Writes a chunk at the current position and keeps the form length right;
// answers the file's end position, or -1 when the file refused a write.
int32_t Write_Iff_Chunk(int32_t handle, uint32_t id, const void* data, int32_t length);

uint32_t Reverse_Long(uint32_t value);
uint16_t Reverse_Short(uint16_t value);
uint32_t Swap_Long(uint32_t value);
