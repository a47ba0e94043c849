#include "library/video/upscale.h"

void Upscale_2X_Alternate_Lines(const uint8_t* source, uint8_t* destination, int32_t rows, int32_t source_width,
                                int32_t destination_step)
{
    // The widening works on pixel pairs; an odd or tiny row would read past its end.
    if (!source || !destination || rows <= 0 || source_width < 2 || (source_width & 1)) return;
    for (int32_t row = 0; row < rows; ++row) {
        const uint8_t* from = source;
        uint8_t* to = destination;
        for (int32_t x = 0; x < source_width - 2; ++x) {
            *to++ = from[x];
            *to++ = ColorPairTable[from[x] + 256 * from[x + 1]];
        }
        const uint8_t a = from[source_width - 2];
        const uint8_t b = from[source_width - 1];
        *to++ = a;
        *to++ = ColorPairTable[a + 256 * b];
        *to++ = b;
        *to = 0;  // the last column has no right neighbour to blend with
        source += source_width;
        destination += destination_step;
    }
}
