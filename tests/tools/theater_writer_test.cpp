/*
 * Builds the art of all four theaters in memory and reads it back through the library's own
 * icon-set and shape readers, so writer and reader have to agree on the layout. A second part does
 * the same for the overlays that belong to no theater. The PNG writer is tested on its own by
 * walking the chunks of a finished image.
 */
#include "tools/theater_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "library/endian.h"
#include "library/video/iconset.h"
#include "library/video/shape.h"
#include "tools/png_writer.h"

namespace {

TEST(TheaterWriter, EachTheaterHoldsItsTemplatesAndShapes)
{
    // Indexed by theater number, like the loop below.
    const size_t icon_sets[4] = {166, 1, 142, 140};
    for (int theater = 0; theater < 4; ++theater) {
        TheaterFiles files;
        std::string error;
        ASSERT_TRUE(Build_Theater(theater, files, error)) << error;
        EXPECT_EQ(files.IconArchive.size(), icon_sets[theater]) << theater;
        EXPECT_EQ(files.ArchiveName, std::string(Theater_Root(theater)) + ".MIX");
        // Both archives are looked up through one map. It holds pointers into the members of
        // files, so it must not outlive this pass of the loop.
        std::map<std::string, const MixMember*> members;
        for (const MixMember& member : files.Archive) members[member.Name] = &member;
        for (const MixMember& member : files.IconArchive) members[member.Name] = &member;
        const std::string suffix = Theater_Suffix(theater);
        // CLEAR1 holds the 16 icons of the clear ground, mapped in order.
        const MixMember* clear = members["CLEAR1." + suffix];
        ASSERT_NE(clear, nullptr);
        ASSERT_EQ(Get_Icon_Set_Count(clear->Data.data(), 0), 16);
        const uint8_t* map = Get_Icon_Set_Map(clear->Data.data());
        for (int i = 0; i < 16; ++i) EXPECT_EQ(map[i], i);
        const std::vector<uint8_t> tile = Template_Icon_Pixels(0, 5);
        // An icon is 24 x 24 = 576 bytes, so icon 5 starts at byte 2880 of the set's data.
        EXPECT_EQ(std::memcmp(Get_Icon_Set_Data(clear->Data.data()) + 5 * 576, tile.data(), 576), 0);
        // Trees 10 frames, seeders 40, craters 5, bibs a frame a cell; TI in every theater.
        struct Frames {
            std::string Name;
            int Count, Width, Height;
        };
        std::vector<Frames> expected = {{"CR1", 5, 24, 24}, {"BIB1", 8, 24, 24}, {"TI12", 12, 24, 24}, {"V12", 1, 24, 24}};
        if (theater == 2) expected.push_back({"SPLIT2", 40, 48, 48});
        if (theater == 2) expected.push_back({"T01", 10, 48, 48});
        if (theater == 0) expected.push_back({"ROCK7", 10, 120, 24});
        for (const Frames& frames : expected) {
            const MixMember* shape = members[frames.Name + "." + suffix];
            ASSERT_NE(shape, nullptr) << frames.Name;
            EXPECT_EQ(Get_Shape_File_Count(shape->Data.data()), frames.Count) << frames.Name;
            EXPECT_EQ(Get_Shape_File_Width(shape->Data.data()), frames.Width) << frames.Name;
            EXPECT_EQ(Get_Shape_File_Height(shape->Data.data()), frames.Height) << frames.Name;
        }
        // This count tells the truth only because ROCK1 was never looked up by index above; such a
        // lookup would itself have added the name.
        EXPECT_EQ(members.count("ROCK1." + suffix), theater == 0 ? 1u : 0u);
        EXPECT_EQ(members[std::string(Theater_Root(theater)) + ".PAL"]->Data.size(), 768u);
    }
    std::vector<MixMember> plain;
    std::string error;
    ASSERT_TRUE(Build_Plain_Overlays(plain, error)) << error;
    std::map<std::string, int> counts;
    for (const MixMember& member : plain) counts[member.Name] = Get_Shape_File_Count(member.Data.data());
    EXPECT_EQ(counts["BRIK.SHP"], 48);
    EXPECT_EQ(counts["SBAG.SHP"], 16);
    EXPECT_EQ(counts["FLAGFLY.SHP"], 14);
    // The TI shapes go into the theater archives, so they must not turn up here as well. Asking by
    // count keeps the test from adding the name.
    EXPECT_EQ(counts.count("TI1.SHP"), 0u);
    // Neighbouring frames differ in colour, which lets a wrong frame show.
    EXPECT_NE(Shape_Frame_Colour("TI1", 0), Shape_Frame_Colour("TI1", 1));
    EXPECT_TRUE(Theater_Shape_Source("NOTHING.TEM").Frames.empty());
}

TEST(PngWriter, StoresRowsBehindFilterBytesInChunksOfTheirOwnLength)
{
    // With a filter byte before each row the image comes to 250 x 301 = 75,250 bytes. That is more
    // than the 65,535 one stored block can hold, so the writer has to split it.
    std::vector<uint8_t> pixels(300 * 250, 7);
    std::vector<uint8_t> palette(768, 63);
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(Make_Png(300, 250, pixels, palette, file, error)) << error;
    ASSERT_GT(file.size(), 8u);
    EXPECT_EQ(std::memcmp(file.data(), "\x89PNG\r\n\x1a\n", 8), 0);
    // Walk the chunks: each length must land on the next.
    size_t at = 8;
    std::vector<std::string> types;
    size_t stored = 0;
    // Twelve bytes is the smallest chunk: length, type and checksum around no data. The length is
    // stored high byte first and counts the data alone.
    while (at + 12 <= file.size()) {
        const uint32_t length = uint32_t(file[at]) << 24 | uint32_t(file[at + 1]) << 16 | uint32_t(file[at + 2]) << 8 | file[at + 3];
        types.emplace_back(reinterpret_cast<const char*>(&file[at + 4]), 4);
        if (types.back() == "IDAT") stored = length;
        at += 12 + length;
    }
    // A wrong length would end the walk short of the file's end or beyond it.
    EXPECT_EQ(at, file.size());
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}));
    // 250 rows of 301 bytes in two stored blocks: header, 2 x 5 block bytes, checksum.
    EXPECT_EQ(stored, 2u + 250u * 301u + 2u * 5u + 4u);
    // Ten bytes where 75,000 pixels are due, then ten where the palette needs 768.
    EXPECT_FALSE(Make_Png(300, 250, std::vector<uint8_t>(10), palette, file, error));
    EXPECT_FALSE(Make_Png(300, 250, pixels, std::vector<uint8_t>(10), file, error));
}

}  // namespace
