/*
 * Runs the animations of the map: explosions, fires, smoke, muzzle flashes and the like, each an
 * Anim that plays the frames its AnimType row describes. The constructor places it and, once its
 * delay is over, Start plays the sound; AI then advances Stage, hurts the object it sits on, calls
 * Middle at the frame where the side effects belong, and loops, chains to another type or deletes
 * itself. While an animation is attached, Coord is an offset from Object rather than a map point,
 * and Body_Centre turns it back. Frame counts left open in Rows are filled from the loaded shape
 * by Fill_From_Shape when a type is first used.
 */
#include "code/world/anim.h"

#include <cstdio>
#include <cstring>

#include "code/interface/mouse.h"
#include "code/shell/effects.h"
#include "code/shell/globals.h"
#include "code/shell/pending.h"
#include "code/shell/shapes.h"
#include "code/world/aircraft.h"
#include "code/world/building.h"
#include "code/world/bullet.h"
#include "code/world/house.h"
#include "code/world/infantry.h"
#include "code/shell/pending.h"
#include "code/world/smudge.h"
#include "code/world/target.h"
#include "code/world/techno.h"
#include "code/world/unit.h"
#include "code/world/warhead.h"
#include "code/shell/options.h"
#include "library/misc.h"
#include "library/random.h"
#include "library/shell.h"
#include "library/video/palette.h"
#include "library/video/shape.h"
#include "library/video/shapedraw.h"


