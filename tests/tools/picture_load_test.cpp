/*
 * Writes picture files with the tools' writer, loads them with Load_Compressed_Picture and
 * compares the pixels, the palette and the returned byte count. A file is a two-byte size that
 * does not count itself, an eight-byte header, an optional 768-byte palette and the data, packed
 * or stored. The tests cover separate buffers, unpacking within one buffer, archive members,
 * damaged files and buffers that are too small. Buffers are filled with marker bytes beforehand,
 * so a write that should not happen shows.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "library/decompress.h"
#include "library/mix.h"
#include "tests/support/tempdir.h"
#include "tools/mix_writer.h"
#include "tools/picture_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Cells of 8 by 8 pixels, coloured by the exclusive or of cell column and row: x 8, y 16 gives 1 ^
// 2 = 3. The runs of equal bytes let it pack well, while neighbouring cells differ enough to show
// misplaced data.
Bytes Pixels()
{
    Bytes pixels(320 * 200);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t((i % 320) / 8 ^ (i / 320) / 8);
    return pixels;
}

// Values stay within 0 to 63, so they can never equal the 0xEE and 0xCD markers the tests fill
// palette buffers with.
Bytes Palette()
{
    Bytes palette(768);
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = uint8_t(i * 7 % 64);
    return palette;
}

Bytes Cps(bool with_palette, bool compress)
{
    const Bytes pixels = Pixels(), palette = Palette();
    Bytes file;
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(
        Make_Compressed_Picture(pixels.data(), pixels.size(), with_palette ? palette.data() : nullptr, compress, file));
    return file;
}

TEST(LoadCompressedPicture, LoadsEveryKindOfPicture)
{
    testsupport::TempDir dir;
    const Bytes pixels = Pixels(), palette = Palette();
    for (bool compress : {true, false}) {
        for (bool with_palette : {true, false}) {
            const std::string path = dir.Path("PIC.CPS");
            dir.Write("PIC.CPS", Cps(with_palette, compress));
            for (bool want_palette : {true, false}) {
                Bytes work(70000), out(64000);
                Bytes got(768, 0xEE);
                const int32_t n = Load_Compressed_Picture(path.c_str(), work.data(), int32_t(work.size()), out.data(),
                                                          int32_t(out.size()), want_palette ? got.data() : nullptr);
                const std::string what = std::string(compress ? "packed" : "stored") +
                                         (with_palette ? ", with palette" : "") +
                                         (want_palette ? ", palette asked" : "");
                EXPECT_EQ(n, 64000) << what;
                EXPECT_EQ(out, pixels) << what;
                // The palette buffer changes only when the file has a palette and the caller asked
                // for it; otherwise the markers must all remain.
                EXPECT_EQ(got, with_palette && want_palette ? palette : Bytes(768, 0xEE)) << what;
            }
        }
    }
}

TEST(LoadCompressedPicture, UnpacksOverItsOwnPackedBytes)
{
    testsupport::TempDir dir;
    const Bytes pixels = Pixels();
    for (bool compress : {true, false}) {
        const Bytes file = Cps(true, compress);
        // Takes off the size field and the palette, which leaves the header and data. Stored, that
        // is 8 + 64000 = 64008 bytes and sets the buffer size; compressed, the 64000 pixels are
        // the larger.
        dir.Write("PIC.CPS", file);
        // Just room for the packed bytes, or for the image when that is larger.
        const size_t packed = file.size() - 2 - 768;
        Bytes buffer(std::max(packed, pixels.size()));
        // Source and destination are the same buffer. The file has a palette but none is asked
        // for, so the loader must step over it without needing room for it.
        const int32_t n = Load_Compressed_Picture(dir.Path("PIC.CPS").c_str(), buffer.data(), int32_t(buffer.size()),
                                                  buffer.data(), int32_t(buffer.size()), nullptr);
        EXPECT_EQ(n, 64000);
        EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), buffer.begin())) << compress;
    }
}

// A picture that packs well but ends in noise: the packed stream's tail
// grows faster than the image it gives, so unpacked over itself the image
// would catch up with bytes not yet read. The writer must give a file that
// still loads in place.
TEST(LoadCompressedPicture, APictureEndingInNoiseStillUnpacksOverItself)
{
    testsupport::TempDir dir;
    Bytes pixels = Pixels();
    std::mt19937 random(11);
    // Replaces the last ten rows, 3200 pixels, with noise. The generator has a fixed seed, so each
    // run makes the same picture.
    for (size_t i = pixels.size() - 320 * 10; i < pixels.size(); ++i) pixels[i] = uint8_t(random());
    Bytes file;
    ASSERT_TRUE(Make_Compressed_Picture(pixels.data(), pixels.size(), nullptr, true, file));
    dir.Write("NOISE.CPS", file);
    // The least room the loader takes: the image, or the header and data if larger.
    Bytes buffer(std::max(file.size() - 2, pixels.size()));
    EXPECT_EQ(Load_Compressed_Picture(dir.Path("NOISE.CPS").c_str(), buffer.data(), int32_t(buffer.size()),
                                      buffer.data(), int32_t(buffer.size()), nullptr),
              int32_t(pixels.size()));
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), buffer.begin()));
}

TEST(LoadCompressedPicture, ReadsAMemberOfAnArchive)
{
    testsupport::TempDir dir;
    std::string error;
    ASSERT_TRUE(Write_Mix(dir.Path("PICS.MIX"), {{"TITLE.CPS", Cps(false, true)}}, error)) << error;
    // The loader is given just the member's name, so the archive object must stay alive until the
    // picture has been read.
    MixArchive* archive = new MixArchive(dir.Path("PICS.MIX").c_str());
    Bytes work(64000), out(64000);
    EXPECT_EQ(Load_Compressed_Picture("TITLE.CPS", work.data(), int32_t(work.size()), out.data(), int32_t(out.size()),
                                      nullptr),
              64000);
    EXPECT_EQ(out, Pixels());
    delete archive;
}

TEST(LoadCompressedPicture, DamagedOrMissingFilesLoadNothing)
{
    testsupport::TempDir dir;
    const Bytes good = Cps(true, true);
    struct Case {
        const char* name;
        Bytes file;
        // What the loader returns; 0 means no bytes were loaded.
        int32_t result;
    };
    Bytes bad_palette = good;
    bad_palette[8] = 0x10;  // palette size 0x310
    Bytes negative_palette = good;
    // The palette size is the two bytes at 8 and 9, low byte first, so this makes 0xFF00, which is
    // -256 as a signed 16-bit number.
    negative_palette[9] = 0xFF;
    Bytes size_below_header = good;
    // The size must cover at least the eight-byte header, and 7 is one short.
    size_below_header[0] = 7;
    size_below_header[1] = 0;
    Bytes size_below_palette = good;
    size_below_palette[0] = 0x00;
    size_below_palette[1] = 0x03;  // 768: header and palette need 776
    Bytes method3 = good;
    // Byte 2, the first after the size field, names the packing method.
    method3[2] = 3;
    // Ten bytes of size and header, then 290 of the 768 palette bytes.
    Bytes truncated_palette(good.begin(), good.begin() + 300);
    const Case cases[] = {
        {"empty", {}, 0},
        {"short header", Bytes(good.begin(), good.begin() + 6), 0},
        {"palette size other than 0 and 768", bad_palette, 0},
        {"negative palette size", negative_palette, 0},
        {"stored size below the header", size_below_header, 0},
        {"stored size below header and palette", size_below_palette, 0},
        {"unsupported method", method3, 0},
        {"palette cut short", truncated_palette, 0},
    };
    for (const Case& c : cases) {
        dir.Write("BAD.CPS", c.file);
        Bytes work(70000), out(64000, 0xAB), palette(768, 0xCD);
        EXPECT_EQ(Load_Compressed_Picture(dir.Path("BAD.CPS").c_str(), work.data(), int32_t(work.size()), out.data(),
                                          int32_t(out.size()), palette.data()),
                  c.result)
            << c.name;
        EXPECT_EQ(out, Bytes(64000, 0xAB)) << c.name;
        // In this case the palette itself is whole, so the test does not say whether it is
        // delivered before the method is refused.
        if (std::string(c.name) != "unsupported method") {
            EXPECT_EQ(palette, Bytes(768, 0xCD)) << c.name;
        }
    }

    Bytes work(70000), out(64000);
    EXPECT_EQ(Load_Compressed_Picture(dir.Path("NONE.CPS").c_str(), work.data(), 70000, out.data(), 64000, nullptr), 0);
    // Packed data larger than the work buffer: nothing is loaded.
    dir.Write("PIC.CPS", Cps(false, false));
    // Header and stored pixels need 8 + 64000 = 64008 bytes, eight more than the work buffer is
    // said to have. The last check of this test gives exactly 64008 and succeeds.
    EXPECT_EQ(Load_Compressed_Picture(dir.Path("PIC.CPS").c_str(), work.data(), 64000, out.data(), 64000, nullptr), 0);
    // Nor its palette.
    dir.Write("PAL.CPS", Cps(true, false));
    Bytes palette(768, 0xCD);
    EXPECT_EQ(
        Load_Compressed_Picture(dir.Path("PAL.CPS").c_str(), work.data(), 64000, out.data(), 64000, palette.data()), 0);
    EXPECT_EQ(palette, Bytes(768, 0xCD));
    EXPECT_EQ(Load_Compressed_Picture(dir.Path("PIC.CPS").c_str(), work.data(), 64008, out.data(), 64000, nullptr),
              64000);
}

TEST(LoadCompressedPicture, ExpandsNoMoreThanTheDestinationOrTheData)
{
    testsupport::TempDir dir;
    const Bytes pixels = Pixels();
    Bytes file = Cps(false, false);
    dir.Write("PIC.CPS", file);
    // The loader is told of 1000 bytes; the 16 behind them keep their marker unless it writes too
    // far.
    Bytes work(70000), out(1000 + 16, 0x77);
    EXPECT_EQ(Load_Compressed_Picture(dir.Path("PIC.CPS").c_str(), work.data(), 70000, out.data(), 1000, nullptr),
              1000);
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.begin() + 1000, out.begin()));
    EXPECT_EQ(out[1000], 0x77);

    // The file ends 500 bytes into its data although its size field says more.
    file.resize(2 + 8 + 500);
    dir.Write("CUT.CPS", file);
    Bytes whole(64000, 0);
    EXPECT_EQ(Load_Compressed_Picture(dir.Path("CUT.CPS").c_str(), work.data(), 70000, whole.data(), 64000, nullptr),
              500);
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.begin() + 500, whole.begin()));
}

}  // namespace
