// Drawing one decoded shape frame into a view port, clipped, with any of
// transparency, translucency, fading and shimmer.
#pragma once

#include <cstdint>

class ViewPort;
struct FrameRecord;

enum ShapeDrawFlag : int32_t {
    SHAPE_CENTER = 0x20,
    SHAPE_TRANSPARENT = 0x40,
    SHAPE_FADING = 0x100,
    SHAPE_SHIMMER = 0x200,
    SHAPE_TRANSLUCENT = 0x1000,
    SHAPE_SHIMMER_LEVEL = 0x4000,
};
constexpr int32_t SHAPE_ROW_TYPE_FLAGS = SHAPE_TRANSPARENT | SHAPE_FADING | SHAPE_SHIMMER | SHAPE_TRANSLUCENT;

// The extra arguments, each read only when its flag is set.
struct ShapeEffects {
    const uint8_t* Translucency = nullptr;
    const uint8_t* Fade = nullptr;
    int32_t FadeCount = 0;
    int32_t ShimmerPhase = 0;
    int32_t ShimmerLevel = 0;
};

// frame is what Decode_Shape_Frame answered: a cached frame record while the
// shape cache is on, else the pixels. The view port is locked by the caller.
// The extra arguments follow the flags in the order translucency table,
// fade table, fade count, shimmer phase, shimmer level, each only when its
// flag is set.
void Blit_Shape_Frame(int32_t x, int32_t y, int32_t width, int32_t height, void* frame, ViewPort& view, int32_t flags,
                      ...);
void Blit_Shape_Frame(int32_t x, int32_t y, int32_t width, int32_t height, void* frame, ViewPort& view, int32_t flags,
                      const ShapeEffects& effects);

void Build_Row_Types(int32_t width, int32_t height, const uint8_t* pixels, FrameRecord* record, int32_t flags,
                     const uint8_t* translucency);

// Which colours a translucency table blends, as a number; row types built
// with one table are only used again with a table that blends the same colours.
uint32_t Translucency_Mark(const uint8_t* translucency);
