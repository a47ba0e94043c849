/*
 * Turns an icon set and a position into an entry number, filling a surface on first use, and blits
 * entries by that number. A set has to be registered first: registration gives it the run of
 * IconPositions in which Get_Cached_Icon looks up and records entries. On a miss the pixels pass
 * through Create_Cached_Icon to Fill_Cached_Icon, which raises IconCacheFull when no surface can
 * be had in video memory; later creations then depend on an eviction pass. Entries and slots only
 * borrow pointers into the icon set, so Release_Cached_Icons_In must run before that memory is
 * freed.
 */
#include "library/video/glyphcache.h"

#include <cstring>

#include "library/video/ddraw.h"
#include "library/video/iconset.h"
#include "platform/system.h"
#include "platform/video.h"

using namespace platform;

// Entries are not released at exit, when the video layer may be gone
// already: the surfaces go with the display when it closes.
CachedIcon CachedIcons[CACHED_ICON_COUNT] = {};
IconSetSlot IconSetList[ICON_SET_SLOTS] = {};
// Zero is a valid entry number, so an empty position is marked 0xFFFF instead.
uint16_t IconPositions[ICON_POSITION_BYTES / 2] = {};
int32_t IconCacheFull = 0;
// Evict_Cached_Icons weighs these two counts against each other and restarts both at zero after a
// pass.
int32_t CachedIconsDrawn = 0;
int32_t UncachedIconsDrawn = 0;

namespace {

// Every position starts out naming no entry.
const bool PositionsCleared = (std::memset(IconPositions, 0xFF, sizeof(IconPositions)), true);

// The range is half open and a null pointer is outside it: with begin at 1000 and size 100, 1099
// is inside and 1100 is not.
bool Inside(const void* pointer, const void* begin, int64_t size)
{
    const uintptr_t at = reinterpret_cast<uintptr_t>(pointer), from = reinterpret_cast<uintptr_t>(begin);
    return pointer && at >= from && at - from < uint64_t(size);
}

bool Valid_Entry(int32_t entry)
{
    return entry >= 0 && entry < CACHED_ICON_COUNT;
}

// No position may name a released entry: it would draw whatever icon takes
// the entry next.
void Forget_Positions_Of(int32_t entry)
{
    for (uint16_t& position : IconPositions) {
        if (position == uint16_t(entry)) position = 0xFFFF;
    }
}

}  // namespace

void Add_Icon_Set_To_Cache(const void* set, int32_t precache)
{
    (void)PositionsCleared;
    for (int32_t slot = 0; set && slot < ICON_SET_SLOTS; ++slot) {
        if (IconSetList[slot].Set) continue;
        // The slot before the first free one is in use, so its run tells where this one may begin.
        // After sets of 100 and 50 icons at bytes 0 and 200, the third starts at byte 300.
        const int32_t start = slot == 0 ? 0 : IconSetList[slot - 1].Start + 2 * IconSetList[slot - 1].Count;
        const int32_t count = uint16_t(Get_Icon_Set_Count(set, 0));
        bool fits = start + 2 * count <= ICON_POSITION_BYTES;
        // Slots freed out of order leave later runs in place; a new run must not overlap them.
        for (int32_t other = slot + 1; fits && other < ICON_SET_SLOTS; ++other) {
            const IconSetSlot& used = IconSetList[other];
            // Two runs overlap when each starts before the other ends. If a 50-icon run at byte
            // 200 was freed while its neighbour at 300 stayed, a 60-icon set would need bytes 200
            // to 320 and is refused.
            if (used.Set && start < used.Start + 2 * used.Count && used.Start < start + 2 * count) fits = false;
        }
        if (fits) {
            IconSetList[slot] = {set, start, count};
            for (int32_t i = 0; i < count; ++i) IconPositions[start / 2 + i] = 0xFFFF;
        }
        // One free slot is tried. A set that does not fit stays unregistered, and Get_Cached_Icon
        // answers -1 for it.
        break;
    }
    if (!precache || !set) return;
    Select_Icon_Set(set);
    // Only the positions the set has: its map may be shorter than 256 bytes.
    const int32_t positions = IconMapPtr ? IconMapLength : IconCount;
    for (int32_t n = 0; n < 256 && n < positions; ++n) Get_Cached_Icon(set, n);
}

// Selecting the set first matters: the icon count, size and pixel pointer used below are those of
// the current set.
int32_t Get_Cached_Icon(const void* set, int32_t number)
{
    if (!set) return -1;
    Select_Icon_Set(set);
    const int32_t icon = Icon_At_Position(number);
    if (icon < 0 || icon >= IconCount) return -1;
    // Entries hold exactly 24 x 24 pixels; other sets are drawn in software.
    if (IconWidth != CACHED_ICON_SIDE || IconHeight != CACHED_ICON_SIDE) return -1;
    const int32_t slot = Find_Icon_Set_Slot(set);
    if (slot < 0) return -1;
    // Start counts bytes and the table holds 16-bit words, hence the halving: start 200 and icon 7
    // give word 107. The index is the icon number after mapping, so map positions that show the
    // same icon share one entry.
    uint16_t& position = IconPositions[IconSetList[slot].Start / 2 + icon];
    if (position != 0xFFFF) return position;
    const int32_t entry = Find_Free_Cached_Icon();
    if (entry < 0) return -1;
    if (!Create_Cached_Icon(entry, IconData + intptr_t(icon) * IconSize)) return -1;
    // Recorded only after a successful fill; after a failure the position stays 0xFFFF and the
    // next request tries again.
    position = uint16_t(entry);
    return entry;
}

