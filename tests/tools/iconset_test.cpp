/*
 * Checks icon drawing and loading against icon sets that the icon writer builds in memory or in
 * temporary files. A test turns tiles and a map into a record, paints a page in one marker colour,
 * draws, and compares pixels or counts those still in the marker colour. The fixture owns the
 * records, the page and the draw buffer; after each test it releases the records and looks for
 * handles left open in the shared file table. The file tests derive from it and send tiles through
 * the IFF form and the loader.
 */
#include "library/video/iconset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "library/endian.h"
#include "library/gamefile.h"
#include "library/video/drawbuff.h"
#include "tests/support/tempdir.h"
#include "tools/icon_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Tile n: every pixel different within the tile and never 0, except where asked.
IconTile Tile(int n, bool transparent = false)
{
    IconTile tile;
    tile.Pixels.resize(ICON_TILE_BYTES);
    // Values run from 1 to 200, so no pixel equals the page's fill of 0xEE (238). Tile 0 starts
    // with 1, tile 1 with 38 and tile 2 with 75, which tells them apart at their first pixel.
    for (int i = 0; i < ICON_TILE_BYTES; ++i) tile.Pixels[size_t(i)] = uint8_t(1 + (i + 37 * n) % 200);
    tile.Transparent = transparent;
    return tile;
}

class Icons : public testing::Test {
protected:
    void TearDown() override
    {
        // The records live in vectors whose memory the next test may get again.
        for (const Bytes* set : Sets) Release_Icon_Memory(set->data(), int64_t(set->size()));
        // The file table is shared by all tests. A handle left open fails this test and is then
        // closed, so that it does not fail the following ones as well.
        for (int32_t handle = 0; handle < FILE_TABLE_SIZE; ++handle) {
            EXPECT_FALSE(FileTable[handle].Is_Open());
            FileTable[handle].Close();
        }
    }
    // Builds a record and notes it for release in TearDown. The reference stays valid while Owned
    // keeps within the 16 places reserved in the constructor; growing past them would move the
    // vectors and leave the pointers in Sets dangling.
    Bytes& Set(const std::vector<IconTile>& tiles, const Bytes& map)
    {
        Owned.emplace_back();
        std::string error;
        EXPECT_TRUE(Make_Icon_Set(tiles, map, Owned.back(), error)) << error;
        Sets.push_back(&Owned.back());
        return Owned.back();
    }
    // Gives the test a fresh page. Init comes after the fill because assign may move the pixels,
    // and the buffer is handed their address.
    void Page(int32_t width, int32_t height)
    {
        Pixels.assign(size_t(width) * height, 0xEE);
        Buffer.Init(width, height, Pixels.data(), int32_t(Pixels.size()), 0);
    }
    // Rows lie back to back, so on a page 130 wide At(49, 39) reads byte 39 * 130 + 49 = 5119.
    uint8_t At(int32_t x, int32_t y) const { return Pixels[size_t(y) * size_t(Buffer.Width) + size_t(x)]; }
    // Exact only while nothing drawn has the colour 0xEE, which holds for tiles drawn without a
    // colour table.
    long Untouched() const { return std::count(Pixels.begin(), Pixels.end(), 0xEE); }

    Icons() { Owned.reserve(16); }  // the sets stay where they are

    std::vector<Bytes> Owned;
    std::vector<const Bytes*> Sets;
    Bytes Pixels;
    DrawBuffer Buffer;
};

TEST_F(Icons, ClippedToTheWindow)
{
    const IconTile tile = Tile(0);
    const Bytes& set = Set({tile}, {0});
    Page(130, 50);
    // A 100 x 30 window at (10, 5); the icon at (-4, 20) inside it.
    Draw_Icon(Buffer, set.data(), 0, -4, 20, nullptr, 10, 5, 100, 30);
    for (int32_t y = 0; y < 50; ++y) {
        for (int32_t x = 0; x < 130; ++x) {
            // The icon's corner falls on page x 10 - 4 = 6 and y 5 + 20 = 25. The window starts at
            // x 10, so columns 4 to 23 show at x 10 to 29; it ends before y 35, so only rows 0 to
            // 9 show.
            const int32_t column = x - 10 + 4, row = y - 25;
            const bool drawn = x >= 10 && column < 24 && row >= 0 && row < 10;
            EXPECT_EQ(At(x, y), drawn ? tile.Pixels[size_t(row * 24 + column)] : 0xEE) << x << "," << y;
        }
    }
    // Wholly outside the window, or a window reaching past the view: nothing outside the view.
    Page(130, 50);
    // Both positions miss by a single pixel: 100 is the first column right of the window, and at
    // -24 the icon's last column is at -1.
    Draw_Icon(Buffer, set.data(), 0, 100, 0, nullptr, 10, 5, 100, 30);
    Draw_Icon(Buffer, set.data(), 0, -24, 0, nullptr, 10, 5, 100, 30);
    EXPECT_EQ(Untouched(), long(Pixels.size()));
    ViewPort view(&Buffer, 20, 20, 30, 20);
    // The window's -5 plus 15 puts the icon at (10, 10) in the view, which is (30, 30) on the
    // page. The view ends before (50, 40), leaving 20 columns and 10 rows.
    Draw_Icon(view, set.data(), 0, 15, 15, nullptr, -5, -5, 1000, 1000);
    EXPECT_EQ(Untouched(), long(Pixels.size()) - 20 * 10);
    EXPECT_EQ(At(30, 30), tile.Pixels[0]);
    EXPECT_EQ(At(49, 39), tile.Pixels[size_t(9 * 24 + 19)]);
}

