// Nearest-pixel scaled copies between view ports, in 16.16 fixed point.
#include "library/video/drawbuff.h"

namespace {

int32_t Code(int64_t x, int64_t y, int32_t width, int32_t height)
{
    int32_t code = 0;
    if (x < 0) code |= 1;
    if (x > width) code |= 2;
    if (y < 0) code |= 4;
    if (y > height) code |= 8;
    return code;
}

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
    if (source_width <= 0 || source_height <= 0 || destination_width <= 0 || destination_height <= 0) return;
    if (!Offset || !destination.Offset) return;

    // Source clipping moves the destination edges in proportion, always
    // from the positions passed in. Edges are 64-bit so that far positions
    // and huge sizes cannot wrap round.
    const int64_t sx = source_x, sy = source_y, dx = destination_x, dy = destination_y;
    const int64_t sw = source_width, sh = source_height, dw = destination_width, dh = destination_height;
    int64_t left = sx, top = sy;
    int64_t right = sx + sw, bottom = sy + sh;
    int32_t first = Code(left, top, Width, Height);
    int32_t second = Code(right, bottom, Width, Height);
    if (first & second) return;
    int64_t to_left = dx, to_top = dy;
    int64_t to_right = dx + dw, to_bottom = dy + dh;
    if (left < 0) {
        to_left = dx + (0 - sx) * dw / sw;
        left = 0;
    }
    if (right > Width) to_right = dx + (Width - sx) * dw / sw;
    if (top < 0) {
        to_top = dy + (0 - sy) * dh / sh;
        top = 0;
    }
    if (bottom > Height) to_bottom = dy + (Height - sy) * dh / sh;

    first = Code(to_left, to_top, destination.Width, destination.Height);
    second = Code(to_right, to_bottom, destination.Width, destination.Height);
    if (first & second) return;
    if (to_left < 0) {
        left = sx + (0 - dx) * sw / dw;
        to_left = 0;
    }
    if (to_top < 0) {
        top = sy + (0 - dy) * sh / dh;
        to_top = 0;
    }
    if (to_right > destination.Width) to_right = destination.Width;
    if (to_bottom > destination.Height) to_bottom = destination.Height;
    int64_t width = to_right - to_left;
    int64_t height = to_bottom - to_top;
    if (width <= 0 || height <= 0) return;
    if (left < 0 || top < 0 || left >= Width || top >= Height) return;

    const uint32_t step = uint32_t((sw << 16) / dw);
    const int32_t quotient = source_height / destination_height;
    const int32_t remainder = source_height % destination_height;

    // Never sample outside the source view, whatever the rounding above did.
    while (width > 0 && left + ((int64_t(width - 1) * step) >> 16) >= Width) --width;
    {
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