int32_t Blit_Cached_Icon(int32_t entry, VideoSurface* target, int32_t x, int32_t y, int32_t window_left,
                         int32_t window_top, int32_t window_width, int32_t window_height)
{
    if (!Valid_Entry(entry) || !CachedIcons[entry].Valid || !CachedIcons[entry].Surface) return VIDEO_INVALID_OBJECT;
    CachedIcon& icon = CachedIcons[entry];
    int64_t left = int64_t(window_left) + x, top = int64_t(window_top) + y;
    int64_t right = left + CACHED_ICON_SIDE, bottom = top + CACHED_ICON_SIDE;
    int64_t from_left = 0, from_top = 0, from_right = CACHED_ICON_SIDE, from_bottom = CACHED_ICON_SIDE;
    const int64_t window_right = int64_t(window_left) + window_width;
    const int64_t window_bottom = int64_t(window_top) + window_height;
    // Each cut moves the source and target edges by the same amount, so the blit is never scaled.
    // At x = -10, source columns 10 to 23 land on the window's left edge; at x = 630 in a window
    // 640 wide, from_right drops from 24 to 10.
    if (left < window_left) {
        from_left += window_left - left;
        left = window_left;
    }
    if (top < window_top) {
        from_top += window_top - top;
        top = window_top;
    }
    if (right >= window_right) {
        from_right -= right - window_right;
        right = window_right;
    }
    if (bottom >= window_bottom) {
        from_bottom -= bottom - window_bottom;
        bottom = window_bottom;
    }
    // An icon wholly outside the window counts as success but not as a use. At x = -24, from_left
    // reaches 24 and nothing is left to copy.
    if (from_left >= from_right || from_top >= from_bottom) return VIDEO_OK;
    const VideoRect to = {int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)};
    const VideoRect from = {int32_t(from_left), int32_t(from_top), int32_t(from_right), int32_t(from_bottom)};
    const int32_t result = Video_Blit(target, to, icon.Surface, from, false);
    // The blit is not repeated here after a loss; the caller gets the result and decides.
    if (result == VIDEO_SURFACE_LOST) {
        if (Surface_Lost_Callback) Surface_Lost_Callback();
    } else if (result != VIDEO_OK) {
        Debug_Output("DD Error code %d\n", result & 0xFFFF);
    }
    ++icon.UseCount;
    return result;
}

// Forgets the registrations as well as the surfaces, so sets must be added again before their
// icons can be cached.
void Invalidate_Cached_Icons()
{
    for (int32_t entry = 0; entry < CACHED_ICON_COUNT; ++entry) Release_Cached_Icon(entry);
    std::memset(IconPositions, 0xFF, sizeof(IconPositions));
    for (IconSetSlot& slot : IconSetList) slot = {nullptr, 0, 0};
    IconCacheFull = 0;
}

// Refills the entries in place, keeping their numbers, so the position table and the registrations
// stay usable.
void Rebuild_Icon_Cache()
{
    for (int32_t entry = 0; entry < CACHED_ICON_COUNT; ++entry) Restore_Cached_Icon(entry);
    IconCacheFull = 0;
}

void Restore_Cached_Icon(int32_t entry)
{
    if (!Valid_Entry(entry)) return;
    CachedIcon& icon = CachedIcons[entry];
    if (!icon.Valid || !icon.Surface) return;
    // Restoring gives the surface its memory back but not its picture, so the icon is copied again
    // from Source.
    Video_Restore(icon.Surface);
    if (icon.Source) Fill_Cached_Icon(entry, icon.Source);
}

int32_t Find_Icon_Set_Slot(const void* set)
{
    if (!set) return -1;
    for (int32_t slot = 0; slot < ICON_SET_SLOTS; ++slot) {
        if (IconSetList[slot].Set == set) return slot;
    }
    return -1;
}

int32_t Find_Free_Cached_Icon()
{
    for (int32_t entry = 0; entry < CACHED_ICON_COUNT; ++entry) {
        if (!CachedIcons[entry].Valid) return entry;
    }
    return -1;
}

// While the cache is full, a request succeeds only if an eviction pass runs first; otherwise it is
// noted in WantedCount and refused.
int32_t Create_Cached_Icon(int32_t entry, const uint8_t* pixels)
{
    if (!Valid_Entry(entry)) return 0;
    if (IconCacheFull) {
        ++CachedIcons[entry].WantedCount;
        if (!Evict_Cached_Icons()) return 0;
    }
    return Fill_Cached_Icon(entry, pixels);
}

