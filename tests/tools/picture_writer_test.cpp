/*
 * Checks the writers of compressed pictures, palettes and PCX files by reading their output back
 * or looking at single bytes. Pictures go through Make_Compressed_Picture and return through
 * Expand_Data, with the limit of the 16-bit size field tested on both sides. Unpacks_Over_Itself
 * is tested on short packed streams written by hand, since it must tell when a command would
 * overwrite packed bytes not yet read.
 */
#include "tools/picture_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "library/decompress.h"
#include "tests/support/tempdir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Flat blocks 20 wide and 50 high in colours 0 to 63: x 40, y 100 gives 2 + 2 * 16 = 34.
Bytes Test_Picture()
{
    Bytes pixels(320 * 200);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t((i % 320) / 20 + (i / 320) / 50 * 16);
    return pixels;
}

TEST(PictureWriter, PicturesExpandBackWithAndWithoutPalettes)
{
    const Bytes pixels = Test_Picture();
    Bytes palette(768);
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = uint8_t(i % 64);
    for (bool compress : {true, false}) {
        for (const uint8_t* pal : {static_cast<const uint8_t*>(nullptr), static_cast<const uint8_t*>(palette.data())}) {
            Bytes file;
            ASSERT_TRUE(Make_Compressed_Picture(pixels.data(), pixels.size(), pal, compress, file));
            // The size field, low byte first, counts everything after its own two bytes.
            const size_t follows = size_t(file[0] | file[1] << 8);
            ASSERT_EQ(follows + 2, file.size());
            EXPECT_EQ(file[2], compress ? PICTURE_BLOCK : 0);
            const int32_t palette_size = file[8] | file[9] << 8;
            EXPECT_EQ(palette_size, pal ? 768 : 0);
            if (pal) {
                EXPECT_TRUE(std::equal(palette.begin(), palette.end(), file.begin() + 10));
            }
            if (compress) {
                EXPECT_LT(file.size(), pixels.size() / 10);
            }

            Bytes out(pixels.size());
            // Expand_Data starts at the header, so the size field is skipped.
            EXPECT_EQ(Expand_Data(file.data() + 2, int32_t(file.size() - 2), out.data(), int32_t(out.size())),
                      int32_t(pixels.size()));
            EXPECT_EQ(out, pixels) << "compress " << compress << " palette " << (pal != nullptr);
        }
    }
}

TEST(PictureWriter, RefusesWhatTheSizeFieldCannotHold)
{
    Bytes noise(70000);
    std::mt19937 random(5);
    for (uint8_t& b : noise) b = uint8_t(random());
    Bytes file;
    EXPECT_FALSE(Make_Compressed_Picture(noise.data(), noise.size(), nullptr, true, file));
    // The size field holds at most 65535 and counts the eight header bytes, so 65527 stored bytes
    // are the most that fit; this is one more.
    EXPECT_FALSE(Make_Compressed_Picture(noise.data(), 65535 - 8 + 1, nullptr, false, file));
    EXPECT_TRUE(Make_Compressed_Picture(noise.data(), 65535 - 8, nullptr, false, file));
    // A whole 640 x 400 screen of flat colour packs well below the limit.
    Bytes flat(640 * 400, 3);
    EXPECT_TRUE(Make_Compressed_Picture(flat.data(), flat.size(), nullptr, true, file));
}

TEST(PictureWriter, APackedByteOvertakenBeforeItIsReadIsCaught)
{
    // A fill of 100 runs over the two bytes of the literal after it, which it
    // happens to leave as they were: the in-place decode comes out right by chance.
    const Bytes lucky = {0xFE, 100, 0, 0x81, 0x81, 0x81, 0x80};
    const Bytes pixels(101, 0x81);
    Bytes buffer(101);
    // The seven packed bytes lie at 94 to 100. The fill writes 0 to 99, and so covers the literal
    // command at 98 and its byte at 99 with the 0x81 they already held.
    std::copy(lucky.begin(), lucky.end(), buffer.end() - lucky.size());
    EXPECT_EQ(Decompress_Block(buffer.data() + buffer.size() - lucky.size(), int32_t(lucky.size()), buffer.data(), 101),
              101);
    EXPECT_EQ(buffer, pixels);
    EXPECT_FALSE(Unpacks_Over_Itself(lucky, 101));

    // Size is the length the commands should unpack to. The fill of 100 passes as the last
    // command, with just the end command left to cover, but not with the literal 'q' still to be
    // read. The copy fails because it reaches two bytes back when one has been written.
    struct Case {
        const char* Name;
        Bytes Packed;
        size_t Size;
        bool Safe;
    } cases[] = {
        {"the last command may run over the end command", {0x83, 'a', 'b', 'c', 0x00, 0x03, 0x80}, 6, true},
        {"a long fill that overtakes the rest", {0xFE, 100, 0, 'z', 0x81, 'q', 0x80}, 101, false},
        {"the same fill as the last command", {0xFE, 100, 0, 'z', 0x80}, 100, true},
        {"a copy from before the image", {0x81, 'a', 0x00, 0x02, 0x80}, 4, false},
        {"too few commands for the size", {0x81, 'a', 0x80}, 2, false},
        {"operands cut off", {0x81, 'a', 0xFE, 0x05}, 6, false},
    };
    for (const Case& c : cases) EXPECT_EQ(Unpacks_Over_Itself(c.Packed, c.Size), c.Safe) << c.Name;
}

