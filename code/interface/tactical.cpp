/*
 * Turns the mouse over the map window into selections, orders, band boxes and building placement.
 * TacticalButton::Action works out the cell, the object and the action under the mouse and calls
 * the Display handlers, which keep their state in DisplayFlags: a press sets DISPLAY_PRESSED,
 * enough movement adds DISPLAY_BAND, and the release ends both. Placement, repair, sell and
 * targeting take precedence over plain selection. Purchases of position, sales, repairs and
 * special weapons are queued in OutList as events, not carried out here.
 */
#include "code/interface/tactical.h"

#include <cstdlib>

#include "code/interface/mouse.h"
#include "code/network/queue.h"
#include "code/shell/effects.h"
#include "code/shell/globals.h"
#include "code/shell/pending.h"
#include "code/shell/shapes.h"
#include "code/world/buildingtype.h"
#include "code/world/cell.h"
#include "code/world/coord.h"
#include "code/world/house.h"
#include "code/world/object.h"
#include "code/world/overlay.h"
#include "code/world/target.h"
#include "code/world/techno.h"
#include "library/video/mouse.h"

namespace {

// How far the mouse may stray on either axis, in pixels, before a click becomes a band.
constexpr int BAND_SLACK = 4;

int Clamp(int value, int low, int high)
{
    return value < low ? low : (value > high ? high : value);
}

bool Owned_By_Player(const GameObject* object)
{
    return object && PlayerHouse && object->Owner() == PlayerHouse->Class_Id();
}

// The cursor shape of each action over a visible and over a shadowed cell;
// -1 in the shadowed column for action 2 depends on the selection.
struct ShapeRow {
    int8_t Visible;
    int8_t Shadowed;
};
// Indexed by action number. The second row starts at action 10, which gives shape 25 over a
// visible cell and 26 over a shadowed one.
constexpr ShapeRow ActionShapes[20] = {
    {0, 0},   {18, 18}, {17, -1}, {19, 18}, {20, 18}, {22, 18}, {22, 18}, {21, 18}, {21, 18}, {19, 18},
    {25, 26}, {23, 27}, {24, 27}, {27, 27}, {26, 26}, {32, 18}, {29, 29}, {30, 30}, {31, 31}, {33, 33},
};

int Action_Shape(int action, bool shadowed)
{
    // An unlisted action falls back to the plain shapes. The -1 entry is settled by the first
    // selected object: 17 for an aircraft, 18 for others or for no selection.
    if (action < 0 || action >= 20) return shadowed ? 18 : 0;
    const int shape = shadowed ? ActionShapes[action].Shadowed : ActionShapes[action].Visible;
    if (shape >= 0) return shape;
    const bool aircraft = SelectedObjects.Used_Count() > 0 && SelectedObjects[0]->Kind_Of() == ClassKind::Aircraft;
    return aircraft ? 17 : 18;
}

}  // namespace

TacticalButton::TacticalButton()
    : Gadget(0, 0, 0, 0, INPUT_LEFT_PRESS | INPUT_LEFT_HELD | INPUT_LEFT_RELEASE | INPUT_LEFT_UP | INPUT_RIGHT_PRESS,
             true)
{
}

