// Fixed-length arrays that may sit on a caller's buffer, growing arrays with
// a used count, and a packed bit array with a one-bit cache. Failures show
// as results; nothing here throws, prints or ends the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

#include "library/memory.h"

namespace vector_detail {

// Storage of count elements from Alloc_Block, every element constructed.
template <class T>
T* Allocate(int32_t count)
{
    if (count <= 0 || size_t(count) > size_t(INT32_MAX) / sizeof(T)) return nullptr;
    T* data = static_cast<T*>(Alloc_Block(int32_t(size_t(count) * sizeof(T)), MEM_NORMAL));
    if (!data) return nullptr;
    for (int32_t i = 0; i < count; ++i) ::new (static_cast<void*>(data + i)) T;
    return data;
}

template <class T>
void Construct(T* data, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) ::new (static_cast<void*>(data + i)) T;
}

template <class T>
void Release(T* data, int32_t count)
{
    if (!data) return;
    if constexpr (!std::is_trivially_destructible_v<T>) {
        for (int32_t i = 0; i < count; ++i) data[i].~T();
    }
    Free_Block(data);
}

}  // namespace vector_detail

template <class T>
class Vector {
public:
    enum : uint8_t { VECTOR_OWNED = 1 };

    // With a buffer the vector uses it and never releases it.
    explicit Vector(int32_t count = 0, T* buffer = nullptr) : Data(nullptr), Length(0), Flags(0)
    {
        if (count <= 0) return;
        if (buffer) {
            vector_detail::Construct(buffer, count);
            Data = buffer;
        } else {
            Data = vector_detail::Allocate<T>(count);
            if (!Data) return;
            Flags = VECTOR_OWNED;
        }
        Length = count;
    }

    Vector(const Vector& other) : Data(nullptr), Length(0), Flags(0) { Vector::operator=(other); }

    virtual ~Vector() { Vector::Clear(); }

    virtual Vector& operator=(const Vector& other)
    {
        // Clearing first would throw away the very data to be copied.
        if (&other == this) return *this;
        Clear();
        if (other.Length > 0) {
            T* data = vector_detail::Allocate<T>(other.Length);
            if (!data) {
                Data = nullptr;
                return *this;
            }
            for (int32_t i = 0; i < other.Length; ++i) data[i] = other.Data[i];
            Data = data;
            Length = other.Length;
            Flags = VECTOR_OWNED;
        }
        return *this;
    }

    virtual int operator==(const Vector& other) const
    {
        if (Length != other.Length) return 0;
        for (int32_t i = 0; i < Length; ++i) {
            if (Data[i] != other.Data[i]) return 0;
        }
        return 1;
    }

    // Keeps the first elements that fit; on failure nothing changes.
    virtual int Resize(int32_t count, T* buffer = nullptr)
    {
        if (count == 0) {
            Clear();
            return 1;
        }
        if (count < 0) return 0;
        T* data = buffer;
        if (data) {
            vector_detail::Construct(data, count);
        } else {
            data = vector_detail::Allocate<T>(count);
            if (!data) return 0;
        }
        int32_t keep = Length < count ? Length : count;
        for (int32_t i = 0; i < keep; ++i) data[i] = Data[i];
        if (Flags & VECTOR_OWNED) vector_detail::Release(Data, Length);
        Data = data;
        Length = count;
        Flags = buffer ? 0 : VECTOR_OWNED;
        return 1;
    }

    // A caller's buffer is left alone and its address kept.
    virtual void Clear()
    {
        if (Flags & VECTOR_OWNED) {
            vector_detail::Release(Data, Length);
            Data = nullptr;
        }
        Flags = 0;
        Length = 0;
    }

    virtual int32_t Index_Of(const T* address) const
    {
        return int32_t((reinterpret_cast<intptr_t>(address) - reinterpret_cast<intptr_t>(Data)) / intptr_t(sizeof(T)));
    }

    virtual int32_t Index_Of(const T& value) const
    {
        for (int32_t i = 0; i < Length; ++i) {
            if (Data[i] == value) return i;
        }
        return -1;
    }

    int32_t Slot_Capacity() const { return Length; }
    T& operator[](int32_t index) { return Data[index]; }
    const T& operator[](int32_t index) const { return Data[index]; }

protected:
    T* Data;
    int32_t Length;
    uint8_t Flags;
};

