// FlashCounter: the blinking of an object shown as a target.
#pragma once

#include <cstdint>

struct FlashCounter {
    enum : uint32_t { COUNT = 0x7F, IS_FLASHING = 0x80 };

    uint32_t Bits = 0;

    int Count() const { return int(Bits & COUNT); }
    bool Is_Flashing() const { return (Bits & IS_FLASHING) != 0; }
    // The drawn-flashing bit is left as it is.
    void Set_Count(int count) { Bits = (Bits & ~uint32_t(COUNT)) | (uint32_t(count) & COUNT); }
    // Counts one step down, flashing on the odd counts; false with none left.
    bool Step()
    {
        if (Count() == 0) return false;
        const uint32_t count = uint32_t(Count() - 1);
        Bits = (Bits & ~uint32_t(COUNT | IS_FLASHING)) | count | ((count & 1) ? uint32_t(IS_FLASHING) : 0u);
        return true;
    }
};
