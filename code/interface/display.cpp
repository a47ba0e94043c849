#include "code/interface/display.h"

#include "code/interface/mouse.h"
#include "code/shell/globals.h"
#include "code/shell/ini.h"
#include "code/world/cell.h"
#include "code/world/coord.h"
#include "code/world/object.h"
#include "code/world/trigger.h"
#include "library/random.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

Display::Display()
    : Theater(THEATER_NONE), TacticalCoord(0), TacLeptonWidth(0), TacLeptonHeight(0), Waypoints{}, ViewBookmarks{},
      PendingObject(nullptr), PendingType(nullptr), PendingHouse(OWNER_NONE), PlacementList{}, PlacementAllowed(false),
      DisplayMode(0), CellsNeedRedraw(false), SellMode(false), RepairMode(false),
      TacPixelX(0), TacPixelY(0), TacPixelWidth(0), TacPixelHeight(0)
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
    // The view opens on the home cell; deliveries by air come in there when
    // the scenario names no drop zone.
    const CellIndex home = CellIndex(Waypoints[WAYPOINT_HOME]);
    TacticalCoord = XY_Coord(Cell_X(home) * 256, Cell_Y(home) * 256);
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

bool Display::Clip_Line_To_View(Coord&, Coord&) { return false; }

void Display::Centre_View() {}

bool Display::Reveal_Cell(int cell, House* house)
{
    if (!house || house != PlayerHouse || cell < 0 || cell >= Count()) return false;
    MapCell& here = (*this)[cell];
    if (here.Flags & CELL_MAPPED) return false;
    here.Flags |= CELL_MAPPED | CELL_VISIBLE;
    here.Redraw_Objects(false);
    // Which neighbours need no shadow is the drawing's to say; until it is
    // drawn every neighbour is only seen.
    for (int direction = 0; direction < 8; ++direction) {
        int next = cell + AdjacentCell[direction];
        if (next >= 0 && next < Count()) (*this)[next].Flags |= CELL_VISIBLE;
    }
    // Whoever already stands in the cell is seen now, not only when it next moves.
    if (GameObject* techno = here.Techno_Here(PIXELS_PER_CELL / 2, PIXELS_PER_CELL / 2)) techno->On_Reveal(house);
    return true;
}

namespace {

bool Holds_Techno(const Display& map, int x, int y)
{
    if (x < 0 || y < 0 || x >= MAP_CELL_W || y >= MAP_CELL_H) return false;
    MapCell& cell = const_cast<Display&>(map)[y * MAP_CELL_W + x];
    for (GameObject* object = cell.First_Occupant(); object; object = object->Next) {
        const ClassKind kind = object->Kind_Of();
        if (kind == ClassKind::Vehicle || kind == ClassKind::Infantry || kind == ClassKind::Structure ||
            kind == ClassKind::Aircraft) {
            return true;
        }
    }
    return false;
}

int Land_At(const Display& map, int x, int y)
{
    if (x < 0 || y < 0 || x >= MAP_CELL_W || y >= MAP_CELL_H) return -1;
    return const_cast<Display&>(map)[y * MAP_CELL_W + x].Land;
}

// How often a random source draws again before it gives up.
constexpr int ENTRY_DRAWS = 64;

}  // namespace

CellIndex Display::Entry_Point_Cell(int source, House* house)
{
    if (MapCellWidth <= 0 || MapCellHeight <= 0) return 0;
    switch (source) {
    case 0:
    case 1:
    case 2:
    case 3: return Edge_Entry(source);
    case 4: return Shipping_Entry();
    case 5: return Beach_Entry();
    case 6: return Air_Entry();
    case 7: return Visible_Entry(house);
    case 10:
        for (int draw = 0; draw < ENTRY_DRAWS; ++draw) {
            const int x = MapCellX + Random_In_Range(0, MapCellWidth - 2);
            const int y = MapCellY + MapCellHeight;
            if (y < MAP_CELL_H && x >= 0 && x < MAP_CELL_W && !Holds_Techno(*this, x, y)) return XY_Cell(x, y);
        }
        return 0;
    default: return 0;
    }
}

// The first cell just outside the playable area, from a random place along
// the edge on, that is clear to build on with its inner neighbour clear too.
CellIndex Display::Edge_Entry(int source)
{
    static constexpr int8_t OutX[4] = {0, 1, 0, -1};
    static constexpr int8_t OutY[4] = {-1, 0, 1, 0};
    const bool across = source == 0 || source == 2;
    const int length = across ? MapCellWidth : MapCellHeight;
    const int start = Random_In_Range(1, length);
    for (int i = 0; i < length; ++i) {
        const int along = (start + i) % length;
        const int x = across ? MapCellX + along : (source == 1 ? MapCellX + MapCellWidth : MapCellX - 1);
        const int y = across ? (source == 2 ? MapCellY + MapCellHeight : MapCellY - 1) : MapCellY + along;
        const int inner_x = x - OutX[source];
        const int inner_y = y - OutY[source];
        if (!Clear_To_Build(x, y) || !Clear_To_Build(inner_x, inner_y)) continue;
        return XY_Cell(x, y);
    }
    return 0;
}

