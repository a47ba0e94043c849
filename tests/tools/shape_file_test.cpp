// Shape files and shape sets from the writer, read back through the library.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "library/endian.h"
#include "library/video/shape.h"
#include "library/video/shapecache.h"
#include "tests/support/tempdir.h"
#include "tools/shape_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Shape_File(const ShapeFileSource& source)
{
    Bytes file;
    std::string error;
    EXPECT_TRUE(Make_Shape_File(source, file, error)) << error;
    return file;
}

// 256 colours of three bytes each, with values from 0 to 63.
Bytes Palette()
{
    Bytes palette(768);
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = uint8_t(i * 5 % 64);
    return palette;
}

// Decodes frame n into a buffer sized from the file's own header and answers what Decode_Frame
// does: the length in bytes, or -1 when there is no such frame.
int32_t Decode(const Bytes& file, uint16_t n, Bytes& out)
{
    // The 0xEE filling makes a pixel the decoder skipped show up in the comparison with the source
    // frame.
    out.assign(size_t(Get_Shape_File_Width(file.data())) * Get_Shape_File_Height(file.data()), 0xEE);
    return Decode_Frame(file.data(), int32_t(file.size()), n, out.data());
}

TEST(ShapeFile, EveryFrameDecodesToItsSource)
{
    // The sizes run from a single pixel to 320 x 205 = 65600 pixels, which no longer fits a 16-bit
    // count.
    const struct {
        uint16_t Width, Height;
        int32_t Frames;
    } cases[] = {{1, 1, 3}, {24, 24, 17}, {48, 40, 9}, {31, 5, 8}, {320, 205, 4}};
    for (const auto& c : cases) {
        ShapeFileSource source = Sample_Shape_Source(c.Width, c.Height, c.Frames, c.Width);
        // With a palette the frame data lies 768 bytes further on, so each frame is decoded from
        // both layouts.
        for (bool palette : {false, true}) {
            source.Palette = palette ? Palette() : Bytes();
            const Bytes file = Shape_File(source);
            ASSERT_EQ(Get_Shape_File_Count(file.data()), c.Frames);
            for (int32_t n = 0; n < c.Frames; ++n) {
                Bytes out;
                const int32_t length = Decode(file, uint16_t(n), out);
                EXPECT_EQ(length, c.Width * c.Height) << c.Width << "x" << c.Height << " frame " << n;
                EXPECT_EQ(out, source.Frames[size_t(n)]) << c.Width << "x" << c.Height << " frame " << n;
            }
            Bytes out;
            EXPECT_EQ(Decode(file, uint16_t(c.Frames), out), -1);  // one past the last
        }
    }
}

TEST(ShapeFile, PaletteMovesTheDataButNotTheOffsets)
{
    ShapeFileSource source = Sample_Shape_Source(8, 8, 5, 3);
    const Bytes plain = Shape_File(source);
    source.Palette = Palette();
    const Bytes coloured = Shape_File(source);
    ASSERT_EQ(coloured.size(), plain.size() + 768);
    for (int32_t n = 0; n < 5; ++n) {
        // The stored offsets ignore the palette, so a reader has to add 768 when the file has one.
        // The header is 14 bytes and each table entry 8, which puts entry n at 14 + 8 * n.
        EXPECT_EQ(Get_LE32(&plain[size_t(14 + 8 * n)]), Get_LE32(&coloured[size_t(14 + 8 * n)]));
    }
    uint8_t read[768];
    EXPECT_EQ(Get_Shape_File_Palette(coloured.data(), read, int32_t(coloured.size())), 1);
    // The table has two entries more than there are frames, so the palette starts at 14 + 8 * 7 =
    // 70, the same as 30 + 8 * 5. A size of 70 + 767 is one byte short of holding it all.
    EXPECT_EQ(Get_Shape_File_Palette(coloured.data(), read, 30 + 8 * 5 + 767), 0);  // cut inside the palette
    EXPECT_EQ(Bytes(read, read + 768), source.Palette);
    EXPECT_EQ(0, std::memcmp(read, &coloured[30 + 8 * 5], 768));
    EXPECT_EQ(Get_Shape_File_Palette(plain.data(), read, int32_t(plain.size())), 0);
    // The header readers accept a null file and answer 0.
    EXPECT_EQ(Get_Shape_File_Palette(nullptr, read, 1000), 0);
    EXPECT_EQ(Get_Shape_File_Count(nullptr), 0);
    EXPECT_EQ(Get_Shape_File_Width(nullptr), 0);
    EXPECT_EQ(Get_Shape_File_Height(nullptr), 0);
    EXPECT_EQ(Get_Shape_File_X(nullptr), 0);
    EXPECT_EQ(Get_Shape_File_Y(nullptr), 0);
    EXPECT_EQ(Get_Shape_File_Width(coloured.data()), 8);
}

