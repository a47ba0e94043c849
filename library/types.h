// Value types shared by the library and every game module.
#pragma once

#include <cstdint>

// The answer of every object's and type's Kind_Of.
enum class ClassKind : uint8_t {
    None = 0,
    Infantry = 1,
    InfantryType = 2,
    Vehicle = 3,
    VehicleType = 4,
    Aircraft = 5,
    AircraftType = 6,
    Structure = 7,
    StructureType = 8,
    Terrain = 9,
    AbstractType = 10,
    Animation = 11,
    AnimationType = 12,
    Projectile = 13,
    ProjectileType = 14,
    Overlay = 15,
    OverlayType = 16,
    Smudge = 17,
    SmudgeType = 18,
    Team = 19,
    Template = 20,
    TemplateType = 21,
    TerrainType = 22,
    GameObject = 23,
};

// Production kinds are the object and type kinds 1 to 8, and 24 for a special weapon.
constexpr uint8_t PRODUCE_SPECIAL = 24;
enum SpecialWeaponId : uint8_t { SPECIAL_NONE = 0, SPECIAL_ION_CANNON = 1, SPECIAL_NUCLEAR_MISSILE = 2, SPECIAL_AIR_STRIKE = 3 };

// The kind held in the top four bits of a Target value.
enum class TargetKind : uint8_t {
    Nothing = 0,
    Cell = 1,
    Vehicle = 2,
    Infantry = 3,
    Structure = 4,
    Terrain = 5,
    Aircraft = 6,
    Template = 7,
    Projectile = 8,
    Animation = 9,
    Trigger = 10,
    Team = 11,
    TeamType = 12,
};

using Coord = uint32_t;
using CellIndex = int16_t;
using Target = uint16_t;
using Facing = uint8_t;

constexpr CellIndex CELL_LIST_END = 0x7FFF;
// Leads a list whose cells reach over the side panels.
constexpr CellIndex CELL_LIST_SIDES = 0x7FFE;

// A side, stored as a signed byte wherever an owner is kept.
enum HouseTypeId : int8_t {
    HOUSE_NONE = -1,
    HOUSE_GOODGUY = 0,
    HOUSE_BADGUY = 1,
    HOUSE_NEUTRAL = 2,
    HOUSE_SPECIAL = 3,
    HOUSE_MULTI1 = 4,
    HOUSE_MULTI2 = 5,
    HOUSE_MULTI3 = 6,
    HOUSE_MULTI4 = 7,
    HOUSE_MULTI5 = 8,
    HOUSE_MULTI6 = 9,
};
constexpr int HOUSE_TYPE_COUNT = 10;

constexpr uint8_t WARHEAD_NONE = 255;
constexpr int WARHEAD_COUNT = 12;
constexpr int ARMOR_COUNT = 5;

// Fractions run from 0 to 256 (full).
constexpr int32_t FRACTION_FULL = 256;

// value x fraction, rounded, with the product limited before the shift.
constexpr int32_t Apply_Fraction(int32_t value, int32_t fraction)
{
    int64_t product = int64_t(value) * fraction + 128;
    if (product > 0xFFFFFF) product = 0xFFFFFF;
    return int32_t(product >> 8);
}

// Octagonal distance: the larger axis difference plus half the smaller.
constexpr int32_t Octagonal_Distance(int32_t dx, int32_t dy)
{
    if (dx < 0) dx = -dx;
    if (dy < 0) dy = -dy;
    return dx > dy ? dx + dy / 2 : dy + dx / 2;
}
