/*
 * Draws the fonts from text art and packs them into the game's font file layout. Parse_Art fills
 * 256 slots by character code, Add_Accented derives further letters from those, and From_Art turns
 * each slot into pixels, proportional or fixed. Game_Font_Glyphs restyles the proportional glyphs
 * for a numbered font, changing row count, weight and colours. Make_Font then writes any such set
 * as a file, and Font_Command picks the set by name and saves it.
 */
#include "tools/font_writer.h"

#include <cstdio>
#include <cstring>
#include <sstream>
#include <utility>

#include "platform/codepage.h"
#include "tools/file_io.h"

namespace {

// Our glyphs: 5 columns by 8 rows, capitals on rows 0-6, the x-height on
// rows 2-6, descenders on row 7. "= C" starts the glyph of character C.
const char GlyphArt[] = R"(
= !
..#..
..#..
..#..
..#..
..#..
.....
..#..
.....
= "
.#.#.
.#.#.
.....
.....
.....
.....
.....
.....
= #
.#.#.
.#.#.
#####
.#.#.
#####
.#.#.
.#.#.
.....
= $
..#..
.####
#.#..
.###.
..#.#
####.
..#..
.....
= %
##...
##..#
...#.
..#..
.#...
#..##
...##
.....
= &
.##..
#..#.
#.#..
.#...
#.#.#
#..#.
.##.#
.....
= '
..#..
..#..
.....
.....
.....
.....
.....
.....
= (
...#.
..#..
.#...
.#...
.#...
..#..
...#.
.....
= )
.#...
..#..
...#.
...#.
...#.
..#..
.#...
.....
= *
.....
..#..
#.#.#
.###.
#.#.#
..#..
.....
.....
= +
.....
..#..
..#..
#####
..#..
..#..
.....
.....
= ,
.....
.....
.....
.....
.....
..#..
..#..
.#...
= -
.....
.....
.....
#####
.....
.....
.....
.....
= .
.....
.....
.....
.....
.....
.....
..#..
.....
= /
.....
....#
...#.
..#..
.#...
#....
.....
.....
= 0
.###.
#...#
#..##
#.#.#
##..#
#...#
.###.
.....
= 1
..#..
.##..
..#..
..#..
..#..
..#..
.###.
.....
= 2
.###.
#...#
....#
...#.
..#..
.#...
#####
.....
= 3
#####
...#.
..#..
...#.
....#
#...#
.###.
.....
= 4
...#.
..##.
.#.#.
#..#.
#####
...#.
...#.
.....
= 5
#####
#....
####.
....#
....#
#...#
.###.
.....
= 6
..##.
.#...
#....
####.
#...#
#...#
.###.
.....
= 7
#####
....#
...#.
..#..
.#...
.#...
.#...
.....
= 8
.###.
#...#
#...#
.###.
#...#
#...#
.###.
.....
= 9
.###.
#...#
#...#
.####
....#
...#.
.##..
.....
= :
.....
.....
..#..
.....
.....
..#..
.....
.....
= ;
.....
.....
..#..
.....
.....
..#..
..#..
.#...
= <
...#.
..#..
.#...
#....
.#...
..#..
...#.
.....
= =
.....
.....
#####
.....
#####
.....
.....
.....
= >
.#...
..#..
...#.
....#
...#.
..#..
.#...
.....
= ?
.###.
#...#
....#
...#.
..#..
.....
..#..
.....
= @
.###.
#...#
#.###
#.#.#
#.###
#....
.###.
.....
= A
.###.
#...#
#...#
#####
#...#
#...#
#...#
.....
= B
####.
#...#
#...#
####.
#...#
#...#
####.
.....
= C
.###.
#...#
#....
#....
#....
#...#
.###.
.....
= D
###..
#..#.
#...#
#...#
#...#
#..#.
###..
.....
= E
#####
#....
#....
####.
#....
#....
#####
.....
= F
#####
#....
#....
####.
#....
#....
#....
.....
= G
.###.
#...#
#....
#.###
#...#
#...#
.####
.....
= H
#...#
#...#
#...#
#####
#...#
#...#
#...#
.....
= I
.###.
..#..
..#..
..#..
..#..
..#..
.###.
.....
= J
..###
...#.
...#.
...#.
...#.
#..#.
.##..
.....
= K
#...#
#..#.
#.#..
##...
#.#..
#..#.
#...#
.....
= L
#....
#....
#....
#....
#....
#....
#####
.....
= M
#...#
##.##
#.#.#
#.#.#
#...#
#...#
#...#
.....
= N
#...#
#...#
##..#
#.#.#
#..##
#...#
#...#
.....
= O
.###.
#...#
#...#
#...#
#...#
#...#
.###.
.....
= P
####.
#...#
#...#
####.
#....
#....
#....
.....
= Q
.###.
#...#
#...#
#...#
#.#.#
#..#.
.##.#
.....
= R
####.
#...#
#...#
####.
#.#..
#..#.
#...#
.....
= S
.####
#....
#....
.###.
....#
....#
####.
.....
= T
#####
..#..
..#..
..#..
..#..
..#..
..#..
.....
= U
#...#
#...#
#...#
#...#
#...#
#...#
.###.
.....
= V
#...#
#...#
#...#
#...#
#...#
.#.#.
..#..
.....
= W
#...#
#...#
#...#
#.#.#
#.#.#
#.#.#
.#.#.
.....
= X
#...#
#...#
.#.#.
..#..
.#.#.
#...#
#...#
.....
= Y
#...#
#...#
.#.#.
..#..
..#..
..#..
..#..
.....
= Z
#####
....#
...#.
..#..
.#...
#....
#####
.....
= [
.###.
.#...
.#...
.#...
.#...
.#...
.###.
.....
= \
.....
#....
.#...
..#..
...#.
....#
.....
.....
= ]
.###.
...#.
...#.
...#.
...#.
...#.
.###.
.....
= ^
..#..
.#.#.
#...#
.....
.....
.....
.....
.....
= _
.....
.....
.....
.....
.....
.....
.....
#####
= `
.#...
..#..
.....
.....
.....
.....
.....
.....
= a
.....
.....
.###.
....#
.####
#...#
.####
.....
= b
#....
#....
#.##.
##..#
#...#
#...#
####.
.....
= c
.....
.....
.###.
#....
#....
#...#
.###.
.....
= d
....#
....#
.##.#
#..##
#...#
#...#
.####
.....
= e
.....
.....
.###.
#...#
#####
#....
.###.
.....
= f
..##.
.#..#
.#...
###..
.#...
.#...
.#...
.....
= g
.....
.....
.####
#...#
#...#
.####
....#
.###.
= h
#....
#....
#.##.
##..#
#...#
#...#
#...#
.....
= i
..#..
.....
.##..
..#..
..#..
..#..
.###.
.....
= j
...#.
.....
..##.
...#.
...#.
...#.
#..#.
.##..
= k
#....
#....
#..#.
#.#..
##...
#.#..
#..#.
.....
= l
.##..
..#..
..#..
..#..
..#..
..#..
.###.
.....
= m
.....
.....
##.#.
#.#.#
#.#.#
#...#
#...#
.....
= n
.....
.....
#.##.
##..#
#...#
#...#
#...#
.....
= o
.....
.....
.###.
#...#
#...#
#...#
.###.
.....
= p
.....
.....
####.
#...#
#...#
####.
#....
#....
= q
.....
.....
.####
#...#
#...#
.####
....#
....#
= r
.....
.....
#.##.
##..#
#....
#....
#....
.....
= s
.....
.....
.####
#....
.###.
....#
####.
.....
= t
.#...
.#...
###..
.#...
.#...
.#..#
..##.
.....
= u
.....
.....
#...#
#...#
#...#
#..##
.##.#
.....
= v
.....
.....
#...#
#...#
#...#
.#.#.
..#..
.....
= w
.....
.....
#...#
#...#
#.#.#
#.#.#
.#.#.
.....
= x
.....
.....
#...#
.#.#.
..#..
.#.#.
#...#
.....
= y
.....
.....
#...#
#...#
#...#
.####
....#
.###.
= z
.....
.....
#####
...#.
..#..
.#...
#####
.....
= {
...#.
..#..
..#..
.#...
..#..
..#..
...#.
.....
= |
..#..
..#..
..#..
..#..
..#..
..#..
..#..
.....
= }
.#...
..#..
..#..
...#.
..#..
..#..
.#...
.....
= ~
.....
.....
.#...
#.#.#
...#.
.....
.....
.....
)";

// The accented letters the French texts use, each a plain letter with an
// accent drawn on rows 0-1 (a cedilla on row 7). Capitals that carry an
// accent above are squashed to five rows to make room for it.
struct Accented {
    const char* Letter;  // UTF-8
    char Base;
    // Compared as text in Add_Accented, where a word other than acute, grave, circumflex or
    // cedilla is drawn as a diaeresis.
    const char* Accent;
};

// Each mark is the pair of rows that replaces rows 0 and 1 of the letter.
const char* const AcuteAccent[2] = {"...#.", "..#.."};
const char* const GraveAccent[2] = {".#...", "..#.."};
const char* const CircumflexAccent[2] = {"..#..", ".#.#."};
const char* const Diaeresis[2] = {".#.#.", "....."};

// Base must be a letter that has art of its own. A capital with an accent above also needs a shape
// in Short_Capital.
const Accented AccentedLetters[] = {
    {"\u00e9", 'e', "acute"},      {"\u00e8", 'e', "grave"},      {"\u00ea", 'e', "circumflex"},
    {"\u00e0", 'a', "grave"},      {"\u00e2", 'a', "circumflex"}, {"\u00e7", 'c', "cedilla"},
    {"\u00f4", 'o', "circumflex"}, {"\u00fb", 'u', "circumflex"}, {"\u00f9", 'u', "grave"},
    {"\u00ee", 'i', "circumflex"}, {"\u00ef", 'i', "diaeresis"},  {"\u00c9", 'E', "acute"},
    {"\u00c8", 'E', "grave"},      {"\u00ca", 'E', "circumflex"}, {"\u00c0", 'A', "grave"},
    {"\u00c2", 'A', "circumflex"}, {"\u00ce", 'I', "circumflex"}, {"\u00d4", 'O', "circumflex"},
    {"\u00c7", 'C', "cedilla"},    {"\u00eb", 'e', "diaeresis"},
};

// Five-row capitals under an accent.
const char* Short_Capital(char letter, int row)
{
    static const char* const A[5] = {".###.", "#...#", "#####", "#...#", "#...#"};
    static const char* const E[5] = {"#####", "#....", "####.", "#....", "#####"};
    static const char* const I[5] = {".###.", "..#..", "..#..", "..#..", ".###."};
    static const char* const O[5] = {".###.", "#...#", "#...#", "#...#", ".###."};
    switch (letter) {
        case 'A':
            return A[row];
        case 'E':
            return E[row];
        case 'I':
            return I[row];
        default:
            return O[row];
    }
}

using Art = std::vector<std::string>;  // 8 rows of 5 characters

// Sorts the art into slots numbered by character code; codes without art stay empty. Each block
// must have eight rows, because From_Art reads rows 0 to 7 without looking at the count.
bool Parse_Art(std::vector<Art>& glyphs)
{
    glyphs.assign(256, Art());
    std::istringstream lines(GlyphArt);
    std::string line;
    int character = -1;
    while (std::getline(lines, line)) {
        // The raw string starts with a line break, so the first line read is empty.
        if (line.empty()) continue;
        // A heading has three characters and a row of art five, so the two can't be confused, even
        // for the heading of '=' itself.
        if (line.size() == 3 && line[0] == '=' && line[1] == ' ') {
            character = uint8_t(line[2]);
            continue;
        }
        // Fails on a row that comes before the first heading or isn't exactly five columns wide.
        if (character < 0 || line.size() != 5) return false;
        glyphs[size_t(character)].push_back(line);
    }
    return true;
}

// Must run after Parse_Art, since each accented letter begins as a copy of its base glyph.
void Add_Accented(std::vector<Art>& glyphs)
{
    for (const Accented& letter : AccentedLetters) {
        const std::string code = platform::Utf8_To_Cp850(letter.Letter);
        // The fonts are indexed by code page 850, so a letter is placed only if it converts to a
        // single byte. The e with an acute accent, for example, lands in slot 130.
        if (code.size() != 1) continue;
        // A copy, so the marks drawn below leave the plain letter untouched.
        Art art = glyphs[uint8_t(letter.Base)];
        const std::string accent = letter.Accent;
        if (accent == "cedilla") {
            // The cedilla only fills row 7, blank in both c and C, so the capital keeps its full
            // height.
            art[7] = "..#..";
        } else {
            const char* const* mark = accent == "acute"        ? AcuteAccent
                                      : accent == "grave"      ? GraveAccent
                                      : accent == "circumflex" ? CircumflexAccent
                                                               : Diaeresis;
            if (letter.Base >= 'A' && letter.Base <= 'Z') {
                // The short capital takes rows 2 to 6. Without it the accent would overwrite the
                // top two rows of the letter.
                for (int row = 0; row < 5; ++row) art[size_t(row + 2)] = Short_Capital(letter.Base, row);
            }
            // Small letters are taken as they are: a, e, o and u are blank in these rows, and on i
            // the mark replaces the dot.
            art[0] = mark[0];
            art[1] = mark[1];
        }
        glyphs[uint8_t(code[0])] = art;
    }
    // The French quotation marks.
    const std::pair<const char*, Art> quotes[] = {
        {"\u00ab", {".....", ".....", "..#.#", ".#.#.", "#.#..", ".#.#.", "..#.#", "....."}},
        {"\u00bb", {".....", ".....", "#.#..", ".#.#.", "..#.#", ".#.#.", "#.#..", "....."}},
    };
    for (const auto& [letter, art] : quotes) {
        const std::string code = platform::Utf8_To_Cp850(letter);
        if (code.size() == 1) glyphs[uint8_t(code[0])] = art;
    }
}

// Turns art into pixels of 0 and 1, eight rows high. An empty slot becomes a blank 8-pixel cell in
// the fixed font and a glyph of no width in the proportional one.
FontGlyph From_Art(const Art& art, bool fixed)
{
    FontGlyph glyph;
    if (art.empty()) {
        glyph.Width = fixed ? 8 : 0;
        glyph.Pixels.assign(size_t(glyph.Width) * 8, 0);
        return glyph;
    }
    // Starts with an impossible range that the first inked pixel replaces. A proportional glyph
    // needs at least one such pixel, or its width would come out negative.
    int first = 5, last = -1;
    for (const std::string& row : art) {
        for (int column = 0; column < 5; ++column) {
            if (row[size_t(column)] == '#') {
                if (column < first) first = column;
                if (column > last) last = column;
            }
        }
    }
    // The fixed font sits one column in from the left of its 8-pixel cell;
    // the proportional one keeps the inked columns and one blank after them.
    const int left = fixed ? -1 : first;
    // The letter i is inked in columns 1 to 3 and becomes 3 - 1 + 2 = 4 wide; a full-width A
    // becomes 6.
    glyph.Width = fixed ? 8 : last - first + 2;
    glyph.Pixels.assign(size_t(glyph.Width) * 8, 0);
    for (int row = 0; row < 8; ++row) {
        for (int x = 0; x < glyph.Width; ++x) {
            const int column = left + x;
            // The bounds test comes first because column runs outside the art: it is -1 at the
            // left of a fixed cell and 5 in the blank after a wide letter.
            if (column >= 0 && column < 5 && art[size_t(row)][size_t(column)] == '#') {
                glyph.Pixels[size_t(row * glyph.Width + x)] = 1;
            }
        }
    }
    return glyph;
}

std::vector<FontGlyph> Builtin_Font(bool fixed)
{
    std::vector<Art> art;
    Parse_Art(art);
    Add_Accented(art);
    std::vector<FontGlyph> glyphs(256);
    for (int c = 0; c < 256; ++c) glyphs[size_t(c)] = From_Art(art[size_t(c)], fixed);
    // The art has no block for the space, so it would have no width here. The fixed font already
    // gives it a blank cell.
    if (!fixed) {
        glyphs[' '].Width = 3;
        glyphs[' '].Pixels.assign(3 * 8, 0);
    }
    return glyphs;
}

// Stores the low byte first and drops anything above 16 bits, so callers must keep the value
// within 65535. The file must already reach past at + 1.
void Put16(std::vector<uint8_t>& file, size_t at, size_t value)
{
    file[at] = uint8_t(value);
    file[at + 1] = uint8_t(value >> 8);
}

}  // namespace

std::vector<FontGlyph> Proportional_Font_Glyphs()
{
    return Builtin_Font(false);
}

std::vector<FontGlyph> Fixed_Font_Glyphs()
{
    return Builtin_Font(true);
}

// Each glyph needs width x height pixels. Codes beyond the end of glyphs keep zero offset, width
// and row counts. On failure the file may be partly filled, so use it only when the result is
// true.
bool Make_Font(int32_t height, const std::vector<FontGlyph>& glyphs, std::vector<uint8_t>& file, std::string& error)
{
    file.clear();
    if (height < 1 || height > 255 || glyphs.size() > 256) {
        error = "a font has 1 to 255 rows and at most 256 characters";
        return false;
    }
    // The tables follow one another: information at 14, offsets at 20, widths at 532, row counts
    // at 788 and pixels from 1300. The offsets and row counts take two bytes for each of 256
    // characters, the widths one.
    enum : size_t { INFO = 14, OFFSETS = INFO + 6, WIDTHS = OFFSETS + 512, ROWS = WIDTHS + 256, GLYPHS = ROWS + 512 };
    file.assign(GLYPHS, 0);
    int widest = 0;
    for (size_t c = 0; c < glyphs.size(); ++c) {
        const FontGlyph& glyph = glyphs[c];
        // The sign is tested first, because a negative width turned into size_t would be a huge
        // number.
        if (glyph.Width < 0 || glyph.Width > 255 || glyph.Pixels.size() != size_t(glyph.Width) * size_t(height)) {
            error = "character " + std::to_string(c) + ": want width x height pixels, width 0 to 255";
            return false;
        }
        if (glyph.Width > widest) widest = glyph.Width;
        // Blank rows above and below are stored as counts only.
        int above = 0, stored = 0;
        for (int row = 0; row < height; ++row) {
            bool inked = false;
            for (int x = 0; x < glyph.Width; ++x) inked |= glyph.Pixels[size_t(row * glyph.Width + x)] != 0;
            if (inked) {
                // Set at the first inked row only. The count then stretches to the last one, so
                // blank rows in between are stored: '=' has ink on rows 2 and 4, giving 2 rows
                // above and 3 stored.
                if (stored == 0) above = row;
                stored = row - above + 1;
            }
        }
        // Taken before the pixels are appended, so it is where this glyph starts. The size check
        // at the end of the previous round guarantees that it fits.
        Put16(file, OFFSETS + 2 * c, file.size());
        file[WIDTHS + c] = uint8_t(glyph.Width);
        file[ROWS + 2 * c] = uint8_t(stored ? above : 0);
        file[ROWS + 2 * c + 1] = uint8_t(stored);
        for (int row = above; row < above + stored; ++row) {
            for (int x = 0; x < glyph.Width; x += 2) {
                // Two pixels share a byte, the left one in the low half, which limits colours to 0
                // to 15. The top row of A, pixels 0 1 1 1 0 0, becomes 10 11 00 in hexadecimal. An
                // odd width leaves the last high half at 0.
                const uint8_t low = glyph.Pixels[size_t(row * glyph.Width + x)] & 0x0F;
                const uint8_t high = x + 1 < glyph.Width ? glyph.Pixels[size_t(row * glyph.Width + x + 1)] & 0x0F : 0;
                file.push_back(uint8_t(low | high << 4));
            }
        }
        if (file.size() > 0xFFFF) {
            error = "the glyphs pass the 16-bit offsets of the font";
            return false;
        }
    }
    // The header is filled last because it holds the final file size. The header bytes not set
    // here stay 0.
    Put16(file, 0, file.size());
    Put16(file, 4, INFO);
    Put16(file, 6, OFFSETS);
    Put16(file, 8, WIDTHS);
    Put16(file, 12, ROWS);
    file[INFO + 4] = uint8_t(height);
    file[INFO + 5] = uint8_t(widest);
    return true;
}

// Numbers outside 1 to 9 give null, so a caller must stay in that range or test the result before
// comparing strings.
const char* Game_Font_Name(int32_t number)
{
    static const char* const Names[10] = {nullptr,       "6POINT.FNT", "8point.fnt", "3point.fnt",  "LED.FNT",
                                          "VCR.FNT",     "GRAD6FNT.FNT", "8FAT.FNT", "12GREEN.FNT", "12GRNGRD.FNT"};
    return number >= 1 && number <= 9 ? Names[number] : nullptr;
}

// Rows are rescaled to the font's height, while columns keep their width. A number outside 1 to 9
// returns false and leaves height and glyphs untouched.
bool Game_Font_Glyphs(int32_t number, int32_t& height, std::vector<FontGlyph>& glyphs)
{
    static const int32_t Heights[10] = {0, 6, 8, 4, 8, 12, 8, 8, 12, 12};
    if (number < 1 || number > 9) return false;
    height = Heights[number];
    const bool bold = number == 7;
    const bool gradient = number == 6 || number == 8 || number == 9;
    const bool multicolour = number == 5;
    const std::vector<FontGlyph> source = Proportional_Font_Glyphs();
    glyphs.assign(256, FontGlyph());
    for (size_t c = 0; c < source.size(); ++c) {
        const FontGlyph& from = source[c];
        FontGlyph& glyph = glyphs[c];
        // Bold smears each pixel one column to the right, into the blank column, so one more is
        // added to keep letters apart. Characters without width stay that way.
        glyph.Width = from.Width + (bold && from.Width ? 1 : 0);
        glyph.Pixels.assign(size_t(glyph.Width) * size_t(height), 0);
        auto ink = [&](int x, int row) {
            if (x < 0 || x >= from.Width) return false;
            // The first and last rows of the art always show, so "_" survives in small fonts.
            return from.Pixels[size_t((row * 7 / (height - 1)) * from.Width + x)] != 0;
        };
        for (int row = 0; row < height; ++row) {
            for (int x = 0; x < glyph.Width; ++x) {
                uint8_t value = 0;
                if (ink(x, row) || (bold && ink(x - 1, row))) {
                    // A gradient runs from 4 in the top row to 15 in the bottom one, the
                    // multicolour font from 9 to 15, and plain fonts use 1.
                    value = gradient ? uint8_t(4 + row * 11 / (height - 1)) : multicolour ? uint8_t(9 + row * 6 / (height - 1)) : 1;
                    // The screens that type in this font colour only values 1-6 and the tab
                    // captions' scheme only 1-5, so its gradient keeps to 1, 4 and 5.
                    if (number == 9) value = row < height / 3 ? 1 : row < 2 * height / 3 ? 4 : 5;
                } else if ((gradient || multicolour) && ink(x - 1, row)) {
                    value = gradient ? 2 : 3;
                } else if (gradient && row > 0 && ink(x, row - 1)) {
                    value = 3;
                }
                glyph.Pixels[size_t(row * glyph.Width + x)] = value;
            }
        }
    }
    return true;
}

int Font_Command(int argc, char** argv)
{
    int32_t game_font = 0;
    // The argument count is part of the loop condition so that argv[0] isn't read when it is
    // absent. Names must match exactly, including case.
    for (int32_t number = 1; argc == 2 && number <= 9; ++number) {
        if (std::strcmp(argv[0], Game_Font_Name(number)) == 0) game_font = number;
    }
    if (argc != 2 ||
        (!game_font && std::strcmp(argv[0], "proportional") != 0 && std::strcmp(argv[0], "fixed") != 0)) {
        std::fprintf(stderr, "usage: kvdata font proportional|fixed|GAME-FONT-NAME OUT\n");
        return 2;
    }
    const bool fixed = std::strcmp(argv[0], "fixed") == 0;
    int32_t height = 8;
    std::vector<FontGlyph> glyphs = fixed ? Fixed_Font_Glyphs() : Proportional_Font_Glyphs();
    // Replaces both the glyphs and the height of 8 that belongs to the two built-in fonts.
    if (game_font) Game_Font_Glyphs(game_font, height, glyphs);
    std::vector<uint8_t> file;
    std::string error;
    if (!Make_Font(height, glyphs, file, error)) {
        std::fprintf(stderr, "kvdata: %s\n", error.c_str());
        return 1;
    }
    // This overload prints its own error, so only the exit status is left to set.
    return Write_Host_File(argv[1], file) ? 0 : 1;
}
