// The game's own entry points into the shape library: one frame drawn in a
// text window with the effects its flags choose, a rectangle tiled with a
// frame, a window's rectangle, and the radar samples of a shape's frames.
#pragma once

#include <cstdint>

// Shape files arrive as bare pointers into cached archives; how many bytes
// each holds is kept here, so that nothing decodes past a member's end.
// Fetch_Shape fetches and registers; Register_Shape is for shapes held
// elsewhere (tests, the writers' output). Shape_Size answers 0 for a
// pointer never registered, and such a shape draws nothing.
const void* Fetch_Shape(const char* name);
void Register_Shape(const void* shape, int32_t size);
int32_t Shape_Size(const void* shape);
void Forget_Shapes_In(const void* begin, int64_t size);

// The standard tables of the tactical display: the zeros that flags 0x0300
// translucate through (every colour of class 0, and a row of class 0 that
// blends to 0; a table of only the 256 class bytes would be read past its
// end), and the first translucency table, which the overlays and cells
// draw with (null until the display loads it).
extern const uint8_t ShapeZeroTable[512];
extern const uint8_t* ShapeTranslucencyTable;

void Draw_Shape(const void* shape, int32_t frame, int32_t x, int32_t y, int32_t window, int32_t flags,
                const uint8_t* fade, const uint8_t* translucency);
void Draw_Texture(const void* shape, int32_t frame, int32_t x, int32_t y, int32_t width, int32_t height);
void Set_Window_Rect(int32_t window, int32_t x, int32_t y, int32_t width, int32_t height);

// Byte 0 the cell columns K, byte 1 the cell rows R, then per frame, per
// cell row by row, samples x samples colours. Allocated with new[]; the
// caller frees it with delete[]. Null for no shape or no memory.
uint8_t* Make_Radar_Tile(const void* shape, int32_t first, int32_t count, int32_t samples);
// The bytes of such a block, for the callers that read it.
int32_t Radar_Tile_Size(const uint8_t* tile, int32_t frames, int32_t samples);
