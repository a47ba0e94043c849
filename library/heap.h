// Fixed-capacity pools of equal slots, one per kind of game object. Slot
// numbers are what targets, events and saved games carry.
#pragma once

#include <cstdint>
#include <new>

#include "library/endian.h"
#include "library/vector.h"

// The capacities start-up gives the game's heaps, in the order it sets them.
enum HeapCapacity : int32_t {
    UNIT_MAX = 300,
    FACTORY_MAX = 20,
    TERRAIN_MAX = 300,
    TEMPLATE_MAX = 1,
    SMUDGE_MAX = 1,
    OVERLAY_MAX = 1,
    INFANTRY_MAX = 300,
    BULLET_MAX = 40,
    BUILDING_MAX = 300,
    ANIM_MAX = 50,
    AIRCRAFT_MAX = 30,
    TRIGGER_MAX = 40,
    TEAMTYPE_MAX = 40,
    TEAM_MAX = 60,
    HOUSE_MAX = 12,
};

// Picks the constructor an object class keeps for loading: it must leave
// the world alone (no map, no lists, no counters) because the saved record
// is read over the object right after.
struct NoInitClass {};

class FixedHeap {
public:
    enum : uint8_t { HEAP_OWNED = 1 };

    explicit FixedHeap(int32_t element_size);
    FixedHeap(const FixedHeap&) = delete;
    FixedHeap& operator=(const FixedHeap&) = delete;
    virtual ~FixedHeap();

    virtual int Set_Heap(int32_t count, void* buffer = nullptr);
    // The lowest free slot; its bytes are not touched.
    virtual void* Take_Slot();
    virtual void Clear();
    virtual int Release_Slot(void* address);
    virtual int Release_All();

    int32_t Index_Of(const void* address) const;
    // Whether the slot holds a live object; false outside the heap.
    bool Is_Slot_Used(int32_t slot) { return uint32_t(slot) < uint32_t(Capacity) && InUse[slot]; }
    int32_t Count() const { return ActiveCount; }
    int32_t Length() const { return Capacity; }

protected:
    void* Slot_Address(int32_t slot) const { return Buffer + int64_t(slot) * ElementSize; }

    uint8_t Flags;
    int32_t ElementSize;
    int32_t Capacity;
    int32_t ActiveCount;
    uint8_t* Buffer;
    BitVector InUse;
};

// Adds the list of live objects, oldest first.
class IndexedHeap : public FixedHeap {
public:
    explicit IndexedHeap(int32_t element_size) : FixedHeap(element_size) {}
    ~IndexedHeap() override;

    int Set_Heap(int32_t count, void* buffer = nullptr) override;
    // The slot comes back zero-filled and joins the end of the live list.
    void* Take_Slot() override;
    void Clear() override;
    int Release_Slot(void* address) override;
    int Release_All() override;

    void* operator[](int32_t index) const { return ActiveList[index]; }

protected:
    DynamicVector<void*> ActiveList;
};

// The heap of one object class. The class gives itself a creation operator
// that returns Allocate_Object() (null when the heap is full, and then the
// object is not made) and a deletion operator that calls Release_Object.
// For saved games the class provides:
//   T(NoInitClass)                      constructor for loading, no side effects
//   int Save(File&) and int Load(File&)  its own record, field by field
//   void Swizzle_Pointers(), Unswizzle_Pointers()
// where File has int32_t Read(void*, int32_t) and Write(const void*, int32_t).
template <class T>
class ObjectHeap : public IndexedHeap {
public:
    ObjectHeap() : IndexedHeap(int32_t(sizeof(T))) {}

    T* Allocate_Object() { return static_cast<T*>(Take_Slot()); }
    int Release_Object(T* object) { return Release_Slot(object); }
    int Release_Object(void* object) { return Release_Slot(object); }

    T* operator[](int32_t index) const { return static_cast<T*>(ActiveList[index]); }
    T* Live_Object(int32_t index) const { return static_cast<T*>(ActiveList[index]); }
    T* Slot_Object(int32_t slot) const { return static_cast<T*>(Slot_Address(slot)); }

    // The record: count, then slot number and the class's record per live object.
    template <class File>
    int Save_Objects(File& file) const
    {
        if (!Write_Int32(file, ActiveCount)) return 0;
        for (int32_t i = 0; i < ActiveCount; ++i) {
            T* object = Live_Object(i);
            if (!Write_Int32(file, Index_Of(object))) return 0;
            if (!object->Save(file)) return 0;
        }
        return 1;
    }

    // Adds the saved objects to what the heap holds. Stops at the first bad
    // count, slot or record; objects loaded before that stay.
    template <class File>
    int Load_Objects(File& file)
    {
        int32_t count;
        if (!Read_Int32(file, count)) return 0;
        if (count < 0 || count > Capacity) return 0;
        for (int32_t i = 0; i < count; ++i) {
            int32_t slot;
            if (!Read_Int32(file, slot)) return 0;
            if (slot < 0 || slot >= Capacity) return 0;
            // A slot in use holds a live object that loading would overwrite.
            if (InUse[slot]) return 0;
            void* address = Slot_Address(slot);
            if (!ActiveList.Append(address)) return 0;
            InUse[slot] = true;
            ++ActiveCount;
            T* object = ::new (address) T(NoInitClass());
            // The half-read object is not destroyed: its destructor would act
            // on fields that were never read.
            if (!object->Load(file)) {
                Release_Slot(address);
                return 0;
            }
        }
        return 1;
    }

    void Pointers_To_Ids()
    {
        for (int32_t i = 0; i < ActiveCount; ++i) Live_Object(i)->Swizzle_Pointers();
    }

    void Ids_To_Pointers()
    {
        for (int32_t i = 0; i < ActiveCount; ++i) Live_Object(i)->Unswizzle_Pointers();
    }

private:
    template <class File>
    static int Write_Int32(File& file, int32_t value)
    {
        uint8_t bytes[4];
        Put_LE32(bytes, uint32_t(value));
        return file.Write(bytes, 4) == 4;
    }

    template <class File>
    static int Read_Int32(File& file, int32_t& value)
    {
        uint8_t bytes[4];
        if (file.Read(bytes, 4) != 4) return 0;
        value = int32_t(Get_LE32(bytes));
        return 1;
    }
};
