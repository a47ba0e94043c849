// AircraftType: the five kinds of aircraft, built once at start-up and found
// by id or INI name; what only flying machines need beyond their techno
// type: fixed wings or hovering, rotors, and how fast they turn.
#pragma once

#include <cstdint>

#include "code/world/techno.h"

enum AircraftTypeId : int8_t {
    AIRCRAFT_NONE = -1,
    AIRCRAFT_TRANSPORT = 0,  // TRAN
    AIRCRAFT_A10 = 1,
    AIRCRAFT_HELICOPTER = 2,  // HELI
    AIRCRAFT_CARGO = 3,       // C17
    AIRCRAFT_KITE = 4,
};
constexpr int AIRCRAFT_TYPE_COUNT = 5;

class AircraftType : public TechnoType {
public:
    // AircraftFlags.
    enum : uint32_t {
        IS_FIXED_WING = 0x01,
        AIRCRAFT_FLAG_1 = 0x02,  // the transport's; nothing reads it
        IS_ROTOR_EQUIPPED = 0x04,
        AIRCRAFT_FLAG_3 = 0x08,  // the transport's; nothing reads it
    };

    struct Row {
        int8_t Id;
        const char* Name;
        int32_t Text;
        uint8_t MultiLevel;
        uint8_t Level;
        uint32_t Prerequisites;
        uint16_t Strength;
        uint8_t Armor;
        int32_t Cost;
        int32_t Points;
        uint8_t Speed;
        uint8_t TurnRate;
        int32_t Ammo;
        int8_t Weapon;
        uint16_t Owners;
        uint32_t AircraftFlags;
        uint32_t TechnoFlags;
        uint32_t TypeFlags;
    };

    explicit AircraftType(const Row& row);
    // Types outside the table (the tests' own) start from these.
    using TechnoType::TechnoType;

    ClassKind Kind_Of() const override { return ClassKind::AircraftType; }
    int Pip_Capacity() const override;
    void Pixel_Size(int& width, int& height) const override;
    // Aircraft are never spawned at a cell.
    bool Spawn_At(CellIndex, HouseTypeId) const override { return false; }
    GameObject* Make_Instance(HouseTypeId house) const override;
    const CellIndex* Footprint(bool placement) const override;
    const CellIndex* Overlap_Cells() const override;
    Building* Builder_For(bool in_theory, bool legal, HouseTypeId house) const override;
    int32_t Repair_Price() const override;
    int32_t Repair_Increment() const override { return 2; }

    // The table. Type_Record answers null outside 0..4, so that an id from a
    // saved game or a peer can be checked by it.
    static void Init_Types();
    static const AircraftType* Type_Record(int id);
    // -1 for a null name or none that matches.
    static int Find_By_Name(const char* name);
    static void Load_Once();
    static void Load_Theater_Images(int theater);

    bool Is_Fixed_Wing() const { return (AircraftFlags & IS_FIXED_WING) != 0; }
    bool Is_Rotor_Equipped() const { return (AircraftFlags & IS_ROTOR_EQUIPPED) != 0; }

    uint32_t AircraftFlags = 0;
    uint8_t TypeId = 0;
    uint8_t TurnRate = 0;

    // The rotor blades drawn over every rotor-equipped aircraft.
    static const void* LRotorShape;
    static const void* RRotorShape;

private:
    static AircraftType* Record(int id);
};
