// The two shape formats: key-frame shape files (frames of one size, stored
// as compressed key images and XOR deltas against them) and shape sets
// (independent small run-coded images, the mouse cursor's).
#pragma once

#include <cstdint>

// Key-frame shape file header.
constexpr int32_t SHAPE_FILE_HEADER_SIZE = 14;
constexpr int32_t SHAPE_FRAME_ENTRY_SIZE = 8;
constexpr int32_t SHAPE_PALETTE_SIZE = 768;
constexpr uint16_t SHAPE_HAS_PALETTE = 0x0001;

enum ShapeFrameKind : uint8_t {
    SHAPE_KEY_FRAME = 0x80,
    SHAPE_KEY_DELTA = 0x40,
    SHAPE_CHAINED_DELTA = 0x20,
};

uint16_t Get_Shape_File_Count(const void* file);
uint16_t Get_Shape_File_X(const void* file);
uint16_t Get_Shape_File_Y(const void* file);
uint16_t Get_Shape_File_Width(const void* file);
uint16_t Get_Shape_File_Height(const void* file);
// 1 with the palette copied when the file of file_size bytes has one, else 0.
int32_t Get_Shape_File_Palette(const void* file, uint8_t* palette, int32_t file_size);

// Decodes frame n of a key-frame shape file of file_size bytes into buffer
// (width x height bytes; what the data does not cover is 0). Answers the
// decoded length, or -1 when the frame cannot be had: a null pointer, a
// frame past the count, or a table, offset, kind or chain the file does not
// hold. Nothing is remembered between calls.
int32_t Decode_Frame(const void* file, int32_t file_size, uint16_t frame, uint8_t* buffer);

// Shape sets. Shape header: flags (16 bits), current height (8), width (16),
// stored height (8), size (16: the whole shape's bytes, header included),
// unpacked size (16); then the colour table when flagged, then the stream.
constexpr int32_t SET_SHAPE_HEADER_SIZE = 10;
constexpr int32_t SET_SHAPE_COLOUR_TABLE_SIZE = 16;
enum SetShapeFlag : uint16_t {
    SET_SHAPE_COLOUR_TABLE = 0x0001,
    SET_SHAPE_UNPACKED = 0x0002,
};

uint16_t Get_Shape_Count(const void* shapes);
void* Get_Shape_From_Set(void* set, int32_t index);
uint16_t Get_Shape_Flags(const void* shape);
uint16_t Get_Shape_Width(const void* shape);
uint8_t Get_Shape_Stored_Height(const void* shape);
uint8_t Get_Shape_Height(const void* shape);
uint8_t Set_Shape_Height(void* shape, int32_t height);
uint8_t Restore_Shape_Height(void* shape);
uint16_t Get_Shape_Size(const void* shape);
uint16_t Get_Shape_Unpacked_Size(const void* shape);

// Expands a shape of a set into width x stored height pixels (0 is
// transparent), at most max_width x max_height. Answers 1 with the size
// set, 0 when the shape is larger than that, -1 when its data is damaged
// (a colour index past the table, a size too small for the header). The
// stream reads no further than the shape's size field says it reaches.
int32_t Expand_Set_Shape(const void* shape, uint8_t* image, int32_t max_width, int32_t max_height, int32_t* width,
                         int32_t* height);
