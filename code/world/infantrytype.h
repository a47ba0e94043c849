// InfantryType: the 20 kinds of soldier and civilian, built once at start-up
// and found by id or INI name, with each type's animation control table and
// the sequence timing all types share.
#pragma once

#include <cstdint>

#include "code/world/infantrydo.h"
#include "code/world/techno.h"

enum InfantryTypeId : int8_t {
    INFANTRY_NONE = -1,
    INFANTRY_E1 = 0,
    INFANTRY_E2,
    INFANTRY_E3,
    INFANTRY_E4,
    INFANTRY_E5,
    INFANTRY_E6,
    INFANTRY_VRKO,
    INFANTRY_C1,
    INFANTRY_C2,
    INFANTRY_C3,
    INFANTRY_C4,
    INFANTRY_C5,
    INFANTRY_C6,
    INFANTRY_C7,
    INFANTRY_C8,
    INFANTRY_C9,
    INFANTRY_C10,
    INFANTRY_TERNIAN,
    INFANTRY_ORSELL,
    INFANTRY_WELK,
};
constexpr int INFANTRY_TYPE_COUNT = 20;

// The timing of a sequence, alike for every type.
struct DoInfoStruct {
    uint8_t Flags;  // bit 0: another sequence may interrupt it
    uint8_t Unused[3];
    uint8_t Rate;  // frames per stage
};
constexpr uint8_t DO_INTERRUPTIBLE = 0x01;
extern const DoInfoStruct DoInfo[DO_COUNT];

class InfantryType : public TechnoType {
public:
    // InfantryFlags.
    enum : uint32_t {
        IS_FEMALE = 0x01,
        IS_CRAWLING = 0x02,  // lying down halves the speed
        IS_CAPTURER = 0x04,  // captures buildings and walks into them
        IS_FRAIDYCAT = 0x08,
        IS_CIVILIAN = 0x10,
    };

    struct Row {
        int8_t Id;
        const char* Name;
        int32_t Text;
        uint8_t MultiLevel;
        uint8_t Level;
        uint32_t Prerequisites;
        uint16_t Strength;
        int32_t Cost;
        int32_t Sight;
        uint8_t Speed;
        int32_t Points;
        uint16_t Owners;
        int8_t Weapon;
        int32_t Ammo;
        uint8_t FireLaunch;
        uint8_t ProneLaunch;
        uint32_t InfantryFlags;
        uint32_t TechnoFlags;
    };

    explicit InfantryType(const Row& row);
    // Types outside the table (the tests' own) start from these.
    using TechnoType::TechnoType;

    ClassKind Kind_Of() const override { return ClassKind::InfantryType; }
    int32_t Display_Name_Id() const override;
    void Pixel_Size(int& width, int& height) const override;
    bool Spawn_At(CellIndex cell, HouseTypeId house) const override;
    GameObject* Make_Instance(HouseTypeId house) const override;
    const CellIndex* Footprint(bool placement) const override;
    Building* Builder_For(bool in_theory, bool legal, HouseTypeId house) const override;

    // The table. Type_Record answers null outside 0..19, so that an id from
    // a saved game or a peer can be checked by it.
    static void Init_Types();
    static const InfantryType* Type_Record(int id);
    // -1 for a null name or none that matches.
    static int Find_By_Name(const char* name);
    static void Load_Once();
    static void Load_Theater_Images(int theater);

    bool Has_Infantry_Flag(uint32_t flag) const { return (InfantryFlags & flag) != 0; }
    // The drawing frame of a sequence's stage in a direction (0..7).
    int32_t Frame_Of(int sequence, int direction, int stage) const;

    uint32_t InfantryFlags = 0;
    int8_t TypeId = INFANTRY_NONE;
    const DoControl* DoControls = E1Controls;
    uint8_t FireLaunch = 0;
    uint8_t ProneLaunch = 0;

private:
    static InfantryType* Record(int id);
};
