/*
 * Builds small colour tables and pictures whose values follow simple arithmetic, so that a drawn
 * pixel can be traced back to its source. The table functions start from an identity or a blend
 * layout and overwrite the entries that matter; Add_Theater_Tables names them for one theater.
 * Make_Display_Art encodes the shroud frames and the placement icons, and the command writes those
 * two to an archive. The shroud frames and Shadow_Table share the SHROUD_COLOUR range and must
 * change together.
 */
#include "tools/display_art.h"

#include <cstdio>

#include "tools/icon_writer.h"
#include "tools/theater_writer.h"

namespace {

std::vector<uint8_t> Identity()
{
    std::vector<uint8_t> table(256);
    for (int colour = 0; colour < 256; ++colour) table[size_t(colour)] = uint8_t(colour);
    return table;
}

// 256 class bytes of 255 and rows of classes that blend toward colour c / 2.
std::vector<uint8_t> Blend(int rows)
{
    std::vector<uint8_t> table(size_t(256 * (rows + 1)), 255);
    for (int row = 0; row < rows; ++row) {
        for (int colour = 0; colour < 256; ++colour) {
            table[size_t(256 * (row + 1) + colour)] = uint8_t((colour + row) / 2);
        }
    }
    return table;
}

constexpr uint8_t GREEN = 160;

}  // namespace

std::vector<uint8_t> Green_Table()
{
    std::vector<uint8_t> table = Identity();
    for (int field = 1; field <= 12; ++field) {
        // The entries come from the function that gives a frame its colour, so the table follows
        // if that numbering changes. Two frames with the same colour simply write the same entry
        // twice.
        for (int frame = 0; frame < 12; ++frame) table[Shape_Frame_Colour("TI" + std::to_string(field), frame)] = GREEN;
    }
    return table;
}

std::vector<uint8_t> Yellow_Table() { return Identity(); }
std::vector<uint8_t> Red_Table() { return Identity(); }
std::vector<uint8_t> Mouse_Table() { return Blend(4); }

// Smoke (colours 240-247) and glass (248-251) blend through rows 0 to 11.
std::vector<uint8_t> Trans_Table()
{
    std::vector<uint8_t> table = Blend(12);
    // The class is also the row number, so it must stay below the 12 rows made above: colour 251
    // gets class 11, the last row, at byte 3072.
    for (int colour = 240; colour < 252; ++colour) table[size_t(colour)] = uint8_t(colour - 240);
    return table;
}

std::vector<uint8_t> White_Table()
{
    // The class bytes stay 255, and the single row turns any colour into 15.
    std::vector<uint8_t> table(512, 255);
    for (int colour = 0; colour < 256; ++colour) table[size_t(256 + colour)] = 15;
    return table;
}

std::vector<uint8_t> Shadow_Table()
{
    std::vector<uint8_t> table = Blend(4);
    // Classes are set for the colours Shadow_Shape_Source draws with, 1 to 12, and point at row 0.
    // That row is replaced below, while rows 1 to 3 keep their blend values.
    for (int colour = SHROUD_COLOUR_FIRST; colour <= SHROUD_COLOUR_LAST; ++colour) table[size_t(colour)] = 0;
    // Row 0 darkens each colour by one step; 0 stays black.
    for (int colour = 0; colour < 256; ++colour) table[size_t(256 + colour)] = uint8_t(colour ? colour - 1 : 0);
    return table;
}

std::vector<uint8_t> Units_Table()
{
    std::vector<uint8_t> table(512, 255);
    // Colour 4 alone selects the row, which halves the colour beneath: 200 becomes 100.
    table[4] = 0;
    for (int colour = 0; colour < 256; ++colour) table[size_t(256 + colour)] = uint8_t(colour / 2);
    return table;
}

std::vector<uint8_t> Shade_Table()
{
    std::vector<uint8_t> table(256);
    for (int colour = 0; colour < 256; ++colour) table[size_t(colour)] = uint8_t(colour / 2);
    return table;
}

std::vector<uint8_t> Light_Table()
{
    std::vector<uint8_t> table(256);
    // The top colour stays put, as 255 + 1 would wrap to 0 in a byte.
    for (int colour = 0; colour < 256; ++colour) table[size_t(colour)] = uint8_t(colour < 255 ? colour + 1 : 255);
    return table;
}

