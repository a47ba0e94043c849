/*
 * Turns the map into the picture of the tactical view, and loads the theater data and scenario
 * settings it needs. Move_Tactical_View records a wanted position, and Draw_At later scrolls the
 * pixels already drawn, flags the cells that came into view and repaints the flagged ones, so
 * TacticalCoord normally lags behind DesiredTacticalCoord until a draw. Coordinates are in
 * leptons, 256 to a cell, and a cell is 24 pixels wide. Revealing a cell sets flags that decide
 * whether it is drawn, edged with shroud or filled. The last part picks cells where arriving
 * forces can enter.
 */
#include "code/interface/display.h"

#include "code/interface/mouse.h"
#include "code/interface/msglist.h"
#include "code/interface/tactical.h"
#include "code/shell/globals.h"
#include "code/shell/ini.h"
#include "code/shell/pending.h"
#include "code/shell/picture.h"
#include "code/shell/shapes.h"
#include "code/shell/theater.h"
#include "code/world/aircrafttype.h"
#include "code/world/building.h"
#include "code/world/buildingtype.h"
#include "code/world/cell.h"
#include "code/world/celldraw.h"
#include "code/world/coord.h"
#include "code/world/house.h"
#include "code/world/infantry.h"
#include "code/world/infantrytype.h"
#include "code/world/object.h"
#include "code/world/techno.h"
#include "code/world/overlay.h"
#include "code/world/smudge.h"
#include "code/world/template.h"
#include "code/world/terrain.h"
#include "code/world/trigger.h"
#include "code/world/unit.h"
#include "code/world/unittype.h"
#include "code/shell/options.h"
#include "library/gamefile.h"
#include "library/globals.h"
#include "library/misc.h"
#include "library/mix.h"
#include "library/random.h"
#include "library/video/ddraw.h"
#include "library/video/drawbuff.h"
#include "library/video/font.h"
#include "library/video/glyphcache.h"
#include "library/video/mouse.h"
#include "library/video/palette.h"
#include "library/video/shapecache.h"
#include "library/video/shapedraw.h"
#include "library/video/textwindow.h"
#include "platform/video.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// The order has to match the pointer list in Remap_Table, because Load_Theater_Images uses one
// index for both. Each size is also the limit on what is read from the file, so it must not exceed
// the array it fills.
const RemapTableFile RemapTableFiles[REMAP_COUNT] = {
    {"GREEN", 256}, {"YELLOW", 256}, {"RED", 256},    {"MOUSE", 1280}, {"TRANS", 3328},
    {"WHITE", 512}, {"SHADOW", 1280}, {"UNITS", 512}, {"SHADE", 256},  {"LIGHT", 256},
};
uint8_t GreenRemap[256];
uint8_t YellowRemap[256];
uint8_t RedRemap[256];
uint8_t MouseTranslucency[1280];
uint8_t TransTranslucency[3328];
uint8_t WhiteTranslucency[512];
uint8_t ShadowTranslucency[1280];
uint8_t UnitsTranslucency[512];
uint8_t ShadeRemap[256];
uint8_t LightRemap[256];
uint8_t FadingShade[256];
uint8_t FadingZero[256];
uint8_t FadingLight[256];
// Three rows of 256 entries: unchanged colours, then LightRemap, then ShadeRemap. The rows are
// copies, so they have to be refilled whenever those two tables change.
uint8_t AnimFadeTable[3 * 256];
const void* TransIconset = nullptr;
const void* ShadowShapes = nullptr;
// The theater whose images are loaded. Load_Theater_Images reopens the archives only when the
// requested theater differs from this one.
int LastTheater = THEATER_NONE;
int32_t CellsDrawn = 0;

uint8_t* Remap_Table(int table)
{
    static uint8_t* const Tables[REMAP_COUNT] = {GreenRemap,        YellowRemap,        RedRemap,
                                                 MouseTranslucency, TransTranslucency,  WhiteTranslucency,
                                                 ShadowTranslucency, UnitsTranslucency, ShadeRemap,
                                                 LightRemap};
    // The unsigned compare turns a negative index into a huge number, so one test rejects both
    // ends of the range.
    return uint32_t(table) < uint32_t(REMAP_COUNT) ? Tables[table] : nullptr;
}

namespace {

// The archives of the theater whose images are loaded.
MixArchive* TheaterArchive = nullptr;
MixArchive* IconArchive = nullptr;

// Raised while the display applies a move of its own, so that the move
// takes effect at once instead of waiting for the next pass.
int ViewShifting = 0;

constexpr int MARGIN = 48;  // pixels of cells drawn beyond the view's edges
constexpr uint8_t UNEXPLORED_COLOUR = 12;

// A coordinate packs two 16-bit lepton values, x in the low half and y in the high half. In
// 0x05800380, x is 0x380, the middle of column 3, and y is 0x580, the middle of row 5.
int View_X(Coord coord) { return int(uint16_t(coord)); }
int View_Y(Coord coord) { return int(uint16_t(coord >> 16)); }
// Rounds leptons to a whole pixel. Positions and the view's corner are both rounded before they
// are subtracted, so that things standing still on the map keep the same pixel distance from each
// other while the view moves by fractions of a pixel.
int Snap(int leptons) { return Pixel_To_Lepton(Lepton_To_Pixel(leptons)); }

void Fill_Rows_Of_Anim_Fade()
{
    for (int i = 0; i < 256; ++i) AnimFadeTable[i] = uint8_t(i);
    std::memcpy(AnimFadeTable + 256, LightRemap, 256);
    std::memcpy(AnimFadeTable + 512, ShadeRemap, 256);
}

}  // namespace

// LastTheater is reset along with the pointers. If it kept its value, a later load of the same
// theater would take the archives for open and leave both pointers null.
void Close_Theater_Archives()
{
    delete TheaterArchive;
    delete IconArchive;
    TheaterArchive = nullptr;
    IconArchive = nullptr;
    LastTheater = THEATER_NONE;
}

Display::Display()
    : Theater(THEATER_NONE), TacticalCoord(0), TacLeptonWidth(0), TacLeptonHeight(0), CursorCell(0), CursorOffset(0),
      Footprint(nullptr), Waypoints{}, ViewBookmarks{}, PendingObject(nullptr), PendingType(nullptr), PendingHouse(OWNER_NONE),
      PlacementList{}, PlacementAllowed(false), TacPixelX(0), TacPixelY(0), DesiredTacticalCoord(0),
      DisplayFlags(DISPLAY_REDRAW), BandX1(0), BandY1(0), BandX2(0), BandY2(0)
{
    // Cell 0 is a valid index, so an unset waypoint is -1 and the zeroes of the initialiser won't
    // do.
    for (int16_t& waypoint : Waypoints) waypoint = -1;
    PlacementList[0] = CELL_LIST_END;
}

