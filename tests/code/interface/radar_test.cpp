// The radar: its geometry and zoom, the queued plots, the switching
// animation, clicks, the names panel and both moves of the kept image.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <vector>

#include "code/interface/mouse.h"
#include "code/shell/effects.h"
#include "code/shell/globals.h"
#include "code/shell/pending.h"
#include "code/shell/shapes.h"
#include "library/mix.h"
#include "library/video/textwindow.h"
#include "code/world/coord.h"
#include "library/video/drawbuff.h"
#include "tests/code/world/heaps.h"
#include "tests/code/world/map_fixture.h"
#include "tests/support/tempdir.h"
#include "tools/radar_art.h"
#include "tests/support/texts.h"

namespace {

using maptest::MapTest;

// The map screen with the sidebar shown, drawing on a page of its own.
class RadarTest : public MapTest {
protected:
    // Puts the shared map screen and radar into a known state before each test: radar off, never
    // been on, sidebar shown. The zoom bit is left alone here, so tests that depend on the zoom
    // call Area first.
    void SetUp() override
    {
        MapTest::SetUp();
        Page.Init(640, 400, nullptr, 0, 0);
        Page.Clear(0);
        // The screen code draws on whatever page is selected. The old page is kept because Page is
        // a member of the fixture and the selection must not outlive it.
        OldPage = Select_Drawing_Page(&Page);
        MapScreen.SidebarFlags |= SIDEBAR_ON;
        MapScreen.RadarFlags &= ~uint32_t(RADAR_ON | RADAR_BEEN_ON | RADAR_SWITCHING_ON | RADAR_SWITCHING_OFF);
        // The current and the desired position are set to the same cell, so the view starts at
        // rest.
        MapScreen.TacticalCoord = MapScreen.DesiredTacticalCoord = Cell_Coord(XY_Cell(40, 40));
        // A cell is 256 leptons wide, so the view covers 20 by 16 cells. The click test relies on
        // half of that, 10 and 8 cells.
        MapScreen.TacLeptonWidth = 20 * 256;
        MapScreen.TacLeptonHeight = 16 * 256;
        // The list is static and would otherwise still hold the sounds of the test before.
        Effects.clear();
        SoundWatchers.Effect_Asked = [](int sound, Coord, int) { Effects.push_back(sound); };
    }
    // Undoes the changes to the global screen, which the next test shares. The drawing page goes
    // back first, while Page still exists.
    void TearDown() override
    {
        Select_Drawing_Page(OldPage);
        MapScreen.SidebarFlags &= uint8_t(~SIDEBAR_ON);
        MapScreen.TacticalCoord = MapScreen.DesiredTacticalCoord = 0;
        MapScreen.TacLeptonWidth = MapScreen.TacLeptonHeight = 0;
        MapTest::TearDown();
        MapScreen.RadarFlags &= ~uint32_t(RADAR_ON | RADAR_BEEN_ON | RADAR_NAMES);
        MapScreen.Set_Cursor_Countdown(0);
        Radar::SelfBlit = true;
        Radar::FullRedraw = false;
    }

