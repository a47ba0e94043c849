/*
 * Reads two image formats. In shape files Decode_Frame rebuilds a frame from a compressed key
 * image, alone or with XOR deltas laid over it, finding the data through Entry and checking its
 * place with Locate. In shape sets Get_Shape_From_Set finds a shape and Expand_Set_Shape turns it
 * into plain pixels, by way of an optional decompression and a run-length pass. The small readers
 * take header fields from fixed byte positions, and several need a pointer that is not null.
 */
#include "library/video/shape.h"

#include <cstring>

#include "library/decompress.h"
#include "library/endian.h"
#include "library/memory.h"

namespace {

const uint8_t* Bytes(const void* p)
{
    return static_cast<const uint8_t*>(p);
}

// Reference depends on the kind: for a key delta its low 24 bits are the offset of the key image,
// for a chained frame its low 16 bits are the number of the frame where the chain starts.
struct FrameEntry {
    uint32_t Offset;  // 24 bits
    uint8_t Kind;
    uint32_t Reference;
};

FrameEntry Entry(const uint8_t* file, int32_t n)
{
    const uint8_t* entry = file + SHAPE_FILE_HEADER_SIZE + SHAPE_FRAME_ENTRY_SIZE * n;
    return {Get_LE32(entry) & 0xFFFFFF, entry[3], Get_LE32(entry + 4)};
}

// Every frame kind the format has; anything else is damage.
bool Is_Key(uint8_t kind)
{
    return kind & 0x80;
}
// The bits are tested in order, 0x80 first, then 0x20, then 0x40, so 0x60 is a chained frame and
// not a key delta.
bool Is_Chained(uint8_t kind)
{
    return !(kind & 0x80) && (kind & 0x20);
}
bool Is_Key_Delta(uint8_t kind)
{
    return !(kind & 0x80) && !(kind & 0x20) && (kind & 0x40);
}

// Where data at a stored offset begins, and how many bytes of the file follow it.
bool Locate(int32_t file_size, int32_t base, uint32_t offset, int32_t first_data, int32_t* start, int32_t* length)
{
    // Stored offsets do not count the palette, so base adds its size when there is one. The length
    // runs to the end of the file, not of the frame.
    const int64_t at = int64_t(base) + offset;
    if (at < first_data || at >= file_size) return false;
    *start = int32_t(at);
    *length = int32_t(file_size - at);
    return true;
}

}  // namespace

uint16_t Get_Shape_File_Count(const void* file)
{
    return file ? Get_LE16(Bytes(file)) : 0;
}
uint16_t Get_Shape_File_X(const void* file)
{
    return file ? Get_LE16(Bytes(file) + 2) : 0;
}
uint16_t Get_Shape_File_Y(const void* file)
{
    return file ? Get_LE16(Bytes(file) + 4) : 0;
}
uint16_t Get_Shape_File_Width(const void* file)
{
    return file ? Get_LE16(Bytes(file) + 6) : 0;
}
uint16_t Get_Shape_File_Height(const void* file)
{
    return file ? Get_LE16(Bytes(file) + 8) : 0;
}

int32_t Get_Shape_File_Palette(const void* file, uint8_t* palette, int32_t file_size)
{
    if (!file || file_size < SHAPE_FILE_HEADER_SIZE || !(Get_LE16(Bytes(file) + 12) & SHAPE_HAS_PALETTE)) return 0;
    // The frame table has two entries more than there are frames, and the palette follows it. A
    // null palette just asks whether there is one.
    const int32_t table = SHAPE_FILE_HEADER_SIZE + SHAPE_FRAME_ENTRY_SIZE * (Get_Shape_File_Count(file) + 2);
    if (table + SHAPE_PALETTE_SIZE > file_size) return 0;
    if (palette) std::memcpy(palette, Bytes(file) + table, SHAPE_PALETTE_SIZE);
    return 1;
}

int32_t Decode_Frame(const void* file_data, int32_t file_size, uint16_t n, uint8_t* buffer)
{
    if (!file_data || !buffer || file_size < SHAPE_FILE_HEADER_SIZE) return -1;
    const uint8_t* file = Bytes(file_data);
    const uint16_t count = Get_Shape_File_Count(file);
    if (n >= count) return -1;
    const bool palette = Get_LE16(file + 12) & SHAPE_HAS_PALETTE;
    const int32_t base = palette ? SHAPE_PALETTE_SIZE : 0;
    const int32_t first_data = SHAPE_FILE_HEADER_SIZE + SHAPE_FRAME_ENTRY_SIZE * (count + 2) + base;
    if (first_data > file_size) return -1;
    // Frames of 65,536 pixels and more are common enough: the size is never cut to 16 bits.
    const int64_t pixels = int64_t(Get_Shape_File_Width(file)) * Get_Shape_File_Height(file);
    if (pixels > INT32_MAX) return -1;
    const int32_t size = int32_t(pixels);

    FrameEntry entry = Entry(file, n);
    int32_t start = 0, length = 0;
    if (Is_Key(entry.Kind)) {
        if (!Locate(file_size, base, entry.Offset, first_data, &start, &length)) return -1;
        const int32_t made = Decompress_Block(file + start, length, buffer, size);
        // Data that runs out early leaves the rest as colour 0 rather than what the buffer held
        // before.
        std::memset(buffer + made, 0, size_t(size - made));
        return made;
    }
    int32_t chain = n;
    if (Is_Chained(entry.Kind)) {
        chain = int32_t(entry.Reference & 0xFFFF);
        if (chain >= n) return -1;  // a chain runs forward from its key delta
        entry = Entry(file, chain);
    }
    if (!Is_Key_Delta(entry.Kind)) return -1;
    // Every delta of the chain must lie in the file before any is applied.
    for (int32_t i = chain; i <= n; ++i) {
        if (!Locate(file_size, base, Entry(file, i).Offset, first_data, &start, &length)) return -1;
    }
    // The key is located last because the loop above leaves start and length at the final delta.
    if (!Locate(file_size, base, entry.Reference & 0xFFFFFF, first_data, &start, &length)) return -1;
    const int32_t made = Decompress_Block(file + start, length, buffer, size);
    std::memset(buffer + made, 0, size_t(size - made));
    // The deltas build on one another: for frame 7 chained to frame 4, the key image of 4 takes
    // the deltas of 4, 5, 6 and 7.
    for (int32_t i = chain; i <= n; ++i) {
        Locate(file_size, base, Entry(file, i).Offset, first_data, &start, &length);
        Merge_Xor_Delta(buffer, size, file + start, length);
    }
    return size;
}