bool TacticalButton::Action(uint32_t flags, KeyCode& key)
{
    Display& map = MapScreen;
    int x = GadgetMouseX;
    int y = GadgetMouseY;
    bool edge = false;
    // On a press or release edge stays false, so in effect it holds back just the hover work of
    // Left_Up. The top row is not counted as an edge.
    if (!(flags & (INPUT_LEFT_PRESS | INPUT_LEFT_RELEASE | INPUT_RIGHT_PRESS | INPUT_RIGHT_RELEASE))) {
        // The fixed lines of the small screen would cross the middle of a
        // larger one: the edges are the screen's own.
        edge = x == 0 || x == ScreenWidth - 1 || y == ScreenHeight - 1;
    }
    const Coord coord = map.Screen_To_Coord(x, y);
    // A zero coordinate means there is no map under the mouse, and the handlers are skipped; the
    // capture step at the end still runs.
    if (coord) {
        const CellIndex cell = Coord_Cell(coord);
        const bool shadowed = !(map[cell].Flags & CELL_VISIBLE) && !MapRevealed;
        // From here x and y are pixels within the map window. This has to follow Screen_To_Coord,
        // which takes screen positions.
        x -= map.TacPixelX;
        y -= map.TacPixelY;
        if (cell != map.CursorCell) map.Set_Placement_Cell(cell);
        // Nothing is looked up in a shadowed cell, so neither the cursor nor the tip can give away
        // what is there.
        GameObject* object = shadowed ? nullptr : map.Nearest_Object_To(coord);

        int action = ACTION_NONE;
        // The first selected object decides for the whole group. The modes are consulted only with
        // an empty selection, and a later one overrides an earlier: targeting over sell, sell over
        // repair. Here 10 and 14 mean can and cannot repair, 11 to 13 sell a structure or wall,
        // sell another object, or cannot sell.
        if (SelectedObjects.Used_Count() > 0) {
            action = object ? SelectedObjects[0]->Action_For(object) : SelectedObjects[0]->Action_For(cell);
        } else {
            if (object && object->Type_Of().Is_Selectable()) action = ACTION_SELECT;
            if (map.Repair_Mode()) action = Owned_By_Player(object) && object->Repairable() ? 10 : 14;
            if (map.Sell_Mode()) {
                if (Owned_By_Player(object) && object->Sellable()) {
                    action = object->Kind_Of() == ClassKind::Structure ? 11 : 12;
                } else if (Overlay_Is_Wall(map[cell].Overlay) && PlayerHouse &&
                           map[cell].Owner == uint8_t(PlayerHouse->Class_Id())) {
                    action = 11;
                } else {
                    action = 13;
                }
            }
            // DISPLAY_TARGETING serves as the mask and, with all its bits set, as the third target
            // mode.
            switch (map.DisplayFlags & DISPLAY_TARGETING) {
                case DISPLAY_ION_TARGET:
                    action = 16;
                    break;
                case DISPLAY_NUKE_TARGET:
                    action = 17;
                    break;
                case DISPLAY_TARGETING:
                    action = 18;
                    break;
                default:
                    break;
            }
        }
        if (map.PendingType) action = ACTION_NONE;
        if (cell != map.CursorCell) map.Set_Placement_Cell(cell);

        // A button let go outside the window ends the band all the same.
        if ((flags & INPUT_LEFT_UP) && (map.DisplayFlags & DISPLAY_BAND)) flags |= INPUT_LEFT_RELEASE;
        const ActionType act = ActionType(action);
        // Left_Up comes before Left_Release, so a band ended by the line above has already lost
        // DISPLAY_PRESSED but still has DISPLAY_BAND, which the release needs.
        if (flags & INPUT_RIGHT_PRESS) map.Right_Down();
        if ((flags & INPUT_LEFT_UP) && !edge) map.Left_Up(shadowed, object, act, false);
        if (flags & INPUT_LEFT_RELEASE) map.Left_Release(cell, x, y, object, act, false);
        if ((flags & INPUT_LEFT_PRESS) && !edge) map.Left_Down(x, y);
        if (flags & INPUT_LEFT_HELD) map.Left_Drag(x, y);
    }
    Capture_Process(flags);
    return Gadget::Action(0, key);
}

// ------------------------------------------------------------------ the view

void Display::Build_Buttons()
{
    Map::Build_Buttons();
    // Unlinked first, so building the buttons again does not link the same gadget twice.
    TacticalMap.Unlink();
    Attach_Button(&TacticalMap);
}

// -------------------------------------------------------------- mouse input

void Display::Frame_Update(KeyCode& key, int x, int y)
{
    // Ends a band as soon as the mouse leaves the map window. Casting to unsigned makes a negative
    // position huge, so one comparison per axis covers both sides. No cell is needed for this,
    // hence -1.
    if (DisplayFlags & DISPLAY_BAND) {
        const int rx = x - TacPixelX, ry = y - TacPixelY;
        const bool inside = uint32_t(rx) < uint32_t(Lepton_To_Pixel(TacLeptonWidth)) &&
                            uint32_t(ry) < uint32_t(Lepton_To_Pixel(TacLeptonHeight));
        if (!inside) Left_Release(-1, rx, ry, nullptr, ACTION_NONE, false);
    }
    Map::Frame_Update(key, x, y);
}

