/*
 * Loads icon sets from IFF files into one block of header, pixels, map and transparency flags, and
 * draws their icons in software. Header offsets count from the start of the block, so a set can be
 * used wherever it lies in memory. Select_Icon_Set checks a header and unpacks it into the globals
 * that the drawing code and the glyph cache read; these describe one set at a time, so each user
 * selects its set first. Release_Icon_Memory must be called before a set's memory goes, since both
 * the globals and the cache point into it.
 */
#include "library/video/iconset.h"

#include <cstring>

#include "library/endian.h"
#include "library/gamefile.h"
#include "library/iff.h"
#include "library/memory.h"
#include "library/mix.h"
#include "library/video/drawbuff.h"
#include "library/video/glyphcache.h"

const void* CurrentIconSet = nullptr;
int32_t IconWidth = 0;
int32_t IconHeight = 0;
int32_t IconSize = 0;
int32_t IconCount = 0;
const uint8_t* IconData = nullptr;
const uint8_t* TransFlagTable = nullptr;
const uint8_t* IconMapPtr = nullptr;
int32_t IconMapLength = 0;

namespace {

constexpr uint32_t ID_ICON = Make_Iff_Id('I', 'C', 'O', 'N');
constexpr uint32_t ID_SINF = Make_Iff_Id('S', 'I', 'N', 'F');
constexpr uint32_t ID_SSET = Make_Iff_Id('S', 'S', 'E', 'T');
constexpr uint32_t ID_TRNS = Make_Iff_Id('T', 'R', 'N', 'S');
// IFF identifiers are four characters long, so the short name is padded with a space.
constexpr uint32_t ID_MAP = Make_Iff_Id('M', 'A', 'P', ' ');

const uint8_t* Bytes(const void* set)
{
    return static_cast<const uint8_t*>(set);
}

// Cached archive bodies are about to be freed: their icon sets go with them.
void Archive_Released(const void* body, int32_t size)
{
    Release_Icon_Memory(body, size);
}

// Initialising this constant installs the hook as a side effect, so no start-up call is needed.
[[maybe_unused]] const bool Hooked = (Archive_Body_Released = Archive_Released, true);

// With IconCount at 0, Icon_Number rejects every number, so nothing is drawn until a set is
// selected.
void Clear_Current()
{
    CurrentIconSet = nullptr;
    IconWidth = IconHeight = IconSize = IconCount = IconMapLength = 0;
    IconData = TransFlagTable = IconMapPtr = nullptr;
}

// The icon of a position, or -1; the current set is selected.
int32_t Icon_Number(int32_t number)
{
    // With a map the number is a position: if map byte 5 holds 12, number 5 draws icon 12. Without
    // one it is the icon itself. The -1 for a position off the map is caught by the range test
    // below.
    if (IconMapPtr) number = Icon_At_Position(number);
    if (number < 0 || number >= IconCount) return -1;
    return number;
}

// The callers have clipped already; nothing is checked here. A table takes precedence over the
// transparency flag, and it is the translated colour that decides: table[7] = 0 leaves the target
// pixel alone, while table[0] = 5 draws background pixels in colour 5.
void Draw_Rows(ViewPort& view, const uint8_t* source, int32_t x, int32_t y, int32_t columns, int32_t rows,
               const uint8_t* table, bool transparent)
{
    uint8_t* target = view.Offset + intptr_t(y) * view.Stride() + x;
    for (int32_t row = 0; row < rows; ++row) {
        if (table) {
            for (int32_t column = 0; column < columns; ++column) {
                const uint8_t colour = table[source[column]];
                if (colour) target[column] = colour;
            }
        } else if (transparent) {
            for (int32_t column = 0; column < columns; ++column) {
                if (source[column]) target[column] = source[column];
            }
        } else {
            std::memcpy(target, source, size_t(columns));
        }
        // Steps a whole icon row even when fewer columns are drawn, since clipped rows are still
        // stored at full width.
        source += IconWidth;
        target += view.Stride();
    }
}

}  // namespace

