/*
 * Turns vehicle turrets and decides when, from where and in which direction a vehicle may shoot.
 * Swing_Turret and Frame_Update set the desired facing, and Frame_Update turns toward it a step
 * per frame, recording in FootFlags whether the turret still rotates. Fire_Readiness reads that
 * flag and the facings, and Shoot_At asks it before firing. Facings are bytes that wrap at 256,
 * with 0 north, 64 east and 192 west.
 */
#include "code/shell/pending.h"
#include "code/world/bullet.h"
#include "code/world/turret.h"

#include "code/world/target.h"
#include "code/world/unittype.h"
#include "library/misc.h"

namespace {

constexpr uint32_t BULLET_HOMING = 0x004;
constexpr int BULLET_FLAME = 8;

// Works on int, so a half turn of -128 becomes 128, which a signed byte could not hold.
int Absolute(int value) { return value < 0 ? -value : value; }

bool Homing(const WeaponType* weapon)
{
    return weapon && (Bullet_Type_Flags(weapon->Bullet) & BULLET_HOMING);
}

Facing Facing_Toward(::Coord from, ::Coord to)
{
    return Facing_Between_Points(Coord_X(from), Coord_Y(from), Coord_X(to), Coord_Y(to));
}

}  // namespace

bool TurretObject::Swing_Turret(Facing facing)
{
    // Vehicles that may fire on the move need no swing beforehand. For the others the caller must
    // ask again until this returns true, while Frame_Update does the turning.
    if (!Class || !Class->Has_Unit_Flag(UnitType::NO_FIRE_ON_MOVE)) return true;
    if (FootFlags & FOOT_TURRET_ROTATING) return false;
    if (TurretFacing.Current == facing) return true;
    TurretFacing.Set_Desired(facing);
    return false;
}

bool TurretObject::Put_On_Map(::Coord coord, Facing facing)
{
    if (!DriveObject::Put_On_Map(coord, facing)) return false;
    // Setting both facings alike places the turret in line with the body, with no rotation
    // pending.
    TurretFacing.Current = TurretFacing.Desired = facing;
    return true;
}

Facing TurretObject::Fire_Facing() const
{
    if (!Class || !Class->Has_Flag(TechnoType::HAS_TURRET)) return BodyFacing.Current;
    const Facing a = TurretFacing.Current;
    if (Class->TypeId != UNIT_MLRS) return a;
    // Rockets leave bent toward north, the more the nearer east or west.
    const int east = Absolute(int8_t(uint8_t(64 - a)));
    const int west = Absolute(int8_t(uint8_t(192 - a)));
    const int c = east < west ? east : west;
    const int n = Absolute(int8_t(a));
    // The bend is largest at due east or west and zero at north and south. At 64, c is 0 and n is
    // 64, so k is (64 * 64 + 128) >> 8 = 16 and the rockets leave at 48; at 192 they leave at 208.
    const int k = ((64 - c) * n + 128) >> 8;
    return (a == 0 || a > 128) ? Facing(a + k) : Facing(a - k);
}

::Coord TurretObject::Muzzle_Coord(int which) const
{
    if (!Class) return Body_Centre();
    const Facing f = Class->Has_Flag(TechnoType::HAS_TURRET) ? TurretFacing.Current : BodyFacing.Current;
    const bool right = (Flags & IS_SECOND_SHOT) != 0;
    ::Coord point = Body_Centre();
    switch (Class->TypeId) {
    case UNIT_HTNK:
        point = Offset_Coord(point, 0, 64);
        // A quarter turn either side of the facing selects the left or right barrel, and the
        // second shot uses the right. Weapon 0 sits closer in and far forward, the other further
        // out and almost level with the centre.
        point = Offset_Coord(point, Facing(right ? f + 64 : f - 64), which == 0 ? 40 : 64);
        point = Offset_Coord(point, f, which == 0 ? 192 : 8);
        break;
    case UNIT_MTNK:
        point = Offset_Coord(Offset_Coord(point, 0, 48), f, 192);
        break;
    case UNIT_LTNK:
        point = Offset_Coord(Offset_Coord(point, 0, 32), f, 192);
        break;
    case UNIT_FTNK:
        point = Offset_Coord(Offset_Coord(point, Facing(right ? f + 64 : f - 64), 32), f, 48);
        break;
    case UNIT_APC:
    case UNIT_JEEP:
    case UNIT_BGGY:
        point = Offset_Coord(Offset_Coord(point, 0, 48), f, 48);
        break;
    case UNIT_ARTY:
        point = Offset_Coord(Offset_Coord(point, 0, 64), f, 96);
        break;
    case UNIT_BOAT: {
        // The turret sits off centre along the hull, so this part follows the body and the next
        // the turret. Offsets past the end of the table count as zero.
        const int offset = Class->TurretOffset < PIXELS_PER_CELL ? PixelToLepton[Class->TurretOffset] : 0;
        point = Offset_Coord(Offset_Coord(point, BodyFacing.Current, offset), f, 96);
        break;
    }
    default:
        break;
    }
    return point;
}

