/*
 * Keeps the table of projectile types and flies each projectile from launch to burst. Make_Bullet
 * builds a bullet and gives it its target, firer and damage; Put_On_Map then works out aim,
 * scatter, speed, climb and fuse from these, so they must be set before it. AI moves the bullet on
 * each call and hands it to Burst once it lands, meets a wall, comes near its target or its fuse
 * runs out. Both AI and Burst can delete the bullet, so a caller must not touch it afterwards. The
 * rest draws it and carries it through a saved game, with pointers turned into target numbers for
 * the time between.
 */
#include "code/world/bullet.h"

#include <cstdio>
#include <new>

#include "code/interface/mouse.h"
#include "code/shell/globals.h"
#include "code/shell/pending.h"
#include "code/shell/shapes.h"
#include "code/world/aircraft.h"
#include "code/world/anim.h"
#include "library/video/shapedraw.h"
#include "code/world/overlay.h"
#include "code/world/saveimage.h"
#include "code/world/target.h"
#include "code/world/techno.h"
#include "code/world/warhead.h"
#include "library/gamefile.h"
#include "library/misc.h"
#include "library/random.h"


namespace {

// Leptons within which a proximity fuse or an aircraft target counts as hit.
constexpr int PROXIMITY = 128;

// Filled on first use by Init_Types. Entry 0 is also the sign that the table has been built.
BulletType* Types[BULLET_TYPE_COUNT];
// The loose shape files' bytes; archive members stay where they lie.
uint8_t* LooseImages[BULLET_TYPE_COUNT];

struct Row {
    const char* Name;
    uint8_t Id;
    // A mask of BulletType flags, built with F from bit numbers.
    uint16_t Flags;
    uint8_t Speed;
    uint8_t Warhead;
    uint8_t Explosion;
    uint8_t TurnRate;
    // Counts calls of the fuse check before the fuse may go off; used only for shots at a cell or
    // at no target.
    int32_t Arming;
    // Counts calls of the fuse check until the shot bursts. Zero means Put_On_Map works the life
    // out from the distance.
    int32_t Fuse;
};

constexpr uint16_t F(int bit) { return uint16_t(1u << bit); }
constexpr uint8_t NONE = BulletType::EXPLOSION_NONE;

// A type's index is its place here, which is not its Id: the first two rows share Id 1. Saved
// bullets store the index, so moving a row changes what an old image loads as.
const Row Rows[BULLET_TYPE_COUNT] = {
    {"50cal", 1, F(4) | F(8), 255, 8, 12, 0, 0, 0},
    {"50cal", 1, F(4) | F(8), 255, 0, 12, 0, 0, 0},
    {"120mm", 2, F(8), 100, 2, 6, 0, 0, 0},
    {"120mm", 3, F(0) | F(1) | F(8) | F(9), 30, 1, 7, 0, 0, 0},
    {"DRAGON", 4, F(0) | F(2) | F(5) | F(6) | F(7) | F(9) | F(10) | F(11), 60, 1, 2, 5, 7, 0},
    {"DRAGON", 5, F(0) | F(2) | F(5) | F(6) | F(7) | F(9) | F(10) | F(11), 60, 1, 2, 7, 9, 0},
    {"MISSILE", 6, F(0) | F(2) | F(5) | F(6) | F(7) | F(11), 100, 2, 4, 10, 0, 0},
    {"DRAGON", 7, F(0) | F(2) | F(5) | F(6) | F(7) | F(10) | F(11), 60, 2, 5, 5, 3, 0},
    {"FLAME", 8, F(4) | F(7), 40, 3, NONE, 0, 12, 12},
    {"FLAME", 9, F(4) | F(7), 40, 1, NONE, 0, 12, 12},
    {"BOMBLET", 10, F(0) | F(3) | F(8) | F(10), 12, 3, 9, 0, 24, 24},
    {"BOMB", 11, F(0) | F(1) | F(8) | F(9) | F(10), 12, 1, 5, 0, 0, 0},
    {"Laser", 12, F(0) | F(4) | F(8), 255, 4, NONE, 0, 0, 0},
    {"ATOMICUP", 13, F(0) | F(5) | F(8), 100, 1, 2, 0, 0, 0},
    {"ATOMICDN", 14, F(0) | F(5) | F(8), 100, 1, 60, 0, 0, 0},
    {"MISSILE", 15, F(0) | F(5) | F(6) | F(7), 40, 3, 10, 10, 10, 0},
    {"50cal", 16, F(0) | F(4) | F(8), 255, 1, 13, 0, 0, 0},
    {"GORE", 17, F(4) | F(8), 255, 10, NONE, 0, 0, 0},
    {"CHEW", 18, F(4) | F(8), 255, 11, NONE, 0, 0, 0},
};

Facing Facing_To(Coord from, Coord to)
{
    return Facing(Facing_Between_Points(Coord_X(from), Coord_Y(from), Coord_X(to), Coord_Y(to)));
}

// An object that is inactive, in limbo or standing on the ground (altitude 0) answers false, and
// Burst then treats the shot as an ordinary blast.
bool Is_Airborne_Aircraft(Target target)
{
    if (Target_Kind(target) != TargetKind::Aircraft) return false;
    const GameObject* object = Target_To_Object(target);
    if (!object || !object->Is_Active() || object->In_Limbo()) return false;
    return static_cast<const AircraftObject*>(object)->Altitude > 0;
}

}  // namespace

