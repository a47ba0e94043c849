/*
 * Draws a frame in three stages: the flags become a mode number and a filled row context, the
 * position is tested against the view port, and the pixels go through a routine chosen by that
 * mode. A frame wholly inside with matching row types is drawn row by row through ShapeRowTable; a
 * clipped one, or one without such types, goes through ShapeFrameRoutines in a single call. Row
 * types are built into a cached record once and not rebuilt, so later draws with other flags take
 * the frame routine.
 */
#include "library/video/shapedraw.h"

#include <cstdarg>

#include "library/globals.h"
#include "library/processor.h"
#include "library/video/drawbuff.h"
#include "library/video/shapecache.h"
#include "library/video/shaperows.h"

namespace {

// One bit per view port edge that the point lies beyond. A point exactly on the right or bottom
// edge gives 0, which lets a frame ending there count as inside.
int32_t Region_Code(int64_t x, int64_t y, int64_t width, int64_t height)
{
    return (x < 0 ? 1 : 0) | (x > width ? 2 : 0) | (y < 0 ? 4 : 0) | (y > height ? 8 : 0);
}

// MMX shares registers with the x87 floating-point unit, so its state has to be cleared before
// other code does such arithmetic.
void Done()
{
    if (MMXEnabled) Clear_MMX_State();
}

}  // namespace

// Only whether each colour blends goes into the number, not what it blends to, because row types
// depend on nothing else in the table.
uint32_t Translucency_Mark(const uint8_t* translucency)
{
    if (!translucency) return 0;
    uint32_t mark = 2166136261u;
    for (int32_t colour = 0; colour < 256; ++colour) {
        mark = (mark ^ (translucency[colour] != 255 ? 1u : 0u)) * 16777619u;
    }
    return mark;
}

void Build_Row_Types(int32_t width, int32_t height, const uint8_t* pixels, FrameRecord* record, int32_t flags,
                     const uint8_t* translucency)
{
    if (!record || !pixels) return;
    if (!translucency) flags &= ~SHAPE_TRANSLUCENT;
    // The key keeps only bits of 0x1340, so a built record can never look like ROW_TYPES_UNBUILT.
    record->RowTypeKey = uint32_t(flags & SHAPE_ROW_TYPE_FLAGS);
    record->TableMark = (flags & SHAPE_TRANSLUCENT) ? Translucency_Mark(translucency) : 0;
    uint8_t* types = record->Row_Types();
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = pixels + int64_t(y) * width;
        int32_t transparent = 0;
        uint8_t bits = 0;
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t pixel = row[x];
            // A transparent pixel adds no effect bits. With transparency and fading, a row of 0,
            // 0, 7, 9 gets both bits, and a row of zeros gets SHAPE_ROW_SKIP.
            if (pixel == 0 && (flags & SHAPE_TRANSPARENT)) {
                ++transparent;
                continue;
            }
            if (flags & SHAPE_SHIMMER) bits |= SHAPE_EFFECT_SHIMMER;
            // A shimmered pixel takes a background colour, which may blend whatever the frame's own colour.
            if ((flags & SHAPE_TRANSLUCENT) && (translucency[pixel] != 255 || (flags & SHAPE_SHIMMER))) {
                bits |= SHAPE_EFFECT_TRANSLUCENT;
            }
            if (flags & SHAPE_FADING) bits |= SHAPE_EFFECT_FADE;
        }
        if (transparent && transparent == width) {
            types[y] = SHAPE_ROW_SKIP;
        } else {
            types[y] = uint8_t((transparent ? SHAPE_EFFECT_TRANSPARENT : 0) | bits);
        }
    }
}

void Blit_Shape_Frame(int32_t x, int32_t y, int32_t width, int32_t height, void* frame, ViewPort& view, int32_t flags,
                      ...)
{
    ShapeEffects effects;
    va_list args;
    va_start(args, flags);
    // The order and conditions here are the calling convention: an argument passed without its
    // flag would shift the later ones.
    if (flags & SHAPE_TRANSLUCENT) effects.Translucency = va_arg(args, const uint8_t*);
    if (flags & SHAPE_FADING) {
        effects.Fade = va_arg(args, const uint8_t*);
        effects.FadeCount = va_arg(args, int32_t);
    }
    if (flags & SHAPE_SHIMMER) effects.ShimmerPhase = va_arg(args, int32_t);
    if ((flags & SHAPE_SHIMMER) && (flags & SHAPE_SHIMMER_LEVEL)) effects.ShimmerLevel = va_arg(args, int32_t);
    va_end(args);
    Blit_Shape_Frame(x, y, width, height, frame, view, flags, effects);
}