namespace {

// The state bit of an object that has an animation on it.
constexpr uint32_t HAS_ANIM = 0x20;

// Filled once by Init_Types, with the index as the id. Types[0] doubles as the mark that the table
// is built.
AnimType* Types[ANIM_TYPE_COUNT];

constexpr int32_t S = AnimType::FROM_SHAPE;
constexpr uint8_t NS = AnimType::NO_SOUND;
constexpr int8_t NC = AnimType::NO_CHAIN;
constexpr uint8_t B(int bit) { return uint8_t(1u << bit); }

// Start, Middle and LoopEnd are frames of the shape, while LoopStart and Frames count from Start,
// as Stage does. A SAMFIRE row with Start 126 and Middle 130 therefore reaches its middle at Stage
// 4.
struct Row {
    const char* Name;
    int32_t Size;
    int32_t Middle;
    uint8_t Flags;
    int32_t Damage;
    uint8_t Rate;
    int32_t Start;
    int32_t LoopStart;
    int32_t LoopEnd;
    int32_t Frames;
    uint8_t Loops;
    uint8_t Sound;
    int8_t Chain;
};

// The position of a row is its type id, and Chain names another row by that position, so inserting
// or moving a row means renumbering the chains and the ids together.
const Row Rows[ANIM_TYPE_COUNT] = {
    {"FBALL1", 67, 6, B(0) | B(6), 0, 1, 0, 0, S, S, 1, 81, NC},
    {"VEH-HIT2", 21, 1, B(0) | B(1) | B(6), 0, 1, 0, 0, S, S, 1, 43, NC},
    {"FRAG1", 45, 3, B(0) | B(1) | B(6) | B(7), 0, 1, 0, 0, S, S, 1, 77, NC},
    {"FRAG3", 41, 3, B(0) | B(1) | B(6), 0, 1, 0, 0, S, S, 1, 78, NC},
    {"VEH-HIT1", 30, 4, B(0) | B(7), 0, 1, 0, 0, S, S, 1, 81, NC},
    {"VEH-HIT2", 21, 1, B(0) | B(7), 0, 1, 0, 0, S, S, 1, 81, NC},
    {"VEH-HIT3", 19, 3, B(0) | B(7), 0, 1, 0, 0, S, S, 1, 81, NC},
    {"ART-EXP1", 41, 1, B(0) | B(6), 0, 1, 0, 0, S, S, 1, 82, NC},
    {"NAPALM1", 21, 5, B(5), 0, 1, 0, 0, S, S, 1, 40, NC},
    {"NAPALM2", 41, 5, B(5), 0, 1, 0, 0, S, S, 1, 40, NC},
    {"NAPALM3", 78, 5, B(5), 0, 1, 0, 0, S, S, 1, 40, NC},
    {"SMOKEY", 24, 2, B(0) | B(2), 0, 1, 0, 0, S, S, 1, NS, NC},
    {"PIFF", 13, 1, B(0), 0, 1, 0, 0, S, S, 1, NS, NC},
    {"PIFFPIFF", 20, 2, B(0), 0, 1, 0, 0, S, S, 1, NS, NC},
    {"FLAME-N", 0, 9, B(4), 0, 1, 0, 0, S, S, 1, NS, NC},
    {"FLAME-NE", 0, 9, B(4), 0, 1, 0, 0, S, S, 1, NS, NC},
    {"FLAME-E", 0, 9, B(4), 0, 1, 0, 0, S, S, 1, NS, NC},
    {"FLAME-SE", 0, 9, B(4), 0, 1, 0, 0, S, S, 1, NS, NC},
    {"FLAME-S", 0, 9, B(4), 0, 1, 0, 0, S, S, 1, NS, NC},
    {"FLAME-SW", 0, 9, B(4), 0, 1, 0, 0, S, S, 1, NS, NC},
    {"FLAME-W", 0, 9, B(4), 0, 1, 0, 0, S, S, 1, NS, NC},
    {"FLAME-NW", 0, 9, B(4), 0, 1, 0, 0, S, S, 1, NS, NC},
    {"CHEM-N", 0, 9, 0, 0, 1, 0, 0, S, S, 1, NS, NC},
    {"CHEM-NE", 0, 9, 0, 0, 1, 0, 0, S, S, 1, NS, NC},
    {"CHEM-E", 0, 9, 0, 0, 1, 0, 0, S, S, 1, NS, NC},
    {"CHEM-SE", 0, 9, 0, 0, 1, 0, 0, S, S, 1, NS, NC},
    {"CHEM-S", 0, 9, 0, 0, 1, 0, 0, S, S, 1, NS, NC},
    {"CHEM-SW", 0, 9, 0, 0, 1, 0, 0, S, S, 1, NS, NC},
    {"CHEM-W", 0, 9, 0, 0, 1, 0, 0, S, S, 1, NS, NC},
    {"CHEM-NW", 0, 9, 0, 0, 1, 0, 0, S, S, 1, NS, NC},
    {"FIRE3", 23, 0, B(1), 8, 1, 0, 0, S, S, 2, NS, NC},
    {"FIRE2", 23, 0, B(1) | B(5), 16, 1, 0, 0, S, S, 3, NS, NC},
    {"FIRE1", 23, 0, B(1) | B(5), 16, 1, 0, 0, S, S, 3, NS, NC},
    {"FIRE4", 7, 0, B(1), 8, 1, 0, 0, S, S, 3, NS, NC},
    {"GUNFIRE", 16, 0, B(1) | B(2), 0, 1, 0, 0, 0, 1, 1, NS, NC},
    {"SMOKE_M", 28, 30, B(0) | B(1), 0, 1, 0, 67, S, S, 6, NS, NC},
    {"BURN-S", 11, 13, B(1), 8, 1, 0, 30, 62, S, 4, NS, NC},
    {"BURN-M", 14, 13, B(1), 16, 1, 0, 30, 62, S, 4, NS, NC},
    {"BURN-L", 23, 13, B(1) | B(5), 24, 1, 0, 30, 62, S, 4, NS, NC},
    {"BURN-S", 11, 13, B(1), 8, 1, 0, 30, 62, S, 4, NS, 35},
    {"BURN-M", 14, 13, B(1), 16, 1, 0, 30, 62, S, 4, NS, 39},
    {"BURN-L", 23, 13, B(1) | B(5), 24, 1, 0, 30, 62, S, 4, NS, 40},
    {"SAMFIRE", 55, 4, 0, 0, 1, 0, 0, 0, 18, 0, NS, NC},
    {"SAMFIRE", 55, 130, 0, 0, 1, 126, 0, 0, 18, 0, NS, NC},
    {"SAMFIRE", 55, 112, 0, 0, 1, 108, 0, 0, 18, 0, NS, NC},
    {"SAMFIRE", 55, 94, 0, 0, 1, 90, 0, 0, 18, 0, NS, NC},
    {"SAMFIRE", 55, 76, 0, 0, 1, 72, 0, 0, 18, 0, NS, NC},
    {"SAMFIRE", 55, 58, 0, 0, 1, 54, 0, 0, 18, 0, NS, NC},
    {"SAMFIRE", 55, 40, 0, 0, 1, 36, 0, 0, 18, 0, NS, NC},
    {"SAMFIRE", 55, 22, 0, 0, 1, 18, 0, 0, 18, 0, NS, NC},
    {"MINIGUN", 18, 0, 0, 0, 1, 0, 0, 0, 6, 0, NS, NC},
    {"MINIGUN", 18, 0, 0, 0, 1, 42, 0, 0, 6, 0, NS, NC},
    {"MINIGUN", 18, 0, 0, 0, 1, 36, 0, 0, 6, 0, NS, NC},
    {"MINIGUN", 18, 0, 0, 0, 1, 30, 0, 0, 6, 0, NS, NC},
    {"MINIGUN", 18, 0, 0, 0, 1, 24, 0, 0, 6, 0, NS, NC},
    {"MINIGUN", 18, 0, 0, 0, 1, 18, 0, 0, 6, 0, NS, NC},
    {"MINIGUN", 18, 0, 0, 0, 1, 12, 0, 0, 6, 0, NS, NC},
    {"MINIGUN", 18, 0, 0, 0, 1, 6, 0, 0, 6, 0, NS, NC},
    {"SMOKLAND", 32, 72, B(0) | B(1), 0, 1, 0, 72, 91, S, 255, NS, NC},
    {"IONSFX", 48, 11, B(5) | B(6), 0, 1, 0, 0, 0, 15, 0, 49, 7},
    {"ATOMSFX", 72, 19, B(5) | B(6), 0, 1, 0, 0, 0, S, 0, 53, NC},
    {"DEVIATOR", 48, 0, B(0), 0, 2, 0, 0, 0, S, 0, NS, NC},
    {"DOLLAR", 48, 0, B(0), 0, 2, 0, 0, 0, S, 0, NS, NC},
    {"EARTH", 48, 0, B(0), 0, 2, 0, 0, 0, S, 0, NS, NC},
    {"EMPULSE", 48, 0, B(0), 0, 2, 0, 0, 0, S, 0, NS, NC},
    {"INVUN", 48, 0, B(0), 0, 2, 0, 0, 0, S, 0, NS, NC},
    {"MINE", 48, 0, B(0), 0, 2, 0, 0, 0, S, 0, NS, NC},
    {"RAPID", 48, 0, B(0), 0, 2, 0, 0, 0, S, 0, NS, NC},
    {"STEALTH2", 48, 0, B(0), 0, 2, 0, 0, 0, S, 0, NS, NC},
    {"MISSILE2", 48, 0, B(0), 0, 2, 0, 0, 0, S, 0, NS, NC},
    {"ATOMDOOR", 48, 19, B(5) | B(6) | B(7), 0, 1, 0, 0, 0, S, 0, NS, NC},
    {"MOVEFLSH", 24, 0, B(0) | B(1) | B(3), 0, 1, 0, 0, 0, S, 0, NS, NC},
    {"FLMSPT", 42, 58, B(0) | B(1), 0, 1, 0, 33, 99, 66, 255, NS, NC},
    {"TRIC", 32, 4, B(0) | B(1) | B(2), 0, 2, 176, 0, 0, 20, 0, NS, NC},
    {"TREX", 48, 4, B(0) | B(1) | B(2), 0, 2, 144, 0, 0, 40, 0, NS, NC},
    {"STEG", 33, 4, B(0) | B(1) | B(2), 0, 2, 176, 0, 0, 22, 0, NS, NC},
    {"RAPT", 24, 4, B(0) | B(1) | B(2), 0, 2, 144, 0, 0, 40, 0, NS, NC},
    {"CHEMBALL", 21, 5, 0, 0, 1, 0, 0, S, S, 1, 40, NC},
};

constexpr CellIndex END = CELL_LIST_END;

// The flame and spray bursts reach two cells out along their direction.
const CellIndex BurstN[] = {0, -64, -128, END};
const CellIndex BurstNE[] = {0, -64, -63, 1, -127, END};
const CellIndex BurstE[] = {0, 1, 2, END};
// 130 is two rows of 64 plus 2: two cells down and two to the right.
const CellIndex BurstSE[] = {0, 1, 64, 65, 130, END};
const CellIndex BurstS[] = {0, 64, 128, END};
const CellIndex BurstSW[] = {0, -1, 64, 63, 126, END};
const CellIndex BurstW[] = {0, -1, -2, END};
const CellIndex BurstNW[] = {0, -1, -64, -65, -130, END};
// Clockwise from north, in the order of the FLAME and CHEM ids. FLAME-E lies two after FLAME-N and
// so finds BurstE.
const CellIndex* const BurstLists[8] = {BurstN, BurstNE, BurstE, BurstSE, BurstS, BurstSW, BurstW, BurstNW};
// The ion beam hangs from above its cell.
const CellIndex IonList[] = {0, -64, -128, -192, -1, 1, -65, -63, END};
// The full block of five by five cells around the centre.
const CellIndex AtomList[] = {0,   -1,  1,   -64, 64,  -65, -63, 63, 65, -2,  2,  -128, 128, -66, -62,
                              62,  66,  -129, -127, 127, 129, -130, -126, 126, 130, END};
const CellIndex OneCell[] = {0, END};

// The rate is clamped to a byte because that is how Rate and Countdown are stored; without the
// clamp a slow setting could wrap round to a fast one.
uint8_t Scaled_Rate(const AnimType& type)
{
    int32_t rate = type.Rate;
    if (type.Has(AnimType::SCALES_WITH_SPEED)) {
        rate = Options.Scale_Delay_For_Speed(rate);
    }
    return uint8_t(rate < 0 ? 0 : (rate > 255 ? 255 : rate));
}

void Play_Sound(int sound, Coord at)
{
    if (sound != AnimType::NO_SOUND) Play_Effect_At(sound, at);
}

void Scorch(Coord at, HouseTypeId owner)
{
    // The random number is drawn before the map test, so the count of draws does not depend on the
    // place. Moving it would shift the random numbers that follow.
    const int type = Random_In_Range(6, 11);
    if (!Coord_Off_Map(at)) Smudge::Create(type, at, uint8_t(owner));
}

bool Has_Terrain(Coord at) { return !Coord_Off_Map(at) && MapScreen[Coord_Cell(at)].Terrain_Here() != nullptr; }

// The nearest free spot around a point; the point itself off the map.
Coord Free_Spot(Coord at)
{
    if (Coord_Off_Map(at)) return at;
    return MapScreen[Coord_Cell(at)].Nearest_Free_Spot(at, false);
}

Anim* Fire_At(int type, Coord at, int loops)
{
    // Off the map, or when the animation cannot be placed, the answer is null, so a caller must
    // test it before using the fire.
    if (Coord_Off_Map(at)) return nullptr;
    return Anim::Create(type, at, 0, uint8_t(loops));
}

// The owner's building of the type, else another of its objects, as the
// source that gets the kill credit.
TechnoObject* Credit_Source(HouseTypeId owner, const char* building)
{
    if (owner == HOUSE_NONE) return nullptr;
    for (int32_t i = 0; i < Buildings.Count(); ++i) {
        Building* b = Buildings[i];
        if (b->Owner() == owner && !b->In_Limbo() && std::strcmp(b->Type_Of().IniName, building) == 0) return b;
    }
    // The fallbacks take the first object the house owns, in limbo or not: buildings, then units,
    // infantry and aircraft.
    for (int32_t i = 0; i < Buildings.Count(); ++i) {
        if (Buildings[i]->Owner() == owner) return Buildings[i];
    }
    for (int32_t i = 0; i < Units.Count(); ++i) {
        if (Units[i]->Owner() == owner) return Units[i];
    }
    for (int32_t i = 0; i < Infantry.Count(); ++i) {
        if (Infantry[i]->Owner() == owner) return Infantry[i];
    }
    for (int32_t i = 0; i < Aircraft.Count(); ++i) {
        if (Aircraft[i]->Owner() == owner) return Aircraft[i];
    }
    return nullptr;
}

// Lets the destructor tell whether it is the last animation on the object, since HAS_ANIM is one
// bit shared by all of them.
bool Other_Anim_On(const GameObject* object, const Anim* self)
{
    for (int32_t i = 0; i < Anims.Count(); ++i) {
        const Anim* anim = Anims[i];
        if (anim != self && anim->Object == object) return true;
    }
    return false;
}

}  // namespace

