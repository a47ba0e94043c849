/*
 * Pins down the small helpers for numbers, strings, facings, colours and messages, mostly through
 * tables of inputs and expected results. The colour tests work on 768-byte palettes of 256 entries
 * with three 6-bit channels, and use a squared distance to judge the tables that are built from
 * them. The pair table is reached through globals, so its palette pointer is set before the build
 * and cleared afterwards.
 */
#include "library/misc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "library/globals.h"
#include "platform/msgbox.h"

namespace {

TEST(Misc, MinMaxAbs)
{
    EXPECT_EQ(Max(-3, 2), 2);
    EXPECT_EQ(Min(-3, 2), -3);
    EXPECT_EQ(Abs(-7), 7);
    EXPECT_EQ(Abs(7), 7);
    // The positive counterpart, 2147483648, does not fit in 32 signed bits, so the lowest value
    // comes back unchanged.
    EXPECT_EQ(Abs(INT32_MIN), INT32_MIN);
}

TEST(Misc, TrimBlanks)
{
    struct Case {
        const char* In;
        const char* Out;
    };
    // Blanks are spaces and tabs at either end; the one inside "a b" stays.
    const Case cases[] = {{"\t\t ", ""}, {" a b\t", "a b"}, {"", ""}, {"word", "word"}, {" \tx", "x"}, {"y \t", "y"}};
    for (const Case& c : cases) {
        char text[16];
        std::strcpy(text, c.In);
        Trim_Blanks(text);
        EXPECT_STREQ(text, c.Out) << '"' << c.In << '"';
    }
    Trim_Blanks(nullptr);
}

TEST(Misc, CopyBoundedCutsAndAlwaysEnds)
{
    struct Case {
        const char* In;
        size_t Size;
        const char* Out;
    } cases[] = {
        {"abc", 8, "abc"}, {"abcdef", 4, "abc"}, {"abc", 4, "abc"}, {"abc", 1, ""}, {nullptr, 8, ""},
    };
    for (const Case& c : cases) {
        char out[8];
        // Filled with x so that the closing zero has to come from the call. The size counts that
        // zero: abcdef into 4 leaves abc and the end mark.
        std::memset(out, 'x', sizeof out);
        Copy_Bounded(out, c.Size, c.In);
        EXPECT_STREQ(out, c.Out) << (c.In ? c.In : "null") << " in " << c.Size;
    }
    // No room at all leaves the buffer alone.
    char none[1] = {'x'};
    Copy_Bounded(none, 0, "abc");
    EXPECT_EQ(none[0], 'x');
}

TEST(Misc, CompareNoCase)
{
    EXPECT_EQ(Compare_No_Case("Area Guard", "area guard"), 0);
    EXPECT_LT(Compare_No_Case("abc", "ABD"), 0);
    EXPECT_GT(Compare_No_Case("b", "A"), 0);
    EXPECT_LT(Compare_No_Case("ab", "abc"), 0);
    // [ and { lie 0x20 apart, just as A and a do, so folding by that bit alone would make them
    // equal.
    EXPECT_NE(Compare_No_Case("a[", "A{"), 0);  // only letters fold
    // With a limit of 4 the comparison ends before x and y; a limit beyond the text, as in the
    // last line, stops at its end.
    EXPECT_EQ(Compare_No_Case("HTNKx", "htnky", 4), 0);
    EXPECT_NE(Compare_No_Case("HTNKx", "htnky", 5), 0);
    EXPECT_EQ(Compare_No_Case("a", "A", 10), 0);
}

TEST(Misc, Power2Mask)
{
    // The mask is the smallest run of low one bits that covers the value, with 1 as the least: 4
    // needs three bits and gives 7, and 0 gives 1.
    const uint32_t cases[][2] = {{0, 1},
                                 {1, 1},
                                 {2, 3},
                                 {3, 3},
                                 {4, 7},
                                 {255, 255},
                                 {256, 511},
                                 {0x80000000u, 0xFFFFFFFFu},
                                 {0xFFFFFFFFu, 0xFFFFFFFFu}};
    for (const auto& c : cases) EXPECT_EQ(Power2_Mask(c[0]), c[1]) << c[0];
}

TEST(Misc, RoundedDivide)
{
    // Halves round up, so 5 / 2 gives 3, and a zero divisor gives 0. With 0xFFFFFFFF by itself,
    // adding half the divisor first would overflow 32 bits; 0x7FFFFFFF is just under half of it
    // and gives 0.
    const uint32_t cases[][3] = {{5, 2, 3},
                                 {4, 3, 1},
                                 {5, 3, 2},
                                 {7, 0, 0},
                                 {0, 5, 0},
                                 {6, 4, 2},
                                 {0xFFFFFFFFu, 0xFFFFFFFFu, 1},
                                 {0x7FFFFFFFu, 0xFFFFFFFFu, 0}};
    for (const auto& c : cases) EXPECT_EQ(Rounded_Divide(c[0], c[1]), c[2]) << c[0] << " / " << c[1];
}

TEST(Misc, FacingBetweenPoints)
{
    struct Case {
        int32_t X, Y;
        uint8_t Facing;
    };
    // Facings run clockwise from 0 at the top, with y growing downward and 256 steps to the
    // circle. The scale is not exact: straight right is 63, not 64, and two equal points give 255.
    const Case cases[] = {{0, -10, 0},  {10, -10, 32},  {10, -5, 47},  {10, 0, 63},     {10, 10, 95},
                          {0, 10, 127}, {-10, 10, 160}, {-10, 0, 192}, {-10, -10, 223}, {0, 0, 255}};
    for (const Case& c : cases) EXPECT_EQ(Facing_Between_Points(0, 0, c.X, c.Y), c.Facing) << c.X << "," << c.Y;
    // Only the difference counts, and long distances are scaled down first.
    EXPECT_EQ(Facing_Between_Points(100, 200, 110, 190), 32);
    EXPECT_EQ(Facing_Between_Points(0, 0, 4000, -4000), 32);
    EXPECT_EQ(Facing_Between_Points(0, 0, 4000, 0), 63);
}

TEST(Misc, Facing8BetweenPoints)
{
    struct Case {
        int32_t X, Y;
        uint8_t Facing;
    };
    // Results are multiples of 32. The shorter side must reach half the longer to make a diagonal:
    // 10,-5 gives 32 while 10,-4 falls to 64. Equal points give 32 here, not 255.
    const Case cases[] = {{10, -4, 64},  {10, -5, 32},    {0, 0, 32},     {0, -10, 0},  {10, 0, 64},  {0, 10, 128},
                          {-10, 0, 192}, {-10, -10, 224}, {-10, 10, 160}, {10, 10, 96}, {-3, -10, 0}, {-5, -10, 224}};
    for (const Case& c : cases) EXPECT_EQ(Facing8_Between_Points(0, 0, c.X, c.Y), c.Facing) << c.X << "," << c.Y;
}

TEST(Misc, HsvGivenValues)
{
    int h, s, v;
    // Channels run to 63 while hue, saturation and value run to 255. Pure red sits at hue 255
    // rather than 0, the value the last conversion turns back into red.
    RGB_To_HSV(63, 0, 0, h, s, v);
    EXPECT_EQ(h, 255);
    EXPECT_EQ(s, 255);
    EXPECT_EQ(v, 255);
    RGB_To_HSV(0, 0, 0, h, s, v);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(v, 0);
    int r, g, b;
    HSV_To_RGB(0, 0, 255, r, g, b);
    EXPECT_EQ(r, 63);
    EXPECT_EQ(g, 63);
    EXPECT_EQ(b, 63);
    HSV_To_RGB(255, 255, 255, r, g, b);
    EXPECT_EQ(r, 63);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 0);
}