TEST(ShapeFile, ChainsAndSharedKeyImages)
{
    ShapeFileSource source = Sample_Shape_Source(16, 12, 6, 9);
    // Frame 0 is stored whole. Frames 1 and 3 are deltas against it, frame 2 continues from 1, and
    // frames 4 and 5 continue from 3.
    source.Stores = {ShapeStore::Key,      ShapeStore::KeyDelta, ShapeStore::Chained,
                     ShapeStore::KeyDelta, ShapeStore::Chained,  ShapeStore::Chained};
    const Bytes file = Shape_File(source);
    // Frames 1 and 3 share frame 0's image; 4 and 5 run back to 3.
    EXPECT_EQ(Get_LE32(&file[14 + 8 + 4]), Get_LE32(&file[14 + 24 + 4]));
    // In a chained entry the word at offset 4 is the number of the frame where the chain starts,
    // not of the one just before: frame 5 names 3, not 4.
    EXPECT_EQ(Get_LE16(&file[14 + 40 + 4]), 3);
    EXPECT_EQ(Get_LE16(&file[14 + 32 + 4]), 3);
    // The order jumps about on purpose. Each decode starts from a newly filled buffer, so a
    // chained frame must be rebuilt from its key image without help from the previous call.
    for (uint16_t n : {5, 3, 1, 4, 2}) {
        Bytes out;
        EXPECT_EQ(Decode(file, n, out), 16 * 12);
        EXPECT_EQ(out, source.Frames[n]) << n;
    }
}

TEST(ShapeFile, DeltaFramesOfMoreThan65535Pixels)
{
    // 300 * 250 = 75000 pixels, so the deltas must reach beyond what 16 bits can count, both
    // directly on the key image and through a chain.
    ShapeFileSource source = Sample_Shape_Source(300, 250, 3, 1);
    source.Stores = {ShapeStore::Key, ShapeStore::KeyDelta, ShapeStore::Chained};
    const Bytes file = Shape_File(source);
    for (uint16_t n = 0; n < 3; ++n) {
        Bytes out;
        EXPECT_EQ(Decode(file, n, out), 300 * 250);
        EXPECT_EQ(out, source.Frames[n]);
    }
}

// Spoils one table field at a time and expects -1 for a frame that depends on it. The top byte of
// an entry's first word is the frame's kind and the lower three are its offset, so 0x80000004 is a
// key frame said to start at byte 4, within the header.
TEST(ShapeFile, DamagedTablesGiveNoFrame)
{
    ShapeFileSource source = Sample_Shape_Source(8, 8, 4, 5);
    // With these kinds frame 3 is reached through 1 and 2. Damage to the entry of frame 2 must
    // therefore also stop frame 3, as the last case checks.
    source.Stores = {ShapeStore::Key, ShapeStore::KeyDelta, ShapeStore::Chained, ShapeStore::Chained};
    const Bytes good = Shape_File(source);
    auto entry = [](Bytes& file, int32_t n) { return &file[size_t(14 + 8 * n)]; };
    const struct {
        const char* What;
        void (*Damage)(Bytes& file, uint8_t* (*entry)(Bytes&, int32_t));
        uint16_t Frame;
    } cases[] = {
        {"offset past the end", [](Bytes& f, auto e) { Put_LE32(e(f, 0), uint32_t(f.size()) | 0x80000000u); }, 0},
        {"offset inside the table", [](Bytes& f, auto e) { Put_LE32(e(f, 0), 0x80000004u); }, 0},
        {"key image past the end", [](Bytes& f, auto e) { Put_LE32(e(f, 1) + 4, 0xFFFFFF); }, 1},
        {"chain to itself", [](Bytes& f, auto e) { Put_LE16(e(f, 2) + 4, 2); }, 2},
        {"chain forward", [](Bytes& f, auto e) { Put_LE16(e(f, 2) + 4, 3); }, 2},
        {"chain to a key frame", [](Bytes& f, auto e) { Put_LE16(e(f, 3) + 4, 0); }, 3},
        {"chain past the count", [](Bytes& f, auto e) { Put_LE16(e(f, 3) + 4, 900); }, 3},
        {"unknown kind", [](Bytes& f, auto e) { e(f, 1)[3] = 0x01; }, 1},
        {"table past the end", [](Bytes& f, auto) { Put_LE16(&f[0], 60000); }, 3},
        {"chain member past the end", [](Bytes& f, auto e) { Put_LE32(e(f, 2), 0x20FFFFFF); }, 3},
    };
    for (const auto& c : cases) {
        // Each case starts from an undamaged copy, so one failure cannot hide another.
        Bytes file = good;
        // The plus turns the lambda into a plain function pointer, the type Damage takes.
        c.Damage(file, +entry);
        Bytes out(64);
        EXPECT_EQ(Decode_Frame(file.data(), int32_t(file.size()), c.Frame, out.data()), -1) << c.What;
    }
    Bytes out(64);
    // Ten bytes do not even hold the 14-byte header, so the size must be checked before the count
    // is read.
    EXPECT_EQ(Decode_Frame(good.data(), 10, 0, out.data()), -1);  // shorter than a header
    EXPECT_EQ(Decode_Frame(nullptr, 100, 0, out.data()), -1);
    EXPECT_EQ(Decode_Frame(good.data(), int32_t(good.size()), 0, nullptr), -1);
}