void Display::Load_Once()
{
    // Below the tab row; the tab layer sets its height before it calls down.
    Set_Tactical_Size(0, MapScreen.TabHeight, -1, -1);
    Map::Load_Once();
    CellRedraw.Resize(MAP_CELL_TOTAL);
    for (Layer& layer : Layers) layer.Clear();
    TransIconset = MixArchive::Fetch_Member("TRANS.ICN");
    ShadowShapes = Fetch_Shape("SHADOW.SHP");
    Set_Tactical_Size(0, MapScreen.TabHeight, -1, -1);
    Fill_Rows_Of_Anim_Fade();
}

// Forgets what belongs to one scenario: objects in the layers, waypoints, bookmarks and any
// pending placement. The layers are only emptied here; the objects themselves are not deleted.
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
    Footprint = nullptr;
    CursorOffset = 0;
    // Keeps just the redraw and unexplored bits; the others, the selection band's among them, are
    // dropped.
    DisplayFlags &= DISPLAY_REDRAW | DISPLAY_UNEXPLORED;
}

// Swaps the archives when the theater changes, then reads the palette and the remap tables and
// computes the fade tables from them. The palette and tables are read again even for the theater
// already loaded. LastTheater is left alone here, as Read_Theater updates it when the type classes
// are done too.
void Display::Load_Theater_Images(int theater)
{
    Map::Load_Theater_Images(theater);
    Theater = theater;
    // A name the lookup doesn't know has no archives, palette or tables.
    if (theater < 0 || theater >= THEATER_COUNT) return;
    if (theater != LastTheater) {
        delete TheaterArchive;
        delete IconArchive;
        char file[16];
        std::snprintf(file, sizeof file, "%s.MIX", Theater_Root(theater));
        TheaterArchive = new MixArchive(file);
        TheaterArchive->Cache();
        std::snprintf(file, sizeof file, "%.4sICNF.MIX", Theater_Root(theater));
        IconArchive = new MixArchive(file);
        IconArchive->Cache();
    }
    char name[16];
    std::snprintf(name, sizeof name, "%s.PAL", Theater_Root(theater));
    void* palette = nullptr;
    int32_t size = 0;
    // A palette is 256 colours of three bytes, 768 in all. A missing or shorter member leaves the
    // former palette in place.
    if (MixArchive::Member_Offset(name, &palette, nullptr, nullptr, &size) && palette && size >= 768) {
        std::memcpy(GamePalette, palette, 768);
        std::memcpy(UnadjustedPalette, GamePalette, 768);
    }
    for (int table = 0; table < REMAP_COUNT; ++table) {
        // A file longer than its table fills only the table.
        GameFile file(Remap_File_Name(RemapTableFiles[table].Name, theater));
        // When a table's file can't be opened, the table keeps its former contents.
        if (!file.Open()) continue;
        file.Read(Remap_Table(table), RemapTableFiles[table].Size);
        file.Close();
    }
    // Has to follow the reads above, which would overwrite the entry.
    if (theater == THEATER_DESERT) GreenRemap[196] = 160;
    Make_Fade_Remap_Table(GamePalette, FadingShade, UNEXPLORED_COLOUR, 100);
    std::memset(FadingZero, 0, sizeof FadingZero);
    Make_Shade_Table(GamePalette, FadingLight, 15, 25);
    // The light and shade tables have just been read again, so the rows copied from them are
    // renewed.
    Fill_Rows_Of_Anim_Fade();
    ShapeTranslucencyTable = TransTranslucency;
    Options.Fixup_Palette();
}

// The theater images of the screen and of every type class: through Init
// for a scenario, directly for a saved game, whose map state is its own.
void Display::Read_Theater(int theater, bool init)
{
    const bool known = theater >= 0 && theater < THEATER_COUNT;
    // Done before the load below, which deletes the archives of the old theater. An unknown
    // theater leaves the shapes and LastTheater as they are.
    if (known && theater != LastTheater) Clear_Theater_Shapes();
    if (init) {
        Init(theater);
    } else {
        Load_Theater_Images(theater);
    }
    if (!known) return;
    TerrainType::Load_Theater_Images(theater);
    TemplateType::Load_Theater_Images(theater);
    OverlayType::Load_Theater_Images(theater);
    UnitType::Load_Theater_Images(theater);
    InfantryType::Load_Theater_Images(theater);
    BuildingType::Load_Theater_Images(theater);
    AircraftType::Load_Theater_Images(theater);
    SmudgeType::Load_Theater_Images(theater);
    // Set last, because Load_Theater_Images compares against the old value to see whether the
    // archives must be swapped.
    LastTheater = theater;
}

// The area has to be read before the waypoints: a missing home waypoint falls back to the area's
// corner, and the opening view is clamped to the area.
void Display::Load_Section(const char* text)
{
    if (!text) return;
    Read_Map_Area(text);
    Read_Map_Theater(text);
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

void Display::Read_Map_Theater(const char* text)
{
    if (!text) return;
    char name[13];
    Get_Ini_String("MAP", "Theater", "DESERT", name, int32_t(sizeof name), text);
    Read_Theater(Theater_By_Name(name), true);
}

void Display::Read_Waypoints(const char* text)
{
    if (!text) return;
    for (int i = 0; i < WAYPOINT_COUNT; ++i) {
        char key[8];
        std::snprintf(key, sizeof key, "%d", i);
        const int32_t cell = Get_Ini_Int("Waypoints", key, -1, text);
        // A missing entry, or a cell outside the map, becomes -1, so the other methods can index
        // the map with a waypoint after testing only its sign.
        Waypoints[i] = int16_t(cell >= 0 && cell < Count() ? cell : -1);
        if (Waypoints[i] >= 0) (*this)[Waypoints[i]].Flags |= CELL_WAYPOINT;
    }
    if (Waypoints[WAYPOINT_HOME] < 0) Waypoints[WAYPOINT_HOME] = int16_t(XY_Cell(MapCellX, MapCellY));
    // The view opens on the home cell; deliveries by air come in there when
    // the scenario names no drop zone.
    const CellIndex home = CellIndex(Waypoints[WAYPOINT_HOME]);
    Move_View_Now(XY_Coord(Cell_X(home) * 256, Cell_Y(home) * 256));
    for (int16_t& bookmark : ViewBookmarks) bookmark = Waypoints[WAYPOINT_HOME];
}

// Get_Ini_String with a null key fills the buffer with the section's keys, each ended by a zero
// and the list by an empty one. Each key is a cell number and its value is the name of a trigger.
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
        // A key that isn't a number converts to 0 and is dropped here, as is cell 0 itself. A cell
        // that already has a trigger keeps it, so the first of two entries wins and AttachCount
        // goes up once per cell attached.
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
    // A null object or a layer outside the range is ignored; the unsigned cast catches negative
    // layers as well.
    if (!object || uint32_t(layer) >= uint32_t(DISPLAY_LAYER_COUNT)) return;
    Layers[layer].Add_Object(object, layer == LAYER_GROUND);
}