AnimType::AnimType(uint8_t id, const char* name, int32_t size, int32_t middle, uint8_t flags, int32_t damage,
                   uint8_t rate, int32_t start, int32_t loop_start, int32_t loop_end, int32_t frames, uint8_t loops,
                   uint8_t sound, int8_t chain)
    : ObjectType(true, false, false, false, false, false, true, false, 0, name, 0, 0),
      Flags(flags),
      Id(id),
      Size(size),
      Middle(middle),
      Damage(damage),
      Rate(rate),
      Start(start),
      LoopStart(loop_start),
      LoopEnd(loop_end),
      Frames(frames),
      Loops(loops),
      Sound(sound),
      Chain(chain),
      ImageCount(0)
{
    ImageData = nullptr;
}

// Does nothing once both counts are known. It runs when a type is used, not when its shape is
// loaded, so each path that gives an Anim its class calls it first.
void AnimType::Fill_From_Shape()
{
    if (Frames != FROM_SHAPE && LoopEnd != FROM_SHAPE) return;
    // Without its shape a type would never reach a count of -1.
    const int32_t count = ImageCount > 0 ? ImageCount : 1;
    if (Frames == FROM_SHAPE) Frames = count;
    if (LoopEnd == FROM_SHAPE) LoopEnd = count;
}

