// The tactical display layer of the screen object: the theater, the view,
// the three display layers, waypoints and bookmarks, and the pending
// placement. What the simulation relies on is here; the drawing is not
// built yet, so the view is empty and nothing is ever on screen.
#pragma once

#include <cstdint>

#include "code/world/defines.h"
#include "code/world/layer.h"
#include "code/world/map.h"

class ObjectType;

enum DisplayLayer : int { LAYER_GROUND = 0, LAYER_AIR = 1, LAYER_TOP = 2, DISPLAY_LAYER_COUNT = 3 };
enum TheaterType : int { THEATER_DESERT = 0, THEATER_JUNGLE = 1, THEATER_TEMPERATE = 2, THEATER_WINTER = 3, THEATER_NONE = -1 };
constexpr int WAYPOINT_COUNT = 28;
constexpr int WAYPOINT_HOME = 26;
constexpr int WAYPOINT_REINFORCEMENTS = 27;
constexpr int BOOKMARK_COUNT = 4;
constexpr int PLACEMENT_LIST_MAX = 50;

// Display mode bits: special-weapon targeting and the selection band.
enum : uint32_t {
    DISPLAY_ION_CANNON = 0x08,
    DISPLAY_NUCLEAR = 0x10,
    DISPLAY_AIR_STRIKE = 0x18,
    DISPLAY_TARGETING = 0x18,
    DISPLAY_BAND = 0x20,   // the selection band is being dragged
    DISPLAY_ARMED = 0x40,  // a left press on the map may start a band
};

class Display : public Map {
public:
    Display();

    void Clear_Map_State() override;

    // [MAP]'s playable area, then [Waypoints] and [CellTriggers].
    virtual void Load_Section(const char* text);
    void Read_Map_Area(const char* text);
    void Read_Waypoints(const char* text);
    // The triggers must have been read already.
    void Read_Cell_Triggers(const char* text);
    virtual void Add_Object(GameObject* object, int layer);
    virtual void Remove(GameObject* object, int layer);
    virtual bool Coord_To_Screen(Coord coord, int& x, int& y);
    // Inline: the world asks this of every cell an object touches.
    virtual bool In_View(int) { return false; }
    virtual bool Clip_Line_To_View(Coord& from, Coord& to);
    virtual void Centre_View();
    virtual bool Reveal_Cell(int cell, House* house);
    virtual CellIndex Entry_Point_Cell(int source, House* house);
    virtual Coord Nearest_Free_Spot(Coord coord, bool any);

    int Theater;
    Coord TacticalCoord;
    int32_t TacLeptonWidth;
    int32_t TacLeptonHeight;
    Layer Layers[DISPLAY_LAYER_COUNT];
    int16_t Waypoints[WAYPOINT_COUNT];
    int16_t ViewBookmarks[BOOKMARK_COUNT];
    GameObject* PendingObject;
    ObjectType* PendingType;
    uint8_t PendingHouse;
    int16_t PlacementList[PLACEMENT_LIST_MAX];
    bool PlacementAllowed;
    uint32_t DisplayMode;
    bool CellsNeedRedraw;
    bool SellMode;
    bool RepairMode;

    // Map input, placement and orders. The conversions take screen pixels;
    // the press, drag and release operations take x and y relative to the
    // tactical area.
    virtual CellIndex Cell_Under_Cursor(int x, int y);
    Coord Screen_To_Coord(int x, int y);
    virtual bool Shift_View(Facing facing, int& distance, bool really);
    virtual void Set_Tactical_Size(int x, int y, int width, int height);
    virtual void Move_Tactical_View(Coord coord);
    virtual void Tip_Text(int, int, int, int, bool, int) {}
    void Frame_Update(KeyCode& key, int x, int y) override;
    void Build_Buttons() override;
    virtual void Right_Down();
    virtual void Left_Down(int x, int y);
    virtual void Left_Up(bool shadowed, GameObject* object, ActionType action, bool small);
    virtual void Left_Drag(int x, int y);
    virtual void Left_Release(CellIndex cell, int x, int y, GameObject* object, ActionType action, bool small);
    virtual void Set_Placement_Shape(const int16_t* list);
    // -1: the cell under the mouse. Returns the previous cursor cell.
    virtual int Set_Placement_Cell(int cell);
    static void Footprint_Size(int& width, int& height, const int16_t* list);
    void Mark_Placement(int cell, bool on);
    bool Adjacent_To_Base(const ObjectType* type);
    // The corners in leptons from the view's corner.
    void Select_In_Band(int x1, int y1, int x2, int y2);
    void Redraw_Band_Box();
    virtual void Toggle_Sell_Mode(int mode);
    virtual void Toggle_Repair_Mode(int mode);
    GameObject* Next_Object(GameObject* current);
    GameObject* Prev_Object(GameObject* current);
    bool Centre_On_Selected();

    int16_t CursorCell;
    int16_t CursorOffset;
    // The placement list in use, or none.
    const int16_t* Footprint;
    int32_t TacPixelX;
    int32_t TacPixelY;
    int32_t BandX1;
    int32_t BandY1;
    int32_t BandX2;
    int32_t BandY2;

private:
    CellIndex Edge_Entry(int source);
    bool Clear_To_Build(int x, int y);
    CellIndex Shipping_Entry();
    CellIndex Beach_Entry();
    CellIndex Air_Entry();
    CellIndex Visible_Entry(House* house);
};