void Display::Remove(GameObject* object, int layer)
{
    if (!object || uint32_t(layer) >= uint32_t(DISPLAY_LAYER_COUNT)) return;
    Layers[layer].Remove_Object(object);
}

int Display::View_Pixel_Width() const { return Lepton_To_Pixel(TacLeptonWidth); }
int Display::View_Pixel_Height() const { return Lepton_To_Pixel(TacLeptonHeight); }

// On screen up to two cells beyond the view on every side, so that what
// stands partly outside it is still drawn.
bool Display::Coord_To_Screen(Coord coord, int& x, int& y) const
{
    x = 0;
    y = 0;
    if (coord == 0 || Coord_Off_Map(coord)) return false;
    // The 512 added is two cells, so a point up to two cells left of or above the view still gives
    // a value of zero or more. One unsigned compare then tests both sides, and MARGIN takes the
    // two cells off again. With the view at x 1024 and a point at 768, dx is 256, or 24 pixels,
    // and x comes out as -24. The result counts from the view's corner, not from the screen's.
    const int dx = Snap(View_X(coord)) - Snap(View_X(TacticalCoord)) + 512;
    const int dy = Snap(View_Y(coord)) - Snap(View_Y(TacticalCoord)) + 512;
    if (uint32_t(dx) > uint32_t(TacLeptonWidth + 1024) || uint32_t(dy) > uint32_t(TacLeptonHeight + 1024)) return false;
    x = Lepton_To_Pixel(dx) - MARGIN;
    y = Lepton_To_Pixel(dy) - MARGIN;
    return true;
}

// The inverse for points strictly inside the view, but it takes screen pixels and so removes the
// view's screen offset first. Returns 0, the coordinate that stands for none, when the point is
// outside the view or off the map.
Coord Display::Screen_To_Coord(int x, int y) const
{
    const int lx = Pixel_To_Lepton(x - TacPixelX);
    const int ly = Pixel_To_Lepton(y - TacPixelY);
    if (uint32_t(lx) >= uint32_t(TacLeptonWidth) || uint32_t(ly) >= uint32_t(TacLeptonHeight)) return 0;
    const Coord coord = XY_Coord(Snap(View_X(TacticalCoord)) + lx, Snap(View_Y(TacticalCoord)) + ly);
    return Coord_Off_Map(coord) ? 0 : coord;
}

// Works like Screen_To_Coord but answers -1 for a miss, because 0 is a real cell.
CellIndex Display::Cell_Under_Cursor(int x, int y)
{
    const int lx = Pixel_To_Lepton(x - TacPixelX);
    const int ly = Pixel_To_Lepton(y - TacPixelY);
    if (uint32_t(lx) >= uint32_t(TacLeptonWidth) || uint32_t(ly) >= uint32_t(TacLeptonHeight)) return -1;
    const Coord coord = XY_Coord(Snap(View_X(TacticalCoord)) + lx, Snap(View_Y(TacticalCoord)) + ly);
    return Coord_Off_Map(coord) ? -1 : Coord_Cell(coord);
}

// Returns false, with both ends untouched, when either end is 0 or both ends lie beyond the same
// edge. Otherwise each end is clamped separately in x and y, so an end outside moves to the
// nearest point of the view's border and not along the line.
bool Display::Clip_Line_To_View(Coord& from, Coord& to) const
{
    if (from == 0 || to == 0) return false;
    const int left = View_X(TacticalCoord), top = View_Y(TacticalCoord);
    const int right = left + TacLeptonWidth, bottom = top + TacLeptonHeight;
    const int x1 = View_X(from), y1 = View_Y(from), x2 = View_X(to), y2 = View_Y(to);
    if ((x1 < left && x2 < left) || (x1 > right && x2 > right) || (y1 < top && y2 < top) ||
        (y1 > bottom && y2 > bottom)) {
        return false;
    }
    auto clamp = [](int value, int low, int high) { return value < low ? low : value > high ? high : value; };
    from = XY_Coord(clamp(x1, left, right), clamp(y1, top, bottom));
    to = XY_Coord(clamp(x2, left, right), clamp(y2, top, bottom));
    return true;
}

// The mean cell of the player's forces, a building weighing as much as
// sixteen soldiers.
void Display::Centre_View()
{
    int32_t x = 0, y = 0, count = 0;
    auto add = [&](const GameObject* object, int weight) {
        // The player's house is looked up for each object, so without one nothing is counted and
        // the view ends up at the area's top-left corner.
        if (!object || object->In_Limbo() || !PlayerHouse || object->Owner() != PlayerHouse->Class_Id()) return;
        const CellIndex cell = Coord_Cell(object->Coord);
        // The weight multiplies the position as well as the count. Sixteen soldiers in column 10
        // and one building in column 20 give (160 + 320) / 32, which is column 15.
        x += Cell_X(cell) * weight;
        y += Cell_Y(cell) * weight;
        count += weight;
    };
    for (int32_t i = 0; i < Infantry.Count(); ++i) add(Infantry[i], 1);
    for (int32_t i = 0; i < Units.Count(); ++i) add(Units[i], 1);
    for (int32_t i = 0; i < Buildings.Count(); ++i) add(Buildings[i], 16);
    if (count) {
        x /= count;
        y /= count;
    }
    const int width = TacLeptonWidth / 256, height = TacLeptonHeight / 256;
    int column = x - width / 2;
    int row = y - height / 2;
    // The far limit is applied before the near one, so when the view is wider than the area the
    // near limit wins and the view starts at the area's first column. The rows below work the same
    // way.
    if (column > MapCellX + MapCellWidth - width) column = MapCellX + MapCellWidth - width;
    if (column < MapCellX) column = MapCellX;
    if (row > MapCellY + MapCellHeight - height) row = MapCellY + MapCellHeight - height;
    if (row < MapCellY) row = MapCellY;
    Move_View_Now(XY_Coord(column * 256 + 0x80, row * 256 + 0x80));
    for (int16_t& bookmark : ViewBookmarks) bookmark = int16_t(XY_Cell(column, row));
}

