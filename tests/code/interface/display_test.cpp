// The tactical display: its conversions, the view's size and moves, the
// shroud, scrolling against a complete redraw, and the theater's loads.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "code/interface/display.h"
#include "code/interface/mouse.h"
#include "code/shell/globals.h"
#include "code/shell/shapes.h"
#include "code/shell/theater.h"
#include "code/world/house.h"
#include "code/world/housetype.h"
#include "code/shell/options.h"
#include "library/globals.h"
#include "library/mix.h"
#include "library/video/ddraw.h"
#include "library/video/font.h"
#include "library/video/glyphcache.h"
#include "library/video/iconset.h"
#include "platform/config.h"
#include "platform/video.h"
#include "tests/code/interface/view_fixture.h"
#include "tests/code/world/ground_fixture.h"
#include "tools/display_art.h"
#include "tools/mix_writer.h"
#include "tools/theater_writer.h"

namespace {

using groundtest::GroundTest;

// The screen object's view as a test leaves it, put back afterwards.
struct ViewKept {
    Coord View = MapScreen.TacticalCoord, Desired = MapScreen.DesiredTacticalCoord;
    int32_t Width = MapScreen.TacLeptonWidth, Height = MapScreen.TacLeptonHeight;
    int32_t X = MapScreen.TacPixelX, Y = MapScreen.TacPixelY;
    uint8_t Flags = MapScreen.DisplayFlags;
    TextWindow Window = WindowList[TACTICAL_WINDOW];
    ~ViewKept()
    {
        MapScreen.TacticalCoord = View;
        MapScreen.DesiredTacticalCoord = Desired;
        MapScreen.TacLeptonWidth = Width;
        MapScreen.TacLeptonHeight = Height;
        MapScreen.TacPixelX = X;
        MapScreen.TacPixelY = Y;
        MapScreen.DisplayFlags = Flags;
        WindowList[TACTICAL_WINDOW] = Window;
    }
};

class DisplayTest : public GroundTest {
protected:
    void SetUp() override
    {
        GroundTest::SetUp();
        Kept = std::make_unique<ViewKept>();
        Page.Init(640, 400, nullptr, 0, 0);
        Page.Clear(0);
        OldPage = Select_Drawing_Page(&Page);
        MapScreen.Set_Tactical_Size(0, 16, -1, -1);
    }
    void TearDown() override
    {
        Select_Drawing_Page(OldPage);
        Kept.reset();
        GroundTest::TearDown();
    }

    void Place_View(int column, int row, int leptons = 0)
    {
        MapScreen.TacticalCoord = MapScreen.DesiredTacticalCoord = XY_Coord(column * 256 + leptons, row * 256 + leptons);
    }

