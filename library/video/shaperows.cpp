/*
 * Copies pixels under a mix of four effects, with one template instance per mix so that the effect
 * tests are settled at compile time. Frame routines run one mix over a rectangle; row routines are
 * reached through a table indexed by draw mode and row type, which gives plain or empty rows
 * cheaper members. That table is writable state shared by all draws. The shimmer index and
 * accumulator live in the caller's context and run on from row to row.
 */
#include "library/video/shaperows.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

const uint8_t ShimmerSameRow[8] = {1, 3, 2, 5, 2, 3, 4, 1};
const uint8_t ShimmerNextRow[8] = {1, 3, 2, 5, 2, 4, 3, 1};

namespace {

// The address is compared as a number because it may fall outside the buffer, where the pixel
// already at the destination is used instead. The index moves on either way, so the cycle of eight
// is kept.
inline uint8_t Displaced(uint8_t* destination, ShapeRowContext& context)
{
    const uintptr_t at = uintptr_t(destination) + uintptr_t(context.ShimmerOffsets[context.ShimmerIndex]);
    context.ShimmerIndex = (context.ShimmerIndex + 1) & 7;
    if (at < uintptr_t(context.BufferStart) || at >= uintptr_t(context.BufferEnd)) return *destination;
    return *reinterpret_cast<const uint8_t*>(at);
}

// The pixel rule. An undisplaced pixel of a shimmer below full level keeps
// its own colour and goes on through the later steps, in every member.
template <int32_t Effects, bool SingleFade>
inline void Put(uint8_t pixel, uint8_t* destination, ShapeRowContext& context)
{
    // Leaves before the accumulator is touched, so holes do not use up shimmer steps.
    if ((Effects & SHAPE_EFFECT_TRANSPARENT) && pixel == 0) return;
    uint8_t value = pixel;
    if (Effects & SHAPE_EFFECT_SHIMMER) {
        // At level 128, starting from 0, the sum runs 128, 256, so every second drawn pixel is
        // displaced; at 256 each one is.
        context.ShimmerAccumulator += context.ShimmerLevel;
        if (context.ShimmerAccumulator >= 256) {
            context.ShimmerAccumulator -= 256;
            value = Displaced(destination, context);
        }
    }
    if (Effects & SHAPE_EFFECT_TRANSLUCENT) {
        const uint8_t blend = context.Translucency[value];
        // The first 256 bytes give a blend row per colour, 255 meaning opaque; the rows follow.
        // Blend row 2 over background 10 reads entry 256 + 512 + 10 = 778.
        if (blend != 255) value = context.Translucency[256 + 256 * int32_t(blend) + *destination];
    }
    if (Effects & SHAPE_EFFECT_FADE) {
        if (SingleFade) {
            value = context.Fade[value];
        } else {
            for (int32_t i = 0; i < context.FadeCount; ++i) value = context.Fade[value];
        }
    }
    *destination = value;
}

template <int32_t Effects, bool SingleFade>
void Row(const uint8_t* source, uint8_t* destination, int32_t count, ShapeRowContext& context)
{
    if constexpr (Effects == 0) {
        std::memcpy(destination, source, size_t(count));
    } else if constexpr (Effects == SHAPE_EFFECT_TRANSPARENT) {
        for (int32_t i = 0; i < count; ++i) {
            if (source[i]) destination[i] = source[i];
        }
    } else {
        // Left to right is required: same-row shimmer reads pixels to the right, which must still
        // be background and not yet drawn.
        for (int32_t i = 0; i < count; ++i) Put<Effects, SingleFade>(source[i], destination + i, context);
    }
}

void Wide_Row(const uint8_t* source, uint8_t* destination, int32_t count, ShapeRowContext& context);

template <int32_t Effects>
void Frame(const uint8_t* source, uint8_t* destination, int32_t rows, int32_t columns, int32_t source_step,
           int32_t destination_step, ShapeRowContext& context)
{
    for (int32_t y = 0; y < rows; ++y) {
        // Transparent rows eight pixels a step, as the row path's copy does.
        if constexpr (Effects == SHAPE_EFFECT_TRANSPARENT) {
            Wide_Row(source, destination, columns, context);
        } else {
            Row<Effects, false>(source, destination, columns, context);
        }
        // The steps are what remains of a line after the drawn columns, not full strides.
        source += columns + source_step;
        destination += columns + destination_step;
    }
}

template <int32_t... E>
constexpr ShapeRowRoutine Counted_Members[] = {Row<E, false>...};
template <int32_t... E>
constexpr ShapeRowRoutine Single_Members[] = {Row<E, true>...};
template <int32_t... E>
constexpr ShapeFrameRoutine Frame_Members[] = {Frame<E>...};

const ShapeRowRoutine* Counted = Counted_Members<0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15>;
const ShapeRowRoutine* Single = Single_Members<0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15>;

}  // namespace

