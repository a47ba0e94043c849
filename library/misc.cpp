/*
 * Independent helpers in pure integer arithmetic. Rounded_Divide does the rounding in both colour
 * conversions, and Distance is the measure in both table builders, so a change to either shifts
 * the colours derived from it. Build_Color_Pair_Table works on globals and stores palette indices,
 * so it has to run again after the palette changes.
 */
#include "library/misc.h"

#include <cstring>

#include "library/video/ddraw.h"
#include "library/globals.h"
#include "platform/msgbox.h"

int32_t Max(int32_t a, int32_t b)
{
    return a > b ? a : b;
}
int32_t Min(int32_t a, int32_t b)
{
    return a < b ? a : b;
}
int32_t Abs(int32_t a)
{
    // Negating as unsigned avoids the signed overflow that INT32_MIN would cause.
    return a < 0 ? int32_t(0u - uint32_t(a)) : a;
}

void Trim_Blanks(char* text)
{
    if (!text) return;
    size_t start = 0;
    while (text[start] == ' ' || text[start] == '\t') ++start;
    // The end never passes below start, so a text of blanks alone becomes empty.
    size_t end = std::strlen(text);
    while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    std::memmove(text, text + start, end - start);
    text[end - start] = '\0';
}

void Copy_Bounded(char* out, size_t size, const char* text)
{
    if (!size) return;
    size_t i = 0;
    // The size test comes before text[i] is read: with size 4 the fourth character is never looked
    // at.
    for (; text && i + 1 < size && text[i]; ++i) out[i] = text[i];
    out[i] = '\0';
}

namespace {
int Fold_Case(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }
}  // namespace

// Stops at the first difference or at a shared NUL; a count of 0 or less compares equal. Folding
// to upper case decides the order against punctuation: "a" against "_" gives 65 - 95 = -30, where
// folding to lower case would give +2.
int Compare_No_Case(const char* a, const char* b, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        const int x = Fold_Case(static_cast<unsigned char>(a[i]));
        const int y = Fold_Case(static_cast<unsigned char>(b[i]));
        if (x != y) return x - y;
        if (x == 0) return 0;
    }
    return 0;
}

int Compare_No_Case(const char* a, const char* b) { return Compare_No_Case(a, b, INT32_MAX); }

// Shifts in one bit at a time from the right: for n = 5 the mask runs 1, 3, 7.
uint32_t Power2_Mask(uint32_t n)
{
    uint32_t mask = 1;
    while (mask < n) mask = (mask << 1) | 1;
    return mask;
}

uint32_t Rounded_Divide(uint32_t a, uint32_t b)
{
    if (b == 0) return 0;
    uint32_t quotient = a / b;
    // The remainder is held against half of b, rounded up: 7 / 2 leaves 1, half is 1, so 3 becomes
    // 4; 4 / 3 leaves 1, half is 2, so 1 stays. The 64-bit sum keeps b + 1 from wrapping at the
    // largest b.
    if (a % b >= uint32_t((uint64_t(b) + 1) / 2)) ++quotient;
    return quotient;
}

// The signs pick the quarter turn (0, 0x40, 0x80 or 0xC0) and the ratio of the shorter to the
// longer side gives the angle inside it, counted backwards from 63 where mirror ends as 0x40. From
// (0,0) to (5,-10) the base is 0 and the ratio 5 * 256 / 10 = 128, shifted to 16, so the facing is
// 16.
uint8_t Facing_Between_Points(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    int64_t dx = int64_t(x2) - x1;
    int64_t dy = int64_t(y1) - y2;
    uint32_t base = 0;
    if (dx < 0) {
        dx = -dx;
        base = 0xC0;
    }
    if (dy < 0) {
        dy = -dy;
        base ^= 0x40;
    }
    uint32_t mirror = (base == 0 || base == 0x80) ? 0x40 : 0;
    uint64_t small, large;
    if (dy >= dx) {
        small = uint64_t(dx);
        large = uint64_t(dy);
        mirror ^= 0x40;
    } else {
        small = uint64_t(dy);
        large = uint64_t(dx);
    }
    // Halving drops low bits and so affects the answer: 9 and 288 become 4 and 144, giving 7
    // instead of 8, which the shift by 3 turns into 0 instead of 1.
    while (small < 256 && large >= 256) {
        small >>= 1;
        large >>= 1;
    }
    // Equal points leave large at 0; the all-ones ratio avoids the division and comes out as
    // facing 255.
    uint32_t ratio = large ? uint32_t(small * 256 / large) : 0xFFFFFFFFu;
    ratio >>= 3;
    if (mirror == 0x40) ratio = 63 - ratio;
    return uint8_t((base + ratio) & 0xFF);
}