TEST(ShapeSet, AccessorsAndRuns)
{
    std::vector<SetShapeSource> shapes(2);
    shapes[0].Width = 5;
    shapes[0].Height = 1;
    // Zeros are stored as a 0 followed by a run length, so the three in the middle become 0, 3.
    shapes[0].Pixels = {5, 0, 0, 0, 7};
    shapes[1].Width = 3;
    shapes[1].Height = 2;
    shapes[1].Pixels = {1, 2, 3, 4, 5, 6};
    Bytes set;
    std::string error;
    ASSERT_TRUE(Make_Shape_Set(shapes, set, error)) << error;
    EXPECT_EQ(Get_Shape_Count(set.data()), 2);
    EXPECT_EQ(Get_Shape_From_Set(set.data(), -1), nullptr);
    EXPECT_EQ(Get_Shape_From_Set(set.data(), 2), nullptr);
    EXPECT_EQ(Get_Shape_From_Set(nullptr, 0), nullptr);
    uint8_t* first = static_cast<uint8_t*>(Get_Shape_From_Set(set.data(), 0));
    // The count takes the first two bytes, and the offsets after it are measured from byte 2, not
    // from the start of the set.
    EXPECT_EQ(first, set.data() + 2 + Get_LE32(&set[2]));
    // The unpacked stream of the first is 5, 0, 3, 7.
    EXPECT_EQ(Get_Shape_Unpacked_Size(first), 4);
    // The stream follows a 10-byte header, which makes the whole shape 10 + 4 = 14 bytes.
    EXPECT_EQ(Bytes(first + 10, first + 14), (Bytes{5, 0, 3, 7}));
    uint8_t image[8];
    int32_t w = 0, h = 0;
    EXPECT_EQ(Expand_Set_Shape(first, image, 32, 32, &w, &h), 1);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(Bytes(image, image + 5), (Bytes{5, 0, 0, 0, 7}));

    // A run longer than the shape stops at its last pixel.
    first[12] = 250;
    // The run length now says 250 while four pixels remain. Filling the image first lets the check
    // on image[5] show that nothing was written beyond the fifth pixel.
    std::memset(image, 0xEE, sizeof(image));
    EXPECT_EQ(Expand_Set_Shape(first, image, 32, 32, &w, &h), 1);
    EXPECT_EQ(Bytes(image, image + 6), (Bytes{5, 0, 0, 0, 0, 0xEE}));
    // The true run length goes back because the checks below still use this shape.
    first[12] = 3;

    EXPECT_EQ(Get_Shape_Width(first), 5);
    EXPECT_EQ(Get_Shape_Size(nullptr), 0);
    EXPECT_EQ(Get_Shape_Size(first), 14);
    // The setter answers the previous height. The height is kept in one byte, so 300 becomes 300 -
    // 256 = 44.
    EXPECT_EQ(Set_Shape_Height(first, 300), 1);
    EXPECT_EQ(Get_Shape_Height(first), 44);
    // The stored height is a separate field that Set_Shape_Height leaves alone, and this is what
    // lets Restore_Shape_Height bring back 1. Restoring answers the height it replaces, 44.
    EXPECT_EQ(Get_Shape_Stored_Height(first), 1);
    EXPECT_EQ(Restore_Shape_Height(first), 44);
    EXPECT_EQ(Get_Shape_Height(first), 1);
}