// One press cancels one thing, tried in this order: the pending placement, repair, sell,
// targeting. The selection is dropped only when none of these was active.
void Display::Right_Down()
{
    if (PendingObject) {
        PendingObject = nullptr;
        PendingType = nullptr;
        PendingHouse = OWNER_NONE;
        Set_Placement_Shape(nullptr);
    } else if (Repair_Mode()) {
        Toggle_Repair_Mode(0);
    } else if (Sell_Mode()) {
        Toggle_Sell_Mode(0);
    } else if (DisplayFlags & DISPLAY_TARGETING) {
        DisplayFlags &= ~DISPLAY_TARGETING;
    } else {
        Deselect_Everything();
    }
    Default_Cursor(0, false);
}

void Display::Left_Down(int x, int y)
{
    // In these modes DISPLAY_PRESSED is not set, so no band can grow from the press and the
    // release acts as a click.
    if (Repair_Mode() || Sell_Mode() || (DisplayFlags & DISPLAY_TARGETING) || PendingType) return;
    BandX1 = BandX2 = x;
    BandY1 = BandY2 = y;
    DisplayFlags |= DISPLAY_PRESSED;
}

void Display::Left_Drag(int x, int y)
{
    const int cx = Clamp(x, 0, Lepton_To_Pixel(TacLeptonWidth) - 1);
    const int cy = Clamp(y, 0, Lepton_To_Pixel(TacLeptonHeight) - 1);
    if (DisplayFlags & DISPLAY_BAND) {
        if (x == BandX2 && y == BandY2) return;
        // The cells under the old outline are marked before the corner moves; afterwards the old
        // position would be lost and its lines left on screen.
        Redraw_Band_Box();
        BandX2 = cx;
        BandY2 = cy;
        DisplayFlags |= DISPLAY_REDRAW;
        Mark_Dirty(false);
    } else if (DisplayFlags & DISPLAY_PRESSED) {
        // A press at 100 stays a click up to 104 and becomes a band at 105. The starting corner is
        // kept, so the slack is part of the box.
        if (std::abs(x - BandX1) <= BAND_SLACK && std::abs(y - BandY1) <= BAND_SLACK) return;
        DisplayFlags |= DISPLAY_BAND;
        BandX2 = cx;
        BandY2 = cy;
        DisplayFlags |= DISPLAY_REDRAW;
    }
}

void Display::Left_Up(bool shadowed, GameObject* object, ActionType action, bool small)
{
    // The button is up, so a leftover press is dropped and cannot start a band later.
    DisplayFlags &= ~DISPLAY_PRESSED;
    Default_Cursor(Action_Shape(action, shadowed), small);

    if (shadowed) {
        Tip_Text(ScenarioNumber < 4 ? 181 : 0, -1, -1, 5, false, 0);
        return;
    }
    if (!object) {
        Tip_Text(0, -1, -1, 0, false, 0);
        return;
    }
    // Terrain gets no name in the first three scenarios.
    if (object->Kind_Of() == ClassKind::Terrain && ScenarioNumber <= 3) {
        Tip_Text(0, -1, -1, 0, false, 0);
        return;
    }
    const bool friendly = PlayerHouse && PlayerHouse->Friendly_To_Object(object);
    const HouseTypeId owner = object->Owner();
    // Colour 3 marks friends, 14 objects without an owner or of the neutral house, and 6 everyone
    // else.
    const int colour = friendly ? 3 : ((owner == HOUSE_NONE || owner == HOUSE_NEUTRAL) ? 14 : 6);
    int text = object->Display_Name_Id();
    // Objects that are not friendly show a general text for their kind unless their type allows
    // the true name. The layer check is what makes the cast to TechnoType valid.
    if (!friendly && object->Has_Techno_Layer()) {
        const auto& type = static_cast<const TechnoType&>(object->Type_Of());
        if (!type.Has_Flag(TechnoType::SHOWS_TRUE_NAME)) {
            switch (object->Kind_Of()) {
                case ClassKind::Infantry:
                    text = 81;
                    break;
                case ClassKind::Vehicle:
                    text = 82;
                    break;
                case ClassKind::Structure:
                    if (static_cast<const BuildingType&>(type).TypeId != 22) text = 83;
                    break;
                default:
                    break;
            }
        }
    }
    Tip_Text(text, -1, -1, colour, false, 0);
}

