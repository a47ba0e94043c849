/*
 * Checks the loaders for PCX and CPS pictures, the whole-file reader and a few lookups from names
 * or numbers. Most picture tests build a file in memory with the writer from the tools, store it
 * in the test's directory, load it by name and compare pixels and palette. Some spoil the bytes in
 * between, to pin down what the loader refuses and what it leaves untouched. Decoded pictures and
 * file blocks belong to the caller, so the tests delete them.
 */
#include "code/shell/picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "code/shell/theater.h"
#include "code/world/aircrafttype.h"
#include "code/world/house.h"
#include "code/world/unittype.h"
#include "library/video/drawbuff.h"
#include "tests/support/tempdir.h"
#include "tools/picture_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The pattern mixes values below and above 0xC0, because PCX data must write the high ones as
// runs. Sums over 255 wrap: pixel 5 is 185 + 192 = 377, stored as 121.
Bytes Pixels(int width, int height)
{
    Bytes pixels(size_t(width) * size_t(height));
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 37 % 251 + (i % 5 == 0 ? 0xC0 : 0));
    return pixels;
}

// Falls from 255 to 0 three times over the 768 bytes, so the channels of a colour differ (255,
// 254, 253 for the first) and a swap would show.
Bytes Ramp()
{
    Bytes rgb(768);
    for (int i = 0; i < 768; ++i) rgb[size_t(i)] = uint8_t(255 - i % 256);
    return rgb;
}

// Steps from line to line by Width alone, so it suits only buffers whose lines follow each other
// without a gap.
Bytes Picture(const DrawBuffer& buffer)
{
    Bytes out;
    for (int y = 0; y < buffer.Height; ++y) {
        const uint8_t* line = buffer.Offset + y * buffer.Width;
        out.insert(out.end(), line, line + buffer.Width);
    }
    return out;
}

class Pcx : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Dir.Entered()); }
    Bytes Write(const std::string& name, int width, int height, const Bytes& pixels)
    {
        Bytes file;
        EXPECT_TRUE(Make_Pcx_Picture(pixels.data(), width, height, Ramp().data(), file));
        Dir.Write(name, file);
        return file;
    }
    testsupport::WorkingDir Dir;
};

TEST_F(Pcx, OddWidthsDropTheirPaddingAndPalettesBecomeSixBit)
{
    const struct {
        int width, height;
    } sizes[] = {{5, 3}, {640, 400}, {1, 1}, {63, 2}, {130, 1}};
    for (const auto& size : sizes) {
        const Bytes pixels = Pixels(size.width, size.height);
        const Bytes file = Write("XTITLE.PCX", size.width, size.height, pixels);
        // Bytes 66 and 67 hold the stored line length, low byte first. It is rounded up to even,
        // so width 5 is stored as 6 and the decoder must drop one byte from each line.
        EXPECT_EQ(file[66] | file[67] << 8, (size.width + 1) & ~1);
        uint8_t palette[768];
        DrawBuffer* picture = Decode_PCX_File("XTITLE.PCX", palette);
        ASSERT_NE(picture, nullptr) << size.width;
        EXPECT_EQ(picture->Width, size.width);
        EXPECT_EQ(picture->Height, size.height);
        EXPECT_EQ(Picture(*picture), pixels) << size.width << "x" << size.height;
        // The file has eight bits for each channel and the loaded palette six, so 255 becomes 63.
        for (int i = 0; i < 768; ++i) ASSERT_EQ(palette[i], (255 - i % 256) >> 2);
        delete picture;
    }
}

TEST_F(Pcx, TheByte0xC0IsAPixelAndTheWriterNeverLeavesItBare)
{
    const Bytes pixels = {0xC0, 0xC0, 0x05, 0xFF};
    Bytes file = Write("A.PCX", 4, 1, pixels);
    // Runs: two of 0xC0, then 5, then a run of one of 0xFF.
    EXPECT_EQ(Bytes(file.begin() + 128, file.begin() + 133), (Bytes{0xC2, 0xC0, 0x05, 0xC1, 0xFF}));
    // A bare 0xC0 in the data is colour 192, not a run of none.
    file[128] = 0xC0;
    // In a PCX run the top two bits are set and the low six hold the count. The new bytes read as
    // two bare 0xC0 pixels, then 0xC2 0x07 for two of 7, which makes the four pixels; the last
    // 0x00 is left over. Five bytes replace five, so the palette behind them does not move.
    file[129] = 0xC0;
    file[130] = 0xC2;
    file[131] = 0x07;
    file[132] = 0x00;
    Dir.Write("B.PCX", file);
    DrawBuffer* picture = Decode_PCX_File("B.PCX", nullptr);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(Picture(*picture), (Bytes{0xC0, 0xC0, 0x07, 0x07}));
    delete picture;
}

