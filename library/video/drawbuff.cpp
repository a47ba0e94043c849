/*
 * Gives drawing code its pixel addresses, whether the pixels sit in plain memory or on a video
 * surface, and keeps the lock count that decides when a surface address is valid. A view port
 * holds a copy of its owner's address and geometry, worked out by Attach, and passes locking on to
 * the owner, which alone does the counting. On a surface the address exists only between Lock and
 * Unlock, so a view has to be locked before drawing and picks up a fresh address each time. When a
 * surface turns out to be lost, the code calls the lost callback and restores the whole
 * SurfaceList before going on.
 */
#include "library/video/drawbuff.h"

#include <cstring>

#include "library/video/ddraw.h"
#include "library/globals.h"
#include "platform/video.h"

DrawBuffer VisiblePage;
DrawBuffer HiddenPage;
ViewPort VisiblePageView;
ViewPort HiddenPageView;
ViewPort* LogicPage = nullptr;
platform::VideoSurface* PrimarySurface = nullptr;

CursorLockHooks CursorHooks = {nullptr, nullptr};

// Each Freeze_Cursor in the lock code is matched by a Thaw_Cursor on every way out; a new early
// return has to keep that pairing.
void Freeze_Cursor(DrawBuffer* buffer)
{
    if (CursorHooks.Freeze) CursorHooks.Freeze(buffer);
}

void Thaw_Cursor(DrawBuffer* buffer)
{
    if (CursorHooks.Thaw) CursorHooks.Thaw(buffer);
}

// Answers the page that was selected before, so a caller can put it back when done.
ViewPort* Select_Drawing_Page(ViewPort* page)
{
    ViewPort* previous = LogicPage;
    LogicPage = page;
    return previous;
}

ViewPort::ViewPort(DrawBuffer* buffer, int32_t x, int32_t y, int32_t width, int32_t height)
{
    LockCount = 0;
    // Cleared first because Attach reads Owner. With a null buffer Attach returns early and the
    // view stays empty.
    Owner = nullptr;
    Attach(buffer, x, y, width, height);
}

// For a DrawBuffer this runs after its own destructor, which still needs IsDirectDraw and
// LockCount to release the surface.
ViewPort::~ViewPort()
{
    Offset = nullptr;
    Width = Height = XAdd = XPos = YPos = Pitch = 0;
    Owner = nullptr;
    IsDirectDraw = 0;
    LockCount = 0;
}

// Fits the rectangle into the buffer. On a 320-wide buffer, x = 300 with width 50 leaves a width
// of 20, while x = -10 moves to 0 and keeps the 50. A DrawBuffer owns itself and is turned away,
// so its own geometry cannot be narrowed.
void ViewPort::Attach(DrawBuffer* buffer, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (Owner && static_cast<ViewPort*>(Owner) == this) return;
    if (!buffer) return;
    if (x < 0) x = 0;
    if (x >= buffer->Width) x = buffer->Width - 1;
    if (y < 0) y = 0;
    if (y >= buffer->Height) y = buffer->Height - 1;
    if (int64_t(x) + width > buffer->Width) width = buffer->Width - x;
    if (int64_t(y) + height > buffer->Height) height = buffer->Height - y;
    // A view of negative size would pass the unsigned bounds tests of the primitives.
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    // Unlocked surface buffers have no address yet: the pointer then holds only the offset.
    Offset = reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(buffer->Offset) +
                                        uintptr_t(intptr_t(y) * (buffer->Width + buffer->Pitch) + x));
    XPos = x;
    YPos = y;
    Width = width;
    Height = height;
    // Makes Stride come out as the owner's row length: a 100-wide view on a 320-wide buffer gets
    // 220, and 100 + 220 + Pitch is one full row.
    XAdd = buffer->Width - width;
    Pitch = buffer->Pitch;
    IsDirectDraw = buffer->IsDirectDraw;
    Owner = buffer;
}

// The new position counts from the owner's corner, not from the view's present one. Answers 0 for
// an unattached view or a whole buffer.
int32_t ViewPort::Change(int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!Owner || static_cast<ViewPort*>(Owner) == this) return 0;
    Attach(Owner, x, y, width, height);
    return 1;
}