BulletType::BulletType(int index, const char* name, uint8_t id, uint16_t flags, uint8_t speed, uint8_t warhead,
                       uint8_t explosion, uint8_t turn_rate, int32_t arming, int32_t fuse)
    : ObjectType(true, false, false, false, false, false, true, false, 0, name, 0, 0),
      Index(int8_t(index)),
      Flags(flags),
      Id(id),
      MaxSpeed(speed),
      Warhead(warhead),
      Explosion(explosion),
      TurnRate(turn_rate),
      Arming(arming),
      Fuse(fuse),
      ImageSize(0)
{
    // Until Load_Once fills this in, Draw_At draws nothing for the type.
    ImageData = nullptr;
}

void BulletType::Init_Types()
{
    if (Types[0]) return;
    for (int i = 0; i < BULLET_TYPE_COUNT; ++i) {
        const Row& row = Rows[i];
        Types[i] = new BulletType(i, row.Name, row.Id, row.Flags, row.Speed, row.Warhead, row.Explosion, row.TurnRate,
                                  row.Arming, row.Fuse);
    }
}

// The range is checked first, so a bad index answers null and does not build the table.
const BulletType* BulletType::Type_Record(int index)
{
    if (index < 0 || index >= BULLET_TYPE_COUNT) return nullptr;
    Init_Types();
    return Types[index];
}

// Safe to repeat for the loose files, since each earlier copy is freed before a new one is read.
// Types that share a name each load their own copy.
void BulletType::Load_Once()
{
    Init_Types();
    for (int i = 0; i < BULLET_TYPE_COUNT; ++i) {
        BulletType& type = *Types[i];
        if (type.Has(IS_INVISIBLE)) continue;
        char name[16];
        std::snprintf(name, sizeof name, "%s.SHP", type.IniName);
        delete[] LooseImages[i];
        LooseImages[i] = nullptr;
        type.ImageData = nullptr;
        type.ImageSize = 0;

        // A loose copy wins over the archived one.
        GameFile file(name);
        if (file.Exists_Anywhere() && !file.Is_Member() && file.Open(1)) {
            const int32_t size = file.Size();
            uint8_t* bytes = size > 0 ? new (std::nothrow) uint8_t[size_t(size)] : nullptr;
            // A failed allocation or a short read drops the loose copy, leaving ImageData null so
            // that the archive is tried below.
            if (bytes && file.Read(bytes, size) == size) {
                LooseImages[i] = bytes;
                Register_Shape(bytes, size);
                type.ImageData = bytes;
                type.ImageSize = size;
            } else {
                delete[] bytes;
            }
            file.Close();
        }
        if (!type.ImageData) {
            type.ImageData = Fetch_Shape(name);
            type.ImageSize = Shape_Size(type.ImageData);
        }
    }
}