TEST(ShapeSet, MouseShapesExpandOrAreRefused)
{
    const std::vector<SetShapeSource> shapes = Sample_Mouse_Shapes();
    Bytes set;
    std::string error;
    ASSERT_TRUE(Make_Shape_Set(shapes, set, error)) << error;
    for (int32_t i = 0; i < 3; ++i) {
        const uint8_t* shape = static_cast<const uint8_t*>(Get_Shape_From_Set(set.data(), i));
        uint8_t image[32 * 32];
        int32_t w = 0, h = 0;
        const int32_t result = Expand_Set_Shape(shape, image, 32, 32, &w, &h);
        // A shape wider than the 32-pixel limit is refused with 0, which is distinct from the -1
        // for damaged data.
        if (shapes[size_t(i)].Width > 32) {
            EXPECT_EQ(result, 0);
            continue;
        }
        ASSERT_EQ(result, 1);
        EXPECT_EQ(Bytes(image, image + w * h), shapes[size_t(i)].Pixels) << i;
    }
    // The packed one with a colour table: an index past the table, or a size
    // too small for its header, is damage.
    Bytes damaged = set;
    uint8_t* cross = static_cast<uint8_t*>(Get_Shape_From_Set(damaged.data(), 1));
    ASSERT_EQ(Get_Shape_Flags(cross), SET_SHAPE_COLOUR_TABLE);
    uint8_t image[32 * 32];
    // The word at offset 6 is the shape's size. With a colour table the header is 10 + 16 = 26
    // bytes, so a size of 20 ends inside the table.
    Put_LE16(cross + 6, 20);
    EXPECT_EQ(Expand_Set_Shape(cross, image, 32, 32, nullptr, nullptr), -1);
    std::vector<SetShapeSource> bad(1);
    bad[0].Width = 2;
    bad[0].Height = 1;
    bad[0].Pixels = {1, 2};
    bad[0].ColourTable = true;
    // This fills damaged with a new set, so cross may no longer be used from here on.
    ASSERT_TRUE(Make_Shape_Set(bad, damaged, error));
    uint8_t* shape = static_cast<uint8_t*>(Get_Shape_From_Set(damaged.data(), 0));
    // The table has 16 colours, so index 16 is the first one outside it and 15 the last one that
    // works.
    shape[26] = 16;  // the first pixel's index
    EXPECT_EQ(Expand_Set_Shape(shape, image, 32, 32, nullptr, nullptr), -1);
    shape[26] = 15;
    EXPECT_EQ(Expand_Set_Shape(shape, image, 32, 32, nullptr, nullptr), 1);
}

// Calls a command's entry point with words as its arguments. Words is a copy because the commands
// take writable strings, and the pointers stay good as the vector is not changed during the call.
// There is no program name: argv[0] is the first real argument.
int Run_Command(int (*command)(int, char**), std::vector<std::string> words)
{
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    return command(int(argv.size()), argv.data());
}

