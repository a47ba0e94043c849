// DriveObject: the ground vehicles' track movement from cell centre to
// cell centre, turning, crushing, the harvester's load and the repair bay.
#pragma once

#include <cstdint>

#include "code/world/foot.h"
#include "code/world/track.h"

class UnitType;

class DriveObject : public FootObject {
public:
    // DriveFlags.
    enum : uint8_t {
        DRIVE_HARVESTING = 0x01,
        DRIVE_LEAVING = 0x02,
        DRIVE_TURRET_FORWARD = 0x04,
        DRIVE_ALTERNATE = 0x08,
    };
    static constexpr int BAILS_MAX = 28;

    // Loading a saved game: the class comes with the image.
    DriveObject() : Class(nullptr) {}
    DriveObject(int type, HouseTypeId house);
    explicit DriveObject(NoInitClass x) : FootObject(x) {}

    virtual void Crush_Test(CellIndex cell, bool check_only);

    void Frame_Update() override;
    const ObjectType& Type_Of() const override;
    int32_t Cargo_Fullness() const override;
    void Order_Destination(Target target) override;
    void Cell_Arrival(bool at_centre) override;
    int32_t Unload_Bail() override;
    void Close_In_On_Target() override;
    void Fixup_Path(PathRecord& path) override;
    void Swizzle_Pointers() override;
    void Unswizzle_Pointers() override;

    void Begin_Track(int track, ::Coord coord);
    void Do_Turn(Facing facing);
    ::Coord Smooth_Turn(int x, int y, Facing& facing) const;
    bool Track_Step();
    bool Start_Of_Move();
    void Mark_Track(::Coord coord, bool on);

    const UnitType& Unit_Class() const { return *Class; }
    // A capture-the-flag flag halves the speed.
    virtual bool Carries_Flag() const { return false; }

    const UnitType* Class;
    uint8_t Davezozo;
    uint8_t DriveFlags;
    uint8_t SpeedAccum;
    int8_t TrackNumber;
    int8_t TrackIndex;
};

// The occupancy bit of a vehicle's track in a cell.
constexpr uint8_t OCCUPY_VEHICLE = 0x20;