// Maps a cell for the player and updates the eight around it. A mapped cell is drawn clear, one
// that is only visible is drawn with a shroud edge over it, and one with neither flag is filled
// with the unexplored colour. Returns false for another house, a cell outside the map or one
// already mapped.
bool Display::Reveal_Cell(int cell, House* house)
{
    if (!house || house != PlayerHouse || cell < 0 || cell >= Count()) return false;
    MapCell& here = (*this)[cell];
    if (here.Flags & CELL_MAPPED) return false;
    // Set before the neighbours are looked at. Shroud_Shape must count this cell as mapped, and
    // the recursion below ends because a mapped cell returns at once.
    here.Flags |= CELL_MAPPED | CELL_VISIBLE;
    here.Redraw_Objects(false);
    // A row is 64 cells, so these run clockwise from the cell above: -64 is up, 1 is right, 64 is
    // down and -65 is up and to the left.
    static constexpr int16_t Around[8] = {-64, -63, 1, 65, 64, 63, -1, -65};
    for (int16_t offset : Around) {
        const int next = cell + offset;
        if (next < 0 || next >= MAP_CELL_TOTAL || next >= Count()) continue;
        MapCell& neighbour = (*this)[next];
        if (neighbour.Flags & CELL_MAPPED) continue;
        const int shape = Shroud_Shape(next);
        // The neighbour isn't mapped, so -1 means that no edge frame fits its surroundings, as
        // when the cells to its left and right are both mapped. It is then revealed outright,
        // which may spread further. The answer -2 is left for the first and last rows of the grid,
        // which stay as they were.
        if (shape == -1) {
            Reveal_Cell(next, house);
        } else if (shape != -2) {
            neighbour.Flags |= CELL_VISIBLE;
            neighbour.Redraw_Objects(false);
        }
    }
    // Whoever already stands in the cell is seen now, not only when it next moves.
    if (GameObject* techno = here.Techno_Here(PIXELS_PER_CELL / 2, PIXELS_PER_CELL / 2)) techno->On_Reveal(house);
    return true;
}

// Gives the shroud frame for a cell from its mapped neighbours: 0 to 11 for an edge, -1 when the
// cell is mapped or no frame fits, and -2 when no neighbour is mapped or the cell is in the grid's
// first or last row.
int Display::Shroud_Shape(int cell)
{
    static constexpr int8_t Sides[16] = {-2, 0, 1, 2, 3, -1, 4, -1, 5, 6, -1, -1, 7, -1, -1, -1};
    static constexpr int8_t Corners[16] = {-2, 8, 9, -1, 10, -1, -1, -1, 11, -1, -1, -1, -1, -1, -1, -1};
    if (cell < MAP_CELL_W || cell >= MAP_CELL_TOTAL - MAP_CELL_W || cell >= Count()) return -2;
    // The corner neighbours of a row's last cell reach past the grid's end.
    auto mapped = [this](int at) { return at >= 0 && at < Count() && ((*this)[at].Flags & CELL_MAPPED) != 0; };
    if (mapped(cell)) return -1;
    // One bit per mapped side: 1 above, 2 right, 4 below, 8 left. Above and right make 3, which is
    // frame 2; left and right make 10, which has no frame and gives -1.
    const int sides = (mapped(cell - 1) ? 8 : 0) | (mapped(cell + 64) ? 4 : 0) | (mapped(cell + 1) ? 2 : 0) |
                      (mapped(cell - 64) ? 1 : 0);
    // The corners count only when no side is mapped. A single mapped corner has a frame of its
    // own, 8 to 11, and two or more give -1.
    if (Sides[sides] != -2) return Sides[sides];
    const int corners = (mapped(cell - 65) ? 8 : 0) | (mapped(cell + 63) ? 4 : 0) | (mapped(cell + 65) ? 2 : 0) |
                        (mapped(cell - 63) ? 1 : 0);
    return Corners[corners];
}

// The list holds offsets from the given cell and ends with CELL_LIST_END. A leading
// CELL_LIST_SIDES is a mark and not an offset, so it is stepped over.
void Display::Redraw_Cells(int cell, const int16_t* list)
{
    if (!list) return;
    if (*list == CELL_LIST_SIDES) ++list;
    for (; *list != CELL_LIST_END; ++list) {
        const int at = cell + *list;
        if (In_Map(at)) (*this)[at].Redraw_Objects(false);
    }
}

// Lists the cells a text covers, as offsets from the cell at the view's corner, in the form
// Redraw_Cells takes. The list is static, so the next call overwrites it. A text that reaches the
// view's right edge gets CELL_LIST_SIDES in front.
const int16_t* Display::Text_Overlap_Cells(const char* text, int x, int y, int lines)
{
    constexpr int ROOM = 30;
    static int16_t list[ROOM];
    int count = 0;
    const int right = TacPixelX + View_Pixel_Width();
    const int bottom = TacPixelY + View_Pixel_Height();
    int width = (text ? Text_Width(text) : 0) + 24;
    if (x + width >= right) {
        list[count++] = CELL_LIST_SIDES;
        width = right - x;
    }
    // Rounded up to whole cells: 16 pixels of text become 24, and 30 become 48.
    int height = (lines * FontHeight + 23) / 24 * 24;
    // The pixel row above the text is tried first, so that a cell it just touches is included. At
    // the very top of the view that row is outside, and the text's own first row is used.
    CellIndex first = Cell_Under_Cursor(x, y - 1);
    if (first < 0) first = Cell_Under_Cursor(x, y);
    int end_x = x + width - 1, end_y = y + height - 1;
    if (end_x >= right) end_x = right - 1;
    if (end_y >= bottom) end_y = bottom - 1;
    const CellIndex last = Cell_Under_Cursor(end_x, end_y);
    if (first >= 0 && last >= 0 && width > 0 && height > 0) {
        const int origin = Coord_Cell(TacticalCoord);
        const int cells = (Cell_X(last) - Cell_X(first) + 1) * (Cell_Y(last) - Cell_Y(first) + 1);
        // Strictly less than ROOM, which keeps the last slot for CELL_LIST_END: with the side mark
        // in place at most 28 cells fit.
        if (cells > 0 && count + cells < ROOM) {
            for (int row = Cell_Y(first); row <= Cell_Y(last); ++row) {
                for (int column = Cell_X(first); column <= Cell_X(last); ++column) {
                    list[count++] = int16_t(XY_Cell(column, row) - origin);
                }
            }
        } else if (cells > 0) {
            // Too many to list: the whole view is drawn again instead.
            DisplayFlags |= DISPLAY_REDRAW;
            Mark_Dirty(true);
        }
    }
    list[count] = CELL_LIST_END;
    return list;
}