// A release is handled as a placement, the end of a band, or a click, in that order, and the first
// two return early. In a click, selecting comes before ordering.
void Display::Left_Release(CellIndex cell, int x, int y, GameObject* object, ActionType action, bool small)
{
    if (PendingObject) {
        // PlacementAllowed was worked out by Set_Placement_Cell when the cursor last changed cell.
        // Either way the pending object stays pending here; success only queues the event.
        if (!PlacementAllowed) {
            Say(6);
        } else {
            OutList.Add(GameEvent::With_Kind_Short(EVENT_PLACE, int8_t(PendingObject->Kind_Of()),
                                                   uint16_t(cell + CursorOffset)));
        }
        return;
    }
    if (DisplayFlags & DISPLAY_BAND) {
        // Must run before DISPLAY_BAND is cleared, since Redraw_Band_Box does nothing without it.
        Redraw_Band_Box();
        // Converts window pixels to leptons, 256 to a cell, so a distance of PIXELS_PER_CELL
        // becomes 256. Select_In_Band adds the position of the view.
        Select_In_Band(BandX1 * 256 / PIXELS_PER_CELL, BandY1 * 256 / PIXELS_PER_CELL, x * 256 / PIXELS_PER_CELL,
                       y * 256 / PIXELS_PER_CELL);
        Default_Cursor(0, small);
        DisplayFlags &= ~(DISPLAY_BAND | DISPLAY_PRESSED);
        DisplayFlags |= DISPLAY_REDRAW;
        Mark_Dirty(false);
        return;
    }

    int act = action;
    if (act == ACTION_TOGGLE_SELECT) {
        if (object && SelectedObjects.Used_Count() > 0 && Owned_By_Player(SelectedObjects[0])) {
            if (object->Is_Selected()) {
                object->Unselect();
            } else {
                object->Select();
            }
        } else {
            // With nothing of the player's selected there is no group to add to or take from, so
            // the click becomes a plain selection.
            act = ACTION_SELECT;
        }
    }
    if (object &&
        (act == ACTION_SELECT || (act == ACTION_NONE && !object->Is_Selected() && object->Type_Of().Is_Selectable()))) {
        Deselect_Everything();
        object->Select();
        Default_Cursor(0, small);
    } else if (act != ACTION_NONE && act != ACTION_SELECT) {
        for (int32_t i = 0; i < SelectedObjects.Used_Count(); ++i) {
            GameObject* selected = SelectedObjects[i];
            // Set for the first object only, so the group answers an order once. It is restored
            // after the loop for later single orders.
            Group_Voice_Flag = i == 0;
            if (object) {
                // The action is asked for again per object, because members of a mixed group may
                // treat the same target differently.
                selected->Order_With_Click(selected->Action_For(object), object);
            } else {
                selected->Order_With_Click(selected->Action_For(cell), cell);
            }
        }
        Group_Voice_Flag = true;
        const ClassKind kind = object ? object->Kind_Of() : ClassKind::None;
        // Repair, sell and special weapons reach this point with an empty selection, so the loop
        // above did nothing. With no object kind is None, which also keeps the first two cases
        // from touching a null pointer.
        switch (int(action)) {
            case 10:
                if (kind == ClassKind::Structure)
                    OutList.Add(GameEvent::With_Short(EVENT_REPAIR, object->Target_Number()));
                break;
            case 12:
                if (kind == ClassKind::Vehicle || kind == ClassKind::Aircraft) {
                    OutList.Add(GameEvent::With_Short(EVENT_SELL, object->Target_Number()));
                }
                break;
            case 11:
                // A wall has no object, so the cell itself becomes the target.
                OutList.Add(GameEvent::With_Short(EVENT_SELL, object ? object->Target_Number() : As_Target(cell)));
                break;
            case 16:
            case 17:
            case 18: {
                // Indexed from action 16, so action 17 sends 2.
                static constexpr uint8_t Weapons[3] = {1, 2, 3};
                OutList.Add(GameEvent::With_Long_Short(EVENT_SPECIAL_PLACE, Weapons[action - 16], uint16_t(cell)));
                break;
            }
            default:
                break;
        }
    }
    DisplayFlags &= ~DISPLAY_PRESSED;
}

