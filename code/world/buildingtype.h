// BuildingType: the 65 kinds of structure, civilian building and wall, built
// once at start-up and found by id or INI name; their footprints, bibs, exits,
// prices, power and storage, animation states and art.
#pragma once

#include <cstdint>

#include "code/world/techno.h"

// The building type ids.
enum StructType : int8_t {
    STRUCT_NONE = -1,
    STRUCT_WEAP = 0,
    STRUCT_GTWR,
    STRUCT_ATWR,
    STRUCT_OBLI,
    STRUCT_HQ,
    STRUCT_GUN,
    STRUCT_FACT,
    STRUCT_PROC,
    STRUCT_SILO,
    STRUCT_HPAD,
    STRUCT_SAM,
    STRUCT_AFLD,
    STRUCT_NUKE,
    STRUCT_NUK2,
    STRUCT_HOSP,
    STRUCT_PYLE,
    STRUCT_ARCO,
    STRUCT_FIX,
    STRUCT_BIO,
    STRUCT_HAND,
    STRUCT_TMPL,
    STRUCT_EYE,
    STRUCT_MISS,
    STRUCT_V01 = 23,
    STRUCT_V19 = 41,
    STRUCT_V20 = 42,
    STRUCT_V23 = 45,
    STRUCT_V30 = 52,
    STRUCT_V37 = 59,
    STRUCT_SBAG = 60,
    STRUCT_CYCL,
    STRUCT_BRIK,
    STRUCT_BARB,
    STRUCT_WOOD,
};
constexpr int BUILDING_TYPE_COUNT = 65;

// A building's animation states.
enum BStateType : uint8_t {
    BSTATE_CONSTRUCTION = 0,
    BSTATE_IDLE,
    BSTATE_ACTIVE,
    BSTATE_FULL,  // the refinery's docking
    BSTATE_AUX1,
    BSTATE_AUX2,
};
constexpr int BSTATE_COUNT = 6;

struct BuildingAnim {
    int32_t Start;  // first frame
    int32_t Count;  // frames
    int32_t Rate;   // frames per step
};

class BuildingType : public TechnoType {
public:
    // BuildingFlags.
    enum : uint32_t {
        HAS_BIB = 0x01,
        IS_WALL = 0x02,        // becomes an overlay when placed
        IS_FACTORY = 0x04,     // may be made primary
        SIMPLE_DAMAGE = 0x08,  // the damaged image is the second-to-last frame
        WALL_KIND = 0x10,      // ARCO and the walls; nothing reads it
        CAPTURABLE = 0x20,
        SCALED_RATE = 0x40,  // non-construction rates follow the game speed
    };

    // One row of the table.
    struct Row {
        int8_t Id;
        const char* Name;
        int32_t Text;
        uint8_t Size;
        uint16_t Strength;
        int32_t Cost;
        uint8_t MultiLevel;
        uint8_t Level;
        uint32_t Prerequisites;
        uint16_t Owners;
        int8_t Weapon;
        uint8_t Armor;
        int32_t Sight;
        int32_t Power;
        int32_t Drain;
        int32_t Storage;
        ClassKind Produces;
        uint8_t Facing;
        int32_t Points;
        uint32_t BuildingFlags;
        uint32_t TechnoFlags;
        uint32_t TypeFlags;
        Coord ExitOffset;
        const CellIndex* Exits;
        const CellIndex* Occupy;
        const CellIndex* Overlap;
    };

    explicit BuildingType(const Row& row);
    // Types outside the table (the tests' own) start from these.
    using TechnoType::TechnoType;

    ClassKind Kind_Of() const override { return ClassKind::StructureType; }
    Coord Adjust_Coord(Coord coord) const override { return coord & 0xFF00FF00; }
    int32_t Display_Name_Id() const override;
    int Pip_Capacity() const override;
    void Pixel_Size(int& width, int& height) const override;
    bool Spawn_At(CellIndex cell, HouseTypeId house) const override;
    int32_t Price() const override;
    GameObject* Make_Instance(HouseTypeId house) const override;
    const CellIndex* Footprint(bool placement) const override;
    const CellIndex* Overlap_Cells() const override;
    Building* Builder_For(bool in_theory, bool legal, HouseTypeId house) const override;
    int32_t Base_Price() const override;
    int32_t Repair_Price() const override;
    int32_t Repair_Increment() const override { return 5; }
    virtual bool Placement_Allowed(CellIndex cell) const;
    virtual const void* Build_Up_Shapes() const { return BuildUpShape; }

    // The table. Type_Record answers null outside 0..64, so that an id from
    // a saved game or a peer can be checked by it.
    static void Init_Types();
    static const BuildingType* Type_Record(int id);
    // -1 for a null name or none that matches.
    static int Find_By_Name(const char* name);
    static void Load_Once();
    static void Load_Theater_Images(int theater);
    // The construction rate of a build-up shape of so many frames.
    static int32_t Build_Up_Rate(int frames);

    // The size table's columns.
    int Width() const;
    int Height() const;
    Coord Centre_Offset() const;

    // The bib's smudge type (12..14) and its offset from the top-left cell,
    // or -1 when the type has none.
    int Bib_Type() const;
    int Bib_Offset() const;

    bool Has_Building_Flag(uint32_t flag) const { return (BuildingFlags & flag) != 0; }
    bool Is_Wall() const { return Has_Building_Flag(IS_WALL); }

    uint32_t BuildingFlags = 0;
    ClassKind Produces = ClassKind::None;
    Coord ExitOffset = 0;
    const CellIndex* ExitList = nullptr;
    int8_t TypeId = STRUCT_NONE;
    Facing InitialFacing = 0;
    int32_t Storage = 0;
    int32_t PowerOutput = 0;
    int32_t PowerDrain = 0;
    uint8_t Size = 0;
    BuildingAnim Anims[BSTATE_COUNT] = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 0, 0}, {0, 1, 0}, {0, 1, 0}};
    const CellIndex* OccupyList = OneCell;
    const CellIndex* OverlapList = nullptr;
    const void* BuildUpShape = nullptr;

    // The weapons factory's roof and door, shared by every building.
    static const void* FactoryDoorShape;

private:
    static BuildingType* Record(int id);
    // The footprint with the bib, remade by each call of Footprint.
    mutable CellIndex Combined[24] = {};
    static const CellIndex OneCell[2];
};