void AnimType::Init_Types()
{
    if (Types[0]) return;
    for (int i = 0; i < ANIM_TYPE_COUNT; ++i) {
        const Row& r = Rows[i];
        Types[i] = new AnimType(uint8_t(i), r.Name, r.Size, r.Middle, r.Flags, r.Damage, r.Rate, r.Start, r.LoopStart,
                                r.LoopEnd, r.Frames, r.Loops, r.Sound, r.Chain);
    }
}

const AnimType* AnimType::Type_Record(int id) { return Type_Mutable(id); }

// Builds the table on demand, so a valid id is answered even before Load_Once; an id outside the
// table gives null.
AnimType* AnimType::Type_Mutable(int id)
{
    if (id < 0 || id >= ANIM_TYPE_COUNT) return nullptr;
    Init_Types();
    return Types[id];
}

void AnimType::Load_Once()
{
    Init_Types();
    for (int i = 0; i < ANIM_TYPE_COUNT; ++i) {
        AnimType& type = *Types[i];
        char name[16];
        std::snprintf(name, sizeof name, "%s.SHP", type.IniName);
        type.ImageData = Fetch_Shape(name);
        // Data shorter than 14 bytes is not asked for its frame count. With a count of 0 Draw_At
        // shows nothing, yet the animation still runs for one stage and ends.
        type.ImageCount = type.ImageData && Shape_Size(type.ImageData) >= 14 ? Get_Shape_File_Count(type.ImageData) : 0;
        // What came from an earlier shape is filled again from this one.
        type.Frames = Rows[i].Frames;
        type.LoopEnd = Rows[i].LoopEnd;
    }
}

