#include "code/interface/display.h"

#include "code/interface/mouse.h"
#include "code/shell/globals.h"
#include "code/shell/ini.h"
#include "code/world/cell.h"
#include "code/world/object.h"
#include "code/world/trigger.h"
#include "library/random.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

Display::Display()
    : Theater(THEATER_NONE), TacticalCoord(0), TacLeptonWidth(0), TacLeptonHeight(0), Waypoints{}, ViewBookmarks{},
      PendingObject(nullptr), PendingType(nullptr), PendingHouse(OWNER_NONE), PlacementList{}, PlacementAllowed(false),
      DisplayMode(0), CellsNeedRedraw(false), SellMode(false), RepairMode(false)
{
    for (int16_t& waypoint : Waypoints) waypoint = -1;
    PlacementList[0] = CELL_LIST_END;
}

void Display::Clear_Map_State()
{
    Map::Clear_Map_State();
    for (Layer& layer : Layers) layer.Clear();
    for (int16_t& waypoint : Waypoints) waypoint = -1;
    for (int16_t& bookmark : ViewBookmarks) bookmark = 0;
    PendingObject = nullptr;
    PendingType = nullptr;
    PendingHouse = OWNER_NONE;
    PlacementList[0] = CELL_LIST_END;
    DisplayMode = 0;
    CellsNeedRedraw = false;
    SellMode = false;
    RepairMode = false;
}

// The theater comes with the tactical display.
void Display::Load_Section(const char* text)
{
    if (!text) return;
    Read_Map_Area(text);
    Read_Waypoints(text);
    Read_Cell_Triggers(text);
}

void Display::Read_Map_Area(const char* text)
{
    if (!text) return;
    int height = Get_Ini_Int("MAP", "Height", 62, text);
    int width = Get_Ini_Int("MAP", "Width", 62, text);
    int x = Get_Ini_Int("MAP", "X", 1, text);
    int y = Get_Ini_Int("MAP", "Y", 1, text);
    Set_Map_Area(x, y, width, height);
}

void Display::Read_Waypoints(const char* text)
{
    if (!text) return;
    for (int i = 0; i < WAYPOINT_COUNT; ++i) {
        char key[8];
        std::snprintf(key, sizeof key, "%d", i);
        const int32_t cell = Get_Ini_Int("Waypoints", key, -1, text);
        Waypoints[i] = int16_t(cell >= 0 && cell < Count() ? cell : -1);
        if (Waypoints[i] >= 0) (*this)[Waypoints[i]].Flags |= CELL_WAYPOINT;
    }
    if (Waypoints[WAYPOINT_HOME] < 0) Waypoints[WAYPOINT_HOME] = int16_t(XY_Cell(MapCellX, MapCellY));
    for (int16_t& bookmark : ViewBookmarks) bookmark = Waypoints[WAYPOINT_HOME];
}

void Display::Read_Cell_Triggers(const char* text)
{
    if (!text) return;
    static char names[16384];
    if (!Get_Ini_String("CellTriggers", nullptr, "", names, sizeof names, text)) return;
    if (CellTriggers.Slot_Capacity() < MAP_CELL_TOTAL) CellTriggers.Resize(MAP_CELL_TOTAL);
    for (const char* key = names; *key; key += std::strlen(key) + 1) {
        char value[32];
        Get_Ini_String("CellTriggers", key, "", value, sizeof value, text);
        const long cell = std::strtol(key, nullptr, 10);
        if (cell <= 0 || cell >= MAP_CELL_TOTAL || cell >= Count() || CellTriggers[int32_t(cell)]) continue;
        Trigger* trigger = Trigger::Find_By_Name(value);
        if (!trigger) continue;
        CellTriggers[int32_t(cell)] = trigger;
        (*this)[int32_t(cell)].Flags |= CELL_TRIGGER;
        ++trigger->AttachCount;
    }
}

void Display::Add_Object(GameObject* object, int layer)
{
    if (!object || uint32_t(layer) >= uint32_t(DISPLAY_LAYER_COUNT)) return;
    Layers[layer].Add_Object(object, layer == LAYER_GROUND);
}

