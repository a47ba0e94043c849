// The glyph cache: up to 500 icons of 24 x 24 pixels kept on video-memory
// surfaces, so that the map draws them with a hardware blit. Icon sets are
// registered once per theater; each gets a run of the 3000-entry position
// table, one entry per icon, naming the cache entry that holds the icon.
// Whatever cannot be cached is drawn in software by the caller.
#pragma once

#include <cstdint>

namespace platform {
struct VideoSurface;
}

enum : int32_t {
    CACHED_ICON_COUNT = 500,
    ICON_SET_SLOTS = 100,
    ICON_POSITION_BYTES = 6000,
    CACHED_ICON_SIDE = 24,
};

struct CachedIcon {
    int32_t UseCount;     // blits of this entry
    int32_t WantedCount;  // creations put off while the cache was full
    platform::VideoSurface* Surface;
    int32_t Valid;          // 1 while the surface holds the icon
    const uint8_t* Source;  // the icon's pixels, to refill a lost surface
};

struct IconSetSlot {
    const void* Set;  // null: the slot is free
    int32_t Start;    // byte offset into the position table
    int32_t Count;    // icons the run covers
};

extern CachedIcon CachedIcons[CACHED_ICON_COUNT];
extern IconSetSlot IconSetList[ICON_SET_SLOTS];
extern uint16_t IconPositions[ICON_POSITION_BYTES / 2];
extern int32_t IconCacheFull;  // video memory ran out; new entries wait for an eviction pass
extern int32_t CachedIconsDrawn;
extern int32_t UncachedIconsDrawn;

// Registers the set in the first free slot; with precache, then caches the
// icons of its first 256 positions.
void Add_Icon_Set_To_Cache(const void* set, int32_t precache);
// The entry holding the icon at that position of the set, created when
// needed; -1 when it cannot be cached.
int32_t Get_Cached_Icon(const void* set, int32_t number);
// Blits an entry opaque to (window left + x, window top + y) of the target,
// clipped to the window; answers the video result.
int32_t Blit_Cached_Icon(int32_t entry, platform::VideoSurface* target, int32_t x, int32_t y, int32_t window_left,
                         int32_t window_top, int32_t window_width, int32_t window_height);
void Invalidate_Cached_Icons();
void Rebuild_Icon_Cache();
void Restore_Cached_Icon(int32_t entry);
int32_t Find_Icon_Set_Slot(const void* set);
int32_t Find_Free_Cached_Icon();
int32_t Create_Cached_Icon(int32_t entry, const uint8_t* pixels);
int32_t Fill_Cached_Icon(int32_t entry, const uint8_t* pixels);
void Release_Cached_Icon(int32_t entry);
int32_t Evict_Cached_Icons();
void Copy_Icon_24(const uint8_t* source, uint8_t* destination, int32_t pitch);

// Lets go of every registration and entry whose pixels lie in that memory.
void Release_Cached_Icons_In(const void* begin, int64_t size);
