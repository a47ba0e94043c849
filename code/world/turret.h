// TurretObject: a vehicle's turret that turns on its own (or, without
// one, how the body must face to shoot), the muzzle of every vehicle type,
// the facing rules of firing and the rocket launcher's reload countdown.
#pragma once

#include "code/world/drive.h"

class TurretObject : public DriveObject {
public:
    static constexpr int ROCKET_RELOAD = 450;

    TurretObject() { ReloadTimer.Set(0); }
    TurretObject(int type, HouseTypeId house) : DriveObject(type, house) { ReloadTimer.Set(0); }
    explicit TurretObject(NoInitClass x) : DriveObject(x) {}

    virtual bool Swing_Turret(Facing facing);

    void Frame_Update() override;
    ::Coord Muzzle_Coord(int which) const override;
    bool Put_On_Map(::Coord coord, Facing facing = 0) override;
    Facing Fire_Facing() const override;
    FireStatus Fire_Readiness(Target target, int which) const override;
    Bullet* Shoot_At(Target target, int which) override;

    FrameCountdown ReloadTimer;
    FacingPair TurretFacing;
};