TEST(ShapeCommands, WriteWhatTheReadersRead)
{
    testsupport::TempDir dir;
    const ShapeFileSource source = Sample_Shape_Source(6, 5, 4, 2);
    // The arguments are the output file, the width, the height and then one file of raw pixels per
    // frame.
    std::vector<std::string> words = {dir.Path("UNIT.SHP"), "6", "5"};
    for (int32_t n = 0; n < 4; ++n) {
        const std::string name = "F" + std::to_string(n);
        dir.Write(name, source.Frames[size_t(n)]);
        words.push_back(dir.Path(name));
    }
    dir.Write("GAME.PAL", Palette());
    // The plain word list is kept so that the failing calls further down can start from it with
    // other options.
    std::vector<std::string> with_options = words;
    // One letter per frame: K for a key image, D for a delta on a key image and C for a chained
    // delta.
    with_options.insert(with_options.end(), {"--stores", "KDCD", "--palette", dir.Path("GAME.PAL")});
    ASSERT_EQ(Run_Command(Shape_Command, with_options), 0);
    const std::string text = dir.Read("UNIT.SHP");
    const Bytes file(text.begin(), text.end());
    // Byte 3 of an entry is its kind. Frame 2 has the letter C, so its entry must be marked as
    // chained.
    EXPECT_EQ(file[14 + 8 * 2 + 3], SHAPE_CHAINED_DELTA);
    uint8_t palette[768];
    EXPECT_EQ(Get_Shape_File_Palette(file.data(), palette, int32_t(file.size())), 1);
    for (uint16_t n = 0; n < 4; ++n) {
        Bytes out;
        EXPECT_EQ(Decode(file, n, out), 30);
        EXPECT_EQ(out, source.Frames[n]);
    }
    std::vector<std::string> bad = words;
    bad.insert(bad.end(), {"--stores", "KDCX"});
    EXPECT_NE(Run_Command(Shape_Command, bad), 0);
    bad = words;
    bad.insert(bad.end(), {"--stores", "CKKK"});  // a chain with nothing to start from
    EXPECT_NE(Run_Command(Shape_Command, bad), 0);
    // 7 x 5 asks for 35 bytes, but F0 holds 6 x 5 = 30.
    EXPECT_NE(Run_Command(Shape_Command, {dir.Path("X.SHP"), "7", "5", dir.Path("F0")}), 0);  // wrong size

    dir.Write("DOT", Bytes{0, 9, 9, 0});
    // The mouse option puts the three sample shapes first, so the added 2 x 2 shape gets index 3
    // and the count is 4.
    ASSERT_EQ(Run_Command(Shape_Set_Command, {dir.Path("MOUSE.SHP"), "--mouse", "2", "2", dir.Path("DOT"), "packed"}),
              0);
    const std::string set_text = dir.Read("MOUSE.SHP");
    Bytes set(set_text.begin(), set_text.end());
    ASSERT_EQ(Get_Shape_Count(set.data()), 4);
    uint8_t image[4];
    int32_t w = 0, h = 0;
    EXPECT_EQ(Expand_Set_Shape(Get_Shape_From_Set(set.data(), 3), image, 32, 32, &w, &h), 1);
    EXPECT_EQ(Bytes(image, image + 4), (Bytes{0, 9, 9, 0}));
    EXPECT_EQ(Get_Shape_Flags(Get_Shape_From_Set(set.data(), 0)), SET_SHAPE_UNPACKED);
}

// ---- the cache ----

class ShapeCacheTest : public ::testing::Test {
protected:
    // Starts each test with an empty cache that is switched on, whatever memory the machine has.
    // The buffers are allocated at the first decode, so a test may still change their sizes after
    // this.
    void SetUp() override
    {
        Reset_Shape_Cache();
        Shape_Cache_Memory_Probe = [] { return uint64_t(64) << 20; };
        Init_Shape_Cache();
    }
    void TearDown() override
    {
        Reset_Shape_Cache();
        Shape_Cache_Memory_Probe = Saved;
    }
    uint64_t (*Saved)() = Shape_Cache_Memory_Probe;
};

TEST_F(ShapeCacheTest, ThresholdAndChoice)
{
    // Static, so that the probe can read it without a capture and later assignments change what
    // the probe reports.
    static uint64_t memory = 0;
    Shape_Cache_Memory_Probe = [] { return memory; };
    // Exactly 16 MB is still too little; the cache needs at least one byte more.
    memory = 16777216;
    EXPECT_EQ(Init_Shape_Cache(), 0);
    EXPECT_EQ(ShapeCacheEnabled, 0);
    Disable_Shape_Cache();
    // Restoring cannot turn on a cache that Init_Shape_Cache refused. It only goes back to the
    // choice made there.
    EXPECT_EQ(Restore_Shape_Cache(), 0);
    memory = 16777217;
    EXPECT_EQ(Init_Shape_Cache(), 1);
    Disable_Shape_Cache();
    EXPECT_EQ(ShapeCacheEnabled, 0);
    EXPECT_EQ(Restore_Shape_Cache(), 1);
}

TEST_F(ShapeCacheTest, OffDecodesIntoTheWorkBuffer)
{
    Disable_Shape_Cache();
    const ShapeFileSource source = Sample_Shape_Source(10, 10, 3, 2);
    Bytes file = Shape_File(source);
    Bytes work(100);
    // With the cache off the caller's own buffer comes back, holding bare pixels and no record,
    // and the stored size stays 0.
    EXPECT_EQ(Decode_Shape_Frame(file.data(), int32_t(file.size()), 2, work.data()), work.data());
    EXPECT_EQ(Get_Last_Frame_Size(), 0);
    EXPECT_EQ(work, source.Frames[2]);
    // In this state the pointer already is the pixel data, so the accessor hands it back
    // unchanged.
    EXPECT_EQ(Get_Cached_Frame_Data(work.data()), work.data());
    EXPECT_EQ(Decode_Shape_Frame(file.data(), int32_t(file.size()), 3, work.data()), nullptr);
    EXPECT_EQ(BigShapeBuffer, nullptr);  // nothing is allocated while off
}

