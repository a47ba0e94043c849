// Drawing the ground into pages: the cells' passes, the cached icons against
// the software drawer, the screen's copy of its hidden page, and the shell's
// shape routines.
#include <cstring>
#include <list>

#include "code/interface/msglist.h"
#include "code/shell/pending.h"
#include "code/world/map.h"
#include "library/globals.h"
#include "library/video/ddraw.h"
#include "library/video/glyphcache.h"
#include "library/video/shapedraw.h"
#include "platform/config.h"
#include "platform/video.h"
#include "tests/code/world/ground_fixture.h"
#include "tools/shape_writer.h"

namespace {

using groundtest::GroundTest;

// Room for the 26 x 16 cell view, 624 x 384 pixels at 24 to a cell.
constexpr int PAGE_W = 640, PAGE_H = 400;

// A page the drawing goes to, with the tactical window over all of it.
class PageTest : public GroundTest {
protected:
    // The window list and the selected page are globals, so the old values are kept for TearDown.
    // The page starts at 0, which the tests read as not drawn.
    void SetUp() override
    {
        GroundTest::SetUp();
        OldWindow = WindowList[TACTICAL_WINDOW];
        Set_Window_Rect(TACTICAL_WINDOW, 0, 0, PAGE_W, PAGE_H);
        Page.Init(PAGE_W, PAGE_H, nullptr, 0, 0);
        Page.Clear(0);
        OldPage = Select_Drawing_Page(&Page);
    }
    void TearDown() override
    {
        // Selected back while Page still exists, so that no later drawing goes to a buffer that is
        // gone.
        Select_Drawing_Page(OldPage);
        WindowList[TACTICAL_WINDOW] = OldWindow;
        GroundTest::TearDown();
    }

    // The cell drawn at its place on a 26 x 16 cell view of the map's corner.
    void Draw(int cell, int pass) { Cell(cell).Draw_At((cell & 63) * 24, (cell >> 6) * 24, pass); }
    // x and y count from the cell's upper-left corner. Cell 70 is column 6 of row 1, so its pixel
    // (0, 0) lies at (144, 24) on the page.
    uint8_t Pixel(int cell, int x, int y) const
    {
        return Page.Offset[((cell >> 6) * 24 + y) * Page.Stride() + (cell & 63) * 24 + x];
    }
    // The cell's 576 pixels row by row, the order in which Template_Icon_Pixels gives an icon, so
    // the two compare directly.
    std::vector<uint8_t> Block(int cell) const
    {
        std::vector<uint8_t> block;
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 24; ++x) block.push_back(Pixel(cell, x, y));
        }
        return block;
    }

    DrawBuffer Page;
    ViewPort* OldPage = nullptr;
    TextWindow OldWindow{};
};

TEST_F(PageTest, EachPassDrawsItsPartsOfTheCell)
{
    Use_Theater(THEATER_TEMPERATE);
    const int bridge = TemplateType::From_Name("BRIDGE1");
    // Each cell has its own thing to look for: 69 stays clear, 70 gets a template icon under a
    // crater, 71 an overlay and 72 the flag. Smudge 0 is CR1 and overlay 6 is TI1; their data
    // values pick the frame.
    Cell(70).TType = uint8_t(bridge);
    Cell(70).TIcon = 5;
    Cell(70).Smudge = 0;
    Cell(70).SmudgeData = 3;
    Cell(71).Overlay = 6;
    Cell(71).OverlayData = 7;
    Cell(72).Flags |= CELL_FLAG;
    // The flag's animation has 14 frames, so game frame 17 shows 17 % 14 = 3.
    Frame = 17;

    // Pass 0 draws everything, pass 1 the icon and smudge, pass 2 the smudge, overlay and flag but
    // no icon.
    struct Case {
        int Pass;
        bool Icon, Smudge, Overlay;
    };
    for (const Case& c : {Case{0, true, true, true}, Case{1, true, true, false}, Case{2, false, true, true}}) {
        Page.Clear(0);
        for (int cell : {69, 70, 71, 72}) Draw(cell, c.Pass);
        // The clear ground shows the icon of its position in the 4 x 4 block.
        EXPECT_EQ(Block(69) == Template_Icon_Pixels(0, Cell(69).Clear_Icon()), c.Icon) << c.Pass;
        const std::vector<uint8_t> icon = Template_Icon_Pixels(bridge, 5);
        // The crater leaves the cell's corner free, so the icon is read there and the crater at
        // the centre.
        EXPECT_EQ(Pixel(70, 0, 0), c.Icon ? icon[0] : 0) << c.Pass;
        EXPECT_EQ(Pixel(70, 12, 12), c.Smudge ? Shape_Frame_Colour("CR1", 3) : icon[12 * 24 + 12]) << c.Pass;
        EXPECT_EQ(Pixel(71, 12, 12) == Shape_Frame_Colour("TI1", 7), c.Overlay) << c.Pass;
        EXPECT_EQ(Pixel(72, 12, 12) == Shape_Frame_Colour("FLAGFLY", 17 % 14), c.Overlay) << c.Pass;
    }
}