// Places the view on the screen, where a width or height of -1 means as far as the screen's edge.
// The position is clamped again, since a larger view may now reach past the area, and the window
// and the TacticalMap gadget are given the same rectangle.
void Display::Set_Tactical_Size(int x, int y, int width, int height)
{
    if (width == -1) width = GAME_VIEW_WIDTH - x;
    if (height == -1) height = GAME_VIEW_HEIGHT - y;
    TacLeptonWidth = Pixel_To_Lepton(width);
    TacLeptonHeight = Pixel_To_Lepton(height);
    int32_t vx = View_X(TacticalCoord) - MapCellX * 256;
    int32_t vy = View_Y(TacticalCoord) - MapCellY * 256;
    Keep_Rect_Inside(vx, vy, TacLeptonWidth, TacLeptonHeight, MapCellWidth * 256, MapCellHeight * 256);
    if (vx < 0) vx = 0;
    if (vy < 0) vy = 0;
    Move_Tactical_View(XY_Coord(vx + MapCellX * 256, vy + MapCellY * 256));
    TacPixelX = x;
    TacPixelY = y;
    Set_Window_Rect(TACTICAL_WINDOW, x, y, width, height);
    if (WindowNumber == TACTICAL_WINDOW) Select_Window(TACTICAL_WINDOW);
    DisplayFlags |= DISPLAY_REDRAW;
    Mark_Dirty(false);
    TacticalMap.X = x;
    TacticalMap.Y = y;
    TacticalMap.Width = View_Pixel_Width();
    TacticalMap.Height = View_Pixel_Height();
}

// Clamps the wanted corner to the area and records it in DesiredTacticalCoord. TacticalCoord stays
// put unless ViewShifting is raised, because Draw_At needs the difference between the two to know
// how far to scroll.
void Display::Move_Tactical_View(Coord coord)
{
    int32_t x = View_X(coord) - MapCellX * 256;
    int32_t y = View_Y(coord) - MapCellY * 256;
    Keep_Rect_Inside(x, y, TacLeptonWidth, TacLeptonHeight, MapCellWidth * 256, MapCellHeight * 256);
    // A view larger than the area stands at its top-left corner.
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    DesiredTacticalCoord = XY_Coord(x + MapCellX * 256, y + MapCellY * 256);
    if (ViewShifting) TacticalCoord = DesiredTacticalCoord;
    DisplayFlags |= DISPLAY_REDRAW;
    Mark_Dirty(false);
}

void Display::Move_View_Now(Coord coord)
{
    // Counted rather than set, so that a nested call doesn't end the outer one's effect early.
    ++ViewShifting;
    Move_Tactical_View(coord);
    --ViewShifting;
}

// Moves the view by distance toward a facing, or with really false just tells whether it could
// move. When an edge cuts the move short, distance is changed to the length actually covered, in
// the trial case too.
bool Display::Shift_View(int facing, int& distance, bool really)
{
    if (distance == 0) return false;
    // Rounds the facing, 256 to the circle, to the nearest of eight directions counted clockwise
    // from up: 40 gives 1, and 250 wraps round to 0.
    int dir = ((facing + 16) / 32) & 7;
    const int vx = View_X(TacticalCoord), vy = View_Y(TacticalCoord);
    // At an edge, a diagonal that points into it becomes the straight direction along it, so the
    // view slides on. At the left edge, up-left (7) turns into up (0) and down-left (5) into down
    // (4).
    if (vx == MapCellX * 256) {
        if (dir == 7) dir = 0;
        if (dir == 5) dir = 4;
    }
    if (vy == MapCellY * 256) {
        if (dir == 1) dir = 2;
        if (dir == 7) dir = 6;
    }
    if (vx + TacLeptonWidth == (MapCellX + MapCellWidth) * 256) {
        if (dir == 3) dir = 4;
        if (dir == 1) dir = 0;
    }
    if (vy + TacLeptonHeight == (MapCellY + MapCellHeight) * 256) {
        if (dir == 5) dir = 6;
        if (dir == 3) dir = 2;
    }
    int16_t x = int16_t(vx - MapCellX * 256);
    int16_t y = int16_t(vy - MapCellY * 256);
    Advance_Point(x, y, Facing(dir * 32), distance);
    int32_t nx = x, ny = y;
    bool clamped =
        Keep_Rect_Inside(nx, ny, TacLeptonWidth, TacLeptonHeight, MapCellWidth * 256, MapCellHeight * 256) != 0;
    if (nx == 0 || ny == 0) clamped = true;
    if (nx < 0) nx = 0;
    if (ny < 0) ny = 0;
    nx += MapCellX * 256;
    ny += MapCellY * 256;
    if (clamped) {
        int ax = std::abs(nx - vx), ay = std::abs(ny - vy);
        // An estimate of the length without a square root: the longer side plus half the shorter.
        // A move of 100 by 40 counts as 120.
        distance = ax > ay ? ax + ay / 2 : ay + ax / 2;
    }
    if (distance == 0 || (nx == vx && ny == vy)) return false;
    if (really) {
        Move_Tactical_View(XY_Coord(nx, ny));
        DisplayFlags |= DISPLAY_REDRAW;
    }
    return true;
}

