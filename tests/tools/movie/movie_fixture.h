// Movies held in memory behind the player's I/O handler, and generated
// pictures and palettes for them.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "library/movie/vqa.h"
#include "tools/vqa_writer.h"

namespace moviefixture {

using Bytes = std::vector<uint8_t>;

// The files by name, along with counts of the calls made on them, so a test can compare opens with
// closes or make reads fail from a chosen point.
struct MemoryFiles {
    std::map<std::string, Bytes> Files;
    int32_t Opens = 0;
    int32_t Closes = 0;
    int32_t Reads = 0;
    int32_t ReadLimit = -1;  // reads after which every read fails, -1 none
};

// Borrows the bytes from the map without owning them. Adding other files leaves the entry in
// place, but removing it or calling Reset_Files while the file is open leaves Data dangling.
struct OpenFile {
    const Bytes* Data = nullptr;
    int64_t Position = 0;
};

// The static inside an inline function is one object for the whole program, so tests and Memory_Io
// see the same files.
inline MemoryFiles& Files()
{
    static MemoryFiles files;
    return files;
}

// Returns 0 when the action worked and 1 when it failed. The player's IoWord holds the open file
// between calls, from the open until the close frees it.
inline int32_t Memory_Io(MoviePlayer* player, int32_t action, void* buffer, int32_t length)
{
    MemoryFiles& files = Files();
    auto* file = static_cast<OpenFile*>(player->IoWord);
    switch (action) {
        case MOVIE_IO_OPEN: {
            auto found = files.Files.find(static_cast<const char*>(buffer));
            if (found == files.Files.end()) return 1;
            player->IoWord = new OpenFile{&found->second, 0};
            ++files.Opens;
            return 0;
        }
        case MOVIE_IO_CLOSE:
            if (!file) return 1;
            delete file;
            player->IoWord = nullptr;
            ++files.Closes;
            return 0;
        case MOVIE_IO_READ: {
            if (!file || length < 0) return 1;
            ++files.Reads;
            // The read was counted before this test, so with a limit of 2 the third read is the
            // first to fail, and failed reads count as well.
            if (files.ReadLimit >= 0 && files.Reads > files.ReadLimit) return 1;
            const int64_t left = int64_t(file->Data->size()) - file->Position;
            // There are no partial reads: a request past the end fails, with nothing copied and
            // the position unchanged.
            if (left < length) return 1;
            std::memcpy(buffer, file->Data->data() + file->Position, size_t(length));
            file->Position += length;
            return 0;
        }
        case MOVIE_IO_SEEK: {
            if (!file) return 1;
            // The buffer serves only as a switch: null seeks from the start, anything else from
            // the present position. Seeking exactly to the end is allowed.
            const int64_t to = buffer ? file->Position + length : length;
            if (to < 0 || to > int64_t(file->Data->size())) return 1;
            file->Position = to;
            return 0;
        }
        default:
            return 1;
    }
}

inline void Reset_Files()
{
    Files() = MemoryFiles{};
}

// Frames built from a few dozen block patterns that move from frame to
// frame, with flat blocks among them.
inline std::vector<Bytes> Make_Frames(int32_t width, int32_t height, int32_t block_height, int32_t count,
                                      uint32_t seed = 1)
{
    std::vector<Bytes> frames;
    for (int32_t f = 0; f < count; ++f) {
        Bytes frame(size_t(width) * size_t(height));
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                // Adding f moves the pattern on by one tile number per frame. With seed 1, the
                // first block is tile 1 in frame 0 and patterned; in frame 4 it is tile 5, a
                // multiple of 5, and so flat with value 55.
                const uint32_t tile = uint32_t(x / 4 * 3 + y / block_height * 5 + f + int32_t(seed)) % 23;
                const uint32_t inner = uint32_t(x % 4 + (y % block_height) * 4);
                frame[size_t(y * width + x)] = tile % 5 == 0 ? uint8_t(tile * 11) : uint8_t(tile * 7 + inner * 13);
            }
        }
        frames.push_back(std::move(frame));
    }
    return frames;
}

// Every value stays within 0 to 63. With a shift of 4 the bytes start at 4, reach 63 at index 59
// and go on from 0.
inline Bytes Make_Palette(uint8_t shift)
{
    Bytes palette(768);
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = uint8_t((i + shift) & 63);
    return palette;
}

// Each frame has a palette entry, but only the first holds colours. The count must be at least 1,
// since entry 0 is written.
inline VqaMovieSpec Basic_Spec(int32_t width, int32_t height, int32_t block_height, int32_t count)
{
    VqaMovieSpec spec;
    spec.Width = width;
    spec.Height = height;
    spec.BlockHeight = block_height;
    spec.Frames = Make_Frames(width, height, block_height, count);
    spec.Palettes.assign(size_t(count), Bytes());
    spec.Palettes[0] = Make_Palette(0);
    return spec;
}

}  // namespace moviefixture