// Life is raised to at least the arming count, then both are held to what a byte can carry. With
// life 12 and arming 12, the first twelve checks answer false and the thirteenth bursts.
void Fuse::Arm(Coord from, Coord aim, int32_t life, int32_t arming)
{
    if (life < arming) life = arming;
    Life = uint8_t(life > 255 ? 255 : (life < 0 ? 0 : life));
    ArmingLeft = uint8_t(arming > 255 ? 255 : (arming < 0 ? 0 : arming));
    Aim = aim;
    LastDistance = Distance(from, aim);
}

// True when the shot should burst. Life runs down even while arming, but nothing can set the fuse
// off until arming has reached zero.
bool Fuse::Checkup(Coord coord)
{
    if (Life) --Life;
    if (ArmingLeft) {
        --ArmingLeft;
        return false;
    }
    if (Life == 0) return true;
    const uint16_t distance = Distance(coord, Aim);
    if (distance < 16) return true;
    // Passing the aim point.
    if (distance < 256 && distance > LastDistance) return true;
    // Kept for the next call, where a growing distance within 256 leptons means the aim point has
    // been passed.
    LastDistance = distance;
    return false;
}

// An unknown type falls back to type 0, so Class is never null.
Bullet::Bullet(int type)
    : Class(BulletType::Type_Record(type) ? BulletType::Type_Record(type) : BulletType::Type_Record(0)),
      Payback(nullptr),
      BulletFlags(FRESH),
      Height(0),
      Riser(0),
      TarCom(TARGET_NONE)
{
    Strength = int16_t(Class->MaxStrength);
    FuseState.Clear();
}

Bullet::~Bullet()
{
    // At shutdown the map is left alone; only a running game has the bullet taken off it.
    if (GameActive) Lift_Off_Map();
}

void Bullet::Init() { Bullets.Release_All(); }

Target Bullet::Target_Number() const { return Build_Target(TargetKind::Projectile, Bullets.Index_Of(this)); }

