/*
 * Hands out equal-sized slots from one block of memory, which is allocated here or supplied by the
 * caller. Set_Heap has to succeed before a slot can be taken; after that one bit per slot records
 * its use and ActiveCount follows the bits. The indexed heap pairs the base operations with
 * matching changes to a list of taken addresses, so that bits, count and list agree. Constructors
 * and destructors of the objects are not run here.
 */
#include "library/heap.h"

#include <cstring>

FixedHeap::FixedHeap(int32_t element_size)
    : Flags(0), ElementSize(element_size), Capacity(0), ActiveCount(0), Buffer(nullptr)
{
}

FixedHeap::~FixedHeap()
{
    FixedHeap::Clear();
    InUse.Clear();
}

int FixedHeap::Set_Heap(int32_t count, void* buffer)
{
    Clear();
    if (ElementSize <= 0) return 0;
    if (count == 0) return 1;
    if (count < 0) return 0;
    if (!InUse.Resize(uint32_t(count))) return 0;
    if (buffer) {
        Buffer = static_cast<uint8_t*>(buffer);
    } else {
        // The product is taken in 64 bits so that a large count cannot wrap; one above INT32_MAX
        // leaves Buffer null and fails below.
        int64_t bytes = int64_t(count) * ElementSize;
        if (bytes <= INT32_MAX) Buffer = static_cast<uint8_t*>(Alloc_Block(int32_t(bytes), MEM_NORMAL));
        if (!Buffer) {
            InUse.Clear();
            return 0;
        }
        Flags |= HEAP_OWNED;
    }
    Capacity = count;
    return 1;
}

void* FixedHeap::Take_Slot()
{
    if (ActiveCount >= Capacity) return nullptr;
    InUse.Cache_Bit(-1);
    const uint8_t* bytes = InUse.Bytes();
    for (int32_t byte = 0; byte < InUse.Byte_Count(); ++byte) {
        if (bytes[byte] == 0xFF) continue;
        int32_t bit = 0;
        while ((bytes[byte] >> bit) & 1) ++bit;
        // With byte 2 holding 0x07, bit 3 is the first clear one and the slot is 19.
        int32_t slot = byte * 8 + bit;
        // The last byte can have bits past the end: with 10 slots, bit 2 of byte 1 would be slot
        // 10.
        if (uint32_t(slot) >= InUse.Size()) return nullptr;
        InUse[slot] = true;
        ++ActiveCount;
        return Slot_Address(slot);
    }
    return nullptr;
}

int FixedHeap::Release_Slot(void* address)
{
    if (!address || ActiveCount == 0) return 0;
    int32_t slot = Index_Of(address);
    // As unsigned, the -1 of Index_Of fails this test too.
    if (uint32_t(slot) >= uint32_t(Capacity)) return 0;
    if (!InUse[slot]) return 0;
    InUse[slot] = false;
    --ActiveCount;
#ifdef KORVANE_POISON_HEAPS
    // The fill keeps the active bit of every class clear, as a freed
    // object's own destructor left it, and wrecks its virtual table pointer.
    std::memset(Slot_Address(slot), 0xDE, size_t(ElementSize));
#endif
    return 1;
}

int32_t FixedHeap::Index_Of(const void* address) const
{
    if (!address || ElementSize == 0) return -1;
    int64_t offset = int64_t(reinterpret_cast<intptr_t>(address) - reinterpret_cast<intptr_t>(Buffer));
    // The remainder is dropped, so an address inside a slot finds that slot: with 40-byte
    // elements, offset 85 gives 2.
    int64_t slot = offset / ElementSize;
    if (slot < INT32_MIN || slot > INT32_MAX) return -1;
    return int32_t(slot);
}

void FixedHeap::Clear()
{
    // A buffer the caller supplied is only forgotten, not freed.
    if ((Flags & HEAP_OWNED) && Buffer) Free_Block(Buffer);
    Buffer = nullptr;
    Flags &= uint8_t(~HEAP_OWNED);
    Capacity = 0;
    ActiveCount = 0;
    InUse.Clear();
}

int FixedHeap::Release_All()
{
    InUse.Reset_All();
    ActiveCount = 0;
    return 1;
}

IndexedHeap::~IndexedHeap()
{
    IndexedHeap::Clear();
}

int IndexedHeap::Set_Heap(int32_t count, void* buffer)
{
    Clear();
    if (!FixedHeap::Set_Heap(count, buffer)) return 0;
    if (!ActiveList.Resize(count)) {
        Clear();
        return 0;
    }
    return 1;
}

void* IndexedHeap::Take_Slot()
{
    void* slot = FixedHeap::Take_Slot();
    if (!slot) return nullptr;
    if (!ActiveList.Append(slot)) {
        // Without the list entry the slot would count as used yet be missing from every walk over
        // live objects.
        FixedHeap::Release_Slot(slot);
        return nullptr;
    }
    std::memset(slot, 0, size_t(ElementSize));
    return slot;
}

int IndexedHeap::Release_Slot(void* address)
{
    // A free slot or one out of range ends here, before the list is touched.
    if (!FixedHeap::Release_Slot(address)) return 0;
    // The list holds the slot's own address, whatever part of it was given.
    // Heaps are emptied newest first: the search starts at the end.
    void* const slot = Slot_Address(Index_Of(address));
    for (int32_t i = ActiveList.Used_Count() - 1; i >= 0; --i) {
        if (ActiveList[i] == slot) {
            ActiveList.Remove_At(i);
            break;
        }
    }
    return 1;
}

void IndexedHeap::Clear()
{
    FixedHeap::Clear();
    ActiveList.Clear();
}

int IndexedHeap::Release_All()
{
    while (ActiveList.Used_Count() > 0) ActiveList.Remove_At(ActiveList.Used_Count() - 1);
    return FixedHeap::Release_All();
}
