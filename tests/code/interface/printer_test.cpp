/*
 * Checks text printing, wrapping, frame boxes and dialog titles by drawing on a page and reading
 * the pixels back. Print_Text leaves its font, colour table and spacing behind in globals, even
 * when it is given no text, and the tests use such a call to set up Text_Width and Wrap_Text or to
 * inspect the globals. Expected text widths come from the glyphs the font writer makes, so they do
 * not depend on the printer's own measuring. Drawing goes to the page last given to
 * Select_Drawing_Page, so a test that brings its own page selects it first.
 */
#include "code/interface/printer.h"

#include <cstring>
#include <string>
#include <vector>

#include "code/shell/shapes.h"
#include "library/video/ddraw.h"
#include "library/video/textwindow.h"
#include "platform/video.h"
#include "tests/code/interface/gadget_fixture.h"
#include "tools/font_writer.h"

namespace {

using gadgettest::GadgetTest;

// A small page inside a larger block whose guard bytes must stay as they are.
class GuardedPage {
public:
    // The whole block starts as 0xAA and only the page in the middle is zeroed. A 40 x 30 page
    // takes 1200 bytes, with 64 guard bytes before it and 64 after.
    GuardedPage(int32_t width, int32_t height)
        : Bytes(size_t(width * height + 2 * GUARD), 0xAA), Page(width, height, Bytes.data() + GUARD, width * height)
    {
        std::memset(Bytes.data() + GUARD, 0, size_t(width * height));
    }
    bool Guards_Intact() const
    {
        // One index walks both guards, the front one forwards and the rear one backwards from the
        // last byte.
        for (size_t i = 0; i < GUARD; ++i) {
            if (Bytes[i] != 0xAA || Bytes[Bytes.size() - 1 - i] != 0xAA) return false;
        }
        return true;
    }
    enum : size_t { GUARD = 64 };
    // Must stay declared before Page: members are built in this order, and Page is given a pointer
    // into this block.
    std::vector<uint8_t> Bytes;
    DrawBuffer Page;
};

class PrinterTest : public GadgetTest {
protected:
    void TearDown() override
    {
        // Reset here and not at the end of the test, so that a failed ASSERT cannot leave hardware
        // fills on for later tests.
        HardwareFillsOn = 0;
        GadgetTest::TearDown();
    }
    // Glyph widths of a game font as the writer made them.
    static int32_t Width_Of(int32_t font, const std::string& text, int32_t spacing)
    {
        int32_t height = 0;
        std::vector<FontGlyph> glyphs;
        Game_Font_Glyphs(font, height, glyphs);
        int32_t width = 0;
        // The spacing is added after the last character too. The unsigned type keeps characters
        // above 127 from becoming negative indexes.
        for (unsigned char c : text) width += glyphs[c].Width + spacing;
        return width;
    }
    // The leftmost column of the visible page holding a pixel other than 0, or -1.
    int32_t Leftmost(int32_t y, int32_t height)
    {
        // Columns are the outer loop, so the first pixel found is the leftmost, whatever its row.
        for (int32_t x = 0; x < 640; ++x)
            for (int32_t j = y; j < y + height; ++j)
                if (Pixel(x, j)) return x;
        return -1;
    }
};

TEST_F(PrinterTest, FrameBoxStyles)
{
    struct Edges {
        int32_t Fill, Top, Left, Bottom, Right, BottomLeft, TopRight;
    };
    for (int32_t style = 0; style < BOX_STYLE_COUNT; ++style) {
        GuardedPage guarded(40, 30);
        Select_Drawing_Page(&guarded.Page);
        Draw_Frame_Box(5, 5, 20, 12, style, true);
        // These two boxes stick out past the top left and the bottom right of the page. They have
        // no pixel checks of their own; the guards show whether a write left the page.
        Draw_Frame_Box(-15, -8, 20, 12, style, true);  // partly off the page
        Draw_Frame_Box(30, 20, 20, 20, style, true);
        const BoxStyle& box = BoxStyles[style];
        ViewPort& page = guarded.Page;
        auto at = [&](int32_t x, int32_t y) { return page.Get_Pixel(x, y); };
        const std::string label = "style " + std::to_string(style);
        // A textured fill has no single colour to compare. Gadget_Art_Frame tells from the pixel
        // which art frame it came from, and 0 is the frame expected here.
        if (box.Fill == BOX_TEXTURED) {
            EXPECT_EQ(Gadget_Art_Frame(uint8_t(at(12, 10))), 0) << label;
        } else {
            EXPECT_EQ(at(12, 10), box.Fill) << label;
        }
        // Styles 10 and 11 are two rings, one inside the other, with colours 14 and 12 in opposite
        // order. The box covers columns 5 to 24 (5 + 20 - 1) and rows 5 to 16, so (24, 16) is on
        // the outer ring and (23, 15) on the inner.
        if (style == 10) {
            EXPECT_EQ(at(5, 5), 14);
            EXPECT_EQ(at(24, 16), 14);
            EXPECT_EQ(at(6, 6), 12);
        } else if (style == 11) {
            EXPECT_EQ(at(5, 5), 12);
            EXPECT_EQ(at(6, 6), 14);
            EXPECT_EQ(at(23, 15), 14);
            EXPECT_EQ(at(24, 16), 12);
        } else {
            EXPECT_EQ(at(12, 5), box.TopLeft) << label;
            EXPECT_EQ(at(5, 10), box.TopLeft) << label;
            EXPECT_EQ(at(12, 16), box.BottomRight) << label;
            EXPECT_EQ(at(24, 10), box.BottomRight) << label;
            // The bottom left and top right corners, where a light and a dark edge meet, have a
            // colour of their own. The top left one keeps the colour of its edges.
            EXPECT_EQ(at(5, 16), box.Corner) << label;
            EXPECT_EQ(at(24, 5), box.Corner) << label;
            EXPECT_EQ(at(5, 5), box.TopLeft) << label;
        }
        EXPECT_TRUE(guarded.Guards_Intact()) << label;
    }
    // The texture takes the game's frame, width - 1 by height - 1.
    GuardedPage guarded(40, 30);
    Select_Drawing_Page(&guarded.Page);
    BoxTextureFrame = 1;
    Draw_Frame_Box(5, 5, 20, 12, 6, true);
    EXPECT_EQ(Gadget_Art_Frame(uint8_t(guarded.Page.Get_Pixel(12, 10))), 1);
    guarded.Page.Clear(0);
    // With false as the last argument the inside is left alone, so the cleared page still shows 0
    // there.
    Draw_Frame_Box(5, 5, 20, 12, 6, false);
    EXPECT_EQ(guarded.Page.Get_Pixel(12, 10), 0);
}

TEST_F(PrinterTest, MissingArtLeavesItsPlaceBlank)
{
    delete Archive;
    // Set to null so that the fixture does not keep a pointer to the deleted archive.
    Archive = nullptr;
    Draw_Frame_Box(10, 10, 30, 20, 7, true);
    EXPECT_EQ(Pixel(20, 20), 0);
    EXPECT_EQ(Pixel(20, 10), 14);  // the edges are drawn as usual
    Draw_Dialog_Title(0, 100, 100, 200);
    EXPECT_EQ(Count_Not(100, 100, 200, 40, 0), 0);
}

TEST_F(PrinterTest, AlignmentAndPlacement)
{
    const int32_t width = Width_Of(1, "MMM", 0);
    struct Case {
        int32_t X;
        uint16_t Style;
        int32_t Left;  // -1 nothing drawn
    };
    // Style bits 0x0100 centre the text on X and 0x0200 end it there; both together place it like
    // neither. Text that would start left of the page or at its right edge is left out whole, not
    // cut: ending at X = 2, "MMM" would start below 0.
    const Case cases[] = {
        {100, 0x0001, 100},         {100, 0x0101, 100 - width / 2},
        {100, 0x0201, 100 - width}, {100, 0x0301, 100},
        {640, 0x0001, -1},          {2, 0x0201, -1},
        {-1, 0x0001, -1},
    };
    for (const Case& c : cases) {
        VisiblePage.Clear(0);
        Print_Text("MMM", c.X, 10, 15, 0, c.Style);
        EXPECT_EQ(Leftmost(10, 8), c.Left) << c.X << " " << c.Style;
    }
    // Nothing drawn still selects the font.
    Set_Current_Font(Font8Point);
    Print_Text("MMM", 640, 10, 15, 0, 0x0006);
    EXPECT_EQ(FontPtr, FontGrad6);
    Print_Text("M", 10, 400, 15, 0, 0x0001);
    EXPECT_EQ(Count_Not(0, 390, 640, 10, 0), 0);

    VisiblePage.Clear(0);
    // The literal is in two pieces because B is a hexadecimal digit and would otherwise be read as
    // part of the escape. The character 0xFF must print nothing and take no room, so the row
    // matches that of "AB".
    Print_Text(
        "A\xFF"
        "B",
        10, 10, 15, 0, 0x0001);
    std::vector<int32_t> skipped;
    for (int32_t x = 0; x < 40; ++x) skipped.push_back(Pixel(x, 12));
    VisiblePage.Clear(0);
    Print_Text("AB", 10, 10, 15, 0, 0x0001);
    std::vector<int32_t> plain;
    for (int32_t x = 0; x < 40; ++x) plain.push_back(Pixel(x, 12));
    EXPECT_EQ(skipped, plain);
}

TEST_F(PrinterTest, ColourTablesAndSpacing)
{
    struct Case {
        uint16_t Style;
        int32_t Foreground, Background;
        std::vector<int32_t> Colours;
        int32_t XSpacing, YSpacing;
    };
    // Bits 0x10 to 0x80 each choose an outline kind: 0x20 puts 12 in entry 2, 0x40 in entries 2
    // and 3, 0x80 puts 232 in entry 2, and 0x10 leaves both at the background. They also tighten
    // the spacing by one, as 0x0021 against 0x0031 shows. With the high bits set, the foreground
    // chooses among prepared colours: 3 comes out as 41 under 0x1006, and 11 under 0x4009 as the
    // run 1, 4, 166, 41, 3.
    const Case cases[] = {
        {0x0005, 7, 0, {0, 7, 0, 12, 0, 0, 0, 0, 0, 15, 200, 201, 202, 203, 204, 205}, 1, 0},
        {0x0006, 3, 0, {0, 0, 0, 0, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3}, 0, 0},
        {0x1006, 3, 0, {0, 41, 0, 0, 41, 41, 41, 41, 41, 41, 41, 41, 41, 41, 41, 41}, 0, 0},
        {0x2008, 2, 0, {0, 2, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}, 1, 0},
        {0x4009, 1, 0, {0, 26, 0, 0, 0, 0, 0, 0, 0, 0, 0, 27, 27, 26, 25, 24}, 1, 0},
        {0x5006, 5, 0, {0, 158, 0, 0, 158, 158, 158, 158, 158, 158, 158, 158, 158, 158, 158, 158}, 0, 0},
        {0x4009, 11, 0, {0, 1, 4, 166, 41, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0},
        {0x6009, 10, 0, {0, 201, 0, 0, 201, 201, 201, 201, 201, 201, 201, 201, 201, 201, 201, 201}, 1, 0},
        {0x0011, 15, 9, {9, 15, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}, -1, -2},
        {0x0021, 15, 9, {9, 15, 12, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}, -1, 0},
        {0x0041, 15, 9, {9, 15, 12, 12, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}, -1, 0},
        {0x0081, 15, 9, {9, 15, 232, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}, -1, 0},
        {0x0031, 15, 9, {9, 15, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}, 0, 0},  // not an outline kind
        {0x0013, 15, 0, {0, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 2, 0},  // font 3 ignores it
        {0x0083, 15, 0, {0, 15, 232, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0},
        {0x0002, 15, 0, {0, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, -1, -4},
        {0x0000, 15, 0, {0, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0},
    };
    for (const Case& c : cases) {
        // No text is given, so this only sets the colour table and the spacing.
        Print_Text(nullptr, 0, 0, c.Foreground, c.Background, c.Style);
        std::vector<int32_t> colours(ColorXlat, ColorXlat + 16);
        EXPECT_EQ(colours, c.Colours) << std::hex << c.Style;
        EXPECT_EQ(FontXSpacing, c.XSpacing) << std::hex << c.Style;
        EXPECT_EQ(FontYSpacing, c.YSpacing) << std::hex << c.Style;
    }
    // The gradient font's body and outline pixels go through the table.
    VisiblePage.Clear(0);
    Print_Text("I", 10, 10, 3, 0, 0x1026);
    EXPECT_GT(Count_Of(10, 10, 8, 8, 41), 0);
    EXPECT_GT(Count_Of(10, 10, 8, 8, 12), 0);
    // The two counts add up to all the pixels drawn, so no colour reached the page without going
    // through the table.
    EXPECT_EQ(Count_Not(10, 10, 8, 8, 0), Count_Of(10, 10, 8, 8, 41) + Count_Of(10, 10, 8, 8, 12));
}

TEST_F(PrinterTest, TabbedTextColumnsAndClip)
{
    // A first column wider than the clip loses the character that reaches it, and nothing follows.
    const std::string column = "MMMMMMMMMMMMMM";
    size_t kept = 0;
    // Counts the characters that end before the clip. If an M were 10 wide, four would end at 40
    // and stay, while the fifth would end at exactly 50 and be lost.
    for (int32_t width = 0; kept < column.size() && width + Width_Of(1, "M", 0) < 50; ++kept)
        width += Width_Of(1, "M", 0);
    // Makes sure that the column really overflows; otherwise the comparison would prove nothing.
    ASSERT_LT(kept, column.size());
    Print_Tabbed_Text((column + "\tB").c_str(), 10, 10, 15, 0, 0x0001, 50, nullptr, 0);
    std::vector<int32_t> clipped;
    for (int32_t x = 0; x < 640; ++x) clipped.push_back(Pixel(x, 13));
    VisiblePage.Clear(0);
    Print_Text(column.substr(0, kept).c_str(), 10, 10, 15, 0, 0x0001);
    std::vector<int32_t> expected;
    for (int32_t x = 0; x < 640; ++x) expected.push_back(Pixel(x, 13));
    EXPECT_EQ(clipped, expected);

    // Columns start at the stops, past them at (p + 1) x 50; an empty column only moves on.
    const int32_t stops[] = {30};
    struct Case {
        const char* Text;
        const int32_t* Stops;
        int32_t Count;
        int32_t Second;  // where the last column starts, from x
    };
    const int32_t a = Width_Of(1, "A", 0);
    // In "A\t\tB" the empty column between the tabs uses up no stop, so B still starts at 30. In
    // the last case C has no stop left and starts at (p + 1) x 50 with p at least 30, that is 1550
    // or more, so B is the last letter seen on the 640-pixel page.
    const Case cases[] = {
        {"A\tB", stops, 1, 30},   {"A\tB", nullptr, 0, (a + 1) * 50}, {"\tB", stops, 1, 30},
        {"A\t\tB", stops, 1, 30}, {"A\tB\tC", stops, 1, 30},  // C goes past the last stop, off the page
    };
    for (const Case& c : cases) {
        VisiblePage.Clear(0);
        Print_Tabbed_Text(c.Text, 0, 10, 15, 0, 0x0001, -1, c.Stops, c.Count);
        int32_t last = -1;
        for (int32_t x = 0; x < 640; ++x)
            for (int32_t y = 10; y < 18; ++y)
                if (Pixel(x, y) && x > last) last = x;
        const int32_t b = Width_Of(1, "B", 0);
        // The rightmost pixel drawn must lie within the width of one letter from the expected
        // start, whichever columns of its glyph are blank.
        EXPECT_GE(last, c.Second) << c.Text;
        EXPECT_LT(last, c.Second + b) << c.Text;
    }
}

TEST_F(PrinterTest, WrapTextBreaksAtBlanksOrInsideLongWords)
{
    Print_Text(nullptr, 0, 0, 0, 0, 0x0001);
    const int32_t first = Width_Of(1, "AAAA", 0);
    char two[] = "AAAA BBBB";
    int32_t widest = -1, height = -1;
    // The width leaves room for "AAAA B" but not for the whole second word, so the break goes back
    // to the blank and replaces it. The text keeps its length, and the array needs no spare room.
    EXPECT_EQ(Wrap_Text(two, first + Width_Of(1, " B", 0), &widest, &height, int32_t(sizeof two)), 2);
    EXPECT_STREQ(two, "AAAA\rBBBB");
    EXPECT_EQ(widest, first);
    EXPECT_EQ(height, 2 * (6 + 0));

    EXPECT_EQ(Wrap_Text(nullptr, 50, &widest, &height, 0), 0);
    EXPECT_EQ(widest, 0);
    char empty[] = "";
    EXPECT_EQ(Wrap_Text(empty, 50, &widest, &height, 1), 0);

    // A word wider than the line breaks at the width, one character at least.
    char word[64] = "MMMMMMMMMM";
    const int32_t m = Width_Of(1, "M", 0);
    // Three M fit and a fourth does not. A break inside a word is inserted, not written over a
    // blank: ten letters become 13 characters, which is why the buffer is larger than the text.
    const int32_t lines = Wrap_Text(word, 3 * m + 1, &widest, &height, int32_t(sizeof word));
    EXPECT_EQ(std::string(word), "MMM\rMMM\rMMM\rM");
    EXPECT_EQ(lines, 4);
    char narrow[64] = "MMM";
    // Not even one glyph fits in a width of 1. Each line takes one character all the same, or the
    // wrapping would never get on.
    EXPECT_EQ(Wrap_Text(narrow, 1, &widest, &height, int32_t(sizeof narrow)), 3);
    EXPECT_EQ(std::string(narrow), "M\rM\rM");
    // No room to break in: the word stays whole and terminated.
    char tight[] = "MMMMMM";
    // Six letters and the terminator fill all 7 bytes, so there is no place for an inserted break.
    Wrap_Text(tight, 3 * m + 1, &widest, &height, int32_t(sizeof tight));
    EXPECT_STREQ(tight, "MMMMMM");
}

TEST_F(PrinterTest, DialogTitleDecorationsAndText)
{
    // Frame is the art of the left ornament; the right one uses the frame after it.
    struct Case {
        int Number;
        int32_t Frame;
    };
    const Case cases[] = {{0, 0},    {53, 4},   {59, 2},  {60, 16}, {62, 10},
                          {254, 14}, {279, 12}, {307, 8}, {318, 6}, {215, 0}};
    for (const Case& c : cases) {
        VisiblePage.Clear(0);
        Draw_Dialog_Title(c.Number, 100, 100, 200);
        EXPECT_EQ(Gadget_Art_Frame(uint8_t(Pixel(112, 111))), c.Frame) << c.Number;
        EXPECT_EQ(Gadget_Art_Frame(uint8_t(Pixel(286, 111))), c.Frame + 1) << c.Number;
        // Between the ornaments: nothing without a text, the title and its line with one.
        const int32_t middle = Count_Not(130, 100, 140, 40, 0);
        if (Text_String(c.Number)[0]) {
            EXPECT_GT(Count_Of(130, 100, 140, 40, 3), 0) << c.Number;
        } else {
            EXPECT_EQ(middle, c.Number ? 1 : 0) << c.Number;  // an empty title still has its (point of a) line
        }
    }
}

TEST_F(PrinterTest, WindowBoxDrawsTheInnerBorder)
{
    // The first field counts in steps of 8 pixels, so 2 puts the left edge at 16. The second is in
    // pixels already, and the top edge is at 20.
    WindowList[5] = TextWindow{2, 20, 10, 40, 0, 0, 0, 0};
    Draw_Window_Box(5, 1);
    EXPECT_EQ(Pixel(16, 20), 15);  // outer top edge
    EXPECT_EQ(Pixel(30, 24), 15);  // inner top edge, 4 pixels in
    EXPECT_EQ(Pixel(30, 22), 14);
    WindowList[5] = TextWindow{};
}

TEST_F(PrinterTest, HardwareAndSoftwareFillsAgree)
{
    ASSERT_TRUE(Enter_Screen_Mode(640, 400, 8));
    DrawBuffer surface(64, 64, uint8_t(GBC_VIDEOMEM));
    ASSERT_TRUE(surface.IsDirectDraw);
    DrawBuffer memory(64, 64, nullptr, 0);
    HardwareFillsOn = 1;
    for (DrawBuffer* page : {&surface, &memory}) {
        Select_Drawing_Page(page);
        // The pixels may be touched only between Lock and Unlock. The fills come after the Unlock,
        // and the hardware fill counter is read just before them.
        if (page->Lock()) {
            page->Clear(0);
            page->Unlock();
        }
        const int32_t fills = platform::Video_Counts().Fills;
        Fill_Dialog_Rect(-5, 3, 40, 50, 77);   // clipped, and large enough for the blitter
        Fill_Dialog_Rect(50, 50, 55, 55, 78);  // small: software
        if (page == &surface) {
            // One more fill, not two: the large rectangle, 41 x 48 pixels after clipping, went to
            // the hardware, and the 6 x 6 one did not.
            EXPECT_EQ(platform::Video_Counts().Fills, fills + 1);
        }
    }
    std::vector<int32_t> a, b;
    ASSERT_TRUE(surface.Lock());
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            a.push_back(surface.Get_Pixel(x, y));
            b.push_back(memory.Get_Pixel(x, y));
        }
    surface.Unlock();
    EXPECT_EQ(a, b);
    EXPECT_EQ(b[3 * 64 + 0], 77);
    // The pixels are stored row by row, 64 to a row. The far corner (40, 50) belongs to the
    // rectangle and (41, 51) does not, so the right and bottom limits are inclusive.
    EXPECT_EQ(b[50 * 64 + 40], 77);
    EXPECT_EQ(b[51 * 64 + 41], 0);
    // The visible page is selected again before the two local pages go out of scope, and the
    // surface is released while the screen mode it was made in still holds.
    Select_Drawing_Page(&VisiblePage);
    surface.Release_Surface();
    Leave_Screen_Mode();
}

}  // namespace
