// The tactical display layer of the screen object: the theater, the view,
// the three display layers, waypoints and bookmarks, and the pending
// placement. What the simulation relies on is here; the drawing is not
// built yet, so the view is empty and nothing is ever on screen.
#pragma once

#include <cstdint>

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

// Display mode bits.
enum : uint32_t { DISPLAY_TARGETING = 0x03 };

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
    virtual void Set_Placement_Shape(const int16_t* list);
    virtual void Set_Placement_Cell(int cell);
    virtual void Toggle_Sell_Mode(int mode);
    virtual void Toggle_Repair_Mode(int mode);
    // A width or height of -1 reaches the screen's right or bottom edge.
    virtual void Set_Tactical_Size(int x, int y, int width, int height);
    virtual void Move_Tactical_View(Coord coord) { TacticalCoord = coord; }
    virtual void Shift_View(int, int&, bool) {}
    // The help layer shows tips; here they go nowhere.
    virtual void Tip_Text(int, int, int, int, bool, int32_t) {}
    // The cells under a text box, relative to the view's top-left cell, in a
    // static list of 30 that always ends with 0x7FFF.
    const int16_t* Text_Overlap_Cells(const char* text, int x, int y, int lines);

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
    int32_t TacPixelX;
    int32_t TacPixelY;
    int32_t TacPixelWidth;
    int32_t TacPixelHeight;

private:
    CellIndex Edge_Entry(int source);
    bool Clear_To_Build(int x, int y);
    CellIndex Shipping_Entry();
    CellIndex Beach_Entry();
    CellIndex Air_Entry();
    CellIndex Visible_Entry(House* house);
};