bool Bullet::Put_On_Map(::Coord coord, Facing facing)
{
    if (!GameObject::Put_On_Map(coord, facing)) return false;
    const BulletType& type = *Class;
    ::Coord aim = Target_To_Coord(TarCom);
    // A straight or arcing shot is turned to face its aim. Homing and dropping ones keep the
    // facing they were given.
    if (!type.Has(BulletType::IS_HOMING) && !type.Has(BulletType::IS_DROPPING)) facing = Facing_To(Coord, aim);

    // Flight time, speed and climb follow the distance to the target, not
    // to where a miss lands.
    const int distance = ::Distance(Coord, aim);
    const TargetKind kind = Target_Kind(TarCom);
    const bool low_target = kind == TargetKind::Cell || kind == TargetKind::Infantry;
    // Warhead 2 scatters against cells and infantry even when the type itself is accurate.
    if ((BulletFlags & IS_INACCURATE) || type.Has(BulletType::IS_INACCURATE) ||
        (low_target && (type.Warhead == 2 || type.Has(BulletType::IS_INACCURATE_LOW)))) {
        if (type.Has(BulletType::IS_HOMING) || type.Has(BulletType::IS_ARCING)) {
            // The scatter radius grows with range: 1200 leptons gives 400, and 1800 gives 600, cut
            // to 512. The bomb uses a quarter of the distance, at most 128.
            int spread = distance / 3;
            if (spread > 512) spread = 512;
            if (type.Id == BULLET_ID_BOMB) spread = distance / 4 < 128 ? distance / 4 : 128;
            facing = Facing(facing + Random_In_Range(0, 10) - 5);
            aim = Jitter_Coord(aim, Random_In_Range(0, spread), false);
        } else {
            // Other shots stray only along their facing, by up to 256 leptons, and never to the
            // side.
            aim = Offset_Coord(aim, facing, Random_In_Range(0, 256));
        }
        // A miss still falls within what the firer can reach.
        if (Payback && !Payback->Within_Reach(aim, 0) && !Payback->Within_Reach(aim, 1)) {
            const int32_t r0 = Payback->Reach(0);
            const int32_t r1 = Payback->Reach(1);
            aim = Offset_Coord(Coord, Facing_To(Coord, aim), r0 > r1 ? r0 : r1);
        }
    }

    // An instant, unseen shot is put at its aim at once. The fuse is then armed with no distance
    // left, so the next AI call bursts it.
    if (type.Has(BulletType::IS_INVISIBLE) && type.MaxSpeed == BulletType::SPEED_INSTANT && !Coord_Off_Map(aim)) {
        Mark_Area(MARK_UP);
        Coord = aim;
        Mark_Area(MARK_DOWN);
    }

    int32_t life = type.Fuse;
    // Four calls are added to the flight time: 1200 leptons at speed 100 gives 12 + 4 = 16. The
    // divisor is kept off zero.
    if (life == 0) life = type.Has(BulletType::IS_DROPPING) ? 255 : distance / (type.MaxSpeed ? type.MaxSpeed : 1) + 4;

    int speed = type.MaxSpeed == BulletType::SPEED_INSTANT ? 0 : type.MaxSpeed;
    if (type.Has(BulletType::IS_ARCING)) {
        // Longer lobs fly faster: speed 30 over 1200 leptons becomes 30 + 37 = 67.
        speed = type.MaxSpeed + distance / 32;
        if (speed < 25) speed = 25;
    }
    // A dropping shot keeps whatever speed it already had.
    if (!type.Has(BulletType::IS_DROPPING)) Flight.Speed = uint8_t(speed > 255 ? 255 : speed);

    // A shot at an object can go off from the first check; only shots at a cell or at nothing wait
    // for the arming count.
    const bool at_object = TarCom != TARGET_NONE && !Is_Target_Cell(TarCom);
    FuseState.Arm(Coord, aim, life, at_object ? 0 : type.Arming);

    Height = 0;
    Riser = 0;
    if (type.Has(BulletType::IS_ARCING)) {
        Height = 1;
        // The climb is matched to the flight time. For 1200 leptons at speed 67 it is 600 / 68 * 3
        // = 24; losing 3 a call, the shot comes down on the 18th call.
        int riser = distance / 2 / (Flight.Speed + 1) * 3;
        Riser = int8_t(riser < 10 ? 10 : (riser > 127 ? 127 : riser));
    } else if (type.Has(BulletType::IS_DROPPING)) {
        // From here, with Riser starting at 0 and losing 1 a call, the shot lands on the 24th
        // call.
        Height = 256;
    }
    PrimaryFacing.Current = PrimaryFacing.Desired = facing;
    return true;
}

