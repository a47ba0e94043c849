#include "library/video/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "library/endian.h"
#include "library/memory.h"
#include "library/video/drawbuff.h"
#include "platform/codepage.h"
#include "tests/support/tempdir.h"
#include "tools/font_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Font_File(const std::vector<FontGlyph>& glyphs, int32_t height = 8)
{
    Bytes file;
    std::string error;
    EXPECT_TRUE(Make_Font(height, glyphs, file, error)) << error;
    return file;
}

// A page of memory with a picture on it, and the font made current.
class Text : public testing::Test {
protected:
    void SetUp() override
    {
        Fixed = Font_File(Fixed_Font_Glyphs());
        Proportional = Font_File(Proportional_Font_Glyphs());
        ASSERT_TRUE(Check_Font(Fixed.data(), int32_t(Fixed.size())));
        ASSERT_TRUE(Check_Font(Proportional.data(), int32_t(Proportional.size())));
        Set_Current_Font(Fixed.data());
        FontXSpacing = FontYSpacing = 0;
        for (int i = 0; i < 256; ++i) ColorXlat[i] = 0;
    }
    void TearDown() override { FontPtr = nullptr; }

    void Page(int32_t width, int32_t height)
    {
        Pixels.assign(size_t(width) * height, 0x55);
        Buffer.Init(width, height, Pixels.data(), int32_t(Pixels.size()), 0);
    }
    uint8_t At(int32_t x, int32_t y) const { return Pixels[size_t(y) * size_t(Buffer.Width) + size_t(x)]; }

    // Whether the fixed font inks (x, y) of its cell for the character.
    static bool Inked(uint8_t character, int32_t x, int32_t y)
    {
        static const std::vector<FontGlyph> glyphs = Fixed_Font_Glyphs();
        const FontGlyph& glyph = glyphs[character];
        return glyph.Pixels[size_t(y * glyph.Width + x)] != 0;
    }

    Bytes Fixed, Proportional, Pixels;
    DrawBuffer Buffer;
};

TEST_F(Text, OurFontsHoldTheAccentedLettersOfTheTexts)
{
    const std::string letters = platform::Utf8_To_Cp850("éèêàâçôûùîïÉÀÂÇÈÊÎÔ");
    ASSERT_EQ(letters.size(), 19u);
    for (const Bytes* font : {&Fixed, &Proportional}) {
        Set_Current_Font(font->data());
        EXPECT_EQ(FontHeight, 8);
        for (char letter : letters) {
            const uint8_t c = uint8_t(letter);
            EXPECT_GT(FontWidthTable[c], 0) << int(c);
            EXPECT_GT(FontPtr[Get_LE16(FontPtr + 12) + 2 * c + 1], 0) << int(c);
        }
        // Each accented letter differs from its plain letter.
        const uint8_t e_acute = uint8_t(letters[0]);
        EXPECT_NE(Get_LE16(FontPtr + Get_LE16(FontPtr + 6) + 2 * e_acute),
                  Get_LE16(FontPtr + Get_LE16(FontPtr + 6) + 2 * 'e'));
    }
    Set_Current_Font(Proportional.data());
    EXPECT_LT(Glyph_Width('i'), Glyph_Width('m'));
    Set_Current_Font(Fixed.data());
    EXPECT_EQ(Glyph_Width('i'), 8);
    EXPECT_EQ(FontWidth, 8);
}

