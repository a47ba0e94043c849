// Factory: one production job of a house. It builds one object, or buys one
// special weapon, in 108 stages, paying the price a slice at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "library/heap.h"

class House;
class TechnoObject;
class TechnoType;

class Factory {
public:
    enum : uint32_t { IS_ACTIVE = 1, IS_ON_HOLD = 2, IS_CHANGED = 4 };
    static constexpr int STAGE_DONE = 108;
    static constexpr int32_t IMAGE_SIZE = 28;
    static constexpr int32_t SPECIAL_BUILD_TIME = 4500;

    Factory();
    explicit Factory(NoInitClass) {}
    ~Factory();
    Factory(const Factory&) = delete;
    Factory& operator=(const Factory&) = delete;

    static void* operator new(size_t) noexcept;
    static void operator delete(void* pointer);
    static void* operator new(size_t, void* place) noexcept { return place; }
    static void operator delete(void*, void*) {}

    // Frees every factory, with no refunds: the scenario is being emptied.
    static void Reset_All();
    // Every live factory's production step, as the logic pass runs it.
    static void Process_All();

    bool Set_Object_Type(const TechnoType& type, House* house);
    bool Set_Special(int special, House* house);
    bool Start();
    bool Pause_Production();
    bool Cancel();
    void Process();
    bool Take_Changed();
    int Stage() const { return StageNow; }
    TechnoObject* Object() const { return Building; }
    int Special() const { return SpecialId; }
    bool Finished() const { return (Building || SpecialId) && StageNow == STAGE_DONE; }
    int32_t Step_Cost() const;
    bool Clear_Done();
    bool Is_On_Hold() const { return (Flags & IS_ON_HOLD) != 0; }
    int32_t Balance() const { return BalanceDue; }
    ::House* Owner() const { return HouseOf; }

    void Save_Image(uint8_t* bytes) const;
    // Refuses a stage past 108, a house type outside 0..9, an object that
    // is not a live vehicle, infantry, aircraft or structure, and both an
    // object and a special.
    bool Load_Image(const uint8_t* bytes);
    template <class File>
    int Save(File& file) const;
    template <class File>
    int Load(File& file);
    // The image codes the object and house from the pointers and finds them
    // again on loading, so the pointers never hold numbers.
    void Swizzle_Pointers() {}
    void Unswizzle_Pointers() {}

    uint16_t StageNow;
    uint8_t Countdown;
    uint8_t StepLength;
    uint32_t Flags;
    int32_t BalanceDue;
    TechnoObject* Building;
    int32_t SpecialId;
    ::House* HouseOf;
};

extern ObjectHeap<Factory> Factories;

#include "code/world/saveimage.h"

template <class File>
int Factory::Save(File& file) const
{
    return Save_Record(*this, file);
}

template <class File>
int Factory::Load(File& file)
{
    return Load_Record(*this, file);
}