// Builds the set in the caller's memory, or in a new block when memory is null. Answers null when
// the file is not an icon set, its sizes are unusable or the memory is too small.
void* Load_Icon_Set(const char* name, void* memory, int32_t size)
{
    const int32_t handle = Open_Iff_File(name);
    if (handle == -1) return nullptr;
    uint8_t form[4];
    if (Read_File(handle, form, 4) != 4 || Get_LE32(form) != ID_ICON) {
        Close_Iff_File(handle);
        return nullptr;
    }
    // Starts as zeros so that a missing chunk gives an icon size of 0 and the file is refused.
    uint8_t info[4] = {};
    Read_Iff_Chunk(handle, ID_SINF, info, sizeof(info));
    // Sides are stored in units of 8 pixels. Bytes 0, 1 and 3 of 3, 3 and 8 give 24 x 24 icons of
    // 24 * 24 * 8 / 8 = 576 bytes.
    const int32_t width = info[0] * 8, height = info[1] * 8;
    // A size of 0 would divide the icon count by zero below.
    const int64_t icon_size = int64_t(width) * height * info[3] / 8;
    // The sizes are summed in 64 bits, so large chunks cannot wrap round and pass the limit below.
    const int64_t pixels_size = Find_Iff_Chunk(handle, ID_SSET);
    const int64_t trans_size = Find_Iff_Chunk(handle, ID_TRNS);
    const int64_t map_size = Find_Iff_Chunk(handle, ID_MAP);
    const int64_t needed = ICON_SET_HEADER_SIZE + pixels_size + trans_size + map_size;
    // The count is 16 bits wide: a set of more icons is refused before anything is read.
    const int64_t most = icon_size == 0 ? 0 : (map_size > 0 ? map_size : pixels_size / icon_size);
    if (icon_size == 0 || needed > INT32_MAX || most > INT16_MAX) {
        Close_Iff_File(handle);
        return nullptr;
    }
    // Remembers who owns the block: one allocated here is freed on failure and marked in the
    // header, the caller's is left to the caller.
    bool allocated = false;
    if (!memory) {
        size = int32_t(needed);
        memory = Alloc_Block(size, MEM_NORMAL);
        allocated = memory != nullptr;
    }
    if (!memory || size < needed) {
        if (allocated) Free_Block(memory);
        Close_Iff_File(handle);
        return nullptr;
    }

    uint8_t* set = static_cast<uint8_t*>(memory);
    std::memset(set, 0, ICON_SET_HEADER_SIZE);
    // The map follows the pixels and the flags follow the map: 5760 bytes of pixels and a map of
    // 100 put the flags 5860 bytes after the header.
    const uint32_t map_at = uint32_t(ICON_SET_HEADER_SIZE + pixels_size);
    const uint32_t trans_at = uint32_t(map_at + map_size);
    const uint32_t got = Read_Iff_Chunk(handle, ID_SSET, set + ICON_SET_HEADER_SIZE, uint32_t(pixels_size));
    // A map sets the count by its length. Otherwise the bytes really read decide, so a chunk cut
    // short at 5000 bytes counts 8 icons of 576.
    const int64_t count = map_size > 0 ? map_size : got / icon_size;
    Read_Iff_Chunk(handle, ID_TRNS, set + trans_at, uint32_t(trans_size));
    Read_Iff_Chunk(handle, ID_MAP, set + map_at, uint32_t(map_size));
    Close_Iff_File(handle);

    Put_LE16(set + 0, uint16_t(width));
    Put_LE16(set + 2, uint16_t(height));
    Put_LE16(set + 4, uint16_t(count));
    // Set after the header is cleared, so that Free_Icon_Set frees what was allocated.
    Put_LE16(set + 6, allocated ? 1 : 0);
    // This is the size of the whole block, surplus room included; Select_Icon_Set measures every
    // offset against it.
    Put_LE32(set + 8, uint32_t(size));
    Put_LE32(set + 12, ICON_SET_HEADER_SIZE);
    Put_LE32(set + 24, trans_at);
    Put_LE32(set + 28, map_at);
    return set;
}

// A set in the caller's own buffer has 0 in word 6 and is left alone, its cache entries included.
void Free_Icon_Set(void* set)
{
    if (!set || Get_LE16(Bytes(set) + 6) == 0) return;
    // Comes before the free: the size is read from the block itself, and the cache still points
    // into it.
    Release_Icon_Memory(set, Get_Icon_Set_Size(set));
    Free_Block(set);
}

int32_t Get_Icon_Set_Size(const void* set)
{
    return set ? int32_t(Get_LE32(Bytes(set) + 8)) : 0;
}

int32_t Get_Icon_Width(const void* set)
{
    return set ? int16_t(Get_LE16(Bytes(set))) : 0;
}

int32_t Get_Icon_Height(const void* set)
{
    return set ? int16_t(Get_LE16(Bytes(set) + 2)) : 0;
}

// The word is read as signed, so a stored count above 32767 comes out negative.
int32_t Get_Icon_Set_Count(const void* set, int32_t fallback)
{
    return set ? int16_t(Get_LE16(Bytes(set) + 4)) : fallback;
}

// This and the next two add the stored offset as it is, without the checks Select_Icon_Set makes.
const uint8_t* Get_Icon_Set_Data(const void* set)
{
    return set ? Bytes(set) + Get_LE32(Bytes(set) + 12) : nullptr;
}

const uint8_t* Get_Icon_Set_Trans(const void* set)
{
    return set ? Bytes(set) + Get_LE32(Bytes(set) + 24) : nullptr;
}

const uint8_t* Get_Icon_Set_Map(const void* set)
{
    return set ? Bytes(set) + Get_LE32(Bytes(set) + 28) : nullptr;
}

