// Icon sets: blocks of equally sized tiles with one transparency flag per
// icon and a map from cell positions to icons (0xFF: no icon there).
//
// The record, little-endian, offsets from its first byte: width, height and
// icon count (signed 16-bit), the allocated flag (16-bit), the record's size
// (32-bit), the offset of the pixels (icon n at offset + n x width x height),
// 8 unused bytes, the offsets of the transparency flags and of the map.
// Template files are stored in this form and used in place.
#pragma once

#include <cstdint>

class ViewPort;

enum : int32_t {
    ICON_SET_HEADER_SIZE = 32,
    ICON_NONE = 0xFF,  // a map position without an icon
};

// The current set, shared by the drawers and the glyph cache. Its count and
// map length are cut to what the record's size holds, so nothing read
// through them lies outside it; a record whose header does not add up has
// no icons.
extern const void* CurrentIconSet;
extern int32_t IconWidth;
extern int32_t IconHeight;
extern int32_t IconSize;
extern int32_t IconCount;
extern const uint8_t* IconData;
extern const uint8_t* TransFlagTable;  // null when the set has none
extern const uint8_t* IconMapPtr;      // null when the set has none
extern int32_t IconMapLength;

// A set read from an IFF "ICON" form into the memory given, or into memory
// of its own when none is given. Null for a missing file, a wrong form, an
// icon size of 0, more icons than the count holds, or too little memory (in
// which case nothing is written into it).
void* Load_Icon_Set(const char* name, void* memory, int32_t size);
void Free_Icon_Set(void* set);

int32_t Get_Icon_Set_Size(const void* set);
int32_t Get_Icon_Width(const void* set);
int32_t Get_Icon_Height(const void* set);
int32_t Get_Icon_Set_Count(const void* set, int32_t fallback);
const uint8_t* Get_Icon_Set_Data(const void* set);
const uint8_t* Get_Icon_Set_Trans(const void* set);
const uint8_t* Get_Icon_Set_Map(const void* set);

void Select_Icon_Set(const void* set);
// The icon drawn at a map position of the current set, or -1 for none.
int32_t Icon_At_Position(int32_t position);

// One icon at window-relative (x, y), clipped to the window and the view.
// A colour table maps every pixel and leaves results of 0 undrawn; without
// one a transparent icon leaves its colour 0 out. The view must be locked.
void Draw_Icon(ViewPort& view, const void* set, int32_t number, int32_t x, int32_t y, const uint8_t* table,
               int32_t window_x, int32_t window_y, int32_t window_width, int32_t window_height);
// The same at (x, y) of the view without a window; an icon that does not lie
// wholly inside the view is not drawn.
void Draw_Icon_Unclipped(ViewPort& view, const void* set, int32_t number, int32_t x, int32_t y, const uint8_t* table);

// Memory that held icon sets is going away: the current set and the glyph
// cache let go of everything inside it.
void Release_Icon_Memory(const void* begin, int64_t size);
