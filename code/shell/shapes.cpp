/*
 * Keeps a registry of shape addresses with their byte sizes, and draws, tiles or samples frames
 * only of shapes found in it. A fetch by name registers the member it finds; the drawing calls
 * then go through Decode, which takes the size from the registry and leaves the frame in the one
 * shared work buffer. The first registration also hooks the archive release callback, so entries
 * go when the memory they point into goes. Draw_Shape places its frame inside a window of
 * WindowList, while Draw_Texture works on the whole logic page.
 */
#include "code/shell/shapes.h"

#include <algorithm>
#include <new>
#include <vector>

#include "code/shell/globals.h"
#include "library/globals.h"
#include "library/keyboard.h"
#include "library/memory.h"
#include "library/mix.h"
#include "library/mono.h"
#include "library/video/drawbuff.h"
#include "library/video/shape.h"
#include "library/video/shapecache.h"
#include "library/video/shapedraw.h"
#include "library/video/textwindow.h"

const uint8_t ShapeZeroTable[512] = {};
const uint8_t* ShapeTranslucencyTable = nullptr;

namespace {

// Begin is the key, held once in the list; the entry points into memory it does not own.
struct KnownShape {
    const uint8_t* Begin;
    int32_t Size;
};

// Sorted by address: the drawers look a shape up on every call.
std::vector<KnownShape>& Known()
{
    static std::vector<KnownShape> shapes;
    return shapes;
}

// Gives the first entry not below the address, which may be another shape or the end, so callers
// compare Begin before trusting it. The same position is where a new entry keeps the order.
// std::less orders pointers into unrelated blocks, which a plain < does not promise.
std::vector<KnownShape>::iterator Find_Known(const uint8_t* begin)
{
    std::vector<KnownShape>& shapes = Known();
    return std::lower_bound(shapes.begin(), shapes.end(), begin,
                            [](const KnownShape& known, const uint8_t* at) { return std::less<>()(known.Begin, at); });
}

// The frame decoded through the shape cache into the shared work buffer;
// null when it cannot be had or would not fit the buffer.
void* Decode(const void* shape, int32_t frame)
{
    const int32_t size = Shape_Size(shape);
    // The size test comes first, so an unregistered pointer is turned away before its header is
    // read.
    if (size <= 0 || frame < 0 || frame >= Get_Shape_File_Count(shape)) return nullptr;
    // One byte a pixel: a 48 by 24 frame needs 1152 bytes, and a buffer of just that size is
    // enough.
    const int32_t need = int32_t(Get_Shape_File_Width(shape)) * Get_Shape_File_Height(shape);
    if (!ShapeBuffer || need > ShapeBufferSize) {
        Debug_Screen_Printf("Attempt to use shape buffer for size %d buffer is only size %d", int(need),
                            int(ShapeBufferSize));
        // Only the debug screen shows the report: wait there for it to be read.
        if (DebugDisplayOn) Keyboard::Get_Press();
        return nullptr;
    }
    return Decode_Shape_Frame(const_cast<void*>(shape), size, uint16_t(frame), ShapeBuffer);
}

// The listener found in place when ours was installed, null if there was none.
void (*Next_Release_Listener)(const void*, int32_t) = nullptr;

void Body_Released(const void* body, int32_t size)
{
    Forget_Shapes_In(body, size);
    if (Next_Release_Listener) Next_Release_Listener(body, size);
}

// Told of every archive body that goes, after whoever listened before.
void Listen_For_Releases()
{
    // Without this test a second registration would save Body_Released as its own next listener,
    // and the next release would call itself without end.
    if (Archive_Body_Released == Body_Released) return;
    Next_Release_Listener = Archive_Body_Released;
    Archive_Body_Released = Body_Released;
}

}  // namespace

void Register_Shape(const void* shape, int32_t size)
{
    if (!shape || size <= 0) return;
    Listen_For_Releases();
    const uint8_t* begin = static_cast<const uint8_t*>(shape);
    auto at = Find_Known(begin);
    if (at != Known().end() && at->Begin == begin) {
        // The same address again replaces the size: 500, then 800, leaves one entry of 800.
        at->Size = size;
    } else {
        Known().insert(at, KnownShape{begin, size});
    }
}

