// The region code and the rectangle clipper that the blitters share.
#pragma once

#include <cstdint>

namespace clipping {

enum : int32_t { CODE_LEFT = 1, CODE_RIGHT = 2, CODE_ABOVE = 4, CODE_BELOW = 8 };

// Right and bottom count as beyond only past the area's width and height.
// Corners are 64-bit: a far position plus a huge size must not wrap round.
inline int32_t Region_Code(int64_t x, int64_t y, int64_t width, int64_t height)
{
    int32_t code = 0;
    if (x < 0) code |= CODE_LEFT;
    if (x > width) code |= CODE_RIGHT;
    if (y < 0) code |= CODE_ABOVE;
    if (y > height) code |= CODE_BELOW;
    return code;
}

// Clips (x, y, width, height) to an area; answers false when nothing is left.
// cut_x and cut_y get what was cut off at the left and at the top. What is
// left lies inside the area, so it fits 32 bits again.
inline bool Clip_To(int64_t& x, int64_t& y, int64_t& width, int64_t& height, int32_t area_width,
                    int32_t area_height, int64_t& cut_x, int64_t& cut_y)
{
    cut_x = cut_y = 0;
    int32_t first = Region_Code(x, y, area_width, area_height);
    int32_t second = Region_Code(x + width, y + height, area_width, area_height);
    if (first & second) return false;
    if (first | second) {
        if (x < 0) {
            cut_x = -x;
            width += x;
            x = 0;
        }
        if (y < 0) {
            cut_y = -y;
            height += y;
            y = 0;
        }
        if (x + width > area_width) width = area_width - x;
        if (y + height > area_height) height = area_height - y;
    }
    return width > 0 && height > 0;
}

}  // namespace clipping
