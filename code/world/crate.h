// Crates: what picking one up gives. The cell answers the pickup
// (MapCell::Collect_Crate); a bonus reaches the houses, animations, vehicle
// and infantry types and damage.
#pragma once

#include <cstdint>

#include "library/types.h"

class GameObject;

enum CrateKind : int {
    CRATE_MONEY = 0,
    CRATE_FREE_VEHICLE = 1,
    CRATE_EMPTY_A = 2,
    CRATE_EMPTY_B = 3,
    CRATE_NUCLEAR = 4,
    CRATE_ION = 5,
    CRATE_AIR_STRIKE = 6,
    CRATE_HEAL = 7,
    CRATE_CLOAK = 8,
    CRATE_EXPLOSION = 9,
    CRATE_FIRE_BLAST = 10,
    CRATE_SQUAD = 11,
    CRATE_CREATURE = 12,
    CRATE_UNREVEAL = 13,
    CRATE_REVEAL = 14,
    CRATE_KIND_COUNT = 15,
};

// The draw table of network crates.
extern const uint8_t CrateTable[34];

// The vehicle and structure types the crates know by number.
enum : int {
    CRATE_BASE_VEHICLE = 16,
    CRATE_GATHERER = 10,
    CRATE_CREATURE_TYPE = 5,
    CRATE_CONSTRUCTION_YARD = 6,
    CRATE_REFINERY = 7,
    CRATE_POWER_PLANT = 12,
    CRATE_VEHICLE_TYPES = 22,
};