uint8_t Facing8_Between_Points(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    // Indexed by four bits: 8 for south, 4 for west, 2 for steeper than the diagonal, 1 for nearer
    // an axis than the diagonal. With dx = 3 and dy = 10 the index is 2 + 1 = 3, which is north.
    // Equal points give index 0 and so 32.
    static const uint8_t Directions[16] = {1, 2, 1, 0, 7, 6, 7, 0, 3, 2, 3, 4, 5, 6, 5, 4};
    int64_t dx = int64_t(x2) - x1;
    int64_t dy = int64_t(y1) - y2;
    int index = 0;
    if (dy < 0) index |= 8;
    if (dx < 0) index |= 4;
    if (dx < 0) dx = -dx;
    if (dy < 0) dy = -dy;
    if (dx < dy) index |= 2;
    int64_t smaller = dx < dy ? dx : dy;
    int64_t larger = dx < dy ? dy : dx;
    if (smaller < (larger + 1) / 2) index |= 1;
    return uint8_t(Directions[index] * 32);
}

void RGB_To_HSV(int red, int green, int blue, int& hue, int& saturation, int& value)
{
    int r = int(Rounded_Divide(uint32_t(red) * 255, 63));
    int g = int(Rounded_Divide(uint32_t(green) * 255, 63));
    int b = int(Rounded_Divide(uint32_t(blue) * 255, 63));
    int high = Max(r, Max(g, b));
    int low = Min(r, Min(g, b));
    value = high;
    saturation = high ? int(Rounded_Divide(uint32_t(high - low) * 255, uint32_t(high))) : 0;
    if (saturation == 0) {
        hue = 0;
        return;
    }
    uint32_t spread = uint32_t(high - low);
    int rc = int(Rounded_Divide(uint32_t(high - r) * 255, spread));
    int gc = int(Rounded_Divide(uint32_t(high - g) * 255, spread));
    int bc = int(Rounded_Divide(uint32_t(high - b) * 255, spread));
    int h;
    // The hue circle has six sectors of 255 steps, 1530 in all, divided by 6 at the end. Pure red
    // takes the first branch with 1275 + 255 = 1530, so its hue is 255; pure green gives 255 + 255
    // = 510 and hue 85.
    if (r == high) {
        h = g == low ? 1275 + bc : 255 - gc;
    } else if (g == high) {
        h = b == low ? 255 + rc : 765 - bc;
    } else {
        h = r == low ? 765 + gc : 1275 - rc;
    }
    hue = int(Rounded_Divide(uint32_t(h), 6));
}

