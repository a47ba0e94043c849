/*
 * Turns a current facing toward a desired one on a circle of 256, and builds the table that gives
 * the image for a facing.
 */
#include "code/world/facing.h"

namespace {

// The facing where each of the 32 images begins.
constexpr uint8_t FrameStarts[32] = {0,   5,   14,  22,  33,  39,  46,  53,  60,  67,  74,  81,  88,  96,  104, 113,
                                 122, 133, 142, 151, 161, 167, 174, 181, 188, 195, 202, 209, 216, 224, 232, 241};

constexpr std::array<uint8_t, 256> Build_Frames()
{
    std::array<uint8_t, 256> frames{};
    int frame = 0;
    for (int facing = 0; facing < 256; ++facing) {
        while (frame < 31 && facing >= FrameStarts[frame + 1]) ++frame;
        // The last few facings lie nearer north again.
        frames[facing] = uint8_t(facing >= 250 ? 0 : frame);
    }
    return frames;
}

}  // namespace

const std::array<uint8_t, 256> FacingFrame = Build_Frames();

bool FacingPair::Set_Desired(Facing facing)
{
    if (Desired == facing) return false;
    Desired = facing;
    return true;
}

bool FacingPair::Set_Current(Facing facing)
{
    if (Current == facing) return false;
    Current = facing;
    return true;
}

bool FacingPair::Turn_Step(int rate)
{
    if (Current == Desired) return false;
    const int step = rate < 127 ? rate : 127;
    const int before = Facing_Frame(Current);
    const int d = Difference();
    // With rate 5, Current 250 and Desired 2 the difference is 8, so Current becomes 255. The next
    // difference, 3, is below the step, and Current takes Desired instead of swinging past it.
    if ((d < 0 ? -d : d) < step) {
        Current = Desired;
    } else {
        Current = Facing(d < 0 ? Current - step : Current + step);
    }
    // A turn that stays within one image gives false.
    return Facing_Frame(Current) != before;
}