TEST_F(PageTest, AClearRecordPastTheSetsMapDrawsNothing)
{
    Use_Theater(THEATER_TEMPERATE);
    // A cell that names the clear template is drawn by its own TIcon, not by its position. Icon 20
    // lies past the set's map and leaves the block at 0, while 3 is a valid icon.
    Cell(70).TType = TEMPLATE_CLEAR;  // kept as the map file gave it
    Cell(70).TIcon = 20;
    Cell(71).TType = TEMPLATE_CLEAR;
    Cell(71).TIcon = 3;
    Draw(70, 0);
    Draw(71, 0);
    EXPECT_EQ(Block(70), std::vector<uint8_t>(576, 0));
    EXPECT_EQ(Block(71), Template_Icon_Pixels(0, 3));
}

TEST_F(PageTest, CachedIconsDrawTheSamePixelsAsTheSoftwareDrawer)
{
    // The headless back end provides surfaces and video memory without a display. It is chosen and
    // reset before the screen mode is entered, so the mode comes up on it.
    platform::Mutable_Config().Video = platform::VideoBackend::Headless;
    platform::Reset_Headless_Video();
    platform::Headless_Video_Switches().FreeVideoMemory = 8 * 1024 * 1024;
    GameInFocus = 1;
    ASSERT_TRUE(Enter_Screen_Mode(640, 400, 8));
    // The icon cache is global: entries from earlier tests are dropped so that the icons drawn
    // here are cached afresh.
    Invalidate_Cached_Icons();
    for (CachedIcon& icon : CachedIcons) icon = CachedIcon{};
    for (IconSetSlot& slot : IconSetList) slot = IconSetSlot{};
    Use_Theater(THEATER_TEMPERATE);
    for (int cell = 0; cell < 4 * 64; ++cell) {
        // Four rows of 26 cells, every third cell clear and the others S01 icons, so both kinds of
        // ground are compared.
        if ((cell & 63) < 26) Cell(cell).TType = cell % 3 == 0 ? TEMPLATE_NONE : uint8_t(TemplateType::From_Name("S01"));
        Cell(cell).TIcon = uint8_t(cell % 4);
    }
    {
        // The enclosing block ends the surface's life before the surface list is released and the
        // screen mode left.
        DrawBuffer surface;
        surface.Init(PAGE_W, PAGE_H, nullptr, 0, GBC_VIDEOMEM);
        ASSERT_NE(surface.Surface, nullptr);
        Select_Drawing_Page(&surface);
        CachedIconsDrawn = UncachedIconsDrawn = 0;
        for (int cell = 0; cell < 4 * 64; ++cell) {
            if ((cell & 63) < 26) Cell(cell).Draw_At((cell & 63) * 24, (cell >> 6) * 24, 1);
        }
        // Without this check the comparison would also hold if both pages had gone through the
        // software drawer.
        EXPECT_GT(CachedIconsDrawn, 0);
        Select_Drawing_Page(&Page);
        for (int cell = 0; cell < 4 * 64; ++cell) {
            if ((cell & 63) < 26) Draw(cell, 1);
        }
        ASSERT_TRUE(surface.Lock());
        // Compared row by row over the 624 pixels drawn, as the two buffers may have different
        // strides.
        for (int y = 0; y < 4 * 24; ++y) {
            ASSERT_EQ(std::memcmp(surface.Offset + y * surface.Stride(), Page.Offset + y * Page.Stride(), 26 * 24), 0)
                << "row " << y;
        }
        surface.Unlock();
        Invalidate_Cached_Icons();
        for (IconSetSlot& slot : IconSetList) slot = IconSetSlot{};
        surface.Release_Surface();
    }
    SurfaceList.Release_All();
    Leave_Screen_Mode();
    platform::Reset_Headless_Video();
}

