// Shape drawing: the row routines against the whole-frame routines, the
// pixel rule's effects, clipping, and the eight-pixel copy.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "library/globals.h"
#include "library/processor.h"
#include "library/video/drawbuff.h"
#include "library/video/shape.h"
#include "library/video/shapecache.h"
#include "library/video/shapedraw.h"
#include "library/video/shaperows.h"
#include "tools/shape_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One step of a linear congruential generator. It moves the caller's state on in place and answers
// the upper 16 bits, so results run from 0 to 65535. The same seed gives the same sequence, and
// the tests rely on that to build a background twice and compare the two.
uint32_t Next(uint32_t& state)
{
    state = state * 1103515245u + 12345u;
    return state >> 16;
}

// A page of memory with a known background; pixels outside it would show.
struct Page {
    // The seed comes by value, so Page(100, 30, 5) builds the same background each time and a
    // fresh page can serve as the picture of an undrawn one. Buffer is set up over the storage of
    // Pixels, so drawing through Buffer shows in Pixels, and Pixels must not be resized while
    // Buffer is in use.
    Page(int32_t width, int32_t height, uint32_t seed) : Pixels(size_t(width) * height), Buffer(width, height, nullptr)
    {
        for (uint8_t& pixel : Pixels) pixel = uint8_t(Next(seed));
        Buffer.Init(width, height, Pixels.data(), int32_t(Pixels.size()), 0);
    }
    Bytes Pixels;
    DrawBuffer Buffer;
};

// Effect tables in the layout the drawing code reads. The first 256 bytes of Translucency give a
// table number for each source colour, 255 meaning opaque. Three blend tables of 256 bytes follow,
// each indexed by the background colour.
struct Tables {
    Bytes Translucency = Bytes(256 + 3 * 256);
    Bytes Fade = Bytes(256);
    explicit Tables(uint32_t seed)
    {
        // Colours below 128 stay opaque and the rest are spread over the three tables. Colour 200
        // gets 200 % 3 = 2, so over background 10 it becomes the byte at 256 + 2 * 256 + 10.
        for (int32_t c = 0; c < 256; ++c) Translucency[size_t(c)] = uint8_t(c < 128 ? 255 : c % 3);
        for (size_t i = 256; i < Translucency.size(); ++i) Translucency[i] = uint8_t(Next(seed));
        for (uint8_t& f : Fade) f = uint8_t(Next(seed));
    }
};

// Turns effect bits, which index the row table, into the draw flags that ask for the same effects.
// Counting mode from 0 to 15 therefore covers each combination of the four.
int32_t Flags_Of(int32_t mode)
{
    return ((mode & SHAPE_EFFECT_TRANSPARENT) ? SHAPE_TRANSPARENT : 0) |
           ((mode & SHAPE_EFFECT_TRANSLUCENT) ? SHAPE_TRANSLUCENT : 0) |
           ((mode & SHAPE_EFFECT_FADE) ? SHAPE_FADING : 0) | ((mode & SHAPE_EFFECT_SHIMMER) ? SHAPE_SHIMMER : 0);
}

// One frame of random pixels, a third of them 0 and some rows all 0.
ShapeFileSource Random_Frame(uint16_t width, uint16_t height, uint32_t seed)
{
    ShapeFileSource source;
    source.Width = width;
    source.Height = height;
    Bytes frame(size_t(width) * height);
    for (int32_t y = 0; y < height; ++y) {
        // Rows 2, 6, 10 and so on are wholly 0, which gives the row analysis rows that a
        // transparent draw can skip.
        const bool empty = y % 4 == 2;
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t r = Next(seed);
            // 1 + r % 255 lies in 1 to 255, so a pixel meant to be solid cannot turn into the
            // transparent 0 by chance.
            frame[size_t(y) * width + x] = empty || r % 3 == 0 ? 0 : uint8_t(1 + r % 255);
        }
    }
    source.Frames.push_back(frame);
    return source;
}

