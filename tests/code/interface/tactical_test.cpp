// The map gadget and the display's mouse operations: the orders read back
// from the outgoing event list, the selection band, placement and the
// cursor shapes they choose.
#include "code/interface/tactical.h"

#include <gtest/gtest.h>

#include "code/interface/mouse.h"
#include "code/network/queue.h"
#include "code/world/coord.h"
#include "code/world/target.h"
#include "library/video/textwindow.h"
#include "tests/code/world/house_fixture.h"
#include "tests/code/world/map_fixture.h"

namespace {

using housetest::Calls;

// An object whose order answer the test chooses and whose orders it records.
class Clickable : public maptest::TestObject {
public:
    using TestObject::TestObject;

    ActionType Action_For(const GameObject*) const override { return Answer; }
    ActionType Action_For(CellIndex) const override { return Answer; }
    void Order_With_Click(ActionType action, GameObject* object) override
    {
        // The voice flag is copied at the moment of the order, because it is changed between the
        // objects of one selection and is true again afterwards.
        Orders.push_back({action, object, -1, Group_Voice_Flag});
    }
    void Order_With_Click(ActionType action, CellIndex cell) override
    {
        Orders.push_back({action, nullptr, cell, Group_Voice_Flag});
    }
    bool Repairable() const override { return CanRepair; }
    bool Sellable() const override { return CanSell; }
    Target Target_Number() const override { return Number; }

    struct Order {
        ActionType Action;
        GameObject* Object;
        int Cell;
        bool Voice;
    };
    ActionType Answer = ACTION_MOVE;
    bool CanRepair = false;
    bool CanSell = false;
    Target Number = 0x1005;
    std::vector<Order> Orders;
};

// Sets up a 640 x 400 screen with the map view below a 16 pixel tab row and cell 1,1 in its top
// left corner. Tests place Clickable objects, send mouse steps to the map gadget and read the
// results from the objects, the display flags or OutList. Since all of these are globals, TearDown
// restores or clears them.
class TacticalTest : public housetest::HouseTest {
protected:
    void SetUp() override
    {
        HouseTest::SetUp();
        Start_Game();
        SavedWidth = ScreenWidth;
        SavedHeight = ScreenHeight;
        SavedWindow = WindowList[2];
        ScreenWidth = 640;
        ScreenHeight = 400;
        MapScreen.Clear_Map_State();
        Deselect_Everything();
        MapRevealed = true;
        OutList.Clear();
        MapScreen.TacticalCoord = XY_Coord(256, 256);
        // A size of -1 takes the rest of the screen, so the screen size has to be set before this
        // call. The result is 640 x 384 pixels.
        MapScreen.Set_Tactical_Size(0, 16, -1, -1);
        MapScreen.CursorCell = -1;
    }
    void TearDown() override
    {
        Deselect_Everything();
        MapScreen.Clear_Map_State();
        // The map and its ground layer hold plain pointers to these objects, so each one is taken
        // off before the vector frees it.
        for (auto& object : Objects) Leave(*object);
        Objects.clear();
        OutList.Clear();
        MapRevealed = false;
        ScreenWidth = SavedWidth;
        ScreenHeight = SavedHeight;
        WindowList[2] = SavedWindow;
        MapScreen.TacLeptonWidth = MapScreen.TacLeptonHeight = 0;
        MapScreen.TacPixelX = MapScreen.TacPixelY = 0;
        MapScreen.TacticalCoord = 0;
        MapScreen.CursorCell = 0;
        TacticalMap.X = TacticalMap.Y = TacticalMap.Width = TacticalMap.Height = 0;
        StickyGadget = nullptr;
        HouseTest::TearDown();
    }

    // An object standing in the middle of the cell.
    Clickable& Put(int cell, ClassKind kind = ClassKind::Vehicle, HouseTypeId owner = HOUSE_GOODGUY)
    {
        Objects.push_back(std::make_unique<Clickable>(kind, Cell_Coord(CellIndex(cell)), true, owner));
        Clickable& object = *Objects.back();
        MapScreen.Occupy(cell, &object);
        MapScreen.Add_Object(&object, LAYER_GROUND);
        return object;
    }
    void Leave(Clickable& object)
    {
        // The cell is worked out from the object's current coordinate, so an object has to be
        // still standing in the cell where Put registered it.
        MapScreen.Vacate(Coord_Cell(object.Coord), &object);
        MapScreen.Remove(&object, LAYER_GROUND);
    }