TEST_F(PageTest, PaintCopiesTheHiddenPageOnlyWhenFlaggedAndClearsBothBits)
{
    DrawBuffer hidden(64, 48, nullptr, 0);
    DrawBuffer visible(64, 48, nullptr, 0);
    // The pages go back as they were however the test ends: the views would
    // otherwise outlive the buffers on this stack.
    struct PagesBack {
        ViewPort Hidden = HiddenPageView, Visible = VisiblePageView;
        ~PagesBack()
        {
            HiddenPageView = Hidden;
            VisiblePageView = Visible;
        }
    } pages_back;
    HiddenPageView.Attach(&hidden, 0, 0, 64, 48);
    VisiblePageView.Attach(&visible, 0, 0, 64, 48);
    // Different fills tell a copied page (7) from an untouched one (1).
    hidden.Clear(7);
    visible.Clear(1);
    OnScreenMessages.Init(0, 0, 4, 84, 13);
    // Even an empty message gives the list a head, whose ClipWidth is read below.
    OnScreenMessages.Post_Message_Line("", 4, 0, -1, 0, 0);
    const int32_t old_width = MapScreen.TacLeptonWidth, old_height = MapScreen.TacLeptonHeight;
    MapScreen.TacLeptonWidth = 6700;
    // A view of no height: the display draws nothing over the page.
    MapScreen.TacLeptonHeight = 0;
    MapScreen.RedrawFlags = 0;
    MapScreen.Paint();
    ASSERT_TRUE(visible.Lock());
    EXPECT_EQ(visible.Offset[0], 1);
    visible.Unlock();
    // Either way of marking the screen dirty must cause a copy. The last pixel, (63, 47), is
    // checked to show that it reaches the far corner, and the visible page is reset each time so
    // an earlier copy cannot pass for a new one.
    for (bool complete : {false, true}) {
        visible.Clear(1);
        MapScreen.Mark_Dirty(complete);
        MapScreen.Paint();
        EXPECT_EQ(MapScreen.RedrawFlags, 0u);
        ASSERT_TRUE(visible.Lock());
        EXPECT_EQ(visible.Offset[47 * visible.Stride() + 63], 7) << complete;
        visible.Unlock();
    }
    // Whatever page Paint draws to, it has to leave the caller's page selected.
    EXPECT_EQ(LogicPage, &Page);
    // The messages took the view's width in whole cells.
    EXPECT_EQ(OnScreenMessages.MessageHead->ClipWidth, 26 * 24);
    OnScreenMessages.Init(0, 0, 0, 0, 0);
    MapScreen.TacLeptonWidth = old_width;
    MapScreen.TacLeptonHeight = old_height;
}

// Shapes built here, known to the drawers by their size.
class ShapeRoutines : public PageTest {
protected:
    // Builds a shape file in memory and registers it. The returned pointer leads into Files, so
    // the bytes must stay in place until TearDown; a list does not move its elements as it grows.
    const void* Shape(const ShapeFileSource& source)
    {
        std::string error;
        Files.emplace_back();
        EXPECT_TRUE(Make_Shape_File(source, Files.back(), error)) << error;
        Register_Shape(Files.back().data(), int32_t(Files.back().size()));
        return Files.back().data();
    }
    // One frame filled with a single colour; a test can change pixels or add frames before handing
    // the source to Shape.
    static ShapeFileSource Frame_Of(uint16_t width, uint16_t height, uint8_t colour)
    {
        ShapeFileSource source;
        source.Width = width;
        source.Height = height;
        source.Frames.push_back(std::vector<uint8_t>(size_t(width) * height, colour));
        return source;
    }
    void TearDown() override
    {
        // The registrations go while the files still exist; a stale one could otherwise match a
        // later buffer at the same address.
        for (const std::vector<uint8_t>& file : Files) Forget_Shapes_In(file.data(), int64_t(file.size()));
        PageTest::TearDown();
    }
    std::list<std::vector<uint8_t>> Files;
};

