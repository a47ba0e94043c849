// House, one side in play, and HouseType, its static record; filled in by
// their own modules.
#pragma once

#include <cstdint>

#include "code/world/type.h"
#include "library/heap.h"

class HouseType : public AbstractType {
public:
    HouseType(HouseTypeId house, int32_t name_text, const char* ini_name)
        : AbstractType(name_text, ini_name), House(house)
    {
    }

    // The ten records by id, built once at start-up; empty until their
    // module fills them, so lookups find nothing.
    static const HouseType* Type_Record(int id);
    // 255 for a null name or none that matches.
    static HouseTypeId Find_By_Name(const char* name);

    HouseTypeId House;
};

class House {
public:
    explicit House(const HouseType* type = nullptr) : Class(type), ActLike(type ? type->House : HOUSE_NONE), Flags(0) {}
    explicit House(NoInitClass) {}

    const HouseType* Class;
    HouseTypeId ActLike;
    uint32_t Flags;
};

extern ObjectHeap<House> Houses;