// The cache, the row table and the memory probe are globals shared by all tests in the program.
// The fixture resets them on both sides of each test, so neither a cached frame nor an enabled
// wide routine carries over.
class ShapeDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Reset_Shape_Cache();
        Reset_Shape_Row_Table();
        // The probe must be in place before Init_Shape_Cache, which decides from its answer
        // whether the cache may run. A fixed 64 MB makes that decision the same on each machine.
        Shape_Cache_Memory_Probe = [] { return uint64_t(64) << 20; };
        Init_Shape_Cache();
    }
    void TearDown() override
    {
        Reset_Shape_Cache();
        Reset_Shape_Row_Table();
        Shape_Cache_Memory_Probe = Saved;
    }

    // Draws frame 0 of file at (x, y) with the cache on or off; answers the page.
    Bytes Draw(Bytes& file, bool cached, int32_t x, int32_t y, int32_t flags, const ShapeEffects& effects,
               uint32_t seed = 5, int32_t page_width = 100, int32_t page_height = 30, int32_t view_width = 0)
    {
        Cached(cached);
        Page page(page_width, page_height, seed);
        // A view_width of 0 stands for the full page width. A smaller value clips at the view's
        // right edge while the page behind it stays wider, so a write past the view lands in
        // memory the test can inspect.
        ViewPort view(&page.Buffer, 0, 0, view_width ? view_width : page_width, page_height);
        const int32_t w = Get_Shape_File_Width(file.data()), h = Get_Shape_File_Height(file.data());
        // Work is a member because, with the cache off, the decoded frame is this buffer itself.
        // Resizing it here ends the life of a frame pointer from an earlier uncached call.
        Work.assign(size_t(w) * h, 0);
        // With the cache on this is a frame record and with it off plain pixels. Blit_Shape_Frame
        // takes either, so the cache setting must not change between the decode and the blit.
        void* frame = Decode_Shape_Frame(file.data(), int32_t(file.size()), 0, Work.data());
        EXPECT_NE(frame, nullptr);
        Blit_Shape_Frame(x, y, w, h, frame, view, flags, effects);
        return page.Pixels;
    }

    // Restore_Shape_Cache only turns the cache back on if Init_Shape_Cache had allowed it, so this
    // depends on the probe set in SetUp.
    void Cached(bool on)
    {
        if (on) {
            Restore_Shape_Cache();
        } else {
            Disable_Shape_Cache();
        }
    }

    // Initialised when the fixture is constructed, which is before SetUp replaces the probe, so it
    // holds the original for TearDown.
    uint64_t (*Saved)() = Shape_Cache_Memory_Probe;
    Bytes Work;
};

Bytes File_Of(const ShapeFileSource& source)
{
    Bytes file;
    std::string error;
    EXPECT_TRUE(Make_Shape_File(source, file, error)) << error;
    return file;
}

// Draws the same frame twice over equal backgrounds, once through the cached record with its row
// types and once as plain pixels, and expects identical pages. The plain path thus serves as the
// reference for the row routines.
TEST_F(ShapeDrawTest, RowRoutinesDrawWhatTheWholeFrameRoutinesDraw)
{
    const Tables tables(11);
    // The ordinary pass has to come first: enabling the wide rows changes the shared table, and
    // nothing in the loop changes it back.
    for (bool wide : {false, true}) {
        if (wide) Enable_MMX_Shape_Rows();
        for (int32_t mode = 0; mode < 16; ++mode) {
            // The widths sit on and beside multiples of 8, 16 and 32, where a routine working in
            // blocks passes over to its leftover pixels.
            for (int32_t width : {1, 7, 8, 9, 16, 17, 31, 32, 33, 64}) {
                for (int32_t fade_count : {1, 3}) {
                    for (int32_t level : {256, 100}) {
                        // A fade count means nothing without the fade effect, and a level nothing
                        // without shimmer, so those combinations would only repeat earlier ones.
                        if (!(mode & SHAPE_EFFECT_FADE) && fade_count == 3) continue;
                        if (!(mode & SHAPE_EFFECT_SHIMMER) && level != 256) continue;
                        // An empty cache puts the next frame's record at the very start of
                        // BigShapeBuffer, and the RowTypeKey check below reads it from there.
                        Reset_Shape_Cache();
                        Init_Shape_Cache();
                        Bytes file = File_Of(Random_Frame(uint16_t(width), 9, uint32_t(width * 16 + mode)));
                        // Odd widths use a positive phase and even ones a negative phase, which
                        // covers shimmer reading to the right on the same row and to the left on
                        // the row below.
                        ShapeEffects effects{tables.Translucency.data(), tables.Fade.data(), fade_count,
                                             width % 2 ? 3 : -5, level};
                        int32_t flags = Flags_Of(mode) | (level != 256 ? SHAPE_SHIMMER_LEVEL : 0);
                        const Bytes rows = Draw(file, true, 10, 12, flags, effects);
                        // Equal pages alone would not show which path ran. The key holding these
                        // flags proves that row types were built for this draw.
                        EXPECT_EQ(reinterpret_cast<FrameRecord*>(BigShapeBuffer)->RowTypeKey,
                                  uint32_t(flags & SHAPE_ROW_TYPE_FLAGS));
                        const Bytes whole = Draw(file, false, 10, 12, flags, effects);
                        EXPECT_EQ(rows, whole) << "mode " << mode << " width " << width << " fade " << fade_count
                                               << " level " << level << (wide ? " wide" : "");
                        const Bytes untouched = Page(100, 30, 5).Pixels;
                        for (int32_t y = 0; y < 30; ++y) {
                            for (int32_t x = 0; x < 100; ++x) {
                                // The frame covers columns 10 to 9 + width and rows 12 to 20.
                                // Whatever lies outside must still equal the seeded background.
                                if (x >= 10 && x < 10 + width && y >= 12 && y < 21) continue;
                                ASSERT_EQ(rows[size_t(y * 100 + x)], untouched[size_t(y * 100 + x)])
                                    << "mode " << mode << " width " << width << " wrote at " << x << "," << y;
                            }
                        }
                    }
                }
            }
        }
    }
}