    // A map area with the whole-map view (zoomed = false) or the zoomed one.
    void Area(int x, int y, int width, int height, bool zoomed)
    {
        MapScreen.MapCellX = x;
        MapScreen.MapCellY = y;
        MapScreen.MapCellWidth = width;
        MapScreen.MapCellHeight = height;
        // Zoom_Mode flips the zoom bit itself before it works out the geometry. So the bit is
        // first set to the opposite of what is wanted: for zoomed = false with the bit clear, this
        // sets it and Zoom_Mode clears it again.
        if (((MapScreen.RadarFlags & RADAR_ZOOMED) != 0) == zoomed) MapScreen.RadarFlags ^= RADAR_ZOOMED;
        MapScreen.Zoom_Mode(XY_Cell(x, y));
    }
    // Mode 3 turns the radar on at once, with no animation frames to run. The full drawing that
    // follows gives later partial drawings something to build on. The qualified call draws the
    // radar's own layer alone, not the whole screen chain.
    void Switch_On()
    {
        MapScreen.Toggle_Radar(3);
        MapScreen.Radar::Draw_At(true);
    }
    uint8_t Pixel(int x, int y) const { return Page.Offset[y * Page.Stride() + x]; }
    // Copies the map area row by row, so index i is the pixel at column i % AreaWidth and row i /
    // AreaWidth. The area's offsets count from the box's corner, hence the sums.
    std::vector<uint8_t> Image() const
    {
        std::vector<uint8_t> pixels;
        const int x0 = MapScreen.BoxX + MapScreen.AreaX, y0 = MapScreen.BoxY + MapScreen.AreaY;
        for (int y = y0; y < y0 + MapScreen.AreaHeight; ++y) {
            for (int x = x0; x < x0 + MapScreen.AreaWidth; ++x) pixels.push_back(Pixel(x, y));
        }
        return pixels;
    }
    // Every cell of the area seen, its land chosen by its number.
    void Varied_Land()
    {
        for (int cell = 0; cell < MAP_CELL_TOTAL; ++cell) {
            Cell(cell).Flags |= CELL_VISIBLE;
            // cell / 64 is the row, so the pattern also shifts from row to row: cell 65 gives 65 *
            // 7 + 1 = 456 before the remainder. Uneven land lets a comparison of images notice
            // cells drawn in the wrong place.
            Cell(cell).Land = uint8_t((cell * 7 + cell / 64) % LAND_COUNT);
        }
    }