TEST_F(Text, DamagedFontsAreRefused)
{
    EXPECT_FALSE(Check_Font(Fixed.data(), int32_t(Fixed.size()) - 1));  // the last glyph cut short
    EXPECT_FALSE(Check_Font(Fixed.data(), 13));
    EXPECT_FALSE(Check_Font(nullptr, 100));
    for (size_t table : {4u, 6u, 8u, 12u}) {
        Bytes bad = Fixed;
        Put_LE16(bad.data() + table, uint16_t(bad.size() - 4));
        EXPECT_FALSE(Check_Font(bad.data(), int32_t(bad.size()))) << table;
    }
    Bytes bad = Fixed;
    Put_LE16(bad.data() + Get_LE16(bad.data() + 6) + 2 * 'A', uint16_t(bad.size() - 2));
    EXPECT_FALSE(Check_Font(bad.data(), int32_t(bad.size())));

    testsupport::TempDir dir;
    dir.Write("GOOD.FNT", Fixed);
    dir.Write("BAD.FNT", Bytes(Fixed.begin(), Fixed.end() - 1));
    void* good = Load_Font(dir.Path("GOOD.FNT").c_str());
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(std::memcmp(good, Fixed.data(), Fixed.size()), 0);
    Free_Block(good);
    EXPECT_EQ(Load_Font(dir.Path("BAD.FNT").c_str()), nullptr);
    EXPECT_EQ(Load_Font(dir.Path("NONE.FNT").c_str()), nullptr);
}

TEST_F(Text, WidthsCountTheSpacingAndTakeTheWidestLine)
{
    Set_Current_Font(Proportional.data());
    FontXSpacing = 1;
    const int32_t a = FontWidthTable[uint8_t('a')] + 1, b = FontWidthTable[uint8_t('m')] + 1, c = FontWidthTable[uint8_t('W')] + 1;
    EXPECT_EQ(Glyph_Width('a'), a);
    EXPECT_EQ(Glyph_Width('a' + 256), a);  // only the low 8 bits count
    EXPECT_EQ(Text_Width("am\rW"), std::max(a + b, c));
    EXPECT_EQ(Text_Width("W\ram"), std::max(a + b, c));
    EXPECT_EQ(Text_Width(""), 0);
    EXPECT_EQ(Text_Width(nullptr), 0);
}

TEST_F(Text, TransparentAndFilledBackgrounds)
{
    Page(24, 8);
    FontXSpacing = 2;
    ASSERT_NE(Draw_Text_In_Buffer(Buffer, "AB", 0, 0, 7, 0), nullptr);
    for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(At(x, y), Inked('A', x, y) ? 7 : 0x55) << x << "," << y;
        for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(At(10 + x, y), Inked('B', x, y) ? 7 : 0x55);
    }

    Page(24, 8);
    uint8_t* next = Draw_Text_In_Buffer(Buffer, "AB", 0, 0, 7, 3);
    EXPECT_EQ(next, Pixels.data() + 20);
    for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(At(x, y), Inked('A', x, y) ? 7 : 3);
        // The spacing after a character is left as it was.
        EXPECT_EQ(At(8, y), 0x55);
        EXPECT_EQ(At(9, y), 0x55);
    }
}

TEST_F(Text, WrapsAtTheRightEdgeAndStopsAtTheBottom)
{
    // Three cells fit a line; the fourth character starts the next line at the margin.
    Page(28, 17);
    ASSERT_NE(Draw_Text_In_Buffer(Buffer, "ABCD", 2, 0, 9, 0), nullptr);
    for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 0; x < 8; ++x) {
            EXPECT_EQ(At(18 + x, y), Inked('C', x, y) ? 9 : 0x55);
            EXPECT_EQ(At(2 + x, 8 + y), Inked('D', x, y) ? 9 : 0x55);
        }
    }
    // "\n" goes on at x = 0, "\r" at the margin.
    Page(28, 24);
    ASSERT_NE(Draw_Text_In_Buffer(Buffer, "A\nB\rC", 4, 0, 9, 0), nullptr);
    for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 0; x < 8; ++x) {
            EXPECT_EQ(At(x, 8 + y), Inked('B', x, y) ? 9 : 0x55);
            EXPECT_EQ(At(4 + x, 16 + y), Inked('C', x, y) ? 9 : 0x55);
        }
    }
    // A line spacing counts between lines; a third line does not fit 20 rows.
    Page(28, 20);
    FontYSpacing = 2;
    EXPECT_EQ(Draw_Text_In_Buffer(Buffer, "AAAABBB", 0, 0, 9, 0), nullptr);
    EXPECT_EQ(At(1, 10 + 1), 9);  // 'A' at the start of the second line, row 1
    // Too low to start at all: nothing is drawn.
    Page(28, 20);
    EXPECT_EQ(Draw_Text_In_Buffer(Buffer, "A", 0, 13, 9, 3), nullptr);
    EXPECT_EQ(std::count(Pixels.begin(), Pixels.end(), 0x55), long(Pixels.size()));
    FontPtr = nullptr;
    EXPECT_EQ(Draw_Text_In_Buffer(Buffer, "A", 0, 0, 9, 3), nullptr);
}