void Blit_Shape_Frame(int32_t x, int32_t y, int32_t width, int32_t height, void* frame, ViewPort& view, int32_t flags,
                      const ShapeEffects& effects)
{
    if (!frame || width <= 0 || height <= 0 || !view.Offset) return Done();
    FrameRecord* record = ShapeCacheEnabled ? static_cast<FrameRecord*>(frame) : nullptr;
    const uint8_t* pixels = record ? Get_Cached_Frame_Data(frame) : static_cast<const uint8_t*>(frame);
    if (!pixels) return Done();
    if (flags & SHAPE_CENTER) {
        x -= width >> 1;
        y -= height >> 1;
    }
    // A translucency flag without a table has nothing to blend through.
    if (!effects.Translucency) flags &= ~SHAPE_TRANSLUCENT;

    ShapeRowContext context;
    int32_t mode = 0;
    if (flags & SHAPE_TRANSPARENT) mode |= SHAPE_EFFECT_TRANSPARENT;
    if (flags & SHAPE_TRANSLUCENT) {
        mode |= SHAPE_EFFECT_TRANSLUCENT;
        context.Translucency = effects.Translucency;
    }
    if ((flags & SHAPE_FADING) && effects.Fade && (effects.FadeCount & 63)) {
        mode |= SHAPE_EFFECT_FADE;
        context.Fade = effects.Fade;
        context.FadeCount = effects.FadeCount & 63;
        // The row table is shared between draws and may still hold the choice made for another
        // fade count.
        Set_Shape_Fade_Rows(mode, context.FadeCount == 1);
    }
    if (flags & SHAPE_SHIMMER) {
        mode |= SHAPE_EFFECT_SHIMMER;
        // Works out to the phase's low three bits: phase 9 gives 18, 18 & 14 is 2, index 1. A
        // negative phase uses its magnitude and reads from the next row instead. 64 bits keep the
        // doubling from overflowing.
        const int64_t s = 2 * int64_t(effects.ShimmerPhase);
        const int32_t stride = view.Stride();
        if (s >= 0) {
            context.ShimmerIndex = int32_t((s & 14) / 2);
            for (int32_t i = 0; i < 8; ++i) context.ShimmerOffsets[i] = ShimmerSameRow[i];
        } else {
            context.ShimmerIndex = int32_t(((-s) & 14) / 2);
            for (int32_t i = 0; i < 8; ++i) context.ShimmerOffsets[i] = intptr_t(stride) - ShimmerNextRow[i];
        }
        context.ShimmerLevel = (flags & SHAPE_SHIMMER_LEVEL) ? (effects.ShimmerLevel & 255) : 256;
        // Displaced reads may leave the view port but must stay within the whole draw buffer, when
        // that is known.
        const DrawBuffer* owner = view.Owner;
        if (owner && owner->Offset) {
            context.BufferStart = owner->Offset;
            context.BufferEnd = owner->Offset + int64_t(owner->Height - 1) * owner->Stride() + owner->Width;
        } else {
            context.BufferStart = view.Offset;
            context.BufferEnd = view.Offset + int64_t(view.Height - 1) * stride + view.Width;
        }
    }

    bool row_path = false;
    if (record) {
        if (record->RowTypeKey == ROW_TYPES_UNBUILT) {
            Build_Row_Types(width, height, pixels, record, flags, effects.Translucency);
            row_path = true;
        } else {
            row_path = record->RowTypeKey == uint32_t(flags & SHAPE_ROW_TYPE_FLAGS) &&
                       (!(flags & SHAPE_TRANSLUCENT) || record->TableMark == Translucency_Mark(effects.Translucency));
        }
    }

    const int32_t first = Region_Code(x, y, view.Width, view.Height);
    const int32_t second = Region_Code(int64_t(x) + width, int64_t(y) + height, view.Width, view.Height);
    if (first & second) return Done();
    const int32_t stride = view.Stride();
    if (first | second) {
        const int32_t skip_x = x < 0 ? -x : 0;
        const int32_t skip_y = y < 0 ? -y : 0;
        const int64_t left = x < 0 ? 0 : x;
        const int64_t top = y < 0 ? 0 : y;
        const int64_t right = int64_t(x) + width < view.Width ? int64_t(x) + width : view.Width;
        const int64_t bottom = int64_t(y) + height < view.Height ? int64_t(y) + height : view.Height;
        const int64_t columns = right - left;
        const int64_t rows = bottom - top;
        // Needed for a frame that only touches an edge: x = -20 with width 20 passes the corner
        // test but leaves no columns.
        if (columns <= 0 || rows <= 0) return Done();
        const uint8_t* source = pixels + int64_t(skip_y) * width + skip_x;
        uint8_t* destination = view.Offset + top * stride + left;
        // With x = -5, width 20 and a view 100 wide, 15 columns are drawn from source column 5,
        // and the source step of 5 skips the hidden pixels between rows.
        ShapeFrameRoutines[mode](source, destination, int32_t(rows), int32_t(columns), int32_t(width - columns),
                                 int32_t(stride - columns), context);
        return Done();
    }

    uint8_t* destination = view.Offset + int64_t(y) * stride + x;
    if (row_path) {
        const uint8_t* types = record->Row_Types();
        for (int32_t row = 0; row < height; ++row) {
            // The table applies only effects present in both mode and row type, so fade bits built
            // into a row do nothing when this draw has no fade.
            ShapeRowTable[mode][types[row] & 31](pixels, destination, width, context);
            pixels += width;
            destination += stride;
        }
    } else {
        ShapeFrameRoutines[mode](pixels, destination, height, width, 0, stride - width, context);
    }
    Done();
}