int32_t Fill_Cached_Icon(int32_t entry, const uint8_t* pixels)
{
    if (!Valid_Entry(entry) || !pixels || !DirectDrawObject) return 0;
    CachedIcon& icon = CachedIcons[entry];
    // A surface left by an earlier failed lock, or one being restored, is used again rather than
    // created anew.
    if (!icon.Surface) {
        VideoSurface* surface = nullptr;
        if (Video_Create_Surface(false, CACHED_ICON_SIDE, CACHED_ICON_SIDE, &surface) != VIDEO_OK || !surface) {
            IconCacheFull = 1;
            return 0;
        }
        icon.Surface = surface;
    }
    if (Video_In_System_Memory(icon.Surface)) {
        // The display puts a surface in system memory only when video memory
        // has run out, and such a surface blits no faster than software draws.
        Video_Release_Surface(icon.Surface);
        icon.Surface = nullptr;
        IconCacheFull = 1;
        return 0;
    }
    uint8_t* memory = nullptr;
    int32_t pitch = 0;
    if (Video_Lock(icon.Surface, &memory, &pitch) != VIDEO_OK) return 0;
    Copy_Icon_24(pixels, memory, pitch);
    // Set only once the lock has succeeded, because Find_Free_Cached_Icon takes any entry that is
    // not valid.
    icon.Valid = 1;
    icon.Source = pixels;
    Video_Unlock(icon.Surface);
    return 1;
}

void Release_Cached_Icon(int32_t entry)
{
    if (!Valid_Entry(entry)) return;
    CachedIcon& icon = CachedIcons[entry];
    // A surface whose fill failed is not valid but still held.
    if (icon.Surface) Video_Release_Surface(icon.Surface);
    // Positions must let go before the entry becomes free. An entry that never became valid was
    // never recorded in one.
    if (icon.Valid) Forget_Positions_Of(entry);
    icon.Valid = 0;
    icon.Surface = nullptr;
    icon.Source = nullptr;
    // A released surface may have made room, so the next creation may try for video memory without
    // an eviction pass.
    IconCacheFull = 0;
}

int32_t Evict_Cached_Icons()
{
    // A pass needs more than 1000 draws since the last one, with software draws in the majority:
    // 400 cached and 601 uncached qualify, 400 and 600 do not.
    if (!IconCacheFull || CachedIconsDrawn + UncachedIconsDrawn <= 1000 || CachedIconsDrawn >= UncachedIconsDrawn) {
        return 0;
    }
    int32_t wanted = 0;
    int32_t unused[CACHED_ICON_COUNT];
    int32_t unused_count = 0;
    for (int32_t entry = 0; entry < CACHED_ICON_COUNT; ++entry) {
        if (CachedIcons[entry].WantedCount > 5) ++wanted;
        // Only entries that hold an icon: releasing a free one would make no room.
        if (CachedIcons[entry].Valid && CachedIcons[entry].UseCount < 3) unused[unused_count++] = entry;
    }
    // A bubble sort puts the least used entries first, so they are the ones released when fewer
    // are wanted than are unused.
    for (bool exchanged = true; exchanged;) {
        exchanged = false;
        for (int32_t i = 0; i + 1 < unused_count; ++i) {
            if (CachedIcons[unused[i]].UseCount > CachedIcons[unused[i + 1]].UseCount) {
                const int32_t swap = unused[i];
                unused[i] = unused[i + 1];
                unused[i + 1] = swap;
                exchanged = true;
            }
        }
    }
    // With 2 entries wanted more than 5 times and 7 little used, the 2 least used are released.
    const int32_t releases = wanted < unused_count ? wanted : unused_count;
    for (int32_t i = 0; i < releases; ++i) Release_Cached_Icon(unused[i]);
    IconCacheFull = 0;
    CachedIconsDrawn = 0;
    UncachedIconsDrawn = 0;
    // Answers 1 even when nothing was released: the full mark is gone, and the caller's fill finds
    // out whether there is room now.
    return 1;
}

// Source rows are packed, 576 bytes in all, while target rows lie pitch bytes apart.
void Copy_Icon_24(const uint8_t* source, uint8_t* destination, int32_t pitch)
{
    for (int32_t row = 0; row < CACHED_ICON_SIDE; ++row) {
        std::memcpy(destination, source, CACHED_ICON_SIDE);
        source += CACHED_ICON_SIDE;
        destination += pitch;
    }
}

void Release_Cached_Icons_In(const void* begin, int64_t size)
{
    // Entries do not know their set, so they are matched by the address of their pixels.
    for (int32_t entry = 0; entry < CACHED_ICON_COUNT; ++entry) {
        if (Inside(CachedIcons[entry].Source, begin, size)) Release_Cached_Icon(entry);
    }
    for (IconSetSlot& slot : IconSetList) {
        if (!Inside(slot.Set, begin, size)) continue;
        for (int32_t i = 0; i < slot.Count; ++i) IconPositions[slot.Start / 2 + i] = 0xFFFF;
        // The emptied slot can be taken by the next set that is added.
        slot = {nullptr, 0, 0};
    }
}
