/*
 * Checks the 8-bit drawing primitives of view ports and buffers pixel by pixel, together with the
 * free clipping helpers and the line-doubling upscaler. A typical test numbers the pixels of a
 * source view, draws into a zeroed target view, and compares what Get_Pixel, Count or Rows report
 * with positions worked out by hand. It then scans the border around the target, so a write that
 * misses the view shows up even when the picture is right. Tests build their own buffers and don't
 * depend on each other's order, but the upscaler test refills the global ColorPairTable and leaves
 * it that way.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "library/video/drawbuff.h"
#include "library/video/upscale.h"

namespace {

// Must differ from the colours the tests draw next to guards, or a stray write would go unseen.
// Number_Columns doesn't produce it in a 24 x 14 view either: 238 = 1 + x + 30 * y would need
// column 27 in row 7.
const uint8_t GUARD = 0xEE;

// A view port inside a larger memory buffer: every byte of the buffer
// outside the view is a guard that no primitive may touch.
struct Guarded {
    // The owner gets the margin on both sides: the default 24 x 14 view with margin 8 sits at (8,
    // 8) in a 40 x 30 buffer. The buffer is given no memory of its own here, so it has to supply
    // its pixels itself.
    Guarded(int32_t width = 24, int32_t height = 14, int32_t margin = 8)
        : Owner(width + 2 * margin, height + 2 * margin, nullptr, 0), View(&Owner, margin, margin, width, height)
    {
        // The whole buffer is marked first and the view zeroed afterwards; the other way round the
        // guard value would also fill the view. Width * Height covers the buffer only because its
        // rows follow each other without padding, which Guards_Intact relies on too.
        std::memset(Owner.Offset, GUARD, size_t(Owner.Width) * Owner.Height);
        View.Clear(0);
    }

    // Walks the owner's memory directly instead of through the view, so clipping in Get_Pixel
    // can't hide a stray write. The border is worked out from the view's current position and
    // size, so moving the view would change what counts as a guard.
    bool Guards_Intact() const
    {
        for (int32_t y = 0; y < Owner.Height; ++y) {
            for (int32_t x = 0; x < Owner.Width; ++x) {
                bool inside =
                    x >= View.XPos && x < View.XPos + View.Width && y >= View.YPos && y < View.YPos + View.Height;
                if (!inside && Owner.Offset[y * Owner.Width + x] != GUARD) return false;
            }
        }
        return true;
    }

    // The view's pixels as rows of text, '.' for 0, for readable failures.
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        for (int32_t y = 0; y < View.Height; ++y) {
            std::string row;
            for (int32_t x = 0; x < View.Width; ++x) {
                int32_t p = View.Get_Pixel(x, y);
                // Colours 1 to 9 print as digits and 10 to 35 as 'a' to 'z', so 11 gives 'b'.
                // Larger values run past the letters, so tests that compare text keep to small
                // colours.
                row += p == 0 ? '.' : char(p < 10 ? '0' + p : 'a' + p - 10);
            }
            rows.push_back(row);
        }
        return rows;
    }

    // Sees pixels inside the view only; anything drawn outside it is left to Guards_Intact, and
    // the two checks are therefore used together.
    int32_t Count(uint8_t colour)
    {
        int32_t count = 0;
        for (int32_t y = 0; y < View.Height; ++y) {
            for (int32_t x = 0; x < View.Width; ++x) count += View.Get_Pixel(x, y) == colour;
        }
        return count;
    }

    // Must stay declared before View: members are built in declaration order, and the view is
    // attached to this buffer while it is being built.
    DrawBuffer Owner;
    ViewPort View;
};

// Numbers each pixel of a view by its column (1-based, so no 0).
void Number_Columns(ViewPort& view)
{
    for (int32_t y = 0; y < view.Height; ++y) {
        // Neighbouring rows differ by 30, more than the 24 columns of the default view, so up to
        // row 7 no two pixels share a value. From row 8 on the sum is cut to 8 bits and values
        // return: (0, 9) gets 271 - 256 = 15.
        for (int32_t x = 0; x < view.Width; ++x) view.Put_Pixel(x, y, uint8_t(1 + x + 30 * y));
    }
}

TEST(ViewPortAttach, ClampsToTheBuffer)
{
    DrawBuffer buffer(640, 400, nullptr, 0);
    // A negative position is moved to 0 without shortening the size, so x = -5 with width 100
    // keeps all 100 columns; drawing calls cut instead. A position past the end lands on the last
    // pixel: x = 700 becomes 639, which leaves a width of 640 - 639 = 1. Negative sizes become 0.
    struct Case {
        int32_t x, y, width, height, want_x, want_y, want_width, want_height;
    } cases[] = {
        {-5, 0, 100, 10, 0, 0, 100, 10},   {700, 0, 100, 10, 639, 0, 1, 10}, {600, 390, 100, 100, 600, 390, 40, 10},
        {0, -3, 640, 400, 0, 0, 640, 400}, {10, 10, -5, -3, 10, 10, 0, 0},
    };
    for (const Case& c : cases) {
        ViewPort view(&buffer, c.x, c.y, c.width, c.height);
        EXPECT_EQ(view.XPos, c.want_x);
        EXPECT_EQ(view.YPos, c.want_y);
        EXPECT_EQ(view.Width, c.want_width);
        EXPECT_EQ(view.Height, c.want_height);
        // XAdd is the distance from the end of one view row to the start of the next, so width
        // plus XAdd has to give the full 640 bytes of a buffer row.
        EXPECT_EQ(view.XAdd, 640 - c.want_width);
        EXPECT_EQ(view.Offset, buffer.Offset + c.want_y * 640 + c.want_x);
    }
    // A buffer refuses to be moved and returns 0 with its size and position kept, while a view
    // attached to it accepts the same call and returns 1.
    EXPECT_EQ(buffer.Change(1, 1, 2, 2), 0);
    EXPECT_EQ(buffer.Width, 640);
    EXPECT_EQ(buffer.XPos, 0);

    ViewPort view(&buffer, 0, 0, 10, 10);
    EXPECT_EQ(view.Change(5, 6, 7, 8), 1);
    EXPECT_EQ(view.Offset, buffer.Offset + 6 * 640 + 5);
}

TEST(ViewPortClear, FillsOnlyTheViewAndNothingWhenEmpty)
{
    Guarded target;
    target.View.Clear(7);
    EXPECT_EQ(target.Count(7), 24 * 14);
    EXPECT_TRUE(target.Guards_Intact());

    // The three empty views start at (8, 8), where empty.View has its first pixel. A stray write
    // to the right or below therefore shows in the count of 9s, and one to the left or above
    // damages the guards.
    Guarded empty;
    ViewPort none(&empty.Owner, 8, 8, 0, 5);
    none.Clear(9);
    ViewPort flat(&empty.Owner, 8, 8, 5, 0);
    flat.Clear(9);
    ViewPort negative(&empty.Owner, 8, 8, -5, -5);  // an empty view, whatever is drawn on it
    negative.Fill_Rect(-10, -10, -8, -8, 9);
    Fill_Square(3, 3, 9, 4, negative);
    negative.Put_Pixel(3, 3, 9);
    EXPECT_EQ(empty.Count(9), 0);
    EXPECT_TRUE(empty.Guards_Intact());
}

TEST(ViewPortAttach, BufferWithoutWidthOrHeightGivesAnEmptyView)
{
    // Covers a buffer lacking width, height or both, with positions inside, outside and negative.
    // Clamping to the last pixel would give -1 when the size is 0, so the position has to be held
    // at 0 or above as well.
    struct Case {
        int32_t buffer_width, buffer_height, x, y, width, height;
    } cases[] = {
        {0, 4, 0, 0, 10, 10}, {0, 4, 3, 2, 5, 1}, {4, 0, 0, 0, 4, 4},
        {4, 0, 2, -1, 9, 9},  {0, 0, 0, 0, 1, 1}, {0, 0, -3, 5, 640, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.buffer_width) + " x " + std::to_string(c.buffer_height));
        // The buffer's pixels sit in the middle of guards on both sides.
        std::vector<uint8_t> memory(256, GUARD);
        // The buffer is handed memory that starts halfway into the 256 guards, so a write up to
        // 128 bytes before or after its start is caught by the final loop.
        DrawBuffer buffer(c.buffer_width, c.buffer_height, memory.data() + 128, 0);
        ViewPort view(&buffer, c.x, c.y, c.width, c.height);
        EXPECT_GE(view.XPos, 0);
        EXPECT_GE(view.YPos, 0);
        EXPECT_TRUE(view.Width == 0 || view.Height == 0);
        EXPECT_GE(view.Width, 0);
        EXPECT_GE(view.Height, 0);

        Guarded other(4, 4, 2);
        Number_Columns(other.View);
        uint8_t table[256];
        for (int i = 0; i < 256; ++i) table[i] = uint8_t(255 - i);
        const uint8_t tile[4] = {1, 2, 3, 4};
        uint8_t out[64] = {};
        // Each primitive runs on the attached view and on the buffer itself, which is a view port
        // too. Both must act as if every coordinate were outside: reads give 0 and writes do
        // nothing.
        for (ViewPort* target : {&view, static_cast<ViewPort*>(&buffer)}) {
            target->Clear(9);
            target->Fill_Rect(0, 0, 3, 3, 9);
            target->Draw_Rect(0, 0, 3, 3, 9);
            target->Draw_Line(0, 0, 3, 3, 9);
            target->Put_Pixel(0, 0, 9);
            EXPECT_EQ(target->Get_Pixel(0, 0), 0);
            target->Remap_Rect(0, 0, 4, 4, table);
            target->Fill_Tiled(0, 0, 4, 4, tile, 2, 2);
            Fill_Square(0, 0, 9, 3, *target);
            other.View.Blit(*target, 0, 0, 0, 0, 4, 4, 0);
            other.View.Blit(*target, 0, 0, 0, 0, 4, 4, 1);
            other.View.Scale_Blit(*target, 0, 0, 0, 0, 4, 4, 8, 8, 0, nullptr);
            // Only 4 bytes stand behind this 4 x 4 picture of 16, so the empty target has to end
            // the call before any of it is read.
            ViewPort::From_Buffer(0, 0, 4, 4, tile, *target);
            target->Blit(other.View, 0, 0, 0, 0, 4, 4, 0);
            target->To_Buffer(0, 0, 4, 4, out, sizeof(out));
        }
        EXPECT_TRUE(other.Guards_Intact());
        // The 4 x 4 source was numbered 1-4, 31-34, 61-64 and 91-94, so a 9 in it could only have
        // come from the drawing above.
        EXPECT_EQ(other.Count(9), 0);
        for (uint8_t byte : out) EXPECT_EQ(byte, 0);
        for (uint8_t byte : memory) ASSERT_EQ(byte, GUARD);
    }
}

TEST(Blit, ClipsAndCopiesOverlapsInTheRightDirection)
{
    // What one side loses in clipping, the other loses too. "source left of view" drops 5 of its
    // 20 columns, so the destination starts at 2 + 5 = 7 and still ends at 22. In "far
    // destination" the same shift of 5 added to INT_MAX - 2 would pass the 32-bit limit and could
    // wrap back into view.
    struct Case {
        const char* name;
        int32_t sx, sy, dx, dy, width, height;
        // Checks: destination pixel (x, y) should hold source pixel (x - shift_x, y - shift_y)
        // inside the given destination rectangle, and be 0 elsewhere.
        int32_t from_x, from_y, to_x, to_y;  // expected destination rectangle (exclusive end)
    } cases[] = {
        {"plain", 2, 3, 5, 6, 4, 2, 5, 6, 9, 8},
        {"source left of view", -5, 0, 2, 1, 20, 3, 7, 1, 22, 4},
        {"destination past right and bottom", 0, 0, 20, 10, 10, 10, 20, 10, 24, 14},
        {"destination left of view", 3, 0, -2, 0, 6, 2, 0, 0, 4, 2},
        {"wholly outside", 0, 0, 30, 0, 5, 5, 0, 0, 0, 0},
        {"huge width", 1, 0, 0, 0, INT_MAX, 5, 0, 0, 23, 5},
        {"huge height", 0, 1, 0, 0, 5, INT_MAX, 0, 0, 5, 13},
        {"far destination", -5, 0, INT_MAX - 2, 0, 20, 5, 0, 0, 0, 0},
        {"negative width", 5, 0, 5, 0, -3, 5, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Guarded source;
        Number_Columns(source.View);
        Guarded target;
        source.View.Blit(target.View, c.sx, c.sy, c.dx, c.dy, c.width, c.height, 0);
        EXPECT_TRUE(target.Guards_Intact());
        for (int32_t y = 0; y < 14; ++y) {
            for (int32_t x = 0; x < 24; ++x) {
                bool copied = x >= c.from_x && x < c.to_x && y >= c.from_y && y < c.to_y;
                // Undoes the shift of the copy to find the source pixel. It is worked out only for
                // pixels inside the expected rectangle, so the source coordinates stay within its
                // view.
                int32_t want = copied ? source.View.Get_Pixel(x - c.dx + c.sx, y - c.dy + c.sy) : 0;
                ASSERT_EQ(target.View.Get_Pixel(x, y), want) << "at " << x << "," << y;
            }
        }
    }

    // Onto itself one row lower, then one row higher: the picture moves by exactly one row.
    Guarded same;
    Number_Columns(same.View);
    std::vector<int32_t> before;
    // Keeps row 0 for the sideways check at the end. The two vertical moves leave it as it was:
    // the first doesn't write to it, and the second brings its copy back from row 1.
    for (int32_t x = 0; x < 24; ++x) before.push_back(same.View.Get_Pixel(x, 0));
    // Moving down has to copy the bottom row first. From the top, row 0 would overwrite row 1
    // before that was read and end up repeated in every row below. The move back up needs the
    // opposite order.
    same.View.Blit(same.View, 0, 0, 0, 1, 24, 13, 0);
    for (int32_t y = 1; y < 14; ++y) {
        for (int32_t x = 0; x < 24; ++x) ASSERT_EQ(same.View.Get_Pixel(x, y), uint8_t(1 + x + 30 * (y - 1)));
    }
    same.View.Blit(same.View, 0, 1, 0, 0, 24, 13, 0);
    for (int32_t y = 0; y < 13; ++y) {
        for (int32_t x = 0; x < 24; ++x) ASSERT_EQ(same.View.Get_Pixel(x, y), uint8_t(1 + x + 30 * y));
    }
    // Sideways by one pixel inside a row.
    same.View.Blit(same.View, 0, 0, 1, 0, 23, 1, 0);
    for (int32_t x = 1; x < 24; ++x) ASSERT_EQ(same.View.Get_Pixel(x, 0), before[x - 1]);
    EXPECT_TRUE(same.Guards_Intact());
}

TEST(Blit, TransparentLeavesColourZeroOut)
{
    // Eleven pixels: one word of eight, then three single ones; 0x80 is not 0.
    const uint8_t pattern[11] = {1, 0, 2, 0, 0, 3, 0, 0x80, 0, 5, 0};
    const uint8_t expected[11] = {1, 9, 2, 9, 9, 3, 9, 0x80, 9, 5, 9};
    Guarded source(11, 1, 4);
    for (int32_t x = 0; x < 11; ++x) source.View.Put_Pixel(x, 0, pattern[x]);
    Guarded target(11, 1, 4);
    target.View.Clear(9);
    source.View.Blit(target.View, 0, 0, 0, 0, 11, 1, 1);
    for (int32_t x = 0; x < 11; ++x) EXPECT_EQ(target.View.Get_Pixel(x, 0), expected[x]) << x;
    EXPECT_TRUE(target.Guards_Intact());

    // Overlapping inside one row: moved right by two, the zeros still skipped.
    source.View.Blit(source.View, 0, 0, 2, 0, 9, 1, 1);
    // Pixel 5 receives the 0 from pixel 3 and so keeps its 3, while pixel 4 must get the 2 that
    // stood in pixel 2. A pixel-by-pixel copy from the left would already have replaced that 2
    // with the 1 from pixel 0.
    const uint8_t moved[11] = {1, 0, 1, 0, 2, 3, 0, 3, 0, 0x80, 0};
    for (int32_t x = 0; x < 11; ++x) EXPECT_EQ(source.View.Get_Pixel(x, 0), moved[x]) << x;
}

TEST(FillRect, InclusiveCornersInEitherOrderAndClipping)
{
    // Both corners belong to the rectangle, so 5 to 10 covers 6 x 6 = 36 pixels. "left of view"
    // runs from -3 to 1 and keeps columns 0 and 1. When both corners lie off the same side nothing
    // may be drawn, not even a line along the edge.
    struct Case {
        const char* name;
        int16_t x1, y1, x2, y2;
        int32_t count;
    } cases[] = {
        {"reversed corners", 10, 10, 5, 5, 36},
        {"both x negative", -10, 0, -1, 5, 0},
        {"both y negative", 0, -5, 5, -1, 0},
        {"past right and bottom", 20, 10, 40, 40, 4 * 4},
        {"left of view", -3, 0, 1, 0, 2},
        {"start at width", 24, 0, 30, 5, 0},
        {"whole view and more", -100, -100, 100, 100, 24 * 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Guarded target;
        target.View.Fill_Rect(c.x1, c.y1, c.x2, c.y2, 5);
        EXPECT_EQ(target.Count(5), c.count);
        EXPECT_TRUE(target.Guards_Intact());
    }
    Guarded square;
    square.View.Fill_Rect(10, 10, 5, 5, 5);
    EXPECT_EQ(square.View.Get_Pixel(5, 5), 5);
    EXPECT_EQ(square.View.Get_Pixel(10, 10), 5);
    EXPECT_EQ(square.View.Get_Pixel(11, 10), 0);
    EXPECT_EQ(square.View.Get_Pixel(4, 5), 0);

    // A view as wide as its buffer is filled as one run.
    DrawBuffer whole(6, 4, nullptr, 0);
    std::vector<uint8_t> frame(40, GUARD);
    // The 6 x 4 buffer takes the middle 24 of the 40 bytes, with 8 guards on each side. Its rows
    // touch, so the fill must cover bytes 8 to 31 exactly, whether it is done by row or in one go.
    DrawBuffer wide(6, 4, frame.data() + 8, 24);
    wide.Fill_Rect(0, 0, 5, 3, 3);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(frame[i], GUARD);
    for (int i = 8; i < 32; ++i) EXPECT_EQ(frame[i], 3);
    for (int i = 32; i < 40; ++i) EXPECT_EQ(frame[i], GUARD);
}

TEST(DrawLine, ClipsToTheViewAndDrawsBothEnds)
{
    // Each line has its own colour and is counted right after it is drawn, because later lines may
    // cross earlier ones and take pixels from them. A new line needs an unused colour.
    Guarded target(100, 20, 8);
    target.View.Draw_Line(-10, 5, 10, 5, 1);
    EXPECT_EQ(target.Count(1), 11);
    EXPECT_EQ(target.View.Get_Pixel(0, 5), 1);
    EXPECT_EQ(target.View.Get_Pixel(10, 5), 1);
    EXPECT_EQ(target.View.Get_Pixel(11, 5), 0);

    target.View.Draw_Line(50, 7, 50, 7, 2);
    EXPECT_EQ(target.Count(2), 1);
    EXPECT_EQ(target.View.Get_Pixel(50, 7), 2);

    target.View.Draw_Line(90, -5, 90, 100, 3);
    EXPECT_EQ(target.Count(3), 20);

    // A shallow line down to the right: x major, error starting at dx / 2.
    target.View.Draw_Line(20, 0, 26, 2, 4);
    // Here dx = 6 and dy = 2, so the error starts at 3 and loses 2 per column; when it falls below
    // 0, y moves down and 6 is added. It runs 3, 1, -1 (to 5), 3, 1, -1 (to 5), 3, which puts the
    // steps at columns 22 and 25.
    const int32_t expected[][2] = {{20, 0}, {21, 0}, {22, 1}, {23, 1}, {24, 1}, {25, 2}, {26, 2}};
    EXPECT_EQ(target.Count(4), 7);
    for (const auto& p : expected) EXPECT_EQ(target.View.Get_Pixel(p[0], p[1]), 4) << p[0] << "," << p[1];

    // Drawn from the upper end whatever the order; steep and to the left.
    target.View.Draw_Line(60, 10, 62, 4, 5);
    EXPECT_EQ(target.Count(5), 7);
    EXPECT_EQ(target.View.Get_Pixel(62, 4), 5);
    EXPECT_EQ(target.View.Get_Pixel(60, 10), 5);

    // Diagonals through corners, wholly outside, and far off coordinates.
    target.View.Draw_Line(-30, -30, 200, 200, 6);
    EXPECT_EQ(target.Count(6), 20);
    EXPECT_EQ(target.View.Get_Pixel(0, 0), 6);
    EXPECT_EQ(target.View.Get_Pixel(19, 19), 6);
    target.View.Draw_Line(-5, -5, -1, 30, 7);
    target.View.Draw_Line(120, 0, 150, 19, 7);
    EXPECT_EQ(target.Count(7), 0);
    // The exact line crosses x = 0 at row 11, yet row 10 is expected. The right end is cut first,
    // to row 10 + 2 * 100099 / 200000 = 11 in whole numbers, and the left end then lies on the
    // shortened line, at 10 + 1 * 100000 / 100099 = 10.
    target.View.Draw_Line(-100000, 10, 100000, 12, 8);
    EXPECT_EQ(target.Count(8), 100);
    EXPECT_EQ(target.View.Get_Pixel(0, 10), 8);
    EXPECT_EQ(target.View.Get_Pixel(99, 11), 8);
    EXPECT_TRUE(target.Guards_Intact());
}

TEST(DrawLine, CornerCodesMoveToTheirEdge)
{
    Guarded target(100, 20, 8);
    // Below-left goes to the bottom edge, above to the top.
    target.View.Draw_Line(-10, 30, 30, -10, 9);
    EXPECT_EQ(target.Count(9), 20);
    EXPECT_EQ(target.View.Get_Pixel(1, 19), 9);
    EXPECT_EQ(target.View.Get_Pixel(20, 0), 9);
    // Above-right goes to the top edge.
    target.View.Draw_Line(50, 19, 110, -11, 8);
    EXPECT_EQ(target.View.Get_Pixel(50, 19), 8);
    EXPECT_EQ(target.View.Get_Pixel(88, 0), 8);
    EXPECT_TRUE(target.Guards_Intact());
}

TEST(DrawRect, OutlinesTheInclusiveRectangle)
{
    Guarded target;
    target.View.Draw_Rect(2, 2, 6, 5, 3);
    EXPECT_EQ(target.Rows()[2], "..33333.................");
    EXPECT_EQ(target.Rows()[3], "..3...3.................");
    EXPECT_EQ(target.Rows()[5], "..33333.................");
    target.View.Draw_Rect(20, 10, 30, 20, 4);  // cut at the edges
    // Four pixels of the top edge, columns 20 to 23, plus three more of the left edge, rows 11 to
    // 13. The right and bottom edges are outside and must not be pulled in to close the shape.
    EXPECT_EQ(target.Count(4), 4 + 3);
    EXPECT_TRUE(target.Guards_Intact());
}

TEST(Pixels, OutsideIsIgnoredAndReadsZero)
{
    Guarded target;
    // The first four points lie just past each side, where memory holds guards. An unclipped read
    // would return 238 there instead of 0.
    const int32_t outside[][2] = {{-1, 0}, {24, 0}, {0, -1}, {0, 14}, {-100000, 5}};
    for (const auto& p : outside) {
        target.View.Put_Pixel(p[0], p[1], 9);
        EXPECT_EQ(target.View.Get_Pixel(p[0], p[1]), 0);
    }
    EXPECT_TRUE(target.Guards_Intact());
    target.View.Put_Pixel(23, 13, 9);
    EXPECT_EQ(target.View.Get_Pixel(23, 13), 9);
}

TEST(ToBuffer, ChecksTheWholeExtentItWrites)
{
    Guarded source;
    Number_Columns(source.View);
    // The size must cover every row from the first down to the last visible one, including rows
    // skipped above the view. With y = -2 and 4 x 5 pixels, the 3 visible rows are 12 bytes but
    // end at byte 20. Rows below the view don't count: starting at y = 12, only 2 rows of 5 are
    // needed.
    struct Case {
        const char* name;
        int32_t x, y, width, height, size;
        bool copies;
    } cases[] = {
        {"fits", 2, 2, 5, 3, 15, true},
        {"smaller than width x height", 2, 2, 5, 3, 14, false},
        {"cut at the top: visible rows only would overrun", 0, -2, 4, 5, 12, false},
        {"cut at the top with room for the skipped rows", 0, -2, 4, 5, 20, true},
        {"cut at left and bottom", -2, 12, 5, 4, 10, true},
        {"wholly outside", 30, 0, 4, 4, 16, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> memory(size_t(c.size) + 8, GUARD);
        source.View.To_Buffer(c.x, c.y, c.width, c.height, memory.data(), c.size);
        for (int32_t i = c.size; i < c.size + 8; ++i) ASSERT_EQ(memory[i], GUARD) << "past the end at " << i;
        bool any = false;
        for (int32_t row = 0; row < c.height; ++row) {
            for (int32_t column = 0; column < c.width; ++column) {
                int32_t index = row * c.width + column;
                // In some cases the picture is larger than the memory given, so its remaining
                // positions have no byte to compare.
                if (index >= c.size) continue;
                int32_t x = c.x + column, y = c.y + row;
                bool visible = x >= 0 && x < 24 && y >= 0 && y < 14;
                if (c.copies && visible) {
                    ASSERT_EQ(memory[index], source.View.Get_Pixel(x, y));
                    any = true;
                } else {
                    ASSERT_EQ(memory[index], GUARD);
                }
            }
        }
        // Makes sure that a case marked as copying really compared at least one visible pixel, so
        // that a badly chosen rectangle can't pass by checking nothing.
        EXPECT_EQ(any, c.copies);
    }
}

TEST(FromBuffer, CopiesBackIntoTheClippedRectangle)
{
    std::vector<uint8_t> memory(5 * 4);
    for (size_t i = 0; i < memory.size(); ++i) memory[i] = uint8_t(i + 1);
    Guarded target;
    ViewPort::From_Buffer(-2, 12, 5, 4, memory.data(), target.View);
    EXPECT_EQ(target.View.Get_Pixel(0, 12), 3);   // memory row 0, column 2
    EXPECT_EQ(target.View.Get_Pixel(2, 13), 10);  // memory row 1, column 4
    // Two columns are cut on the left and two rows at the bottom, which leaves 3 x 2 = 6 pixels.
    // The picture holds 1 to 20 and no 0, so each of them leaves the count of zeros.
    EXPECT_EQ(target.Count(0), 24 * 14 - 6);
    ViewPort::From_Buffer(0, 0, 5, 4, nullptr, target.View);
    EXPECT_TRUE(target.Guards_Intact());
}

TEST(RemapRect, ReplacesThroughTheTable)
{
    uint8_t table[256];
    for (int i = 0; i < 256; ++i) table[i] = uint8_t(255 - i);
    Guarded target;
    target.View.Remap_Rect(20, 10, 10, 10, table);
    // The view is all 0 and the table turns 0 into 255, so the count gives the size of the clipped
    // area. The null table in the next call must leave these pixels alone.
    EXPECT_EQ(target.Count(255), 4 * 4);
    target.View.Remap_Rect(0, 0, 24, 14, nullptr);
    EXPECT_EQ(target.Count(255), 4 * 4);
    EXPECT_TRUE(target.Guards_Intact());
}

TEST(FillTiled, RepeatsThePictureDownAndAcross)
{
    // A 3 x 2 picture: rows "123" and "456".
    const uint8_t picture[] = {1, 2, 3, 4, 5, 6};
    Guarded target(10, 5, 4);
    target.View.Fill_Tiled(1, 0, 8, 5, picture, 3, 2);
    std::vector<std::string> rows = target.Rows();
    EXPECT_EQ(rows[0], ".12312312.");
    EXPECT_EQ(rows[1], ".45645645.");
    EXPECT_EQ(rows[2], ".12312312.");
    EXPECT_EQ(rows[4], ".12312312.");
    EXPECT_TRUE(target.Guards_Intact());

    Guarded cut(10, 5, 4);
    // The pattern is anchored at the given corner and not at the view's edge. Starting at (-1,
    // -1), the first visible pixel is column 1, row 1 of the picture, a 5, and the next row wraps
    // round to picture row 0, starting with 2.
    cut.View.Fill_Tiled(-1, -1, 20, 3, picture, 3, 2);
    rows = cut.Rows();
    EXPECT_EQ(rows[0], "5645645645");
    EXPECT_EQ(rows[1], "2312312312");
    EXPECT_EQ(rows[2], "..........");
    // A picture without width or height has nothing to repeat, and wrapping by a size of 0 would
    // be a division by zero. Row 3 was not reached by the fill above, so it shows whether either
    // call drew.
    cut.View.Fill_Tiled(0, 0, 5, 5, picture, 0, 2);
    cut.View.Fill_Tiled(0, 0, 5, 5, picture, 3, 0);
    EXPECT_EQ(cut.Rows()[3], "..........");
    EXPECT_TRUE(cut.Guards_Intact());
}

TEST(FillSquare, CutAtTheRightAndBottom)
{
    Guarded target;
    Fill_Square(20, 10, 4, 10, target.View);
    EXPECT_EQ(target.Count(4), 4 * 4);
    Fill_Square(2, 2, 5, 3, target.View);
    EXPECT_EQ(target.Count(5), 9);
    Fill_Square(0, 0, 6, 0, target.View);
    // A square that starts left of the view is dropped whole, not cut as at the right and bottom.
    // The next one starts at the width, the first column outside.
    Fill_Square(-1, 0, 6, 5, target.View);
    Fill_Square(24, 0, 6, 5, target.View);
    EXPECT_EQ(target.Count(6), 0);
    EXPECT_TRUE(target.Guards_Intact());
}

TEST(AddressToPoint, CountsTheWholeRowPitch)
{
    DrawBuffer buffer(20, 10, nullptr, 0);
    buffer.Pitch = 12;  // as a surface with padded rows reports it
    ViewPort view(&buffer, 3, 2, 10, 5);
    int32_t x = -1, y = -1;
    // At 20 + 12 = 32 bytes a row the address is 103 bytes in, which splits into row 3, column 7.
    // Dividing by the visible width of 20 would give row 5, column 3. The address is only computed
    // with, not read.
    view.Address_To_Point(view.Offset + 3 * view.Stride() + 7, &x, &y);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 3);
    view.Address_To_Point(nullptr, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST(ClipRect, CutsToTheArea)
{
    // The result is 0 for untouched, 1 for cut and -1 for wholly outside. After -1 the rectangle
    // must not be used: (0, 101) keeps its size, but (100, 0) comes back with width 0. In the last
    // case 1 + INT_MAX would overflow, so the remaining 99 has to be found without that sum.
    struct Case {
        int32_t x, y, width, height, result, want_x, want_y, want_width, want_height;
    } cases[] = {
        {-10, 0, 20, 10, 1, 0, 0, 10, 10},  {10, 10, 20, 20, 0, 10, 10, 20, 20},
        {90, 95, 20, 20, 1, 90, 95, 10, 5}, {-30, 0, 20, 10, -1, -30, 0, 20, 10},
        {0, 101, 5, 5, -1, 0, 101, 5, 5},   {0, 0, 100, 100, 0, 0, 0, 100, 100},
        {100, 0, 5, 5, -1, 100, 0, 0, 5},   {1, 1, INT_MAX, INT_MAX, 1, 1, 1, 99, 99},
    };
    for (const Case& c : cases) {
        int32_t x = c.x, y = c.y, width = c.width, height = c.height;
        EXPECT_EQ(Clip_Rect(x, y, width, height, 100, 100), c.result) << c.x << "," << c.y;
        EXPECT_EQ(x, c.want_x);
        EXPECT_EQ(y, c.want_y);
        EXPECT_EQ(width, c.want_width);
        EXPECT_EQ(height, c.want_height);
    }
}

TEST(KeepRectInside, MovesWithoutResizing)
{
    // The far edge decides the new place: 90 + 30 passes 100, so x becomes 100 - 30 = 70. A
    // position of exactly 0 also reports 1, although nothing moves.
    struct Case {
        int32_t x, y, result, want_x, want_y;
    } cases[] = {
        {90, 10, 1, 70, 10}, {10, 10, 0, 10, 10}, {-5, 10, 1, 0, 10}, {0, 10, 1, 0, 10}, {10, 90, 1, 10, 70},
    };
    for (const Case& c : cases) {
        int32_t x = c.x, y = c.y;
        EXPECT_EQ(Keep_Rect_Inside(x, y, 30, 30, 100, 100), c.result);
        EXPECT_EQ(x, c.want_x);
        EXPECT_EQ(y, c.want_y);
    }
}

// Far positions and sizes near the 32-bit limits: the edges must not wrap
// round into a rectangle that looks small.
TEST(Clipping, HugeSizesAndFarPositionsStayInside)
{
    const int32_t H = INT_MAX, L = INT_MIN;
    Guarded source;
    Number_Columns(source.View);

    std::vector<uint8_t> memory(100 + 8, GUARD);
    source.View.To_Buffer(1, 0, H, 2, memory.data(), 100);  // rows of H bytes cannot fit
    for (uint8_t byte : memory) ASSERT_EQ(byte, GUARD);
    source.View.To_Buffer(0, 1, 2, H, memory.data(), 100);  // the 13 visible rows of 2 do
    EXPECT_EQ(memory[0], source.View.Get_Pixel(0, 1));
    // The last visible row, 13, is memory row 12, so its second pixel is byte 12 * 2 + 1 = 25 and
    // everything after it stays untouched.
    EXPECT_EQ(memory[25], source.View.Get_Pixel(1, 13));
    for (size_t i = 26; i < memory.size(); ++i) ASSERT_EQ(memory[i], GUARD) << i;

    uint8_t table[256];
    for (int i = 0; i < 256; ++i) table[i] = 200;
    Guarded remapped;
    remapped.View.Remap_Rect(1, 1, H, H, table);
    EXPECT_EQ(remapped.Count(200), 23 * 13);
    EXPECT_TRUE(remapped.Guards_Intact());

    const uint8_t picture[] = {1, 2, 3, 4, 5, 6};
    Guarded tiled;
    tiled.View.Fill_Tiled(1, 1, H, H, picture, 3, 2);
    // Only row 0 with 24 pixels and the other 13 pixels of column 0 stay empty.
    EXPECT_EQ(tiled.Count(0), 24 + 13);
    tiled.View.Clear(0);
    tiled.View.Fill_Tiled(L, L, H, H, picture, 3, 2);  // ends at -1: wholly outside
    EXPECT_EQ(tiled.Count(0), 24 * 14);
    EXPECT_TRUE(tiled.Guards_Intact());

    Guarded lines;
    // Each crossing is taken from the end points as clipped so far: right edge
    // first, at row 4, then the left edge, at row 3.
    lines.View.Draw_Line(L, 3, H, 5, 1);
    EXPECT_EQ(lines.Count(1), 24);
    EXPECT_EQ(lines.View.Get_Pixel(0, 3), 1);
    EXPECT_EQ(lines.View.Get_Pixel(23, 4), 1);
    lines.View.Draw_Line(L, L, H, H, 2);  // the diagonal from the corner
    EXPECT_EQ(lines.Count(2), 14);
    EXPECT_EQ(lines.View.Get_Pixel(13, 13), 2);
    // The bottom is cut first: x = -5 + 12 * (2^31 + 13) / (2^32 - 1) = 1 in whole numbers. The
    // top is then taken on the shortened line, -5 + 6 * 2^31 / (2^31 + 13) = 0. Such products
    // don't fit in 32 bits.
    lines.View.Draw_Line(-5, L, 7, H, 3);  // steep, from (0, 0) to (1, 13)
    EXPECT_EQ(lines.Count(3), 14);
    EXPECT_EQ(lines.View.Get_Pixel(0, 0), 3);
    EXPECT_EQ(lines.View.Get_Pixel(1, 13), 3);
    EXPECT_TRUE(lines.Guards_Intact());

    Guarded scaled;
    // The 23 visible source columns out of INT_MAX come to 23 * 10 / INT_MAX, less than one
    // destination pixel, so nothing is drawn.
    source.View.Scale_Blit(scaled.View, 1, 1, 0, 0, H, H, 10, 10, 0, nullptr);
    EXPECT_EQ(scaled.Count(0), 24 * 14);
    source.View.Scale_Blit(scaled.View, 0, 0, 1, 1, 10, 10, H, H, 0, nullptr);  // all of it from pixel (0, 0)
    EXPECT_EQ(scaled.Count(uint8_t(source.View.Get_Pixel(0, 0))), 23 * 13);
    EXPECT_TRUE(scaled.Guards_Intact());

    ViewPort wide(&source.Owner, 1, 1, H, H);
    EXPECT_EQ(wide.Width, source.Owner.Width - 1);
    EXPECT_EQ(wide.Height, source.Owner.Height - 1);

    int32_t x = 1, y = 1;
    // The rectangle is larger than the area and can't fit. The right and bottom edges win, which
    // leaves the position far below 0.
    EXPECT_EQ(Keep_Rect_Inside(x, y, H, H, 100, 100), 1);
    EXPECT_EQ(x, 100 - H);
    EXPECT_EQ(y, 100 - H);
}

TEST(ScaleBlit, DoublesAndHalvesByNearestPixel)
{
    DrawBuffer small(320, 200, nullptr, 0);
    for (int32_t y = 0; y < 200; ++y) {
        for (int32_t x = 0; x < 320; ++x) small.Put_Pixel(x, y, uint8_t((x + y * 7) % 251 + 1));
    }
    std::vector<uint8_t> frame(656 * 402, GUARD);
    DrawBuffer frame_buffer(656, 402, frame.data());
    ViewPort big(&frame_buffer, 8, 1, 640, 400);
    small.Scale_Blit(big, 0, 0, 0, 0, 320, 200, 640, 400, 0, nullptr);
    // Rows don't double as evenly as columns: source row 0 fills three rows, 0 to 2, then rows 3
    // and 4 show row 1, 5 and 6 show row 2, and so on, until row 199 is left with only the last
    // one.
    auto source_row = [](int32_t y) { return y <= 2 ? 0 : y == 399 ? 199 : (y - 1) / 2; };
    for (int32_t y = 0; y < 400; ++y) {
        for (int32_t x = 0; x < 640; ++x) {
            ASSERT_EQ(big.Get_Pixel(x, y), small.Get_Pixel(x / 2, source_row(y))) << x << "," << y;
        }
    }
    for (int32_t x = 0; x < 656; ++x) {
        ASSERT_EQ(frame[x], GUARD);
        ASSERT_EQ(frame[401 * 656 + x], GUARD);
    }
    for (int32_t y = 0; y < 402; ++y) {
        ASSERT_EQ(frame[y * 656 + 7], GUARD);
        ASSERT_EQ(frame[y * 656 + 648], GUARD);
    }

    DrawBuffer half(320, 200, nullptr, 0);
    big.Scale_Blit(half, 0, 0, 0, 0, 640, 400, 320, 200, 0, nullptr);
    for (int32_t y = 0; y < 200; ++y) {
        // Compared with the enlarged picture and not with the small one, because big row 4 holds
        // small row 1, so halving doesn't bring the first picture back.
        for (int32_t x = 0; x < 320; ++x) ASSERT_EQ(half.Get_Pixel(x, y), big.Get_Pixel(2 * x, 2 * y));
    }
}

TEST(ScaleBlit, ClippingMovesTheOtherSideInProportion)
{
    Guarded source(40, 4, 4);
    Number_Columns(source.View);
    Guarded target(40, 4, 4);
    // Starts 10 pixels left of the destination at a scale of 2: sampling starts 5 source pixels in.
    source.View.Scale_Blit(target.View, 0, 0, -10, 0, 20, 2, 40, 4, 0, nullptr);
    EXPECT_EQ(target.View.Get_Pixel(0, 0), source.View.Get_Pixel(5, 0));
    EXPECT_EQ(target.View.Get_Pixel(1, 0), source.View.Get_Pixel(5, 0));
    EXPECT_EQ(target.View.Get_Pixel(2, 0), source.View.Get_Pixel(6, 0));
    // Of the 40 destination columns 30 remain, fed by source columns 5 to 19, so column 29 shows 5
    // + 29 / 2 = 19 and column 30 is past the end.
    EXPECT_EQ(target.View.Get_Pixel(29, 0), source.View.Get_Pixel(19, 0));
    EXPECT_EQ(target.View.Get_Pixel(30, 0), 0);
    EXPECT_TRUE(target.Guards_Intact());

    // A source reaching past its view: the destination shrinks with it.
    Guarded wide(40, 4, 4);
    // Only 10 of the 20 source columns exist, so the destination shrinks to 40 * 10 / 20 = 20
    // columns. The scale stays at 2, and the last of them shows source column 39.
    source.View.Scale_Blit(wide.View, 30, 0, 0, 0, 20, 4, 40, 4, 0, nullptr);
    EXPECT_EQ(wide.View.Get_Pixel(19, 0), source.View.Get_Pixel(39, 0));
    EXPECT_EQ(wide.View.Get_Pixel(20, 0), 0);
    source.View.Scale_Blit(wide.View, 0, 0, 30, 0, 20, 4, 40, 8, 0, nullptr);  // past the bottom right
    // A source width of 0 gives no scale to work with, so the call has to end before dividing by
    // it.
    source.View.Scale_Blit(wide.View, 0, 0, 0, 0, 0, 4, 40, 4, 0, nullptr);
    EXPECT_TRUE(wide.Guards_Intact());
}

TEST(ScaleBlit, TransparencyTestsTheSourceBeforeRemapping)
{
    Guarded source(4, 1, 2);
    const uint8_t pixels[] = {5, 0, 7, 5};
    for (int32_t x = 0; x < 4; ++x) source.View.Put_Pixel(x, 0, pixels[x]);
    uint8_t remap[256];
    for (int i = 0; i < 256; ++i) remap[i] = uint8_t(i);
    remap[5] = 0;
    remap[7] = 8;
    // The target starts as all 9. With both options on, 5 becomes 0 and is still written, while
    // the source 0 leaves the 9, which gives ".98.". Testing after the remap would skip the 5s as
    // well and give "9989".
    struct Case {
        int32_t transparent;
        const uint8_t* table;
        const char* row;
    } cases[] = {
        {0, nullptr, "5.75"},
        {0, remap, "..8."},
        {1, nullptr, "5975"},
        {1, remap, ".98."},
    };
    for (const Case& c : cases) {
        Guarded target(4, 1, 2);
        target.View.Clear(9);
        source.View.Scale_Blit(target.View, 0, 0, 0, 0, 4, 1, 4, 1, c.transparent, c.table);
        EXPECT_EQ(target.Rows()[0], c.row);
        EXPECT_TRUE(target.Guards_Intact());
    }
}

TEST(Upscale2X, WidensRowsOnAlternateLines)
{
    for (int a = 0; a < 256; ++a) {
        // The index is the left pixel plus 256 times the right one. Equal neighbours give
        // themselves, others a value that shows their order: 1 and 2 give 100 + 10 + 2 = 112,
        // while 2 and 1 would give 121.
        for (int b = 0; b < 256; ++b) ColorPairTable[a + 256 * b] = uint8_t(a == b ? a : 100 + a * 10 + b);
    }
    std::vector<uint8_t> flat(320, 5);
    std::vector<uint8_t> screen(640 * 3 + 8, GUARD);
    Upscale_2X_Alternate_Lines(flat.data(), screen.data(), 1, 320, 1280);
    for (int i = 0; i < 639; ++i) ASSERT_EQ(screen[i], 5);
    // The last pixel of a row has no right neighbour to blend with, so its second half is written
    // as 0.
    EXPECT_EQ(screen[639], 0);
    for (size_t i = 640; i < screen.size(); ++i) ASSERT_EQ(screen[i], GUARD);

    const uint8_t row[] = {1, 2, 3, 4, 6, 6, 7, 8};  // two rows of four
    std::vector<uint8_t> lines(8 * 4 + 4, GUARD);
    // The last argument is the distance between written lines: 16 bytes is two output lines of 8,
    // so every second line is skipped.
    Upscale_2X_Alternate_Lines(row, lines.data(), 2, 4, 16);
    const uint8_t first[] = {1, 112, 2, 123, 3, 134, 4, 0};
    const uint8_t third[] = {6, 6, 6, 167, 7, 178, 8, 0};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(lines[i], first[i]);
        EXPECT_EQ(lines[8 + i], GUARD);  // the line between is left alone
        EXPECT_EQ(lines[16 + i], third[i]);
        EXPECT_EQ(lines[24 + i], GUARD);
    }

    std::vector<uint8_t> untouched(16, GUARD);
    // Widths of 3, 1 and 0 must write nothing at all, not even the closing 0 of a row.
    Upscale_2X_Alternate_Lines(row, untouched.data(), 1, 3, 16);
    Upscale_2X_Alternate_Lines(row, untouched.data(), 1, 1, 16);
    Upscale_2X_Alternate_Lines(row, untouched.data(), 1, 0, 16);
    for (uint8_t byte : untouched) EXPECT_EQ(byte, GUARD);
}

}  // namespace