    DrawBuffer Page;
    ViewPort* OldPage = nullptr;
    // Static so that the sound watcher, a lambda that captures nothing, can reach it.
    static inline std::vector<int> Effects;
};

TEST_F(RadarTest, TheBoxAndTheZoomFollowTheMapArea)
{
    EXPECT_EQ(MapScreen.BoxX, 480);
    EXPECT_EQ(MapScreen.BoxY, 14);
    EXPECT_EQ(RadarGadget.X, 496);
    EXPECT_EQ(RadarGadget.Y, 21);
    EXPECT_EQ(RadarGadget.Width, 128);
    // The offsets are half of what the image leaves free in the 128 pixels: 30 by 20 cells at zoom
    // 4 make 120 by 80, which leaves 4 and 24. Zoomed, 21 cells of 6 pixels make 126, which leaves
    // 1. The 64-cell area still shows 62 columns, so the view is capped there.
    struct Case {
        int Width, Height;
        bool Zoomed;
        int Zoom, Columns, Rows, OffsetX, OffsetY;
    } cases[] = {
        {62, 62, false, 2, 62, 62, 2, 2},
        {62, 62, true, 6, 21, 21, 1, 1},
        {30, 20, false, 4, 30, 20, 4, 24},
        {64, 64, false, 2, 62, 62, 2, 2},
        {1, 1, false, 128, 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        Area(1, 1, c.Width, c.Height, c.Zoomed);
        EXPECT_EQ(MapScreen.Zoom, c.Zoom) << c.Width << " " << c.Zoomed;
        EXPECT_EQ(MapScreen.ViewWidth, c.Columns);
        EXPECT_EQ(MapScreen.ViewHeight, c.Rows);
        EXPECT_EQ(MapScreen.ImageWidth, c.Columns * c.Zoom);
        EXPECT_EQ(MapScreen.ImageHeight, c.Rows * c.Zoom);
        EXPECT_EQ(MapScreen.PixelX, c.OffsetX);
        EXPECT_EQ(MapScreen.PixelY, c.OffsetY);
    }
    // An empty area changes nothing, so the zoom never becomes 0.
    Area(1, 1, 30, 20, false);
    const uint32_t flags = MapScreen.RadarFlags;
    // One zero side is enough to make the area empty. Zoom_Mode must return before it flips the
    // zoom bit, which is why the flags are compared as a whole.
    MapScreen.MapCellWidth = 0;
    MapScreen.Zoom_Mode(0);
    EXPECT_EQ(MapScreen.RadarFlags, flags);
    EXPECT_EQ(MapScreen.Zoom, 4);
    // The first map area after a start without one gets the zoomed view.
    MapScreen.ViewWidth = MapScreen.ViewHeight = 0;
    MapScreen.Set_Map_Area(1, 1, 62, 62);
    // The bit was clear after the last call of Area, so it is Set_Map_Area that set it. A view
    // width of 0 is how it recognises the first area.
    EXPECT_TRUE(MapScreen.RadarFlags & RADAR_ZOOMED);
    EXPECT_EQ(MapScreen.ViewWidth, 21);
}

TEST_F(RadarTest, OnlyCellsOfTheViewAreOnTheRadar)
{
    Area(0, 0, 62, 62, false);
    EXPECT_TRUE(MapScreen.Cell_On_Radar(0));
    EXPECT_TRUE(MapScreen.Cell_On_Radar(XY_Cell(61, 61)));
    // The view holds columns 0 to 61, so 62 is the first one outside it, though still a valid cell
    // of the grid.
    EXPECT_FALSE(MapScreen.Cell_On_Radar(XY_Cell(62, 0)));
    // Past the grid: 4096 would otherwise be column 0, row 0.
    EXPECT_FALSE(MapScreen.Cell_On_Radar(MAP_CELL_TOTAL));
    EXPECT_FALSE(MapScreen.Cell_On_Radar(-1));
    Area(1, 1, 62, 62, true);
    MapScreen.Set_Radar_Position(XY_Cell(50, 50));
    // The position is clamped so that the 21 cells end at the area's last column: 1 + 62 - 21 =
    // 42, not the 50 asked for. Column 41 is then just outside and 62 just inside.
    EXPECT_EQ(MapScreen.RadarColumn, 42);
    EXPECT_EQ(MapScreen.RadarRow, 42);
    EXPECT_FALSE(MapScreen.Cell_On_Radar(XY_Cell(41, 45)));
    EXPECT_TRUE(MapScreen.Cell_On_Radar(XY_Cell(62, 62)));
}

TEST_F(RadarTest, QueuedCellsAreAllPlottedOverTheNextDrawings)
{
    Area(1, 1, 62, 62, false);
    Varied_Land();
    Switch_On();
    // The plots draw on a radar drawn whole; 500 cells more than fill the list.
    std::vector<int> queued;
    for (int i = 0; i < 500; ++i) {
        // The columns repeat every 62 steps and the whole pair every 434, so the last 66 turns
        // queue cells already queued before. The list thus meets duplicates as well as overflow.
        const int cell = XY_Cell(1 + (i * 13) % 62, 1 + (i * 29 / 7) % 62);
        // The land changes before the dot is queued, so the colour already on the page is out of
        // date and only a new plot can correct it.
        Cell(cell).Land = uint8_t((Cell(cell).Land + 1) % LAND_COUNT);
        if (i % 5 == 0) Cell(cell).Flags &= ~uint32_t(CELL_VISIBLE);
        MapScreen.Radar_Dot(cell);
        queued.push_back(cell);
    }
    // The count stops at the limit. The cells that found no room still have to appear, which the
    // pixel check below proves.
    EXPECT_EQ(MapScreen.PlotCount, RADAR_DOT_MAX);
    // The redraw flag stays set while plots are left over. The limit of five drawings keeps a flag
    // that never clears from hanging the test.
    for (int drawing = 0; drawing < 5 && (MapScreen.RadarFlags & RADAR_REDRAW); ++drawing) MapScreen.Radar::Draw_At(false);
    EXPECT_FALSE(MapScreen.RadarFlags & RADAR_REDRAW);
    ASSERT_TRUE(Page.Lock());
    for (int cell : queued) {
        EXPECT_FALSE(Cell(cell).Flags & CELL_RADAR_QUEUED) << cell;
        // A cursor mark covers these cells, so their pixels need not show the land.
        if (Cell(cell).Flags & CELL_RADAR_CURSOR) continue;
        int x, y;
        MapScreen.Cell_To_Pixel(cell, x, y);
        // 12 is the colour expected for a cell not seen, whatever its land.
        const uint8_t colour = (Cell(cell).Flags & CELL_VISIBLE) ? LandTypes[Cell(cell).Land].RadarColour : 12;
        // At zoom 2 a cell is a square of 2 by 2 pixels.
        for (int dy = 0; dy < 2; ++dy) {
            for (int dx = 0; dx < 2; ++dx) ASSERT_EQ(Pixel(x + dx, y + dy), colour) << cell;
        }
    }
    Page.Unlock();
    // Off, nothing is queued.
    MapScreen.Toggle_Radar(2);
    MapScreen.Radar_Dot(XY_Cell(5, 5));
    EXPECT_EQ(MapScreen.PlotCount, 0);
}

TEST_F(RadarTest, TheSwitchingAnimationRunsFrameByFrameWithItsSounds)
{
    Area(1, 1, 62, 62, false);
    KeyCode key = 0;
    std::vector<int> frames;
    // Makes count updates and records the frame after each one. The list starts afresh on every
    // run, so a comparison covers the latest run alone.
    auto run = [&](int count) {
        frames.clear();
        for (int i = 0; i < count; ++i) {
            MapScreen.Frame_Update(key, 320, 200);
            frames.push_back(MapScreen.Radar_Frame());
        }
    };
    // Both ends are included and the list may run downwards: range(29, 22) has 8 entries.
    auto range = [](int from, int to) {
        std::vector<int> list;
        for (int frame = from; from <= to ? frame <= to : frame >= to; frame += from <= to ? 1 : -1) {
            list.push_back(frame);
        }
        return list;
    };

    // The result tells whether the radar was on before the call, so it is false here and true when
    // it is switched off below.
    EXPECT_FALSE(MapScreen.Toggle_Radar(1));
    EXPECT_EQ(Effects, std::vector<int>{37});
    EXPECT_EQ(MapScreen.Radar_Frame(), 0);
    run(22);
    EXPECT_EQ(frames, range(1, 22));
    EXPECT_TRUE(MapScreen.Is_Radar_On());
    EXPECT_TRUE(MapScreen.Radar_Been_On());
    EXPECT_TRUE(Radar::FullRedraw);

    // Mode -1 flips the state, which here means off. The radar stops counting as on at once,
    // before the animation has run.
    EXPECT_TRUE(MapScreen.Toggle_Radar(-1));
    EXPECT_EQ(Effects, (std::vector<int>{37, 56}));
    EXPECT_FALSE(MapScreen.Is_Radar_On());
    // From frame 22 the switch-off takes 19 updates to reach 41, where its flag clears.
    run(19);
    EXPECT_EQ(frames, range(23, 41));
    EXPECT_FALSE(MapScreen.RadarFlags & RADAR_SWITCHING_OFF);

    // Been on before: the switch-on runs back from 41 to 22.
    MapScreen.Toggle_Radar(1);
    EXPECT_EQ(MapScreen.Radar_Frame(), 41);
    run(19);
    EXPECT_EQ(frames, range(40, 22));
    EXPECT_TRUE(MapScreen.Is_Radar_On());

    // Switched on while it switches off, it comes back from where it was.
    MapScreen.Toggle_Radar(0);
    // 22 + 8 = 30, partway to 41. The switch-on then needs just 8 updates back to 22 instead of
    // 19.
    run(8);
    EXPECT_EQ(MapScreen.Radar_Frame(), 30);
    MapScreen.Toggle_Radar(1);
    run(8);
    EXPECT_EQ(frames, range(29, 22));
    EXPECT_TRUE(MapScreen.Is_Radar_On());

    // Switched off while it first switches on, it stops where it is.
    MapScreen.Toggle_Radar(4);
    EXPECT_FALSE(MapScreen.Radar_Been_On());
    MapScreen.Toggle_Radar(1);
    run(10);
    Effects.clear();
    // The radar was still switching on, so it did not yet count as on and the result is false. The
    // sound for off is played all the same.
    EXPECT_FALSE(MapScreen.Toggle_Radar(0));
    EXPECT_EQ(Effects, std::vector<int>{56});
    run(3);
    EXPECT_EQ(frames, (std::vector<int>{10, 10, 10}));
    EXPECT_FALSE(MapScreen.RadarFlags & (RADAR_ON | RADAR_SWITCHING_ON | RADAR_SWITCHING_OFF));

    // Without the sidebar the switch is at once and silent.
    Effects.clear();
    MapScreen.SidebarFlags &= uint8_t(~SIDEBAR_ON);
    MapScreen.Toggle_Radar(1);
    EXPECT_TRUE(MapScreen.Is_Radar_On());
    MapScreen.Toggle_Radar(0);
    EXPECT_FALSE(MapScreen.Is_Radar_On());
    EXPECT_TRUE(Effects.empty());
}

TEST_F(RadarTest, AClickMovesTheViewOrZooms)
{
    Area(1, 1, 62, 62, false);
    Switch_On();
    // Near the area's top-left corner the view stops at its first cell.
    MapScreen.Cell_To_Pixel(XY_Cell(3, 2), GadgetMouseX, GadgetMouseY);
    KeyCode key = 0;
    EXPECT_EQ(MapScreen.Cell_Under_Cursor(GadgetMouseX, GadgetMouseY), XY_Cell(3, 2));
    MapScreen.Action(INPUT_LEFT_PRESS, key);
    // Centring 20 by 16 cells on column 3, row 2 would give column -7, row -6. Both are clamped to
    // the area's first cell.
    EXPECT_EQ(Coord_Cell(MapScreen.DesiredTacticalCoord), XY_Cell(1, 1));
    EXPECT_EQ(MapScreen.Cursor_Countdown(), 4);
    // The corner marks close in over four frames.
    for (int frame = 3; frame >= 0; --frame) {
        MapScreen.Frame_Update(key, 320, 200);
        EXPECT_EQ(MapScreen.Cursor_Countdown(), frame);
    }
    MapScreen.Cell_To_Pixel(XY_Cell(40, 30), GadgetMouseX, GadgetMouseY);
    MapScreen.Action(INPUT_LEFT_PRESS, key);
    // Far from the edges nothing is clamped: 40 - 10 = 30 and 30 - 8 = 22.
    EXPECT_EQ(Coord_Cell(MapScreen.DesiredTacticalCoord), XY_Cell(30, 22));
    MapScreen.Action(INPUT_RIGHT_PRESS, key);
    EXPECT_TRUE(MapScreen.RadarFlags & RADAR_ZOOMED);
    // Off the image: no cell.
    EXPECT_EQ(MapScreen.Click_Cell(MapScreen.BoxX, MapScreen.BoxY), -1);
}

TEST_F(RadarTest, TheMapButtonZoomsAloneAndShowsTheNamesInNetworkGames)
{
    Area(1, 1, 62, 62, false);
    MapScreen.Toggle_Radar(3);
    // Before a network game is set, the button does nothing but flip the zoom.
    MapScreen.Map_Button();
    EXPECT_TRUE(MapScreen.RadarFlags & RADAR_ZOOMED);
    GameType = 3;
    // Zoomed out first, then the names, then back to the zoomed map.
    const uint32_t views[][2] = {{0, 0}, {0, RADAR_NAMES}, {RADAR_ZOOMED, 0}};
    for (const auto& view : views) {
        MapScreen.Map_Button();
        EXPECT_EQ(MapScreen.RadarFlags & RADAR_ZOOMED, view[0]);
        EXPECT_EQ(MapScreen.RadarFlags & RADAR_NAMES, view[1]);
    }
    // Off, the button only toggles the names.
    MapScreen.Toggle_Radar(2);
    MapScreen.Map_Button();
    EXPECT_TRUE(MapScreen.RadarFlags & RADAR_NAMES);
    EXPECT_TRUE(MapScreen.RadarFlags & RADAR_ZOOMED);
    MapScreen.Map_Button();
    EXPECT_FALSE(MapScreen.RadarFlags & RADAR_NAMES);
}

TEST_F(RadarTest, TheSelectionGetsOnlyTheOrdersTheRadarAllows)
{
    // A selected unit that gives a preset answer for an object and for a cell alike, so the test
    // sees what Click_Order makes of it.
    class Chooser : public maptest::TestObject {
    public:
        ActionType Action_For(const GameObject*) const override { return Answer; }
        ActionType Action_For(CellIndex) const override { return Answer; }
        ActionType Answer = ACTION_NONE;
    };
    Chooser unit;
    maptest::TestObject& target = Make(ClassKind::Vehicle, Cell_Coord(XY_Cell(9, 9)));
    // The target must be the cell's occupier and the cell must be seen for the click to find an
    // object there.
    Cell(XY_Cell(9, 9)).OccupierPtr = &target;
    Cell(XY_Cell(9, 9)).Flags |= CELL_VISIBLE;
    SelectedObjects.Append(&unit);
    // Attack and move pass through, and an object is handed back when the order is aimed at one.
    // Guard area and select become no action and drop the object, even with the target on the
    // cell. No action on an empty cell becomes the no-move answer.
    struct Case {
        int Answer;
        int Cell;
        int Action;
        bool Object;
    } cases[] = {
        {ACTION_ATTACK, XY_Cell(9, 9), ACTION_ATTACK, true},
        {ACTION_MOVE, XY_Cell(5, 5), ACTION_MOVE, false},
        {15, XY_Cell(9, 9), 15, true},
        {ACTION_GUARD_AREA, XY_Cell(9, 9), ACTION_NONE, false},
        {ACTION_SELECT, XY_Cell(9, 9), ACTION_NONE, false},
        {ACTION_NONE, XY_Cell(5, 5), ACTION_NOMOVE, false},
    };
    for (const Case& c : cases) {
        unit.Answer = ActionType(c.Answer);
        GameObject* object = nullptr;
        EXPECT_EQ(MapScreen.Click_Order(c.Cell, object), c.Action) << c.Answer;
        EXPECT_EQ(object != nullptr, c.Object) << c.Answer;
    }
    // The selection holds a pointer to a local object, so it must come out before the test ends.
    SelectedObjects.Remove(&unit);
    Cell(XY_Cell(9, 9)).OccupierPtr = nullptr;
}

TEST_F(RadarTest, TheNamesPanelRowsShortenNamesAndSumKills)
{
    worldtest::Set_Start_Heaps();
    Build_House_Types();
    House& human = *new House(HOUSE_MULTI1);
    House& computer = *new House(HouseTypeId(HOUSE_MULTI1 + 1));
    testsupport::Install_Texts([](int number) { return number == 638 ? "Ordinateur" : ""; });
    human.Flags |= House::IS_HUMAN;
    human.RemapColour = 2;
    human.ActLike = HOUSE_BADGUY;
    MPlayerCount = 2;
    // A player's id holds the colour in the high four bits and the side in the low four. It
    // matches the human's RemapColour and ActLike set above, which is how the row finds the name
    // in slot 1.
    PlayerIds[1] = uint8_t(2 << 4 | HOUSE_BADGUY);
    // Twelve bytes with no end: only they are read.
    std::memcpy(MPlayerNames[1], "ABCDEFGHIJKL", 12);
    human.UnitsKilled[0] = 3;
    human.UnitsKilled[9] = 4;
    human.BuildingsKilled[5] = 2;
    char name[16];
    int colour = 0, kills = 0;
    ASSERT_TRUE(Radar::Names_Row(&human, name, int(sizeof name), colour, kills));
    // A name too long for the panel keeps nine letters and gets a dot. The ten letters of the
    // computer's name are already too many.
    EXPECT_STREQ(name, "ABCDEFGHI.");
    EXPECT_EQ(colour, 2);
    // Units and buildings of all houses count together: 3 + 4 + 2 = 9.
    EXPECT_EQ(kills, 9);
    human.Flags |= House::IS_DEFEATED;
    ASSERT_TRUE(Radar::Names_Row(&human, name, int(sizeof name), colour, kills));
    // A defeated house is shown in colour 13 instead of its own.
    EXPECT_EQ(colour, 13);
    ASSERT_TRUE(Radar::Names_Row(&computer, name, int(sizeof name), colour, kills));
    EXPECT_STREQ(name, "Ordinateu.");
    // A human without a player of its id gets no row.
    human.RemapColour = 3;
    EXPECT_FALSE(Radar::Names_Row(&human, name, int(sizeof name), colour, kills));
    std::memset(MPlayerNames[1], 0, 12);
    PlayerIds[1] = 0;
    MPlayerCount = 0;
    testsupport::Install_Texts(nullptr);
    House::Init();
}

TEST_F(RadarTest, AScrolledZoomedRadarEqualsAFullRedrawEitherWay)
{
    Varied_Land();
    for (bool self : {true, false}) {
        Radar::SelfBlit = self;
        // The steps are one column, one row, and two rows with three columns, so the kept image
        // moves sideways, up and both ways at once.
        for (int step : {1, 64, 2 * 64 + 3}) {
            Area(1, 1, 62, 62, true);
            // From cell 20 the 21-cell view has room on every side, so no step is cut short by the
            // clamp.
            MapScreen.Set_Radar_Position(XY_Cell(20, 20));
            MapScreen.TacticalCoord = MapScreen.DesiredTacticalCoord = Cell_Coord(XY_Cell(24, 24));
            Switch_On();
            MapScreen.Set_Radar_Position(XY_Cell(20, 20) + step);
            // A pending full redraw would draw everything anew and the moved image would never be
            // tested.
            EXPECT_FALSE(Radar::FullRedraw);
            MapScreen.Radar::Draw_At(false);
            const std::vector<uint8_t> scrolled = Image();
            MapScreen.Radar::Draw_At(true);
            const std::vector<uint8_t> full = Image();
            // Looks for the first differing pixel. Reaching the end means the images are equal;
            // otherwise the message turns the index into a column and row of the 128-pixel area.
            size_t first = 0;
            while (first < full.size() && full[first] == scrolled[first]) ++first;
            EXPECT_EQ(first, full.size()) << self << " " << step << " at " << first % 128 << "," << first / 128;
        }
    }
}

TEST_F(RadarTest, ACellRevealedThroughTheScreenIsPlotted)
{
    HouseType type(HOUSE_GOODGUY, 0, "GOODGUY");
    House player(&type);
    PlayerHouse = &player;
    Area(1, 1, 62, 62, false);
    Switch_On();
    // Drops whatever switching on may have queued, so the list holds just the plots of the reveal.
    MapScreen.PlotCount = 0;
    // The display's reveal of the east neighbour, whose other sides are
    // mapped, goes through the chain and so reaches the radar's own.
    const int cell = XY_Cell(30, 30);
    Cell(cell + 2).Flags |= CELL_MAPPED;
    ASSERT_TRUE(MapScreen.Reveal_Cell(cell, &player));
    // Copied so it can be searched: the test asks for both cells but not for an order.
    const std::vector<int16_t> plots(MapScreen.PlotList, MapScreen.PlotList + MapScreen.PlotCount);
    EXPECT_NE(std::find(plots.begin(), plots.end(), int16_t(cell)), plots.end());
    EXPECT_NE(std::find(plots.begin(), plots.end(), int16_t(cell + 1)), plots.end());
    MapScreen.PlotCount = 0;
    // The player house is a local object, so the global must not keep pointing at it.
    PlayerHouse = nullptr;
}

TEST_F(RadarTest, TheCursorMarksStayInsideTheGrid)
{
    Area(0, 0, 62, 62, true);
    MapScreen.TacticalCoord = MapScreen.DesiredTacticalCoord = Cell_Coord(0);
    MapScreen.Set_Cursor_Countdown(0);
    Switch_On();
    EXPECT_TRUE(Cell(0).Flags & CELL_RADAR_CURSOR);
    // Pushed out by the countdown, the corners lie past row and column 0.
    MapScreen.Set_Cursor_Countdown(7);
    MapScreen.Radar::Draw_At(true);
    EXPECT_FALSE(Cell(0).Flags & CELL_RADAR_CURSOR);
    // These are the cells that unclipped corners would wrap to. Column -1 of row 1 is 64 - 1 = 63,
    // at the far end of row 0, and a row above the grid would come back as row 63.
    for (int cell : {63, 62, int(XY_Cell(0, 63)), int(XY_Cell(63, 63))}) EXPECT_FALSE(Cell(cell).Flags & CELL_RADAR_CURSOR) << cell;
    // Moving the view takes the marks along.
    MapScreen.TacticalCoord = MapScreen.DesiredTacticalCoord = Cell_Coord(XY_Cell(10, 10));
    MapScreen.Set_Cursor_Countdown(0);
    MapScreen.Radar::Draw_At(true);
    EXPECT_FALSE(Cell(0).Flags & CELL_RADAR_CURSOR);
    EXPECT_TRUE(Cell(XY_Cell(10, 10)).Flags & CELL_RADAR_CURSOR);
}

TEST_F(RadarTest, TheBoxAndTheBarDrawTheirArtFrames)
{
    testsupport::TempDir dir;
    std::vector<MixMember> members;
    std::string error;
    // The art is generated, so Radar_Art_Pixel and Power_Art_Pixel can tell the exact colour
    // expected for each frame.
    ASSERT_TRUE(Make_Radar_Art(members, error)) << error;
    ASSERT_TRUE(Write_Mix(dir.Path("PANELS.MIX"), members, error)) << error;
    MixArchive archive(dir.Path("PANELS.MIX").c_str());
    ASSERT_TRUE(archive.Cache());
    // Static because the shape code still has this buffer set after the test has ended.
    static uint8_t work[160 * 140];
    Set_Shape_Buffer(work, int32_t(sizeof work));
    const TextWindow old_window = WindowList[0];
    Set_Window_Rect(0, 0, 0, 640, 400);
    worldtest::Set_Start_Heaps();
    Build_House_Types();
    PlayerHouse = new House(HOUSE_GOODGUY);
    // The shapes come from the archive, so this waits until it is cached.
    PowerBar::Load_Shapes();
    Area(1, 1, 62, 62, false);

    // Never switched on: frame 0 at the box's corner; after use, 41.
    MapScreen.Radar::Draw_At(true);
    ASSERT_TRUE(Page.Lock());
    EXPECT_EQ(Pixel(480, 15), Radar_Art_Pixel(false, 0, 0, 0));
    MapScreen.RadarFlags |= RADAR_BEEN_ON;
    MapScreen.Radar::Draw_At(true);
    EXPECT_EQ(Pixel(480, 15), Radar_Art_Pixel(false, 41, 0, 0));
    // On: frame 22 around the map image; the other side's dish follows the player.
    PlayerHouse->ActLike = HOUSE_BADGUY;
    Switch_On();
    EXPECT_EQ(Pixel(480, 15), Radar_Art_Pixel(true, 22, 0, 0));
    EXPECT_EQ(Pixel(496 + 64, 21 + 64), 12);  // unseen
    // Switching: the animation frame over a cleared area.
    MapScreen.Toggle_Radar(0);
    KeyCode key = 0;
    MapScreen.Frame_Update(key, 320, 200);
    MapScreen.Radar::Draw_At(false);
    EXPECT_EQ(Pixel(480, 15), Radar_Art_Pixel(true, 23, 0, 0));
    // The point counted from the box's corner is 560 - 480 = 80 and 85 - 14 = 71, so the animation
    // frame fills the middle where the map was.
    EXPECT_EQ(Pixel(496 + 64, 21 + 64), Radar_Art_Pixel(true, 23, 80, 71));

    // The names panel: the "on" dish behind a grey area.
    MapScreen.Show_Player_Names(true);
    MapScreen.Radar::Draw_At(false);
    EXPECT_EQ(Pixel(480, 15), Radar_Art_Pixel(true, 22, 0, 0));
    EXPECT_EQ(Pixel(496 + 127, 21 + 127), 12);
    MapScreen.Show_Player_Names(false);

    // The bar: empty above the level, filled from it down, the marker at the drain.
    PlayerHouse->Power = 100;
    PlayerHouse->Drain = 100;
    // Current and desired heights are set equal, so the bar stands still and one drawing shows its
    // final state.
    MapScreen.OutputHeight = MapScreen.DesiredOutputHeight = MapScreen.Bar_Height(100);
    MapScreen.DrainHeight = MapScreen.DesiredDrainHeight = MapScreen.Bar_Height(100);
    MapScreen.PowerBar::Draw_At(true);
    EXPECT_EQ(Pixel(484, 180), Power_Art_Pixel(0));
    // The level lies 36 rows above the bottom row 399: row 362 is still empty and row 363 is the
    // first filled one.
    EXPECT_EQ(Pixel(484, 399 - 36 - 1), Power_Art_Pixel(1));
    EXPECT_EQ(Pixel(484, 399 - 36), Power_Art_Pixel(3));
    EXPECT_EQ(Pixel(484, 380), Power_Art_Pixel(3));
    EXPECT_EQ(Pixel(484, 400 - 36), POWER_ART_MARKER);
    // Power is now below the drain, which changes the art of the filled part. The heights are left
    // alone, so row 390 is still inside it.
    PlayerHouse->Power = 40;
    MapScreen.PowerBar::Draw_At(true);
    EXPECT_EQ(Pixel(484, 390), Power_Art_Pixel(7));
    Page.Unlock();

    WindowList[0] = old_window;
    PlayerHouse = nullptr;
    House::Init();
    PowerBar::Load_Shapes();
}

}  // namespace
