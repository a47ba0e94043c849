/*
 * Draws made-up panel art whose pixel values tell which frame or icon they came from, and packs it
 * into a MIX archive. The pixel and clock formulas come in pairs, one to draw and one to get the
 * frame back from what was drawn, so a change to one half needs the same change in the other.
 * Make_Panel_Art appends the shapes, clock, icons and theater table to a member list, and the
 * command writes that list out once all of it was made.
 */
#include "tools/panel_art.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/shape_writer.h"

namespace {

// Both tables are indexed by the theater number and must keep the same order.
const char* const TheaterSuffixes[4] = {"DES", "JUN", "TEM", "WIN"};
const char TheaterLetters[4] = {'D', 'J', 'T', 'W'};

ShapeFileSource Flat_Icon(uint8_t colour)
{
    ShapeFileSource source;
    source.Width = 64;
    source.Height = 48;
    source.Frames.emplace_back(size_t(64 * 48), colour);
    return source;
}

}  // namespace

const std::vector<PanelShape>& Panel_Shape_List()
{
    static const std::vector<PanelShape> list = {
        {"HTABS.SHP", 160, 16, 2},    {"HSIDE1.SHP", 160, 118, 1},  {"HSIDE2.SHP", 160, 124, 1},
        {"HREPAIRF.SHP", 50, 18, 3},  {"HSELLF.SHP", 50, 18, 3},    {"HMAPF.SHP", 50, 18, 3},
        {"HSTRIP.SHP", 64, 192, 2},   {"HSTRIPUP.SHP", 32, 16, 3},  {"HSTRIPDN.SHP", 32, 16, 3},
        {"HPIPS_F.SHP", 40, 8, 8},
    };
    return list;
}

// A frame owns eight values, and the pattern within them shows shifts in x and y. Frame 2 at (3,
// 5) gives 32 + 16 + (13 & 7) = 53. The longest shape has 8 frames, so the values end at 95, just
// below the infantry colours.
uint8_t Panel_Art_Pixel(int32_t frame, int32_t x, int32_t y) { return uint8_t(32 + 8 * frame + ((x + 2 * y) & 7)); }

// The reverse of Panel_Art_Pixel: 53 gives 21 / 8 = 2.
int32_t Panel_Art_Frame(uint8_t pixel) { return pixel >= 32 && pixel < 32 + 8 * 8 ? (pixel - 32) / 8 : -1; }

// Runs from 3072 in frame 0 down to 20 in frame 109, so the last frame still has dark pixels.
int32_t Clock_Dark_Pixels(int32_t frame) { return 64 * 48 - 28 * frame; }

// 20 dark pixels leave 3052 lit, which is frame 109. A count of 0 leaves 3072, not a multiple of
// 28, and gives -1, as does a count above 3072.
int32_t Clock_Frame_Of(int32_t dark)
{
    const int32_t lit = 64 * 48 - dark;
    if (lit < 0 || lit % 28 != 0 || lit / 28 >= CLOCK_FRAMES) return -1;
    return lit / 28;
}

std::vector<uint8_t> Clock_Table()
{
    // Two parts of 256 bytes: a class number for each colour, 255 for all but the clock colour,
    // then the row of class 0. Entry 256 + 200 holds 100.
    std::vector<uint8_t> table(512, 255);
    table[CLOCK_COLOUR] = 0;
    for (int colour = 0; colour < 256; ++colour) table[size_t(256 + colour)] = uint8_t(colour / 2);
    return table;
}

uint8_t Special_Icon_Colour(int32_t special) { return uint8_t(120 + special); }

// The 20 names give 96 to 115, clear of the panel pixels below and the special icons' 121 to 123
// above.
uint8_t Infantry_Icon_Colour(int32_t type) { return uint8_t(96 + type); }