    // The screen pixel of a cell's centre.
    static void Pixel_Of(int cell, int& x, int& y)
    {
        // Subtracting 1 accounts for the view starting at cell 1,1. Cell 4,4 gives x 3 * 24 + 12 =
        // 84 and y 16 + 3 * 24 + 12 = 100.
        x = (Cell_X(CellIndex(cell)) - 1) * 24 + 12;
        y = 16 + (Cell_Y(CellIndex(cell)) - 1) * 24 + 12;
    }
    // One input step of the map gadget at a screen pixel.
    static void Mouse(uint32_t flags, int x, int y)
    {
        GadgetMouseX = x;
        GadgetMouseY = y;
        KeyCode key = 0;
        TacticalMap.Action(flags, key);
    }
    // Sends the press and the release at the same pixel, so no band can start between them.
    static void Click(int cell)
    {
        int x = 0, y = 0;
        Pixel_Of(cell, x, y);
        Mouse(INPUT_LEFT_PRESS, x, y);
        Mouse(INPUT_LEFT_RELEASE, x, y);
    }
    static std::vector<GameEvent> Posted()
    {
        std::vector<GameEvent> events;
        for (int i = 0; i < OutList.Count; ++i) events.push_back(OutList.At(i));
        return events;
    }

    int32_t SavedWidth = 0, SavedHeight = 0;
    TextWindow SavedWindow{};
    std::vector<std::unique_ptr<Clickable>> Objects;
};

// Offsets from the top left cell, on a map 64 cells wide: 64 to 66 are the three cells one row
// down. The end marker stops the walk.
const int16_t Footprint3x2[] = {0, 1, 2, 64, 65, 66, CELL_LIST_END};

TEST_F(TacticalTest, TheViewConvertsScreenPixelsToCells)
{
    // One cell is 24 pixels or 256 leptons, so 640 pixels are 6826.7 leptons, rounded up to 6827,
    // and 384 pixels are exactly 4096.
    EXPECT_EQ(MapScreen.TacLeptonWidth, 6827);
    EXPECT_EQ(MapScreen.TacLeptonHeight, 4096);
    EXPECT_EQ(TacticalMap.Width, 640);
    EXPECT_EQ(TacticalMap.Height, 384);
    EXPECT_EQ(MapScreen.Cell_Under_Cursor(0, 16), XY_Cell(1, 1));
    EXPECT_EQ(MapScreen.Cell_Under_Cursor(24, 40), XY_Cell(2, 2));
    // The last pixel gives column 639 / 24 = 26 and row 383 / 24 = 15, each plus 1 for the view's
    // first cell. One pixel above the view, or at x 640, there is no cell or coordinate.
    EXPECT_EQ(MapScreen.Cell_Under_Cursor(639, 399), XY_Cell(27, 16));
    EXPECT_EQ(MapScreen.Cell_Under_Cursor(0, 15), -1);
    EXPECT_EQ(MapScreen.Screen_To_Coord(640, 100), 0u);
}

TEST_F(TacticalTest, AThreeByTwoFootprintIsCentredAndKeptInView)
{
    int width = 0, height = 0;
    Display::Footprint_Size(width, height, Footprint3x2);
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    Display::Footprint_Size(width, height, nullptr);
    EXPECT_EQ(width * height, 0);

    MapScreen.CursorCell = int16_t(XY_Cell(10, 10));
    MapScreen.Set_Placement_Shape(Footprint3x2);
    // The cursor holds the middle of the footprint, one row and one column in from its corner:
    // -(64 + 1) = -65. From 10,10 the corner is therefore 9,9, and row 11 stays unmarked.
    EXPECT_EQ(MapScreen.CursorOffset, -65);
    const int corner = XY_Cell(9, 9);
    for (int offset : {0, 1, 2, 64, 65, 66}) EXPECT_TRUE(MapScreen[corner + offset].Flags & CELL_PLACEMENT) << offset;
    EXPECT_FALSE(MapScreen[XY_Cell(10, 11)].Flags & CELL_PLACEMENT);

    // Against the view's right and bottom edges the footprint stays whole in view.
    EXPECT_EQ(MapScreen.Set_Placement_Cell(XY_Cell(27, 16)), XY_Cell(10, 10));
    EXPECT_EQ(MapScreen.CursorCell, XY_Cell(25, 15) + 65);
    EXPECT_FALSE(MapScreen[corner].Flags & CELL_PLACEMENT);
    EXPECT_TRUE(MapScreen[XY_Cell(27, 16)].Flags & CELL_PLACEMENT);
    MapScreen.Set_Placement_Cell(XY_Cell(1, 1));
    // Centred on 1,1 the footprint would begin at 0,0, outside the view; it is pushed in until its
    // corner is 1,1.
    EXPECT_EQ(MapScreen.CursorCell, XY_Cell(1, 1) + 65);

    MapScreen.Set_Placement_Shape(nullptr);
    EXPECT_EQ(MapScreen.Footprint, nullptr);
    EXPECT_FALSE(MapScreen[XY_Cell(1, 1)].Flags & CELL_PLACEMENT);
}

// A building three cells wide and two deep.
class WideType : public housetest::TestBuildingType {
public:
    const CellIndex* Footprint(bool) const override { return Footprint3x2; }
};
WideType Wide;

// Gives the placement tests a building of the wide type, taken from the game's own pool so that
// lookups over Buildings can find it. Because operator new is noexcept, a null slot makes the new
// expression yield null without running the constructor.
class WideBuilding : public Building {
public:
    explicit WideBuilding(::House* house) { House = house; }
    static void* operator new(size_t) noexcept { return Take_Object_Slot(Buildings); }
    static void operator delete(void* pointer) { Buildings.Release_Object(pointer); }
    const ObjectType& Type_Of() const override { return Wide; }
    void Draw_At(int, int, int) override {}
};

TEST_F(TacticalTest, APlacementAwayFromTheBaseIsRefusedAloudAndStaysPending)
{
    WideBuilding* building = new WideBuilding(PlayerHouse);
    building->Coord = Cell_Coord(CellIndex(XY_Cell(10, 10)));
    ASSERT_TRUE(PlayerHouse->Begin_Manual_Placement(building, building));
    EXPECT_EQ(MapScreen.CursorOffset, -65);
    EXPECT_EQ(MapScreen.CursorCell, XY_Cell(10, 10));
    EXPECT_TRUE(MapScreen[XY_Cell(9, 9)].Flags & CELL_PLACEMENT);

    const int cell = XY_Cell(20, 10);
    Click(cell);
    // Refusal means one spoken line, no event and the building still pending, so the player can
    // try another cell.
    EXPECT_EQ(Calls.Speeches, std::vector<int>{6});
    EXPECT_EQ(OutList.Count, 0);
    EXPECT_EQ(MapScreen.PendingObject, building);

    // A cell of the house's next to the footprint lets it go down.
    MapScreen[XY_Cell(22, 11)].Owner = uint8_t(HOUSE_GOODGUY);
    // Parking the cursor at 5,5 leaves placement disallowed, so the true value after the click
    // must come from the click's own check.
    MapScreen.Set_Placement_Cell(XY_Cell(5, 5));
    EXPECT_FALSE(MapScreen.PlacementAllowed);
    Click(cell);
    EXPECT_TRUE(MapScreen.PlacementAllowed);
    ASSERT_EQ(OutList.Count, 1);
    const GameEvent place = OutList.At(0);
    EXPECT_EQ(place.Type(), EVENT_PLACE);
    EXPECT_EQ(place.Get8(6), uint8_t(ClassKind::Structure));
    // The event carries the footprint's top left cell, not the cursor cell: 65 less than the cell
    // clicked.
    EXPECT_EQ(int16_t(place.Get16(7)), cell - 65);

    // A right click gives up only the placement.
    MapScreen.DisplayFlags |= DISPLAY_NUKE_TARGET;
    MapScreen.Right_Down();
    EXPECT_EQ(MapScreen.PendingObject, nullptr);
    EXPECT_EQ(MapScreen.Footprint, nullptr);
    EXPECT_FALSE(MapScreen[cell - 65].Flags & CELL_PLACEMENT);
    EXPECT_TRUE(MapScreen.DisplayFlags & DISPLAY_NUKE_TARGET);
    delete building;
}

TEST_F(TacticalTest, ABandStartsPastFourPixelsAndSelectsThePlayersUnits)
{
    Clickable& jeep = Put(XY_Cell(4, 4));
    Clickable& soldier = Put(XY_Cell(5, 4), ClassKind::Infantry);
    Clickable& yard = Put(XY_Cell(4, 5), ClassKind::Structure);
    Clickable& enemy = Put(XY_Cell(5, 5), ClassKind::Vehicle, HOUSE_BADGUY);
    Clickable& far = Put(XY_Cell(12, 12));

    const int x = 2 * 24, y = 16 + 2 * 24;
    Mouse(INPUT_LEFT_PRESS, x, y);
    // Four pixels along both axes still count as a click; five along one axis start the band.
    Mouse(INPUT_LEFT_HELD, x + 4, y + 4);
    EXPECT_FALSE(MapScreen.DisplayFlags & DISPLAY_BAND);
    Mouse(INPUT_LEFT_HELD, x + 5, y);
    EXPECT_TRUE(MapScreen.DisplayFlags & DISPLAY_BAND);
    // The band now spans 48,64 to 128,144. It holds the centres of the four near objects, such as
    // the enemy's at 108,124, so owner and kind alone decide between them; the far one is simply
    // outside.
    Mouse(INPUT_LEFT_HELD, x + 80, y + 80);
    Mouse(INPUT_LEFT_RELEASE, x + 80, y + 80);
    EXPECT_FALSE(MapScreen.DisplayFlags & (DISPLAY_BAND | DISPLAY_PRESSED));
    EXPECT_TRUE(jeep.Is_Selected());
    EXPECT_TRUE(soldier.Is_Selected());
    EXPECT_FALSE(yard.Is_Selected());
    EXPECT_FALSE(enemy.Is_Selected());
    EXPECT_FALSE(far.Is_Selected());
    EXPECT_EQ(OutList.Count, 0);

    // The selection is ordered to the ground clicked; only the first speaks.
    Click(XY_Cell(15, 8));
    ASSERT_EQ(jeep.Orders.size(), 1u);
    ASSERT_EQ(soldier.Orders.size(), 1u);
    EXPECT_EQ(jeep.Orders[0].Cell, XY_Cell(15, 8));
    EXPECT_EQ(jeep.Orders[0].Action, ACTION_MOVE);
    EXPECT_TRUE(jeep.Orders[0].Voice);
    EXPECT_FALSE(soldier.Orders[0].Voice);
    EXPECT_TRUE(Group_Voice_Flag);

    // A band dragged off the tactical area ends there.
    Mouse(INPUT_LEFT_PRESS, x, y);
    Mouse(INPUT_LEFT_HELD, x + 30, y + 30);
    KeyCode key = 0;
    // At y 5 the mouse is above the map view, so the gadget gets no release and the screen's frame
    // step has to finish the band. What was dragged reaches 78,94 and misses the jeep's centre at
    // 84,100, so the old selection is replaced by one without it.
    MapScreen.Frame_Update(key, 300, 5);
    EXPECT_FALSE(MapScreen.DisplayFlags & DISPLAY_BAND);
    EXPECT_FALSE(jeep.Is_Selected());
}

TEST_F(TacticalTest, ModesPostSellRepairAndSpecialWeaponEvents)
{
    Clickable& factory = Put(XY_Cell(6, 6), ClassKind::Structure);
    factory.CanSell = factory.CanRepair = true;
    factory.Number = 0x7003;
    Clickable& truck = Put(XY_Cell(10, 6));
    truck.CanSell = true;
    truck.Number = 0x2004;
    const int wall = XY_Cell(8, 8);
    MapScreen[wall].Overlay = 1;
    MapScreen[wall].Owner = uint8_t(HOUSE_GOODGUY);
    // Sell and repair mode come on only for a house that has a building, so one is marked present
    // before any case toggles them.
    PlayerHouse->Masks[House::KIND_BUILDING].Present = 1;
    const int ground = XY_Cell(14, 10);

    struct Case {
        const char* Name;
        int Mode;  // 1 sell, 2 repair, else targeting bits
        int Cell;
        int Type;
        uint16_t Payload;
    };
    const Case cases[] = {
        {"sell a building", 1, XY_Cell(6, 6), EVENT_SELL, 0x7003},
        {"sell a vehicle", 1, XY_Cell(10, 6), EVENT_SELL, 0x2004},
        {"sell a wall", 1, wall, EVENT_SELL, uint16_t(As_Target(CellIndex(wall)))},
        {"repair", 2, XY_Cell(6, 6), EVENT_REPAIR, 0x7003},
        {"ion cannon", DISPLAY_ION_TARGET, ground, EVENT_SPECIAL_PLACE, 1},
        {"nuclear missile", DISPLAY_NUKE_TARGET, ground, EVENT_SPECIAL_PLACE, 2},
        {"air strike", DISPLAY_TARGETING, ground, EVENT_SPECIAL_PLACE, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        OutList.Clear();
        if (c.Mode == 1) MapScreen.Toggle_Sell_Mode(1);
        if (c.Mode == 2) MapScreen.Toggle_Repair_Mode(1);
        // The targeting bits are larger than 2, which keeps them apart from the sell and repair
        // codes in the same field.
        if (c.Mode > 2) MapScreen.DisplayFlags |= uint32_t(c.Mode);
        Click(c.Cell);
        ASSERT_EQ(OutList.Count, 1);
        const GameEvent event = OutList.At(0);
        EXPECT_EQ(event.Type(), c.Type);
        if (c.Type == EVENT_SPECIAL_PLACE) {
            // A special weapon event holds the weapon's number at byte 6 and the cell at byte 10,
            // while sell and repair hold a target at byte 6.
            EXPECT_EQ(event.Get8(6), c.Payload);
            EXPECT_EQ(event.Get16(10), c.Cell);
        } else {
            EXPECT_EQ(event.Get16(6), c.Payload);
        }
        // Leaving the mode by right click also readies the next case, which would otherwise start
        // with two modes on.
        MapScreen.Right_Down();
        EXPECT_FALSE(MapScreen.Sell_Mode() || MapScreen.Repair_Mode() || (MapScreen.DisplayFlags & DISPLAY_TARGETING));
    }

    // Bare ground in sell mode cannot be sold; nothing is posted.
    OutList.Clear();
    MapScreen.Toggle_Sell_Mode(1);
    Click(ground);
    EXPECT_EQ(OutList.Count, 0);
    int x = 0, y = 0;
    Pixel_Of(ground, x, y);
    Mouse(INPUT_LEFT_UP, x, y);
    EXPECT_EQ(MapScreen.DefaultShape, 27);

    // With a selection the modes give way to the selection's own answer.
    Clickable& tank = Put(XY_Cell(3, 3));
    ASSERT_TRUE(tank.Select());
    tank.Answer = ACTION_MOVE;
    // Sell mode is still on from the bare ground step, and this wall could be sold above. The
    // selected tank gets a move order instead, and no event is posted.
    Click(wall);
    EXPECT_EQ(OutList.Count, 0);
    ASSERT_EQ(tank.Orders.size(), 1u);
    EXPECT_EQ(tank.Orders[0].Action, ACTION_MOVE);
}

TEST_F(TacticalTest, RightClickLeavesOneModeAtATimeThenTheSelection)
{
    PlayerHouse->Masks[House::KIND_BUILDING].Present = 1;
    Clickable& tank = Put(XY_Cell(3, 3));
    // With repair, targeting and a selection all active, each right click may undo just one of
    // them, in that order.
    MapScreen.DisplayFlags |= DISPLAY_NUKE_TARGET;
    MapScreen.Toggle_Repair_Mode(1);
    ASSERT_TRUE(MapScreen.Repair_Mode());
    ASSERT_TRUE(tank.Select());
    MapScreen.Right_Down();
    EXPECT_FALSE(MapScreen.Repair_Mode());
    EXPECT_TRUE(MapScreen.DisplayFlags & DISPLAY_NUKE_TARGET);
    MapScreen.Right_Down();
    EXPECT_FALSE(MapScreen.DisplayFlags & DISPLAY_NUKE_TARGET);
    EXPECT_TRUE(tank.Is_Selected());
    MapScreen.Right_Down();
    EXPECT_FALSE(tank.Is_Selected());

    // Without a building the modes do not come on.
    PlayerHouse->Masks[House::KIND_BUILDING].Present = 0;
    MapScreen.Toggle_Sell_Mode(1);
    EXPECT_FALSE(MapScreen.Sell_Mode());
}

TEST_F(TacticalTest, TheCursorFollowsTheActionOverVisibleAndShadowedCells)
{
    struct Case {
        int Action;
        int Visible;
        int Shadowed;
    };
    // Each row gives an action, its shape over a visible cell and its shape over a shadowed one.
    // Many shadowed cells fall back to 18, which hides what is there, while others keep a shape of
    // their own. Action 42 has no shape: 0 when visible, 18 in shadow.
    const Case cases[] = {{0, 0, 0},    {1, 18, 18},  {2, 17, 18},  {3, 19, 18},  {9, 19, 18},  {4, 20, 18},
                          {6, 22, 18},  {8, 21, 18},  {10, 25, 26}, {11, 23, 27}, {12, 24, 27}, {13, 27, 27},
                          {14, 26, 26}, {15, 32, 18}, {16, 29, 29}, {18, 31, 31}, {19, 33, 33}, {42, 0, 18}};
    for (const Case& c : cases) {
        MapScreen.Left_Up(false, nullptr, ActionType(c.Action), false);
        EXPECT_EQ(MapScreen.DefaultShape, c.Visible) << c.Action;
        MapScreen.Left_Up(true, nullptr, ActionType(c.Action), false);
        EXPECT_EQ(MapScreen.DefaultShape, c.Shadowed) << c.Action;
    }
    Clickable& plane = Put(XY_Cell(3, 3), ClassKind::Aircraft);
    // For a selected aircraft, action 2 keeps shape 17 over shadow, where the table above expects
    // 18.
    ASSERT_TRUE(plane.Select());
    MapScreen.Left_Up(true, nullptr, ActionType(2), false);
    EXPECT_EQ(MapScreen.DefaultShape, 17);

    // Over a shadowed cell the selection's answer still chooses the shape.
    MapRevealed = false;
    plane.Answer = ACTION_ATTACK;
    int x = 0, y = 0;
    Pixel_Of(XY_Cell(9, 9), x, y);
    Mouse(INPUT_LEFT_UP, x, y);
    EXPECT_EQ(MapScreen.DefaultShape, 18);
    MapScreen[XY_Cell(9, 9)].Flags |= CELL_VISIBLE;
    Mouse(INPUT_LEFT_UP, x, y);
    EXPECT_EQ(MapScreen.DefaultShape, 22);
}

// Hover at the screen's own edges does nothing there, whatever its size;
// presses still count, and the middle of the map is no edge.
TEST_F(TacticalTest, HoverIsIgnoredOnlyOnTheScreensEdges)
{
    Clickable& tank = Put(XY_Cell(3, 3));
    ASSERT_TRUE(tank.Select());
    tank.Answer = ACTION_ATTACK;
    struct Size {
        int W, H;
    };
    for (Size size : {Size{640, 400}, Size{320, 200}}) {
        ScreenWidth = size.W;
        ScreenHeight = size.H;
        // The view is fitted to the new screen size; without this call the smaller screen would be
        // tested with the larger view.
        MapScreen.Set_Tactical_Size(0, 16, -1, -1);
        struct Point {
            int X, Y;
            bool Edge;
        };
        // The points at y 199 and x 319 are edges on a 320 x 200 screen but lie well inside a 640
        // x 400 one, which catches limits fixed to one size.
        const Point points[] = {{0, 100, true},
                                {size.W - 1, 100, true},
                                {100, size.H - 1, true},
                                {size.W / 2, 199, size.H == 200},
                                {319, 150, size.W == 320},
                                {100, 100, false}};
        for (const Point& p : points) {
            SCOPED_TRACE(testing::Message() << size.W << "x" << size.H << " at " << p.X << "," << p.Y);
            // Shape 0 is set before each hover, so finding 0 afterwards means that the hover was
            // ignored, and 22 that the attack answer was used.
            MapScreen.Default_Cursor(0, false);
            Mouse(INPUT_LEFT_UP, p.X, p.Y);
            EXPECT_EQ(MapScreen.DefaultShape, p.Edge ? 0 : 22);
            MapScreen.DisplayFlags &= ~DISPLAY_PRESSED;
            Mouse(INPUT_LEFT_PRESS, p.X, p.Y);
            EXPECT_TRUE(MapScreen.DisplayFlags & DISPLAY_PRESSED);
            MapScreen.DisplayFlags &= ~DISPLAY_PRESSED;
        }
    }
}

TEST_F(TacticalTest, CentringOnTheSelectionStaysOnTheMap)
{
    EXPECT_FALSE(MapScreen.Centre_On_Selected());
    MapScreen.Set_Map_Area(0, 0, 64, 64);
    // The view starts away from the corner, so a wanted position of 0,0 is a real result of the
    // centring.
    MapScreen.Move_Tactical_View(XY_Coord(20 * 256, 20 * 256));
    Clickable& a = Put(XY_Cell(1, 1));
    Clickable& b = Put(XY_Cell(3, 1));
    ASSERT_TRUE(a.Select());
    ASSERT_TRUE(b.Select());
    // The mean minus half the view lies left of and above the map's corner.
    ASSERT_TRUE(MapScreen.Centre_On_Selected());
    // The mean of the two centres is 640,384. Half the view is 3413 by 2048, so both differences
    // are negative and are clamped to 0.
    EXPECT_EQ(MapScreen.DesiredTacticalCoord, XY_Coord(0, 0));

    Clickable& c = Put(XY_Cell(40, 30));
    Deselect_Everything();
    ASSERT_TRUE(c.Select());
    ASSERT_TRUE(MapScreen.Centre_On_Selected());
    // Here nothing is clamped: 10368 - 3413 = 6955 across and 7808 - 2048 = 5760 down.
    EXPECT_EQ(MapScreen.DesiredTacticalCoord, XY_Coord(40 * 256 + 128 - 6827 / 2, 30 * 256 + 128 - 2048));
}

TEST_F(TacticalTest, NextAndPreviousWalkThePlayersDiscoveredUnitsAndWrap)
{
    Clickable& a = Put(XY_Cell(3, 3));
    Clickable& hidden = Put(XY_Cell(4, 3));
    Clickable& enemy = Put(XY_Cell(5, 3), ClassKind::Vehicle, HOUSE_BADGUY);
    Clickable& b = Put(XY_Cell(6, 3));
    // One object stays undiscovered and the enemy is marked discovered, so each fails a different
    // condition and both must be skipped.
    for (Clickable* object : {&a, &enemy, &b}) object->Flags |= TechnoObject::IS_DISCOVERED_BY_PLAYER;
    (void)hidden;
    // A null start gives the first object going forward and the last going back; stepping past
    // either end wraps round.
    EXPECT_EQ(MapScreen.Next_Object(nullptr), &a);
    EXPECT_EQ(MapScreen.Next_Object(&a), &b);
    EXPECT_EQ(MapScreen.Next_Object(&b), &a);
    EXPECT_EQ(MapScreen.Prev_Object(nullptr), &b);
    EXPECT_EQ(MapScreen.Prev_Object(&a), &b);
    EXPECT_EQ(MapScreen.Prev_Object(&b), &a);
}

}  // namespace