TEST_F(Icons, TheMapPicksTheIconAndMayHaveNone)
{
    const Bytes& set = Set({Tile(0), Tile(1)}, {1, ICON_NONE, 0});
    Select_Icon_Set(set.data());
    EXPECT_EQ(IconCount, 2);
    EXPECT_EQ(IconMapLength, 3);
    EXPECT_EQ(Icon_At_Position(0), 1);
    EXPECT_EQ(Icon_At_Position(3), -1);
    Page(24, 24);
    // Position 1 holds ICON_NONE, 3 is the first one past the map, and the rest lie outside it as
    // well.
    for (int32_t number : {1, 3, 255, -1, 1000}) Draw_Icon(Buffer, set.data(), number, 0, 0, nullptr, 0, 0, 24, 24);
    EXPECT_EQ(Untouched(), long(Pixels.size()));
    // Position 0 names icon 1, and the page is exactly one icon in size, so it can be compared as
    // a whole.
    Draw_Icon(Buffer, set.data(), 0, 0, 0, nullptr, 0, 0, 24, 24);
    EXPECT_EQ(Pixels, Tile(1).Pixels);
}

TEST_F(Icons, TransparencyAndColourTables)
{
    IconTile tile = Tile(0);
    tile.Pixels[0] = 0;
    tile.Pixels[1] = 7;
    // Same pixels in both icons, so a different result can only come from the transparent flag.
    IconTile clear = tile;
    clear.Transparent = true;
    const Bytes& set = Set({tile, clear}, {0, 1});

    Page(24, 24);
    Draw_Icon(Buffer, set.data(), 0, 0, 0, nullptr, 0, 0, 24, 24);
    EXPECT_EQ(At(0, 0), 0);  // opaque: colour 0 is copied
    Page(24, 24);
    Draw_Icon(Buffer, set.data(), 1, 0, 0, nullptr, 0, 0, 24, 24);
    EXPECT_EQ(At(0, 0), 0xEE);
    EXPECT_EQ(At(1, 0), 7);

    uint8_t table[256];
    for (int i = 0; i < 256; ++i) table[i] = uint8_t(i ^ 0x80);
    // With a table, the colour after mapping decides: pixel 0 goes from 0 to 0x80 and is drawn,
    // pixel 1 from 7 to 0 and is skipped, pixel 2 from 3 to 0x83.
    table[7] = 0;
    Page(24, 24);
    Draw_Icon(Buffer, set.data(), 0, 0, 0, table, 0, 0, 24, 24);
    EXPECT_EQ(At(0, 0), 0x80);
    EXPECT_EQ(At(1, 0), 0xEE);  // mapped to 0: not drawn, even in an opaque icon
    EXPECT_EQ(At(2, 0), tile.Pixels[2] ^ 0x80);
}

TEST_F(Icons, UnclippedDrawingStaysInsideTheView)
{
    const Bytes& set = Set({Tile(2)}, {0});
    Page(48, 24);
    // At x 24 the icon ends exactly at the page's edge, 48, and must appear whole.
    Draw_Icon_Unclipped(Buffer, set.data(), 0, 24, 0, nullptr);
    EXPECT_EQ(At(24, 0), Tile(2).Pixels[0]);
    EXPECT_EQ(Untouched(), 24 * 24);
    // One pixel too far on either side draws nothing at all instead of a part: at 25 the icon
    // would end at 49.
    for (int32_t x : {-1, 25}) Draw_Icon_Unclipped(Buffer, set.data(), 0, x, 0, nullptr);
    EXPECT_EQ(Untouched(), 24 * 24);
}