// The corners are leptons relative to the view and may come in any order. With the view at x 1000,
// corners 300 and 100 give 1100 to 1300. An object counts when its centre lies in the box, borders
// included; structures and other houses' objects are passed over.
void Display::Select_In_Band(int x1, int y1, int x2, int y2)
{
    Deselect_Everything();
    const int left = Coord_X(TacticalCoord) + (x1 < x2 ? x1 : x2);
    const int right = Coord_X(TacticalCoord) + (x1 < x2 ? x2 : x1);
    const int top = Coord_Y(TacticalCoord) + (y1 < y2 ? y1 : y2);
    const int bottom = Coord_Y(TacticalCoord) + (y1 < y2 ? y2 : y1);
    Group_Voice_Flag = true;
    Layer& ground = Layers[LAYER_GROUND];
    for (int32_t i = 0; i < ground.Count(); ++i) {
        GameObject* object = ground[i];
        if (!object || !Owned_By_Player(object) || !object->Type_Of().Is_Selectable()) continue;
        if (object->Kind_Of() == ClassKind::Structure) continue;
        const Coord centre = object->Body_Centre();
        const int cx = Coord_X(centre), cy = Coord_Y(centre);
        if (cx < left || cx > right || cy < top || cy > bottom) continue;
        // Cleared after the first success, so a band full of units gives one reply. A failed
        // Select leaves the flag for the next object.
        if (object->Select()) Group_Voice_Flag = false;
    }
    Group_Voice_Flag = true;
}

void Display::Redraw_Band_Box()
{
    if (!(DisplayFlags & DISPLAY_BAND)) return;
    const int x1 = BandX1 < BandX2 ? BandX1 : BandX2, x2 = BandX1 < BandX2 ? BandX2 : BandX1;
    const int y1 = BandY1 < BandY2 ? BandY1 : BandY2, y2 = BandY1 < BandY2 ? BandY2 : BandY1;
    auto redraw = [&](int x, int y) {
        const CellIndex cell = Cell_Under_Cursor(TacPixelX + x, TacPixelY + y);
        if (cell >= 0 && cell < Count()) (*this)[cell].Redraw_Objects(false);
    };
    // Walks the outline one cell at a time and clamps the last step to the far side. If a cell
    // were 24 pixels, 0 to 50 would visit 0, 24, 48 and 50, so the final cell is not missed.
    for (int x = x1;; x += PIXELS_PER_CELL) {
        const int at = x < x2 ? x : x2;
        redraw(at, y1);
        redraw(at, y2);
        if (x >= x2) break;
    }
    for (int y = y1;; y += PIXELS_PER_CELL) {
        const int at = y < y2 ? y : y2;
        redraw(x1, at);
        redraw(x2, at);
        if (y >= y2) break;
    }
}

// ---------------------------------------------------------------- placement

void Display::Set_Placement_Shape(const int16_t* list)
{
    // The old marks are removed while the old footprint and offset still describe them.
    if (Footprint) Mark_Placement(CursorCell + CursorOffset, false);
    CursorOffset = 0;
    if (!list) {
        Footprint = nullptr;
        PlacementList[0] = CELL_LIST_END;
        return;
    }
    int i = 0;
    // The list is copied, so the caller's array need not outlive the call. One place is reserved
    // for the end mark, and a longer list is cut off.
    for (; i < PLACEMENT_LIST_MAX - 1 && list[i] != CELL_LIST_END; ++i) PlacementList[i] = list[i];
    PlacementList[i] = CELL_LIST_END;
    Footprint = PlacementList;
    int width = 0, height = 0;
    Footprint_Size(width, height, Footprint);
    // Shifts from the cursor cell to the footprint's corner so that the cursor sits near its
    // middle. A 3 by 2 footprint gives one column left and one row up.
    CursorOffset = int16_t(-(width / 2) - (height / 2) * MAP_CELL_W);
    Mark_Placement(CursorCell + CursorOffset, true);
}