// Makes the animation and tries to place it. SKIP_STEP is set from the start, so the first call of
// AI only clears it and the first frame is not cut short.
Anim::Anim(int type, ::Coord coord, uint8_t delay, uint8_t loops, bool faded)
    : Stage(0),
      Countdown(0),
      Rate(0),
      Object(nullptr),
      OwnerHouse(HOUSE_NONE),
      LoopsLeft(0),
      AnimFlags(SKIP_STEP),
      Class(nullptr),
      Delay(delay),
      Fraction(0)
{
    AnimType* kind = AnimType::Type_Mutable(type);
    // An unknown id becomes type 0, so Class is not null after construction.
    if (!kind) kind = AnimType::Type_Mutable(0);
    kind->Fill_From_Shape();
    Take_Class(kind);
    Stage = 0;
    Strength = 0;
    if (faded) AnimFlags |= IS_FADED;
    // The passes asked for multiply those of the type, worked out in 32 bits and then held to
    // 1..255. FIRE2 with 3 loops, asked for twice, plays 6 passes; SMOKLAND's 255 asked for twice
    // stays at 255 instead of wrapping to 254.
    int32_t left = (loops > 0 ? loops : 1) * int32_t(kind->Loops);
    LoopsLeft = uint8_t(left < 1 ? 1 : (left > 255 ? 255 : left));

    // Shifted before the map test, so the shifted point is the one that must lie on the map.
    if (kind->Id == ANIM_ATOMDOOR && coord != COORD_NONE) coord = Coord_Add(coord, XY_Coord(-10, -384));
    // Off the map it is never placed; Create deletes it.
    if (coord == COORD_NONE || Coord_Off_Map(coord) || !Put_On_Map(coord)) {
        AnimFlags |= IS_FINISHED;
        return;
    }
    if (kind->Id == ANIM_SMOKLAND) MapScreen.Reveal_From(Coord_Cell(coord), 4, false);
    // With a delay, AI calls Start when the delay runs out.
    if (Delay == 0) Start();
}

// The way to make an animation that may miss the map: one that stayed in limbo is deleted here,
// and the caller gets null.
Anim* Anim::Create(int type, ::Coord coord, uint8_t delay, uint8_t loops, bool faded)
{
    Anim* anim = new Anim(type, coord, delay, loops, faded);
    if (anim && anim->In_Limbo()) {
        delete anim;
        return nullptr;
    }
    return anim;
}

// The coordinate is a point on the map, not an offset; Attach_To converts it. Without an owner the
// result is a plain, unattached animation.
Anim* Anim::Create_On(GameObject* owner, int type, ::Coord coord, uint8_t delay, uint8_t loops)
{
    Anim* made = Create(type, coord, delay, loops);
    if (!made || !owner) return made;
    made->OwnerHouse = int8_t(owner->Owner());
    made->Attach_To(owner);
    return made;
}

// Sets the class and restarts the frame timer, but leaves Stage and LoopsLeft as they are: the
// constructor and the chaining in AI set what they need themselves.
void Anim::Take_Class(const AnimType* type)
{
    Class = type;
    Rate = Scaled_Rate(*type);
    Countdown = Rate;
}

Anim::~Anim()
{
    // With GameActive clear, as during Init, the clean-up of map and object is skipped.
    if (!GameActive) return;
    // Attached, it sits in the ground layer with its object: leave that layer
    // before the object is forgotten and the layer it names changes.
    if (Object) MapScreen.Remove(this, Layer_Of());
    if (Object && Object->Is_Active() && !Other_Anim_On(Object, this)) {
        GameObject* object = Object;
        // Object is cleared before Burn_Out, so whatever that call sets off finds this animation
        // already detached.
        Object = nullptr;
        object->Burn_Out();
        // Its overlap cells follow the flag: lifted by the list they were laid by.
        object->Mark_Area(MARK_OVERLAP_UP);
        object->Bits &= ~HAS_ANIM;
        object->Mark_Area(MARK_OVERLAP_DOWN);
        object->Mark_Area(MARK_CHANGE);
    }
    Object = nullptr;
    Lift_Off_Map();
}

// Empties the heap with GameActive clear and then puts the old value back. The loop relies on each
// delete shortening Anims.
void Anim::Init()
{
    const int32_t active = GameActive;
    GameActive = 0;
    while (Anims.Count() > 0) delete Anims[0];
    GameActive = active;
}

Target Anim::Target_Number() const { return Build_Target(TargetKind::Animation, Anims.Index_Of(this)); }

// The answer depends on Object. Whoever changes Object must first remove the animation from the
// layer given here, as Attach_To, Detach and the destructor do, or it would be looked for in the
// wrong one.
int Anim::Layer_Of() const { return (Object || (Class && Class->Has(AnimType::IS_GROUND_LEVEL))) ? 0 : 1; }

::Coord Anim::Body_Centre() const
{
    if (Object) return Coord_Add(Object->Body_Centre(), Coord);
    return Coord;
}

::Coord Anim::Depth_Key() const
{
    // One lepton past the object's key, so that the animation sorts just after what it sits on.
    // The shifts below likewise change only the sorting, not the place where it is drawn.
    if (Object) return Coord_Add(Object->Depth_Key(), XY_Coord(0, 1));
    if (Class->Id == ANIM_MOVEFLSH) return Coord_Add(Coord, XY_Coord(0, -LEPTONS_PER_CELL));
    if (Class->Id == ANIM_SMOKLAND) return Coord_Add(Coord, XY_Coord(0, 149));
    return Coord;
}

