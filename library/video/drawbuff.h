// Draw buffers and the view ports that every drawing routine takes.
// A DrawBuffer owns 8-bit pixels in memory or on a video surface; a ViewPort
// is a rectangle on one, and a DrawBuffer is the view port of its whole self.
#pragma once

#include <cstdint>

#include "library/memory.h"

namespace platform {
struct VideoSurface;
}

class DrawBuffer;

class ViewPort : public BlockAllocated {
public:
    ViewPort(DrawBuffer* buffer, int32_t x, int32_t y, int32_t width, int32_t height);
    ViewPort() = default;
    ~ViewPort();

    void Attach(DrawBuffer* buffer, int32_t x, int32_t y, int32_t width, int32_t height);
    int32_t Change(int32_t x, int32_t y, int32_t width, int32_t height);
    int32_t Lock();
    int32_t Unlock();

    // One video blit; both view ports must lie on surface buffers.
    // Coordinates are surface coordinates. Answers the video result.
    int32_t Hardware_Blit(ViewPort& destination, int32_t source_x, int32_t source_y, int32_t destination_x,
                          int32_t destination_y, int32_t width, int32_t height, int32_t transparent);
    void Clear(uint8_t colour);

    // Software primitives: the caller holds the locks unless told otherwise.
    void Blit(ViewPort& destination, int32_t source_x, int32_t source_y, int32_t destination_x, int32_t destination_y,
              int32_t width, int32_t height, int32_t transparent);
    void To_Buffer(int32_t x, int32_t y, int32_t width, int32_t height, void* memory, int32_t size);
    static void From_Buffer(int32_t x, int32_t y, int32_t width, int32_t height, const void* memory, ViewPort& view);
    void Fill_Rect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);
    void Draw_Rect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);  // locks itself
    void Remap_Rect(int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t* table);
    void Fill_Tiled(int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t* source,
                    int32_t source_row_length, int32_t source_row_count);
    void Put_Pixel(int32_t x, int32_t y, uint8_t colour);
    int32_t Get_Pixel(int32_t x, int32_t y);
    void Draw_Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t colour);
    void Address_To_Point(const uint8_t* address, int32_t* x, int32_t* y);
    void Scale_Blit(ViewPort& destination, int32_t source_x, int32_t source_y, int32_t destination_x,
                    int32_t destination_y, int32_t source_width, int32_t source_height, int32_t destination_width,
                    int32_t destination_height, int32_t transparent, const uint8_t* remap);

    // Bytes from the start of one row to the start of the next.
    int32_t Stride() const { return Width + XAdd + Pitch; }

    uint8_t* Offset = nullptr;  // top-left pixel; on a surface only while the owner is locked
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t XAdd = 0;  // owner width minus view width
    int32_t XPos = 0;
    int32_t YPos = 0;
    int32_t Pitch = 0;  // surface row pitch minus owner width
    DrawBuffer* Owner = nullptr;
    int32_t IsDirectDraw = 0;
    int32_t LockCount = 0;  // kept by a DrawBuffer on itself only
};

struct Buffer {
    void* Memory = nullptr;
    int32_t Size = 0;
    int32_t Owned = 0;
};

// Init flags: bit 0 an off-screen surface, bit 1 the primary surface.
enum DrawBufferFlag : uint8_t {
    GBC_VIDEOMEM = 1,
    GBC_VISIBLE = 2,
};

class DrawBuffer : public ViewPort {
public:
    DrawBuffer();
    DrawBuffer(int32_t width, int32_t height, void* memory, int32_t size);
    DrawBuffer(int32_t width, int32_t height, void* memory);
    DrawBuffer(int32_t width, int32_t height, uint8_t flags);
    ~DrawBuffer();
    DrawBuffer(const DrawBuffer&) = delete;
    DrawBuffer& operator=(const DrawBuffer&) = delete;

    void Init(int32_t width, int32_t height, void* memory, int32_t size, uint8_t flags);
    void Create_Surface(uint8_t flags);
    int32_t Attach_Surface(DrawBuffer& other);
    void Release_Surface();
    int32_t Lock();
    int32_t Unlock();

    Buffer Storage;
    platform::VideoSurface* Surface = nullptr;
    int32_t SurfacePitch = 0;  // row pitch of the last real lock
};

extern DrawBuffer VisiblePage;
extern DrawBuffer HiddenPage;
extern ViewPort VisiblePageView;
extern ViewPort HiddenPageView;
extern ViewPort* LogicPage;
extern platform::VideoSurface* PrimarySurface;

ViewPort* Select_Drawing_Page(ViewPort* page);

// The mouse cursor serialises the lock bookkeeping of its screen's buffer
// through these two; they may be entered again on the same thread. Until a
// cursor installs its hooks they do nothing.
struct CursorLockHooks {
    void (*Freeze)(DrawBuffer* buffer);
    void (*Thaw)(DrawBuffer* buffer);
};
extern CursorLockHooks CursorHooks;
void Freeze_Cursor(DrawBuffer* buffer);
void Thaw_Cursor(DrawBuffer* buffer);

void Fill_Square(int32_t x, int32_t y, uint8_t colour, int32_t size, ViewPort& view);
int32_t Clip_Rect(int32_t& x, int32_t& y, int32_t& width, int32_t& height, int32_t area_width, int32_t area_height);
int32_t Keep_Rect_Inside(int32_t& x, int32_t& y, int32_t width, int32_t height, int32_t area_width,
                         int32_t area_height);