// Only the exact start address matches; a pointer into the middle of a shape gives 0.
int32_t Shape_Size(const void* shape)
{
    const uint8_t* begin = static_cast<const uint8_t*>(shape);
    if (!begin) return 0;
    auto at = Find_Known(begin);
    return at != Known().end() && at->Begin == begin ? at->Size : 0;
}

void Forget_Shapes_In(const void* begin, int64_t size)
{
    const uint8_t* first = static_cast<const uint8_t*>(begin);
    std::vector<KnownShape>& shapes = Known();
    shapes.erase(std::remove_if(shapes.begin(), shapes.end(),
                                [&](const KnownShape& known) {
                                    // The range is half open: from 1000 with size 200, shapes at
                                    // 1000 and 1199 go and one at 1200 stays. remove_if keeps the
                                    // rest in order, as Find_Known needs.
                                    return !std::less<>()(known.Begin, first) && std::less<>()(known.Begin, first + size);
                                }),
                 shapes.end());
}

const void* Fetch_Shape(const char* name)
{
    void* data = nullptr;
    MixArchive* archive = nullptr;
    int32_t size = 0;
    if (!name || !MixArchive::Member_Offset(name, &data, &archive, nullptr, &size)) return nullptr;
    if (!archive || !archive->Is_Cached() || !data) return nullptr;
    Register_Shape(data, size);
    return data;
}

void Draw_Shape(const void* shape, int32_t frame, int32_t x, int32_t y, int32_t window, int32_t flags,
                const uint8_t* fade, const uint8_t* translucency)
{
    if (!shape || frame == -1 || !LogicPage || !LogicPage->Owner) return;
    void* decoded = Decode(shape, frame);
    if (!decoded) return;

    // The cast turns a negative window into a huge number, so one comparison catches both ends; a
    // bad index draws in window 0.
    const TextWindow& area = WindowList[uint32_t(window) < uint32_t(TEXT_WINDOW_COUNT) ? window : 0];
    // X and Width count steps of eight pixels, Y and Height single pixels: X 2 and Width 30 mean
    // column 16 and 240 pixels.
    ViewPort view(LogicPage->Owner, area.X * 8 + LogicPage->XPos, LogicPage->YPos + area.Y, area.Width * 8,
                  area.Height);

    // Fading and shimmer together mean neither: the pair becomes translucency through the zero
    // table, and the caller's own two tables go unused.
    if ((flags & SHAPE_FADING) && (flags & SHAPE_SHIMMER)) {
        flags &= ~(SHAPE_FADING | SHAPE_SHIMMER);
        flags |= SHAPE_TRANSLUCENT;
        translucency = ShapeZeroTable;
    }
    int32_t phase = Frame;
    // Width times 4 is half the window in pixels, so with Width 30 a shape beyond x 120 gets the
    // negated phase.
    if (x > area.Width * 4) phase = -phase;

    if (!view.Lock()) return;
    const int32_t width = Get_Shape_File_Width(shape);
    const int32_t height = Get_Shape_File_Height(shape);
    flags |= SHAPE_TRANSPARENT;
    flags &= ~SHAPE_SHIMMER_LEVEL;
    // The arguments after flags differ by effect but keep one order: translucency table, fade
    // table with its 1, phase.
    if ((flags & SHAPE_TRANSLUCENT) && (flags & SHAPE_FADING)) {
        Blit_Shape_Frame(x, y, width, height, decoded, view, flags, translucency, fade, int32_t(1), phase);
    } else if (flags & SHAPE_FADING) {
        Blit_Shape_Frame(x, y, width, height, decoded, view, flags, fade, int32_t(1), phase);
    } else if (flags & SHAPE_SHIMMER) {
        Blit_Shape_Frame(x, y, width, height, decoded, view, flags, phase);
    } else {
        Blit_Shape_Frame(x, y, width, height, decoded, view, flags, translucency, phase);
    }
    view.Unlock();
    // A DirectDraw surface's address holds only while it is locked, so it is dropped with the last
    // lock.
    if (!view.LockCount && view.IsDirectDraw) view.Offset = nullptr;
}

