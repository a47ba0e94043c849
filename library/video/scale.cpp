// Nearest-pixel scaled copies between view ports, in 16.16 fixed point.
#include "library/video/clip.h"
#include "library/video/drawbuff.h"

namespace {

// Columns advance in 16.16 fixed point and rows by an error count, so the two can round
// differently: 10 pixels scaled to 4 take columns 0, 2, 5 and 7 but rows 0, 2, 4 and 7.
template <bool Transparent, bool Remapped>
void Scale_Rows(const uint8_t* source, intptr_t source_stride, uint8_t* target, intptr_t target_stride, int32_t width,
                int32_t height, uint32_t step, int32_t row_quotient, int32_t row_remainder, int32_t destination_height,
                const uint8_t* remap)
{
    const uint32_t whole = step >> 16;
    const uint32_t part = step & 0xFFFF;
    int32_t error = -destination_height;
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* from = source;
        uint32_t fraction = 0;
        for (int32_t x = 0; x < width; ++x) {
            uint8_t pixel = *from;
            // Transparency is judged on the source pixel: a colour that remap turns into 0 is
            // still drawn.
            if (!Transparent || pixel) target[x] = Remapped ? remap[pixel] : pixel;
            fraction += part;
            from += whole + (fraction >> 16);
            fraction &= 0xFFFF;
        }
        target += target_stride;
        source += intptr_t(row_quotient) * source_stride;
        error += row_remainder;
        if (error > 0) {
            source += source_stride;
            error -= destination_height;
        }
    }
}

}  // namespace

void ViewPort::Scale_Blit(ViewPort& destination, int32_t source_x, int32_t source_y, int32_t destination_x,
                          int32_t destination_y, int32_t source_width, int32_t source_height, int32_t destination_width,
                          int32_t destination_height, int32_t transparent, const uint8_t* remap)
{
    // Sizes of 0 are refused here because the sizes are divisors further down.
    if (source_width <= 0 || source_height <= 0 || destination_width <= 0 || destination_height <= 0) return;
    if (!Offset || !destination.Offset) return;

    // Clipping one side moves the other side's edges in proportion, always
    // from the positions passed in. Edges are 64-bit so that far positions
    // and huge sizes cannot wrap round.
    const int64_t sx = source_x, sy = source_y, dx = destination_x, dy = destination_y;
    const int64_t sw = source_width, sh = source_height, dw = destination_width, dh = destination_height;
    int64_t left = sx, top = sy, columns = sw, rows = sh, cut_x, cut_y;
    if (!clipping::Clip_To(left, top, columns, rows, Width, Height, cut_x, cut_y)) return;
    // Edges are scaled and then subtracted, not the width itself, so rounding stays tied to
    // positions. A source 10 wide at -5, drawn 20 wide at 100, keeps 5 columns and lands at 110,
    // 10 wide.
    int64_t to_left = dx + (left - sx) * dw / sw, to_top = dy + (top - sy) * dh / sh;
    int64_t width = dx + (left + columns - sx) * dw / sw - to_left;
    int64_t height = dy + (top + rows - sy) * dh / sh - to_top;
    if (!clipping::Clip_To(to_left, to_top, width, height, destination.Width, destination.Height, cut_x, cut_y)) return;
    // When the destination is cut on its left or top side, the source start follows. Drawn 20 wide
    // at -6 from a source 10 wide at 0, the copy starts at source column 3.
    if (cut_x > 0) left = sx + (to_left - dx) * sw / dw;
    if (cut_y > 0) top = sy + (to_top - dy) * sh / dh;
    if (left < 0 || top < 0 || left >= Width || top >= Height) return;

    // The scale comes from the full sizes, not the clipped ones, so clipping does not stretch what
    // remains.
    const uint32_t step = uint32_t((sw << 16) / dw);
    const int32_t quotient = source_height / destination_height;
    const int32_t remainder = source_height % destination_height;

    // Never sample outside the source view, whatever the rounding above did.
    while (width > 0 && left + ((int64_t(width - 1) * step) >> 16) >= Width) --width;
    {
        // This walks the rows as Scale_Rows will, without drawing, and stops at the source view's
        // last row. Both loops have to advance in the same way, or the count no longer guards the
        // reads.
        int64_t row = top, error = -destination_height, rows = 0;
        while (rows < height && row < Height) {
            ++rows;
            row += quotient;
            error += remainder;
            if (error > 0) {
                ++row;
                error -= destination_height;
            }
        }
        height = rows;
    }
    if (width <= 0 || height <= 0) return;

    const uint8_t* from = Offset + intptr_t(top) * Stride() + intptr_t(left);
    uint8_t* to = destination.Offset + intptr_t(to_top) * destination.Stride() + intptr_t(to_left);
    const bool clear = transparent != 0;
    // Transparency and remapping are chosen once per call, which keeps these choices out of the
    // pixel loop. The two versions without remapping do not touch the table, so it may be null
    // there.
    if (!clear && !remap) {
        Scale_Rows<false, false>(from, Stride(), to, destination.Stride(), int32_t(width), int32_t(height), step,
                                 quotient, remainder, destination_height, remap);
    } else if (!clear) {
        Scale_Rows<false, true>(from, Stride(), to, destination.Stride(), int32_t(width), int32_t(height), step,
                                quotient, remainder, destination_height, remap);
    } else if (!remap) {
        Scale_Rows<true, false>(from, Stride(), to, destination.Stride(), int32_t(width), int32_t(height), step,
                                quotient, remainder, destination_height, remap);
    } else {
        Scale_Rows<true, true>(from, Stride(), to, destination.Stride(), int32_t(width), int32_t(height), step,
                               quotient, remainder, destination_height, remap);
    }
}
