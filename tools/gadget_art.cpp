/*
 * Builds archive members in memory for the dialog shapes and, on request, the fonts, then writes
 * them as one archive. The shape table drives a loop that fills each frame from a formula of frame
 * number and position. An inverse formula recovers the frame from a pixel value. Both makers
 * append to the same member list and stop at the first failure, so the archive is written only
 * after everything was built.
 */
#include "tools/gadget_art.h"

#include <cstdio>
#include <cstring>

#include "tools/font_writer.h"
#include "tools/shape_writer.h"

const std::vector<GadgetShape>& Gadget_Shape_List()
{
    static const std::vector<GadgetShape> list = {
        {"BTEXTURE.SHP", 64, 64, 2}, {"OPTIONS.SHP", 24, 22, 18}, {"BTN-UP.SHP", 16, 16, 3},
        {"BTN-DN.SHP", 16, 16, 3},   {"BTN-UP2.SHP", 16, 16, 3},  {"BTN-DN2.SHP", 16, 16, 3},
        {"HBTN-UP.SHP", 16, 16, 3},  {"HBTN-DN.SHP", 16, 16, 3},  {"HBTN-UP2.SHP", 16, 16, 3},
        {"HBTN-DN2.SHP", 16, 16, 3}, {"BTN-PLUS.SHP", 6, 6, 3},   {"BTN-MINS.SHP", 6, 6, 3},
        // The music player's stop and play buttons.
        {"BTN-ST.SHP", 15, 8, 3},    {"BTN-STH.SHP", 30, 16, 3},  {"BTN-PL.SHP", 15, 8, 3},
        {"BTN-PLH.SHP", 30, 16, 3},
    };
    return list;
}

uint8_t Gadget_Art_Pixel(int32_t frame, int32_t x, int32_t y)
{
    // Each frame owns eight values: frame 2 at (3, 1) gives 32 + 16 + 5 = 53. Frame 17, the
    // highest in the list, ends at 175 and so fits a byte.
    return uint8_t(32 + 8 * frame + ((x + 2 * y) & 7));
}

int32_t Gadget_Art_Frame(uint8_t pixel)
{
    // The 18 matches the largest frame count in the list, so a longer shape needs it raised too.
    // Pixel 53 gives 21 / 8 = 2.
    return pixel >= 32 && pixel < 32 + 8 * 18 ? (pixel - 32) / 8 : -1;
}

bool Make_Gadget_Shapes(std::vector<MixMember>& members, std::string& error)
{
    for (const GadgetShape& shape : Gadget_Shape_List()) {
        ShapeFileSource source;
        source.Width = uint16_t(shape.Width);
        source.Height = uint16_t(shape.Height);
        for (int32_t frame = 0; frame < shape.Frames; ++frame) {
            std::vector<uint8_t> pixels(size_t(shape.Width) * size_t(shape.Height));
            for (int32_t y = 0; y < shape.Height; ++y) {
                for (int32_t x = 0; x < shape.Width; ++x)
                    pixels[size_t(y * shape.Width + x)] = Gadget_Art_Pixel(frame, x, y);
            }
            source.Frames.push_back(std::move(pixels));
        }
        if (!Add_Shape_Member(members, shape.Name, source, error)) return false;
    }
    return true;
}

bool Make_Game_Fonts(std::vector<MixMember>& members, std::string& error)
{
    for (int32_t number = 1; number <= 9; ++number) {
        int32_t height = 0;
        std::vector<FontGlyph> glyphs;
        MixMember member;
        // The name is null outside 1 to 9 and a string cannot be assigned null, so the loop must
        // keep to that range.
        member.Name = Game_Font_Name(number);
        // The glyph call must come first, since it fills the height and glyphs that Make_Font
        // takes.
        if (!Game_Font_Glyphs(number, height, glyphs) || !Make_Font(height, glyphs, member.Data, error)) {
            error = member.Name + ": " + error;
            return false;
        }
        members.push_back(std::move(member));
    }
    return true;
}

int Gadget_Art_Command(int argc, char** argv)
{
    // The arguments start at the archive path, not at a program name.
    const bool fonts = argc == 2 && std::strcmp(argv[1], "--fonts") == 0;
    if (argc != 1 && !fonts) {
        std::fprintf(stderr, "usage: kvdata gadget-art ARCHIVE [--fonts]\n");
        return 2;
    }
    std::vector<MixMember> members;
    std::string error;
    if (!Make_Gadget_Shapes(members, error) || (fonts && !Make_Game_Fonts(members, error)) ||
        !Write_Mix(argv[0], members, error)) {
        std::fprintf(stderr, "kvdata gadget-art: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