const ShapeFrameRoutine ShapeFrameRoutines[16] = {Frame<0>,  Frame<1>,  Frame<2>,  Frame<3>, Frame<4>,  Frame<5>,
                                                  Frame<6>,  Frame<7>,  Frame<8>,  Frame<9>, Frame<10>, Frame<11>,
                                                  Frame<12>, Frame<13>, Frame<14>, Frame<15>};

ShapeRowRoutine ShapeRowTable[16][32];

namespace {
void Wide_Row(const uint8_t* source, uint8_t* destination, int32_t count, ShapeRowContext& context)
{
    Shape_Row_Transparent_Wide(source, destination, count, context);
}
}  // namespace

void Shape_Row_Transparent(const uint8_t* source, uint8_t* destination, int32_t count, ShapeRowContext& context)
{
    Row<SHAPE_EFFECT_TRANSPARENT, false>(source, destination, count, context);
}

// Eight pixels a step in plain 64-bit arithmetic, which every processor has.
void Shape_Row_Transparent_Wide(const uint8_t* source, uint8_t* destination, int32_t count, ShapeRowContext& context)
{
    if (count < 8) {
        Shape_Row_Transparent(source, destination, count, context);
        return;
    }
    constexpr uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
    int32_t done = 0;
#if defined(__SSE2__)
    // Sixteen at a time where the processor has SSE2, which every 64-bit x86 does.
    const __m128i zero = _mm_setzero_si128();
    for (; count - done >= 16; done += 16) {
        const __m128i from = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + done));
        const __m128i to = _mm_loadu_si128(reinterpret_cast<const __m128i*>(destination + done));
        const __m128i keep = _mm_cmpeq_epi8(from, zero);
        const __m128i result = _mm_or_si128(_mm_and_si128(keep, to), _mm_andnot_si128(keep, from));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + done), result);
    }
#endif
    // Without this test the do loop would write past the end when the 16-byte steps leave a short
    // rest: count 20 leaves 4 for the tail below, while count 24 leaves 8 for one pass.
    if (done == 0 || count - done >= 8) {
        do {
            uint64_t from, to;
            std::memcpy(&from, source + done, 8);
            std::memcpy(&to, destination + done, 8);
            // High bit of each byte set exactly where the source byte is 0.
            const uint64_t holes = ~(((from & low7) + low7) | from | low7);
            // A source byte of 0 gives 0x80 in holes, then 1, then 0xFF, which keeps the
            // destination byte; a byte of 5 gives 0 and is copied.
            const uint64_t keep = (holes >> 7) * 0xFF;
            const uint64_t result = (to & keep) | (from & ~keep);
            std::memcpy(destination + done, &result, 8);
            done += 8;
        } while (count - done > 8);
    }
    if (count > done) Shape_Row_Transparent(source + done, destination + done, count - done, context);
}

void Shape_Row_Skip(const uint8_t*, uint8_t*, int32_t, ShapeRowContext&) {}

ShapeRowRoutine Shape_Row_Member(int32_t effects, bool single_fade)
{
    effects &= 15;
    // This named function is answered instead of the template instance because the table code
    // recognises the plain copy by comparing its address.
    if (effects == SHAPE_EFFECT_TRANSPARENT) return Shape_Row_Transparent;
    return single_fade && (effects & SHAPE_EFFECT_FADE) ? Single[effects] : Counted[effects];
}

void Reset_Shape_Row_Table()
{
    for (int32_t mode = 0; mode < 16; ++mode) {
        for (int32_t type = 0; type < 32; ++type) {
            // Effects the draw does not use are masked off the row's type, and types from 16 up
            // draw nothing. Refilling also undoes Enable_MMX_Shape_Rows.
            ShapeRowTable[mode][type] = type < 16 ? Shape_Row_Member(type & mode, false) : Shape_Row_Skip;
        }
    }
}

namespace {
struct TableBuilder {
    TableBuilder() { Reset_Shape_Row_Table(); }
} BuildTable;
}  // namespace

// Only row types 4 and 5 switch; other rows with a fade keep the counting loop, which gives the
// same result for a count of 1. The choice stays in the table for later draws in that mode.
void Set_Shape_Fade_Rows(int32_t mode, bool single)
{
    mode &= 15;
    for (int32_t type = 4; type <= 5; ++type) {
        ShapeRowRoutine member = Shape_Row_Member(type & mode, single);
        ShapeRowRoutine& entry = ShapeRowTable[mode][type];
        // The eight-pixel copy stays where it was put.
        if (entry != Shape_Row_Transparent_Wide || member != Shape_Row_Transparent) entry = member;
    }
}

// Must follow the filling of the table and be repeated after a reset. A second call in a row finds
// nothing left to change.
void Enable_MMX_Shape_Rows()
{
    for (auto& mode : ShapeRowTable) {
        for (ShapeRowRoutine& entry : mode) {
            if (entry == Shape_Row_Transparent) entry = Shape_Row_Transparent_Wide;
        }
    }
}
