/*
 * Keeps decoded shape frames in two large blocks that fill from front to back, with a per-file
 * index saying where each frame lies. Decode_Shape_Frame finds or makes the file's slot, answers
 * the stored record on a hit, and otherwise decodes into the caller's work buffer and copies the
 * pixels in behind a record header. What finds no room goes to a single spill block. Places are
 * kept as offsets because the big block may move when it grows. Decoding only asks for that
 * growth; Grow_Big_Shape_Buffer carries it out, and big-buffer record pointers taken before it
 * must not be used after.
 */
#include "library/video/shapecache.h"

#include <cstring>

#include "library/endian.h"
#include "library/memory.h"
#include "library/video/shape.h"
#include "platform/system.h"

int32_t ShapeCacheEnabled = 0;
int32_t ShapeCacheChoice = 0;
int32_t TheaterShapeMode = 0;
uint8_t* BigShapeBuffer = nullptr;
uint32_t BigShapeBufferSize = BIG_SHAPE_BUFFER_START;
uint8_t* BigShapeBufferFill = nullptr;
uint8_t* TheaterShapeBuffer = nullptr;
uint32_t TheaterShapeBufferSize = THEATER_SHAPE_BUFFER_SIZE;
uint8_t* TheaterShapeBufferFill = nullptr;
int32_t BigShapeBufferGrowRequest = 0;
ShapeSlot ShapeFileSlots[SHAPE_SLOTS];
// Slots are handed out upwards, 0 to 999 for the big buffer and 1000 to 1499 for the theater
// buffer, so the slot number alone tells which buffer a frame is in.
int32_t NextBigShapeSlot = 0;
int32_t NextTheaterShapeSlot = BIG_SHAPE_SLOTS;
int32_t LastFrameSize = 0;

uint64_t (*Shape_Cache_Memory_Probe)() = platform::Total_Memory_Bytes;

namespace {

// Frames that find no room in their buffer, or whose file found no slot,
// are drawn from here until the next decode.
uint8_t* Spill = nullptr;
int64_t SpillSize = 0;

// A growth failed: the frames of the big buffer are forgotten before the
// cache is used again.
int32_t BigShapeBufferLost = 0;

// Rounds up to a multiple of 4: 21 becomes 24, while 24 stays 24.
int64_t Align4(int64_t value)
{
    return (value + 3) & ~int64_t(3);
}

bool Is_Theater_Slot(int32_t slot)
{
    return slot >= BIG_SHAPE_SLOTS;
}

uint8_t* Buffer_Of(uint32_t flag)
{
    if (flag == FRAME_IN_THEATER_BUFFER) return TheaterShapeBuffer;
    if (flag == FRAME_IN_SPILL) return Spill;
    return BigShapeBuffer;
}

// The slot of a file registered earlier, or -1. The mark in the file is only
// a hint: the slot must name this very file.
int32_t Registered_Slot(const uint8_t* file)
{
    if (Get_LE16(file + 2) != SHAPE_REGISTERED_MARK) return -1;
    const int32_t slot = Get_LE16(file + 4);
    const bool used = Is_Theater_Slot(slot) ? slot < NextTheaterShapeSlot : slot < NextBigShapeSlot;
    if (slot >= SHAPE_SLOTS || !used) return -1;
    const ShapeSlot& entry = ShapeFileSlots[slot];
    // A slot since given to another file fails here, and so does a reused address whose frame
    // count differs; the caller then registers the file anew.
    if (entry.File != file || entry.Count != Get_Shape_File_Count(file) || !entry.Index) return -1;
    return slot;
}

int32_t Register(uint8_t* file)
{
    int32_t& next = TheaterShapeMode ? NextTheaterShapeSlot : NextBigShapeSlot;
    const int32_t limit = TheaterShapeMode ? SHAPE_SLOTS : BIG_SHAPE_SLOTS;
    if (next >= limit) return -1;
    const uint16_t count = Get_Shape_File_Count(file);
    // The memory must be cleared, since an entry of 0 means not cached. The slot number is taken
    // only after this succeeds, so a failed allocation uses up no slot.
    uint32_t* index = static_cast<uint32_t*>(Alloc_Block(int32_t(count) * 4, MEM_CLEAR));
    if (!index) return -1;
    const int32_t slot = next++;
    ShapeFileSlots[slot] = {file, count, index};
    // Bytes 2 to 5 of the file itself are overwritten, so it must lie in writable memory.
    Put_LE16(file + 2, SHAPE_REGISTERED_MARK);
    Put_LE16(file + 4, uint16_t(slot));
    return slot;
}

void Forget_Slot(int32_t slot)
{
    Free_Block(ShapeFileSlots[slot].Index);
    ShapeFileSlots[slot] = {nullptr, 0, nullptr};
}

// Lays a record out at start: header, row types, pixels.
FrameRecord* Make_Record(uint8_t* buffer, int64_t start, int32_t height, const uint8_t* pixels, int32_t size,
                         uint32_t flag)
{
    uint8_t* record = buffer + start;
    // Pixels start on a multiple of 4 counted from the buffer's start, after the header and one
    // type byte per row: start 0 and height 50 give 66, rounded to 68.
    const int64_t data = Align4(start + FRAME_RECORD_HEADER + height);
    std::memcpy(buffer + data, pixels, size_t(size));
    FrameRecord* header = reinterpret_cast<FrameRecord*>(record);
    header->RowTypeKey = ROW_TYPES_UNBUILT;
    header->DataOffset = uint32_t(data);
    header->TheaterFlag = flag;
    header->TableMark = 0;
    return header;
}

// Must agree with the layout in Make_Record for a start that is a multiple of 4. A 5 by 5 frame
// takes 16 + 5 = 21, rounded to 24, and with 25 pixels 49, rounded to 52.
int64_t Record_Bytes(int32_t height, int32_t size)
{
    return Align4(Align4(FRAME_RECORD_HEADER + height) + size);
}

FrameRecord* Spill_Record(int32_t height, const uint8_t* pixels, int32_t size)
{
    const int64_t need = Record_Bytes(height, size);
    if (need > INT32_MAX) return nullptr;
    if (need > SpillSize) {
        Free_Block(Spill);
        Spill = static_cast<uint8_t*>(Alloc_Block(int32_t(need), MEM_NORMAL));
        SpillSize = Spill ? need : 0;
        if (!Spill) return nullptr;
    }
    return Make_Record(Spill, 0, height, pixels, size, FRAME_IN_SPILL);
}

}  // namespace