// The kept pixels of the tactical area go to their place in the new view:
// on the hidden page itself, or from the visible page where a video
// surface can't blit over itself.
void Display::Scroll_Kept_Area(int dx, int dy, int width, int height)
{
    ViewPort* page = LogicPage;
    if (!page || !page->Owner) return;
    // A positive dx moves the picture right, so the copy reads from the view's left edge and
    // writes dx pixels in; a negative one does the reverse. The same goes for dy.
    const int from_x = TacPixelX + (dx < 0 ? -dx : 0), from_y = TacPixelY + (dy < 0 ? -dy : 0);
    const int to_x = TacPixelX + (dx > 0 ? dx : 0), to_y = TacPixelY + (dy > 0 ? dy : 0);
    CachedIconsDrawn = 0;
    UncachedIconsDrawn = 0;
    const bool surface = page->Owner->Surface != nullptr;
    if (surface && !OverlappedBlitsAllowed && VisiblePageView.Owner) {
        ViewPort& visible = VisiblePageView;
        // The cursor is part of the visible page's pixels, so it is hidden while they are copied,
        // or it would be scrolled into the new view.
        Hide_Cursor_In_Rect(visible.XPos + from_x, visible.YPos + from_y, visible.XPos + from_x + width,
                            visible.YPos + from_y + height);
        if (visible.Owner->Surface) {
            // A hardware blit works on whole surfaces, so the page's own position is added to each
            // point. The plain blit further down takes points within the page.
            visible.Hardware_Blit(*page, visible.XPos + from_x, visible.YPos + from_y, page->XPos + to_x,
                                  page->YPos + to_y, width, height, 0);
        } else if (visible.Lock()) {
            if (page->Lock()) {
                visible.Blit(*page, from_x, from_y, to_x, to_y, width, height, 0);
                page->Unlock();
            }
            visible.Unlock();
        }
        Show_Cursor_After_Rect();
        return;
    }
    if (surface) {
        page->Hardware_Blit(*page, page->XPos + from_x, page->YPos + from_y, page->XPos + to_x, page->YPos + to_y, width,
                            height, 0);
    } else if (page->Lock()) {
        page->Blit(*page, from_x, from_y, to_x, to_y, width, height, 0);
        page->Unlock();
    }
}

// After a scroll by (dx, dy) pixels the cells the copy could not fill.
void Display::Flag_Exposed_Cells(int dx, int dy, int width, int height)
{
    const int vx = View_X(TacticalCoord), vy = View_Y(TacticalCoord);
    const int off_x = Lepton_To_Pixel(vx & 0xFF), off_y = Lepton_To_Pixel(vy & 0xFF);
    const int view_w = View_Pixel_Width(), view_h = View_Pixel_Height();
    const int ax = std::abs(dx), ay = std::abs(dy);
    // A shift of more than 36 pixels is tested against the kept rectangle itself. Smaller ones
    // flag fixed strips along the edges the picture moved away from.
    const bool whole = ax > 36 || ay > 36;
    const int kept_x = dx > 0 ? dx : 0, kept_y = dy > 0 ? dy : 0;
    for (int row = 0, y = -off_y; y < view_h + MARGIN; ++row, y += 24) {
        for (int column = 0, x = -off_x; x < view_w + MARGIN; ++column, x += 24) {
            bool exposed;
            if (whole) {
                // A cell is kept only if it lies well inside the copied pixels, with a two-cell
                // allowance at the right and bottom that covers its own size as well.
                exposed = !(x > kept_x && x < kept_x + width - MARGIN && y > kept_y && y < kept_y + height - MARGIN);
            } else {
                // With dy at 10, cells starting above pixel 24 are redrawn; from 16 on the strip
                // is 48. The strips at the bottom and right are a cell wider, because a cell is
                // placed by its top-left corner.
                exposed = (dy > 0 && y < (ay >= 16 ? 48 : 24)) || (dy < 0 && y >= view_h - (ay >= 16 ? 72 : 48)) ||
                          (dx > 0 && x < (ax >= 16 ? 48 : 24)) || (dx < 0 && x >= view_w - (ax >= 16 ? 72 : 48));
            }
            if (!exposed) continue;
            const int cx = (vx >> 8) + column, cy = (vy >> 8) + row;
            if (cx >= MAP_CELL_W || cy >= MAP_CELL_H) continue;
            (*this)[XY_Cell(cx, cy)].Redraw_Objects(false);
        }
    }
}

// The rows under the on-screen messages.
void Display::Flag_Message_Rows()
{
    const int messages = OnScreenMessages.Num_Messages();
    if (messages <= 0) return;
    // One message takes two rows, two or three take three, four take four, and five or more take
    // five.
    const int rows = 2 + (messages >= 2) + (messages >= 4) + (messages >= 5);
    const CellIndex corner = Coord_Cell(TacticalCoord);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column <= TacLeptonWidth / 256 + 1; ++column) {
            const int cx = Cell_X(corner) + column, cy = Cell_Y(corner) + row;
            if (cx < MAP_CELL_W && cy < MAP_CELL_H) (*this)[XY_Cell(cx, cy)].Redraw_Objects(false);
        }
    }
}

