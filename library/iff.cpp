#include "library/iff.h"

#include "library/endian.h"
#include "library/gamefile.h"

namespace {

// Where a found chunk's data begins, and its length.
struct ChunkSpot {
    int64_t Data;
    uint32_t Length;
};

// Reads one chunk header at the current position. False when the file ends
// before the identifier and length, or when the data would run past the end
// of the file (a damaged chunk that must not be trusted).
bool Read_Header(int32_t handle, int64_t file_size, uint32_t& id, ChunkSpot& spot)
{
    uint8_t header[8];
    const int64_t at = Seek_File(handle, 0, 1);
    if (Read_File(handle, header, 4) != 4) return false;
    if (Read_File(handle, header + 4, 4) != 4) return false;
    id = Get_LE32(header);
    spot.Length = Get_BE32(header + 4);
    spot.Data = at + 8;
    return spot.Data + int64_t(spot.Length) <= file_size;
}

// The chunk search shared by Find and Read: the chunk the file is at, else
// every chunk from the first one on.
bool Search(int32_t handle, uint32_t id, ChunkSpot& spot)
{
    if (handle < 0) return false;
    const int64_t file_size = File_Size(handle);
    uint32_t found = 0;
    if (Read_Header(handle, file_size, found, spot) && found == id) return true;
    if (Seek_File(handle, 12, 0) != 12) return false;
    for (;;) {
        const bool whole = Read_Header(handle, file_size, found, spot);
        if (!whole) return false;
        if (found == id) return true;
        // Even rounding in 64 bits: a length near 4 GB must not wrap to a short skip.
        const int64_t next = spot.Data + ((int64_t(spot.Length) + 1) & ~int64_t(1));
        if (next >= file_size) return false;
        if (Seek_File(handle, int32_t(next), 0) != int32_t(next)) return false;
    }
}

}  // namespace

int32_t Open_Iff_File(const char* name)
{
    const int32_t handle = Open_File(name, 1);
    if (handle == -1) return -1;
    uint8_t id[4];
    if (Read_File(handle, id, 4) == 4 && Get_LE32(id) == IFF_FORM) {
        Seek_File(handle, 4, 1);
        return handle;
    }
    Close_File(handle);
    return -1;
}

void Close_Iff_File(int32_t handle)
{
    if (handle != -1) Close_File(handle);
}

uint32_t Find_Iff_Chunk(int32_t handle, uint32_t id)
{
    ChunkSpot spot;
    if (!Search(handle, id, spot)) return 0;
    Seek_File(handle, int32_t(spot.Data - 8), 0);
    return spot.Length;
}

uint32_t Read_Iff_Chunk(int32_t handle, uint32_t id, void* buffer, uint32_t buffer_size)
{
    ChunkSpot spot;
    if (!Search(handle, id, spot)) return 0;
    const uint32_t wanted = spot.Length < buffer_size ? spot.Length : buffer_size;
    int32_t got = 0;
    if (wanted > 0 && buffer) {
        got = Read_File(handle, buffer, int32_t(wanted));
        if (got < 0) got = 0;
    }
    // Past the chunk and its pad byte; a last chunk written without one ends at the file's end.
    int64_t next = spot.Data + ((int64_t(spot.Length) + 1) & ~int64_t(1));
    const int64_t size = File_Size(handle);
    if (next > size) next = size;
    Seek_File(handle, int32_t(next), 0);
    return uint32_t(got);
}

int32_t Write_Iff_Chunk(int32_t handle, uint32_t id, const void* data, int32_t length)
{
    const int32_t position = Seek_File(handle, 0, 1);
    const int32_t old_end = Seek_File(handle, 0, 2);
    Seek_File(handle, position, 0);
    if (length <= 0 || !data) return position;

    uint8_t header[8];
    Put_LE32(header, id);
    Put_BE32(header + 4, 0);
    if (Write_File(handle, header, 8) != 8) return -1;
    const int32_t placeholder = position + 4;
    const int32_t written = Write_File(handle, data, length);
    int32_t data_end = placeholder + 4 + (written > 0 ? written : 0);
    int32_t chunk_end = data_end;
    bool complete = written == length;
    if (complete && (length & 1)) {
        const uint8_t pad = 0;
        complete = Write_File(handle, &pad, 1) == 1;
        if (complete) ++chunk_end;
    }

    uint8_t value[4];
    Seek_File(handle, placeholder, 0);
    Put_BE32(value, uint32_t(data_end - placeholder - 4));
    if (Write_File(handle, value, 4) != 4) complete = false;
    if (chunk_end > old_end) {
        Seek_File(handle, 4, 0);
        Put_BE32(value, uint32_t(chunk_end - 8));
        if (Write_File(handle, value, 4) != 4) complete = false;
    }
    const int32_t end = Seek_File(handle, 0, 2);
    return complete ? end : -1;
}

uint32_t Reverse_Long(uint32_t value)
{
    return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

uint16_t Reverse_Short(uint16_t value)
{
    return uint16_t((value >> 8) | (value << 8));
}

uint32_t Swap_Long(uint32_t value)
{
    return (value >> 16) | (value << 16);
}
