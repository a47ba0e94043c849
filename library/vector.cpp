/*
 * Implements the packed bit array, where one bit at a time is held outside the storage in a bool
 * so that indexing can hand out a plain reference. Cache_Bit is the hinge: it writes the old bit
 * back to its byte before loading the next, and with -1 it only writes back. Assignment, Resize
 * and Clear call it that way before they touch the storage. Comparison changes nothing and merges
 * the pending bit through Stored_Byte.
 */
#include "library/vector.h"

#include <cstring>

BitVector::BitVector(uint32_t bits, uint8_t* buffer)
    : BitCount(0), CachedBit(false), CachedIndex(-1), Storage(Bytes_For(bits), buffer)
{
    // New bits are not cleared; an allocation that failed leaves no bits.
    if (Storage.Slot_Capacity() == Bytes_For(bits)) BitCount = bits;
}

BitVector::BitVector(const BitVector& other) : BitCount(0), CachedBit(false), CachedIndex(-1)
{
    *this = other;
}

BitVector& BitVector::operator=(const BitVector& other)
{
    if (&other == this) return *this;
    Cache_Bit(-1);
    Storage = other.Storage;
    if (Storage.Slot_Capacity() != other.Storage.Slot_Capacity()) {
        BitCount = 0;
        CachedBit = false;
        CachedIndex = -1;
        return *this;
    }
    // The copied bytes may still lack the other array's last write, so its cached bit and index
    // come along.
    CachedBit = other.CachedBit;
    CachedIndex = other.CachedIndex;
    BitCount = other.BitCount;
    return *this;
}

// The byte as it would read once a pending cached bit is written back.
uint8_t BitVector::Stored_Byte(int32_t byte) const
{
    uint8_t value = Storage[byte];
    if (CachedIndex != -1 && CachedIndex / 8 == byte) {
        uint8_t mask = uint8_t(1u << (CachedIndex % 8));
        value = CachedBit ? uint8_t(value | mask) : uint8_t(value & ~mask);
    }
    return value;
}

int BitVector::operator==(const BitVector& other) const
{
    if (BitCount != other.BitCount || Storage.Slot_Capacity() != other.Storage.Slot_Capacity()) return 0;
    for (int32_t i = 0; i < Storage.Slot_Capacity(); ++i) {
        if (Stored_Byte(i) != other.Stored_Byte(i)) return 0;
    }
    return 1;
}

void BitVector::Cache_Bit(int32_t index)
{
    // As unsigned, -1 is beyond any valid index, so it takes the same path as an index out of
    // range.
    if (uint32_t(index) >= BitCount) index = -1;
    if (index == CachedIndex) return;
    if (CachedIndex != -1) {
        uint8_t mask = uint8_t(1u << (CachedIndex % 8));
        if (CachedBit) {
            Storage[CachedIndex / 8] |= mask;
        } else {
            Storage[CachedIndex / 8] &= uint8_t(~mask);
        }
    }
    if (index != -1) CachedBit = (Storage[index / 8] >> (index % 8)) & 1;
    CachedIndex = index;
}

bool& BitVector::Fetch_Bit(int32_t index)
{
    if (uint32_t(index) >= BitCount) {
        Cache_Bit(-1);
        // With no index cached, whatever the caller writes through this reference is never stored;
        // clearing it here makes the next stray read 0 again.
        CachedBit = false;
        return CachedBit;
    }
    if (index != CachedIndex) Cache_Bit(index);
    return CachedBit;
}

int BitVector::Resize(uint32_t bits)
{
    Cache_Bit(-1);
    if (bits == 0) {
        Clear();
        return 1;
    }
    if (!Storage.Resize(Bytes_For(bits))) return 0;
    // Only new bits are cleared. Growing from 10 to 20 bits clears bits 10 to 15 singly, as they
    // share a byte with live bits 8 and 9, then byte 2 whole.
    uint32_t bit = BitCount;
    for (; bit < bits && bit % 8; ++bit) Storage[int32_t(bit / 8)] &= uint8_t(~(1u << (bit % 8)));
    if (bit < bits) std::memset(&Storage[int32_t(bit / 8)], 0, size_t(Bytes_For(bits) - int32_t(bit / 8)));
    BitCount = bits;
    return 1;
}

void BitVector::Clear()
{
    Cache_Bit(-1);
    BitCount = 0;
    Storage.Clear();
}

int BitVector::Reset_All()
{
    // The pending bit is dropped, not written back, because every byte is about to be overwritten.
    CachedIndex = -1;
    if (!Storage.Slot_Capacity()) return 0;
    std::memset(&Storage[0], 0, size_t(Storage.Slot_Capacity()));
    return 1;
}

int BitVector::Set_All()
{
    CachedIndex = -1;
    if (!Storage.Slot_Capacity()) return 0;
    std::memset(&Storage[0], 0xFF, size_t(Storage.Slot_Capacity()));
    return 1;
}
