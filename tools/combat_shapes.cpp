/*
 * Turns one table of names and frame counts into placeholder shape files and packs them into an
 * archive. The command passes an empty member list to Make_Combat_Shapes, which fills it from the
 * table, and then to Write_Mix; one error string carries the message of whichever step failed.
 */
#include "tools/combat_shapes.h"

#include <cstdio>

#include "tools/shape_writer.h"

const std::vector<CombatShape>& Combat_Shape_List()
{
    // Built on the first call and shared by reference afterwards. The demo painter reads the
    // counts too: 1 or 32 frames become a projectile, other counts a fire.
    static const std::vector<CombatShape> list = {
        {"120MM", 1},     {"DRAGON", 32},   {"MISSILE", 32},  {"BOMBLET", 6},   {"BOMB", 8},
        {"ATOMICUP", 1},  {"ATOMICDN", 1},  {"FBALL1", 7},    {"VEH-HIT2", 2},  {"FRAG1", 4},
        {"FRAG3", 4},     {"VEH-HIT1", 5},  {"VEH-HIT3", 4},  {"ART-EXP1", 2},  {"NAPALM1", 6},
        {"NAPALM2", 6},   {"NAPALM3", 6},   {"SMOKEY", 3},    {"PIFF", 2},      {"PIFFPIFF", 3},
        {"FLAME-N", 10},  {"FLAME-NE", 10}, {"FLAME-E", 10},  {"FLAME-SE", 10}, {"FLAME-S", 10},
        {"FLAME-SW", 10}, {"FLAME-W", 10},  {"FLAME-NW", 10}, {"CHEM-N", 10},   {"CHEM-NE", 10},
        {"CHEM-E", 10},   {"CHEM-SE", 10},  {"CHEM-S", 10},   {"CHEM-SW", 10},  {"CHEM-W", 10},
        {"CHEM-NW", 10},  {"FIRE1", 8},     {"FIRE2", 8},     {"FIRE3", 8},     {"FIRE4", 8},
        {"GUNFIRE", 1},   {"SMOKE_M", 68},  {"BURN-S", 63},   {"BURN-M", 63},   {"BURN-L", 63},
        {"SAMFIRE", 144}, {"MINIGUN", 48},  {"SMOKLAND", 92}, {"IONSFX", 15},   {"ATOMSFX", 20},
        {"DEVIATOR", 1},  {"DOLLAR", 1},    {"EARTH", 1},     {"EMPULSE", 1},   {"INVUN", 1},
        {"MINE", 1},      {"RAPID", 1},     {"STEALTH2", 1},  {"MISSILE2", 1},  {"ATOMDOOR", 20},
        {"MOVEFLSH", 1},  {"FLMSPT", 100},  {"TRIC", 196},    {"TREX", 184},    {"STEG", 198},
        {"RAPT", 184},    {"CHEMBALL", 6},
    };
    return list;
}

bool Make_Combat_Shapes(std::vector<MixMember>& members, std::string& error)
{
    // The seed follows the position in the table: 120MM gets 1, DRAGON 2. An entry put in the
    // middle shifts the seeds of those after it.
    uint32_t seed = 1;
    for (const CombatShape& shape : Combat_Shape_List()) {
        ShapeFileSource source = Sample_Shape_Source(12, 12, shape.Frames, seed++);
        if (!Add_Shape_Member(members, std::string(shape.Name) + ".SHP", source, error)) return false;
    }
    return true;
}

int Combat_Shapes_Command(int argc, char** argv)
{
    if (argc != 1) {
        std::fprintf(stderr, "usage: kvdata combat-shapes ARCHIVE\n");
        return 2;
    }
    std::vector<MixMember> members;
    std::string error;
    // If a shape cannot be made, the || skips Write_Mix, so no archive is written from a partial
    // list.
    if (!Make_Combat_Shapes(members, error) || !Write_Mix(argv[0], members, error)) {
        std::fprintf(stderr, "kvdata combat-shapes: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