TEST_F(ShapeDrawTest, ClippedOffTheRightMatchesTheRowPath)
{
    // Without shimmer, the row routines and the clipped whole-frame routine
    // agree on every column both draw.
    const Tables tables(4);
    for (int32_t mode = 0; mode < 8; ++mode) {
        Bytes file = File_Of(Random_Frame(33, 6, uint32_t(mode)));
        const ShapeEffects effects{tables.Translucency.data(), tables.Fade.data(), 2, 0, 0};
        // 67 + 33 = 100, so the frame ends exactly at the page edge and is drawn unclipped. The
        // second draw uses a view of 99 columns, which cuts one column off and leaves the row
        // path.
        const Bytes rows = Draw(file, true, 67, 3, Flags_Of(mode), effects);
        const Bytes clipped = Draw(file, true, 67, 3, Flags_Of(mode), effects, 5, 100, 30, 99);
        for (int32_t y = 3; y < 9; ++y) {
            for (int32_t x = 67; x < 99; ++x)
                ASSERT_EQ(rows[size_t(y * 100 + x)], clipped[size_t(y * 100 + x)]) << mode;
            // Column 99 is inside the page but outside the view, so the clipped draw must leave it
            // as background.
            EXPECT_EQ(clipped[size_t(y * 100 + 99)], Page(100, 30, 5).Pixels[size_t(y * 100 + 99)]);
        }
    }
}

// A 1-row frame over a 1-row page whose background is given.
Bytes Row_Draw(const Bytes& pixels, const Bytes& background, int32_t flags, const ShapeEffects& effects, int32_t x = 0)
{
    // Both inputs are copied: the page is drawn on and returned, and the blit needs a frame
    // pointer it may write through. The background's length sets the page width, so a long
    // background gives shimmer pixels to read beyond the frame.
    Bytes page = background;
    DrawBuffer buffer(int32_t(page.size()), 1, page.data());
    Bytes frame = pixels;
    // The frame passed on is bare pixels. With the cache on, the blit would take the pointer for a
    // frame record. The cache stays off for the rest of the calling test.
    Disable_Shape_Cache();
    Blit_Shape_Frame(x, 0, int32_t(frame.size()), 1, frame.data(), buffer, flags, effects);
    return page;
}