void Select_Icon_Set(const void* set)
{
    // Sets are told apart by address alone, so one already current is not read again even if its
    // contents have changed.
    if (!set || set == CurrentIconSet) return;
    Clear_Current();
    CurrentIconSet = set;
    const uint8_t* bytes = Bytes(set);
    const int64_t size = Get_LE32(bytes + 8);
    const int32_t width = int16_t(Get_LE16(bytes)), height = int16_t(Get_LE16(bytes + 2));
    const int64_t count = int16_t(Get_LE16(bytes + 4));
    const int64_t pixels = Get_LE32(bytes + 12), trans = Get_LE32(bytes + 24), map = Get_LE32(bytes + 28);
    // A bad header leaves the set current with no icons, so drawing from it does nothing and
    // repeated calls do not parse it again.
    if (size < ICON_SET_HEADER_SIZE || width <= 0 || height <= 0 || pixels < ICON_SET_HEADER_SIZE || pixels > size ||
        trans > size || map > size) {
        return;
    }
    IconWidth = width;
    IconHeight = height;
    // Both sides are at most 32767 here, so the product fits 32 bits.
    IconSize = width * height;
    IconData = bytes + pixels;
    int64_t usable = count < 0 ? 0 : count;
    // The count is cut to the icons whose pixels lie wholly inside the block: 5000 bytes hold 8
    // icons of 576, whatever the header claims.
    if (usable > (size - pixels) / IconSize) usable = (size - pixels) / IconSize;
    // Offset 0 would be the header itself: the set has no flags or no map then.
    if (trans >= ICON_SET_HEADER_SIZE) {
        TransFlagTable = bytes + trans;
        // There is one flag byte per icon, so icons without a flag inside the block are dropped
        // too.
        if (usable > size - trans) usable = size - trans;
    }
    IconCount = int32_t(usable);
    if (map >= ICON_SET_HEADER_SIZE) {
        // The map runs to whichever part of the record follows it.
        int64_t end = size;
        // With the pixels before it, a map at 5800 and flags at 5900 in a block of 6000 bytes, the
        // map is 100 long.
        if (pixels > map && pixels < end) end = pixels;
        if (trans > map && trans < end) end = trans;
        IconMapPtr = bytes + map;
        IconMapLength = int32_t(end - map);
    }
}

// Without a map the position comes back unchecked, so callers compare the answer with IconCount.
int32_t Icon_At_Position(int32_t position)
{
    if (!IconMapPtr) return position;
    if (position < 0 || position >= IconMapLength) return -1;
    return IconMapPtr[position];
}

void Draw_Icon(ViewPort& view, const void* set, int32_t number, int32_t x, int32_t y, const uint8_t* table,
               int32_t window_x, int32_t window_y, int32_t window_width, int32_t window_height)
{
    if (!set || !view.Offset) return;
    Select_Icon_Set(set);
    const int32_t icon = Icon_Number(number);
    if (icon < 0) return;
    // The window, kept inside the view.
    int64_t left = window_x, top = window_y;
    // Worked in 64 bits so that a huge window size cannot overflow before it is cut to the view.
    int64_t right = left + window_width, bottom = top + window_height;
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    if (right > view.Width) right = view.Width;
    if (bottom > view.Height) bottom = view.Height;
    const int64_t at_x = int64_t(x) + window_x, at_y = int64_t(y) + window_y;
    if (at_x >= right || at_y >= bottom || at_x + IconWidth <= left || at_y + IconHeight <= top) return;

    // Columns and rows cut off at the left and top are skipped in the source as well. A 24-wide
    // icon at x = -5 in a window at 0 starts with its column 5 and draws 19 columns.
    const int64_t first_column = at_x < left ? left - at_x : 0;
    const int64_t first_row = at_y < top ? top - at_y : 0;
    int64_t end_column = IconWidth, end_row = IconHeight;
    if (at_x + end_column > right) end_column = right - at_x;
    if (at_y + end_row > bottom) end_row = bottom - at_y;
    const uint8_t* source = IconData + intptr_t(icon) * IconSize + first_row * IconWidth + first_column;
    const bool transparent = TransFlagTable && TransFlagTable[icon];
    Draw_Rows(view, source, int32_t(at_x + first_column), int32_t(at_y + first_row), int32_t(end_column - first_column),
              int32_t(end_row - first_row), table, transparent);
}

// Here x and y count from the view, not from a window, and an icon that would cross any edge of
// the view is not drawn at all.
void Draw_Icon_Unclipped(ViewPort& view, const void* set, int32_t number, int32_t x, int32_t y, const uint8_t* table)
{
    if (!set || !view.Offset) return;
    Select_Icon_Set(set);
    const int32_t icon = Icon_Number(number);
    if (icon < 0) return;
    if (x < 0 || y < 0 || int64_t(x) + IconWidth > view.Width || int64_t(y) + IconHeight > view.Height) return;
    const bool transparent = TransFlagTable && TransFlagTable[icon];
    Draw_Rows(view, IconData + intptr_t(icon) * IconSize, x, y, IconWidth, IconHeight, table, transparent);
}

// Forgetting the current set matters because another set may later be loaded at the same address,
// and Select_Icon_Set would take it for the old one.
void Release_Icon_Memory(const void* begin, int64_t size)
{
    const uintptr_t from = reinterpret_cast<uintptr_t>(begin);
    const uintptr_t current = reinterpret_cast<uintptr_t>(CurrentIconSet);
    if (CurrentIconSet && current >= from && current - from < uint64_t(size)) Clear_Current();
    Release_Cached_Icons_In(begin, size);
}
