// Fuzz inputs that the code reads as files: one scratch folder a process,
// removed at exit.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// Bytes read as a file by the heaps' loaders; writes go nowhere.
struct MemoryFile {
    const uint8_t* Data;
    size_t Size;
    size_t At = 0;
    int32_t Read(void* out, int32_t size)
    {
        size_t n = Size - At < size_t(size) ? Size - At : size_t(size);
        std::memcpy(out, Data + At, n);
        At += n;
        return int32_t(n);
    }
    int32_t Write(const void*, int32_t size) { return size; }
};

// A record taken from a file saves to an image that loads back and saves to
// the same bytes; anything else ends the run.
template <class T>
void Check_Image_Round_Trip(T& object)
{
    uint8_t first[T::IMAGE_SIZE];
    uint8_t second[T::IMAGE_SIZE];
    object.Save_Image(first);
    if (!object.Load_Image(first)) std::abort();
    object.Save_Image(second);
    if (std::memcmp(first, second, sizeof first) != 0) std::abort();
}

}  // namespace fuzzfiles