bool Anim::Mark_Area(MarkType mark)
{
    if (!Object) return GameObject::Mark_Area(mark);
    // An attached animation's own coordinate is an offset from its object.
    const ::Coord offset = Coord;
    // The base works with Coord, so it is lent the map point for the call. The offset must come
    // back afterwards, off the map too, or the next Body_Centre would add the object's centre
    // twice.
    Coord = Body_Centre();
    const bool done = Coord_Off_Map(Coord) ? false : GameObject::Mark_Area(mark);
    Coord = offset;
    return done;
}

const CellIndex* Anim::Overlap_Cells() const
{
    const int id = Class->Id;
    // The sixteen bursts share eight lists and never reach the Size below, which is 0 in their
    // rows.
    if (id >= ANIM_FLAME_N && id <= ANIM_FLAME_NW) return BurstLists[id - ANIM_FLAME_N];
    if (id >= ANIM_CHEM_N && id <= ANIM_CHEM_NW) return BurstLists[id - ANIM_CHEM_N];
    if (id == ANIM_IONSFX) return IonList;
    if (id == ANIM_ATOMSFX) return AtomList;
    return Overlap_Offsets(Body_Centre(), Class->Size);
}

const CellIndex* Anim::Footprint() const { return OneCell; }

bool Anim::Paint(bool forced)
{
    // During the delay the animation is already on the map but not yet shown.
    if (Delay) return false;
    return GameObject::Paint(forced);
}

void Anim::Draw_At(int x, int y, int window)
{
    if ((AnimFlags & IS_HIDDEN) || !Class->ImageData) return;
    const int32_t frame = Stage + Class->Start;
    // Past the shape's last frame there is nothing to show.
    if (frame < 0 || frame >= Class->ImageCount) return;
    const int id = Class->Id;
    // The shape is drawn centred, so this puts its lower edge 12 pixels below the point: a height
    // of 100 moves the centre up by 38, and the bottom lies 50 below that.
    if (id == ANIM_IONSFX) y += 12 - Get_Shape_File_Height(Class->ImageData) / 2;
    int32_t flags = SHAPE_CENTER;
    const uint8_t* table = nullptr;
    // These ids are translucent whatever their flags say. All three branches pick the same table.
    if (id == ANIM_ATOMSFX || (id >= ANIM_TRIC && id <= ANIM_RAPT)) {
        table = TransTranslucency;
    } else if (Class->Has(AnimType::IS_TRANSLUCENT_1)) {
        table = TransTranslucency;
    } else if (Class->Has(AnimType::IS_TRANSLUCENT_2)) {
        table = TransTranslucency;
    }
    if (table) flags |= SHAPE_TRANSLUCENT;
    const uint8_t* fade = nullptr;
    if (AnimFlags & IS_FADED) {
        flags |= SHAPE_FADING;
        fade = FadingShade;
    }
    Draw_Shape(Class->ImageData, frame, x, y, window, flags, fade, table);
}

// Runs when the delay is over, from the constructor or from AI.
void Anim::Start()
{
    Mark_Area(MARK_CHANGE);
    Play_Sound(Class->Sound, Body_Centre());
    // AI raises Stage before it compares with Middle, so a middle at frame 0 would never be met
    // there and is handled here.
    if (Class->Middle == 0) Middle();
    if (!Object && Class->Has(AnimType::STICKS_TO_BOAT) && !Coord_Off_Map(Coord)) {
        // Looks through the objects standing in the cell and attaches to the first BOAT, so that
        // the animation moves along with it.
        for (GameObject* here = MapScreen[Coord_Cell(Coord)].OccupierPtr; here; here = here->Next) {
            if (here->Is_Active() && here->Kind_Of() == ClassKind::Vehicle &&
                std::strcmp(here->Type_Of().IniName, "BOAT") == 0) {
                Attach_To(here);
                break;
            }
        }
    }
}

// Turns a free animation into one that follows the object. The HAS_ANIM bit affects which cells
// the object overlaps, so the old cells are lifted before the bit is set and the new ones laid
// after it.
void Anim::Attach_To(GameObject* object)
{
    if (!object) return;
    object->Mark_Area(MARK_OVERLAP_UP);
    object->Bits |= HAS_ANIM;
    object->Mark_Area(MARK_OVERLAP_DOWN);
    const int old_layer = Layer_Of();
    if (old_layer != LAYER_NONE) MapScreen.Remove(this, old_layer);
    const ::Coord centre = object->Body_Centre();
    Object = object;
    // From here on Coord is the distance to the object's centre: an animation at x 1000 on a
    // centre at 900 keeps 100, and Body_Centre gives 1000 again while the object stands still.
    Coord = XY_Coord(Coord_X(Coord) - Coord_X(centre), Coord_Y(Coord) - Coord_Y(centre));
    MapScreen.Add_Object(this, Layer_Of());
}

void Anim::Detach(Target target, bool all)
{
    if (!all || !Object || Object->Target_Number() != target) return;
    // The map point is read while Object is still set; afterwards Coord would be a bare offset.
    // The animation stays there until its next AI call deletes it.
    const ::Coord at = Body_Centre();
    MapScreen.Remove(this, Layer_Of());
    Object = nullptr;
    Coord = at;
    AnimFlags |= IS_FINISHED;
}