TEST_F(ShapeDrawTest, PixelRuleExamples)
{
    EXPECT_EQ(Row_Draw({0, 0, 0, 7, 0, 9}, Bytes(6, 1), SHAPE_TRANSPARENT, {}), (Bytes{1, 1, 1, 7, 1, 9}));

    // A map of 256 entries and one blend table. Colour 7 points to table 0, whose entry for
    // background 1 is 4, so 7 over 1 gives 4. Colour 8 keeps 255 and is copied as it is.
    Bytes translucency(512, 255);
    translucency[7] = 0;
    translucency[256 + 1] = 4;
    const ShapeEffects blend{translucency.data(), nullptr, 0, 0, 0};
    EXPECT_EQ(Row_Draw({7, 8}, {1, 1}, SHAPE_TRANSLUCENT, blend), (Bytes{4, 8}));

    Bytes fade(256);
    for (int32_t i = 0; i < 256; ++i) fade[size_t(i)] = uint8_t(i + 1);
    EXPECT_EQ(Row_Draw({10}, {0}, SHAPE_FADING, {nullptr, fade.data(), 3, 0, 0}), (Bytes{13}));
    // Only the low six bits of the count matter: 65 & 63 = 1, so 10 is faded once, to 11.
    EXPECT_EQ(Row_Draw({10}, {0}, SHAPE_FADING, {nullptr, fade.data(), 65, 0, 0}), (Bytes{11}));
    EXPECT_EQ(Row_Draw({10}, {0}, SHAPE_FADING, {nullptr, fade.data(), 0, 0, 0}), (Bytes{10}));
    // The fade applies to the blended colour.
    EXPECT_EQ(Row_Draw({7}, {1}, SHAPE_TRANSLUCENT | SHAPE_FADING, {translucency.data(), fade.data(), 1, 0, 0}),
              (Bytes{5}));
    // Flags without effect change nothing.
    EXPECT_EQ(Row_Draw({0, 3}, {1, 1}, SHAPE_TRANSPARENT | 0x10 | 0x80 | 0x800, {}), (Bytes{1, 3}));

    // Shimmer at full level: each pixel takes the background 1, 3, 2, 5, 2, 3, 4, 1 ... to its right.
    Bytes background(64);
    // Each background pixel holds 100 plus its position, so a drawn value tells directly which
    // position it was read from.
    for (int32_t i = 0; i < 64; ++i) background[size_t(i)] = uint8_t(100 + i);
    const Bytes shimmered = Row_Draw(Bytes(10, 1), background, SHAPE_SHIMMER, {nullptr, nullptr, 0, 0, 0});
    // The pattern is eight steps long and wraps, so the last two entries repeat the first two.
    const int32_t steps[] = {1, 3, 2, 5, 2, 3, 4, 1, 1, 3};
    for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(shimmered[size_t(i)], 100 + i + steps[i]) << i;
    // Transparent pixels stay background and do not move the index on.
    const Bytes holes =
        Row_Draw({1, 0, 1, 0, 1}, background, SHAPE_SHIMMER | SHAPE_TRANSPARENT, {nullptr, nullptr, 0, 0, 0});
    // The solid pixels at 0, 2 and 4 use steps 1, 3 and 2, giving 101, 102 + 3 = 105 and 104 + 2 =
    // 106. Had the holes used up steps, the pixel at 2 would have read 104.
    EXPECT_EQ(Bytes(holes.begin(), holes.begin() + 5), (Bytes{101, 101, 105, 103, 106}));
    // The phase picks the first step: 5 starts at index 5, 8 at index 0.
    EXPECT_EQ(Row_Draw({1}, background, SHAPE_SHIMMER, {nullptr, nullptr, 0, 5, 0})[0], 100 + 3);
    EXPECT_EQ(Row_Draw({1}, background, SHAPE_SHIMMER, {nullptr, nullptr, 0, 8, 0})[0], 100 + 1);
    // Level 0 displaces nothing.
    EXPECT_EQ(Row_Draw({1, 2}, background, SHAPE_SHIMMER | SHAPE_SHIMMER_LEVEL, {nullptr, nullptr, 0, 0, 0})[1], 2);
}