TEST_F(ShapeCacheTest, HitsReturnTheSameRecord)
{
    const ShapeFileSource source = Sample_Shape_Source(10, 7, 4, 4);
    Bytes file = Shape_File(source);
    Bytes work(70);
    void* first = Decode_Shape_Frame(file.data(), int32_t(file.size()), 0, work.data());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, BigShapeBuffer);  // the record at offset 0 is found again
    EXPECT_EQ(static_cast<FrameRecord*>(first)->RowTypeKey, ROW_TYPES_UNBUILT);
    EXPECT_EQ(Get_Last_Frame_Size(), 70);
    // Registering writes into the file's image in memory: the mark replaces the x word at offset 2
    // and the slot number the y word at offset 4. The file must therefore be writable.
    EXPECT_EQ(Get_LE16(&file[2]), SHAPE_REGISTERED_MARK);
    EXPECT_EQ(Get_LE16(&file[4]), 0);
    void* again = Decode_Shape_Frame(file.data(), int32_t(file.size()), 0, work.data());
    EXPECT_EQ(again, first);
    // Get_Last_Frame_Size tells a hit from a decode: 0 means nothing new was stored, and here 70
    // would mean the frame was decoded again.
    EXPECT_EQ(Get_Last_Frame_Size(), 0);
    for (uint16_t n = 0; n < 4; ++n) {
        void* record = Decode_Shape_Frame(file.data(), int32_t(file.size()), n, work.data());
        ASSERT_NE(record, nullptr);
        // A frame of 10 x 7 = 70 bytes is no multiple of 4, so the next record needs padding
        // before it.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(record) % 4, 0u);
        EXPECT_EQ(Bytes(Get_Cached_Frame_Data(record), Get_Cached_Frame_Data(record) + 70), source.Frames[n]);
    }
    EXPECT_EQ(Decode_Shape_Frame(file.data(), int32_t(file.size()), 4, work.data()), nullptr);
    EXPECT_EQ(Get_Last_Frame_Size(), 0);
}

TEST_F(ShapeCacheTest, StoredCoordinatesAreNoRegistration)
{
    // A file whose own x and y look like a mark and a slot number.
    const ShapeFileSource source = Sample_Shape_Source(6, 6, 2, 8);
    // Two copies of one file differ only by address, so the cache has to recognise the file itself
    // and not its contents.
    Bytes one = Shape_File(source), two = Shape_File(source);
    Bytes work(36);
    ASSERT_NE(Decode_Shape_Frame(one.data(), int32_t(one.size()), 0, work.data()), nullptr);
    Put_LE16(&two[2], SHAPE_REGISTERED_MARK);
    Put_LE16(&two[4], 0);  // one's slot
    void* record = Decode_Shape_Frame(two.data(), int32_t(two.size()), 1, work.data());
    EXPECT_EQ(Get_Last_Frame_Size(), 36);  // decoded, not taken from one's index
    // The false claim to slot 0 is rejected and the file gets the next free slot.
    EXPECT_EQ(Get_LE16(&two[4]), 1);
    EXPECT_EQ(Bytes(Get_Cached_Frame_Data(record), Get_Cached_Frame_Data(record) + 36), source.Frames[1]);
    Put_LE16(&two[4], 1400);  // a y value past every slot
    EXPECT_NE(Decode_Shape_Frame(two.data(), int32_t(two.size()), 1, work.data()), nullptr);
    // Once its slot number is overwritten the file can no longer be matched to slot 1, so it
    // registers anew and takes slot 2.
    EXPECT_EQ(Get_LE16(&two[4]), 2);
}