    std::unique_ptr<ViewKept> Kept;
    DrawBuffer Page;
    ViewPort* OldPage = nullptr;
};

TEST_F(DisplayTest, TheViewFillsTheScreenBelowTheTabsInWindowTwo)
{
    EXPECT_EQ(MapScreen.TacLeptonWidth, 6827);
    EXPECT_EQ(MapScreen.TacLeptonHeight, 4096);
    EXPECT_EQ(MapScreen.View_Pixel_Width(), 640);
    EXPECT_EQ(MapScreen.View_Pixel_Height(), 384);
    const TextWindow& window = WindowList[TACTICAL_WINDOW];
    EXPECT_EQ(window.X, 0);
    EXPECT_EQ(window.Y, 16);
    EXPECT_EQ(window.Width, 80);
    EXPECT_EQ(window.Height, 384);
    EXPECT_TRUE(MapScreen.DisplayFlags & DISPLAY_REDRAW);

    // A view wider than the area stands at its left and top edges.
    MapScreen.Set_Map_Area(3, 5, 10, 8);
    MapScreen.Move_Tactical_View(XY_Coord(40 * 256, 40 * 256));
    EXPECT_EQ(MapScreen.DesiredTacticalCoord, XY_Coord(3 * 256, 5 * 256));
}

TEST_F(DisplayTest, ConversionsTakeTwoCellsOfMarginAndTheViewsSlack)
{
    Place_View(4, 4);
    struct Case {
        Coord At;
        bool On;
        int X, Y;
    };
    const Case cases[] = {
        {XY_Coord(512, 512), true, -48, -48},       // two cells up and left
        {XY_Coord(501, 1024), false, 0, 0},         // a pixel further
        {XY_Coord(1024 + 128, 1024 + 128), true, 12, 12},
        {XY_Coord(1024 + 6827 + 512, 1024), true, 688, 0},
        {XY_Coord(1024 + 6827 + 530, 1024), false, 0, 0},
        {0, false, 0, 0},
        {XY_Coord(1024, 1024) | 0x4000u, false, 0, 0},  // off the map
    };
    for (const Case& c : cases) {
        int x = 99, y = 99;
        EXPECT_EQ(MapScreen.Coord_To_Screen(c.At, x, y), c.On) << std::hex << c.At;
        if (c.On) {
            EXPECT_EQ(x, c.X) << std::hex << c.At;
            EXPECT_EQ(y, c.Y) << std::hex << c.At;
        }
    }
    // One cell of slack right and below, none left and above.
    EXPECT_TRUE(MapScreen.In_View(XY_Cell(4, 4)));
    EXPECT_FALSE(MapScreen.In_View(XY_Cell(3, 4)));
    EXPECT_FALSE(MapScreen.In_View(XY_Cell(4, 3)));
    EXPECT_TRUE(MapScreen.In_View(XY_Cell(4 + 27, 4 + 16)));
    EXPECT_FALSE(MapScreen.In_View(XY_Cell(4 + 28, 4)));
    EXPECT_FALSE(MapScreen.In_View(XY_Cell(4, 4 + 17)));

    // Screen pixels back to cells, the tabs' 16 rows above the view.
    EXPECT_EQ(MapScreen.Cell_Under_Cursor(0, 16), XY_Cell(4, 4));
    EXPECT_EQ(MapScreen.Cell_Under_Cursor(639, 399), XY_Cell(4 + 26, 4 + 15));
    EXPECT_EQ(MapScreen.Cell_Under_Cursor(0, 15), -1);
    EXPECT_EQ(MapScreen.Cell_Under_Cursor(640, 20), -1);
    EXPECT_EQ(MapScreen.Screen_To_Coord(12, 28), XY_Coord(1024 + 128, 1024 + 128));

    // Lines: both ends on one side is out; otherwise clamped into the view.
    Coord from = XY_Coord(100, 2000), to = XY_Coord(200, 2500);
    EXPECT_FALSE(MapScreen.Clip_Line_To_View(from, to));
    from = XY_Coord(100, 2000);
    to = XY_Coord(3000, 9000);
    EXPECT_TRUE(MapScreen.Clip_Line_To_View(from, to));
    EXPECT_EQ(from, XY_Coord(1024, 2000));
    EXPECT_EQ(to, XY_Coord(3000, 1024 + 4096));
    from = 0;
    EXPECT_FALSE(MapScreen.Clip_Line_To_View(from, to));
}

TEST_F(DisplayTest, ShiftViewStraightensAlongTheEdgesAndStopsInTheCorner)
{
    const int left = 256, top = 256;
    struct Case {
        int Column, Row;
        int Facing;
        int Distance;
        bool Moves;
        int X, Y;  // leptons after the move
    };
    const Case cases[] = {
        {10, 10, 0, 256, true, 10 * 256, 10 * 256 - 254},  // north, at 127/128 of the distance
        {1, 10, 224, 256, true, left, 10 * 256 - 254},     // north-west at the left edge: north
        {10, 1, 224, 256, true, 10 * 256 - 252, top},      // north-west at the top edge: west
        {1, 1, 224, 256, false, left, top},              // the corner: nowhere
        {1, 1, 192, 256, false, left, top},              // west at the left edge
        {10, 10, 192, 4000, true, left, 10 * 256},       // clamped at the edge
    };
    for (const Case& c : cases) {
        Place_View(c.Column, c.Row);
        int distance = c.Distance;
        EXPECT_EQ(MapScreen.Shift_View(c.Facing, distance, true), c.Moves) << c.Column << " " << c.Row << " " << c.Facing;
        if (!c.Moves) continue;
        EXPECT_EQ(Coord_X(MapScreen.DesiredTacticalCoord), c.X) << c.Facing;
        EXPECT_EQ(Coord_Y(MapScreen.DesiredTacticalCoord), c.Y) << c.Facing;
    }
    // A clamped shift tells the distance it could go.
    Place_View(10, 10);
    int distance = 4000;
    MapScreen.Shift_View(192, distance, false);
    EXPECT_EQ(distance, 9 * 256);
    EXPECT_EQ(MapScreen.DesiredTacticalCoord, MapScreen.TacticalCoord);
    distance = 0;
    EXPECT_FALSE(MapScreen.Shift_View(64, distance, true));
}

TEST_F(DisplayTest, ShroudEdgesFollowTheMappedNeighbours)
{
    const int cell = XY_Cell(20, 20);
    // West 8, south 4, east 2, north 1; then the corners NW 8, SW 4, SE 2, NE 1.
    const int sides[4] = {-1, 64, 1, -64};
    const int corners[4] = {-65, 63, 65, -63};
    const int side_frames[16] = {-2, 0, 1, 2, 3, -1, 4, -1, 5, 6, -1, -1, 7, -1, -1, -1};
    const int corner_frames[16] = {-2, 8, 9, -1, 10, -1, -1, -1, 11, -1, -1, -1, -1, -1, -1, -1};
    auto mark = [&](const int* offsets, int mask) {
        for (int i = 0; i < 9; ++i) Cell(cell + (i / 3 - 1) * 64 + i % 3 - 1).Flags &= ~CELL_MAPPED;
        for (int bit = 0; bit < 4; ++bit) {
            if (mask & (8 >> bit)) Cell(cell + offsets[bit]).Flags |= CELL_MAPPED;
        }
    };
    for (int mask = 0; mask < 16; ++mask) {
        mark(sides, mask);
        EXPECT_EQ(MapScreen.Shroud_Shape(cell), side_frames[mask]) << "sides " << mask;
        mark(corners, mask);
        EXPECT_EQ(MapScreen.Shroud_Shape(cell), corner_frames[mask]) << "corners " << mask;
    }
    Cell(cell).Flags |= CELL_MAPPED;
    EXPECT_EQ(MapScreen.Shroud_Shape(cell), -1);
    EXPECT_EQ(MapScreen.Shroud_Shape(XY_Cell(20, 0)), -2);
    EXPECT_EQ(MapScreen.Shroud_Shape(XY_Cell(20, 63)), -2);
    EXPECT_EQ(MapScreen.Shroud_Shape(-1), -2);
    // The grid's last cell but one row: its south-east neighbour is past the end.
    EXPECT_EQ(MapScreen.Shroud_Shape(XY_Cell(63, 62)), -2);
}

TEST_F(DisplayTest, RevealMapsThroughTheChainAndLeavesTheEdgeSeen)
{
    HouseType type(HOUSE_GOODGUY, 0, "GOODGUY");
    House player(&type);
    PlayerHouse = &player;
    // The cell east of the one revealed has its other side mapped.
    const int cell = XY_Cell(30, 30);
    Cell(cell + 2).Flags |= CELL_MAPPED;
    EXPECT_TRUE(MapScreen.Reveal_Cell(cell, &player));
    EXPECT_EQ(Cell(cell).Flags & (CELL_MAPPED | CELL_VISIBLE), CELL_MAPPED | CELL_VISIBLE);
    // Every side of the east cell is mapped now: it is revealed too.
    EXPECT_TRUE(Cell(cell + 1).Flags & CELL_MAPPED);
    // The west neighbour is only seen.
    EXPECT_EQ(Cell(cell - 1).Flags & (CELL_MAPPED | CELL_VISIBLE), CELL_VISIBLE);
    EXPECT_FALSE(MapScreen.Reveal_Cell(cell, &player));
    // The top row gives no edge pieces to row 0.
    EXPECT_TRUE(MapScreen.Reveal_Cell(XY_Cell(10, 1), &player));
    EXPECT_EQ(Cell(XY_Cell(10, 0)).Flags & CELL_VISIBLE, 0);
    PlayerHouse = nullptr;
}

TEST_F(DisplayTest, TextBoxCellsStayInTheirRoom)
{
    Place_View(4, 4);
    const uint8_t old_height = FontHeight;
    FontHeight = 10;
    auto listed = [](const int16_t* list) {
        std::vector<int16_t> got;
        for (const int16_t* at = list; *at != CELL_LIST_END; ++at) got.push_back(*at);
        return got;
    };
    // 24 pixels wide, one line rounded up to a cell; from the pixel above.
    EXPECT_EQ(listed(MapScreen.Text_Overlap_Cells("", 0, 16, 1)), (std::vector<int16_t>{0}));
    EXPECT_EQ(listed(MapScreen.Text_Overlap_Cells("", 20, 30, 1)), (std::vector<int16_t>{0, 1, 64, 65}));
    const int16_t* list;
    // Reaching the right edge: the side panels are marked first.
    list = MapScreen.Text_Overlap_Cells("", 630, 100, 1);
    EXPECT_EQ(list[0], CELL_LIST_SIDES);
    list = MapScreen.Text_Overlap_Cells("", 700, 100, 1);
    EXPECT_EQ(list[0], CELL_LIST_SIDES);
    EXPECT_EQ(list[1], CELL_LIST_END);
    // Too many lines for the room: none listed, the whole view drawn again.
    MapScreen.RedrawFlags = 0;
    list = MapScreen.Text_Overlap_Cells("", 20, 16, 40);
    EXPECT_EQ(list[0], CELL_LIST_END);
    EXPECT_TRUE(MapScreen.RedrawFlags & REDRAW_COMPLETE);
    FontHeight = old_height;
}

// A map whose cells each draw a tile of their own, mapped but for a block
// of shroud with a seen edge, drawn through the writers' shroud art.
class ScrollTest : public DisplayTest {
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        Use_Theater(THEATER_TEMPERATE);
        std::vector<int> types;
        for (int type = 1; type < 216; ++type) {
            if (TemplateLayouts[type].Theaters & (1 << THEATER_TEMPERATE)) types.push_back(type);
        }
        for (int cell = 0; cell < MAP_CELL_TOTAL; ++cell) {
            const int type = types[size_t(cell) % types.size()];
            const TemplateLayout& layout = TemplateLayouts[type];
            Cell(cell).TType = uint8_t(type);
            Cell(cell).TIcon = uint8_t((cell / int(types.size())) % (layout.Width * layout.Height));
            const int x = cell & 63, y = cell >> 6;
            const bool dark = x >= 14 && x < 30 && y >= 12 && y < 22;
            const bool edge = x >= 13 && x < 31 && y >= 11 && y < 23;
            Cell(cell).Flags |= dark ? 0 : edge ? CELL_VISIBLE : CELL_MAPPED | CELL_VISIBLE;
        }
        std::string error;
        ASSERT_TRUE(Make_Shape_File(Shadow_Shape_Source(), Shadow, error)) << error;
        Register_Shape(Shadow.data(), int32_t(Shadow.size()));
        ShadowShapes = Shadow.data();
        const std::vector<uint8_t> table = Shadow_Table();
        std::copy(table.begin(), table.end(), ShadowTranslucency);
    }