TEST_F(ShapeRoutines, RadarTilesCountCellsToTheNearestAndSampleAlongTheDiagonal)
{
    // 36 x 12 pixels is 1.5 x 0.5 cells of 24, which rounds to 2 x 1. With three points to a
    // cell's side the samples lie 8 pixels apart, at 1, 9 and 17, and in the second cell at 25, 33
    // and 41.
    ShapeFileSource source = Frame_Of(36, 12, 0);
    std::vector<uint8_t>& pixels = source.Frames[0];
    pixels[1 * 36 + 1] = 4;   // the shadow colour counts as empty...
    pixels[2 * 36 + 2] = 30;  // ...so the first point takes its lower-right neighbour
    pixels[1 * 36 + 10] = 31;  // beside the second point: not on the diagonal
    pixels[8 * 36 + 8] = 32;   // upper-left of the third
    source.Frames.push_back(std::vector<uint8_t>(36 * 12, 5));
    uint8_t* tile = Make_Radar_Tile(Shape(source), 0, -1, 3);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile[0], 2);
    EXPECT_EQ(tile[1], 1);
    // Two size bytes, then two frames of two cells with nine points each: 2 + 36 = 38.
    EXPECT_EQ(Radar_Tile_Size(tile, 2, 3), 2 + 2 * 2 * 9);
    const uint8_t* first = tile + 2;
    EXPECT_EQ(first[0], 30);
    EXPECT_EQ(first[1], 0);
    // The middle point samples (9, 9), finds it empty and takes (8, 8) instead.
    EXPECT_EQ(first[4], 32);
    // The second cell's samples at column 41 lie outside the 36 pixels.
    const uint8_t* second = first + 9;
    for (int row = 0; row < 3; ++row) EXPECT_EQ(second[row * 3 + 2], 0);
    // The second frame follows the first one's 2 * 9 = 18 points.
    EXPECT_EQ(tile[2 + 18], 5);
    delete[] tile;
    EXPECT_EQ(Make_Radar_Tile(nullptr, 0, -1, 3), nullptr);
}

TEST_F(ShapeRoutines, FadingWithShimmerTranslucatesThroughTheZeroTable)
{
    const void* shape = Shape(Frame_Of(8, 8, 40));
    // Both tables hold nothing but 255, so a 0 on the page cannot have been read from them. The
    // first draw sets no flags and ignores its table, writing the shape's own 40.
    std::vector<uint8_t> none(512, 255);
    Page.Clear(9);
    Draw_Shape(shape, 0, 10, 10, TACTICAL_WINDOW, 0, nullptr, none.data());
    ASSERT_TRUE(Page.Lock());
    EXPECT_EQ(Page.Offset[12 * Page.Stride() + 12], 40);
    Page.Unlock();
    Draw_Shape(shape, 0, 10, 10, TACTICAL_WINDOW, 0x0300, none.data(), none.data());
    ASSERT_TRUE(Page.Lock());
    EXPECT_EQ(Page.Offset[12 * Page.Stride() + 12], 0);
    // The shape covers 10 to 17 both ways, so (9, 9) is just outside and keeps the background.
    EXPECT_EQ(Page.Offset[9 * Page.Stride() + 9], 9);
    Page.Unlock();
}

TEST_F(ShapeRoutines, TheShimmerPhaseTurnsRoundPastTheMiddleOfTheWindow)
{
    const void* shape = Shape(Frame_Of(16, 16, 40));
    Frame = 5;
    // In window 0 (40 columns) the middle is x = 160: the phase is Frame up to it, -Frame past it.
    auto drawn = [&](int x, int phase, bool direct) {
        // Each call draws on a fresh page and returns the pixels around the shape. A direct call
        // blits the decoded frame with the given phase; otherwise Draw_Shape derives the phase
        // itself and the argument goes unused.
        DrawBuffer page(PAGE_W, PAGE_H, nullptr, 0);
        EXPECT_TRUE(page.Lock());
        for (int y = 0; y < PAGE_H; ++y) {
            // Neighbouring pixels differ, so one fetched from a shifted place shows up; on a plain
            // fill the shimmer would be invisible.
            for (int i = 0; i < PAGE_W; ++i) page.Offset[y * page.Stride() + i] = uint8_t((i * 7 + y * 3) % 251);
        }
        page.Unlock();
        Select_Drawing_Page(&page);
        if (direct) {
            void* frame = Decode_Shape_Frame(const_cast<void*>(shape), Shape_Size(shape), 0, ShapeBuffer);
            EXPECT_TRUE(page.Lock());
            Blit_Shape_Frame(x, 10, 16, 16, frame, page, SHAPE_SHIMMER | SHAPE_TRANSPARENT, int32_t(phase));
            page.Unlock();
        } else {
            Draw_Shape(shape, 0, x, 10, 0, SHAPE_SHIMMER, nullptr, nullptr);
        }
        // The local page ends with this call, so the fixture's page is selected again first.
        Select_Drawing_Page(&Page);
        std::vector<uint8_t> pixels;
        EXPECT_TRUE(page.Lock());
        // Rows 8 to 29 and columns 150 to 189 hold the whole 16 x 16 shape at either x, with some
        // border.
        for (int y = 8; y < 30; ++y) pixels.insert(pixels.end(), page.Offset + y * page.Stride() + 150, page.Offset + y * page.Stride() + 190);
        page.Unlock();
        return pixels;
    };
    // If phases 5 and -5 looked alike here, the two checks below would prove nothing.
    ASSERT_NE(drawn(160, 5, true), drawn(160, -5, true));
    EXPECT_EQ(drawn(160, 0, false), drawn(160, 5, true));
    EXPECT_EQ(drawn(161, 0, false), drawn(161, -5, true));
}