// Appends to members without clearing it. The tables don't depend on the letter, which goes into
// the file name alone: 'T' gives TGREEN.MRF.
void Add_Theater_Tables(char letter, std::vector<MixMember>& members)
{
    struct Writer {
        const char* Name;
        std::vector<uint8_t> (*Table)();
    };
    static const Writer Writers[] = {
        {"GREEN", Green_Table}, {"YELLOW", Yellow_Table}, {"RED", Red_Table},       {"MOUSE", Mouse_Table},
        {"TRANS", Trans_Table}, {"WHITE", White_Table},   {"SHADOW", Shadow_Table}, {"UNITS", Units_Table},
        {"SHADE", Shade_Table}, {"LIGHT", Light_Table},
    };
    for (const Writer& writer : Writers) {
        members.push_back(MixMember{std::string(1, letter) + writer.Name + ".MRF", writer.Table()});
    }
}

ShapeFileSource Shadow_Shape_Source()
{
    // Which edges each frame darkens: W 8, S 4, E 2, N 1 for the sides
    // (frames 0-7 by the mapped neighbours' table), then the corners NW, SW,
    // SE, NE.
    static constexpr uint8_t Sides[8] = {1, 2, 3, 4, 6, 8, 9, 12};
    ShapeFileSource source;
    source.Width = 24;
    source.Height = 24;
    for (int frame = 0; frame < 12; ++frame) {
        std::vector<uint8_t> pixels(24 * 24, 0);
        // Frames 0 to 11 take colours 1 to 12, so the colour of a pixel tells its frame.
        const uint8_t colour = uint8_t(SHROUD_COLOUR_FIRST + frame);
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 24; ++x) {
                // Half the pixels are skipped in a checkerboard, so the picture below shows
                // through. A side band of 24 x 8 pixels keeps 96 of its 192.
                if ((x + y) & 1) continue;
                bool edge;
                if (frame < 8) {
                    const uint8_t sides = Sides[frame];
                    // The bits combine: frame 4 has the value 6, so it covers both the south band,
                    // rows 16 to 23, and the east band, columns 16 to 23.
                    edge = ((sides & 8) && x < 8) || ((sides & 4) && y >= 16) || ((sides & 2) && x >= 16) ||
                           ((sides & 1) && y < 8);
                } else {
                    const int corner = frame - 8;
                    const bool left = corner < 2, top = corner == 0 || corner == 3;
                    // A corner needs both conditions, which leaves an 8 x 8 block. Frame 8 is
                    // corner 0, left and top, and frame 10 is corner 2, right and bottom.
                    edge = (left ? x < 8 : x >= 16) && (top ? y < 8 : y >= 16);
                }
                if (edge) pixels[size_t(y * 24 + x)] = colour;
            }
        }
        source.Frames.push_back(std::move(pixels));
    }
    return source;
}

bool Make_Placement_Icons(std::vector<uint8_t>& set, std::string& error)
{
    std::vector<IconTile> tiles(3);
    const uint8_t colours[3] = {PLACEMENT_ALLOWED_COLOUR, 0, PLACEMENT_REFUSED_COLOUR};
    for (int icon = 0; icon < 3; ++icon) {
        tiles[size_t(icon)].Pixels.assign(24 * 24, 0);
        tiles[size_t(icon)].Transparent = true;
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 24; ++x) {
                // Every fourth diagonal is drawn, 144 pixels of 576. Icon 1 is drawn in colour 0,
                // so it stays blank but keeps icon 2 at its number.
                if ((x + y) % 4 == 0) tiles[size_t(icon)].Pixels[size_t(y * 24 + x)] = colours[icon];
            }
        }
    }
    return Make_Icon_Set(tiles, {0, 1, 2}, set, error);
}

// Both members are finished before either is appended, so a failure leaves members as it was and
// the reason in error.
bool Make_Display_Art(std::vector<MixMember>& members, std::string& error)
{
    MixMember shadow{"SHADOW.SHP", {}};
    if (!Make_Shape_File(Shadow_Shape_Source(), shadow.Data, error)) return false;
    MixMember icons{"TRANS.ICN", {}};
    if (!Make_Placement_Icons(icons.Data, error)) return false;
    members.push_back(std::move(shadow));
    members.push_back(std::move(icons));
    return true;
}

// Returns 2 for wrong usage, 1 for a failure and 0 for success. If the art can't be made, the
// archive isn't written, and error still holds the first reason.
int Display_Art_Command(int argc, char** argv)
{
    if (argc != 1) {
        std::fprintf(stderr, "usage: kvdata display-art ARCHIVE\n");
        return 2;
    }
    std::vector<MixMember> members;
    std::string error;
    if (!Make_Display_Art(members, error) || !Write_Mix(argv[0], members, error)) {
        std::fprintf(stderr, "kvdata display-art: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
