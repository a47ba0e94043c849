// UnitType: the static description of every kind of ground vehicle and
// creature, 22 records built once at start-up and found by type id or by
// INI name.
#pragma once

#include <cstdint>

#include "code/world/techno.h"

class Unit;

constexpr int UNIT_TYPE_COUNT = 22;

enum UnitTypeId : int8_t {
    UNIT_NONE = -1,
    UNIT_HTNK = 0,
    UNIT_MTNK,
    UNIT_LTNK,
    UNIT_STNK,
    UNIT_FTNK,
    UNIT_VICE,
    UNIT_APC,
    UNIT_MSAM,
    UNIT_JEEP,
    UNIT_BGGY,
    UNIT_HARV,
    UNIT_ARTY,
    UNIT_MLRS,
    UNIT_LST,
    UNIT_MHQ,
    UNIT_BOAT,
    UNIT_MCV,
    UNIT_BIKE,
    UNIT_TRIC,
    UNIT_TREX,
    UNIT_RAPT,
    UNIT_STEG,
};

// The movement classes: columns of the land speed table.
enum : uint8_t {
    MOVEMENT_TRACKED = 1,
    MOVEMENT_WHEELED = 3,
    MOVEMENT_LANDING_CRAFT = 5,
    MOVEMENT_GUNBOAT = 6,
};

class UnitType : public TechnoType {
public:
    // UnitFlags.
    enum : uint32_t {
        IS_CREATURE = 0x002,
        CRUSHER = 0x004,
        IS_HARVESTER = 0x008,
        IS_VESSEL = 0x010,
        SPINS_TURRET = 0x020,
        ATTACK_ANIMATES = 0x040,
        NO_FIRE_ON_MOVE = 0x080,
        LARGE_OVERLAP = 0x200,
        IS_CLOAKABLE = 0x400,
        IS_ANIMATED = 0x800,
    };

    // One row of the table; the object flags by bit number.
    struct Row {
        UnitTypeId Id;
        const char* Name;
        int32_t Text;
        uint8_t MultiBuildLevel;
        uint8_t BuildLevel;
        uint32_t Prerequisites;
        uint16_t MaxStrength;
        uint8_t Armor;
        int32_t Cost;
        int32_t Points;
        uint8_t MaxSpeed;
        uint8_t TurnRate;
        uint8_t MovementClass;
        int32_t SightRange;
        int32_t MaxAmmo;  // -1 unlimited
        int8_t Primary;
        int8_t Secondary;
        uint16_t OwnerMask;
        int8_t DeathAnim;
        uint32_t UnitFlags;
        uint32_t TechnoFlags;
        uint8_t ObjectFlags;
    };

    explicit UnitType(const Row& row);
    // Types of tests and tools outside the table.
    using TechnoType::TechnoType;

    ClassKind Kind_Of() const override { return ClassKind::VehicleType; }
    int Pip_Capacity() const override;
    void Pixel_Size(int& width, int& height) const override;
    bool Spawn_At(CellIndex cell, HouseTypeId house) const override;
    GameObject* Make_Instance(HouseTypeId house) const override;
    const CellIndex* Footprint(bool placement) const override;
    Building* Builder_For(bool in_theory, bool legal, HouseTypeId house) const override;
    int32_t Repair_Price() const override;
    int32_t Repair_Increment() const override { return 4; }

    bool Has_Unit_Flag(uint32_t flag) const { return (UnitFlags & flag) != 0; }
    bool Is_Crusher() const { return Has_Unit_Flag(CRUSHER); }

    // Builds the 22 records; again only after Free_Types.
    static void Init_Types();
    static void Free_Types();
    // Null outside 0..21 or before Init_Types.
    static const UnitType* Type_Record(int id);
    // -1 for a null name or none that matches.
    static int Find_By_Name(const char* name);
    static void Load_Once();
    static void Load_Theater_Images(int theater);
    // The image size for art of that width and height (0: no art).
    static int32_t Image_Size_For(int id, int width, int height, bool has_art);
    // The boat wake, once Load_Once has found it.
    static const void* WakeShapes;

    uint32_t UnitFlags = 0;
    uint8_t TypeId = 255;
    uint8_t MovementClass = MOVEMENT_TRACKED;
    uint8_t TurnRate = 0;
    uint8_t TurretOffset = 0;
    int8_t DeathAnim = -1;
    int32_t ImageSize = 0;
    // The body art's frame count; 0 without art.
    int32_t ImageFrames = 0;
};

// The table's rows in the order the records are built.
extern const UnitType::Row UnitTypeRows[UNIT_TYPE_COUNT];