TEST_F(Pcx, HostileHeadersAreRefusedAndShortDataLeavesColourZero)
{
    const Bytes good = Write("GOOD.PCX", 6, 4, Pixels(6, 4));
    // Stores a header word low byte first, with negative values in two's complement.
    auto word = [](Bytes& file, size_t at, int value) {
        file[at] = uint8_t(value & 0xFF);
        file[at + 1] = uint8_t((value >> 8) & 0xFF);
    };
    const struct {
        const char* what;
        // The lambdas capture nothing, so they convert to plain function pointers; the word helper
        // is handed in as an argument for that reason.
        void (*spoil)(Bytes&, decltype(word)&);
    } cases[] = {
        {"manufacturer", [](Bytes& f, decltype(word)&) { f[0] = 11; }},
        {"version", [](Bytes& f, decltype(word)&) { f[1] = 3; }},
        {"bits", [](Bytes& f, decltype(word)&) { f[3] = 4; }},
        {"no width", [](Bytes& f, decltype(word)& w) { w(f, 8, -1); }},
        {"negative height", [](Bytes& f, decltype(word)& w) { w(f, 6, 10); }},
        {"short lines", [](Bytes& f, decltype(word)& w) { w(f, 66, 5); }},
        {"no lines", [](Bytes& f, decltype(word)& w) { w(f, 66, 0); }},
        {"huge", [](Bytes& f, decltype(word)& w) {
             // Both sides come to 32767 + 32768 + 1 = 65536, and their product, 2 to the 32nd,
             // does not fit in 32 bits. The size has to be refused before any memory is asked for
             // on the strength of a wrapped number.
             w(f, 4, -32768), w(f, 6, -32768), w(f, 8, 32767), w(f, 10, 32767), w(f, 66, 65535);
         }},
        {"header cut", [](Bytes& f, decltype(word)&) { f.resize(100); }},
    };
    for (const auto& c : cases) {
        // Starts from the good file each time, so that a refusal comes from this one change alone.
        Bytes file = good;
        c.spoil(file, word);
        Dir.Write("BAD.PCX", file);
        uint8_t palette[768] = {};
        EXPECT_EQ(Decode_PCX_File("BAD.PCX", palette), nullptr) << c.what;
    }
    EXPECT_EQ(Decode_PCX_File("NONE.PCX", nullptr), nullptr);

    // Data that ends early: what was not there stays 0, and a file too short
    // to hold a palette gives none.
    Bytes file(good.begin(), good.begin() + 128);
    file.insert(file.end(), {0xC9, 0x11});  // nine pixels of 0x11, then nothing
    Dir.Write("SHORT.PCX", file);
    uint8_t palette[768];
    // A six-bit palette never holds more than 63, so 0xAA surviving in all 768 places proves that
    // nothing was written there.
    std::memset(palette, 0xAA, sizeof palette);
    DrawBuffer* picture = Decode_PCX_File("SHORT.PCX", palette);
    ASSERT_NE(picture, nullptr);
    // Nine pixels: the whole first line of six and half the second.
    Bytes want(24, 0);
    // A single run may cross the end of a line: six of its nine pixels fill the first and three go
    // on into the second.
    std::fill(want.begin(), want.begin() + 9, 0x11);
    EXPECT_EQ(Picture(*picture), want);
    EXPECT_EQ(std::count(palette, palette + 768, 0xAA), 768);
    delete picture;
}

TEST_F(Pcx, LoadingOntoAPageCopiesToItsOriginAndAFailureLeavesIt)
{
    const Bytes pixels = Pixels(7, 5);
    Write("XTITLE.PCX", 7, 5, pixels);
    DrawBuffer page(640, 400, nullptr, 0);
    std::memset(page.Offset, 0xEE, 640 * 400);
    // The view starts at 3,2 and takes five by four pixels of a picture that is seven by five.
    ViewPort view(&page, 3, 2, 5, 4);  // smaller than the picture: cut to it
    uint8_t palette[768];
    Load_PCX_To_Page("XTITLE.PCX", view, palette);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 9; ++x) {
            const bool inside = x >= 3 && x < 8 && y >= 2 && y < 6;
            // The picture's own width, 7, is the step between its lines, not the view's 5. Page
            // position 4,3 must therefore hold pixel 1 * 7 + 1 = 8.
            const uint8_t want = inside ? pixels[size_t((y - 2) * 7 + (x - 3))] : 0xEE;
            ASSERT_EQ(page.Offset[y * 640 + x], want) << x << "," << y;
        }
    }
    // The page is filled afresh so that pixels from the first load cannot pass for damage done by
    // the failed one.
    std::memset(page.Offset, 0xEE, 640 * 400);
    Load_PCX_To_Page("NONE.PCX", view, palette);
    EXPECT_EQ(std::count(page.Offset, page.Offset + 640 * 400, 0xEE), 640 * 400);
}