// The order matters: height and steering first, then movement, then the tests for a burst at the
// new place.
void Bullet::AI()
{
    if (!Is_Active() || In_Limbo()) return;
    const BulletType& type = *Class;
    bool landed = false;

    if (type.Has(BulletType::IS_ARCING) || type.Has(BulletType::IS_DROPPING)) {
        Height += Riser;
        if (Height <= 0) landed = true;
        const int drop = type.Has(BulletType::IS_ARCING) ? 3 : 1;
        // The test stops the fall at -102 or above, so Riser cannot wrap round in its signed byte.
        if (Riser >= -99) Riser = int8_t(Riser - drop);
    }

    // Steering is renewed on odd frames only; Turn_Step below still turns the shot on each call,
    // by at most its TurnRate.
    if (type.Has(BulletType::IS_HOMING) && (Frame & 1) && TarCom != TARGET_NONE) {
        PrimaryFacing.Set_Desired(Facing_To(Coord, Target_To_Coord(TarCom)));
    }

    if (type.Has(BulletType::HAS_SMOKE_TRAIL)) {
        BulletFlags ^= SMOKE_TOGGLE;
        if (BulletFlags & SMOKE_TOGGLE) Anim::Create(ANIM_SMOKE_PUFF, Coord);
    }

    PrimaryFacing.Turn_Step(type.TurnRate);

    Mark_Area(MARK_UP);
    ::Coord moved = Coord;
    // The move is made on a copy, so Coord never holds a place off the map.
    if (Flight.Physics(moved, PrimaryFacing.Current) == IMPACT_EDGE) {
        // Off the map: gone without effect.
        delete this;
        return;
    }
    Coord = moved;
    Mark_Area(MARK_DOWN);

    bool burst = landed;
    // A wall stops the shot where it stands, not at its aim point beyond.
    bool stopped = landed;
    if (!burst && !type.Has(BulletType::IS_HIGH)) {
        const MapCell& cell = MapScreen[Coord_Cell(Coord)];
        const OverlayRules* rules = cell.Overlay != OVERLAY_NONE ? Overlay_Rules(cell.Overlay) : nullptr;
        if (rules && (rules->Flags & OVERLAY_BLOCKS_LOW_SHOTS)) {
            Mark_Area(MARK_UP);
            Coord = Coord_Snap(Coord);
            Mark_Area(MARK_DOWN);
            burst = stopped = true;
        }
    }
    // Only shots at objects have a proximity fuse. A hit adds to the damage: strength 30 becomes
    // 40 for the DRAGON_AP id and 45 for the others.
    if (!burst && type.Has(BulletType::IS_PROXIMITY) && TarCom != TARGET_NONE && !Is_Target_Cell(TarCom) &&
        Distance(TarCom) < PROXIMITY) {
        Strength = int16_t(Strength + (type.Id == BULLET_ID_DRAGON_AP ? Strength / 3 : Strength / 2));
        burst = true;
    }
    // Dropping shots never ask the fuse; they burst by landing. A 50CAL still in flight loses one
    // point of strength per call, down to 5.
    if (!burst && (type.Has(BulletType::IS_DROPPING) || !FuseState.Checkup(Coord))) {
        if (type.Id == BULLET_ID_50CAL && Strength > 5) --Strength;
        return;
    }
    Burst(stopped);
}

// Deals the damage, shows the explosion and deletes the bullet. A straight shot that nothing
// stopped is first moved to its aim, so that a fast one does its damage there and not where its
// last step ended.
void Bullet::Burst(bool stopped)
{
    const BulletType& type = *Class;
    if (!stopped && !type.Has(BulletType::IS_ARCING) && !type.Has(BulletType::IS_HOMING) &&
        !Coord_Off_Map(FuseState.Aim)) {
        Mark_Area(MARK_UP);
        Coord = FuseState.Aim;
        Mark_Area(MARK_DOWN);
    }

    if (Is_Airborne_Aircraft(TarCom)) {
        // An aircraft in flight is hit alone, or not at all.
        GameObject* aircraft = Target_To_Object(TarCom);
        if (Distance(TarCom) < PROXIMITY) {
            int32_t damage = Strength;
            aircraft->Absorb_Damage(damage, 0, type.Warhead, Payback);
        }
    } else {
        Blast_Damage(Coord, Strength, Payback, type.Warhead);
    }

    ::Coord at = Coord;
    // Only the explosion is shifted; the damage has already been dealt at the true place.
    if (type.Has(BulletType::IS_INVISIBLE)) at = Jitter_Coord(at, 32, false);
    if (type.Explosion != BulletType::EXPLOSION_NONE) Anim::Create(type.Explosion, at);
    delete this;
}

// Payback is a plain pointer, so it must be dropped whenever its object goes. The target is
// forgotten only when all is set.
void Bullet::Detach(Target target, bool all)
{
    if (Payback && Payback->Target_Number() == target) Payback = nullptr;
    if (all && TarCom == target) TarCom = TARGET_NONE;
}