TEST_F(ShapeCacheTest, TheaterSlotsStartOverAfterClearing)
{
    const ShapeFileSource source = Sample_Shape_Source(12, 12, 2, 6);
    Bytes tree = Shape_File(source), rock = Shape_File(source), unit = Shape_File(source);
    Bytes work(144);
    // This frame goes into the general buffer at slot 0. The end of the test checks that clearing
    // the theater shapes has left it alone.
    ASSERT_NE(Decode_Shape_Frame(unit.data(), int32_t(unit.size()), 0, work.data()), nullptr);
    TheaterShapeMode = 1;
    void* record = Decode_Shape_Frame(tree.data(), int32_t(tree.size()), 1, work.data());
    // Theater files are numbered from 1000, so the slot number alone tells which buffer holds a
    // file's frames.
    EXPECT_EQ(Get_LE16(&tree[4]), 1000);
    EXPECT_EQ(record, TheaterShapeBuffer);
    EXPECT_EQ(static_cast<FrameRecord*>(record)->TheaterFlag, uint32_t(FRAME_IN_THEATER_BUFFER));
    TheaterShapeMode = 0;
    // Found in the theater buffer by its slot, whatever the mode says now.
    EXPECT_EQ(Decode_Shape_Frame(tree.data(), int32_t(tree.size()), 1, work.data()), record);
    EXPECT_EQ(Get_Last_Frame_Size(), 0);

    Clear_Theater_Shapes();
    EXPECT_EQ(NextTheaterShapeSlot, 1000);
    TheaterShapeMode = 1;
    record = Decode_Shape_Frame(rock.data(), int32_t(rock.size()), 0, work.data());
    // After clearing, numbering and storage both begin again, so the rock gets the slot and the
    // address the tree had.
    EXPECT_EQ(Get_LE16(&rock[4]), 1000);
    EXPECT_EQ(record, TheaterShapeBuffer);
    // The old tree's mark names a slot that is now the rock's: it registers again.
    record = Decode_Shape_Frame(tree.data(), int32_t(tree.size()), 1, work.data());
    EXPECT_EQ(Get_LE16(&tree[4]), 1001);
    // 144 shows a real decode. A hit through the old mark would have returned the rock's frame.
    EXPECT_EQ(Get_Last_Frame_Size(), 144);
    TheaterShapeMode = 0;
    void* kept = Decode_Shape_Frame(unit.data(), int32_t(unit.size()), 0, work.data());
    EXPECT_EQ(kept, BigShapeBuffer);
    EXPECT_EQ(Get_Last_Frame_Size(), 0);
}

TEST_F(ShapeCacheTest, GrowthKeepsEveryFrame)
{
    // A buffer small enough to run low after a few frames of 64 x 64.
    BigShapeBufferSize = 131072 + 5 * 4200;
    // Twelve frames of 4096 bytes are more than the space above the low-water mark, so the request
    // comes before they run out.
    const ShapeFileSource source = Sample_Shape_Source(64, 64, 12, 7);
    Bytes file = Shape_File(source);
    Bytes work(64 * 64);
    int32_t n = 0;
    // The request is raised while decoding, but the growth waits for a separate call. n ends as
    // the number of frames stored before it.
    while (!BigShapeBufferGrowRequest && n < 12) {
        ASSERT_NE(Decode_Shape_Frame(file.data(), int32_t(file.size()), uint16_t(n++), work.data()), nullptr);
    }
    ASSERT_TRUE(BigShapeBufferGrowRequest);
    const uint32_t before = BigShapeBufferSize;
    Grow_Big_Shape_Buffer();
    // The buffer grows by a fixed step of 204800 bytes.
    EXPECT_EQ(BigShapeBufferSize, before + 204800);
    EXPECT_EQ(BigShapeBufferGrowRequest, 0);
    for (int32_t i = 0; i < 12; ++i) {
        void* record = Decode_Shape_Frame(file.data(), int32_t(file.size()), uint16_t(i), work.data());
        // Growing may move the block, so records are asked for again rather than kept. Frames
        // below n must be hits with size 0, and the others are decoded now.
        EXPECT_EQ(Get_Last_Frame_Size(), i < n ? 0 : 64 * 64) << i;
        EXPECT_EQ(Bytes(Get_Cached_Frame_Data(record), Get_Cached_Frame_Data(record) + 4096), source.Frames[i]);
    }
}

TEST_F(ShapeCacheTest, LowWaterMarkIsExact)
{
    const ShapeFileSource source = Sample_Shape_Source(4, 4, 1, 7);
    Bytes file = Shape_File(source);
    Bytes work(16);
    // The check comes before the store: 131,072 free bytes ask for nothing, 131,071 do.
    BigShapeBufferSize = 131072;
    // The buffer is allocated by this first decode with the size just set, so all of it is free
    // when the check is made.
    Decode_Shape_Frame(file.data(), int32_t(file.size()), 0, work.data());
    EXPECT_EQ(BigShapeBufferGrowRequest, 0);
    // A new size only takes effect with a new allocation, so the cache is reset in between.
    Reset_Shape_Cache();
    Init_Shape_Cache();
    BigShapeBufferSize = 131071;
    Decode_Shape_Frame(file.data(), int32_t(file.size()), 0, work.data());
    EXPECT_EQ(BigShapeBufferGrowRequest, 1);
}