// Every 6-bit colour comes back from hue, saturation and value within one step.
TEST(Misc, HsvRoundTrip)
{
    int worst = 0;
    int exact = 0;
    for (int red = 0; red < 64; ++red) {
        for (int green = 0; green < 64; ++green) {
            for (int blue = 0; blue < 64; ++blue) {
                int h, s, v, r, g, b;
                RGB_To_HSV(red, green, blue, h, s, v);
                ASSERT_TRUE(h >= 0 && h <= 255 && s >= 0 && s <= 255 && v >= 0 && v <= 255);
                HSV_To_RGB(h, s, v, r, g, b);
                int error = std::max({std::abs(r - red), std::abs(g - green), std::abs(b - blue)});
                worst = std::max(worst, error);
                exact += error == 0;
            }
        }
    }
    EXPECT_LE(worst, 1);
    // 64 cubed is 262144 colours, so more than 235929 of them have to come back exactly.
    EXPECT_GT(exact, 64 * 64 * 64 * 9 / 10);
    // Greys and the primaries are exact; a mixed hue such as yellow (42.5) is not.
    const int exact_colours[][3] = {{0, 0, 0}, {63, 63, 63}, {21, 21, 21}, {0, 63, 0}, {0, 0, 63}, {63, 0, 0}};
    for (const auto& c : exact_colours) {
        int h, s, v, r, g, b;
        RGB_To_HSV(c[0], c[1], c[2], h, s, v);
        HSV_To_RGB(h, s, v, r, g, b);
        EXPECT_EQ(r, c[0]);
        EXPECT_EQ(g, c[1]);
        EXPECT_EQ(b, c[2]);
    }
}

std::vector<uint8_t> Ramp_Palette()
{
    std::vector<uint8_t> palette(768);
    for (int i = 0; i < 256; ++i) {
        // The multipliers are odd, so within 64 entries no channel value repeats; from entry 64 on
        // the colours start over.
        palette[i * 3 + 0] = uint8_t((i * 7) & 63);
        palette[i * 3 + 1] = uint8_t((i * 13) & 63);
        palette[i * 3 + 2] = uint8_t((i * 29) & 63);
    }
    return palette;
}

