// Any bytes offered as a font: whatever the check lets through must measure
// and print every character inside its own bytes.
#include <cstdint>
#include <vector>

#include "library/video/drawbuff.h"
#include "library/video/font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 70000) return 0;
    std::vector<uint8_t> font(data, data + size);
    if (!Check_Font(font.data(), int32_t(font.size()))) return 0;
    Set_Current_Font(font.data());
    char text[257];
    for (int c = 1; c < 256; ++c) text[c - 1] = char(c);
    text[255] = 0;
    Text_Width(text);
    std::vector<uint8_t> pixels(64 * 48);
    DrawBuffer page(64, 48, pixels.data(), int32_t(pixels.size()));
    for (int32_t x : {-5, 0, 60}) Draw_Text_In_Buffer(page, text, x, -3, 1, 2);
    FontPtr = nullptr;
    return 0;
}