void Anim::Detach_From_Object(const GameObject* object)
{
    if (!object) return;
    for (int32_t i = 0; i < Anims.Count(); ++i) {
        // They are not removed at once: with no loops left, each plays its current pass to the
        // end, then chains or is deleted.
        if (Anims[i]->Object == object) Anims[i]->LoopsLeft = 0;
    }
}

// One step of the animation. It may delete itself at several points, and after each of them the
// function must return without touching a member.
void Anim::AI()
{
    if (!Is_Active() || In_Limbo()) return;
    const AnimType& type = *Class;
    if (type.Has(AnimType::IS_GROUND_LEVEL) && Delay == 0) Mark_Area(MARK_CHANGE);
    // A building placed in the cell ends the landing smoke.
    if (type.Id == ANIM_SMOKLAND && !Coord_Off_Map(Coord) && MapScreen[Coord_Cell(Coord)].Building_Here()) {
        delete this;
        return;
    }
    if (AnimFlags & IS_FINISHED) {
        delete this;
        return;
    }
    if (AnimFlags & SKIP_STEP) {
        AnimFlags &= ~SKIP_STEP;
        return;
    }
    if (Delay) {
        // Counting the call skipped above, a delay of 3 starts the animation on the fourth call.
        if (--Delay == 0) Start();
        return;
    }

    Mark_Area(MARK_CHANGE);
    // A rate of 2 shows a new stage on every second call; 0 and 1 both advance on each call.
    if (Countdown) --Countdown;
    if (Countdown != 0) return;
    Countdown = Rate;
    ++Stage;

    if (Object && type.Damage) {
        // Damage is in 256ths of a point for each stage, and Fraction carries the rest. At 24, ten
        // stages add up to 240; the eleventh makes 264, which deals 1 point and keeps 8.
        const int32_t total = int32_t(Fraction) + type.Damage;
        if (total >= 256) {
            int32_t damage = total / 256;
            if (Object->Absorb_Damage(damage, 0, 3, nullptr) == RESULT_DESTROYED) {
                delete this;
                return;
            }
        }
        Fraction = uint8_t(total & 0xFF);
    }

    if (Stage + type.Start == type.Middle) {
        Middle();
        // Middle deals damage and makes other objects, so the animation checks that it still
        // exists.
        if (!Is_Active()) return;
    }

    // Passes before the last stop at LoopEnd, the last one runs on to Frames. BURN-S with 4 loops
    // plays stages 0 to 61, then 30 to 61 twice, then from 30 to the end of the shape.
    const int32_t end = LoopsLeft > 1 ? type.LoopEnd - type.Start : type.Frames;
    if (Stage < end) return;
    if (LoopsLeft) --LoopsLeft;
    if (LoopsLeft) {
        Stage = int16_t(type.LoopStart);
        return;
    }
    // The same Anim goes on as the next type. Row 41 (BURN-L) turns into 40 (BURN-M), then 39
    // (BURN-S), then 35 (SMOKE_M). LoopsLeft stays 0, so a chained type plays a single pass, and
    // Start is not called again, so its sound is not played.
    if (type.Chain != AnimType::NO_CHAIN) {
        AnimType* next = AnimType::Type_Mutable(type.Chain);
        if (next) {
            next->Fill_From_Shape();
            Take_Class(next);
            Stage = int16_t(next->Start);
            return;
        }
    }
    delete this;
}