TEST_F(ShapeCacheTest, FramesThatDoNotFitAreStillDrawn)
{
    // A theater buffer too small for a frame: nothing is written past it.
    TheaterShapeBufferSize = 200;
    // 20 x 20 = 400 pixels cannot fit in 200 bytes.
    const ShapeFileSource source = Sample_Shape_Source(20, 20, 2, 3);
    Bytes file = Shape_File(source);
    Bytes work(400);
    TheaterShapeMode = 1;
    // Asking for frame 0 again after frame 1 checks that a frame in the spill area is produced
    // anew and not assumed to be still there.
    for (uint16_t n : {0, 1, 0}) {
        void* record = Decode_Shape_Frame(file.data(), int32_t(file.size()), n, work.data());
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(static_cast<FrameRecord*>(record)->TheaterFlag, uint32_t(FRAME_IN_SPILL));
        EXPECT_EQ(Bytes(Get_Cached_Frame_Data(record), Get_Cached_Frame_Data(record) + 400), source.Frames[n]);
        // The fill pointer stays at the start: a frame that does not fit takes up none of the
        // buffer.
        EXPECT_EQ(TheaterShapeBufferFill, TheaterShapeBuffer);
    }
    TheaterShapeMode = 0;
}

TEST_F(ShapeCacheTest, FilesPastTheLastSlotAreDrawnUncached)
{
    const ShapeFileSource source = Sample_Shape_Source(5, 5, 1, 3);
    Bytes work(25);
    // Both slot ranges are tried, each with its next slot already at its limit and with a file
    // that has not been registered.
    for (int32_t theater : {0, 1}) {
        Bytes file = Shape_File(source);
        TheaterShapeMode = theater;
        (theater ? NextTheaterShapeSlot : NextBigShapeSlot) = theater ? SHAPE_SLOTS : BIG_SHAPE_SLOTS;
        void* record = Decode_Shape_Frame(file.data(), int32_t(file.size()), 0, work.data());
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(static_cast<FrameRecord*>(record)->TheaterFlag, uint32_t(FRAME_IN_SPILL));
        EXPECT_EQ(Bytes(Get_Cached_Frame_Data(record), Get_Cached_Frame_Data(record) + 25), source.Frames[0]);
        // Without a slot the file must stay unmarked, or a later call would look it up under a
        // number it does not own.
        EXPECT_NE(Get_LE16(&file[2]), SHAPE_REGISTERED_MARK);
    }
    TheaterShapeMode = 0;
    // A refused registration must not move the counters beyond their limits.
    EXPECT_EQ(NextBigShapeSlot, BIG_SHAPE_SLOTS);
    EXPECT_EQ(NextTheaterShapeSlot, SHAPE_SLOTS);
}

TEST_F(ShapeCacheTest, FailedGrowthKeepsTheBlockAndForgetsItsFramesLater)
{
    const ShapeFileSource source = Sample_Shape_Source(8, 8, 2, 3);
    Bytes file = Shape_File(source);
    Bytes work(64);
    ASSERT_NE(Decode_Shape_Frame(file.data(), int32_t(file.size()), 0, work.data()), nullptr);
    uint8_t* block = BigShapeBuffer;
    BigShapeBufferGrowRequest = 1;
    // A further 204800 bytes would take the size past INT32_MAX, so the growth fails before a new
    // block replaces the old one.
    BigShapeBufferSize = uint32_t(INT32_MAX) - 1000;  // a growth past what a block may be
    Grow_Big_Shape_Buffer();
    EXPECT_EQ(ShapeCacheEnabled, 0);
    // The failed growth switches the cache off but keeps the old block, so records handed out
    // earlier still point to valid memory.
    EXPECT_EQ(BigShapeBuffer, block);
    // The size was only altered to force the failure, so it is put back before the block is used
    // again.
    BigShapeBufferSize = BIG_SHAPE_BUFFER_START;
    EXPECT_EQ(Restore_Shape_Cache(), 1);
    // Restoring rewinds the fill pointer to the start of the block. The next frames overwrite the
    // old ones, so earlier offsets must no longer count as hits.
    EXPECT_EQ(BigShapeBufferFill, BigShapeBuffer);
    EXPECT_NE(Decode_Shape_Frame(file.data(), int32_t(file.size()), 0, work.data()), nullptr);
    EXPECT_EQ(Get_Last_Frame_Size(), 64);  // decoded again, not read from the old offsets
}

}  // namespace