TEST_F(ShapeRoutines, NothingIsDrawnForNoShapeNoFrameOrAFrameTooLargeForTheBuffer)
{
    Page.Clear(9);
    // 300 * 300 = 90000 bytes do not fit the 64 KB shape buffer that GroundTest sets.
    const void* large = Shape(Frame_Of(300, 300, 40));
    Draw_Shape(large, 0, 0, 0, TACTICAL_WINDOW, 0, nullptr, nullptr);
    Draw_Shape(nullptr, 0, 0, 0, TACTICAL_WINDOW, 0, nullptr, nullptr);
    Draw_Shape(Shape(Frame_Of(8, 8, 40)), -1, 0, 0, TACTICAL_WINDOW, 0, nullptr, nullptr);
    // A copy of the same bytes, at an address that was never registered.
    std::vector<uint8_t> unknown = Files.front();
    Draw_Shape(unknown.data(), 0, 0, 0, TACTICAL_WINDOW, 0, nullptr, nullptr);
    ASSERT_TRUE(Page.Lock());
    // All four draws were aimed at (0, 0), so this corner would show them.
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 24; ++x) EXPECT_EQ(Page.Offset[y * Page.Stride() + x], 9);
    }
    Page.Unlock();
    uint8_t* tile = Make_Radar_Tile(large, 0, 1, 3);
    ASSERT_NE(tile, nullptr);
    // A tile is still made, sized 300 / 24 = 12.5, rounded to 13 cells, but its first point stays
    // empty.
    EXPECT_EQ(tile[0], 13);
    EXPECT_EQ(tile[2], 0);
    delete[] tile;
}

TEST_F(ShapeRoutines, TexturesTileAndWindowsTakePixels)
{
    ShapeFileSource source = Frame_Of(4, 2, 20);
    // One odd pixel at (1, 0) marks the 4 x 2 pattern, which is repeated over a 10 x 5 area from
    // (3, 3).
    source.Frames[0][1] = 21;
    Draw_Texture(Shape(source), 0, 3, 3, 10, 5);
    ASSERT_TRUE(Page.Lock());
    EXPECT_EQ(Page.Offset[3 * Page.Stride() + 4], 21);
    // (8, 5) is (5, 2) from the area's corner and wraps to (1, 0); (11, 7) is (8, 4) from it and
    // wraps to (0, 0). Row 8 and column 13 are the first ones outside.
    EXPECT_EQ(Page.Offset[5 * Page.Stride() + 8], 21);
    EXPECT_EQ(Page.Offset[7 * Page.Stride() + 11], 20);
    EXPECT_EQ(Page.Offset[8 * Page.Stride() + 3], 0);
    EXPECT_EQ(Page.Offset[3 * Page.Stride() + 13], 0);
    Page.Unlock();

    const TextWindow old = WindowList[5];
    // X and Width are kept in columns of 8 pixels, Y and Height in pixels: 17 gives column 2, and
    // 100 gives 12 columns.
    Set_Window_Rect(5, 17, 3, 100, 50);
    EXPECT_EQ(WindowList[5].X, 2);
    EXPECT_EQ(WindowList[5].Y, 3);
    EXPECT_EQ(WindowList[5].Width, 12);
    EXPECT_EQ(WindowList[5].Height, 50);
    // A negative position rounds down, -9 to column -2 and not -1. A width of 7 is less than one
    // column and gives 0.
    Set_Window_Rect(5, -9, 0, 7, 0);
    EXPECT_EQ(WindowList[5].X, -2);
    EXPECT_EQ(WindowList[5].Width, 0);
    WindowList[5] = old;
}

}  // namespace