TEST_F(Icons, AccessorsAndDamagedHeaders)
{
    // Without a record the count is the default passed in, sizes are 0 and pointers are null.
    EXPECT_EQ(Get_Icon_Set_Count(nullptr, 5), 5);
    EXPECT_EQ(Get_Icon_Set_Size(nullptr), 0);
    EXPECT_EQ(Get_Icon_Width(nullptr), 0);
    EXPECT_EQ(Get_Icon_Height(nullptr), 0);
    EXPECT_EQ(Get_Icon_Set_Data(nullptr), nullptr);
    EXPECT_EQ(Get_Icon_Set_Trans(nullptr), nullptr);
    EXPECT_EQ(Get_Icon_Set_Map(nullptr), nullptr);
    Free_Icon_Set(nullptr);

    Bytes& set = Set({Tile(0), Tile(1), Tile(2)}, {0, 1, 2});
    EXPECT_EQ(Get_Icon_Set_Count(set.data(), 5), 3);
    EXPECT_EQ(Get_Icon_Width(set.data()), 24);
    EXPECT_EQ(Get_Icon_Set_Size(set.data()), int32_t(set.size()));
    // Behind the 32-byte header come the pixels, 24 * 24 = 576 bytes an icon, then one
    // transparency byte an icon, then the map. With three icons these parts begin at 32, 1760 and
    // 1763.
    EXPECT_EQ(Get_Icon_Set_Data(set.data()), set.data() + 32);
    EXPECT_EQ(Get_Icon_Set_Trans(set.data()), set.data() + 32 + 3 * 576);
    EXPECT_EQ(Get_Icon_Set_Map(set.data()), set.data() + 32 + 3 * 576 + 3);

    // A count the record cannot hold is cut to what it holds.
    Put_LE16(set.data() + 4, 30000);
    Select_Icon_Set(set.data());
    EXPECT_EQ(IconCount, 3);
    Release_Icon_Memory(set.data(), int64_t(set.size()));
    // A record too small for its own header, or with icons of no size, has none.
    for (auto damage : {+[](Bytes& s) { Put_LE32(s.data() + 8, 31); }, +[](Bytes& s) { Put_LE16(s.data(), 0); },
                        +[](Bytes& s) { Put_LE32(s.data() + 12, uint32_t(s.size()) + 1); }}) {
        Bytes copy = set;
        // The source record still carries the count of 30000 from above; putting 3 back leaves the
        // damage as the only thing wrong with the copy.
        Put_LE16(copy.data() + 4, 3);
        damage(copy);
        Select_Icon_Set(copy.data());
        EXPECT_EQ(IconCount, 0);
        Page(24, 24);
        Draw_Icon(Buffer, copy.data(), 0, 0, 0, nullptr, 0, 0, 24, 24);
        EXPECT_EQ(Untouched(), long(Pixels.size()));
        // The copy dies at the end of the round and the next one may get the same address, so it
        // is released first.
        Release_Icon_Memory(copy.data(), int64_t(copy.size()));
    }
}

// Adds a temporary directory to the fixture. The inherited TearDown runs before Dir is destroyed,
// so handles are closed by then.
class IconFiles : public Icons {
protected:
    std::string Write(const std::string& name, const Bytes& file)
    {
        Dir.Write(name, file);
        return Dir.Path(name);
    }
    testsupport::TempDir Dir;
};

TEST_F(IconFiles, RoundTripThroughTheIffForm)
{
    const std::vector<IconTile> tiles = {Tile(0), Tile(1, true), Tile(2)};
    const Bytes map = {2, ICON_NONE, 0, 1, ICON_NONE};
    Bytes file;
    std::string error;
    ASSERT_TRUE(Make_Icon_Set_Iff(tiles, map, file, error)) << error;
    const std::string path = Write("TILES.ICN", file);

    uint8_t* set = static_cast<uint8_t*>(Load_Icon_Set(path.c_str(), nullptr, 0));
    ASSERT_NE(set, nullptr);
    const int32_t size = Get_Icon_Set_Size(set);
    // 1768 bytes in all: three tiles, but five map positions.
    EXPECT_EQ(size, 32 + 3 * 576 + 3 + 5);
    EXPECT_EQ(Get_Icon_Width(set), 24);
    EXPECT_EQ(Get_Icon_Height(set), 24);
    EXPECT_EQ(Get_Icon_Set_Count(set, 0), 5);  // the map's length
    EXPECT_EQ(Get_LE16(set + 6), 1);           // allocated: Free_Icon_Set frees it
    for (size_t i = 0; i < tiles.size(); ++i) {
        EXPECT_EQ(std::memcmp(Get_Icon_Set_Data(set) + i * 576, tiles[i].Pixels.data(), 576), 0) << i;
        EXPECT_EQ(Get_Icon_Set_Trans(set)[i], tiles[i].Transparent ? 1 : 0);
    }
    EXPECT_EQ(Bytes(Get_Icon_Set_Map(set), Get_Icon_Set_Map(set) + 5), map);
    Page(24, 24);
    Draw_Icon(Buffer, set, 0, 0, 0, nullptr, 0, 0, 24, 24);
    EXPECT_EQ(Pixels, tiles[2].Pixels);
    Free_Icon_Set(set);  // the leak checker of the sanitizer build sees whether it was

    // Into memory given: exactly enough works and is not marked allocated.
    Bytes memory(size_t(size), 0xAB);
    ASSERT_EQ(Load_Icon_Set(path.c_str(), memory.data(), size), memory.data());
    EXPECT_EQ(Get_LE16(memory.data() + 6), 0);
    EXPECT_EQ(Get_LE32(memory.data() + 8), uint32_t(size));
    Release_Icon_Memory(memory.data(), size);
    Free_Icon_Set(memory.data());  // not ours: left alone

    // One byte short: refused, nothing written into it.
    Bytes short_memory(size_t(size - 1), 0xAB);
    EXPECT_EQ(Load_Icon_Set(path.c_str(), short_memory.data(), size - 1), nullptr);
    EXPECT_EQ(std::count(short_memory.begin(), short_memory.end(), 0xAB), size - 1);
}

