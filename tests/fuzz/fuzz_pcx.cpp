// PCX files of any bytes through the picture decoder, with and without a
// palette wanted; a decoded picture is within its header's size.
#include <cstdint>
#include <cstdlib>

#include "code/shell/picture.h"
#include "library/video/drawbuff.h"
#include "tests/fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzzfiles::Write("F.PCX", data, size);
    uint8_t palette[768];
    DrawBuffer* picture = Decode_PCX_File(path.c_str(), size % 2 ? palette : nullptr);
    if (picture) {
        if (size < 128 || picture->Width <= 0 || picture->Height <= 0 || !picture->Offset) std::abort();
        // Every pixel of the picture is there to be read.
        uint32_t sum = 0;
        for (int32_t i = 0; i < picture->Width * picture->Height; ++i) sum += picture->Offset[i];
        if (sum == 0xFFFFFFFF) std::abort();
        delete picture;
    }
    return 0;
}