TEST_F(Text, GlyphsAreClippedAtEveryEdge)
{
    // A view of 8 x 8 in the middle of a 24 x 24 page: nothing outside it changes.
    Page(24, 24);
    ViewPort view(&Buffer, 8, 8, 8, 8);
    ASSERT_NE(Draw_Text_In_Buffer(view, "A", -3, -2, 7, 3), nullptr);
    for (int32_t y = 0; y < 24; ++y) {
        for (int32_t x = 0; x < 24; ++x) {
            const bool inside = x >= 8 && x < 16 && y >= 8 && y < 16;
            if (!inside) {
                EXPECT_EQ(At(x, y), 0x55) << x << "," << y;
                continue;
            }
            const int32_t gx = x - 8 + 3, gy = y - 8 + 2;
            const uint8_t want = gx < 8 && gy < 8 ? (Inked('A', gx, gy) ? 7 : 3) : 0x55;
            EXPECT_EQ(At(x, y), want) << x << "," << y;
        }
    }
    // A glyph wider than the view is cut at its right edge.
    Page(24, 24);
    ViewPort narrow(&Buffer, 8, 0, 5, 24);
    ASSERT_NE(Draw_Text_In_Buffer(narrow, "M", 0, 0, 7, 3), nullptr);
    for (int32_t y = 0; y < 24; ++y) {
        for (int32_t x = 13; x < 24; ++x) EXPECT_EQ(At(x, y), 0x55);
        for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(At(x, y), 0x55);
    }
}

TEST_F(Text, ColourTableAndOddWidths)
{
    // One glyph five pixels wide using nibbles 1 to 5.
    std::vector<FontGlyph> glyphs(256);
    glyphs['x'].Width = 5;
    glyphs['x'].Pixels = {1, 2, 3, 4, 5, 5, 4, 3, 2, 1};
    Bytes font = Font_File(glyphs, 2);
    ASSERT_TRUE(Check_Font(font.data(), int32_t(font.size())));
    const size_t glyph = Get_LE16(font.data() + Get_LE16(font.data() + 6) + 2 * 'x');
    ASSERT_EQ(font.size() - glyph, 6u);  // three bytes a row
    // A stray high nibble after the fifth pixel is not drawn.
    font[glyph + 2] |= 0xF0;
    font[glyph + 5] |= 0xF0;
    Set_Current_Font(font.data());

    const uint8_t colours[16] = {0, 0, 22, 33, 44, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 99};
    Set_Font_Colors(colours, 3, 1);  // last before first: nothing
    EXPECT_EQ(ColorXlat[2], 0);
    Set_Font_Colors(colours, 18, 19);  // taken modulo 16: entries 2 and 3
    EXPECT_EQ(ColorXlat[2], 22);
    EXPECT_EQ(ColorXlat[0x20], 22);
    EXPECT_EQ(ColorXlat[3], 33);
    EXPECT_EQ(ColorXlat[0x30], 33);
    EXPECT_EQ(ColorXlat[4], 0);
    Set_Font_Colors(colours, 4, 4);
    Set_Font_Colors(colours, 15, 15);
    EXPECT_EQ(Get_Font_Color_Table(), ColorXlat);

    Page(8, 2);
    ASSERT_NE(Draw_Text_In_Buffer(Buffer, "x", 0, 0, 11, 0), nullptr);
    // Nibble 5 has colour 0 and is left as it was; so is the column after the glyph.
    const uint8_t want[2][6] = {{11, 22, 33, 44, 0x55, 0x55}, {0x55, 44, 33, 22, 11, 0x55}};
    for (int32_t y = 0; y < 2; ++y) {
        for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(At(x, y), want[y][x]) << x << "," << y;
    }
}

