#include "code/network/counter.h"

#include <cstddef>
#include <new>

CounterArray::CounterArray(int32_t count) : Counters(nullptr), Length(0), NetworkOrder(0)
{
    if (count <= 0) return;
    Counters = new (std::nothrow) uint32_t[size_t(count)]();
    if (Counters) Length = count;
}

CounterArray::~CounterArray() { delete[] Counters; }

void CounterArray::Increment(int32_t index)
{
    if (index >= 0 && index < Length) ++Counters[index];
}

void CounterArray::Decrement(int32_t index)
{
    if (index >= 0 && index < Length) --Counters[index];
}

uint32_t CounterArray::Value(int32_t index) const
{
    return index >= 0 && index < Length ? Counters[index] : 0;
}

void CounterArray::Clear()
{
    for (int32_t i = 0; i < Length; ++i) Counters[i] = 0;
}

void CounterArray::Swap_Order()
{
    // Big-endian bytes laid over the host's word; on a big-endian host this
    // leaves the value as it is, as it should.
    for (int32_t i = 0; i < Length; ++i) {
        const uint32_t value = Counters[i];
        uint8_t* bytes = reinterpret_cast<uint8_t*>(&Counters[i]);
        bytes[0] = uint8_t(value >> 24);
        bytes[1] = uint8_t(value >> 16);
        bytes[2] = uint8_t(value >> 8);
        bytes[3] = uint8_t(value);
    }
}

void CounterArray::To_Network_Order()
{
    if (NetworkOrder) return;
    Swap_Order();
    NetworkOrder = 1;
}

void CounterArray::To_Host_Order()
{
    if (!NetworkOrder) return;
    // Reading the bytes back as big-endian restores the host value.
    for (int32_t i = 0; i < Length; ++i) {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&Counters[i]);
        Counters[i] = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    }
    NetworkOrder = 0;
}
