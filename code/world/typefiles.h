// What the building, infantry and aircraft type tables share: their art
// fetched from the cached archives, the theater suffixes, the screen mode
// and a building's act-like house.
#pragma once

#include <cstdint>

#include "library/types.h"

class Building;

// A member of a cached archive, and its size, or null.
const void* Fetch_Type_File(const char* name, int32_t* size = nullptr);
// The frame count that opens a shape file of that size; 0 when too short.
int Shape_Frame_Count(const void* shape, int32_t size);
// "DES", "JUN", "TEM" or "WIN"; null outside 0..3.
const char* Theater_Suffix(int theater);
// The house a building acts like; the given house when it has none.
HouseTypeId Building_Act_Like(const Building* building, HouseTypeId house);