    std::vector<uint8_t> Tactical(ViewPort& page)
    {
        std::vector<uint8_t> pixels;
        EXPECT_TRUE(page.Lock());
        for (int y = 16; y < 400; ++y) pixels.insert(pixels.end(), page.Offset + y * page.Stride(), page.Offset + y * page.Stride() + 640);
        page.Unlock();
        return pixels;
    }

    // Scrolls from a complete view and compares with a complete redraw of
    // where the view went; before the scroll, hook may spoil what the copy
    // must not read.
    void Check_Scroll(ViewPort& page, int dx, int dy, void (*hook)(ViewPort&) = nullptr)
    {
        SCOPED_TRACE(testing::Message() << "shift " << dx << ", " << dy);
        Place_View(dx >= 0 ? 4 : 34, dy >= 0 ? 4 : 30, 100);
        MapScreen.Draw_At(true);
        if (hook) hook(page);
        const Coord from = MapScreen.TacticalCoord;
        MapScreen.Move_Tactical_View(
            XY_Coord(Coord_X(from) + Pixel_To_Lepton(dx), Coord_Y(from) + Pixel_To_Lepton(dy)));
        MapScreen.Draw_At(false);
        EXPECT_NE(MapScreen.TacticalCoord, from);
        const std::vector<uint8_t> scrolled = Tactical(page);
        MapScreen.Draw_At(true);
        const std::vector<uint8_t> complete = Tactical(page);
        ASSERT_EQ(scrolled.size(), complete.size());
        size_t wrong = 0;
        for (size_t i = 0; i < scrolled.size(); ++i) wrong += scrolled[i] != complete[i];
        EXPECT_EQ(wrong, 0u) << "first at row " << (std::mismatch(scrolled.begin(), scrolled.end(), complete.begin()).first - scrolled.begin()) / 640;
    }

