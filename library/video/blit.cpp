// Software drawing on view ports: copies, fills, pixels, lines and the two
// rectangle clippers. Every primitive clips to the view ports it touches.
#include <cstdlib>
#include <cstring>
#include <utility>

#include "library/video/clip.h"
#include "library/video/drawbuff.h"

namespace {

using clipping::Clip_To;
using clipping::Region_Code;

// A row with colour 0 left out, eight pixels a word: each byte of the mask
// is 0xFF where the source byte is not 0. The two rows must not overlap.
void Masked_Row(uint8_t* target, const uint8_t* source, int32_t width)
{
    const uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
    int32_t x = 0;
    for (; x + 8 <= width; x += 8) {
        uint64_t from, to;
        std::memcpy(&from, source + x, 8);
        // Eight transparent pixels leave the target as it is, so it need not even be read.
        if (!from) continue;
        std::memcpy(&to, target + x, 8);
        // Adding 0x7F to the low seven bits of a byte carries into its top bit if one of them is
        // set, and can't spill into the next byte; or-ing in the source covers bytes whose top bit
        // is already set. 0x05 gives 0x84 and 0x80 gives 0xFF, both with the top bit set, while
        // 0x00 gives 0x7F.
        uint64_t high = (((from & low7) + low7) | from) & ~low7;
        // Each top bit moves down to a 1 in its own byte, and times 0xFF that 1 fills the byte
        // without carrying over.
        uint64_t mask = (high >> 7) * 0xFF;
        to = (from & mask) | (to & ~mask);
        std::memcpy(target + x, &to, 8);
    }
    for (; x < width; ++x) {
        if (source[x]) target[x] = source[x];
    }
}

// Steps by the row pitch, not the width, since rows may be padded. It tests no bounds, so callers
// clip or check the coordinates first.
inline uint8_t* Pixel_At(ViewPort& view, int64_t x, int64_t y)
{
    return view.Offset + intptr_t(y) * view.Stride() + intptr_t(x);
}

}  // namespace

// Clips the rectangle against the source view and then the destination, carrying each cut over to
// the other side so that the pixels still match up. Rows are then copied in an order that suits
// overlapping views.
void ViewPort::Blit(ViewPort& destination, int32_t source_x, int32_t source_y, int32_t destination_x,
                    int32_t destination_y, int32_t width, int32_t height, int32_t transparent)
{
    if (!Offset || !destination.Offset) return;
    int64_t from_x = source_x, from_y = source_y, to_x = destination_x, to_y = destination_y;
    int64_t columns = width, rows = height;
    int64_t cut_x, cut_y;
    if (!Clip_To(from_x, from_y, columns, rows, Width, Height, cut_x, cut_y)) return;
    // What is cut from the source's left or top shifts the destination by as much: source_x -5
    // with width 20 leaves 15 columns, drawn 5 further right.
    to_x += cut_x;
    to_y += cut_y;
    if (!Clip_To(to_x, to_y, columns, rows, destination.Width, destination.Height, cut_x, cut_y)) return;
    // The second clip can only shrink the rectangle, so after this shift it still lies inside the
    // source view.
    from_x += cut_x;
    from_y += cut_y;
    width = int32_t(columns);
    height = int32_t(rows);

    const uint8_t* from = Pixel_At(*this, from_x, from_y);
    uint8_t* to = Pixel_At(destination, to_x, to_y);
    if (from == to) return;
    const intptr_t from_stride = Stride();
    const intptr_t to_stride = destination.Stride();
    const bool backwards = from < to;  // an overlapping copy inside one buffer stays right
    for (int32_t row = 0; row < height; ++row) {
        // When the target is higher in memory, the last row goes first. Moving a picture down one
        // row from the top would overwrite each source row before it was read.
        const int32_t y = backwards ? height - 1 - row : row;
        const uint8_t* source_row = from + y * from_stride;
        uint8_t* target_row = to + y * to_stride;
        // Only the lowest bit of transparent counts. memmove copes with overlap inside a row by
        // itself.
        if (!(transparent & 1)) {
            std::memmove(target_row, source_row, size_t(width));
        } else if (target_row >= source_row + width || source_row >= target_row + width) {
            // The word-wide version reads eight pixels before it writes, which is right only for
            // rows that share no bytes.
            Masked_Row(target_row, source_row, width);
        } else if (backwards) {
            // Right to left, so a shift to the right reads each source pixel before it is written
            // over.
            for (int32_t x = width - 1; x >= 0; --x) {
                if (source_row[x]) target_row[x] = source_row[x];
            }
        } else {
            for (int32_t x = 0; x < width; ++x) {
                if (source_row[x]) target_row[x] = source_row[x];
            }
        }
    }
}