int32_t Init_Shape_Cache()
{
    ShapeCacheChoice = Shape_Cache_Memory_Probe() > 16777216u ? 1 : 0;
    ShapeCacheEnabled = ShapeCacheChoice;
    return ShapeCacheChoice;
}

void Disable_Shape_Cache()
{
    ShapeCacheEnabled = 0;
}

int32_t Restore_Shape_Cache()
{
    if (ShapeCacheChoice && BigShapeBufferLost) {
        // The big buffer's frames went with the failed growth's bookkeeping:
        // start it over rather than read any of them again.
        for (int32_t slot = 0; slot < NextBigShapeSlot; ++slot) {
            if (ShapeFileSlots[slot].Index) {
                // Slots stay registered; only their frame entries go back to 0, so these frames
                // are decoded again when next asked for. Theater frames are untouched.
                std::memset(ShapeFileSlots[slot].Index, 0, size_t(ShapeFileSlots[slot].Count) * 4);
            }
        }
        BigShapeBufferFill = BigShapeBuffer;
        BigShapeBufferGrowRequest = 0;
        BigShapeBufferLost = 0;
    }
    ShapeCacheEnabled = ShapeCacheChoice;
    return ShapeCacheEnabled;
}

void* Decode_Shape_Frame(void* file_data, int32_t file_size, uint16_t n, void* work)
{
    LastFrameSize = 0;
    uint8_t* file = static_cast<uint8_t*>(file_data);
    uint8_t* buffer = static_cast<uint8_t*>(work);
    if (!file || !buffer || file_size < SHAPE_FILE_HEADER_SIZE || n >= Get_Shape_File_Count(file)) return nullptr;
    if (!ShapeCacheEnabled) {
        if (Decode_Frame(file, file_size, n, buffer) >= 0) return buffer;
        platform::Debug_Output("Shape file damaged: frame %u cannot be decoded\n", unsigned(n));
        return nullptr;
    }

    // Both buffers are made at the first cached decode. If one cannot be had it stays null, its
    // frames spill, and the next decode tries again.
    if (!BigShapeBuffer) {
        BigShapeBuffer = static_cast<uint8_t*>(Alloc_Block(int32_t(BigShapeBufferSize), MEM_NORMAL));
        BigShapeBufferFill = BigShapeBuffer;
    }
    if (!TheaterShapeBuffer) {
        TheaterShapeBuffer = static_cast<uint8_t*>(Alloc_Block(int32_t(TheaterShapeBufferSize), MEM_NORMAL));
        TheaterShapeBufferFill = TheaterShapeBuffer;
    }
    if (BigShapeBuffer && BigShapeBuffer + BigShapeBufferSize - BigShapeBufferFill < BIG_SHAPE_BUFFER_LOW) {
        BigShapeBufferGrowRequest = 1;
    }

    int32_t slot = Registered_Slot(file);
    if (slot < 0) slot = Register(file);
    // A hit skips decoding and leaves LastFrameSize at 0.
    if (slot >= 0 && ShapeFileSlots[slot].Index[n]) {
        uint8_t* start = Is_Theater_Slot(slot) ? TheaterShapeBuffer : BigShapeBuffer;
        return start + (ShapeFileSlots[slot].Index[n] - 1);
    }

    const int32_t length = Decode_Frame(file, file_size, n, buffer);
    if (length < 0) {
        platform::Debug_Output("Shape file damaged: frame %u cannot be decoded\n", unsigned(n));
        return nullptr;
    }
    const int32_t height = Get_Shape_File_Height(file);
    const int32_t size = int32_t(Get_Shape_File_Width(file)) * height;  // what drawing reads
    LastFrameSize = length;

    // A registered file keeps the buffer it was registered for, even if TheaterShapeMode has
    // changed since.
    const bool theater = slot >= 0 ? Is_Theater_Slot(slot) : TheaterShapeMode != 0;
    uint8_t* start = theater ? TheaterShapeBuffer : BigShapeBuffer;
    uint8_t*& fill = theater ? TheaterShapeBufferFill : BigShapeBufferFill;
    const uint32_t capacity = theater ? TheaterShapeBufferSize : BigShapeBufferSize;
    const int64_t at = start ? Align4(fill - start) : 0;
    const int64_t need = Record_Bytes(height, size);
    // A spilled frame gets no index entry, so it is decoded again on the next request. Only the
    // big buffer can grow, hence no request for theater frames.
    if (slot < 0 || !start || at + need > int64_t(capacity)) {
        if (!theater) BigShapeBufferGrowRequest = 1;
        return Spill_Record(height, buffer, size);
    }
    FrameRecord* record =
        Make_Record(start, at, height, buffer, size, theater ? FRAME_IN_THEATER_BUFFER : FRAME_IN_BIG_BUFFER);
    // One is added so that a record at offset 0 is not taken for an uncached frame.
    ShapeFileSlots[slot].Index[n] = uint32_t(at) + 1;
    fill = start + at + need;
    return record;
}

