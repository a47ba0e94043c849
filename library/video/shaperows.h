// The inner loops of shape drawing: one routine per combination of the four
// effects, used row by row (unclipped cached frames, chosen by each row's
// type) or over a whole rectangle. Every member follows one pixel rule, so
// both families draw the same pixels.
#pragma once

#include <cstdint>

// Effect mode bits.
enum ShapeEffect : int32_t {
    SHAPE_EFFECT_TRANSPARENT = 1,
    SHAPE_EFFECT_TRANSLUCENT = 2,
    SHAPE_EFFECT_FADE = 4,
    SHAPE_EFFECT_SHIMMER = 8,
};
constexpr int32_t SHAPE_ROW_SKIP = 16;  // a row type: every pixel transparent

// The state of one drawing call, shared by all its rows.
struct ShapeRowContext {
    const uint8_t* Translucency = nullptr;  // 256 classes, then a 256-byte row per class
    const uint8_t* Fade = nullptr;
    int32_t FadeCount = 0;
    int32_t ShimmerLevel = 256;  // 0 to 256
    int32_t ShimmerAccumulator = 0;
    int32_t ShimmerIndex = 0;  // 0 to 7
    intptr_t ShimmerOffsets[8] = {};
    // Shimmer reads outside these take the pixel under the drawn one instead.
    const uint8_t* BufferStart = nullptr;
    const uint8_t* BufferEnd = nullptr;
};

// Same row: pixels to the right; next row: pixels to the left, one row down.
extern const uint8_t ShimmerSameRow[8];
extern const uint8_t ShimmerNextRow[8];

using ShapeRowRoutine = void (*)(const uint8_t* source, uint8_t* destination, int32_t count, ShapeRowContext& context);
using ShapeFrameRoutine = void (*)(const uint8_t* source, uint8_t* destination, int32_t rows, int32_t columns,
                                   int32_t source_step, int32_t destination_step, ShapeRowContext& context);

// [mode][row type]: the routine for the effects type AND mode; the skip
// routine for the types 16 to 31.
extern ShapeRowRoutine ShapeRowTable[16][32];
extern const ShapeFrameRoutine ShapeFrameRoutines[16];

// The members the table is rewritten with.
void Shape_Row_Transparent(const uint8_t* source, uint8_t* destination, int32_t count, ShapeRowContext& context);
void Shape_Row_Transparent_Wide(const uint8_t* source, uint8_t* destination, int32_t count, ShapeRowContext& context);
void Shape_Row_Skip(const uint8_t* source, uint8_t* destination, int32_t count, ShapeRowContext& context);
ShapeRowRoutine Shape_Row_Member(int32_t effects, bool single_fade);

// The fade entries (row types 4 and 5) of one mode: the single-pass members
// for a fade count of 1, else the counted ones.
void Set_Shape_Fade_Rows(int32_t mode, bool single);

// Every transparent-copy entry becomes the eight-pixel copy; never undone.
void Enable_MMX_Shape_Rows();

// The table as it was built (tests).
void Reset_Shape_Row_Table();