TEST(PictureWriter, IncompressibleFullScreenIsStored)
{
    // A literal command carries at most 63 bytes, so 64000 noise bytes need about 1016 commands
    // and pack to some 65017 bytes. With the header that still fits 65535; with 768 palette bytes
    // it does not, while the stored form takes 64776.
    Bytes noise(64000);
    std::mt19937 random(9);
    for (uint8_t& b : noise) b = uint8_t(random());
    Bytes palette(768, 7);
    for (const uint8_t* pal : {static_cast<const uint8_t*>(nullptr), static_cast<const uint8_t*>(palette.data())}) {
        Bytes file;
        ASSERT_TRUE(Make_Compressed_Picture(noise.data(), noise.size(), pal, true, file));
        // Packed, it is larger than the pixels; with the palette only the stored form fits.
        if (pal) {
            EXPECT_EQ(file[2], 0);
        }
        Bytes out(noise.size());
        EXPECT_EQ(Expand_Data(file.data() + 2, int32_t(file.size() - 2), out.data(), int32_t(out.size())), 64000);
        EXPECT_EQ(out, noise);
    }
}

TEST(PaletteWriter, KeepsSixBitsOfEachColour)
{
    std::string error;
    // Left unset, so the zeros expected at 6 and 767 show that the parser fills the colours the
    // text does not give.
    uint8_t rgb[768];
    ASSERT_TRUE(Parse_Palette_Text("# sky\n255 128 3\n\n  0 4 252 # blue\n", rgb, error)) << error;
    const Bytes palette = Make_Palette(rgb);
    ASSERT_EQ(palette.size(), 768u);
    // Each eight-bit value loses its two low bits: 255 becomes 63, 128 becomes 32, 3 becomes 0 and
    // 4 becomes 1.
    EXPECT_EQ(palette[0], 63);
    EXPECT_EQ(palette[1], 32);
    EXPECT_EQ(palette[2], 0);
    EXPECT_EQ(palette[3], 0);
    EXPECT_EQ(palette[4], 1);
    EXPECT_EQ(palette[5], 63);
    EXPECT_EQ(palette[6], 0);
    EXPECT_EQ(palette[767], 0);

    for (const char* bad : {"1 2\n", "1 2 256\n", "1 -2 3\n", "1 2 3 4\n", "a b c\n"}) {
        EXPECT_FALSE(Parse_Palette_Text(bad, rgb, error)) << bad;
    }
    std::string too_many;
    // One colour more than the 256 a palette holds.
    for (int i = 0; i < 257; ++i) too_many += "1 1 1\n";
    EXPECT_FALSE(Parse_Palette_Text(too_many, rgb, error));
}

// Takes the words by value because a command wants writable strings; argv points into them and
// they live until it returns. No program name is put in front, so argv[0] is the first real
// argument.
int Run_Command(int (*command)(int, char**), std::vector<std::string> words)
{
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    return command(int(argv.size()), argv.data());
}

TEST(PcxCommand, WritesTheSizeAndAnEightBitPalette)
{
    testsupport::TempDir dir;
    dir.Write("PIXELS", Bytes{1, 2, 3, 4, 5, 6});
    Bytes palette(768, 0);
    palette[0] = 63;
    palette[767] = 1;
    dir.Write("GAME.PAL", palette);
    ASSERT_EQ(Run_Command(Pcx_Command, {dir.Path("PIXELS"), dir.Path("T.PCX"), "--size", "3x2", "--palette",
                                        dir.Path("GAME.PAL")}),
              0);
    const std::string file = dir.Read("T.PCX");
    // A 128-byte header and the 769 bytes at the end, a marker of 12 and 256 colours, with pixel
    // data between them.
    ASSERT_GT(file.size(), 128u + 769u);
    EXPECT_EQ(uint8_t(file[8]), 2);   // x maximum
    EXPECT_EQ(uint8_t(file[10]), 1);  // y maximum
    EXPECT_EQ(uint8_t(file[66]), 4);  // an even line
    EXPECT_EQ(uint8_t(file[file.size() - 769]), 12);
    // Six-bit palette values are multiplied by four: 63 gives 252, and the 1 in the last place
    // gives 4.
    EXPECT_EQ(uint8_t(file[file.size() - 768]), 252);
    EXPECT_EQ(uint8_t(file[file.size() - 1]), 4);
    // Size 4x2 needs eight pixels and the file has six, which returns 1; leaving out the size
    // returns 2.
    EXPECT_EQ(Run_Command(Pcx_Command, {dir.Path("PIXELS"), dir.Path("X.PCX"), "--size", "4x2"}), 1);
    EXPECT_EQ(Run_Command(Pcx_Command, {dir.Path("PIXELS"), dir.Path("X.PCX")}), 2);
}

}  // namespace