// The memory is laid out for the whole rectangle asked for, not its visible part. Bytes for
// clipped pixels are skipped and keep their old contents, and if the visible rows don't fit in
// size nothing is copied.
void ViewPort::To_Buffer(int32_t x, int32_t y, int32_t width, int32_t height, void* memory, int32_t size)
{
    if (!memory || !Offset || width <= 0) return;
    const int64_t row_length = width;
    int64_t left = x, top = y, columns = width, rows = height, cut_x, cut_y;
    if (!Clip_To(left, top, columns, rows, Width, Height, cut_x, cut_y)) return;
    // The rows cut at the top are skipped in memory too: they count toward what must fit.
    if (row_length * (cut_y + rows) > size) return;
    // A 10 by 10 rectangle at (-2, -3), otherwise inside the view, starts at byte 3 * 10 + 2 = 32
    // and needs 10 * (3 + 7) = 100 bytes.
    uint8_t* target = static_cast<uint8_t*>(memory) + intptr_t(cut_y * row_length + cut_x);
    for (int64_t row = 0; row < rows; ++row) {
        std::memcpy(target + intptr_t(row * row_length), Pixel_At(*this, left, top + row), size_t(columns));
    }
}

// The reverse of To_Buffer, with the same layout. No size is passed, so the caller must supply
// memory that reaches through the last visible row.
void ViewPort::From_Buffer(int32_t x, int32_t y, int32_t width, int32_t height, const void* memory, ViewPort& view)
{
    if (!memory || !view.Offset || width <= 0) return;
    const int64_t row_length = width;
    int64_t left = x, top = y, columns = width, rows = height, cut_x, cut_y;
    if (!Clip_To(left, top, columns, rows, view.Width, view.Height, cut_x, cut_y)) return;
    const uint8_t* source = static_cast<const uint8_t*>(memory) + intptr_t(cut_y * row_length + cut_x);
    for (int64_t row = 0; row < rows; ++row) {
        std::memcpy(Pixel_At(view, left, top + row), source + intptr_t(row * row_length), size_t(columns));
    }
}

void ViewPort::Fill_Rect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour)
{
    if (!Offset) return;
    int32_t left = x1, top = y1, right = x2, bottom = y2;
    // The corners may come in either order.
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    // Both corners belong to the rectangle, so equal corners still fill one pixel.
    int32_t width = right - left + 1;
    int32_t height = bottom - top + 1;
    if (left >= Width || top >= Height) return;
    if (left < 0) {
        // left is negative here, so this shortens the width: corners -4 and 5 give 10 columns, of
        // which 6 remain from column 0.
        width += left;
        left = 0;
    }
    if (top < 0) {
        height += top;
        top = 0;
    }
    if (width > Width - left) width = Width - left;
    if (height > Height - top) height = Height - top;
    // Unsigned, so a rectangle wholly left of or above the view draws nothing.
    if (width == 0 || uint32_t(width) > uint32_t(Width)) return;
    if (height == 0 || uint32_t(height) > uint32_t(Height)) return;
    uint8_t* row = Pixel_At(*this, left, top);
    if (Stride() == width) {
        std::memset(row, colour, size_t(width) * height);  // whole rows: one run
        return;
    }
    for (int32_t y = 0; y < height; ++y) std::memset(row + intptr_t(y) * Stride(), colour, size_t(width));
}

void ViewPort::Draw_Rect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour)
{
    // This outer lock is held until all four edges are done, and each edge takes and releases its
    // own within it. Draw_Line doesn't lock, and every Lock that succeeds needs its Unlock.
    if (!Lock()) return;
    if (Lock()) {
        Draw_Line(x1, y1, x2, y1, colour);
        Unlock();
    }
    if (Lock()) {
        Draw_Line(x1, y2, x2, y2, colour);
        Unlock();
    }
    if (Lock()) {
        Draw_Line(x1, y1, x1, y2, colour);
        Unlock();
    }
    if (Lock()) {
        Draw_Line(x2, y1, x2, y2, colour);
        Unlock();
    }
    Unlock();
}

void ViewPort::Remap_Rect(int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t* table)
{
    if (!table || !Offset) return;
    int64_t left = x, top = y, columns = width, rows = height, cut_x, cut_y;
    if (!Clip_To(left, top, columns, rows, Width, Height, cut_x, cut_y)) return;
    for (int64_t row = 0; row < rows; ++row) {
        uint8_t* pixel = Pixel_At(*this, left, top + row);
        // The table is indexed by the pixel's old colour, so it needs an entry for every byte
        // value present. The change is made in place: mapping an area twice applies the table
        // twice.
        for (int64_t column = 0; column < columns; ++column) pixel[column] = table[pixel[column]];
    }
}

