/*
 * Works out how armour and distance weaken a blow, and carries out explosions on the map.
 * Blast_Damage first lists the objects in the centre cell and its neighbours, then strikes them
 * one by one, and last wears down the centre cell's davezozo and wall. Listing and striking are
 * separate passes because a strike can remove objects from the very chains being walked. NoDamage
 * stops both the scaling and the whole blast.
 */
#include "code/world/warhead.h"

#include "code/interface/mouse.h"
#include "code/world/cell.h"
#include "code/world/object.h"
#include "code/world/overlay.h"
#include "code/world/target.h"
#include "code/world/techno.h"

bool NoDamage = false;

namespace {

// Spread is a shift count: damage halves for each 2^Spread leptons of distance. Modifier holds,
// per armour, the share of damage felt in 256ths.
struct WarheadType {
    uint8_t Spread;
    bool BreaksWalls;
    bool BreaksWood;
    bool Third;
    uint8_t Modifier[ARMOR_COUNT];
};

// Indexed by warhead number, so the order of rows is part of the data: Blast_Damage treats number
// 1 specially.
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

// Scales by armour, then halves by distance. Damage 100 from warhead 0 on armour 1 at distance 8:
// (100 * 128 + 128) / 256 = 50, shift 8 >> 2 = 2, result 12.
int32_t Scale_Damage(int32_t damage, uint8_t warhead, uint8_t armor, int distance)
{
    if (NoDamage || damage == 0 || warhead >= WARHEAD_COUNT || armor >= ARMOR_COUNT) return 0;
    const WarheadType& type = Warheads[warhead];
    uint32_t product = uint32_t(damage) * type.Modifier[armor] + 128;
    // Limits the scaled result to 65535.
    if (product > 0xFFFFFF) product = 0xFFFFFF;
    const int32_t scaled = int32_t(product / 256);
    if (scaled == 0) return 0;
    // The remainder keeps the shift count legal for an int. A Spread of 255 becomes 31, which
    // makes the shift 0, so that warhead does not weaken with distance.
    int shift = distance >> (type.Spread % 32);
    if (shift < 0) shift = 0;
    // A shift of 16 already turns the largest result, 65535, into 0.
    if (shift > 16) shift = 16;
    return scaled >> shift;
}

namespace {

// Marks an object already gathered for one blast; never left set.
constexpr uint32_t IS_BLAST_COLLECTED = 0x02;
constexpr int BLAST_OBJECT_MAX = 32;
constexpr int BLAST_REACH = 384;

// The blast's objects by slot and address: a death inside the blast frees
// slots, so each is found again in its heap before it is touched.
struct Struck {
    GameObject* Object;
    Target Number;
};

// Adds the objects of one cell's chain to the list, leaving out the source, those without a target
// number and those already marked, since one object may stand in several cells. Returns false once
// the list is full, which tells the caller to stop.
bool Gather(Struck* list, int& count, GameObject* object, const TechnoObject* source)
{
    for (; object && count < BLAST_OBJECT_MAX; object = object->Next) {
        if ((object->Bits & IS_BLAST_COLLECTED) || object == static_cast<const GameObject*>(source)) continue;
        const Target number = object->Target_Number();
        if (number == TARGET_NONE) continue;
        object->Bits |= IS_BLAST_COLLECTED;
        list[count++] = {object, number};
    }
    return count < BLAST_OBJECT_MAX;
}

}  // namespace

// Numbers beyond the table break nothing.
bool Warhead_Breaks_Walls(uint8_t warhead) { return warhead < WARHEAD_COUNT && Warheads[warhead].BreaksWalls; }
bool Warhead_Breaks_Wood(uint8_t warhead) { return warhead < WARHEAD_COUNT && Warheads[warhead].BreaksWood; }

void Blast_Damage(Coord coord, int32_t strength, TechnoObject* source, uint8_t warhead)
{
    if (strength == 0 || NoDamage || warhead >= WARHEAD_COUNT) return;
    // A column of 64 or more would alias into the next row's cells.
    if (Coord_Off_Map(coord) || MapScreen.Count() < MAP_CELL_TOTAL) return;
    const CellIndex cell = Coord_Cell(coord);
    if (cell < 0 || cell >= MAP_CELL_TOTAL) return;

    MapCell& centre = MapScreen[cell];
    Struck list[BLAST_OBJECT_MAX];
    int count = 0;
    // The centre cell goes first, so its objects get their places before the neighbours can fill
    // the list.
    if (Gather(list, count, centre.OccupierPtr, source)) {
        for (int dir = DIR_N; dir <= DIR_NW; ++dir) {
            if (!Gather(list, count, centre.Neighbour_Cell(dir).OccupierPtr, source)) break;
        }
    }
    // Every mark goes first: a death below may end objects of the list.
    for (int i = 0; i < count; ++i) list[i].Object->Bits &= ~IS_BLAST_COLLECTED;

    const GameObject* own_building = centre.Building_Here();
    // Taken before the first strike, while the source still exists; the loop compares against it
    // to notice the source's death.
    const Target source_number = source ? source->Target_Number() : TARGET_NONE;
    for (int i = 0; i < count; ++i) {
        // The source too may be gone: the rest of the blast comes from nobody.
        if (source && Target_To_Live_Object(source_number) != source) source = nullptr;
        // A death earlier in the list may have released this one.
        GameObject* object = Target_To_Live_Object(list[i].Number);
        if (object != list[i].Object || !object->Is_Active() || object->In_Limbo()) continue;
        // The building on the centre cell takes the blast at distance 0, wherever in it the point
        // lies. Other objects are measured from their body centre.
        const int distance = (object == own_building && object->Kind_Of() == ClassKind::Structure)
                                 ? 0
                                 : Octagonal_Distance(Coord_X(coord) - Coord_X(object->Body_Centre()),
                                                      Coord_Y(coord) - Coord_Y(object->Body_Centre()));
        if (distance >= BLAST_REACH) continue;
        int32_t damage = strength;
        // Warhead 1 hits aircraft twice as hard: strength 50 arrives as 100, before any loss to
        // armour or distance.
        if (warhead == 1 && object->Kind_Of() == ClassKind::Aircraft) damage *= 2;
        if (damage != 0) object->Absorb_Damage(damage, distance, warhead, source);
    }

    // Integer division: strength 75 takes away 7, and anything below 10 passes 0.
    centre.Deplete_Davezozo(strength / 10);
    if (centre.Overlay != OVERLAY_NONE && Overlay_Is_Wall(centre.Overlay)) {
        const OverlayRules* rules = Overlay_Rules(centre.Overlay);
        const bool wooden = rules && (rules->Flags & OVERLAY_IS_WOODEN);
        // A warhead that breaks walls damages any kind; one that breaks only wood, such as number
        // 3, needs a wooden wall. An overlay without rules counts as not wooden.
        if (Warheads[warhead].BreaksWalls || (wooden && Warheads[warhead].BreaksWood)) centre.Damage_Wall(strength);
    }
}