TEST_F(ShapeDrawTest, ShimmerOnTheNextRowStaysInsideTheBuffer)
{
    Bytes page(20 * 3);
    // Each pixel holds its own offset, and 60 pixels fit in a byte without repeats, so a result
    // names the offset it was read from.
    for (size_t i = 0; i < page.size(); ++i) page[i] = uint8_t(i);
    DrawBuffer buffer(20, 3, page.data());
    Bytes frame(4, 9);
    Disable_Shape_Cache();
    Blit_Shape_Frame(6, 0, 4, 1, frame.data(), buffer, SHAPE_SHIMMER, ShapeEffects{nullptr, nullptr, 0, -3, 0});
    // Index 3: 5 to the left one row down, then 2, 4, 3.
    EXPECT_EQ(page[6], 20 + 6 - 5);
    EXPECT_EQ(page[7], 20 + 7 - 2);
    EXPECT_EQ(page[8], 20 + 8 - 4);
    EXPECT_EQ(page[9], 20 + 9 - 3);
    // On the last row the reads below it take the pixel under the drawn one;
    // at the right end those past the buffer do the same.
    Blit_Shape_Frame(16, 2, 4, 1, frame.data(), buffer, SHAPE_SHIMMER, ShapeEffects{nullptr, nullptr, 0, -1, 0});
    // Offset 56 is row 2, column 16. A row further down would start at offset 60, past the buffer,
    // so the four pixels keep their own background.
    EXPECT_EQ(Bytes(page.begin() + 56, page.end()), (Bytes{56, 57, 58, 59}));
    Blit_Shape_Frame(16, 2, 4, 1, frame.data(), buffer, SHAPE_SHIMMER, ShapeEffects{nullptr, nullptr, 0, 0, 0});
    // With phase 0 the steps are 1, 3, 2, 5. Only 56 + 1 = 57 is inside the buffer; 60, 60 and 64
    // are not, so those pixels take 57, 58 and 59 from beneath themselves.
    EXPECT_EQ(Bytes(page.begin() + 56, page.end()), (Bytes{57, 57, 58, 59}));
}

TEST_F(ShapeDrawTest, ClippingAtEveryEdge)
{
    ShapeFileSource source = Random_Frame(24, 10, 77);
    Bytes file = File_Of(source);
    const Bytes& frame = source.Frames[0];
    struct Case {
        int32_t X, Y;
    };
    for (bool cached : {false, true}) {
        // (-23, -9) and (99, 29) leave a single visible pixel in opposite corners. (100, 3), (40,
        // 30), (-24, 3) and (40, -10) lie just outside and must draw nothing, while (0, 0) needs
        // no clipping.
        for (Case c : {Case{-5, 3}, Case{90, 3}, Case{40, -4}, Case{40, 25}, Case{-23, -9}, Case{99, 29}, Case{100, 3},
                       Case{40, 30}, Case{-24, 3}, Case{40, -10}, Case{0, 0}}) {
            // With flags 0 the zeros are drawn like other colours, so the expected page takes each
            // visible frame pixel without a test for 0.
            const Bytes drawn = Draw(file, cached, c.X, c.Y, 0, {});
            Bytes expected = Page(100, 30, 5).Pixels;
            for (int32_t y = 0; y < 10; ++y) {
                for (int32_t x = 0; x < 24; ++x) {
                    const int32_t px = c.X + x, py = c.Y + y;
                    if (px >= 0 && px < 100 && py >= 0 && py < 30)
                        expected[size_t(py * 100 + px)] = frame[size_t(y * 24 + x)];
                }
            }
            EXPECT_EQ(drawn, expected) << c.X << "," << c.Y << (cached ? " cached" : "");
        }
    }
}

// Centred on 12, a width of 24 starts at 12 - 12 = 0. A width of 25 is halved to 12 and also
// starts at 0, ending at column 24; rounding up would start it at -1 and leave column 24 as
// background.
TEST_F(ShapeDrawTest, CentringHalvesTowardMinusInfinity)
{
    for (int32_t width : {24, 25}) {
        ShapeFileSource source = Random_Frame(uint16_t(width), 24, 1);
        for (uint8_t& p : source.Frames[0]) p = 9;
        Bytes file = File_Of(source);
        const Bytes drawn = Draw(file, false, 12, 12, SHAPE_CENTER, {}, 5, 40, 40);
        const Bytes background = Page(40, 40, 5).Pixels;
        EXPECT_EQ(drawn[0], 9) << width;
        EXPECT_EQ(drawn[size_t(23 * 40 + width - 1)], 9) << width;
        EXPECT_EQ(drawn[size_t(24 * 40)], background[24 * 40]) << width;
        EXPECT_EQ(drawn[size_t(width)], background[size_t(width)]) << width;
    }
}