void Draw_Texture(const void* shape, int32_t frame, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!shape || !LogicPage) return;
    void* decoded = Decode(shape, frame);
    const uint8_t* pixels = Get_Cached_Frame_Data(decoded);
    if (!pixels) return;
    if (!LogicPage->Lock()) return;
    LogicPage->Fill_Tiled(x, y, width, height, pixels, Get_Shape_File_Width(shape), Get_Shape_File_Height(shape));
    LogicPage->Unlock();
}

void Set_Window_Rect(int32_t window, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (uint32_t(window) >= uint32_t(TEXT_WINDOW_COUNT)) return;
    // The low three bits are lost: an x of 20 is stored as 2 and drawn from as 16.
    WindowList[window].X = x >> 3;
    WindowList[window].Y = y;
    WindowList[window].Width = width >> 3;
    WindowList[window].Height = height;
}

// The block does not record frames or samples, so both must be those it was made with. For 2 by 3
// cells, 4 frames and 3 samples: 4 * 2 * 3 * 9 + 2 = 218.
int32_t Radar_Tile_Size(const uint8_t* tile, int32_t frames, int32_t samples)
{
    if (!tile) return 0;
    return frames * tile[0] * tile[1] * samples * samples + 2;
}

uint8_t* Make_Radar_Tile(const void* shape, int32_t first, int32_t count, int32_t samples)
{
    // More than 24 samples would make the step below 0.
    if (!shape || samples <= 0 || samples > 24 || first < 0) return nullptr;
    const int32_t width = Get_Shape_File_Width(shape);
    const int32_t height = Get_Shape_File_Height(shape);
    // Rounds to the nearest cell of 24 pixels: 35 gives one column, 36 gives two.
    const int32_t columns = (width + 12) / 24;
    const int32_t rows = (height + 12) / 24;
    if (count < 0) count = Get_Shape_File_Count(shape);
    if (columns > 255 || rows > 255) return nullptr;
    // Worked out in 64 bits, so that the limit is tested before anything is narrowed.
    const int64_t per_frame = int64_t(columns) * rows * samples * samples;
    const int64_t total = int64_t(count) * per_frame + 2;
    if (total > 0x7FFFFFFF) return nullptr;
    // The zero fill matters: a frame that cannot be decoded is skipped and its samples stay 0.
    uint8_t* tile = new (std::nothrow) uint8_t[size_t(total)]();
    if (!tile) return nullptr;
    tile[0] = uint8_t(columns);
    tile[1] = uint8_t(rows);

    // The point, then one diagonal step either way, as the radar has always sampled.
    static const int8_t offsets[9] = {0, 0, 1, -1, 0, 1, -1, 1, -1};
    // With 3 samples the step is 8, and the points of a cell lie at 1, 9 and 17.
    const int32_t step = 24 / samples;
    for (int32_t n = 0; n < count; ++n) {
        const uint8_t* pixels = Get_Cached_Frame_Data(Decode(shape, first + n));
        if (!pixels) continue;
        uint8_t* out = tile + 2 + n * per_frame;
        for (int32_t cell_row = 0; cell_row < rows; ++cell_row) {
            for (int32_t cell_column = 0; cell_column < columns; ++cell_column) {
                for (int32_t sy = 0; sy < samples; ++sy) {
                    for (int32_t sx = 0; sx < samples; ++sx) {
                        const int32_t r = cell_row * 24 + samples / 2 + sy * step;
                        const int32_t c = cell_column * 24 + samples / 2 + sx * step;
                        uint8_t sample = 0;
                        // Rounding up can put points past the edge: at height 36 the second row
                        // samples 25, 33 and 41, and the last gives 0.
                        if (r < height && c < width) {
                            for (int8_t offset : offsets) {
                                const int32_t pr = r + offset;
                                const int32_t pc = c + offset;
                                if (pr < 0 || pc < 0 || pr >= height || pc >= width) continue;
                                const uint8_t colour = pixels[pr * width + pc];
                                // Colours 0 and 4 are passed over; the first other colour wins,
                                // and 0 stands when none is found.
                                if (colour != 0 && colour != 4) {
                                    sample = colour;
                                    break;
                                }
                            }
                        }
                        *out++ = sample;
                    }
                }
            }
        }
    }
    return tile;
}
