#include "code/world/warhead.h"

namespace {

struct WarheadType {
    uint8_t Spread;
    bool BreaksWalls;
    bool BreaksWood;
    bool Third;
    uint8_t Modifier[ARMOR_COUNT];
};

const WarheadType Warheads[WARHEAD_COUNT] = {
    {2, false, false, false, {255, 128, 144, 64, 64}},
    {6, true, true, true, {224, 192, 144, 64, 255}},
    {6, true, true, false, {64, 192, 192, 255, 128}},
    {8, false, true, true, {224, 255, 176, 64, 128}},
    {4, false, false, false, {255, 255, 255, 255, 255}},
    {7, true, true, true, {255, 255, 192, 192, 192}},
    {4, false, false, false, {255, 32, 32, 16, 16}},
    {4, false, false, false, {255, 32, 32, 16, 16}},
    {4, false, false, false, {255, 8, 8, 8, 8}},
    {255, false, false, false, {255, 1, 1, 1, 1}},
    {1, true, true, false, {255, 192, 128, 32, 8}},
    {1, true, true, false, {255, 192, 128, 32, 8}},
};

}  // namespace

int32_t Scale_Damage(int32_t damage, uint8_t warhead, uint8_t armor, int distance)
{
    if (damage == 0 || warhead >= WARHEAD_COUNT || armor >= ARMOR_COUNT) return 0;
    const WarheadType& type = Warheads[warhead];
    uint32_t product = uint32_t(damage) * type.Modifier[armor] + 128;
    if (product > 0xFFFFFF) product = 0xFFFFFF;
    const int32_t scaled = int32_t(product / 256);
    if (scaled == 0) return 0;
    int shift = distance >> (type.Spread % 32);
    if (shift < 0) shift = 0;
    if (shift > 16) shift = 16;
    return scaled >> shift;
}
