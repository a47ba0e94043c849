// The radar layer: the box at the top of the sidebar with one square per
// cell (the whole map, or a zoomed window that follows the tactical view),
// the view cursor, the switch-on and switch-off animation and the players'
// names panel. The map queues changed cells with Radar_Dot; only those are
// plotted again in a normal frame.
#pragma once

#include <cstdint>

#include "code/interface/display.h"
#include "code/interface/gadget.h"

constexpr int RADAR_DOT_MAX = 200;
constexpr int RADAR_ZOOM_MAX = 128;
constexpr int RADAR_FRAME_ON = 22;
constexpr int RADAR_FRAME_OFF = 41;

// Radar flag word.
enum : uint32_t {
    RADAR_REDRAW = 0x01,
    RADAR_CURSOR_REDRAW = 0x02,
    RADAR_BEEN_ON = 0x04,
    RADAR_ON = 0x08,
    RADAR_SWITCHING_ON = 0x10,
    RADAR_SWITCHING_OFF = 0x20,
    RADAR_COUNTDOWN_SHIFT = 6,
    RADAR_COUNTDOWN = 0x07u << RADAR_COUNTDOWN_SHIFT,
    RADAR_FRAME_SHIFT = 9,
    RADAR_FRAME = 0x3Fu << RADAR_FRAME_SHIFT,
    RADAR_ZOOMED = 0x8000,
    RADAR_NAMES = 0x10000,
};

// The gadget over the map image.
class RadarButton : public Gadget {
public:
    RadarButton();
    bool Action(uint32_t flags, KeyCode& key) override;
};

class Radar : public Display {
public:
    Radar();

    void Load_Once() override;
    void Clear_Map_State() override;
    void Frame_Update(KeyCode& key, int x, int y) override;
    void Draw_At(bool complete) override;
    void Redraw_Cells(int cell, const int16_t* list) override;
    void Set_Map_Area(int x, int y, int width, int height) override;
    void Move_Tactical_View(Coord coord) override;
    bool Reveal_Cell(int cell, House* house) override;
    CellIndex Cell_Under_Cursor(int x, int y) override;

    // -1 toggle, 0 off and 1 on with the animation, 2 off and 3 on at once,
    // 4 forgotten (the radar was lost while off). Answers the old on state.
    virtual bool Toggle_Radar(int control);
    virtual void Radar_Dot(int cell);
    virtual void Zoom_Mode(int cell);
    virtual void Show_Player_Names(bool on);
    virtual void Set_Radar_Position(int cell);
    virtual bool Cell_On_Radar(int cell) const;
    virtual bool Action(uint32_t flags, KeyCode& key);
    // The order a click at the cell gives the selection, and its object:
    // only moves, entering, attacks and captures are given from the radar.
    ActionType Click_Order(int cell, GameObject*& object);
    // The map button of the sidebar.
    void Map_Button();

    bool Is_Radar_On() const { return (RadarFlags & RADAR_ON) != 0; }
    bool Radar_Been_On() const { return (RadarFlags & RADAR_BEEN_ON) != 0; }
    int Radar_Frame() const { return int((RadarFlags & RADAR_FRAME) >> RADAR_FRAME_SHIFT); }
    int Cursor_Countdown() const { return int((RadarFlags & RADAR_COUNTDOWN) >> RADAR_COUNTDOWN_SHIFT); }
    void Set_Radar_Frame(int frame);
    void Set_Cursor_Countdown(int count);
    // The radar pixel of a cell's top-left corner, on the screen.
    void Cell_To_Pixel(int cell, int& x, int& y) const;
    // The cell under a screen pixel of the image; -1 off it.
    int Click_Cell(int x, int y) const;
    void Plot_Cell(int cell);

    // One row of the names panel: the house's name (empty for none: no row),
    // its colour and its kills.
    static bool Names_Row(const House* house, char* name, int size, int& colour, int& kills);

    // The box, the image area's offset in it and its size, and the 64k pair.
    int32_t BoxX, BoxY, BoxWidth, BoxHeight;
    int32_t AreaX, AreaY, AreaWidth, AreaHeight;
    int32_t PairWidth, PairHeight;
    uint32_t RadarFlags;
    int32_t RadarColumn, RadarRow, RadarCell;
    int32_t PixelX, PixelY;
    int32_t ImageWidth, ViewWidth, ImageHeight, ViewHeight;
    int32_t PlotCount;
    int32_t Zoom;
    int16_t PlotList[RADAR_DOT_MAX];

    // Whether the page blits onto itself; the other move goes through a buffer.
    static bool SelfBlit;
    // Set for a whole redraw on the next drawing.
    static bool FullRedraw;

private:
    void Draw_Cursor(bool forced);
    void Mark_Cursor(int cell, int count, bool mark);
    void Draw_Names();
    void Move_Image(int dx, int dy, int kept_columns, int kept_rows);
    void Draw_Logo(int frame);
    bool Sidebar_Shown() const;

    int32_t MarkedCell = -1;
    int32_t CursorCount = 0;
};

extern RadarButton RadarGadget;
