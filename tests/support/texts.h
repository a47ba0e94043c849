// A language file's table of numbered texts for tests, built from a text
// per number and installed as the game's; Install_Texts(nullptr) takes it
// away again.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "code/shell/globals.h"

namespace testsupport {

inline void Install_Texts(const char* (*text)(int number), int count = 1000)
{
    static std::vector<uint8_t> block;
    block.clear();
    if (!text) {
        TextTable = nullptr;
        TextTableSize = 0;
        return;
    }
    block.resize(size_t(count) * 2);
    for (int number = 0; number < count; ++number) {
        const uint32_t offset = uint32_t(block.size());
        block[size_t(number) * 2] = uint8_t(offset);
        block[size_t(number) * 2 + 1] = uint8_t(offset >> 8);
        const char* line = text(number);
        if (!line) line = "";
        block.insert(block.end(), line, line + std::strlen(line) + 1);
    }
    TextTable = block.data();
    TextTableSize = int32_t(block.size());
}

}  // namespace testsupport
