// Pictures held in memory, with any header, into a destination of any size;
// then the same bytes as a picture file through the loader's checks, into a
// work buffer of their own and over the destination itself.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "library/decompress.h"
#include "tests/fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4) return 0;
    const int32_t room = int32_t(data[0] | data[1] << 8);
    const int32_t work_room = int32_t(data[2] | data[3] << 8);
    std::vector<uint8_t> picture(data + 4, data + size), out(static_cast<size_t>(room));
    const int32_t n = Expand_Data(picture.data(), int32_t(picture.size()), out.data(), room);
    if (n < 0 || n > room) std::abort();

    const std::string path = fuzzfiles::Write("F.CPS", picture.data(), picture.size());
    std::vector<uint8_t> work(static_cast<size_t>(work_room));
    std::vector<uint8_t> image(static_cast<size_t>(room));
    uint8_t palette[PICTURE_PALETTE_SIZE];
    std::memset(palette, 0xA5, sizeof(palette));
    const int32_t loaded = Load_Compressed_Picture(path.c_str(), work.data(), work_room, image.data(), room, palette);
    if (loaded < 0 || loaded > room) std::abort();
    if (loaded > 0) {
        // What the loader unpacked is what the file's data gives in memory.
        const int32_t follows = int32_t(picture[0] | picture[1] << 8);
        const int32_t palette_size = int16_t(picture[8] | picture[9] << 8);
        std::vector<uint8_t> held(picture.begin() + 2, picture.begin() + 10);
        held[6] = held[7] = 0;
        const size_t data_start = size_t(10 + palette_size);
        const size_t data_end = std::min(picture.size(), size_t(follows) + 2);
        if (data_end > data_start) held.insert(held.end(), picture.begin() + data_start, picture.begin() + data_end);
        std::vector<uint8_t> expected(static_cast<size_t>(room));
        if (Expand_Data(held.data(), int32_t(held.size()), expected.data(), room) != loaded) std::abort();
        if (std::memcmp(expected.data(), image.data(), size_t(loaded)) != 0) std::abort();
        if (palette_size == PICTURE_PALETTE_SIZE && std::memcmp(palette, picture.data() + 10, sizeof(palette)) != 0)
            std::abort();
    }
    // Unpacked over its own packed bytes, as the game loads full-screen pictures.
    std::vector<uint8_t> shared(static_cast<size_t>(work_room));
    const int32_t over = Load_Compressed_Picture(path.c_str(), shared.data(), work_room, shared.data(),
                                                 std::min(room, work_room), nullptr);
    if (over < 0 || over > std::min(room, work_room)) std::abort();
    return 0;
}
