// The shape cache: every decoded frame of a key-frame shape file is kept,
// with room for its row types, in the big shape buffer (art of the whole
// run) or the theater shape buffer (art of the current theater).
#pragma once

#include <cstdint>

constexpr uint32_t BIG_SHAPE_BUFFER_START = 12288000;
constexpr uint32_t BIG_SHAPE_BUFFER_GROWTH = 204800;
constexpr uint32_t BIG_SHAPE_BUFFER_LOW = 131072;  // free bytes below which a growth is asked for
constexpr uint32_t THEATER_SHAPE_BUFFER_SIZE = 1024000;
constexpr int32_t BIG_SHAPE_SLOTS = 1000;
constexpr int32_t SHAPE_SLOTS = 1500;  // 1000 up: theater files
constexpr uint16_t SHAPE_REGISTERED_MARK = 56789;

// A cached frame record; the pixels lie in the buffer its theater flag
// names, data offset bytes from that buffer's start.
constexpr int32_t FRAME_RECORD_HEADER = 16;
constexpr uint32_t ROW_TYPES_UNBUILT = 0xFFFFFFFF;
enum FrameRecordBuffer : uint32_t {
    FRAME_IN_BIG_BUFFER = 0,
    FRAME_IN_THEATER_BUFFER = 1,
    FRAME_IN_SPILL = 2,  // did not fit: valid until the next Decode_Shape_Frame
};
struct FrameRecord {
    uint32_t RowTypeKey;  // the flags (AND 0x1340) the row types were built for
    uint32_t DataOffset;
    uint32_t TheaterFlag;  // a FrameRecordBuffer
    uint32_t TableMark;    // which colours the translucency table blended when they were built
    uint8_t* Row_Types() { return reinterpret_cast<uint8_t*>(this) + FRAME_RECORD_HEADER; }
};

// A registered shape file: the file it belongs to and its frame index
// (per frame 0 when not cached, else the record's offset + 1).
struct ShapeSlot {
    const void* File;
    uint16_t Count;
    uint32_t* Index;
};

extern int32_t ShapeCacheEnabled;
extern int32_t ShapeCacheChoice;
extern int32_t TheaterShapeMode;
extern uint8_t* BigShapeBuffer;
extern uint32_t BigShapeBufferSize;
extern uint8_t* BigShapeBufferFill;
extern uint8_t* TheaterShapeBuffer;
extern uint32_t TheaterShapeBufferSize;
extern uint8_t* TheaterShapeBufferFill;
extern int32_t BigShapeBufferGrowRequest;
extern ShapeSlot ShapeFileSlots[SHAPE_SLOTS];
extern int32_t NextBigShapeSlot;
extern int32_t NextTheaterShapeSlot;
extern int32_t LastFrameSize;

// Total physical memory as the cache sees it; tests put their own here.
extern uint64_t (*Shape_Cache_Memory_Probe)();

int32_t Init_Shape_Cache();
void Disable_Shape_Cache();
int32_t Restore_Shape_Cache();

// The frame n of a shape file of file_size bytes: with the cache off the
// work buffer (width x height bytes) holding it, with the cache on its
// cached frame record; null when the frame cannot be had.
void* Decode_Shape_Frame(void* file, int32_t file_size, uint16_t frame, void* buffer);
uint8_t* Get_Cached_Frame_Data(void* frame);
int32_t Get_Last_Frame_Size();
void Clear_Theater_Shapes();
void Grow_Big_Shape_Buffer();

// Back to the state before start-up, every buffer freed (tests).
void Reset_Shape_Cache();