// A name's place in the list is its type number and so picks its colour; reordering the list
// recolours the icons.
const std::vector<std::string>& Infantry_Icon_Names()
{
    // The first four letters of each infantry type's name, as the icons are fetched.
    static const std::vector<std::string> names = {"E1",  "E2",  "E3",  "E4",  "E5",  "E6",   "VRKO",
                                                   "C1",  "C2",  "C3",  "C4",  "C5",  "C6",   "C7",
                                                   "C8",  "C9",  "C10", "TERN", "ORSE", "WELK"};
    return names;
}

// Appends to the members already there. On failure those added so far stay in the list.
bool Make_Panel_Art(std::vector<MixMember>& members, int32_t theater, std::string& error)
{
    for (const PanelShape& shape : Panel_Shape_List()) {
        ShapeFileSource source;
        source.Width = uint16_t(shape.Width);
        source.Height = uint16_t(shape.Height);
        for (int32_t frame = 0; frame < shape.Frames; ++frame) {
            std::vector<uint8_t> pixels(size_t(shape.Width) * size_t(shape.Height));
            for (int32_t y = 0; y < shape.Height; ++y) {
                for (int32_t x = 0; x < shape.Width; ++x) {
                    pixels[size_t(y * shape.Width + x)] = Panel_Art_Pixel(frame, x, y);
                }
            }
            source.Frames.push_back(std::move(pixels));
        }
        if (!Add_Shape_Member(members, shape.Name, source, error)) return false;
    }
    ShapeFileSource clock;
    clock.Width = 64;
    clock.Height = 48;
    for (int32_t frame = 0; frame < CLOCK_FRAMES; ++frame) {
        std::vector<uint8_t> pixels(size_t(64 * 48), 0);
        // Pixels run row by row, so frame 1 has 3044 dark ones and the last 28 of the bottom row
        // stay 0.
        for (int32_t i = 0; i < Clock_Dark_Pixels(frame); ++i) pixels[size_t(i)] = CLOCK_COLOUR;
        clock.Frames.push_back(std::move(pixels));
    }
    if (!Add_Shape_Member(members, "HCLOCK.SHP", clock, error)) return false;
    const char* const specials[3] = {"ION", "ATOM", "BOMB"};
    for (int32_t i = 0; i < 3; ++i) {
        const std::string name = std::string(specials[i]) + "ICNH.SHP";
        if (!Add_Shape_Member(members, name, Flat_Icon(Special_Icon_Colour(i + 1)), error)) return false;
    }
    // Another number, such as the command's -1, leaves out the theater's members and is no error.
    const bool themed = theater >= 0 && theater < 4;
    const std::vector<std::string>& infantry = Infantry_Icon_Names();
    for (size_t i = 0; i < infantry.size(); ++i) {
        const ShapeFileSource icon = Flat_Icon(Infantry_Icon_Colour(int32_t(i)));
        if (!Add_Shape_Member(members, infantry[i] + "ICNH.SHP", icon, error)) return false;
        // The same icon under a second name, for theater 2 "E1ICNH.TEM" beside "E1ICNH.SHP".
        if (themed && !Add_Shape_Member(members, infantry[i] + "ICNH." + TheaterSuffixes[theater], icon, error)) {
            return false;
        }
    }
    if (themed) members.push_back(MixMember{std::string(1, TheaterLetters[theater]) + "CLOCK.MRF", Clock_Table()});
    return true;
}

int Panel_Art_Command(int argc, char** argv)
{
    int32_t theater = -1;
    if (argc == 3 && std::strcmp(argv[1], "--theater") == 0) {
        char* end = nullptr;
        const long value = std::strtol(argv[2], &end, 10);
        // A count of 0 sends a bad theater to the usage message below.
        if (*end || value < 0 || value > 3) argc = 0;
        theater = int32_t(value);
    }
    if (argc != 1 && argc != 3) {
        std::fprintf(stderr, "usage: kvdata panel-art ARCHIVE [--theater 0-3]\n");
        return 2;
    }
    std::vector<MixMember> members;
    std::string error;
    // Both steps report through the same error text, and no archive is written if making the art
    // fails.
    if (!Make_Panel_Art(members, theater, error) || !Write_Mix(argv[0], members, error)) {
        std::fprintf(stderr, "kvdata panel-art: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