void HSV_To_RGB(int hue, int saturation, int value, int& red, int& green, int& blue)
{
    uint32_t a = uint32_t(hue) * 6;
    uint32_t sector = a / 255;
    uint32_t f = a % 255;
    // Hue 255 gives 1530 / 255 = 6, one past the last sector, with f = 0. It is the same point as
    // hue 0, which is how pure red finds its way back.
    if (sector >= 6) sector = 0;
    uint32_t s = uint32_t(saturation);
    uint32_t v = uint32_t(value);
    uint32_t p = Rounded_Divide((255 - s) * v, 255);
    uint32_t q = Rounded_Divide((255 - Rounded_Divide(s * f, 255)) * v, 255);
    uint32_t t = Rounded_Divide((255 - Rounded_Divide(s * (255 - f), 255)) * v, 255);
    uint32_t rgb[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    red = int(Rounded_Divide(rgb[sector][0] * 63, 255));
    green = int(Rounded_Divide(rgb[sector][1] * 63, 255));
    blue = int(Rounded_Divide(rgb[sector][2] * 63, 255));
}

namespace {

int Distance(const uint8_t* a, const uint8_t* b)
{
    int dr = int(a[0]) - b[0], dg = int(a[1]) - b[1], db = int(a[2]) - b[2];
    return dr * dr + dg * dg + db * db;
}

}  // namespace

uint8_t* Make_Fade_Remap_Table(const uint8_t* palette, uint8_t* table, int colour, int fraction)
{
    if (!palette || !table) return table;
    if (fraction > 255) fraction = 255;
    if (fraction < 0) fraction = 0;
    colour &= 0xFF;
    const uint8_t* target = palette + colour * 3;
    int half = fraction >> 1;
    table[0] = 0;
    for (int i = 240; i < 256; ++i) table[i] = uint8_t(i);
    // A faded colour is matched among the colours that fade (1 - 239).
    for (int i = 1; i < 240; ++i) {
        uint8_t moved[3];
        for (int c = 0; c < 3; ++c) {
            int8_t p = int8_t(palette[i * 3 + c]);
            // The low bit of fraction is lost in half, so 129 acts as 128. For component 40,
            // target 20 and fraction 128 the product is 20 * 64 * 2 = 2560, the shift gives 10,
            // and the result is 30. With 6-bit components the product stays within 16 bits.
            int16_t product = int16_t(int8_t(p - int8_t(target[c])) * half * 2);
            moved[c] = uint8_t(p - int8_t(product >> 8));
        }
        // Starting from the target lets it win ties, and lets it be chosen even when it lies
        // outside 1 - 239.
        int best = colour;
        int best_distance = Distance(palette + colour * 3, moved);
        for (int candidate = 1; candidate < 240 && best_distance != 0; ++candidate) {
            int distance = Distance(palette + candidate * 3, moved);
            if (distance < best_distance) {
                best = candidate;
                best_distance = distance;
            }
        }
        table[i] = uint8_t(best);
    }
    return table;
}

void Build_Color_Pair_Table()
{
    const uint8_t* palette = ColorPairPalette;
    if (!palette) return;
    // The mean of i and j is the mean of j and i: work out one half.
    for (int i = 0; i < 256; ++i) {
        for (int j = i; j < 256; ++j) {
            uint8_t mean[3];
            for (int c = 0; c < 3; ++c) mean[c] = uint8_t((palette[i * 3 + c] + palette[j * 3 + c]) >> 1);
            int best = 0;
            int best_distance = 0x7FFFFFFF;
            for (int k = 0; k < 256; ++k) {
                int distance = Distance(palette + k * 3, mean);
                // The <= gives a tie to the highest index, unlike the fade table, where the
                // earlier match stays. An exact match ends the search, so there the lowest index
                // wins.
                if (distance <= best_distance) {
                    best = k;
                    best_distance = distance;
                    if (distance == 0) break;
                }
            }
            ColorPairTable[256 * i + j] = uint8_t(best);
            ColorPairTable[256 * j + i] = uint8_t(best);
        }
    }
}

void Set_DAC_Entry(int index, int red, int green, int blue)
{
    // Out-of-range values wrap instead of saturating: a component of 64 becomes 0, and index 256
    // becomes entry 0.
    Set_DD_Palette_Entry(index & 0xFF, uint8_t(red & 0x3F), uint8_t(green & 0x3F), uint8_t(blue & 0x3F));
}

void Copy_To_Planar_VGA(ViewPort&) {}

void Show_Info_Message(const char* text)
{
    platform::Message_Box(text, "Hexfall", platform::MessageIcon::Information);
}

void Shake_Display(int) {}
void Empty_Routine(int) {}
int Empty_Value_Routine()
{
    return 0;
}
