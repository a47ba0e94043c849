// The tactical display layer of the screen object: the theater and its
// colour tables, the view and where it lies on the map and on the screen,
// the per-cell redraw flags, the three display layers, the shroud,
// waypoints and bookmarks, and the pending placement.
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
// The game view, in both video modes.
constexpr int GAME_VIEW_WIDTH = 640;
constexpr int GAME_VIEW_HEIGHT = 400;

// The display's flags byte.
enum DisplayFlag : uint8_t {
    DISPLAY_REDRAW = 0x01,
    DISPLAY_REPAIR = 0x02,
    DISPLAY_SELL = 0x04,
    DISPLAY_ION_TARGET = 0x08,
    DISPLAY_NUKE_TARGET = 0x10,
    DISPLAY_TARGETING = 0x18,  // both: the air strike
    DISPLAY_BAND = 0x20,
    DISPLAY_PRESSED = 0x40,
    DISPLAY_UNEXPLORED = 0x80,
};

// The theater's colour tables, each as long as its file.
enum RemapTable : int {
    REMAP_GREEN,
    REMAP_YELLOW,
    REMAP_RED,
    REMAP_MOUSE,
    REMAP_TRANS,
    REMAP_WHITE,
    REMAP_SHADOW,
    REMAP_UNITS,
    REMAP_SHADE,
    REMAP_LIGHT,
    REMAP_COUNT
};
struct RemapTableFile {
    const char* Name;
    int32_t Size;
};
extern const RemapTableFile RemapTableFiles[REMAP_COUNT];
extern uint8_t GreenRemap[256];
extern uint8_t YellowRemap[256];
extern uint8_t RedRemap[256];
extern uint8_t MouseTranslucency[1280];
extern uint8_t TransTranslucency[3328];
extern uint8_t WhiteTranslucency[512];
extern uint8_t ShadowTranslucency[1280];
extern uint8_t UnitsTranslucency[512];
extern uint8_t ShadeRemap[256];
extern uint8_t LightRemap[256];
uint8_t* Remap_Table(int table);
// Built from the theater's palette: the fade toward colour 12, the zeros
// drawn when fading and distortion are asked together, the shade toward 15.
extern uint8_t FadingShade[256];
extern uint8_t FadingZero[256];
extern uint8_t FadingLight[256];
// Identity, then the LIGHT and SHADE tables as the last theater left them.
extern uint8_t AnimFadeTable[3 * 256];
// The placement icons (0 allowed, 2 refused) and the shroud edges.
extern const void* TransIconset;
extern const void* ShadowShapes;
// The theater whose archives are open; -1 none.
extern int LastTheater;
// The theater's archives closed, as before any theater was loaded.
void Close_Theater_Archives();
// How many cells the last pass drew.
extern int32_t CellsDrawn;

class Display : public Map {
public:
    Display();

    void Load_Once() override;
    void Clear_Map_State() override;
    void Build_Buttons() override;
    void Load_Theater_Images(int theater) override;
    void Frame_Update(KeyCode& key, int x, int y) override;
    void Draw_At(bool complete) override;

    // [MAP]'s playable area and theater, then [Waypoints] and [CellTriggers].
    virtual void Load_Section(const char* text);
    void Read_Map_Area(const char* text);
    // The theater [MAP] names, and through Init the screen's state.
    void Read_Map_Theater(const char* text);
    // The theater's images of the screen and of every type class.
    void Read_Theater(int theater, bool init);
    void Read_Waypoints(const char* text);
    // The triggers must have been read already.
    void Read_Cell_Triggers(const char* text);
    virtual void Add_Object(GameObject* object, int layer);
    virtual void Remove(GameObject* object, int layer);
    bool Coord_To_Screen(Coord coord, int& x, int& y) const;
    Coord Screen_To_Coord(int x, int y) const;
    virtual CellIndex Cell_Under_Cursor(int x, int y);
    // Inline: the world asks this of every cell an object touches.
    bool In_View(int cell) const
    {
        const uint32_t x = uint32_t((cell & 63) * 256 - int32_t(uint16_t(TacticalCoord)));
        const uint32_t y = uint32_t(((cell >> 6) & 63) * 256 - int32_t(uint16_t(TacticalCoord >> 16)));
        return x <= uint32_t(TacLeptonWidth + 255) && y <= uint32_t(TacLeptonHeight + 255);
    }
    bool Clip_Line_To_View(Coord& from, Coord& to) const;
    virtual void Centre_View();
    virtual bool Reveal_Cell(int cell, House* house);
    int Shroud_Shape(int cell);
    virtual void Redraw_Cells(int cell, const int16_t* list);
    // The cells a box of text covers, from the view's top-left cell; ends
    // with 0x7FFF, and begins with 0x7FFE when it reaches the right edge.
    const int16_t* Text_Overlap_Cells(const char* text, int x, int y, int lines);
    virtual void Set_Tactical_Size(int x, int y, int width, int height);
    virtual void Move_Tactical_View(Coord coord);
    virtual bool Shift_View(int facing, int& distance, bool really);
    // The help tip of a text number; 0 removes it. The help layer shows it.
    virtual void Tip_Text(int, int, int, int, bool, int32_t) {}
    virtual CellIndex Entry_Point_Cell(int source, House* house);
    virtual Coord Nearest_Free_Spot(Coord coord, bool any);

    int View_Pixel_Width() const;
    int View_Pixel_Height() const;
    bool Sell_Mode() const { return (DisplayFlags & DISPLAY_SELL) != 0; }
    bool Repair_Mode() const { return (DisplayFlags & DISPLAY_REPAIR) != 0; }

    int Theater;
    Coord TacticalCoord;
    int32_t TacLeptonWidth;
    int32_t TacLeptonHeight;
    int16_t CursorCell;
    int16_t CursorOffset;
    // The placement list in use, or none.
    const int16_t* Footprint;
    Layer Layers[DISPLAY_LAYER_COUNT];
    int16_t Waypoints[WAYPOINT_COUNT];
    int16_t ViewBookmarks[BOOKMARK_COUNT];
    GameObject* PendingObject;
    ObjectType* PendingType;
    uint8_t PendingHouse;
    int16_t PlacementList[PLACEMENT_LIST_MAX];
    bool PlacementAllowed;
    int32_t TacPixelX;
    int32_t TacPixelY;
    Coord DesiredTacticalCoord;
    uint8_t DisplayFlags;
    int32_t BandX1;
    int32_t BandY1;
    int32_t BandX2;
    int32_t BandY2;

    // Map input, placement and orders: the press, drag and release
    // operations take x and y relative to the tactical area.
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

private:
    void Move_View_Now(Coord coord);
    void Scroll_Kept_Area(int dx, int dy, int width, int height);
    void Flag_Exposed_Cells(int dx, int dy, int width, int height);
    void Flag_Message_Rows();
    void Fill_Unexplored_Run(int x, int y, int end);
    CellIndex Edge_Entry(int source);
    bool Clear_To_Build(int x, int y);
    CellIndex Shipping_Entry();
    CellIndex Beach_Entry();
    CellIndex Air_Entry();
    CellIndex Visible_Entry(House* house);
};

// Pixels to leptons with the display's rounding.
inline int Pixel_To_Lepton(int pixels) { return (pixels * 256 + 12) / 24; }