bool Display::Clear_To_Build(int x, int y)
{
    if (x < 0 || y < 0 || x >= MAP_CELL_W || y >= MAP_CELL_H) return false;
    return (*this)[XY_Cell(x, y)].Is_Clear_To_Build();
}

// Just right of the first row of the area that is water all across.
CellIndex Display::Shipping_Entry()
{
    const int x = MapCellX + MapCellWidth;
    if (x >= MAP_CELL_W) return 0;
    for (int y = MapCellY; y < MapCellY + MapCellHeight && y < MAP_CELL_H; ++y) {
        bool water = true;
        for (int column = MapCellX; column < x && water; ++column) water = Land_At(*this, column, y) == LAND_WATER;
        if (water && !Holds_Techno(*this, x, y)) return XY_Cell(x, y);
    }
    return 0;
}

// The shore above the water below the area: the middle of the longest run
// of landing spots wins over a lone one.
CellIndex Display::Beach_Entry()
{
    constexpr int CANDIDATES = 64;
    CellIndex first[CANDIDATES];
    int count = 0;
    const int bottom = MapCellY + MapCellHeight;
    for (int x = MapCellX; x < MapCellX + MapCellWidth && x < MAP_CELL_W && count < CANDIDATES; ++x) {
        if (Land_At(*this, x, bottom) != LAND_WATER || Land_At(*this, x, bottom - 1) != LAND_WATER) continue;
        int y = bottom;
        while (y > 0 && !Holds_Techno(*this, x, y) && Land_At(*this, x, y) == LAND_WATER) --y;
        const int land = Land_At(*this, x, y);
        if (land != LAND_CLEAR && land != LAND_ROAD && land != LAND_BEACH) continue;
        bool free = true;
        for (int up = 0; up < 3 && free; ++up) {
            if (y - up < 0) break;
            free = !Holds_Techno(*this, x, y - up) && !(*this)[XY_Cell(x, y - up)].Terrain_Here();
        }
        if (free) first[count++] = XY_Cell(x, y);
    }
    if (count == 0) return 0;
    CellIndex second[CANDIDATES];
    int runs = 0;
    for (int i = 1; i + 1 < count; ++i) {
        if (Cell_X(first[i - 1]) == Cell_X(first[i]) - 1 && Cell_X(first[i + 1]) == Cell_X(first[i]) + 1) {
            second[runs++] = first[i];
        }
    }
    const CellIndex* list = runs ? second : first;
    const int size = runs ? runs : count;
    CellIndex cell = list[size > 3 ? size - size / 4 : size - 1];
    if (Theater == THEATER_DESERT && cell + MAP_CELL_W < MAP_CELL_TOTAL) cell = CellIndex(cell + MAP_CELL_W);
    return cell;
}

// The delivery waypoint, or the view's corner; when something stands there,
// a free cell of the area around it.
CellIndex Display::Air_Entry()
{
    CellIndex cell = Waypoints[WAYPOINT_REINFORCEMENTS] >= 1 ? CellIndex(Waypoints[WAYPOINT_REINFORCEMENTS])
                                                               : Coord_Cell(TacticalCoord);
    if (cell >= Count()) return 0;
    if (!Holds_Techno(*this, Cell_X(cell), Cell_Y(cell))) return cell;
    for (int distance = 256; distance <= 1536; distance += 256) {
        const CellIndex near = Coord_Cell(Jitter_Coord(Cell_Coord(cell), distance, true));
        if (In_Map(near) && !Holds_Techno(*this, Cell_X(near), Cell_Y(near))) return near;
    }
    return cell;
}

// A random cell of the player's view; none while the view has no size.
CellIndex Display::Visible_Entry(House* house)
{
    const int width = TacLeptonWidth / 256;
    const int height = TacLeptonHeight / 256;
    if (width <= 0 || height <= 0) return 0;
    const CellIndex corner = Coord_Cell(TacticalCoord);
    for (int draw = 0; draw < ENTRY_DRAWS; ++draw) {
        const int x = Cell_X(corner) + Random_In_Range(0, width - 1);
        const int y = Cell_Y(corner) + Random_In_Range(0, height - 1);
        if (x >= MAP_CELL_W || y >= MAP_CELL_H) continue;
        const CellIndex cell = XY_Cell(x, y);
        if (house && house == PlayerHouse && !In_Map(cell)) continue;
        if (!Holds_Techno(*this, x, y)) return cell;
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

void Display::Set_Tactical_Size(int x, int y, int width, int height)
{
    TacPixelX = x;
    TacPixelY = y;
    TacPixelWidth = width == -1 ? ScreenWidth - x : width;
    TacPixelHeight = height == -1 ? ScreenHeight - y : height;
    TacLeptonWidth = TacPixelWidth * 256 / 24;
    TacLeptonHeight = TacPixelHeight * 256 / 24;
    Mark_Dirty(false);
}

const int16_t* Display::Text_Overlap_Cells(const char*, int, int, int)
{
    static int16_t list[30] = {CELL_LIST_END};
    return list;
}