template <class T>
class DynamicVector : public Vector<T> {
public:
    explicit DynamicVector(int32_t count = 0, T* buffer = nullptr)
        : Vector<T>(count, buffer), UsedCount(0), GrowthStep(10)
    {
    }

    DynamicVector(const DynamicVector& other) : Vector<T>(other), UsedCount(0), GrowthStep(other.GrowthStep)
    {
        UsedCount = other.UsedCount < this->Length ? other.UsedCount : this->Length;
    }

    DynamicVector& operator=(const DynamicVector& other)
    {
        if (&other == this) return *this;
        Vector<T>::operator=(other);
        UsedCount = other.UsedCount < this->Length ? other.UsedCount : this->Length;
        GrowthStep = other.GrowthStep;
        return *this;
    }

    ~DynamicVector() override { DynamicVector::Clear(); }

    int Resize(int32_t count, T* buffer = nullptr) override
    {
        if (!Vector<T>::Resize(count, buffer)) return 0;
        if (UsedCount > this->Length) UsedCount = this->Length;
        return 1;
    }

    void Clear() override
    {
        UsedCount = 0;
        Vector<T>::Clear();
    }

    using Vector<T>::Index_Of;
    int32_t Index_Of(const T& value) const override
    {
        for (int32_t i = 0; i < UsedCount; ++i) {
            if (this->Data[i] == value) return i;
        }
        return -1;
    }

    int Append(const T& value)
    {
        // The value may be one of our own elements, which growing moves.
        T copy = value;
        if (!Grow()) return 0;
        this->Data[UsedCount] = copy;
        ++UsedCount;
        return 1;
    }

    int Prepend(const T& value)
    {
        T copy = value;
        if (!Grow()) return 0;
        for (int32_t i = UsedCount; i > 0; --i) this->Data[i] = this->Data[i - 1];
        this->Data[0] = copy;
        ++UsedCount;
        return 1;
    }

    // Negative indexes are refused with the rest by the unsigned test.
    int Remove_At(int32_t index)
    {
        if (uint32_t(index) >= uint32_t(UsedCount)) return 0;
        for (int32_t i = index; i + 1 < UsedCount; ++i) this->Data[i] = this->Data[i + 1];
        --UsedCount;
        return 1;
    }

    int Remove(const T& value)
    {
        int32_t index = DynamicVector::Index_Of(value);
        if (index == -1) return 0;
        return Remove_At(index);
    }

    int32_t Used_Count() const { return UsedCount; }

private:
    // A caller's buffer never grows.
    int Grow()
    {
        if (UsedCount < this->Length) return 1;
        if (!(this->Flags & Vector<T>::VECTOR_OWNED) && this->Length != 0) return 0;
        if (GrowthStep <= 0 || this->Length > INT32_MAX - GrowthStep) return 0;
        return Resize(this->Length + GrowthStep);
    }

    int32_t UsedCount;
    int32_t GrowthStep;
};

// Bit i is bit (i mod 8) of byte i / 8. Writes through operator[] land in
// the cached bit and reach the storage when another bit is cached.
class BitVector {
public:
    explicit BitVector(uint32_t bits = 0, uint8_t* buffer = nullptr);
    BitVector(const BitVector& other);
    BitVector& operator=(const BitVector& other);
    int operator==(const BitVector& other) const;

    void Cache_Bit(int32_t index);
    // Out of range: reads 0, and a write there reaches no storage. The bit
    // already cached is answered inline: the heaps ask it of every target.
    bool& operator[](int32_t index)
    {
        if (index == CachedIndex && uint32_t(index) < BitCount) return CachedBit;
        return Fetch_Bit(index);
    }

    int Resize(uint32_t bits);
    void Clear();
    int Reset_All();
    int Set_All();

    uint32_t Size() const { return BitCount; }
    // The packed storage as it stands, without the cached bit.
    const uint8_t* Bytes() const { return Storage.Slot_Capacity() ? &Storage[0] : nullptr; }
    int32_t Byte_Count() const { return Storage.Slot_Capacity(); }

private:
    static int32_t Bytes_For(uint32_t bits) { return int32_t((uint64_t(bits) + 7) / 8); }
    uint8_t Stored_Byte(int32_t byte) const;
    bool& Fetch_Bit(int32_t index);

    uint32_t BitCount;
    bool CachedBit;
    int32_t CachedIndex;
    Vector<uint8_t> Storage;
};