uint16_t Get_Shape_Count(const void* shapes)
{
    return Get_LE16(Bytes(shapes));
}

void* Get_Shape_From_Set(void* set, int32_t index)
{
    if (!set || index < 0 || index >= Get_Shape_Count(set)) return nullptr;
    uint8_t* table = static_cast<uint8_t*>(set) + 2;
    // Offsets count from the table, 2 bytes into the set: a stored 12 means byte 14 of the set.
    return table + Get_LE32(table + 4 * index);
}

uint16_t Get_Shape_Flags(const void* shape)
{
    return Get_LE16(Bytes(shape));
}
uint16_t Get_Shape_Width(const void* shape)
{
    return Get_LE16(Bytes(shape) + 3);
}
uint8_t Get_Shape_Stored_Height(const void* shape)
{
    return Bytes(shape)[5];
}
uint8_t Get_Shape_Height(const void* shape)
{
    return Bytes(shape)[2];
}

uint8_t Set_Shape_Height(void* shape, int32_t height)
{
    uint8_t* bytes = static_cast<uint8_t*>(shape);
    const uint8_t previous = bytes[2];
    // Just the working height in byte 2 changes, cut to 8 bits. Byte 5 keeps the stored height for
    // Restore_Shape_Height, and Expand_Set_Shape goes by that one.
    bytes[2] = uint8_t(height);
    return previous;
}

uint8_t Restore_Shape_Height(void* shape)
{
    uint8_t* bytes = static_cast<uint8_t*>(shape);
    const uint8_t previous = bytes[2];
    bytes[2] = bytes[5];
    return previous;
}

uint16_t Get_Shape_Size(const void* shape)
{
    return shape ? Get_LE16(Bytes(shape) + 6) : 0;
}
uint16_t Get_Shape_Unpacked_Size(const void* shape)
{
    return Get_LE16(Bytes(shape) + 8);
}

// Returns 1 when done, 0 for a shape that is too large, and -1 for damage, a null shape or image,
// or too little memory.
int32_t Expand_Set_Shape(const void* shape, uint8_t* image, int32_t max_width, int32_t max_height, int32_t* width,
                         int32_t* height)
{
    if (!shape || !image) return -1;
    const uint16_t flags = Get_Shape_Flags(shape);
    const int32_t w = Get_Shape_Width(shape);
    const int32_t h = Get_Shape_Stored_Height(shape);
    if (w > max_width || h > max_height) return 0;
    const uint8_t* colours = (flags & SET_SHAPE_COLOUR_TABLE) ? Bytes(shape) + SET_SHAPE_HEADER_SIZE : nullptr;
    const int32_t header = SET_SHAPE_HEADER_SIZE + (colours ? SET_SHAPE_COLOUR_TABLE_SIZE : 0);
    const int32_t unpacked = Get_Shape_Unpacked_Size(shape);

    // The size field bounds what the stream may read.
    const int32_t stored = int32_t(Get_Shape_Size(shape)) - header;
    if (stored < 0) return -1;
    const uint8_t* stream = Bytes(shape) + header;
    int32_t stream_size = unpacked < stored ? unpacked : stored;
    uint8_t* expanded = nullptr;
    if (!(flags & SET_SHAPE_UNPACKED)) {
        const int32_t packed = stored;
        expanded = static_cast<uint8_t*>(Alloc_Block(unpacked, MEM_NORMAL));
        if (!expanded) return -1;
        stream_size = Decompress_Block(stream, packed, expanded, unpacked);
        stream = expanded;
    }

    int32_t result = 1;
    const int32_t total = w * h;
    std::memset(image, 0, size_t(total));
    int32_t at = 0;
    // A non-zero byte is one pixel; a 0 is followed by a count of pixels to leave at 0. Without a
    // colour table the bytes 5 0 3 7 give 5, 0, 0, 0, 7. Runs may cross rows, and one that is too
    // long is cut at the image's end. A stream that ends early still counts as a success.
    for (int32_t i = 0; i < stream_size && at < total;) {
        const uint8_t byte = stream[i++];
        if (byte) {
            if (colours && byte >= SET_SHAPE_COLOUR_TABLE_SIZE) {
                result = -1;
                break;
            }
            image[at++] = colours ? colours[byte] : byte;
        } else {
            if (i >= stream_size) break;
            const int32_t run = stream[i++];
            at += run < total - at ? run : total - at;
        }
    }
    Free_Block(expanded);
    if (result == 1) {
        if (width) *width = w;
        if (height) *height = h;
    }
    return result;
}