TEST_F(IconFiles, WrongFilesGiveNoSet)
{
    const std::vector<IconTile> tiles = {Tile(0)};
    Bytes file;
    std::string error;
    ASSERT_TRUE(Make_Icon_Set_Iff(tiles, {0}, file, error));

    Bytes other = file;
    // Bytes 8 to 11 of an IFF form hold its type, so this is a well-formed file of another kind.
    std::memcpy(other.data() + 8, "ANIM", 4);
    EXPECT_EQ(Load_Icon_Set(Write("OTHER.ICN", other).c_str(), nullptr, 0), nullptr);
    // An icon size of 0 (here a width of 0) would divide by zero.
    for (size_t byte : {20u, 21u, 23u}) {
        Bytes zero = file;
        // The form header takes 12 bytes and the chunk's id and length 8 more, so byte 20 is the
        // first data byte of SINF. The loop's byte numbers hold only while SINF is the first
        // chunk.
        ASSERT_EQ(std::memcmp(zero.data() + 12, "SINF", 4), 0);
        zero[byte] = 0;
        EXPECT_EQ(Load_Icon_Set(Write("ZERO.ICN", zero).c_str(), nullptr, 0), nullptr) << byte;
    }
    EXPECT_EQ(Load_Icon_Set(Dir.Path("NONE.ICN").c_str(), nullptr, 0), nullptr);
    // More positions than the 16-bit count holds.
    Bytes many;
    ASSERT_TRUE(Make_Icon_Set_Iff(tiles, Bytes(40000, 0), many, error));
    // The record would take 32 + 576 + 1 + 40000 = 40609 bytes and fit here, so lack of room is
    // not the reason for the refusal; 40000 is above 32767, the limit of a signed 16-bit count.
    Bytes memory(50000, 0xAB);
    EXPECT_EQ(Load_Icon_Set(Write("MANY.ICN", many).c_str(), memory.data(), int32_t(memory.size())), nullptr);
    EXPECT_EQ(std::count(memory.begin(), memory.end(), 0xAB), long(memory.size()));
    Bytes plain;
    // A bare record, as used in memory, is not an IFF form and cannot be loaded from a file.
    ASSERT_TRUE(Make_Icon_Set(tiles, {0}, plain, error));
    EXPECT_EQ(Load_Icon_Set(Write("PLAIN.ICN", plain).c_str(), nullptr, 0), nullptr);
    // TearDown checks that every file was closed again.
}

// A tile must have its full 576 bytes, and a map may name only tiles that exist: with one tile, 1
// and 3 are refused. In map text, blanks and line ends separate positions and a dash stands for
// ICON_NONE.
TEST(IconWriter, RefusesTilesAndMapsThatDoNotAddUp)
{
    Bytes out;
    std::string error;
    IconTile small;
    small.Pixels.resize(100);
    EXPECT_FALSE(Make_Icon_Set({small}, {0}, out, error));
    EXPECT_FALSE(Make_Icon_Set({Tile(0)}, {1}, out, error));
    EXPECT_FALSE(Make_Icon_Set_Iff({Tile(0)}, {0, 3}, out, error));
    Bytes map;
    ASSERT_TRUE(Parse_Icon_Map("0 1\n- 2", map, error));
    EXPECT_EQ(map, (Bytes{0, 1, ICON_NONE, 2}));
    EXPECT_FALSE(Parse_Icon_Map("0 x", map, error));
    EXPECT_FALSE(Parse_Icon_Map("255", map, error));
}

}  // namespace
