// The root of everything that has a position and can be named by a Target:
// every map object and the team.
#pragma once

#include <cstddef>
#include <cstdint>

#include "code/world/coord.h"
#include "library/heap.h"
#include "library/types.h"

class AbstractObject {
public:
    enum : uint32_t { IS_ACTIVE = 1 };

    // Only an object built in the slot a creation operator has just taken
    // (Take_Object_Slot) is active.
    AbstractObject() : Coord(COORD_NONE), ActiveFlags(0)
    {
        if (static_cast<void*>(this) == FreshSlot) {
            ActiveFlags = IS_ACTIVE;
            FreshSlot = nullptr;
        }
    }
    explicit AbstractObject(NoInitClass) {}
    // The class's deletion operator gives the slot back. The slot's element
    // is still reachable by Target, so the mark must reach memory, though
    // the object's life ends here.
    virtual ~AbstractObject()
    {
        volatile uint32_t* flags = &ActiveFlags;
        *flags = *flags & ~uint32_t(IS_ACTIVE);
    }

    virtual HouseTypeId Owner() const { return HOUSE_NONE; }
    virtual ::Coord Body_Centre() const { return Coord; }
    virtual ::Coord Aim_Coord() const { return Body_Centre(); }
    // Leptons to what the target names; to a structure, to its edge.
    int Distance(Target target) const;

    bool Is_Active() const { return (ActiveFlags & IS_ACTIVE) != 0; }

    ::Coord Coord;
    uint32_t ActiveFlags;

    static void* FreshSlot;
};

// For a class's creation operator (declared noexcept, so that a full heap's
// null builds nothing).
template <class T>
void* Take_Object_Slot(ObjectHeap<T>& heap)
{
    void* slot = heap.Allocate_Object();
    AbstractObject::FreshSlot = slot;
    return slot;
}
