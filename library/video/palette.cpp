/*
 * Installs palettes and moves the installed one toward another in small steps. Install_Palette
 * copies the colours into CurrentPalette and hands them to the display, and fades start from that
 * copy. Fade_Toward_Palette gets the length and size of a step from Fade_Setup, then repeats
 * Fade_Step against the clock until nothing differs. Make_Shade_Table works in memory alone and
 * matches colours to the nearest entry of a shifted version of themselves.
 */
#include "library/video/palette.h"

#include <cstring>

#include "library/video/ddraw.h"
#include "library/timer.h"
#include "platform/timer.h"
#include "platform/video.h"

namespace {

struct InvalidPalette {
    // No component can be 0xFF, so the first install or fade always differs.
    InvalidPalette() { std::memset(CurrentPalette, 0xFF, sizeof(CurrentPalette)); }
};

}  // namespace

uint8_t CurrentPalette[768];
static InvalidPalette InitialPalette;
void (*PaletteFadeCallback)() = nullptr;

void Install_Palette(const void* palette)
{
    if (!palette) return;
    std::memcpy(CurrentPalette, palette, sizeof(CurrentPalette));
    Set_DD_Palette(CurrentPalette);
}

// The entry is changed in the caller's palette, and then the whole of that palette is installed,
// not the one colour.
void Set_Palette_Entry(void* palette, int32_t index, const uint8_t* rgb)
{
    if (!palette || !rgb || index < 0 || index > 255) return;
    std::memcpy(static_cast<uint8_t*>(palette) + index * 3, rgb, 3);
    Install_Palette(palette);
}

void Fade_Setup(const void* target, int32_t duration, int16_t& step_time, int16_t& step_size)
{
    const uint8_t* to = static_cast<const uint8_t*>(target);
    int32_t largest = 0;
    for (int i = 0; i < 768; ++i) {
        int32_t difference = int32_t(to[i]) - CurrentPalette[i];
        if (difference < 0) difference = -difference;
        if (difference > largest) largest = difference;
    }
    int32_t unit = duration * 256;  // in 1/256 ticks
    if (largest != 0) {
        unit = duration * 256 / largest;
        if (unit > 0x7FFF) unit = 0x7FFF;
    }
    int32_t time = unit;
    int32_t size = 1;
    // Steps shorter than one tick are joined. Duration 30 with a largest difference of 63 gives
    // unit 121, then 242, then 363: a step of 3 about every 1.4 ticks, 21 steps in all. With
    // duration 0 the size grows past the largest difference, so one step does the fade.
    while (size <= largest && time < 256) {
        time += unit;
        size += 1;
    }
    step_time = int16_t(time);
    step_size = int16_t(size);
}

int32_t Fade_Step(const void* target, int32_t step_size)
{
    const uint8_t* to = static_cast<const uint8_t*>(target);
    uint8_t copy[768];
    std::memcpy(copy, CurrentPalette, sizeof(copy));
    bool changed = false;
    for (int i = 0; i < 768; ++i) {
        int32_t component = copy[i];
        int32_t goal = to[i];
        if (component == goal) continue;
        changed = true;
        if (component < goal) {
            component += step_size;
            if (component > goal) component = goal;
        } else {
            component -= step_size;
            if (component < goal) component = goal;
        }
        copy[i] = uint8_t(component);
    }
    if (!changed) return 0;
    Install_Palette(copy);
    return 1;
}

void Fade_Toward_Palette(const void* target, int32_t duration, void (*callback)())
{
    if (!target) return;
    PaletteFadeCallback = callback;
    int16_t step_time = 0;
    int16_t step_size = 0;
    Fade_Setup(target, duration, step_time, step_size);
    int32_t deadline = SystemClock.Time();
    int32_t fraction = 0;
    for (;;) {
        // The part of a tick left over is carried on: a step time of 363 moves the deadline by 1,
        // 1 and then 2 ticks. Counting from the last deadline rather than the clock keeps delays
        // from adding up.
        fraction += step_time;
        deadline += fraction / 256;
        fraction &= 0xFF;
        int32_t changed = Fade_Step(target, step_size);
        if (changed) {
            platform::Video_Update();  // each step is seen, not only the last
            // The clock stands still without a timer system; then no wait could end.
            while (ActiveTimerSystem && SystemClock.Time() < deadline) {
                if (callback) callback();
                platform::Clock_Idle();
            }
        }
        if (callback) callback();
        if (!changed) break;
    }
}

// Moves entry a by one unit per component toward entry b, in the given palette alone; nothing is
// installed. 0 means that the colours match or the arguments were refused.
int32_t Step_Palette_Entry(void* palette, int16_t entry_a, int16_t entry_b)
{
    if (!palette || entry_a < 0 || entry_a > 255 || entry_b < 0 || entry_b > 255) return 0;
    uint8_t* a = static_cast<uint8_t*>(palette) + entry_a * 3;
    const uint8_t* b = static_cast<uint8_t*>(palette) + entry_b * 3;
    int32_t changed = 0;
    for (int c = 0; c < 3; ++c) {
        if (a[c] < b[c]) {
            ++a[c];
            changed = 1;
        } else if (a[c] > b[c]) {
            --a[c];
            changed = 1;
        }
    }
    return changed;
}

uint8_t* Make_Shade_Table(const void* palette, uint8_t* table, int32_t target, int32_t fraction)
{
    if (!palette || !table) return table;
    const uint8_t* colours = static_cast<const uint8_t*>(palette);
    if (fraction > 255) fraction = 255;
    if (fraction < 0) fraction = 0;
    const int32_t half = fraction / 2;
    const uint8_t* goal = colours + (target & 0xFF) * 3;
    // Colour 0 stays 0 and is not a candidate for the others.
    table[0] = 0;
    for (int32_t c = 1; c < 256; ++c) {
        int32_t wanted[3];
        for (int k = 0; k < 3; ++k) {
            int32_t x = int8_t(colours[c * 3 + k]);
            int32_t difference = int8_t(uint8_t(x - int8_t(goal[k])));
            // The move is the high byte of the doubled 16-bit product: a floor division by 128.
            int32_t product = int16_t(difference * half * 2);
            // With fraction 128 half is 64, so a component of 40 with goal 0 moves by 20. Fraction
            // 255 gives half 127 and a move of 39, one short of the goal.
            int32_t move = product >> 8;
            wanted[k] = int8_t(uint8_t(x - move));
        }
        int32_t best = 0;
        int32_t best_distance = 0x7FFFFFFF;
        for (int32_t e = 1; e < 256; ++e) {
            // A colour is not matched with itself, even at fraction 0.
            if (e == c) continue;
            int32_t distance = 0;
            for (int k = 0; k < 3; ++k) {
                int32_t d = int32_t(colours[e * 3 + k]) - wanted[k];
                distance += d * d;
            }
            // Among equally near entries the last one wins, except that an exact match ends the
            // search at once.
            if (distance <= best_distance) {
                best = e;
                best_distance = distance;
                if (distance == 0) break;
            }
        }
        table[c] = uint8_t(best);
    }
    return table;
}
