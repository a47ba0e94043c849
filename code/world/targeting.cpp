/*
 * Runs a vehicle's fire control once a frame, after the turret's own update. The first half asks
 * Fire_Readiness about the fire target and acts on the answer: shoot, turn towards the target, or
 * drop the cloak. The second half runs whatever the first one did, and keeps the turret, or the
 * body of some turretless vehicles, turned to the target between shots.
 */
#include "code/shell/pending.h"
#include "code/shell/effects.h"
#include "code/world/bullet.h"
#include "code/world/targeting.h"

#include "code/world/target.h"
#include "code/world/unittype.h"
#include "library/misc.h"

namespace {

Facing Facing_Toward(::Coord from, ::Coord to)
{
    return Facing_Between_Points(Coord_X(from), Coord_Y(from), Coord_X(to), Coord_Y(to));
}

// Rounds to the nearest of eight facings 32 apart: 50 becomes 66 and is masked to 64, while 250
// becomes 266 and wraps to 0.
Facing Snap_Eight(Facing facing) { return Facing((facing + 16) & 0xE0); }

}  // namespace

void TargetingObject::Frame_Update()
{
    TurretObject::Frame_Update();
    if (!Is_Active() || !Class) return;

    if (Class->Primary()) {
        int which = 0;
        FireStatus r = Fire_Readiness(FireTarget, 0);
        // Without a second weapon the second check can only refuse.
        if (r != FIRE_OK && Weapon(1) && Fire_Readiness(FireTarget, 1) == FIRE_OK) {
            which = 1;
            r = FIRE_OK;
        }
        switch (r) {
        case FIRE_OK:
            if (!Class->Has_Unit_Flag(UnitType::ATTACK_ANIMATES)) FootFlags &= ~FOOT_FIRING;
            if (TurretObject::Shoot_At(FireTarget, which)) {
                const WeaponType* weapon = Weapon(which);
                if (weapon && weapon->Sound != 255) {
                    Play_Effect_At(weapon->Sound, Coord);
                }
            }
            break;
        case FIRE_FACING: {
            const Facing f = Facing_Toward(Body_Centre(), Target_To_Coord(FireTarget));
            // Such a vehicle turns its whole body, and only while it stands with nowhere to go, so
            // aiming never pulls it off its course.
            if (Class->Has_Unit_Flag(UnitType::NO_FIRE_ON_MOVE)) {
                if (Destination == TARGET_NONE && !Is_Moving()) {
                    BodyFacing.Set_Desired(f);
                    TurretFacing.Set_Desired(BodyFacing.Desired);
                }
            } else if (Class->TypeId == UNIT_FTNK) {
                TurretFacing.Set_Desired(Snap_Eight(f));
            } else {
                TurretFacing.Set_Desired(f);
            }
            break;
        }
        case FIRE_CLOAKED:
            FootFlags &= ~FOOT_FIRING;
            End_Cloak();
            break;
        default:
            break;
        }
    }

    if (FireTarget == TARGET_NONE || (FootFlags & FOOT_TURRET_ROTATING)) return;
    Facing f = Facing_Toward(Body_Centre(), Target_To_Coord(FireTarget));
    if (Class->Has_Flag(TechnoType::HAS_TURRET)) {
        TurretFacing.Set_Desired(f);
        return;
    }
    // Without a turret, aiming means turning the body, so a vehicle that is moving or has a
    // destination is left alone.
    if ((Class->MovementClass == MOVEMENT_TRACKED || Class->TypeId == UNIT_BIKE) && Destination == TARGET_NONE &&
        !Is_Moving()) {
        if (Class->TypeId == UNIT_FTNK) f = Snap_Eight(f);
        if (f != BodyFacing.Current) BodyFacing.Set_Desired(f);
    }
}
