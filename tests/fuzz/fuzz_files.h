// Fuzz inputs that the code reads as files: one scratch folder a process,
// removed at exit.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzzfiles {

inline const std::string& Scratch()
{
    static const std::string dir = [] {
        char pattern[] = "/tmp/korvane-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) std::abort();
        std::string path = made;
        static std::string kept = path;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(kept, ignored);
        });
        return path;
    }();
    return dir;
}

// Writes the bytes to NAME in the scratch folder; answers its host path.
inline std::string Write(const char* name, const uint8_t* data, size_t size)
{
    std::string path = Scratch() + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    if (size && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
    return path;
}

}  // namespace fuzzfiles