TEST_F(ShapeDrawTest, RowTypesBelongToTheirFlagsAndTable)
{
    ShapeFileSource source;
    source.Width = 4;
    source.Height = 3;
    // Row 0 is all 0, row 1 mixes 0 with colour 7, and row 2 is solid colour 8, so each row gets a
    // different type.
    source.Frames = {{0, 0, 0, 0, 7, 0, 7, 7, 8, 8, 8, 8}};
    Bytes file = File_Of(source);
    Bytes plain(512, 255);
    Bytes blends = plain;
    blends[7] = 0;
    for (int32_t i = 0; i < 256; ++i) blends[size_t(256 + i)] = 200;

    Draw(file, true, 0, 0, SHAPE_TRANSPARENT | SHAPE_TRANSLUCENT, {plain.data(), nullptr, 0, 0, 0});
    FrameRecord* record = reinterpret_cast<FrameRecord*>(BigShapeBuffer);
    EXPECT_EQ(record->RowTypeKey, uint32_t(SHAPE_TRANSPARENT | SHAPE_TRANSLUCENT));
    // The empty row is 16. Row 1 is 1, transparent only, because this table blends no colour. Row
    // 2 is 0, a plain copy.
    EXPECT_EQ(Bytes(record->Row_Types(), record->Row_Types() + 3), (Bytes{16, 1, 0}));
    // Another table that blends colour 7: the row types built with the first must not be used.
    const Bytes with_other =
        Draw(file, true, 0, 0, SHAPE_TRANSPARENT | SHAPE_TRANSLUCENT, {blends.data(), nullptr, 0, 0, 0});
    EXPECT_EQ(with_other[size_t(100 + 0)], 200);
    EXPECT_EQ(with_other[size_t(100 + 2)], 200);
    EXPECT_EQ(with_other[size_t(200)], 8);
    // Other flags take the whole-frame path and leave the row types alone.
    Bytes fade(256);
    // i ^ 1 swaps neighbouring colours, so 7 fades to 6.
    for (int32_t i = 0; i < 256; ++i) fade[size_t(i)] = uint8_t(i ^ 1);
    const Bytes faded = Draw(file, true, 0, 0, SHAPE_TRANSPARENT | SHAPE_FADING, {nullptr, fade.data(), 1, 0, 0});
    EXPECT_EQ(faded[100], 6);
    EXPECT_EQ(record->RowTypeKey, uint32_t(SHAPE_TRANSPARENT | SHAPE_TRANSLUCENT));

    // Row types stay tied to the first flags and table a record was drawn with, so a fresh cache
    // is needed to see another set. The record pointer has to be fetched again afterwards.
    Reset_Shape_Cache();
    Init_Shape_Cache();
    Draw(file, true, 0, 0, SHAPE_TRANSPARENT | SHAPE_TRANSLUCENT | SHAPE_FADING | SHAPE_SHIMMER,
         {blends.data(), fade.data(), 2, 0, 0});
    record = reinterpret_cast<FrameRecord*>(BigShapeBuffer);
    // Row 1 needs all four effects, 15. Row 2 has no zeros and drops only the transparent bit, 15
    // - 1 = 14, although its colour 8 is not blended.
    EXPECT_EQ(Bytes(record->Row_Types(), record->Row_Types() + 3), (Bytes{16, 15, 14}));
}

TEST_F(ShapeDrawTest, TheFadeCountPicksTheFadeMembers)
{
    Bytes fade(256);
    for (int32_t i = 0; i < 256; ++i) fade[size_t(i)] = uint8_t(i + 1);
    const int32_t mode = SHAPE_EFFECT_TRANSPARENT | SHAPE_EFFECT_FADE;
    for (int32_t count : {1, 2, 65, 3}) {
        // The draw is made for its side effect: it sets the fade entries of ShapeRowTable to suit
        // the count. The returned pixels are not needed.
        Row_Draw({5}, {0}, SHAPE_TRANSPARENT | SHAPE_FADING, {nullptr, fade.data(), count, 0, 0});
        // 1 and 65 both mean one pass and select the single-pass member. Going from 65 to 3 checks
        // that the table also switches back to the counting one.
        const bool single = (count & 63) == 1;
        EXPECT_EQ(ShapeRowTable[mode][4], Shape_Row_Member(SHAPE_EFFECT_FADE, single)) << count;
        EXPECT_EQ(ShapeRowTable[mode][5], Shape_Row_Member(mode, single)) << count;
        // Fading with more effects always counts.
        EXPECT_EQ(ShapeRowTable[mode | SHAPE_EFFECT_SHIMMER][12], Shape_Row_Member(12, false));
    }
    // If both were the same routine, the comparisons in the loop would prove nothing.
    EXPECT_NE(Shape_Row_Member(SHAPE_EFFECT_FADE, true), Shape_Row_Member(SHAPE_EFFECT_FADE, false));
}

