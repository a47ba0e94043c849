// Crates: what picking one up gives. The cell answers the pickup
// (MapCell::Collect_Crate); what a bonus does beyond the cell reaches the
// houses, animations, vehicle and infantry types and damage through the
// seam below, which their modules fill as they land. An empty entry does
// nothing, knows nothing and owns nothing.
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

struct CrateSeam {
    void (*Make_Anim)(int anim, Coord at);
    // type -1: any structure or vehicle at all
    bool (*Owns_Structure)(HouseTypeId house, int type);
    bool (*Owns_Vehicle)(HouseTypeId house, int type);
    int32_t (*Total_Money)(HouseTypeId house);
    int32_t (*Structure_Cost)(int type);
    void (*Give_Credits)(HouseTypeId house, int32_t credits);
    void (*Gather_Bomb_Part)(HouseTypeId house);
    bool (*Has_Special)(HouseTypeId house, int special);
    // Enables the special as one-time; true when it was not there before.
    bool (*Enable_Special)(HouseTypeId house, int special);
    bool (*Map_Revealed)(HouseTypeId house);
    void (*Set_Map_Revealed)(HouseTypeId house);
    void (*Count_Crate)(HouseTypeId house, int kind);
    // Buildable, allowed to the house and within the tech level.
    bool (*Vehicle_Qualifies)(int type, HouseTypeId house);
    // A new vehicle in limbo; null when its heap is full.
    GameObject* (*Make_Vehicle)(int type, HouseTypeId house);
    void (*Delete_Object)(GameObject* object);
    void (*Spawn_Infantry)(int type, int cell, HouseTypeId house);
    void (*Blast_Damage)(Coord at, int32_t damage, uint8_t warhead);
};
extern CrateSeam CrateRules;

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