void ViewPort::Fill_Tiled(int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t* source,
                          int32_t source_row_length, int32_t source_row_count)
{
    // A picture without rows or columns is refused, as its sizes are divisors below.
    if (!Offset || !source || source_row_length <= 0 || source_row_count <= 0) return;
    int64_t left = x, top = y, columns = width, rows = height, cut_x = 0, cut_y = 0;
    if (left < 0) {
        cut_x = -left;
        columns += left;
        left = 0;
    }
    if (top < 0) {
        cut_y = -top;
        rows += top;
        top = 0;
    }
    if (left + columns > Width) columns = Width - left;
    if (top + rows > Height) rows = Height - top;
    if (columns <= 0 || rows <= 0) return;
    // The picture stays anchored at the rectangle's corner when that is cut off.
    for (int64_t row = 0; row < rows; ++row) {
        // With 5 rows cut off and a picture 4 rows high, the first visible row is picture row 5 %
        // 4 = 1.
        const uint8_t* tile_row = source + intptr_t((row + cut_y) % source_row_count) * source_row_length;
        uint8_t* target = Pixel_At(*this, left, top + row);
        // A rectangle wider than the picture repeats it across.
        int64_t column = 0;
        // Only the first run can begin inside the picture: with 10 columns cut and a row length of
        // 8 it starts at column 2 and copies at most 6 pixels. Later runs start at 0.
        int64_t start = cut_x % source_row_length;
        while (column < columns) {
            int64_t run = source_row_length - start;
            if (run > columns - column) run = columns - column;
            std::memcpy(target + column, tile_row + start, size_t(run));
            column += run;
            start = 0;
        }
    }
}

void ViewPort::Put_Pixel(int32_t x, int32_t y, uint8_t colour)
{
    // As unsigned, negative coordinates become huge, so one comparison per axis covers both sides.
    if (!Offset || uint32_t(x) >= uint32_t(Width) || uint32_t(y) >= uint32_t(Height)) return;
    *Pixel_At(*this, x, y) = colour;
}

int32_t ViewPort::Get_Pixel(int32_t x, int32_t y)
{
    // Outside the view the answer is 0, which the caller can't tell from a pixel of colour 0.
    if (!Offset || uint32_t(x) >= uint32_t(Width) || uint32_t(y) >= uint32_t(Height)) return 0;
    return *Pixel_At(*this, x, y);
}