    static std::vector<int> Shifts()
    {
        std::vector<int> shifts;
        for (int size : {1, 16, 24, 36, 37, 48}) {
            shifts.push_back(size);
            shifts.push_back(-size);
        }
        return shifts;
    }

    std::vector<uint8_t> Shadow;
};

TEST_F(ScrollTest, EveryShiftOnTheHiddenPageEqualsACompleteRedraw)
{
    for (int shift : Shifts()) {
        Check_Scroll(Page, shift, 0);
        Check_Scroll(Page, 0, shift);
        Check_Scroll(Page, shift, -shift);
    }
    Check_Scroll(Page, 640, 0);
    Check_Scroll(Page, 0, -384);

    // The shroud was drawn: its edge through the table, the block filled.
    Place_View(10, 8);
    MapScreen.Draw_At(true);
    EXPECT_TRUE(MapScreen.DisplayFlags & DISPLAY_UNEXPLORED);
    ASSERT_TRUE(Page.Lock());
    EXPECT_EQ(Page.Offset[(16 + 10 * 24 + 5) * Page.Stride() + 10 * 24 + 5], 12);
    Page.Unlock();

    // A still frame draws no cell.
    MapScreen.DisplayFlags |= DISPLAY_REDRAW;
    MapScreen.Draw_At(false);
    EXPECT_EQ(CellsDrawn, 0);
}