// Sum of squared channel differences. No root is taken, since callers compare distances or test
// for zero.
int Distance(const std::vector<uint8_t>& palette, int index, const int (&colour)[3])
{
    int d = 0;
    for (int c = 0; c < 3; ++c) d += (palette[index * 3 + c] - colour[c]) * (palette[index * 3 + c] - colour[c]);
    return d;
}

TEST(Misc, FadeRemapTableLeavesTheFixedColours)
{
    std::vector<uint8_t> palette = Ramp_Palette();
    uint8_t table[256];
    // A marker outside the fixed entries' values, so that 0 and 240 to 255 must have been written.
    std::memset(table, 0xAA, sizeof(table));
    EXPECT_EQ(Make_Fade_Remap_Table(palette.data(), table, 12, 0), table);
    EXPECT_EQ(table[0], 0);
    for (int i = 240; i < 256; ++i) EXPECT_EQ(table[i], i);
    // Unfaded, every colour 1 - 239 is its own nearest unless an identical one comes first.
    for (int i = 1; i < 240; ++i) {
        int own[3] = {palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]};
        EXPECT_EQ(Distance(palette, table[i], own), 0) << i;
        EXPECT_TRUE(table[i] >= 1 && table[i] < 240) << i;
    }
    EXPECT_EQ(Make_Fade_Remap_Table(nullptr, table, 12, 100), table);
    EXPECT_EQ(Make_Fade_Remap_Table(palette.data(), nullptr, 12, 100), nullptr);
}

TEST(Misc, FadeRemapTableMovesTowardTheColour)
{
    std::vector<uint8_t> palette(768, 0);
    // 1 black, 2 white, 3 mid grey, 4 a grey a quarter of the way up; 240 up white.
    const uint8_t greys[5] = {0, 0, 63, 32, 16};
    for (int i = 1; i < 5; ++i) palette[i * 3] = palette[i * 3 + 1] = palette[i * 3 + 2] = greys[i];
    for (int i = 5; i < 240; ++i) palette[i * 3] = 63;  // reds, far from any grey
    for (int i = 240; i < 256; ++i) palette[i * 3] = palette[i * 3 + 1] = palette[i * 3 + 2] = 63;
    uint8_t table[256];
    // Halfway from black toward white is the mid grey; all the way is white.
    Make_Fade_Remap_Table(palette.data(), table, 2, 128);
    // The fraction 128 is halved to 64: floor(-63 x 64 / 128) = -32, and taking that from 0 gives
    // 32, the grey of entry 3.
    EXPECT_EQ(table[1], 3);
    Make_Fade_Remap_Table(palette.data(), table, 2, 300);  // counts as 255: floor(-63 x 127 / 128) reaches white
    EXPECT_EQ(table[1], 2);
    Make_Fade_Remap_Table(palette.data(), table, 2, 64);  // a quarter: floor(-63 x 32 / 128) = -16
    EXPECT_EQ(table[1], 4);
    // Toward black the white comes down by floor moves as well: 63 - floor(63 x 64 / 128) = 32.
    Make_Fade_Remap_Table(palette.data(), table, 1, 128);
    EXPECT_EQ(table[2], 3);
}

TEST(Misc, ColorPairTable)
{
    std::vector<uint8_t> palette = Ramp_Palette();
    ColorPairPalette = palette.data();
    Build_Color_Pair_Table();
    // The ramp repeats every 64 entries: the first of equal colours wins.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(ColorPairTable[257 * i], i % 64) << i;
    // The steps sample 16 by 20 pairs. Each entry must equal its mirrored one and lie as near to
    // the channel means, halves dropped, as the best of all 256 colours.
    for (int i = 0; i < 256; i += 17) {
        for (int j = 0; j < 256; j += 13) {
            int mean[3];
            for (int c = 0; c < 3; ++c) mean[c] = (palette[i * 3 + c] + palette[j * 3 + c]) >> 1;
            uint8_t entry = ColorPairTable[256 * i + j];
            EXPECT_EQ(entry, ColorPairTable[256 * j + i]);
            int found = Distance(palette, entry, mean);
            for (int k = 0; k < 256; ++k) {
                int d = Distance(palette, k, mean);
                ASSERT_GE(d, found);
                // Ties go to the higher index unless an exact match came first.
                if (d == found && found != 0) {
                    ASSERT_LE(k, entry);
                }
            }
        }
    }
    ColorPairPalette = nullptr;
}

TEST(Misc, InfoMessageIsTitledHexfall)
{
    // Recorded messages are kept until cleared, so the list is emptied before the count of one is
    // checked.
    platform::Clear_Headless_Messages();
    Show_Info_Message("Lancez d'abord le programme de configuration SETUP.\n");
    ASSERT_EQ(platform::Headless_Messages().size(), 1u);
    const platform::ShownMessage& shown = platform::Headless_Messages()[0];
    EXPECT_EQ(shown.Caption, "Hexfall");
    EXPECT_EQ(shown.Text, "Lancez d'abord le programme de configuration SETUP.\n");
    EXPECT_EQ(shown.Icon, platform::MessageIcon::Information);
    platform::Clear_Headless_Messages();
}

}  // namespace
