// The type records: AbstractType, the root of every static type table, and
// ObjectType, the type of everything that can be placed on the map.
#pragma once

#include <cstdint>

#include "library/types.h"

class GameObject;
class Building;

// Root of the type records. The virtual methods give neutral answers, so a derived type overrides
// just what differs, and the virtual destructor allows deletion through a base pointer.
class AbstractType {
public:
    AbstractType(int32_t name_text, const char* ini_name);
    virtual ~AbstractType() {}

    virtual ClassKind Kind_Of() const { return ClassKind::AbstractType; }
    virtual Coord Adjust_Coord(Coord coord) const { return coord; }
    virtual int32_t Display_Name_Id() const { return FullName; }
    // With all sixteen bits set, no owner is ruled out by default.
    virtual uint16_t Owner_Mask() const { return 0xFFFF; }

    const char* Name() const { return IniName; }

    // Eight characters and the NUL; longer names are cut by the constructor.
    char IniName[9];
    // Number of the display text, not the text itself.
    int32_t FullName;
};

// Abstract: a derived type must supply Spawn_At, which places an object on a cell, and
// Make_Instance, which returns one. The remaining virtuals have defaults, such as a price and
// build time of 0.
class ObjectType : public AbstractType {
public:
    // The type flags.
    enum : uint32_t {
        // Each flag is its own bit, so they combine freely: crushable and selectable together give
        // 0x05.
        IS_CRUSHABLE = 0x01,
        IS_STATIONARY = 0x02,
        IS_SELECTABLE = 0x04,
        IS_LEGAL_TARGET = 0x08,
        IS_INSIGNIFICANT = 0x10,
        IS_IMMUNE = 0x20,
        IS_FLAMMABLE = 0x40,
        NEEDS_LOGIC = 0x80,
    };

    ObjectType(bool needs_logic, bool flammable, bool crushable, bool stationary, bool selectable,
               bool legal_target, bool insignificant, bool immune, int32_t name_text, const char* ini_name,
               uint8_t armor, uint16_t max_strength);

    virtual int Pip_Capacity() const { return 0; }
    virtual void Pixel_Size(int& width, int& height) const;
    virtual bool Spawn_At(CellIndex cell, HouseTypeId house) const = 0;
    virtual int32_t Price() const { return 0; }
    virtual int32_t Build_Time(HouseTypeId house) const;
    virtual GameObject* Make_Instance(HouseTypeId house) const = 0;
    virtual const CellIndex* Footprint(bool placement) const;
    virtual const CellIndex* Overlap_Cells() const;
    virtual Building* Builder_For(bool in_theory, bool legal, HouseTypeId house) const;
    virtual const void* Icon_Shapes() const { return nullptr; }

    bool Is_Crushable() const { return (TypeFlags & IS_CRUSHABLE) != 0; }
    bool Is_Selectable() const { return (TypeFlags & IS_SELECTABLE) != 0; }
    bool Is_Immune() const { return (TypeFlags & IS_IMMUNE) != 0; }
    bool Is_Flammable() const { return (TypeFlags & IS_FLAMMABLE) != 0; }
    bool Needs_Logic() const { return (TypeFlags & NEEDS_LOGIC) != 0; }

    uint32_t TypeFlags;
    uint8_t Armor;
    uint16_t MaxStrength;
    // Null until set after construction, so test it before use.
    const void* ImageData;
};