// Moves the end points onto the view's edges until both lie inside, then steps along the longer
// axis with an integer error term. Both end points are drawn.
void ViewPort::Draw_Line(int32_t from_x, int32_t from_y, int32_t to_x, int32_t to_y, uint8_t colour)
{
    if (!Offset || Width <= 0 || Height <= 0) return;
    // Wide enough that no difference or crossing of far-off end points wraps round.
    int64_t x1 = from_x, y1 = from_y, x2 = to_x, y2 = to_y;
    const int32_t right = Width - 1;
    const int32_t bottom = Height - 1;
    int32_t code1 = Region_Code(x1, y1, right, bottom);
    int32_t code2 = Region_Code(x2, y2, right, bottom);
    while (code1 | code2) {
        // Both ends lie beyond the same edge, so no part of the line can be visible.
        if (code1 & code2) return;
        const bool second = code2 != 0;
        const int32_t code = second ? code2 : code1;
        int64_t x, y;
        // Corners go to one of their edges: above-left to the left, below-left
        // to the bottom, above-right to the top, below-right to the right.
        static const char edges[16] = {0, 'L', 'R', 0, 'T', 'L', 'T', 0, 'B', 'B', 'R', 0, 0, 0, 0, 0};
        // The region code combines 1 for left, 2 for right, 4 for above and 8 for below.
        // Above-left is 5 and picks the left edge; if the moved end is still outside, another
        // round handles it.
        const char side = edges[code];
        const bool horizontal_edge = side == 'T' || side == 'B';
        const int32_t edge = side == 'B' ? bottom : side == 'R' ? right : 0;
        if (horizontal_edge) {
            // The divisor can't be 0: this end is beyond the edge and the other is not beyond the
            // same one. The product of two differences may need more than 64 bits. A line from (0,
            // -10) to (20, 10) meets the top at x = 20 * 10 / 20 = 10.
            x = x1 + int64_t(__int128(x2 - x1) * (edge - y1) / (y2 - y1));
            y = edge;
        } else {
            y = y1 + int64_t(__int128(y2 - y1) * (edge - x1) / (x2 - x1));
            x = edge;
        }
        if (second) {
            x2 = x;
            y2 = y;
            code2 = Region_Code(x2, y2, right, bottom);
        } else {
            x1 = x;
            y1 = y;
            code1 = Region_Code(x1, y1, right, bottom);
        }
    }

    // A level line is one run of bytes; the 1 added counts the end pixel.
    if (y1 == y2) {
        int64_t left = x1 < x2 ? x1 : x2;
        std::memset(Pixel_At(*this, left, y1), colour, size_t(std::abs(x2 - x1)) + 1);
        return;
    }
    // With the upper end first, y only ever grows and step alone carries the direction of x.
    if (y2 < y1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    // Both ends now lie inside the view.
    const int32_t dx = int32_t(std::abs(x2 - x1));
    const int32_t dy = int32_t(y2 - y1);
    const int32_t step = x2 < x1 ? -1 : 1;
    int32_t x = int32_t(x1), y = int32_t(y1);
    if (dx >= dy) {
        // Starting at half the longer axis centres the steps. From (0, 0) to (4, 2) the error
        // starts at 2 and drops by 2 a pixel, giving (0,0), (1,0), (2,1), (3,1), (4,2).
        int32_t error = dx / 2;
        for (int32_t i = 0; i <= dx; ++i) {
            *Pixel_At(*this, x, y) = colour;
            x += step;
            error -= dy;
            if (error < 0) {
                error += dx;
                ++y;
            }
        }
    } else {
        // The same with the axes exchanged. For an upright line dx is 0, so the error never drops
        // and x stays put.
        int32_t error = dy / 2;
        for (int32_t i = 0; i <= dy; ++i) {
            *Pixel_At(*this, x, y) = colour;
            ++y;
            error -= dx;
            if (error < 0) {
                error += dy;
                x += step;
            }
        }
    }
}

// Undoes Pixel_At: with a pitch of 640, an address 1290 bytes in is x 10, y 2. Without a usable
// view or address both results are 0.
void ViewPort::Address_To_Point(const uint8_t* address, int32_t* x, int32_t* y)
{
    if (!x || !y) return;
    if (!address || !Offset || Stride() <= 0) {
        *x = *y = 0;
        return;
    }
    // The whole row pitch, surface padding included, separates two rows.
    const intptr_t offset = address - Offset;
    *x = int32_t(offset % Stride());
    *y = int32_t(offset / Stride());
}

// Returns -1 when nothing is visible, 0 when the rectangle already fits and 1 when it was cut. A
// -1 from the later tests can leave the values partly changed.
int32_t Clip_Rect(int32_t& x, int32_t& y, int32_t& width, int32_t& height, int32_t area_width, int32_t area_height)
{
    int32_t first = Region_Code(x, y, area_width, area_height);
    // This corner is one past the last pixel, and the limits are the full sizes, so a rectangle
    // that exactly fills the area counts as fitting.
    int32_t second = Region_Code(int64_t(x) + width, int64_t(y) + height, area_width, area_height);
    if (first & second) return -1;
    if (!(first | second)) return 0;
    if (x < 0) {
        width += x;
        x = 0;
    }
    if (y < 0) {
        height += y;
        y = 0;
    }
    if (int64_t(x) + width > area_width) {
        width = area_width - x;
        // A rectangle starting exactly at area_width passes the region test and is caught here
        // with a width of 0.
        if (width <= 0) return -1;
    }
    if (int64_t(y) + height > area_height) {
        height = area_height - y;
        if (height <= 0) return -1;
    }
    return 1;
}

// Moves the rectangle without resizing it, each axis on its own. The result is 1 when at least one
// axis was set against an edge.
int32_t Keep_Rect_Inside(int32_t& x, int32_t& y, int32_t width, int32_t height, int32_t area_width, int32_t area_height)
{
    int32_t result = 0;
    if (!(x > 0 && int64_t(x) + width - 1 < area_width)) {
        result = 1;
        if (x <= 0) {
            x = 0;
        } else {
            // With x 90, width 20 and an area of 100, the last column would be 109, so x becomes
            // 80.
            x = int32_t(int64_t(area_width) - width);
        }
    }
    if (!(y > 0 && int64_t(y) + height - 1 < area_height)) {
        result = 1;
        if (y <= 0) {
            y = 0;
        } else {
            y = int32_t(int64_t(area_height) - height);
        }
    }
    return result;
}

void Fill_Square(int32_t x, int32_t y, uint8_t colour, int32_t size, ViewPort& view)
{
    if (size <= 0 || !view.Offset) return;
    // The top left corner must be inside the view: a square starting left of it or above it is not
    // drawn even in part. Only the right and bottom are trimmed.
    if (uint32_t(x) >= uint32_t(view.Width) || uint32_t(y) >= uint32_t(view.Height)) return;
    int32_t width = size < view.Width - x ? size : view.Width - x;
    int32_t height = size < view.Height - y ? size : view.Height - y;
    for (int32_t row = 0; row < height; ++row) std::memset(Pixel_At(view, x, y + row), colour, size_t(width));
}
