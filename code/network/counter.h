// CounterArray: a house's tally of one kind of thing, by type id, for the
// statistics packet sent after an Internet game.
#pragma once

#include <cstdint>

class CounterArray {
public:
    explicit CounterArray(int32_t count);
    ~CounterArray();
    CounterArray(const CounterArray&) = delete;
    CounterArray& operator=(const CounterArray&) = delete;

    // An index outside the array changes nothing.
    void Increment(int32_t index);
    void Decrement(int32_t index);
    // A counter in host order; 0 outside the array.
    uint32_t Value(int32_t index) const;
    uint32_t* Data() { return Counters; }
    int32_t Count() const { return Length; }
    void Clear();
    // Each converts only from the other order, so twice in a row is once.
    void To_Network_Order();
    void To_Host_Order();
    bool In_Network_Order() const { return NetworkOrder != 0; }

private:
    void Swap_Order();

    uint32_t* Counters;
    int32_t Length;
    uint8_t NetworkOrder;
};