FireStatus TurretObject::Fire_Readiness(Target target, int which) const
{
    const FireStatus status = DriveObject::Fire_Readiness(target, which);
    if (status != FIRE_OK || !Class) return status;
    const bool turretless = !Class->Has_Flag(TechnoType::HAS_TURRET) || Class->Has_Unit_Flag(UnitType::NO_FIRE_ON_MOVE);
    if (turretless && Destination != TARGET_NONE) return FIRE_MOVING;
    const WeaponType* weapon = Weapon(which);
    const bool homing = Homing(weapon);
    // Homing shots may leave while the turret is still turning, as may those of a vehicle already
    // firing.
    if ((FootFlags & FOOT_TURRET_ROTATING) && !(FootFlags & FOOT_FIRING) && !homing) return FIRE_ROTATING;

    const Facing toward = Facing_Toward(Body_Centre(), Target_To_Coord(target));
    const Facing firing = Class->Has_Flag(TechnoType::HAS_TURRET) ? TurretFacing.Current : BodyFacing.Current;
    // The signed byte gives the shorter way round: toward 2 from 254 is 4, not 252.
    int d = Absolute(int8_t(uint8_t(toward - firing)));
    if (weapon && weapon->Bullet == BULLET_FLAME && ((toward + 16) >> 5) == ((BodyFacing.Current + 16) >> 5)) d = 0;
    // Gives homing weapons four times the tolerance: 31 becomes 7 and may fire, 32 becomes 8 and
    // may not.
    if (homing) d >>= 2;
    if (d > 7) return FIRE_FACING;
    return FIRE_OK;
}

Bullet* TurretObject::Shoot_At(Target target, int which)
{
    if (Fire_Readiness(target, which) != FIRE_OK) return nullptr;
    Bullet* bullet = DriveObject::Shoot_At(target, which);
    // A shot fired while the countdown still runs does not restart it, so the time counts from the
    // first rocket.
    if (bullet && Class && Class->TypeId == UNIT_MLRS && ReloadTimer.Expired()) ReloadTimer.Set(ROCKET_RELOAD);
    return bullet;
}

void TurretObject::Frame_Update()
{
    DriveObject::Frame_Update();
    // The base update may have ended the object, so its state is checked before the turret is
    // touched.
    if (!Is_Active() || !Class) return;
    if (Class->Has_Unit_Flag(UnitType::SPINS_TURRET)) {
        // Wraps after 32 frames for a full turn. Desired follows along, so the turret never counts
        // as rotating.
        TurretFacing.Current = Facing(TurretFacing.Current + 8);
        TurretFacing.Desired = TurretFacing.Current;
        Mark_Area(MARK_CHANGE);
        return;
    }
    // Cleared first and set again at the end if the turn is unfinished, so the flag describes this
    // frame.
    FootFlags &= ~FOOT_TURRET_ROTATING;
    if (!Class->Has_Flag(TechnoType::HAS_TURRET)) return;
    if (DriveFlags & DRIVE_TURRET_FORWARD) TurretFacing.Desired = BodyFacing.Current;
    if (!TurretFacing.Is_Rotating()) {
        // With a target to shoot at, the turret holds its facing instead of drifting back to the
        // body or the destination.
        if ((DriveFlags & DRIVE_TURRET_FORWARD) || FireTarget != TARGET_NONE) return;
        if (Destination == TARGET_NONE) {
            TurretFacing.Desired = BodyFacing.Current;
        } else {
            TurretFacing.Desired = Facing_Toward(Body_Centre(), Target_To_Coord(Destination));
        }
        // The new facing is just recorded here; turning starts with the next frame.
        return;
    }
    // One step faster than the type's turn rate.
    if (TurretFacing.Turn_Step(Class->TurnRate + 1)) Mark_Area(MARK_CHANGE);
    if (TurretFacing.Is_Rotating()) FootFlags |= FOOT_TURRET_ROTATING;
}