TEST_F(ScrollTest, SurfacePagesCopyFromTheVisiblePageAndFillByHardware)
{
    platform::Mutable_Config().Video = platform::VideoBackend::Headless;
    platform::Reset_Headless_Video();
    platform::Headless_Video_Switches().FreeVideoMemory = 8 * 1024 * 1024;
    GameInFocus = 1;
    ASSERT_TRUE(Enter_Screen_Mode(640, 400, 8));
    Invalidate_Cached_Icons();
    for (CachedIcon& icon : CachedIcons) icon = CachedIcon{};
    for (IconSetSlot& slot : IconSetList) slot = IconSetSlot{};
    const int32_t old_overlapped = OverlappedBlitsAllowed, old_fills = HardwareFillsOn;
    const ViewPort old_visible = VisiblePageView;
    {
        // The memory page's complete view, to compare the hardware fills with.
        Place_View(10, 8);
        MapScreen.Draw_At(true);
        const std::vector<uint8_t> software = Tactical(Page);

        DrawBuffer hidden, visible;
        hidden.Init(640, 400, nullptr, 0, GBC_VIDEOMEM);
        visible.Init(640, 400, nullptr, 0, GBC_VIDEOMEM);
        ASSERT_NE(hidden.Surface, nullptr);
        ASSERT_NE(visible.Surface, nullptr);
        VisiblePageView.Attach(&visible, 0, 0, 640, 400);
        Select_Drawing_Page(&hidden);
        HardwareFillsOn = 1;
        Place_View(10, 8);
        MapScreen.Draw_At(true);
        EXPECT_EQ(Tactical(hidden), software);

        // The hidden page is spoilt once the visible page holds its view:
        // only a copy from the visible page gives the right pixels.
        OverlappedBlitsAllowed = 0;
        for (int shift : {1, -24, 36, -37}) {
            Check_Scroll(hidden, shift, shift / 2, [](ViewPort& page) {
                VisiblePageView.Lock();
                page.Lock();
                page.Blit(VisiblePageView, 0, 0, 0, 0, 640, 400, 0);
                page.Unlock();
                VisiblePageView.Unlock();
                page.Clear(0xEE);
            });
        }
        // Surfaces that blit over themselves copy on the hidden page.
        OverlappedBlitsAllowed = 1;
        Check_Scroll(hidden, -16, 24);

        Select_Drawing_Page(&Page);
        Invalidate_Cached_Icons();
        for (IconSetSlot& slot : IconSetList) slot = IconSetSlot{};
        hidden.Release_Surface();
        visible.Release_Surface();
    }
    VisiblePageView = old_visible;
    OverlappedBlitsAllowed = old_overlapped;
    HardwareFillsOn = old_fills;
    SurfaceList.Release_All();
    Leave_Screen_Mode();
    platform::Reset_Headless_Video();
}

}  // namespace