// Works in a fixed order: scroll or jump to the wanted position, draw the flagged cells, paint the
// objects layer by layer, lay the shroud over them, and draw the selection band on top. With
// complete set nothing is copied and the whole view is redrawn.
void Display::Draw_At(bool complete)
{
    Map::Draw_At(complete);
    if (!(DisplayFlags & DISPLAY_REDRAW) && !complete) return;
    DisplayFlags &= uint8_t(~DISPLAY_REDRAW);
    CellsDrawn = 0;
    ViewPort* page = LogicPage;
    if (!page || !page->Owner || TacLeptonWidth <= 0 || TacLeptonHeight <= 0) return;
    const int view_w = View_Pixel_Width(), view_h = View_Pixel_Height();

    // Comes before the view moves, so that the cells flagged are those the text covers now. They
    // are then repainted wherever the scroll has carried them.
    Flag_Message_Rows();

    // Old position minus new, in whole pixels, so a view moving right gives a negative dx. When
    // both come to zero the move is smaller than a pixel, and the new position is taken without
    // any copying.
    const int dx = Lepton_To_Pixel(View_X(TacticalCoord)) - Lepton_To_Pixel(View_X(DesiredTacticalCoord));
    const int dy = Lepton_To_Pixel(View_Y(TacticalCoord)) - Lepton_To_Pixel(View_Y(DesiredTacticalCoord));
    if (dx == 0 && dy == 0) {
        if (DesiredTacticalCoord != TacticalCoord) Move_View_Now(DesiredTacticalCoord);
    } else {
        const int width = view_w - std::abs(dx), height = view_h - std::abs(dy);
        // The shift is at least as large as the view, so no old pixel remains and everything is
        // drawn anew.
        if (width < 1 || height < 1) complete = true;
        if (!complete) {
            Set_Placement_Cell(-1);
            Scroll_Kept_Area(dx, dy, width, height);
            Move_View_Now(DesiredTacticalCoord);
            // Reads the new TacticalCoord, so it has to follow Move_View_Now.
            Flag_Exposed_Cells(dx, dy, width, height);
        } else {
            Move_View_Now(DesiredTacticalCoord);
        }
    }
    if (complete) CellRedraw.Set_All();

    // The cells.
    DisplayFlags &= uint8_t(~DISPLAY_UNEXPLORED);
    const int vx = View_X(TacticalCoord), vy = View_Y(TacticalCoord);
    // Calls visit for the flagged cells in view, left to right and top to bottom. It starts at the
    // cell cut by the view's corner: with vx at 0x180, lx begins at -0x80, which gives column 1.
    auto each_view_cell = [&](auto&& visit) {
        for (int ly = -(vy & 0xFF); ly < TacLeptonHeight; ly += 256) {
            for (int lx = -(vx & 0xFF); lx < TacLeptonWidth; lx += 256) {
                const int cx = (vx + lx) >> 8, cy = (vy + ly) >> 8;
                if (cx >= MAP_CELL_W || cy >= MAP_CELL_H) continue;
                const int cell = XY_Cell(cx, cy);
                if (cell >= Count() || !In_View(cell) || !CellRedraw[cell]) continue;
                int x, y;
                if (!Coord_To_Screen(XY_Coord(cx * 256, cy * 256), x, y)) continue;
                visit(cell, x, y);
            }
        }
    };
    each_view_cell([&](int cell, int x, int y) {
        MapCell& here = (*this)[cell];
        if ((here.Flags & CELL_VISIBLE) || MapRevealed) {
            here.Draw_At(x, y, 0);
            ++CellsDrawn;
        }
        if (!(here.Flags & CELL_MAPPED) && !MapRevealed) DisplayFlags |= DISPLAY_UNEXPLORED;
    });

    // What stands on them, then the shroud's edges.
    if (page->Lock()) {
        for (Layer& layer : Layers) {
            for (int32_t i = 0; i < layer.Count(); ++i) {
                if (layer[i]) layer[i]->Paint(complete);
            }
        }
        if ((DisplayFlags & DISPLAY_UNEXPLORED) && ShadowShapes) {
            each_view_cell([&](int cell, int x, int y) {
                const MapCell& here = (*this)[cell];
                // Only cells that are visible but not mapped carry an edge. A frame of -1 or -2
                // draws nothing.
                if (!(here.Flags & CELL_VISIBLE) || (here.Flags & CELL_MAPPED)) return;
                const int frame = Shroud_Shape(cell);
                if (frame >= 0) {
                    Draw_Shape(ShadowShapes, frame, x, y, TACTICAL_WINDOW, SHAPE_TRANSLUCENT, nullptr,
                               ShadowTranslucency);
                }
            });
        }
        page->Unlock();
    }

    // The unexplored cells, a row's neighbours filled as one.
    if (DisplayFlags & DISPLAY_UNEXPLORED) {
        // The page is already unlocked at this point, as Fill_Unexplored_Run takes its own lock or
        // fills through the video surface.
        int run_x = 0, run_y = 0, run_end = 0;
        bool open = false;
        auto flush = [&]() {
            if (open) Fill_Unexplored_Run(run_x, run_y, run_end);
            open = false;
        };
        each_view_cell([&](int cell, int x, int y) {
            const MapCell& here = (*this)[cell];
            if (here.Flags & (CELL_VISIBLE | CELL_MAPPED)) return;
            // Extends the run when the cell starts where it ended on the same row: cells at 0, 24
            // and 48 become one fill from 0 to 72. A gap or a new row flushes the run, and the
            // call after the loop flushes the last.
            if (open && y == run_y && x == run_end) {
                run_end = x + 24;
                return;
            }
            flush();
            run_x = x;
            run_y = y;
            run_end = x + 24;
            open = true;
        });
        flush();
    }

    if (DisplayFlags & DISPLAY_BAND) {
        page->Draw_Rect(int16_t(TacPixelX + BandX1), int16_t(TacPixelY + BandY1), int16_t(TacPixelX + BandX2),
                        int16_t(TacPixelY + BandY2), 15);
    }
    // Has to wait until the end, since each pass above selects its cells by these flags.
    CellRedraw.Reset_All();
}

// Cells from x to end on the row at y, clipped to the view.
void Display::Fill_Unexplored_Run(int x, int y, int end)
{
    ViewPort* page = LogicPage;
    // x, y and end count from the view's corner, so the clipping comes first and the screen offset
    // is added afterwards.
    int left = x < 0 ? 0 : x, top = y < 0 ? 0 : y;
    int right = end > View_Pixel_Width() ? View_Pixel_Width() : end;
    int bottom = y + 24 > View_Pixel_Height() ? View_Pixel_Height() : y + 24;
    if (!page || right <= left || bottom <= top) return;
    left += TacPixelX;
    right += TacPixelX;
    top += TacPixelY;
    bottom += TacPixelY;
    DrawBuffer* owner = page->Owner;
    // The surface fill is used only from 1024 pixels up: a lone cell has 576 and is filled in
    // memory, while two side by side have 1152. If the surface isn't ready or the fill fails, the
    // code goes on to the plain fill.
    if (HardwareFillsOn && page->IsDirectDraw && owner && owner->Surface &&
        int64_t(right - left) * (bottom - top) >= 1024 &&
        platform::Video_Blit_Status(owner->Surface) == platform::VIDEO_OK) {
        const platform::VideoRect area{page->XPos + left, page->YPos + top, page->XPos + right, page->YPos + bottom};
        if (platform::Video_Fill(owner->Surface, area, UNEXPLORED_COLOUR) == platform::VIDEO_OK) return;
    }
    if (!page->Lock()) return;
    // Fill_Rect includes its last column and row, hence the -1, whereas the area for the surface
    // fill ends just before right and bottom.
    page->Fill_Rect(int16_t(left), int16_t(top), int16_t(right - 1), int16_t(bottom - 1), UNEXPLORED_COLOUR);
    page->Unlock();
}

