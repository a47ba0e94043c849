/*
 * Small helpers shared by the type tables, for fetching art, reading its frame count, naming
 * theaters and finding a building's act-like house.
 */
#include "code/world/typefiles.h"

#include "code/shell/shapes.h"
#include "code/world/building.h"
#include "code/world/house.h"
#include "library/mix.h"

const void* Fetch_Type_File(const char* name, int32_t* size)
{
    // Registered as a shape: the shape library draws nothing it does not know the size of.
    const void* data = Fetch_Shape(name);
    // On a missing file the caller's size stays unchanged.
    if (data && size) *size = Shape_Size(data);
    return data;
}

int Shape_Frame_Count(const void* shape, int32_t size)
{
    if (!shape || size < 2) return 0;
    const uint8_t* bytes = static_cast<const uint8_t*>(shape);
    // Low byte first: bytes 5 and 1 give 261 frames.
    return bytes[0] | (bytes[1] << 8);
}

const char* Theater_Suffix(int theater)
{
    static const char* const suffixes[4] = {"DES", "JUN", "TEM", "WIN"};
    return theater >= 0 && theater < 4 ? suffixes[theater] : nullptr;
}

HouseTypeId Building_Act_Like(const Building* building, HouseTypeId house)
{
    if (!building) return house;
    // Without a class, the owning house decides instead.
    if (building->Class) return building->ActLike;
    return building->House ? building->House->ActLike : house;
}
