/*
 * Generates theater art and packs it into archives, driven by constant layout tables rather than
 * drawn source images. A theater number from 0 to 3 picks a suffix and a root name and also a bit
 * in the tables' theater masks, which decides what terrain and which templates are included.
 * Shapes go from name to block frames to encoded member; templates go from type and icon number to
 * a labelled tile, then to an icon set. The builders fill members in memory, and the two commands
 * write them to disk only after building has succeeded. Colours are computed from names and
 * numbers, so the same input gives the same pixels.
 */
#include "tools/theater_writer.h"

#include "tools/display_art.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/file_io.h"
#include "tools/icon_writer.h"

// The position in this table is the template's type number, so reordering entries changes key
// pixels and which one gets the special handling of type 0. The theater mask uses bit n for
// theater n: SH1 has 12 = 4 + 8, so it belongs to theaters 2 and 3. It is 3 by 3 cells of land 2,
// except icons 0 to 5, which take land 6. The exception list must keep its 255 within ten bytes,
// as Icon_Land stops only there; BRIDGE3 fills all ten.
const TemplateLayout TemplateLayouts[216] = {
    {"CLEAR1", 15, 0, 1, 1, 0, {255}},
    {"W1", 13, 2, 1, 1, 0, {255}},
    {"W2", 12, 2, 2, 2, 0, {255}},
    {"SH1", 12, 2, 3, 3, 6, {0, 1, 2, 3, 4, 5, 255}},
    {"SH2", 12, 3, 3, 3, 6, {0, 1, 2, 255}},
    {"SH3", 12, 3, 1, 1, 0, {255}},
    {"SH4", 12, 3, 2, 1, 0, {255}},
    {"SH5", 12, 2, 3, 3, 6, {0, 1, 2, 3, 4, 5, 255}},
    {"SH11", 12, 2, 3, 3, 6, {0, 3, 255}},
    {"SH12", 12, 2, 3, 3, 6, {5, 8, 255}},
    {"SH13", 12, 2, 3, 3, 6, {6, 255}},
    {"SH14", 12, 3, 3, 3, 6, {6, 7, 255}},
    {"SH15", 12, 3, 3, 3, 6, {6, 8, 255}},
    {"S01", 13, 3, 2, 2, 0, {2, 255}},
    {"S02", 13, 3, 2, 3, 0, {1, 255}},
    {"S03", 13, 3, 2, 2, 0, {255}},
    {"S04", 13, 3, 2, 2, 0, {255}},
    {"S05", 13, 3, 2, 2, 0, {255}},
    {"S06", 13, 3, 2, 3, 0, {0, 255}},
    {"S07", 13, 3, 2, 2, 0, {255}},
    {"S08", 13, 3, 2, 2, 0, {1, 255}},
    {"S09", 13, 3, 3, 2, 0, {3, 255}},
    {"S10", 13, 3, 2, 2, 0, {255}},
    {"S11", 13, 3, 2, 2, 0, {255}},
    {"S12", 13, 3, 2, 2, 0, {255}},
    {"S13", 13, 3, 3, 2, 0, {5, 255}},
    {"S14", 13, 3, 2, 2, 0, {1, 2, 3, 255}},
    {"S15", 13, 3, 2, 2, 0, {1, 255}},
    {"S16", 13, 3, 2, 3, 0, {255}},
    {"S17", 13, 3, 2, 2, 0, {255}},
    {"S18", 13, 3, 2, 2, 0, {255}},
    {"S19", 13, 3, 2, 2, 0, {255}},
    {"S20", 13, 3, 2, 3, 0, {5, 255}},
    {"S21", 13, 3, 1, 2, 0, {255}},
    {"S22", 13, 3, 2, 1, 0, {255}},
    {"S23", 13, 3, 3, 2, 0, {5, 255}},
    {"S24", 13, 3, 2, 2, 0, {255}},
    {"S25", 13, 3, 2, 2, 0, {255}},
    {"S26", 13, 3, 2, 2, 0, {255}},
    {"S27", 13, 3, 3, 2, 0, {2, 3, 255}},
    {"S28", 13, 3, 2, 2, 0, {255}},
    {"S29", 13, 3, 2, 2, 0, {255}},
    {"S30", 13, 3, 2, 2, 0, {255}},
    {"S31", 13, 3, 2, 2, 0, {255}},
    {"S32", 13, 3, 2, 2, 0, {255}},
    {"S33", 13, 3, 2, 2, 0, {255}},
    {"S34", 13, 3, 2, 2, 0, {255}},
    {"S35", 13, 3, 2, 2, 0, {255}},
    {"S36", 13, 3, 2, 2, 0, {255}},
    {"S37", 13, 3, 2, 2, 0, {255}},
    {"S38", 13, 3, 2, 2, 0, {255}},
    {"SH32", 12, 0, 3, 3, 2, {0, 255}},
    {"SH33", 12, 0, 3, 3, 2, {2, 255}},
    {"SH20", 1, 3, 4, 1, 0, {255}},
    {"SH21", 1, 3, 3, 1, 0, {255}},
    {"SH22", 1, 3, 6, 2, 0, {255}},
    {"SH23", 1, 3, 2, 2, 0, {1, 255}},
    {"BR1", 1, 3, 1, 1, 0, {255}},
    {"BR2", 1, 3, 1, 1, 0, {255}},
    {"BR3", 1, 3, 1, 1, 0, {255}},
    {"BR4", 1, 3, 1, 1, 0, {255}},
    {"BR5", 1, 3, 1, 1, 0, {255}},
    {"BR6", 1, 3, 2, 2, 0, {255}},
    {"BR7", 1, 3, 2, 2, 0, {255}},
    {"BR8", 1, 3, 3, 2, 0, {255}},
    {"BR9", 1, 3, 3, 2, 0, {255}},
    {"BR10", 1, 3, 2, 1, 0, {255}},
    {"P01", 5, 0, 1, 1, 0, {255}},
    {"P02", 5, 3, 1, 1, 0, {255}},
    {"P03", 5, 0, 1, 1, 0, {255}},
    {"P04", 5, 3, 1, 1, 0, {255}},
    {"P05", 1, 0, 2, 2, 0, {255}},
    {"P06", 1, 0, 6, 4, 0, {255}},
    {"P07", 13, 0, 4, 2, 0, {255}},
    {"P08", 13, 0, 3, 2, 0, {255}},
    {"SH16", 12, 3, 3, 2, 0, {255}},
    {"SH17", 13, 2, 2, 2, 0, {255}},
    {"SH18", 13, 2, 2, 2, 0, {255}},
    {"SH19", 1, 3, 3, 2, 0, {255}},
    {"P13", 12, 0, 3, 2, 0, {255}},
    {"P14", 12, 0, 2, 1, 0, {255}},
    {"P15", 12, 0, 1, 1, 0, {255}},
    {"B1", 13, 3, 1, 1, 0, {255}},
    {"B2", 13, 3, 2, 1, 0, {255}},
    {"B3", 12, 3, 3, 1, 0, {255}},
    {"B4", 4, 3, 1, 1, 0, {255}},
    {"B5", 4, 3, 1, 1, 0, {255}},
    {"B6", 4, 3, 1, 1, 0, {255}},
    {"SH6", 12, 2, 3, 3, 6, {0, 1, 2, 3, 4, 5, 255}},
    {"SH7", 12, 2, 2, 2, 6, {0, 255}},
    {"SH8", 12, 2, 3, 3, 6, {0, 1, 2, 3, 4, 5, 6, 7, 255}},
    {"SH9", 12, 2, 3, 3, 6, {0, 1, 2, 3, 4, 5, 7, 8, 255}},
    {"SH10", 12, 2, 2, 2, 6, {1, 255}},
    {"D01", 13, 0, 2, 2, 0, {255}},
    {"D02", 13, 0, 2, 2, 0, {255}},
    {"D03", 13, 0, 1, 2, 0, {255}},
    {"D04", 13, 0, 2, 2, 0, {255}},
    {"D05", 13, 0, 3, 4, 0, {255}},
    {"D06", 13, 0, 2, 3, 0, {255}},
    {"D07", 13, 0, 3, 2, 0, {255}},
    {"D08", 13, 0, 3, 2, 0, {255}},
    {"D09", 13, 0, 4, 3, 0, {255}},
    {"D10", 13, 0, 4, 2, 0, {255}},
    {"D11", 13, 0, 2, 3, 0, {255}},
    {"D12", 13, 0, 2, 2, 0, {255}},
    {"D13", 13, 0, 4, 3, 0, {255}},
    {"D14", 13, 0, 3, 3, 0, {255}},
    {"D15", 13, 0, 3, 3, 0, {255}},
    {"D16", 13, 0, 3, 3, 0, {255}},
    {"D17", 13, 0, 3, 2, 0, {255}},
    {"D18", 13, 0, 3, 3, 0, {255}},
    {"D19", 13, 0, 3, 3, 0, {255}},
    {"D20", 13, 0, 3, 3, 0, {255}},
    {"D21", 13, 0, 3, 2, 0, {255}},
    {"D22", 13, 0, 3, 3, 0, {255}},
    {"D23", 13, 0, 3, 3, 0, {255}},
    {"D24", 13, 0, 3, 3, 0, {255}},
    {"D25", 13, 0, 3, 3, 0, {255}},
    {"D26", 13, 0, 2, 2, 0, {255}},
    {"D27", 13, 0, 2, 2, 0, {255}},
    {"D28", 13, 0, 2, 2, 0, {255}},
    {"D29", 13, 0, 2, 2, 0, {255}},
    {"D30", 13, 0, 2, 2, 0, {255}},
    {"D31", 13, 0, 2, 2, 0, {255}},
    {"D32", 13, 0, 2, 2, 0, {255}},
    {"D33", 13, 0, 2, 2, 0, {255}},
    {"D34", 13, 0, 3, 3, 0, {255}},
    {"D35", 13, 0, 3, 3, 0, {255}},
    {"D36", 13, 0, 2, 2, 0, {255}},
    {"D37", 13, 0, 2, 2, 0, {255}},
    {"D38", 13, 0, 2, 2, 0, {255}},
    {"D39", 13, 0, 2, 2, 0, {255}},
    {"D40", 13, 0, 2, 2, 0, {255}},
    {"D41", 13, 0, 2, 2, 0, {255}},
    {"D42", 13, 0, 2, 2, 0, {255}},
    {"D43", 13, 0, 2, 2, 0, {255}},
    {"RV01", 12, 2, 5, 4, 0, {255}},
    {"RV02", 12, 2, 5, 3, 0, {255}},
    {"RV03", 12, 2, 4, 4, 0, {7, 255}},
    {"RV04", 12, 2, 4, 4, 0, {255}},
    {"RV05", 12, 2, 3, 3, 0, {255}},
    {"RV06", 12, 2, 3, 2, 0, {255}},
    {"RV07", 12, 2, 3, 2, 0, {255}},
    {"RV08", 12, 2, 2, 2, 0, {255}},
    {"RV09", 12, 2, 2, 2, 0, {255}},
    {"RV10", 12, 2, 2, 2, 0, {255}},
    {"RV11", 12, 2, 2, 2, 0, {255}},
    {"RV12", 12, 2, 3, 4, 0, {255}},
    {"RV13", 12, 2, 4, 4, 0, {255}},
    {"RV14", 1, 2, 4, 3, 0, {255}},
    {"RV15", 1, 2, 4, 3, 0, {255}},
    {"RV16", 1, 2, 6, 4, 0, {255}},
    {"RV17", 1, 2, 6, 5, 0, {255}},
    {"RV18", 1, 2, 4, 4, 0, {255}},
    {"RV19", 1, 2, 4, 4, 0, {255}},
    {"RV20", 1, 2, 6, 8, 0, {255}},
    {"RV21", 1, 2, 5, 8, 0, {255}},
    {"RV22", 1, 2, 3, 3, 0, {255}},
    {"RV23", 1, 2, 3, 3, 0, {255}},
    {"RV24", 1, 2, 3, 3, 0, {255}},
    {"RV25", 1, 2, 3, 3, 0, {255}},
    {"FORD1", 13, 2, 3, 3, 0, {2, 3, 4, 5, 8, 255}},
    {"FORD2", 13, 2, 3, 3, 0, {0, 1, 2, 4, 7, 8, 255}},
    {"FALLS1", 13, 2, 3, 3, 0, {0, 255}},
    {"FALLS2", 13, 2, 3, 2, 0, {255}},
    {"BRIDGE1", 12, 2, 4, 4, 0, {2, 3, 6, 9, 12, 13, 255}},
    {"BRIDGE1D", 12, 2, 4, 4, 0, {2, 3, 12, 13, 255}},
    {"BRIDGE2", 12, 2, 5, 5, 0, {0, 1, 6, 12, 18, 19, 23, 24, 255}},
    {"BRIDGE2D", 12, 2, 5, 5, 0, {0, 1, 18, 19, 23, 24, 255}},
    {"BRIDGE3", 1, 2, 6, 5, 0, {3, 4, 6, 9, 11, 14, 19, 24, 25, 255}},
    {"BRIDGE3D", 1, 2, 6, 5, 0, {3, 4, 6, 11, 19, 25, 255}},
    {"BRIDGE4", 1, 2, 6, 4, 0, {1, 8, 15, 22, 255}},
    {"BRIDGE4D", 1, 2, 6, 4, 0, {1, 22, 255}},
    {"SH24", 1, 3, 3, 3, 0, {5, 255}},
    {"SH25", 1, 3, 3, 2, 0, {3, 255}},
    {"SH26", 1, 3, 3, 2, 0, {255}},
    {"SH27", 1, 3, 4, 1, 0, {255}},
    {"SH28", 1, 3, 3, 1, 0, {255}},
    {"SH29", 1, 3, 6, 2, 0, {7, 255}},
    {"SH30", 1, 3, 2, 2, 0, {255}},
    {"SH31", 1, 3, 3, 3, 0, {255}},
    {"P16", 8, 0, 2, 2, 0, {255}},
    {"P17", 8, 0, 4, 2, 0, {255}},
    {"P18", 8, 0, 4, 3, 0, {255}},
    {"P19", 8, 0, 4, 3, 0, {255}},
    {"P20", 8, 0, 4, 3, 0, {255}},
    {"SH34", 12, 0, 3, 3, 2, {2, 5, 8, 255}},
    {"SH35", 12, 0, 3, 3, 2, {0, 3, 6, 255}},
    {"SH36", 1, 0, 1, 1, 0, {255}},
    {"SH37", 1, 0, 1, 1, 0, {255}},
    {"SH38", 1, 0, 1, 1, 0, {255}},
    {"SH39", 1, 0, 1, 1, 0, {255}},
    {"SH40", 1, 2, 3, 3, 0, {0, 255}},
    {"SH41", 1, 0, 3, 3, 2, {0, 1, 3, 4, 6, 255}},
    {"SH42", 1, 2, 1, 2, 0, {255}},
    {"SH43", 1, 2, 1, 3, 0, {255}},
    {"SH44", 1, 2, 1, 3, 0, {255}},
    {"SH45", 1, 2, 1, 2, 0, {255}},
    {"SH46", 1, 2, 3, 3, 0, {0, 1, 3, 255}},
    {"SH47", 1, 2, 3, 3, 0, {255}},
    {"SH48", 1, 2, 3, 3, 0, {255}},
    {"SH49", 1, 2, 3, 3, 0, {255}},
    {"SH50", 1, 2, 4, 3, 0, {7, 255}},
    {"SH51", 1, 2, 4, 3, 0, {255}},
    {"SH52", 1, 2, 4, 3, 0, {255}},
    {"SH53", 1, 2, 4, 3, 0, {0, 1, 2, 4, 255}},
    {"SH54", 1, 2, 3, 2, 0, {0, 255}},
    {"SH55", 1, 2, 3, 2, 0, {2, 255}},
    {"SH56", 1, 2, 3, 2, 0, {255}},
    {"SH57", 1, 2, 3, 2, 0, {255}},
    {"SH58", 1, 2, 2, 3, 0, {255}},
    {"SH59", 1, 2, 2, 3, 0, {0, 255}},
    {"SH60", 1, 2, 2, 3, 0, {3, 5, 255}},
    {"SH61", 1, 2, 2, 3, 0, {1, 255}},
    {"SH62", 1, 2, 6, 1, 0, {255}},
    {"SH63", 1, 2, 4, 1, 0, {255}},
};