namespace {

// The theaters' archives as the writer makes them, in the test's directory.
class TheaterLoadTest : public DisplayTest {
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        std::memcpy(Palettes, GamePalette, 768);
        std::memcpy(Palettes + 768, UnadjustedPalette, 768);
        for (int theater : {THEATER_DESERT, THEATER_TEMPERATE}) {
            TheaterFiles files;
            std::string error;
            ASSERT_TRUE(Build_Theater(theater, files, error)) << error;
            // Temperate's GREEN comes loose and too long, its LIGHT not at all.
            if (theater == THEATER_TEMPERATE) {
                std::erase_if(files.Archive, [](const MixMember& member) {
                    return member.Name == "TGREEN.MRF" || member.Name == "TLIGHT.MRF";
                });
            }
            ASSERT_TRUE(Write_Mix(Dir.Path(files.ArchiveName), files.Archive, error)) << error;
            ASSERT_TRUE(Write_Mix(Dir.Path(files.IconArchiveName), files.IconArchive, error)) << error;
        }
        Dir.Write("TGREEN.MRF", std::vector<uint8_t>(300, 7));
    }
    void TearDown() override
    {
        viewtest::Forget_Theater();
        std::memcpy(GamePalette, Palettes, 768);
        std::memcpy(UnadjustedPalette, Palettes + 768, 768);
        DisplayTest::TearDown();
    }

    uint8_t Palettes[2 * 768];
};

std::vector<uint8_t> Bytes_Of(const uint8_t* table, size_t size) { return std::vector<uint8_t>(table, table + size); }

// The game palette is the theater's as the neutral picture settings leave it.
std::vector<uint8_t> Adjusted(std::vector<uint8_t> palette)
{
    GameOptions::Apply_Picture_Settings(palette.data(), palette.data(), 128, 128, 128, 128);
    return palette;
}

TEST_F(TheaterLoadTest, ADesertLoadBringsItsArchivesPaletteTablesAndArt)
{
    ASSERT_NE(Green_Table()[196], 160);
    MapScreen.Read_Theater(THEATER_DESERT, true);
    EXPECT_EQ(MapScreen.Theater, THEATER_DESERT);
    EXPECT_EQ(LastTheater, THEATER_DESERT);
    EXPECT_EQ(Bytes_Of(GamePalette, 768), Adjusted(Theater_Palette(THEATER_DESERT)));
    EXPECT_EQ(Bytes_Of(UnadjustedPalette, 768), Theater_Palette(THEATER_DESERT));
    std::vector<uint8_t> green = Green_Table();
    green[196] = 160;
    EXPECT_EQ(Bytes_Of(GreenRemap, 256), green);
    EXPECT_EQ(Bytes_Of(UnitsTranslucency, 512), Units_Table());
    EXPECT_EQ(Bytes_Of(ShadowTranslucency, 1280), Shadow_Table());
    EXPECT_EQ(Bytes_Of(TransTranslucency, 3328), Trans_Table());
    EXPECT_EQ(Bytes_Of(AnimFadeTable + 256, 256), Light_Table());
    EXPECT_EQ(Bytes_Of(AnimFadeTable + 512, 256), Shade_Table());
    EXPECT_EQ(ShapeTranslucencyTable, TransTranslucency);
    EXPECT_EQ(FadingZero[7], 0);
    // The type classes' art came from the archives.
    EXPECT_NE(TemplateType::Type_Record(TEMPLATE_CLEAR)->ImageData, nullptr);

    // The same theater again keeps its archives; another replaces them.
    MixArchive* desert = MixArchive::Find_Archive("DESERT.MIX");
    ASSERT_NE(desert, nullptr);
    MapScreen.Read_Theater(THEATER_DESERT, true);
    EXPECT_EQ(MixArchive::Find_Archive("DESERT.MIX"), desert);
    MapScreen.Read_Theater(THEATER_TEMPERATE, true);
    EXPECT_EQ(MixArchive::Find_Archive("DESERT.MIX"), nullptr);
    EXPECT_NE(MixArchive::Find_Archive("TEMPERAT.MIX"), nullptr);
    EXPECT_NE(MixArchive::Find_Archive("TEMPICNF.MIX"), nullptr);
    EXPECT_EQ(Bytes_Of(GamePalette, 768), Adjusted(Theater_Palette(THEATER_TEMPERATE)));
}