TEST(ShapeRows, WideTransparentCopyMatchesTheOrdinaryOne)
{
    uint32_t seed = 3;
    ShapeRowContext context;
    for (int32_t count : {1, 7, 8, 9, 15, 16, 17, 24, 31, 32, 33, 40, 64, 65}) {
        for (int32_t trial = 0; trial < 20; ++trial) {
            // The eight bytes beyond count are compared as well, so a block write running past the
            // row's end shows as a difference.
            Bytes source(size_t(count) + 8), background(size_t(count) + 8);
            for (uint8_t& s : source) s = Next(seed) % 3 ? uint8_t(Next(seed)) : 0;
            for (uint8_t& b : background) b = uint8_t(Next(seed));
            Bytes ordinary = background, wide = background;
            Shape_Row_Transparent(source.data(), ordinary.data(), count, context);
            Shape_Row_Transparent_Wide(source.data(), wide.data(), count, context);
            ASSERT_EQ(ordinary, wide) << count;
        }
    }
}

TEST(ShapeRows, EnablingTheWideCopyReplacesOnlyTheTransparentCopy)
{
    Reset_Shape_Row_Table();
    ShapeRowRoutine before[16][32];
    // Routine pointers are plain values, so a byte copy keeps the table as it was before the wide
    // routine goes in.
    std::memcpy(before, ShapeRowTable, sizeof(before));
    Enable_MMX_Shape_Rows();
    for (int32_t mode = 0; mode < 16; ++mode) {
        for (int32_t type = 0; type < 32; ++type) {
            ShapeRowRoutine entry = ShapeRowTable[mode][type];
            EXPECT_NE(entry, Shape_Row_Transparent);
            if (before[mode][type] == Shape_Row_Transparent) {
                EXPECT_EQ(entry, Shape_Row_Transparent_Wide);
            } else {
                EXPECT_EQ(entry, before[mode][type]);
            }
        }
    }
    EXPECT_EQ(ShapeRowTable[3][17], Shape_Row_Skip);
    // There is no fixture here, so the test itself must undo its change to the shared table.
    Reset_Shape_Row_Table();
}

TEST(Processor, FamiliesFromTheProbe)
{
    // Statics can be used in a lambda without capturing, and a lambda without captures is what
    // converts to the plain function pointers of Processor_Probe.
    static uint32_t leaf0 = 0, family = 0, edx = 0;
    static bool flips18 = true, flips21 = true;
    const ProcessorProbe saved = Processor_Probe;
    Processor_Probe.Flag_Flips = [](int32_t bit) { return bit == 18 ? flips18 : flips21; };
    Processor_Probe.Cpuid = [](uint32_t leaf, uint32_t r[4]) {
        // Leaf 0 answers the highest leaf available. Leaf 1 carries the family from bit 8 up in
        // the first register and the feature bits in the last, where bit 23 is MMX.
        r[0] = leaf == 0 ? leaf0 : family << 8;
        r[1] = r[2] = 0;
        r[3] = leaf == 0 ? 0 : edx;
    };
    // If bit 18 does not flip the family is 3. If bit 21 does not flip, or leaf 1 is unavailable,
    // it is 4, and the family and feature values in the row are not used. MMX counts only from
    // family 5 up, hence the 0 for family 4 with bit 23 set.
    const struct {
        bool Flips18, Flips21;
        uint32_t Leaf0, Family, Edx;
        int32_t Result;
        uint8_t Reported;
    } cases[] = {
        {false, true, 1, 6, 1u << 23, 0, 3}, {true, false, 1, 6, 1u << 23, 0, 4}, {true, true, 0, 6, 1u << 23, 0, 4},
        {true, true, 1, 5, 0, 0, 5},         {true, true, 1, 5, 1u << 23, 1, 5},  {true, true, 1, 4, 1u << 23, 0, 4},
        {true, true, 1, 6, 1u << 23, 1, 6},
    };
    for (const auto& c : cases) {
        flips18 = c.Flips18;
        flips21 = c.Flips21;
        leaf0 = c.Leaf0;
        family = c.Family;
        edx = c.Edx;
        EXPECT_EQ(Detect_MMX(), c.Result);
        EXPECT_EQ(ProcessorFamily, c.Reported);
    }
    // The real probe has to be back before the last detection, which looks at the actual
    // processor.
    Processor_Probe = saved;
    // Every processor this runs on has the 64-bit instructions the wide copy uses.
    Detect_MMX();
    EXPECT_GE(ProcessorFamily, 5);
}

}  // namespace