// The side effects at the type's chosen frame: damage, scorches, craters and further fires.
// OwnerHouse decides who is credited.
void Anim::Middle()
{
    const AnimType& type = *Class;
    const ::Coord centre = Body_Centre();
    const HouseTypeId owner = HouseTypeId(OwnerHouse);

    if (type.Id == ANIM_ATOMSFX) {
        // The house's temple, when it has one, counts as the source of the blast.
        TechnoObject* source = Credit_Source(owner, "TMPL");
        const bool single = GameType == 0;
        if (single) Fade_Toward_Palette(WhitePalette, 30, Call_Back);
        const int strength = single ? 1000 : 200;
        const int radius = single ? 4 : 3;
        if (!Coord_Off_Map(centre)) {
            const CellIndex cell = Coord_Cell(centre);
            const int cx = Cell_X(cell);
            const int cy = Cell_Y(cell);
            for (int y = cy - radius; y <= cy + radius; ++y) {
                for (int x = cx - radius; x <= cx + radius; ++x) {
                    // Near an edge of the map the square reaches past it. The test is on x and y
                    // because a cell number built from them could land in another row.
                    if (x < 0 || y < 0 || x >= MAP_CELL_W || y >= MAP_CELL_H) continue;
                    const ::Coord at = Cell_Coord(XY_Cell(x, y));
                    // Each cell gets its own blast of equal strength: 1000 / (4 / 2 + 1) is 333
                    // over nine by nine cells when single is set, otherwise 200 / (3 / 2 + 1) is
                    // 100 over seven by seven.
                    Blast_Damage(at, strength / (radius / 2 + 1), source, 3);
                    Scorch(at, owner);
                }
            }
        }
        Shake_Display(3);
        if (single) Fade_Toward_Palette(GamePalette, 15, Call_Back);
    }

    if (type.Has(AnimType::LEAVES_SCORCH)) Scorch(centre, owner);

    if (type.Has(AnimType::LEAVES_CRATER) && !Coord_Off_Map(centre)) {
        MapScreen[Coord_Cell(centre)].Deplete_Davezozo(6);
        Smudge::Create(0, centre, uint8_t(owner));
    }

    if (type.Has(AnimType::IS_FLAME_BURST) && type.Id >= ANIM_FLAME_N && type.Id <= ANIM_FLAME_NW) {
        // Eight directions share the 256 steps of a facing, 32 each, so FLAME-E gives 2 * 32 = 64.
        const Facing facing = Facing((type.Id - ANIM_FLAME_N) * 32);
        const ::Coord far = Free_Spot(Offset_Coord(centre, facing, 320));
        const ::Coord near = Free_Spot(Offset_Coord(centre, facing, 224));
        // The random draw stands first in the condition, so it is made whether or not terrain
        // blocks the spot.
        if (Random_In_Range(0, 1) && !Has_Terrain(far)) Fire_At(ANIM_FIRE_SMALL, far, 2);
        if (Random_In_Range(0, 1) && !Has_Terrain(near)) Fire_At(ANIM_FIRE_SMALL, near, 2);
        if (!Coord_Off_Map(near)) Smudge::Create(6, near, uint8_t(owner));
        if (Random_In_Range(0, 1) && !Has_Terrain(far)) Fire_At(ANIM_SMOKE_M, far, 1);
    }

    if (type.Id >= ANIM_NAPALM1 && type.Id <= ANIM_NAPALM3) {
        // One small fire is certain; a second, spread wider, and a medium one each depend on an
        // even chance.
        Fire_At(ANIM_FIRE_SMALL, Free_Spot(Jitter_Coord(centre, 64, false)), Random_In_Range(1, 2));
        if (Random_In_Range(0, 1)) {
            Fire_At(ANIM_FIRE_SMALL, Free_Spot(Jitter_Coord(centre, 160, false)), Random_In_Range(1, 2));
        }
        if (Random_In_Range(0, 1)) {
            Fire_At(ANIM_FIRE_MED, Free_Spot(Jitter_Coord(centre, Random_In_Range(0, 112), false)),
                    Random_In_Range(1, 2));
        }
    } else if (type.Id == ANIM_FIRE_MED || type.Id == ANIM_FIRE_MED2) {
        // The smaller fire is made at the map point and then attached to the same object, so that
        // it burns along with it.
        Anim* fire = Fire_At(ANIM_FIRE_SMALL, centre, Random_In_Range(1, 2));
        if (fire && Object) fire->Attach_To(Object);
    } else if (type.Id == ANIM_IONSFX) {
        Blast_Damage(centre, 600, Credit_Source(owner, "EYE"), 5);
    }
}

void Anim::Swizzle_Pointers()
{
    GameObject::Swizzle_Pointers();
    // Until Unswizzle_Pointers runs, Object holds a target number instead of an address and must
    // not be followed.
    if (Object) Object = reinterpret_cast<GameObject*>(uintptr_t(Object->Target_Number()));
}

void Anim::Unswizzle_Pointers()
{
    GameObject::Unswizzle_Pointers();
    if (Object) Object = Target_To_Object(Target(reinterpret_cast<uintptr_t>(Object)));
}

// Writes the fields in the order Load_Image reads them; a change in one needs the same change in
// the other. Swizzle_Pointers has to come first, because only 32 bits of Object are written.
void Anim::Save_Image(uint8_t* bytes) const
{
    ImageWriter out(bytes, IMAGE_SIZE);
    Put_Object_Base(out, *this);
    out.U16(uint16_t(Stage));
    out.U8(Countdown);
    out.U8(Rate);
    out.U32(uint32_t(reinterpret_cast<uintptr_t>(Object)));
    out.U8(uint8_t(OwnerHouse));
    out.U8(LoopsLeft);
    out.U8(AnimFlags);
    out.U32(Class->Id);
    out.U8(Delay);
    out.U8(Fraction);
}

// Object still holds its target number afterwards, until Unswizzle_Pointers turns it into a
// pointer. An unknown type id makes the load fail, but Class is set to type 0 so that it is not
// left null.
bool Anim::Load_Image(const uint8_t* bytes)
{
    ImageReader in(bytes, IMAGE_SIZE);
    Get_Object_Base(in, *this);
    Stage = int16_t(in.U16());
    Countdown = in.U8();
    Rate = in.U8();
    Object = reinterpret_cast<GameObject*>(uintptr_t(in.U32()));
    OwnerHouse = int8_t(in.U8());
    LoopsLeft = in.U8();
    AnimFlags = in.U8();
    AnimType* type = AnimType::Type_Mutable(in.I32());
    Delay = in.U8();
    Fraction = in.U8();
    // No animation of this type may have been made since Load_Once, so its counts could still be
    // open.
    if (type) type->Fill_From_Shape();
    Class = type ? type : AnimType::Type_Mutable(0);
    return type != nullptr;
}