namespace {

// Land colours of the icons: clear ground, road, water, rock, wall,
// davezozo, beach.
const uint8_t LandColour[7] = {0xA4, 0xB0, 0x20, 0x70, 0x78, 0x58, 0xB8};
// Theater_Palette overrides this entry with white, so labels keep one colour in all theaters.
// Changing the index here moves both the drawing and the palette entry.
constexpr uint8_t TEXT_COLOUR = 15;

// A 3 x 5 face for the names and numbers drawn into the icons.
const char* Glyph(char c)
{
    // Adjacent literals join into one string of fifteen cells, three to a row from the top; a
    // comma ends each digit.
    static const char* const digits[10] = {"###"
                                           "# #"
                                           "# #"
                                           "# #"
                                           "###",
                                           " # "
                                           "## "
                                           " # "
                                           " # "
                                           "###",
                                           "###"
                                           "  #"
                                           "###"
                                           "#  "
                                           "###",
                                           "###"
                                           "  #"
                                           " ##"
                                           "  #"
                                           "###",
                                           "# #"
                                           "# #"
                                           "###"
                                           "  #"
                                           "  #",
                                           "###"
                                           "#  "
                                           "###"
                                           "  #"
                                           "###",
                                           "###"
                                           "#  "
                                           "###"
                                           "# #"
                                           "###",
                                           "###"
                                           "  #"
                                           "  #"
                                           "  #"
                                           "  #",
                                           "###"
                                           "# #"
                                           "###"
                                           "# #"
                                           "###",
                                           "###"
                                           "# #"
                                           "###"
                                           "  #"
                                           "###"};
    static const char* const letters[26] = {
        " # # ####### ## #", "## # ### # ### ", "####  #  #  ###", "## # ## ## ### ", "####  ## #  ###",
        "####  ## #  #  ", "####  # ## ####", "# ## ##### ## #", "### #  #  # ###", "  #  #  ## # ## ",
        "# ## ### # ## #", "#  #  #  #  ###", "# ######## ## #", "## # ## ## ## #", "#### ## ## ####",
        "#### #### #  #  ", "#### ## #### #", "#### #### # ## #", "####  ###  ####", "### #  #  #  # ",
        "# ## ## ## ####", "# ## ## ## # # ", "# ## ## ########", "# ## # # # ## #", "# ## # #  #  # ",
        "###  # # #  ###"};
    // The tables are indexed by distance from '0' or 'A', so only digits and capitals have a
    // shape. Other characters give null, which Draw_Text must test before measuring the string.
    if (c >= '0' && c <= '9') return digits[c - '0'];
    if (c >= 'A' && c <= 'Z') return letters[c - 'A'];
    return nullptr;
}

// Expects a tile of 24 x 24 bytes and a start that is not negative, since clipping is done at the
// right and bottom edges only. Just the inked cells are written, leaving the land colour visible
// around the strokes.
void Draw_Text(std::vector<uint8_t>& tile, int x, int y, const std::string& text)
{
    for (char c : text) {
        const char* glyph = Glyph(c);
        if (glyph) {
            const size_t length = std::strlen(glyph);
            for (int row = 0; row < 5; ++row) {
                for (int column = 0; column < 3; ++column) {
                    // The index runs from 0 to 14, row by row. The length test comes before the
                    // read, so a shorter string would simply leave its last cells blank.
                    const size_t at = size_t(row * 3 + column);
                    if (at < length && glyph[at] == '#' && x + column < 24 && y + row < 24) {
                        tile[size_t((y + row) * 24 + x + column)] = TEXT_COLOUR;
                    }
                }
            }
        }
        // Three columns and a gap. The step is taken for characters without a glyph too, leaving a
        // blank. Starting at x = 1, the sixth character covers columns 21 to 23 and a seventh
        // would start at 25, outside the tile, so BRIDGE1 and BRIDGE2 carry the same visible name.
        x += 4;
    }
}

// Looks for the icon in the exception list and otherwise falls back to the template's main land.
// For SH1, icon 4 is listed and gives 6, while icon 7 runs into the 255 and gives 2. With an empty
// list the alternative land is never used.
int Icon_Land(const TemplateLayout& layout, int icon)
{
    for (const uint8_t* alt = layout.AltIcons; *alt != 255; ++alt) {
        if (*alt == icon) return layout.AltLand;
    }
    return layout.Land;
}

// The theater mask has the same bit order as the templates'. Width and height are in cells and are
// multiplied by 24 when the frames are made, so T18 at 3 by 2 becomes 72 x 48 pixels.
struct TerrainLayout {
    const char* Name;
    uint8_t Theaters;
    uint8_t Width;  // cells
    uint8_t Height;
    uint8_t Frames;
};

// The cells each type's occupy and overlap lists reach, as its image covers them.
const TerrainLayout TerrainLayouts[] = {
    {"T01", 12, 2, 2, 10},    {"T02", 12, 2, 2, 10},   {"T03", 12, 2, 2, 10},   {"T04", 1, 1, 1, 10},
    {"T05", 12, 2, 2, 10},    {"T06", 12, 2, 2, 10},   {"T07", 12, 2, 2, 10},   {"T08", 13, 2, 1, 10},
    {"T09", 1, 2, 1, 10},     {"T10", 12, 2, 2, 10},   {"T11", 12, 2, 2, 10},   {"T12", 12, 2, 2, 10},
    {"T13", 12, 2, 2, 10},    {"T14", 12, 2, 2, 10},   {"T15", 12, 2, 2, 10},   {"T16", 12, 2, 2, 10},
    {"T17", 12, 2, 2, 10},    {"T18", 1, 3, 2, 10},    {"SPLIT2", 12, 2, 2, 40}, {"SPLIT3", 13, 2, 2, 40},
    {"TC01", 12, 3, 2, 10},   {"TC02", 12, 3, 2, 10},  {"TC03", 12, 3, 2, 10},  {"TC04", 12, 4, 3, 10},
    {"TC05", 12, 4, 3, 10},   {"ROCK1", 1, 3, 2, 10},  {"ROCK2", 1, 3, 1, 10},  {"ROCK3", 1, 3, 2, 10},
    {"ROCK4", 1, 2, 1, 10},   {"ROCK5", 1, 2, 1, 10},  {"ROCK6", 1, 3, 2, 10},  {"ROCK7", 1, 5, 1, 10},
};

// Describes shapes that cover a single 24 x 24 cell, which is why no size is kept. Overlays and
// smudges share it.
struct PlainLayout {
    const char* Name;
    uint8_t Frames;
    bool Theater;  // a member of the theater archive, named with its suffix
};

// The flag divides this list between two outputs without overlap: Build_Theater takes the true
// entries and Build_Plain_Overlays the false ones. A new entry thus lands in exactly one of them.
const PlainLayout OverlayLayouts[] = {
    {"CONC", 12, false}, {"SBAG", 16, false},  {"CYCL", 32, false},   {"BRIK", 48, false},  {"BARB", 16, false},
    {"WOOD", 16, false}, {"TI1", 12, true},    {"TI2", 12, true},     {"TI3", 12, true},    {"TI4", 12, true},
    {"TI5", 12, true},   {"TI6", 12, true},    {"TI7", 12, true},     {"TI8", 12, true},    {"TI9", 12, true},
    {"TI10", 12, true},  {"TI11", 12, true},   {"TI12", 12, true},    {"ROAD", 2, false},   {"SQUISH", 1, false},
    {"V12", 1, true},    {"V13", 1, true},     {"V14", 1, true},      {"V15", 1, true},     {"V16", 1, true},
    {"V17", 1, true},    {"V18", 1, true},     {"FPLS", 1, false},    {"WCRATE", 1, false}, {"SCRATE", 1, false},
    {"FLAGFLY", 14, false},
};

// Build_Theater adds all of these without looking at the flag, so setting it to false would not
// keep a smudge out of the theater archive.
const PlainLayout SmudgeLayouts[] = {
    {"CR1", 5, true}, {"CR2", 5, true}, {"CR3", 5, true}, {"CR4", 5, true},  {"CR5", 5, true},
    {"CR6", 5, true}, {"SC1", 1, true}, {"SC2", 1, true}, {"SC3", 1, true},  {"SC4", 1, true},
    {"SC5", 1, true}, {"SC6", 1, true}, {"BIB1", 8, true}, {"BIB2", 6, true}, {"BIB3", 4, true},
};

// Frames of one colour each, with a transparent edge of two pixels.
ShapeFileSource Block_Frames(const std::string& base, int width, int height, int frames)
{
    ShapeFileSource source;
    source.Width = uint16_t(width);
    source.Height = uint16_t(height);
    for (int n = 0; n < frames; ++n) {
        // Starting from zero is what makes the edge transparent, because the loops below paint
        // only the inside. A 24 x 24 frame gets a 20 x 20 block.
        std::vector<uint8_t> pixels(size_t(width * height), 0);
        const uint8_t colour = Shape_Frame_Colour(base, n);
        for (int y = 2; y < height - 2; ++y) {
            for (int x = 2; x < width - 2; ++x) pixels[size_t(y * width + x)] = colour;
        }
        // Moving avoids copying the pixels; the vector is created anew for the next frame, so its
        // emptied state is never read.
        source.Frames.push_back(std::move(pixels));
    }
    return source;
}

// Turns a file name into an encoded member. The list grows only after encoding has succeeded, so a
// failure leaves it as it was and puts the reason in error.
bool Add_Shape(std::vector<MixMember>& members, const std::string& name, std::string& error)
{
    ShapeFileSource source = Theater_Shape_Source(name);
    // Theater_Shape_Source reports an unknown name by returning no frames, so that case has to be
    // caught here before encoding.
    if (source.Frames.empty()) {
        error = "no frames for " + name;
        return false;
    }
    MixMember member;
    member.Name = name;
    if (!Make_Shape_File(source, member.Data, error)) return false;
    members.push_back(std::move(member));
    return true;
}

// Cuts at the first dot, so T01.DES and T01.TEM both become T01 and share size, frame count and
// colours. A name without a dot is returned whole.
std::string Base_Of(const std::string& name)
{
    const size_t dot = name.find('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

// The order must match the bits of the theater masks. Null for a number out of range is the signal
// Build_Theater uses to reject it.
const char* Theater_File_Suffix(int theater)
{
    static const char* const suffixes[THEATER_KINDS] = {"DES", "JUN", "TEM", "WIN"};
    return theater >= 0 && theater < THEATER_KINDS ? suffixes[theater] : nullptr;
}

// Same order and range as the suffixes. Build_Theater also cuts these names: the first four
// letters start the icon archive's name, and the first letter selects the tables to add.
const char* Theater_File_Root(int theater)
{
    static const char* const roots[THEATER_KINDS] = {"DESERT", "JUNGLE", "TEMPERAT", "WINTER"};
    return theater >= 0 && theater < THEATER_KINDS ? roots[theater] : nullptr;
}

uint8_t Shape_Frame_Colour(const std::string& base, int frame)
{
    // Unsigned arithmetic lets a long name wrap around with a defined result, which keeps the
    // colour repeatable.
    uint32_t hash = 0;
    // T01 hashes to 82261; times 7 that leaves 27 modulo 200, so frame 0 has colour 43 and frame
    // 1, 13 further on, has 56. The step of 13 gives neighbouring frames different colours.
    for (char c : base) hash = hash * 31 + uint8_t(c);
    // 16 to 215: never 0 (transparent) or 4 (the shadow the radar skips).
    return uint8_t(16 + (hash * 7 + uint32_t(frame) * 13) % 200);
}

// Paints in layers: the land colour over the whole tile, then the key pixel, then the labels. The
// fill has to come first since it would wipe out the others.
std::vector<uint8_t> Template_Icon_Pixels(int type, int icon)
{
    std::vector<uint8_t> tile(24 * 24, 0);
    // A type outside the table gives a tile of zeros and no error, and is stopped here before it
    // can index the table.
    if (type < 0 || type >= 216) return tile;
    const TemplateLayout& layout = TemplateLayouts[type];
    // Type 0 has sixteen icons although its layout is a single cell, so all of them use the land
    // of icon 0.
    const int land = Icon_Land(layout, type == 0 ? 0 : icon);
    // A land number beyond the seven colours falls back to the first, so a new land in the table
    // would look like clear ground until it gets a colour.
    std::fill(tile.begin(), tile.end(), LandColour[land < 7 ? land : 0]);
    // A key pixel for each icon, so that two icons of one land differ.
    tile[size_t(23 * 24 + 23)] = uint8_t(16 + (type * 5 + icon * 11) % 200);
    // The name takes rows 1 to 5 and the number rows 8 to 12, so neither touches the key pixel in
    // the bottom right corner. For type 3, icon 4 that pixel is 16 + (15 + 44) = 75.
    Draw_Text(tile, 1, 1, layout.Name);
    char number[8];
    std::snprintf(number, sizeof number, "%d", icon);
    Draw_Text(tile, 1, 8, number);
    return tile;
}

// Searches terrain, then overlays, then smudges, by base name alone; the first match wins, so
// names must stay unique across the three tables. The extension and the theater mask are not
// checked: T04.TEM gets frames here although Build_Theater would not include it in that theater.
ShapeFileSource Theater_Shape_Source(const std::string& name)
{
    const std::string base = Base_Of(name);
    for (const TerrainLayout& terrain : TerrainLayouts) {
        if (base == terrain.Name) return Block_Frames(base, terrain.Width * 24, terrain.Height * 24, terrain.Frames);
    }
    for (const PlainLayout& overlay : OverlayLayouts) {
        if (base == overlay.Name) return Block_Frames(base, 24, 24, overlay.Frames);
    }
    for (const PlainLayout& smudge : SmudgeLayouts) {
        if (base == smudge.Name) return Block_Frames(base, 24, 24, smudge.Frames);
    }
    return ShapeFileSource{};
}

std::vector<uint8_t> Theater_Palette(int theater)
{
    // The loop starts at 1, so entry 0 keeps these zeros and stays black without the theater's
    // tint.
    std::vector<uint8_t> palette(768, 0);
    for (int i = 1; i < 256; ++i) {
        // A hue wheel of six sides, lighter every 48 colours, tinted by theater.
        const int hue = i % 48, light = 20 + (i / 48) * 8;
        int r = 0, g = 0, b = 0;
        // Six sides of eight steps make up the 48 hues. Within a side one component is full, one
        // is zero and one moves by 8 for each step, from 0 to 56 or from 63 down to 7.
        const int side = hue / 8, step = (hue % 8) * 8;
        switch (side) {
        case 0: r = 63; g = step; break;
        case 1: r = 63 - step; g = 63; break;
        case 2: g = 63; b = step; break;
        case 3: g = 63 - step; b = 63; break;
        case 4: b = 63; r = step; break;
        default: r = 63; b = 63 - step; break;
        }
        // Scales by the lightness, then adds the theater number as the tint. Entry 100 has hue 4
        // and lightness 36, so its components 63, 32, 0 become 36, 18, 0, and in theater 2 they
        // end as 38, 20, 2. The highest lightness is 60, so with a tint of 3 the sum just reaches
        // 63, the limit of a 6-bit component.
        auto mix = [&](int c) { return (c * light) / 63 + theater; };
        palette[size_t(i * 3)] = uint8_t(std::min(63, mix(r)));
        palette[size_t(i * 3 + 1)] = uint8_t(std::min(63, mix(g)));
        palette[size_t(i * 3 + 2)] = uint8_t(std::min(63, mix(b)));
    }
    // Must follow the loop, which has already given this entry a hue.
    palette[TEXT_COLOUR * 3] = palette[TEXT_COLOUR * 3 + 1] = palette[TEXT_COLOUR * 3 + 2] = 63;
    return palette;
}

// Fills the names and both member lists for one theater, stopping at the first shape or icon set
// that cannot be made. After such a failure the lists may be partly filled, so the caller should
// use them only when the result is true.
bool Build_Theater(int theater, TheaterFiles& files, std::string& error)
{
    // Checked before the root name is fetched: that would be null for the same numbers, and a
    // std::string cannot be built from null.
    const char* suffix = Theater_File_Suffix(theater);
    if (!suffix) {
        error = "no such theater";
        return false;
    }
    const std::string root = Theater_File_Root(theater);
    // Clears what an earlier call left, because everything below appends.
    files = TheaterFiles{};
    files.ArchiveName = root + ".MIX";
    // TEMPERAT becomes TEMPICNF.MIX, keeping the name before the dot at eight characters.
    files.IconArchiveName = root.substr(0, 4) + "ICNF.MIX";

    for (const TerrainLayout& terrain : TerrainLayouts) {
        // Tests bit n for theater n. T08 has 13 = 1 + 4 + 8, so theater 1 gets none.
        if (!(terrain.Theaters & (1 << theater))) continue;
        if (!Add_Shape(files.Archive, std::string(terrain.Name) + "." + suffix, error)) return false;
    }
    for (const PlainLayout& overlay : OverlayLayouts) {
        // The flag is tested first, so a plain overlay is passed over and does not count as a
        // failure.
        if (overlay.Theater && !Add_Shape(files.Archive, std::string(overlay.Name) + "." + suffix, error)) return false;
    }
    for (const PlainLayout& smudge : SmudgeLayouts) {
        if (!Add_Shape(files.Archive, std::string(smudge.Name) + "." + suffix, error)) return false;
    }
    files.Archive.push_back(MixMember{root + ".PAL", Theater_Palette(theater)});
    Add_Theater_Tables(root[0], files.Archive);

    for (int type = 0; type < 216; ++type) {
        const TemplateLayout& layout = TemplateLayouts[type];
        // Theater 1 has its bit set only in CLEAR1, so that is the one icon set in its icon
        // archive.
        if (!(layout.Theaters & (1 << theater))) continue;
        // CLEAR1's layout says 1 x 1, hence the fixed sixteen. Other templates get one icon for
        // each cell of their rectangle, with none left out: RV20 at 6 by 8 gives 48.
        const int positions = type == 0 ? 16 : layout.Width * layout.Height;
        std::vector<IconTile> tiles;
        std::vector<uint8_t> map;
        for (int icon = 0; icon < positions; ++icon) {
            IconTile tile;
            tile.Pixels = Template_Icon_Pixels(type, icon);
            tiles.push_back(std::move(tile));
            // The map is the identity, position n showing tile n, so tiles and map must grow
            // together. The largest template has 48 positions, well within a byte.
            map.push_back(uint8_t(icon));
        }
        MixMember member;
        member.Name = std::string(layout.Name) + "." + suffix;
        if (!Make_Icon_Set(tiles, map, member.Data, error)) return false;
        files.IconArchive.push_back(std::move(member));
    }
    return true;
}

// Appends to the list it is given and does not clear it. On failure the shapes added before the
// bad one remain.
bool Build_Plain_Overlays(std::vector<MixMember>& members, std::string& error)
{
    for (const PlainLayout& overlay : OverlayLayouts) {
        if (!overlay.Theater && !Add_Shape(members, std::string(overlay.Name) + ".SHP", error)) return false;
    }
    return true;
}

int Theater_Command(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kvdata theater THEATER DIR\n");
        return 2;
    }
    int theater = -1;
    for (int i = 0; i < THEATER_KINDS; ++i) {
        // Accepts the exact root name in capitals or a single digit. The check for the end of the
        // string after the digit keeps "10" from being taken as theater 1.
        if (std::strcmp(argv[0], Theater_File_Root(i)) == 0 || (argv[0][0] == char('0' + i) && !argv[0][1])) theater = i;
    }
    TheaterFiles files;
    std::string error;
    // A negative number skips the build, which leaves error empty; that is why the message below
    // is chosen by the same test.
    if (theater < 0 || !Build_Theater(theater, files, error)) {
        std::fprintf(stderr, "kvdata theater: %s\n", theater < 0 ? "no such theater" : error.c_str());
        return 1;
    }
    const std::string dir = argv[1];
    // A slash is added regardless, so the folder can be given without one. The icon archive is
    // attempted only once the first archive has been written.
    if (!Write_Mix(dir + "/" + files.ArchiveName, files.Archive, error) ||
        !Write_Mix(dir + "/" + files.IconArchiveName, files.IconArchive, error)) {
        std::fprintf(stderr, "kvdata theater: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int Overlays_Command(int argc, char** argv)
{
    // The one argument is the path of the archive itself, not a folder as in the theater command.
    if (argc != 1) {
        std::fprintf(stderr, "usage: kvdata overlays OUT\n");
        return 2;
    }
    std::vector<MixMember> members;
    std::string error;
    // Building comes first, so no write is attempted if a shape fails. Either failure leaves its
    // text in error and exits with 1, while 2 is kept for wrong usage.
    if (!Build_Plain_Overlays(members, error) || !Write_Mix(argv[0], members, error)) {
        std::fprintf(stderr, "kvdata overlays: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