// Gives offsets from the bullet's own cell. The joined list is static, so a later call for another
// bullet overwrites it.
const CellIndex* Bullet::Overlap_Cells() const
{
    const uint8_t id = Class->Id;
    if (id == BULLET_ID_FLAME || id == BULLET_ID_FLAME + 1) return Overlap_Offsets(Coord, 25);
    if (id == BULLET_ID_ATOMIC_UP || id == BULLET_ID_ATOMIC_UP + 1) return Overlap_Offsets(Coord, 48);
    if (Height <= 0) return Overlap_Offsets(Coord, 10);

    // In the air: its image and its shadow, joined.
    static CellIndex joined[24];
    int n = 0;
    for (const CellIndex* at = Overlap_Offsets(Coord, 5); *at != CELL_LIST_END && n < 11; ++at) joined[n++] = *at;
    const ::Coord shadow = XY_Coord(Coord_X(Coord), Coord_Y(Coord) + Height);
    // The second list is relative to the shadow's cell; this shift makes it relative to the
    // bullet's. The limits of 11 and 22 entries leave room for the end mark.
    const int shift = Coord_Off_Map(shadow) ? 0 : Coord_Cell(shadow) - Coord_Cell(Coord);
    for (const CellIndex* at = Overlap_Offsets(shadow, 5); *at != CELL_LIST_END && n < 22; ++at) {
        const CellIndex offset = CellIndex(*at + shift);
        bool known = false;
        for (int i = 0; i < n; ++i) known = known || joined[i] == offset;
        if (!known) joined[n++] = offset;
    }
    joined[n] = CELL_LIST_END;
    return joined;
}

void Bullet::Draw_At(int x, int y, int window)
{
    const BulletType& type = *Class;
    if (type.Has(BulletType::IS_INVISIBLE) || !type.ImageData) return;
    int frame = 0;
    if (!type.Has(BulletType::NO_FACINGS)) {
        // Rounds 256 facings to 32, whose frames run the opposite way: facing 64 gives direction 8
        // and frame 24, while 252 rounds up to direction 0.
        const int direction = ((PrimaryFacing.Current + 4) >> 3) & 31;
        frame = (32 - direction) % 32;
    }
    if (type.Id == BULLET_ID_BOMBLET) frame += Frame % 6;
    if (type.Id == BULLET_ID_BOMB) frame += Frame % 8;
    const int32_t translucent = type.Has(BulletType::IS_TRANSLUCENT) ? SHAPE_TRANSLUCENT : 0;
    if (Height > 0) {
        // The shadow is drawn first, at ground level, so the raised image lies over it. A height
        // of 256 lifts the image by one cell's pixels.
        Draw_Shape(type.ImageData, frame, x, y, window, SHAPE_CENTER | SHAPE_FADING, FadingShade,
                   nullptr);
        y -= (Height * PIXELS_PER_CELL + 128) / 256;
    }
    Draw_Shape(type.ImageData, frame, x, y, window, SHAPE_CENTER | translucent, nullptr, TransTranslucency);
}

// Afterwards Payback holds a target number and must not be followed until Unswizzle_Pointers has
// run.
void Bullet::Swizzle_Pointers()
{
    GameObject::Swizzle_Pointers();
    if (Payback) Payback = reinterpret_cast<TechnoObject*>(uintptr_t(Payback->Target_Number()));
}

void Bullet::Unswizzle_Pointers()
{
    GameObject::Unswizzle_Pointers();
    if (Payback) Payback = Target_To_Techno(Target(reinterpret_cast<uintptr_t>(Payback)));
}

// Get_Object_Base reads the same fields in the same order, so the two must change together.
// Pointers keep only 32 bits here, which suits target numbers but not full addresses.
void Put_Object_Base(ImageWriter& out, const GameObject& object)
{
    out.U32(object.Coord);
    out.U32(object.ActiveFlags);
    out.U32(0);  // the virtual table's place
    out.U32(object.Bits);
    out.U32(uint32_t(reinterpret_cast<uintptr_t>(object.Next)));
    out.U32(uint32_t(reinterpret_cast<uintptr_t>(object.Trigger)));
    out.U16(uint16_t(object.Strength));
}

