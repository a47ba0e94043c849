/*
 * Builds one-colour test shapes and icons for aircraft and packs them into an archive. The shape
 * list and the icon names are the shared tables: the maker draws from them and the colour lookups
 * compute from them, so a test can compare a drawn pixel with the colour expected. The command
 * makes all the members in memory first and writes the archive only if that worked.
 */
#include "tools/aircraft_art.h"

#include <cstdio>
#include <cstring>

#include "tools/shape_writer.h"

namespace {

// Colours 0 (transparent), 4 (the shadow class) and 176-191 (the house
// ramp) are never used, so nothing the drawing does changes a frame's colour.
constexpr uint8_t ICON_COLOUR = 200;

const char* const IconTypes[] = {"TRAN", "A10", "HELI", "C17", "KITE"};

bool Add_Solid_Shape(std::vector<MixMember>& members, const std::string& name, int width, int height, int frames,
                     uint8_t first_colour, std::string& error)
{
    ShapeFileSource source;
    source.Width = uint16_t(width);
    source.Height = uint16_t(height);
    for (int frame = 0; frame < frames; ++frame) {
        // Colours step by one a frame: KITE's 64 frames from 16 take 16 to 79.
        source.Frames.emplace_back(size_t(width * height), uint8_t(first_colour + frame));
    }
    return Add_Shape_Member(members, name, source, error);
}

}  // namespace

const std::vector<AircraftArt>& Aircraft_Art_List()
{
    static const std::vector<AircraftArt> list = {
        {"TRAN", 36, 24, 16}, {"A10", 32, 24, 16},   {"HELI", 32, 24, 16},   {"C17", 32, 24, 16},
        {"KITE", 64, 24, 16}, {"LROTOR", 12, 6, 96}, {"RROTOR", 12, 6, 112},
    };
    return list;
}

uint8_t Aircraft_Frame_Colour(const char* name, int frame)
{
    // The five body shapes all start at 16, so a colour tells the frame but not which body was
    // drawn. The rotors have ranges of their own, 96 to 107 and 112 to 123.
    for (const AircraftArt& art : Aircraft_Art_List()) {
        if (name && std::strcmp(art.Name, name) == 0) {
            return frame >= 0 && frame < art.Frames ? uint8_t(art.FirstColour + frame) : 0;
        }
    }
    return 0;
}

uint8_t Aircraft_Icon_Colour(const char* name)
{
    // The bound must match the length of IconTypes. C17, at index 3, gives 203.
    for (int i = 0; i < 5; ++i) {
        if (name && std::strcmp(IconTypes[i], name) == 0) return uint8_t(ICON_COLOUR + i);
    }
    return 0;
}

bool Make_Aircraft_Art(std::vector<MixMember>& members, std::string& error)
{
    for (const AircraftArt& art : Aircraft_Art_List()) {
        const std::string name = std::string(art.Name) + ".SHP";
        if (!Add_Solid_Shape(members, name, art.Size, art.Size, art.Frames, art.FirstColour, error)) {
            return false;
        }
    }
    for (const char* type : IconTypes) {
        for (const char* kind : {"ICNH", "ICON"}) {
            const std::string name = std::string(type) + kind + ".SHP";
            if (!Add_Solid_Shape(members, name, 64, 48, 1, Aircraft_Icon_Colour(type), error)) {
                return false;
            }
        }
    }
    return true;
}

int Aircraft_Art_Command(int argc, char** argv)
{
    if (argc != 1) {
        std::fprintf(stderr, "usage: kvdata aircraft-art ARCHIVE\n");
        return 2;
    }
    std::vector<MixMember> members;
    std::string error;
    const bool made = Make_Aircraft_Art(members, error);
    // The archive is not attempted after a failed make, so error still holds the first reason.
    if (!made || !Write_Mix(argv[0], members, error)) {
        std::fprintf(stderr, "kvdata aircraft-art: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