// Lock is not virtual, so a DrawBuffer reached as a ViewPort gets to its own Lock through Owner.
int32_t ViewPort::Lock()
{
    if (!Owner) return 0;
    if (!Owner->Lock()) return 0;
    // The surface may have a new address and pitch after each real lock, so the view is worked out
    // again from the owner.
    if (static_cast<ViewPort*>(Owner) != this) Attach(Owner, XPos, YPos, Width, Height);
    return 1;
}

int32_t ViewPort::Unlock()
{
    if (!Owner) return 0;
    // The cursor thread changes the count too: it is read where it is changed.
    Freeze_Cursor(Owner);
    int32_t result = Owner->Unlock();
    // The address is dropped only when the owner's last lock has gone; under a nested lock the
    // pixels are still mapped.
    if (result && static_cast<ViewPort*>(Owner) != this && IsDirectDraw && Owner->LockCount == 0) Offset = nullptr;
    Thaw_Cursor(Owner);
    return result;
}

// Right and bottom edges are position plus size, checked in 64 bits first: 2147483647 + 1 does not
// survive the cast to 32 bits and is answered with VIDEO_INVALID_RECT.
int32_t ViewPort::Hardware_Blit(ViewPort& destination, int32_t source_x, int32_t source_y, int32_t destination_x,
                                int32_t destination_y, int32_t width, int32_t height, int32_t transparent)
{
    if (!Owner || !destination.Owner || !Owner->Surface || !destination.Owner->Surface) {
        return platform::VIDEO_INVALID_OBJECT;
    }
    // An edge beyond 32 bits lies off every surface; it must not wrap round onto one.
    const int64_t edges[] = {int64_t(source_x) + width, int64_t(source_y) + height, int64_t(destination_x) + width,
                             int64_t(destination_y) + height};
    for (int64_t edge : edges) {
        if (edge != int32_t(edge)) return platform::VIDEO_INVALID_RECT;
    }
    platform::VideoRect from = {source_x, source_y, int32_t(edges[0]), int32_t(edges[1])};
    platform::VideoRect to = {destination_x, destination_y, int32_t(edges[2]), int32_t(edges[3])};
    return platform::Video_Blit(destination.Owner->Surface, to, Owner->Surface, from, transparent != 0);
}

// Fills Width bytes and then steps a full Stride, so the owner's pixels beside the view stay
// untouched.
void ViewPort::Clear(uint8_t colour)
{
    if (!Offset || Width <= 0 || Height <= 0) return;
    uint8_t* row = Offset;
    for (int32_t y = 0; y < Height; ++y) {
        std::memset(row, colour, size_t(Width));
        row += Stride();
    }
}

// Has no memory yet, so Lock answers 0 until Init has run.
DrawBuffer::DrawBuffer()
{
    Owner = this;
}

DrawBuffer::DrawBuffer(int32_t width, int32_t height, void* memory, int32_t size)
{
    Init(width, height, memory, size, 0);
}

DrawBuffer::DrawBuffer(int32_t width, int32_t height, void* memory)
{
    Init(width, height, memory, width * height, 0);
}

DrawBuffer::DrawBuffer(int32_t width, int32_t height, uint8_t flags)
{
    Init(width, height, nullptr, width * height, flags);
}

// Frees only a block that Init allocated; memory passed in by the caller remains the caller's.
DrawBuffer::~DrawBuffer()
{
    Release_Surface();
    if (Storage.Owned) Free_Block(Storage.Memory);
    Storage = Buffer();
}

// Caller's memory is used in place, not copied. Without it a block is allocated, at one byte per
// pixel when size is 0: 320 by 200 takes 64000. With a surface flag set, the memory argument is
// ignored.
void DrawBuffer::Init(int32_t width, int32_t height, void* memory, int32_t size, uint8_t flags)
{
    if (Storage.Owned) Free_Block(Storage.Memory);
    Storage = Buffer();
    Width = width;
    Height = height;
    Storage.Size = size;
    if (flags & (GBC_VIDEOMEM | GBC_VISIBLE)) {
        Create_Surface(flags);
    } else {
        if (memory) {
            Storage.Memory = memory;
            Storage.Owned = 0;
        } else {
            if (size == 0) size = width * height;
            Storage.Size = size;
            Storage.Memory = Alloc_Block(size, MEM_NORMAL);
            Storage.Owned = 1;
        }
        Offset = static_cast<uint8_t*>(Storage.Memory);
        IsDirectDraw = 0;
    }
    XAdd = XPos = YPos = Pitch = 0;
    Owner = this;
}

