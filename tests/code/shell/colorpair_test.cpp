#include "code/shell/colorpair.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "library/globals.h"
#include "library/mix.h"
#include "library/video/drawbuff.h"
#include "tests/support/tempdir.h"
#include "tools/mix_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Keeps the doubler's table, palette and flag as the test found them.
class ColourPairs : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.Entered());
        Kept.assign(ColorPairTable, ColorPairTable + COLOR_PAIR_TABLE_SIZE);
        KeptPalette = ColorPairPalette;
        KeptStale = ColorPairStale;
        // A grey ramp and a few pure colours.
        for (int i = 0; i < 256; ++i) {
            Palette[i * 3] = uint8_t(i % 64);
            Palette[i * 3 + 1] = uint8_t(i < 128 ? i % 64 : 0);
            Palette[i * 3 + 2] = uint8_t(i < 64 ? i : 63 - i % 64);
        }
    }
    void TearDown() override
    {
        std::memcpy(ColorPairTable, Kept.data(), Kept.size());
        ColorPairPalette = KeptPalette;
        ColorPairStale = KeptStale;
    }
    void Stale_Palette()
    {
        ColorPairPalette = Palette;
        ColorPairStale = 1;
    }
    static Bytes Table() { return Bytes(ColorPairTable, ColorPairTable + COLOR_PAIR_TABLE_SIZE); }
    Bytes File(const std::string& name) const
    {
        const std::string text = Dir.Read(name);
        return Bytes(text.begin(), text.end());
    }

    testsupport::WorkingDir Dir;
    uint8_t Palette[768];
    Bytes Kept;
    const uint8_t* KeptPalette = nullptr;
    int32_t KeptStale = 0;
};

TEST_F(ColourPairs, DoublingFollowsTheViewsRealStrideAndLeavesOddLinesAlone)
{
    // A view inside a wider page: a step of twice the view's width alone
    // would slant every line.
    DrawBuffer page(700, 420, nullptr, 0);
    std::memset(page.Offset, 0xEE, 700 * 420);
    ViewPort view(&page, 30, 10, 640, 400);
    DrawBuffer source(320, 200, nullptr, 0);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) source.Offset[y * 320 + x] = uint8_t(x * 7 + y * 3);
    }
    for (int i = 0; i < COLOR_PAIR_TABLE_SIZE; ++i) ColorPairTable[i] = uint8_t(i * 31 + (i >> 8));
    ColorPairStale = 0;

    Upscale_2X(source, view, nullptr);

    for (int y = 0; y < 420; ++y) {
        const uint8_t* line = page.Offset + y * 700;
        const int row = y - 10;
        for (int x = 0; x < 700; ++x) {
            const int column = x - 30;
            uint8_t want = 0xEE;
            if (row >= 0 && row < 400 && row % 2 == 0 && column >= 0 && column < 640) {
                const uint8_t* from = source.Offset + row / 2 * 320;
                const int sx = column / 2;
                want = column % 2 == 0 ? from[sx] : sx == 319 ? 0 : ColorPairTable[from[sx] + 256 * from[sx + 1]];
            }
            ASSERT_EQ(line[x], want) << "line " << y << " column " << x;
        }
    }

    // A picture the view cannot hold doubled draws nothing at all.
    ViewPort narrow(&page, 0, 0, 639, 400);
    std::memset(page.Offset, 0xEE, 700 * 420);
    Upscale_2X(source, narrow, nullptr);
    EXPECT_EQ(std::count(page.Offset, page.Offset + 700 * 420, 0xEE), 700 * 420);
}

TEST_F(ColourPairs, TableFilesAreWrittenOnceWholeAndBadOnesReplaced)
{
    DrawBuffer source(320, 200, nullptr, 0);
    std::memset(source.Offset, 1, 320 * 200);
    DrawBuffer screen(640, 400, nullptr, 0);

    Stale_Palette();
    Upscale_2X(source, screen, "SIDES.PAL");
    EXPECT_EQ(ColorPairStale, 0);
    const Bytes built = Table();
    EXPECT_EQ(File("SIDES.PAL"), built);
    EXPECT_FALSE(Dir.Exists("SIDES.PAL.NEW"));

    // The same palette under another name: a file of its own, the same bytes.
    Stale_Palette();
    Upscale_2X(source, screen, "MAP1.PAL");
    EXPECT_EQ(File("MAP1.PAL"), built);

    // A torn file is neither loaded nor kept.
    Dir.Write("SCORPAL1.PAL", Bytes(1000, 7));
    Stale_Palette();
    EXPECT_FALSE(Load_Color_Pair_Table("SCORPAL1.PAL"));
    EXPECT_EQ(ColorPairStale, 1);
    Upscale_2X(source, screen, "SCORPAL1.PAL");
    EXPECT_EQ(File("SCORPAL1.PAL"), built);

    // A whole file is read instead of building, and left as it is.
    Bytes mine(COLOR_PAIR_TABLE_SIZE);
    for (size_t i = 0; i < mine.size(); ++i) mine[i] = uint8_t(i >> 5);
    Dir.Write("MULTSCOR.PAL", mine);
    Stale_Palette();
    Upscale_2X(source, screen, "MULTSCOR.PAL");
    EXPECT_EQ(Table(), mine);
    EXPECT_EQ(ColorPairStale, 0);

    // With the flag clear nothing is loaded or built, but a missing file is
    // still left behind.
    std::memset(ColorPairTable, 9, COLOR_PAIR_TABLE_SIZE);
    Upscale_2X(source, screen, "SVUDPAL1.PAL");
    EXPECT_EQ(File("SVUDPAL1.PAL"), Bytes(COLOR_PAIR_TABLE_SIZE, 9));
}

TEST_F(ColourPairs, AnArchivedTableIsNeverWrittenOver)
{
    std::string error;
    ASSERT_TRUE(Write_Mix(Dir.Path("TABLES.MIX"), {{"SATSELIN.PAL", Bytes(500, 3)}}, error)) << error;
    MixArchive archive("TABLES.MIX");
    ASSERT_TRUE(archive.Is_Registered());
    DrawBuffer source(320, 200, nullptr, 0);
    DrawBuffer screen(640, 400, nullptr, 0);
    std::memset(source.Offset, 0, 320 * 200);
    Stale_Palette();
    Upscale_2X(source, screen, "SATSELIN.PAL");
    EXPECT_EQ(ColorPairStale, 0);  // built: the archived copy is not whole
    EXPECT_FALSE(Dir.Exists("SATSELIN.PAL"));
}

TEST(ScalePalette, BrightensEachComponentUpToTheMaximum)
{
    const struct {
        uint8_t in;
        uint8_t out;
    } cases[] = {{0, 0}, {10, 13}, {48, 62}, {49, 63}, {50, 63}, {63, 63}};
    for (const auto& c : cases) {
        uint8_t palette[768];
        std::memset(palette, c.in, sizeof palette);
        Scale_Palette(palette, 30, 30, 30, 63);
        EXPECT_EQ(std::count(palette, palette + 768, c.out), 768) << int(c.in);
    }
    // Each component by its own percentage.
    uint8_t palette[768] = {40, 40, 40};
    Scale_Palette(palette, 0, 50, 100, 255);
    EXPECT_EQ(palette[0], 40);
    EXPECT_EQ(palette[1], 60);
    EXPECT_EQ(palette[2], 80);
}

}  // namespace