namespace {

// Places outside the grid count as empty, so callers check the range themselves. The const_cast is
// there because the map's indexing is not const; nothing is changed.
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

// Outside the grid the answer is -1, so callers can compare the result with a land type without
// checking the range first.
int Land_At(const Display& map, int x, int y)
{
    if (x < 0 || y < 0 || x >= MAP_CELL_W || y >= MAP_CELL_H) return -1;
    return const_cast<Display&>(map)[y * MAP_CELL_W + x].Land;
}

// How often a random source draws again before it gives up.
constexpr int ENTRY_DRAWS = 64;

}  // namespace

// Chooses where arriving forces enter, by the kind of source: 0 to 3 are the top, right, bottom
// and left edges. A result of 0 means that no place was found, so callers must not take it for a
// usable cell.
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
            // A random column in the row just below the area, leaving out the area's last column.
            // Occupied cells are drawn again, up to ENTRY_DRAWS times.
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
        // Starts at a random place and wraps, so each place along the edge is tried once. With a
        // length of 10 and a start of 8 the order is 8, 9, 0 and on to 7.
        const int along = (start + i) % length;
        const int x = across ? MapCellX + along : (source == 1 ? MapCellX + MapCellWidth : MapCellX - 1);
        const int y = across ? (source == 2 ? MapCellY + MapCellHeight : MapCellY - 1) : MapCellY + along;
        // Taking off the outward step gives the cell just inside the area, where the arrival goes
        // next.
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
        // Stops at the first cell in the row that isn't water.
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
        // The column needs water both in the row below the area and in the area's last row; the
        // climb starts from the lower one.
        if (Land_At(*this, x, bottom) != LAND_WATER || Land_At(*this, x, bottom - 1) != LAND_WATER) continue;
        // Climbs until the water ends or something stands in the way. An occupied water cell stops
        // the climb on water, and the land test below then rejects the column.
        int y = bottom;
        while (y > 0 && !Holds_Techno(*this, x, y) && Land_At(*this, x, y) == LAND_WATER) --y;
        const int land = Land_At(*this, x, y);
        if (land != LAND_CLEAR && land != LAND_ROAD && land != LAND_BEACH) continue;
        bool free = true;
        for (int up = 0; up < 3 && free; ++up) {
            if (y - up < 0) break;
            // The landing cell and the two above it must be free of forces and terrain objects;
            // rows above the grid's top aren't tested.
            free = !Holds_Techno(*this, x, y - up) && !(*this)[XY_Cell(x, y - up)].Terrain_Here();
        }
        if (free) first[count++] = XY_Cell(x, y);
    }
    if (count == 0) return 0;
    CellIndex second[CANDIDATES];
    int runs = 0;
    for (int i = 1; i + 1 < count; ++i) {
        // Keeps a spot only if the columns on both sides have one as well, whatever their rows.
        // Spots in columns 5, 6, 7 and 10 leave only column 6. If none qualifies, the full list is
        // used.
        if (Cell_X(first[i - 1]) == Cell_X(first[i]) - 1 && Cell_X(first[i + 1]) == Cell_X(first[i]) + 1) {
            second[runs++] = first[i];
        }
    }
    const CellIndex* list = runs ? second : first;
    const int size = runs ? runs : count;
    // Takes the spot about three quarters along the list, counted from the left: index 6 of 8.
    // With three or fewer it is the last one.
    CellIndex cell = list[size > 3 ? size - size / 4 : size - 1];
    if (Theater == THEATER_DESERT && cell + MAP_CELL_W < MAP_CELL_TOTAL) cell = CellIndex(cell + MAP_CELL_W);
    return cell;
}

// The delivery waypoint, or the view's corner; when something stands there,
// a free cell of the area around it. A network game's machines each have a
// view of their own, so there the home waypoint stands in for it.
CellIndex Display::Air_Entry()
{
    const CellIndex fallback = GameType != 0 ? CellIndex(Waypoints[WAYPOINT_HOME]) : Coord_Cell(TacticalCoord);
    // Both -1 and cell 0 count as no delivery waypoint.
    CellIndex cell = Waypoints[WAYPOINT_REINFORCEMENTS] >= 1 ? CellIndex(Waypoints[WAYPOINT_REINFORCEMENTS]) : fallback;
    if (cell < 0) return 0;
    if (cell >= Count()) return 0;
    if (!Holds_Techno(*this, Cell_X(cell), Cell_Y(cell))) return cell;
    // One try at each distance from one to six cells. If none finds a free cell, the occupied one
    // is returned after all.
    for (int distance = 256; distance <= 1536; distance += 256) {
        const CellIndex near = Coord_Cell(Jitter_Coord(Cell_Coord(cell), distance, true));
        if (In_Map(near) && !Holds_Techno(*this, Cell_X(near), Cell_Y(near))) return near;
    }
    return cell;
}

// A random cell of the player's view; none while the view has no size. In
// a network game every machine draws from the map area alike.
CellIndex Display::Visible_Entry(House* house)
{
    const bool shared = GameType != 0;
    const int width = shared ? MapCellWidth : TacLeptonWidth / 256;
    const int height = shared ? MapCellHeight : TacLeptonHeight / 256;
    if (width <= 0 || height <= 0) return 0;
    const CellIndex corner = shared ? XY_Cell(MapCellX, MapCellY) : Coord_Cell(TacticalCoord);
    for (int draw = 0; draw < ENTRY_DRAWS; ++draw) {
        const int x = Cell_X(corner) + Random_In_Range(0, width - 1);
        const int y = Cell_Y(corner) + Random_In_Range(0, height - 1);
        if (x >= MAP_CELL_W || y >= MAP_CELL_H) continue;
        const CellIndex cell = XY_Cell(x, y);
        // For the player's own house the cell must also lie in the playable area; other houses
        // skip that test.
        if (house && house == PlayerHouse && !In_Map(cell)) continue;
        if (!Holds_Techno(*this, x, y)) return cell;
    }
    return 0;
}

Coord Display::Nearest_Free_Spot(Coord coord, bool any)
{
    // A cell column or row goes up to 63, so the top two bits of each half must be clear. A
    // coordinate beyond that gets the centre of cell 0 as its answer.
    if (coord & 0xC000C000u) return 0x00800080u;
    // The row times 64 plus the column: 0x05800380 is row 5, column 3, which is cell 323. The
    // search within the cell is left to the cell itself.
    int cell = int(((coord >> 24) << 6) | ((coord >> 8) & 0xFF));
    if (cell < 0 || cell >= Count()) return 0x00800080u;
    return (*this)[cell].Nearest_Free_Spot(coord, any);
}
