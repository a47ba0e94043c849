/*
 * Draws placeholder infantry frames whose two colours encode the frame number, and decodes the
 * number from such a pair. The low colour carries the remainder by 128 and the high colour the
 * quotient. For each type, the animation table sets how many frames are drawn, and the resulting
 * shape becomes one archive member.
 */
#include "tools/infantry_art.h"

#include <cstdio>

namespace {

// Below the house colours' range, which a remap may change.
constexpr int LOW_FIRST = 16;
// Low colours therefore run from 16 to 143.
constexpr int LOW_SPAN = 128;

}  // namespace

// Frame 300 gives 16 + 44 = 60.
uint8_t Infantry_Low_Colour(int32_t frame) { return uint8_t(LOW_FIRST + frame % LOW_SPAN); }
// The drawing takes colour 4 for a shadow, so no frame is drawn in it.
constexpr int SHADOW_COLOUR = 4;

// Frame 300 gives 1 + 2 = 3, while frame 384 would give 4 and is moved up to 5. Frames up to 1791
// stay within high colour 15, the last one Infantry_Frame_Told accepts.
uint8_t Infantry_High_Colour(int32_t frame)
{
    const int high = 1 + frame / LOW_SPAN;
    return uint8_t(high >= SHADOW_COLOUR ? high + 1 : high);
}

int32_t Infantry_Frame_Told(uint8_t low, uint8_t high)
{
    if (low < LOW_FIRST || low >= LOW_FIRST + LOW_SPAN || high < 1 || high >= LOW_FIRST || high == SHADOW_COLOUR) {
        return -1;
    }
    // Closes the gap left at the shadow colour: high 5 has rank 3, so with low 60 the frame is 44
    // + 384 = 428.
    const int rank = high > SHADOW_COLOUR ? high - 2 : high - 1;
    return int32_t(low - LOW_FIRST) + int32_t(rank) * LOW_SPAN;
}

ShapeFileSource Infantry_Art_Source(const DoControl* controls)
{
    ShapeFileSource source;
    source.Width = INFANTRY_ART_SIDE;
    source.Height = INFANTRY_ART_SIDE;
    const int32_t frames = Do_Frames_Needed(controls);
    for (int32_t frame = 0; frame < frames; ++frame) {
        // Pixels outside the figure keep colour 0.
        std::vector<uint8_t> pixels(size_t(INFANTRY_ART_SIDE) * INFANTRY_ART_SIDE, 0);
        for (int y = INFANTRY_ART_TOP; y <= INFANTRY_ART_BOTTOM; ++y) {
            const uint8_t colour = y < INFANTRY_ART_SPLIT ? Infantry_Low_Colour(frame) : Infantry_High_Colour(frame);
            for (int x = INFANTRY_ART_LEFT; x <= INFANTRY_ART_RIGHT; ++x) pixels[size_t(y) * INFANTRY_ART_SIDE + x] = colour;
        }
        source.Frames.push_back(std::move(pixels));
        // Deltas against the first frame keep the writer quick.
        source.Stores.push_back(frame == 0 ? ShapeStore::Key : ShapeStore::KeyDelta);
    }
    return source;
}

bool Make_Infantry_Art(std::vector<MixMember>& members, std::string& error)
{
    for (int type = 0; type < INFANTRY_ART_TYPES; ++type) {
        const std::string name = std::string(InfantryArtNames[type]) + ".SHP";
        // The type number indexes both tables, so names and controls must stay in the same order.
        if (!Add_Shape_Member(members, name, Infantry_Art_Source(InfantryControls[type]), error)) return false;
    }
    return true;
}

int Infantry_Art_Command(int argc, char** argv)
{
    if (argc != 1) {
        std::fprintf(stderr, "usage: kvdata infantry-art ARCHIVE\n");
        return 2;
    }
    std::vector<MixMember> members;
    std::string error;
    if (!Make_Infantry_Art(members, error) || !Write_Mix(argv[0], members, error)) {
        std::fprintf(stderr, "kvdata infantry-art: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