void Display::Remove(GameObject* object, int layer)
{
    if (!object || uint32_t(layer) >= uint32_t(DISPLAY_LAYER_COUNT)) return;
    Layers[layer].Remove_Object(object);
}

// The view stays empty until the tactical display is drawn: nothing is on screen.
bool Display::Coord_To_Screen(Coord, int& x, int& y)
{
    x = 0;
    y = 0;
    return false;
}

bool Display::In_View(int) { return false; }

bool Display::Clip_Line_To_View(Coord&, Coord&) { return false; }

void Display::Centre_View() {}

bool Display::Reveal_Cell(int cell, House* house)
{
    if (!house || house != PlayerHouse || cell < 0 || cell >= Count()) return false;
    MapCell& here = (*this)[cell];
    bool newly = !(here.Flags & CELL_MAPPED);
    here.Flags |= CELL_MAPPED | CELL_VISIBLE;
    here.Redraw_Objects(false);
    // Which neighbours need no shadow is the drawing's to say; until it is
    // drawn every neighbour is only seen.
    for (int direction = 0; direction < 8; ++direction) {
        int next = cell + AdjacentCell[direction];
        if (next >= 0 && next < Count()) (*this)[next].Flags |= CELL_VISIBLE;
    }
    return newly;
}

namespace {

bool Ground_Clear(const Display& map, int x, int y)
{
    if (x < 0 || y < 0 || x >= MAP_CELL_W || y >= MAP_CELL_H) return false;
    const MapCell& cell = const_cast<Display&>(map)[y * MAP_CELL_W + x];
    return cell.Land != LAND_WATER && cell.Land != LAND_ROCK && cell.Land != LAND_WALL && !cell.OccupierPtr;
}

}  // namespace

// The edges only (sources 0-3): a clear cell just outside the playable area
// whose inner neighbour is clear too, at a random place along the edge; the
// draws are bounded. The other sources need the tactical view: none.
CellIndex Display::Entry_Point_Cell(int source, House*)
{
    if (source < 0 || source > 3 || MapCellWidth <= 0 || MapCellHeight <= 0) return 0;
    static constexpr int8_t OutX[4] = {0, 1, 0, -1};
    static constexpr int8_t OutY[4] = {-1, 0, 1, 0};
    const bool across = source == 0 || source == 2;
    const int length = across ? MapCellWidth : MapCellHeight;
    for (int tries = 0; tries < 2 * length; ++tries) {
        const int along = Random_In_Range(0, length - 1);
        int x = across ? MapCellX + along : (source == 1 ? MapCellX + MapCellWidth - 1 : MapCellX);
        int y = across ? (source == 2 ? MapCellY + MapCellHeight - 1 : MapCellY) : MapCellY + along;
        if (!Ground_Clear(*this, x, y)) continue;
        x += OutX[source];
        y += OutY[source];
        if (Ground_Clear(*this, x, y)) return CellIndex(y * MAP_CELL_W + x);
    }
    return 0;
}

Coord Display::Nearest_Free_Spot(Coord coord, bool any)
{
    if (coord & 0xC000C000u) return 0x00800080u;
    int cell = int(((coord >> 24) << 6) | ((coord >> 8) & 0xFF));
    if (cell < 0 || cell >= Count()) return 0x00800080u;
    return (*this)[cell].Nearest_Free_Spot(coord, any);
}

void Display::Set_Placement_Shape(const int16_t* list)
{
    PlacementList[0] = CELL_LIST_END;
    if (!list) return;
    int i = 0;
    for (; i < PLACEMENT_LIST_MAX - 1 && list[i] != CELL_LIST_END; ++i) PlacementList[i] = list[i];
    PlacementList[i] = CELL_LIST_END;
}

void Display::Set_Placement_Cell(int) {}

void Display::Toggle_Sell_Mode(int mode) { SellMode = mode < 0 ? !SellMode : mode != 0; }

void Display::Toggle_Repair_Mode(int mode) { RepairMode = mode < 0 ? !RepairMode : mode != 0; }