// Width and Height must be set beforehand. IsDirectDraw becomes 1 even if creation fails, so Lock
// goes on to find the null Surface and answers 0.
void DrawBuffer::Create_Surface(uint8_t flags)
{
    const bool primary = (flags & GBC_VISIBLE) != 0;
    // Failure leaves no surface: locks then fail and nothing is drawn.
    platform::Video_Create_Surface(primary, Width, Height, &Surface);
    if (Surface) {
        SurfaceList.Add(Surface);
        if (primary) PrimarySurface = Surface;
    }
    Storage.Owned = 0;
    IsDirectDraw = 1;
    Offset = nullptr;
    LockCount = 0;
}

int32_t DrawBuffer::Attach_Surface(DrawBuffer& other)
{
    return platform::Video_Attach_Surface(Surface, other.Surface);
}

void DrawBuffer::Release_Surface()
{
    if (!IsDirectDraw || !Surface) return;
    // The count drops whatever the unlock answers, so the loop ends even on a lost surface.
    while (LockCount != 0) {
        if (platform::Video_Unlock(Surface) == platform::VIDEO_SURFACE_LOST) {
            if (Surface_Lost_Callback) Surface_Lost_Callback();
            SurfaceList.Restore_All();
        }
        --LockCount;
    }
    // Taken off the list before the release, so that a restore does not meet a released surface.
    SurfaceList.Remove(Surface);
    platform::Video_Release_Surface(Surface);
    if (PrimarySurface == Surface) PrimarySurface = nullptr;
    Surface = nullptr;
    Offset = nullptr;
}

// Only the first lock of a surface maps it; nested ones just raise the count and need a matching
// Unlock. A lost surface is restored and tried once more. Memory buffers are not counted at all.
int32_t DrawBuffer::Lock()
{
    if (!IsDirectDraw) return Offset ? 1 : 0;  // a buffer whose memory could not be had draws nothing
    if (!Surface || !GameInFocus) return 0;
    Freeze_Cursor(this);
    if (LockCount != 0) {
        ++LockCount;
        Thaw_Cursor(this);
        return 1;
    }
    for (int tries = 0; tries < 2; ++tries) {
        // The lost-surface path below may have released or locked us meanwhile.
        if (!Surface || LockCount != 0) break;
        uint8_t* pixels = nullptr;
        int32_t pitch = 0;
        int32_t result = platform::Video_Lock(Surface, &pixels, &pitch);
        if (result == platform::VIDEO_OK) {
            Offset = pixels;
            SurfacePitch = pitch;
            // The part of a surface row beyond the visible width: 640 pixels on a pitch of 1024
            // give 384.
            Pitch = pitch - Width;
            LockCount = 1;
            Thaw_Cursor(this);
            return 1;
        }
        if (result != platform::VIDEO_SURFACE_LOST) break;
        if (Surface_Lost_Callback) Surface_Lost_Callback();
        SurfaceList.Restore_All();
    }
    Thaw_Cursor(this);
    return 0;
}

// Lowers the count and unmaps the surface at the last level. Unlocking a buffer that is not locked
// counts as success.
int32_t DrawBuffer::Unlock()
{
    if (!IsDirectDraw) return 1;
    // The cursor thread locks the screen too: the count is only read and
    // changed with the cursor frozen, nested unlocks included.
    Freeze_Cursor(this);
    if (LockCount == 0) {
        Thaw_Cursor(this);
        return 1;
    }
    if (LockCount == 1 && Surface) {
        // On failure the count and Offset stay as they were, so the buffer still counts as locked.
        if (platform::Video_Unlock(Surface) != platform::VIDEO_OK) {
            Thaw_Cursor(this);
            return 0;
        }
        Offset = nullptr;
        LockCount = 0;
        Thaw_Cursor(this);
        return 1;
    }
    --LockCount;
    Thaw_Cursor(this);
    return 1;
}