TEST_F(Pcx, CpsPicturesExpandWithTheirPalette)
{
    const Bytes pixels = Pixels(320, 200);
    const Bytes palette(768, 21);
    Bytes file;
    ASSERT_TRUE(Make_Compressed_Picture(pixels.data(), pixels.size(), palette.data(), true, file));
    Dir.Write("ATTRACT3.CPS", file);
    Bytes page(64000), read(768);
    // The same page is given for both buffers, so the picture has to come out right even when they
    // are one block. The result is the size, 64000, or 0 when the file is absent.
    EXPECT_EQ(Load_CPS_Picture("ATTRACT3.CPS", page.data(), 64000, page.data(), 64000, read.data()), 64000);
    EXPECT_EQ(page, pixels);
    EXPECT_EQ(read, palette);
    EXPECT_EQ(Load_CPS_Picture("NONE.CPS", page.data(), 64000, page.data(), 64000, nullptr), 0);
}

TEST_F(Pcx, ReadWholeFileGivesItsSize)
{
    Dir.Write("EXPAND.DAT", Bytes{1, 2, 3, 4, 5});
    // Starts at -1 so that both later values, 5 and the 0 for a missing file, can only have come
    // from the call.
    int32_t size = -1;
    uint8_t* block = Read_Whole_File("EXPAND.DAT", &size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(Bytes(block, block + 5), (Bytes{1, 2, 3, 4, 5}));
    delete[] block;
    EXPECT_EQ(Read_Whole_File("NONE.DAT", &size), nullptr);
    EXPECT_EQ(size, 0);
}

TEST(Lookups, NamesAndNumbers)
{
    // Names match whatever their letter case. An unknown or null name gives -1, and an index
    // outside the table gives the title "None" instead of a null pointer.
    EXPECT_EQ(Edge_By_Name("bEaCh"), 5);
    EXPECT_EQ(Edge_By_Name("Ocean"), 10);
    EXPECT_EQ(Edge_By_Name("Up"), -1);
    EXPECT_EQ(Edge_By_Name(nullptr), -1);
    EXPECT_STREQ(Edge_Title(5), "Beach");
    EXPECT_STREQ(Edge_Title(11), "None");
    EXPECT_STREQ(Edge_Title(-1), "None");
    EXPECT_EQ(Theater_By_Name("winter"), 3);
    EXPECT_EQ(Theater_By_Name("Temperate"), 2);
    EXPECT_EQ(Theater_By_Name("MOON"), -1);
    EXPECT_EQ(Theater_By_Name(nullptr), -1);
    // The number picks the first letter, J for 1 and T for 2; numbers without a letter give null.
    EXPECT_STREQ(Remap_File_Name("GREEN", 1), "JGREEN.MRF");
    EXPECT_STREQ(Remap_File_Name("GREEN", 2), "TGREEN.MRF");
    EXPECT_EQ(Remap_File_Name("GREEN", 4), nullptr);
    EXPECT_EQ(Remap_File_Name("GREEN", -1), nullptr);
    EXPECT_STREQ(Language_File_Name("CONQUER"), "CONQUER.FRE");
    EXPECT_EQ(Language_File_Name(nullptr), nullptr);
    // A name with no room for its "H" fetches nothing rather than another member.
    EXPECT_EQ(Hires_Shape("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345.SHP"), nullptr);

    // The type records are set up first, since the checks below compare pointers to them. Kind 3
    // leads to units and kind 6 to aircraft, while 0 and 9 have no table and give null.
    UnitType::Init_Types();
    AircraftType::Init_Types();
    EXPECT_EQ(Type_From_Kind(3, 0), UnitType::Type_Record(0));
    EXPECT_EQ(Type_From_Kind(6, 1), AircraftType::Type_Record(1));
    EXPECT_EQ(Type_From_Kind(0, 0), nullptr);
    EXPECT_EQ(Type_From_Kind(9, 0), nullptr);
}

}  // namespace