void Get_Object_Base(ImageReader& in, GameObject& object)
{
    object.Coord = in.U32();
    object.ActiveFlags = in.U32();
    in.U32();
    object.Bits = in.U32();
    object.Next = reinterpret_cast<GameObject*>(uintptr_t(in.U32()));
    object.Trigger = reinterpret_cast<::Trigger*>(uintptr_t(in.U32()));
    object.Strength = int16_t(in.U16());
}

// Needs Swizzle_Pointers first, as Payback is written in 32 bits. The class goes out as its index,
// since its address means nothing in another run.
void Bullet::Save_Image(uint8_t* bytes) const
{
    ImageWriter out(bytes, IMAGE_SIZE);
    Put_Object_Base(out, *this);
    out.U32(uint32_t(Flight.Accumulator));
    out.U8(Flight.Speed);
    out.U8(FuseState.Life);
    out.U8(FuseState.ArmingLeft);
    out.U32(FuseState.Aim);
    out.U16(FuseState.LastDistance);
    out.U32(uint32_t(Class->Index));
    out.U32(uint32_t(reinterpret_cast<uintptr_t>(Payback)));
    out.U8(PrimaryFacing.Current);
    out.U8(PrimaryFacing.Desired);
    out.U8(BulletFlags);
    out.U32(uint32_t(Height));
    out.U8(uint8_t(Riser));
    out.U16(TarCom);
}

// All fields are read even when the type index is bad; false then tells the caller to refuse the
// image. Payback stays a target number until Unswizzle_Pointers.
bool Bullet::Load_Image(const uint8_t* bytes)
{
    ImageReader in(bytes, IMAGE_SIZE);
    Get_Object_Base(in, *this);
    Flight.Accumulator = in.I32();
    Flight.Speed = in.U8();
    FuseState.Life = in.U8();
    FuseState.ArmingLeft = in.U8();
    FuseState.Aim = in.U32();
    FuseState.LastDistance = in.U16();
    const BulletType* type = BulletType::Type_Record(in.I32());
    Payback = reinterpret_cast<TechnoObject*>(uintptr_t(in.U32()));
    PrimaryFacing.Current = in.U8();
    PrimaryFacing.Desired = in.U8();
    BulletFlags = in.U8();
    Height = in.I32();
    Riser = int8_t(in.U8());
    TarCom = in.U16();
    // The class must point somewhere, even in an image refused.
    Class = type ? type : BulletType::Type_Record(0);
    return type != nullptr;
}

// Refuses an unknown type, where the constructor would quietly use type 0. The damage given
// replaces the strength the constructor set.
Bullet* Make_Bullet(int type, Target target, TechnoObject* firer, int damage, bool inaccurate)
{
    if (!BulletType::Type_Record(type)) return nullptr;
    Bullet* bullet = new Bullet(type);
    if (!bullet) return nullptr;
    bullet->Order_Target(target);
    bullet->Payback = firer;
    bullet->Strength = int16_t(damage);
    if (inaccurate) bullet->BulletFlags |= Bullet::IS_INACCURATE;
    return bullet;
}

uint32_t Bullet_Type_Flags(int type)
{
    const BulletType* record = BulletType::Type_Record(type);
    return record ? record->Flags : 0;
}

// Answers true for an overlay that is not a wall, and also for an unknown type or overlay. A wall
// needs a warhead that breaks walls, or one that breaks wood if the wall is wooden.
bool Bullet_Hurts_Overlay(int type, uint8_t overlay)
{
    const BulletType* record = BulletType::Type_Record(type);
    const OverlayRules* rules = Overlay_Rules(overlay);
    if (!record || !rules || !(rules->Flags & OVERLAY_IS_WALL)) return true;
    return Warhead_Breaks_Walls(record->Warhead) ||
           ((rules->Flags & OVERLAY_IS_WOODEN) && Warhead_Breaks_Wood(record->Warhead));
}

void Muzzle_Flash(int type, Coord coord, TechnoObject* owner) { Anim::Create_On(owner, type, coord); }