TEST_F(Text, AGlyphTallerThanTheCellIsCut)
{
    std::vector<FontGlyph> glyphs(256);
    glyphs['|'].Width = 2;
    glyphs['|'].Pixels.assign(2 * 6, 1);
    Bytes font = Font_File(glyphs, 6);
    // The cell says four rows; the glyph keeps its six, starting one row down.
    font[Get_LE16(font.data() + 4) + 4] = 4;
    font[Get_LE16(font.data() + 12) + 2 * '|'] = 1;
    ASSERT_TRUE(Check_Font(font.data(), int32_t(font.size())));
    Set_Current_Font(font.data());
    Page(4, 8);
    ASSERT_NE(Draw_Text_In_Buffer(Buffer, "|", 0, 0, 7, 3), nullptr);
    for (int32_t y = 0; y < 8; ++y) {
        const uint8_t want = y == 0 ? 3 : (y < 4 ? 7 : 0x55);
        EXPECT_EQ(At(0, y), want) << y;
        EXPECT_EQ(At(1, y), want) << y;
    }
}

// The game's fonts: the proportional glyphs' widths (one more in the bold
// font), the rows each is known by, and for the gradient fonts body pixels
// 4-15 from top to bottom with outline pixels 2 on the right and 3 below.
TEST(GameFonts, WidthsRowsAndPixels)
{
    const std::vector<FontGlyph> plain = Proportional_Font_Glyphs();
    const int32_t rows[10] = {0, 6, 8, 4, 8, 12, 8, 8, 12, 12};
    for (int32_t number = 1; number <= 9; ++number) {
        int32_t height = 0;
        std::vector<FontGlyph> glyphs;
        ASSERT_TRUE(Game_Font_Glyphs(number, height, glyphs));
        EXPECT_EQ(height, rows[number]) << number;
        for (int c : {0x41, 0x69, 0x4D, 0x20, 0x5F, 0x82}) {
            EXPECT_EQ(glyphs[size_t(c)].Width, plain[size_t(c)].Width + (number == 7 && plain[size_t(c)].Width ? 1 : 0))
                << number << " " << c;
        }
        // The underscore keeps its row however few the font has.
        int32_t inked = 0;
        for (uint8_t pixel : glyphs['_'].Pixels) inked += pixel != 0;
        EXPECT_GT(inked, 0) << number;
        std::vector<uint8_t> file;
        std::string error;
        ASSERT_TRUE(Make_Font(height, glyphs, file, error)) << error;
        EXPECT_TRUE(Check_Font(file.data(), int32_t(file.size())));
    }
    int32_t height = 0;
    std::vector<FontGlyph> grad;
    Game_Font_Glyphs(6, height, grad);
    int32_t top = 16, bottom = 0;
    bool right = false, below = false;
    for (unsigned char c : std::string("Lg_")) {
        const FontGlyph& l = grad[c];
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < l.Width; ++x) {
                const uint8_t v = l.Pixels[size_t(y * l.Width + x)];
                if (v >= 4) {
                    top = std::min<int32_t>(top, v);
                    bottom = std::max<int32_t>(bottom, v);
                }
                right |= v == 2;
                below |= v == 3;
                EXPECT_NE(v, 1);
            }
        }
    }
    EXPECT_EQ(top, 4);
    EXPECT_EQ(bottom, 15);
    EXPECT_TRUE(right);
    EXPECT_TRUE(below);
    // The typed texts colour only values 1-6 of the 12-point gradient font and
    // the tab captions' scheme 1-5: every other value would vanish there.
    std::vector<FontGlyph> green;
    ASSERT_TRUE(Game_Font_Glyphs(9, height, green));
    std::set<uint8_t> values;
    for (unsigned char c : std::string("Ag_\x82")) {
        for (uint8_t v : green[c].Pixels) values.insert(v);
    }
    EXPECT_EQ(values, (std::set<uint8_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_FALSE(Game_Font_Glyphs(10, height, grad));
    EXPECT_EQ(Game_Font_Name(0), nullptr);
    EXPECT_STREQ(Game_Font_Name(9), "12GRNGRD.FNT");
}

}  // namespace