// With the cache off the frame already is the pixels. The pointer must come from a decode made
// under the same cache setting, or pixels would be read as a record header.
uint8_t* Get_Cached_Frame_Data(void* frame)
{
    if (!frame || !ShapeCacheEnabled) return static_cast<uint8_t*>(frame);
    const FrameRecord* record = static_cast<const FrameRecord*>(frame);
    uint8_t* buffer = Buffer_Of(record->TheaterFlag);
    return buffer ? buffer + record->DataOffset : nullptr;
}

int32_t Get_Last_Frame_Size()
{
    return LastFrameSize;
}

// The block itself is kept and filled again from the start, so theater records handed out earlier
// get overwritten.
void Clear_Theater_Shapes()
{
    for (int32_t slot = BIG_SHAPE_SLOTS; slot < NextTheaterShapeSlot; ++slot) Forget_Slot(slot);
    TheaterShapeBufferFill = TheaterShapeBuffer;
    NextTheaterShapeSlot = BIG_SHAPE_SLOTS;
}

void Grow_Big_Shape_Buffer()
{
    if (!BigShapeBufferGrowRequest || !BigShapeBuffer) return;
    void (*handler)() = Memory_Error_Handler;
    Memory_Error_Handler = nullptr;  // a failed growth is survivable
    const int64_t size = int64_t(BigShapeBufferSize) + BIG_SHAPE_BUFFER_GROWTH;
    // Taken as a distance beforehand, because the resize may move the block and leave the old fill
    // pointer meaningless.
    const int64_t used = BigShapeBufferFill - BigShapeBuffer;
    uint8_t* moved = size > INT32_MAX ? nullptr : static_cast<uint8_t*>(Resize_Block(BigShapeBuffer, int32_t(size)));
    Memory_Error_Handler = handler;
    if (moved) {
        BigShapeBuffer = moved;
        BigShapeBufferSize = uint32_t(size);
        BigShapeBufferFill = moved + used;
        BigShapeBufferGrowRequest = 0;
    } else {
        // The old block is still ours; the cache goes off and starts it over when it comes back.
        ShapeCacheEnabled = 0;
        BigShapeBufferLost = 1;
    }
}

void Reset_Shape_Cache()
{
    for (int32_t slot = 0; slot < SHAPE_SLOTS; ++slot) Forget_Slot(slot);
    Free_Block(BigShapeBuffer);
    Free_Block(TheaterShapeBuffer);
    Free_Block(Spill);
    Spill = nullptr;
    SpillSize = 0;
    BigShapeBufferLost = 0;
    ShapeCacheEnabled = ShapeCacheChoice = TheaterShapeMode = 0;
    BigShapeBuffer = BigShapeBufferFill = TheaterShapeBuffer = TheaterShapeBufferFill = nullptr;
    BigShapeBufferSize = BIG_SHAPE_BUFFER_START;
    TheaterShapeBufferSize = THEATER_SHAPE_BUFFER_SIZE;
    BigShapeBufferGrowRequest = 0;
    NextBigShapeSlot = 0;
    NextTheaterShapeSlot = BIG_SHAPE_SLOTS;
    LastFrameSize = 0;
}
