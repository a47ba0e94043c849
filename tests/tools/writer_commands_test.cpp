/*
 * Drives the writer commands through their argument lists, then hands the files they wrote to the
 * library's readers. Files pass from step to step in one temporary folder: the palette made from
 * text goes into the picture, and the same pixels serve for packing, the picture and the delta.
 * Exit code 0 means written, 1 that an input was refused and 2 that the words themselves were
 * wrong.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/decompress.h"
#include "library/memory.h"
#include "library/texts.h"
#include "library/video/font.h"
#include "library/video/iconset.h"
#include "tests/support/tempdir.h"
#include "tools/block_writer.h"
#include "tools/font_writer.h"
#include "tools/icon_writer.h"
#include "tools/language_writer.h"
#include "tools/picture_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The words come by value because the commands take writable pointers, which stay good until the
// call returns.
int Run_Command(int (*command)(int, char**), std::vector<std::string> words)
{
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    return command(int(argv.size()), argv.data());
}

Bytes Bytes_Of(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

TEST(WriterCommands, WriteWhatTheReadersRead)
{
    testsupport::TempDir dir;
    Bytes pixels(64000);
    // Runs of 1,000 equal bytes with values 0 to 63, which leaves the packer something to shorten.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i / 1000);
    dir.Write("PIXELS", pixels);
    dir.Write("COLOURS.TXT", std::string("255 255 255\n0 0 0\n"));

    ASSERT_EQ(Run_Command(Compress_Command, {dir.Path("PIXELS"), dir.Path("PIXELS.PAK")}), 0);
    const Bytes packed = Bytes_Of(dir.Read("PIXELS.PAK"));
    Bytes out(pixels.size());
    EXPECT_EQ(Decompress_Block(packed.data(), int32_t(packed.size()), out.data(), int32_t(out.size())), 64000);
    EXPECT_EQ(out, pixels);

    ASSERT_EQ(Run_Command(Palette_Command, {dir.Path("COLOURS.TXT"), dir.Path("GAME.PAL")}), 0);
    const Bytes palette = Bytes_Of(dir.Read("GAME.PAL"));
    // Two lines of text still give a full palette of 256 x 3 bytes. Its parts run to 63, so 255 is
    // stored as 63.
    ASSERT_EQ(palette.size(), 768u);
    EXPECT_EQ(palette[0], 63);

    ASSERT_EQ(Run_Command(Cps_Command, {dir.Path("PIXELS"), dir.Path("PIC.CPS"), "--palette", dir.Path("GAME.PAL")}),
              0);
    const Bytes cps = Bytes_Of(dir.Read("PIC.CPS"));
    // Two bytes come before the block, then its 8-byte header and the palette. That is why the
    // block type is read at byte 2 and the expansion starts there.
    ASSERT_GT(cps.size(), 2u + 8u + 768u);
    EXPECT_EQ(cps[2], PICTURE_BLOCK);
    EXPECT_EQ(Expand_Data(cps.data() + 2, int32_t(cps.size() - 2), out.data(), int32_t(out.size())), 64000);
    ASSERT_EQ(Run_Command(Cps_Command, {dir.Path("PIXELS"), dir.Path("RAW.CPS"), "--stored"}), 0);
    // Stored pixels are not shortened, so the size is exact: 2 + 8 + 64,000 = 64,010.
    EXPECT_EQ(dir.Read("RAW.CPS").size(), 2u + 8u + 64000u);

    Bytes next = pixels;
    // A single byte differs, so the delta has to skip unchanged bytes on both sides of it.
    next[100] ^= 0x55;
    dir.Write("NEXT", next);
    ASSERT_EQ(Run_Command(Xor_Delta_Command, {dir.Path("PIXELS"), dir.Path("NEXT"), dir.Path("DELTA")}), 0);
    const Bytes delta = Bytes_Of(dir.Read("DELTA"));
    // The merge works in place: from here on pixels holds the second picture.
    Merge_Xor_Delta(pixels.data(), int32_t(pixels.size()), delta.data(), int32_t(delta.size()));
    EXPECT_EQ(pixels, next);

    ASSERT_EQ(Run_Command(Language_Command, {dir.Path("KORVANE.FRE")}), 0);
    const Bytes block = Bytes_Of(dir.Read("KORVANE.FRE"));
    EXPECT_STREQ(Get_Table_String(block.data(), 19, int32_t(block.size())), "NON");
    dir.Write("MINE.TXT", std::string("1\tdeux\n"));
    ASSERT_EQ(Run_Command(Language_Command, {dir.Path("MINE.FRE"), dir.Path("MINE.TXT")}), 0);
    // Two 16-bit offsets, low byte first, come before the texts. Text 0 was not given and is just
    // its end byte at 4; text 1, "deux", starts at 5. The length 10 is passed because the zeros
    // would otherwise end the string early.
    EXPECT_EQ(dir.Read("MINE.FRE"), std::string("\x04\0\x05\0\0deux\0", 10));
}

TEST(WriterCommands, RefuseBadArgumentsAndInputs)
{
    testsupport::TempDir dir;
    dir.Write("SHORT.PAL", std::string(10, 'x'));
    dir.Write("A", std::string(4, 'a'));
    dir.Write("B", std::string(5, 'b'));
    dir.Write("BAD.TXT", std::string("deux\n"));
    EXPECT_EQ(Run_Command(Compress_Command, {dir.Path("A")}), 2);
    EXPECT_EQ(Run_Command(Compress_Command, {dir.Path("NONE"), dir.Path("OUT")}), 1);
    // The two pictures are 4 and 5 bytes long, and a delta needs equal lengths.
    EXPECT_EQ(Run_Command(Xor_Delta_Command, {dir.Path("A"), dir.Path("B"), dir.Path("OUT")}), 1);
    EXPECT_EQ(Run_Command(Cps_Command, {dir.Path("A"), dir.Path("OUT"), "--palette", dir.Path("SHORT.PAL")}), 1);
    EXPECT_EQ(Run_Command(Palette_Command, {dir.Path("BAD.TXT"), dir.Path("OUT")}), 1);
    EXPECT_EQ(Run_Command(Language_Command, {dir.Path("OUT"), dir.Path("BAD.TXT")}), 1);
    // The refused inputs above all name OUT as their target, so this one check shows that none of
    // them left a file behind.
    EXPECT_FALSE(dir.Exists("OUT"));
}

}  // namespace

namespace {

TEST(WriterCommands, FontsAndIconSets)
{
    testsupport::TempDir dir;
    for (const char* kind : {"proportional", "fixed"}) {
        ASSERT_EQ(Run_Command(Font_Command, {kind, dir.Path("8POINT.FNT")}), 0) << kind;
        void* font = Load_Font(dir.Path("8POINT.FNT").c_str());
        ASSERT_NE(font, nullptr) << kind;
        Free_Block(font);
    }
    EXPECT_EQ(Run_Command(Font_Command, {"bold", dir.Path("X.FNT")}), 2);
    ASSERT_EQ(Run_Command(Font_Command, {"GRAD6FNT.FNT", dir.Path("G.FNT")}), 0);
    void* gradient = Load_Font(dir.Path("G.FNT").c_str());
    EXPECT_NE(gradient, nullptr);
    Free_Block(gradient);

    // Two tiles of 24 x 24 bytes. The map has three cells, the middle one empty, so the count of
    // cells and the count of tiles differ and cannot be mistaken for each other below.
    Bytes tiles(2 * 576, 3);
    dir.Write("TILES", tiles);
    dir.Write("MAP.TXT", std::string("0 - 1\n"));
    ASSERT_EQ(Run_Command(Icons_Command, {dir.Path("SET.ICN"), dir.Path("TILES"), dir.Path("MAP.TXT"), "--iff",
                                          "--transparent", "1"}),
              0);
    void* set = Load_Icon_Set(dir.Path("SET.ICN").c_str(), nullptr, 0);
    ASSERT_NE(set, nullptr);
    // The set loaded from the IFF form counts map cells, not tiles.
    EXPECT_EQ(Get_Icon_Set_Count(set, 0), 3);
    EXPECT_EQ(Get_Icon_Set_Trans(set)[1], 1);
    EXPECT_EQ(Get_Icon_Set_Map(set)[1], ICON_NONE);
    Free_Icon_Set(set);
    ASSERT_EQ(Run_Command(Icons_Command, {dir.Path("SET.TEM"), dir.Path("TILES"), dir.Path("MAP.TXT")}), 0);
    const std::string record = dir.Read("SET.TEM");
    // A 32-byte header, 1,152 bytes of tiles, one byte for each of the 2 tiles and one for each of
    // the 3 map cells: 1,189 in all.
    ASSERT_EQ(record.size(), 32u + 2 * 576 + 2 + 3);
    EXPECT_EQ(record[4], 2);  // the memory form counts its tiles

    // 100 bytes do not make a whole tile of 576.
    dir.Write("ODD", Bytes(100));
    EXPECT_EQ(Run_Command(Icons_Command, {dir.Path("X"), dir.Path("ODD"), dir.Path("MAP.TXT")}), 1);
    // Tiles are numbered from 0, so with two of them 2 is out of range.
    EXPECT_EQ(Run_Command(Icons_Command, {dir.Path("X"), dir.Path("TILES"), dir.Path("MAP.TXT"), "--transparent", "2"}),
              1);
    EXPECT_FALSE(dir.Exists("X"));
}

}  // namespace