// Passing -1 means the cell under the mouse. With a footprint the cell is moved so that the whole
// shape stays in view, and the previous cursor cell is returned.
int Display::Set_Placement_Cell(int cell)
{
    const int old = CursorCell;
    if (cell == -1) cell = Cell_Under_Cursor(Cursor_X(), Cursor_Y());
    if (!Footprint) {
        CursorCell = int16_t(cell);
        return old;
    }
    if (cell >= 0) {
        int width = 0, height = 0;
        Footprint_Size(width, height, Footprint);
        const int corner = cell + CursorOffset;
        const int view_x = Coord_X_Cell(TacticalCoord), view_y = Coord_Y_Cell(TacticalCoord);
        const int cells_w = (TacLeptonWidth + 128) / 256, cells_h = (TacLeptonHeight + 128) / 256;
        int x = corner - (corner / MAP_CELL_W) * MAP_CELL_W;
        int y = corner / MAP_CELL_W;
        // The far limit is applied before the near one, so a shape larger than the view lines up
        // with its left and top. A view starting at column 10, 20 cells wide, lets a 3-wide shape
        // begin at column 27 at most.
        if (x > view_x + cells_w - width) x = view_x + cells_w - width;
        if (x < view_x) x = view_x;
        if (y > view_y + cells_h - height) y = view_y + cells_h - height;
        if (y < view_y) y = view_y;
        cell = XY_Cell(x, y) - CursorOffset;
    }
    // Near the border many mouse cells clamp to the same result, and then nothing is marked again.
    if (cell == old) return old;
    // The old place is cleared before the new one is set; the other way round, cells common to
    // both would lose their mark.
    if (old != -1) Mark_Placement(old + CursorOffset, false);
    if (cell != -1) Mark_Placement(cell + CursorOffset, true);
    CursorCell = int16_t(cell);
    // Comes after CursorCell is stored, because Adjacent_To_Base reads it.
    PlacementAllowed = Adjacent_To_Base(PendingType);
    return old;
}

// Measures the box around the offsets, taken as columns and rows of the map. No list gives 0 by 0,
// while a list with nothing before its end mark gives 1 by 1.
void Display::Footprint_Size(int& width, int& height, const int16_t* list)
{
    width = height = 0;
    if (!list) return;
    int min_x = 0, max_x = 0, min_y = 0, max_y = 0;
    bool first = true;
    for (const int16_t* at = list; *at != CELL_LIST_END; ++at) {
        const int x = *at % MAP_CELL_W, y = *at / MAP_CELL_W;
        if (first || x < min_x) min_x = x;
        if (first || x > max_x) max_x = x;
        if (first || y < min_y) min_y = y;
        if (first || y > max_y) max_y = y;
        first = false;
    }
    width = max_x - min_x + 1 > 1 ? max_x - min_x + 1 : 1;
    height = max_y - min_y + 1 > 1 ? max_y - min_y + 1 : 1;
}

void Display::Mark_Placement(int cell, bool on)
{
    if (!Footprint) return;
    for (const int16_t* at = Footprint; *at != CELL_LIST_END; ++at) {
        const int here = cell + *at;
        if (!In_Map(here)) continue;
        MapCell& target = (*this)[here];
        target.Redraw_Objects(false);
        if (on) {
            target.Flags |= CELL_PLACEMENT;
        } else {
            target.Flags &= uint8_t(~CELL_PLACEMENT);
        }
    }
    // Cells the type merely overlaps are redrawn but not flagged, since they are not part of the
    // ground it takes up.
    const CellIndex* overlap = PendingType ? PendingType->Overlap_Cells() : nullptr;
    for (; overlap && *overlap != CELL_LIST_END; ++overlap) {
        const int here = cell + *overlap;
        if (here >= 0 && here < Count()) (*this)[here].Redraw_Objects(false);
    }
}