TEST_F(TheaterLoadTest, ALongTableFillsOnlyItsOwnAMissingOneStaysAndAnUnknownTheaterLoadsNothing)
{
    MapScreen.Read_Theater(THEATER_DESERT, true);
    MapScreen.Read_Theater(THEATER_TEMPERATE, true);
    EXPECT_EQ(Bytes_Of(GreenRemap, 256), std::vector<uint8_t>(256, 7));
    EXPECT_EQ(Bytes_Of(YellowRemap, 256), Yellow_Table());
    // Desert's LIGHT is still there.
    EXPECT_EQ(Bytes_Of(LightRemap, 256), Light_Table());

    GreenRemap[0] = 99;
    const std::vector<uint8_t> palette = Bytes_Of(GamePalette, 768);
    MapScreen.Read_Theater(THEATER_NONE, true);
    EXPECT_EQ(MapScreen.Theater, THEATER_NONE);
    EXPECT_EQ(LastTheater, THEATER_TEMPERATE);
    EXPECT_EQ(GreenRemap[0], 99);
    EXPECT_EQ(Bytes_Of(GamePalette, 768), palette);
    EXPECT_NE(MixArchive::Find_Archive("TEMPERAT.MIX"), nullptr);
}

}  // namespace

namespace {

TEST_F(DisplayTest, TheViewOpensOnTheHomeWaypointOrTheAreasCorner)
{
    struct Case {
        const char* Waypoints;
        int X, Y;  // leptons
    };
    const Case cases[] = {
        {"", 3 * 256, 4 * 256},                                 // no home: the area's corner
        {"[Waypoints]\n26=1300\n", 20 * 256, 20 * 256},          // cell 1300's corner
        {"[Waypoints]\n26=4000\n", 53 * 256 - 6827, 44 * 256 - 4096},  // kept inside the area
    };
    for (const Case& c : cases) {
        const std::string text = std::string("[MAP]\nX=3\nY=4\nWidth=50\nHeight=40\nTheater=TEMPERATE\n") + c.Waypoints;
        MapScreen.Load_Section(text.c_str());
        EXPECT_EQ(MapScreen.TacticalCoord, XY_Coord(c.X, c.Y)) << c.Waypoints;
        EXPECT_EQ(MapScreen.DesiredTacticalCoord, MapScreen.TacticalCoord);
        for (int16_t bookmark : MapScreen.ViewBookmarks) EXPECT_EQ(bookmark, MapScreen.Waypoints[WAYPOINT_HOME]);
    }
    EXPECT_EQ(MapScreen.Theater, THEATER_TEMPERATE);
    // Without forces the view is centred on the area's corner, mid-cell.
    MapScreen.Centre_View();
    EXPECT_EQ(MapScreen.TacticalCoord, XY_Coord(3 * 256 + 0x80, 4 * 256 + 0x80));
    for (int16_t bookmark : MapScreen.ViewBookmarks) EXPECT_EQ(bookmark, XY_Cell(3, 4));
    viewtest::Forget_Theater();
}

}  // namespace