// Asks about nearness alone, not whether the ground is free. The first footprint cell that touches
// the house's land or one of its buildings settles it, and a cell off the map met before that
// fails. Anything but a structure passes.
bool Display::Adjacent_To_Base(const ObjectType* type)
{
    if (!type || !Footprint || type->Kind_Of() != ClassKind::StructureType) return true;
    for (const int16_t* at = Footprint; *at != CELL_LIST_END; ++at) {
        const int cell = CursorCell + CursorOffset + *at;
        if (!In_Map(cell)) return false;
        for (int direction = 0; direction < 8; ++direction) {
            const int next = cell + AdjacentCell[direction];
            if (next < 0 || next >= MAP_CELL_TOTAL || next >= Count()) continue;
            MapCell& near = (*this)[next];
            if (near.Owner == PendingHouse) return true;
            GameObject* building = near.Building_Here();
            if (building && building->Owner() == HouseTypeId(PendingHouse)) return true;
        }
    }
    return false;
}

// --------------------------------------------------------------------- modes

namespace {

// A control of -1 flips the mode, 0 ends it and 1 starts it. Starting one mode ends the other, and
// needs at least one building; without any, both end and the cursor is restored.
void Toggle_Mode(Display& map, uint8_t bit, uint8_t other, int control)
{
    const bool mode = (map.DisplayFlags & bit) != 0;
    bool want = mode;
    if (control == -1) want = !mode;
    if (control == 0) want = false;
    if (control == 1) want = true;
    if (want == mode || map.PendingType) return;
    map.DisplayFlags &= uint8_t(~other);
    if (want && PlayerHouse && PlayerHouse->Masks[House::KIND_BUILDING].Present != 0) {
        map.DisplayFlags |= bit;
        // Needed for the mode to work: TacticalButton::Action looks at repair and sell only when
        // nothing is selected.
        Deselect_Everything();
        return;
    }
    map.DisplayFlags &= uint8_t(~bit);
    map.Restore_Cursor_Shape();
}

}  // namespace

void Display::Toggle_Sell_Mode(int mode)
{
    Toggle_Mode(*this, DISPLAY_SELL, DISPLAY_REPAIR, mode);
}

void Display::Toggle_Repair_Mode(int mode)
{
    Toggle_Mode(*this, DISPLAY_REPAIR, DISPLAY_SELL, mode);
}

// ------------------------------------------------------------ the selection

namespace {

// The layer check comes first because the cast to TechnoObject depends on it.
bool Cycles_Through(const GameObject* object)
{
    if (!object || !object->Has_Techno_Layer() || !Owned_By_Player(object)) return false;
    if (!object->Type_Of().Is_Selectable()) return false;
    return (static_cast<const TechnoObject*>(object)->Flags & TechnoObject::IS_DISCOVERED_BY_PLAYER) != 0;
}

GameObject* Cycle(Layer& layer, GameObject* current, int step)
{
    const int32_t count = layer.Count();
    // Without a current object the search starts just outside the list, so the first candidate is
    // index 0 going forward and the last index going back.
    int32_t at = step > 0 ? -1 : count;
    for (int32_t i = 0; i < count; ++i) {
        if (current && layer[i] == current) at = i;
    }
    for (int32_t k = 1; k <= count; ++k) {
        // The double remainder keeps the index in range in both directions: of 5 objects, one back
        // from 0 gives -1, then 4. The current object is tried last, so it is returned if no other
        // fits. An empty layer skips the loop and never divides by zero.
        const int32_t i = ((at + k * step) % count + count) % count;
        if (Cycles_Through(layer[i])) return layer[i];
    }
    return nullptr;
}

}  // namespace

GameObject* Display::Next_Object(GameObject* current)
{
    return Cycle(Layers[LAYER_GROUND], current, 1);
}

GameObject* Display::Prev_Object(GameObject* current)
{
    return Cycle(Layers[LAYER_GROUND], current, -1);
}

bool Display::Centre_On_Selected()
{
    const int32_t count = SelectedObjects.Used_Count();
    if (count == 0) return false;
    int64_t sum_x = 0, sum_y = 0;
    for (int32_t i = 0; i < count; ++i) {
        const Coord centre = SelectedObjects[i]->Body_Centre();
        sum_x += Coord_X(centre);
        sum_y += Coord_Y(centre);
    }
    // Clamped before the coordinate is formed: a negative x would wrap into
    // the high half and land at the far side of the map.
    int x = int(sum_x / count) - TacLeptonWidth / 2;
    int y = int(sum_y / count) - TacLeptonHeight / 2;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    Move_Tactical_View(XY_Coord(x, y));
    return true;
}
