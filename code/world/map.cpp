/*
 * Runs the base of the game screen and the grid of map cells beneath it. Requests to redraw gather
 * in RedrawFlags until Paint draws everything on the hidden page and copies it to the visible one.
 * A cell number is row times 64 plus column, and objects enter and leave the grid through Occupy
 * and Vacate, which walk offset lists supplied by the object itself. Once a frame Logic sweeps a
 * small batch of cells, and growth and spread happen only when a sweep reaches the end. Load_Once
 * must allocate the cells first; the grid methods that test Data do nothing until then.
 */
#include "code/world/map.h"

#include "code/interface/gadget.h"
#include "code/interface/mouse.h"
#include "code/interface/msglist.h"
#include "code/shell/globals.h"
#include "code/shell/pending.h"
#include "code/world/aircraft.h"
#include "code/world/anim.h"
#include "code/world/building.h"
#include "code/world/bullet.h"
#include "code/world/house.h"
#include "code/world/infantry.h"
#include "code/world/object.h"
#include "code/world/overlay.h"
#include "code/world/smudge.h"
#include "code/world/techno.h"
#include "code/world/template.h"
#include "code/world/terrain.h"
#include "code/world/trigger.h"
#include "code/world/unit.h"
#include "library/gamefile.h"
#include "library/globals.h"
#include "library/random.h"
#include "library/video/drawbuff.h"
#include "library/video/mouse.h"

Gadget* Buttons = nullptr;
DrawBuffer* ShadowPage = nullptr;

namespace {

// Offsets lie ring after ring, and Counts[r] is the number of entries in rings 0 to r, so the
// first Counts[r] offsets cover a whole radius r.
struct SightTables {
    int16_t Offsets[SIGHT_TABLE_SIZE];
    int16_t Counts[SIGHT_RADIUS_MAX + 1];
};

constexpr int Ring_Of(int dx, int dy)
{
    if (dx < 0) dx = -dx;
    if (dy < 0) dy = -dy;
    // The longer side plus half the shorter, halves dropped: (3, 2) is in ring 4, and (1, 1) is in
    // ring 1 together with (1, 0).
    return dx > dy ? dx + dy / 2 : dy + dx / 2;
}

// Ring by ring, each ring's offsets in increasing order.
constexpr SightTables Build_Sight_Tables()
{
    SightTables tables{};
    int used = 0;
    for (int ring = 0; ring <= SIGHT_RADIUS_MAX; ++ring) {
        int first = used;
        for (int dy = -SIGHT_RADIUS_MAX; dy <= SIGHT_RADIUS_MAX; ++dy) {
            for (int dx = -SIGHT_RADIUS_MAX; dx <= SIGHT_RADIUS_MAX; ++dx) {
                if (Ring_Of(dx, dy) != ring || used >= SIGHT_TABLE_SIZE) continue;
                int16_t offset = int16_t(dy * 64 + dx);
                int at = used++;
                // An insertion sort that stops at the ring's first slot, so the rings already
                // finished keep their places.
                while (at > first && tables.Offsets[at - 1] > offset) {
                    tables.Offsets[at] = tables.Offsets[at - 1];
                    --at;
                }
                tables.Offsets[at] = offset;
            }
        }
        // A running total, not the size of the ring: ring 0 has 1 offset, ring 1 has 8 and ring 2
        // has 12, so the counts begin 1, 9, 21.
        tables.Counts[ring] = int16_t(used);
    }
    return tables;
}

constexpr SightTables Sight = Build_Sight_Tables();
static_assert(Sight.Counts[SIGHT_RADIUS_MAX] == SIGHT_TABLE_SIZE);

constexpr uint32_t SPECIAL_GROWTH = 1u << 19;
constexpr uint32_t SPECIAL_SPREAD = 1u << 20;
constexpr uint32_t SPECIAL_FAST_GROWTH = 1u << 21;
// Cells looked at in one frame. A full batch moves the sweep on by 29, since its last cell is
// visited again.
constexpr int SWEEP_BATCH = 30;

// Octagonal distance between two Coords, each half taken as 16 bits.
int Coord_Cell_Number(Coord coord) { return Coord_Cell(coord); }

template <class T>
bool Heap_Holds(const ObjectHeap<T>& heap, const void* object)
{
    // Only addresses are compared and the object is not read, so even a pointer to something
    // already deleted can be asked about.
    for (int32_t i = 0; i < heap.Count(); ++i) {
        if (static_cast<const void*>(heap[i]) == object) return true;
    }
    return false;
}

// A live object of one of the heaps of map objects.
bool Is_Live_Map_Object(const GameObject* object)
{
    return Heap_Holds(Units, object) || Heap_Holds(Infantry, object) || Heap_Holds(Aircraft, object) ||
           Heap_Holds(Buildings, object) || Heap_Holds(Terrains, object) || Heap_Holds(Bullets, object) ||
           Heap_Holds(Anims, object) || Heap_Holds(Overlays, object) || Heap_Holds(Smudges, object) ||
           Heap_Holds(Templates, object);
}

// The checks an occupant or overlapper of a sound cell passes.
bool Is_Sound_Placed_Object(const GameObject* object)
{
    // The heap search must come first: In_Limbo and Coord may be read only once the pointer is
    // known to belong to a live object.
    if (!Is_Live_Map_Object(object) || object->In_Limbo()) return false;
    int at = Coord_Cell_Number(object->Coord);
    return at >= 0 && at < MAP_CELL_TOTAL;
}

bool Is_Intact_Bridge(uint8_t type) { return type == 165 || type == 167 || type == 169 || type == 171; }

}  // namespace

const int16_t* Sight_Table() { return Sight.Offsets; }
// As an unsigned number a negative radius becomes huge, so one comparison turns away both ends and
// answers 0.
int Sight_Count(int radius) { return uint32_t(radius) <= uint32_t(SIGHT_RADIUS_MAX) ? Sight.Counts[radius] : 0; }

// ---------------------------------------------------------------- GameScreen

GameScreen::GameScreen() : RedrawFlags(0) {}

GameScreen::~GameScreen() {}

void GameScreen::Load_Once()
{
    // Made on the first call and kept; later calls just clear it.
    if (!ShadowPage) ShadowPage = new DrawBuffer(320, 200, nullptr, 0);
    ShadowPage->Clear(0);
    if (HiddenPage.Width > 0 && HiddenPage.Offset) HiddenPage.Clear(0);
    Buttons = nullptr;
}

void GameScreen::Init(int theater)
{
    Clear_Map_State();
    Build_Buttons();
    Load_Theater_Images(theater);
}

void GameScreen::Clear_Map_State()
{
    if (ShadowPage) ShadowPage->Clear(0);
    if (HiddenPage.Width > 0 && HiddenPage.Offset) HiddenPage.Clear(0);
    RedrawFlags |= REDRAW_COMPLETE;
}

void GameScreen::Build_Buttons() { Buttons = nullptr; }

void GameScreen::Load_Theater_Images(int) {}

void GameScreen::Input(KeyCode& key, int& x, int& y)
{
    key = Keyboard::Check();
    // Where the mouse is now, not where the last button word left it, so
    // that a resting mouse still scrolls at the edge.
    x = Cursor_X();
    y = Cursor_Y();
    if (Buttons) {
        // Without this a gadget that changed its looks would wait for some other reason to
        // repaint.
        if (Buttons->Chain_Dirty()) Mark_Dirty(false);
        // Whatever the gadgets draw while they handle input lands on the hidden page; the caller's
        // page is selected again straight afterwards.
        ViewPort* old = Select_Drawing_Page(&HiddenPage);
        key = KeyCode(Buttons->Input());
        Select_Drawing_Page(old);
    } else if (key) {
        key = Keyboard::Get();
    }
    Frame_Update(key, x, y);
}

void GameScreen::Frame_Update(KeyCode&, int, int) {}

void GameScreen::Attach_Button(Gadget* gadget)
{
    if (!gadget) return;
    // When the gadget is already the head, Buttons has to move on to the rest of the chain first.
    // A bare Unlink would leave Buttons pointing at the gadget, which would then be appended to
    // itself.
    if (gadget == Buttons) {
        Detach_Button(gadget);
    } else {
        gadget->Unlink();
    }
    if (Buttons) {
        gadget->Append_To(*Buttons);
    } else {
        Buttons = gadget;
    }
}

void GameScreen::Detach_Button(Gadget* gadget)
{
    if (!gadget) return;
    Buttons = static_cast<Gadget*>(gadget->Unlink());
}

void GameScreen::Mark_Dirty(bool complete)
{
    RedrawFlags |= REDRAW_WANTED;
    if (complete) RedrawFlags |= REDRAW_COMPLETE;
}

void GameScreen::Paint()
{
    // Nothing is drawn or copied unless Mark_Dirty, or a map reset, has asked for it since the
    // last paint.
    if (!(RedrawFlags & (REDRAW_COMPLETE | REDRAW_WANTED))) return;
    ViewPort* old = Select_Drawing_Page(&HiddenPageView);
    // The order is the stacking order: the map view first, then the buttons, then the messages on
    // top, and only the finished page is copied.
    Draw_At((RedrawFlags & REDRAW_COMPLETE) != 0);
    if (Buttons) Buttons->Paint_Chain(false);
    // The view's width in leptons becomes whole cells, 256 to a cell, at 24 each: 3840 gives 15
    // cells and a width of 360.
    if (OnScreenMessages.Num_Messages() > 0) OnScreenMessages.Set_Width(((MapScreen.TacLeptonWidth + 128) >> 8) * 24);
    OnScreenMessages.Draw();
    Blit_Display();
    Select_Drawing_Page(old);
    // Cleared last, so a redraw asked for during the drawing above is dropped as well.
    RedrawFlags &= ~(REDRAW_COMPLETE | REDRAW_WANTED);
}

void Copy_Hidden_Page(bool hide_cursor)
{
    // Only the area both views share is copied, so views of different sizes cannot run past either
    // one.
    const int32_t width = HiddenPageView.Width < VisiblePageView.Width ? HiddenPageView.Width : VisiblePageView.Width;
    const int32_t height =
        HiddenPageView.Height < VisiblePageView.Height ? HiddenPageView.Height : VisiblePageView.Height;
    if (width <= 0 || height <= 0 || !HiddenPageView.Owner || !VisiblePageView.Owner) return;
    if (hide_cursor) {
        // The cursor is taken out of the rectangle before the copy and brought back at the end,
        // even when a lock fails.
        Hide_Cursor_In_Rect(VisiblePageView.XPos, VisiblePageView.YPos, VisiblePageView.XPos + width,
                            VisiblePageView.YPos + height);
    }
    // With two surfaces the blit works on whole buffers and so needs each view's own position. The
    // locked copy below works inside the views and starts from 0, 0.
    if (HiddenPageView.Owner->Surface && VisiblePageView.Owner->Surface) {
        HiddenPageView.Hardware_Blit(VisiblePageView, HiddenPageView.XPos, HiddenPageView.YPos, VisiblePageView.XPos,
                                     VisiblePageView.YPos, width, height, 0);
    } else if (HiddenPageView.Lock()) {
        if (VisiblePageView.Lock()) {
            HiddenPageView.Blit(VisiblePageView, 0, 0, 0, 0, width, height, 0);
            VisiblePageView.Unlock();
        }
        HiddenPageView.Unlock();
    }
    if (hide_cursor) Show_Cursor_After_Rect();
}

void GameScreen::Blit_Display() { Copy_Hidden_Page(true); }

void GameScreen::Draw_At(bool) {}
void GameScreen::Swizzle_Pointers() {}
void GameScreen::Unswizzle_Pointers() {}
DrawBuffer* GameScreen::Shadow_Address() { return ShadowPage; }

// ----------------------------------------------------------------------- Map

Map::Map()
    : MapCellX(0), MapCellY(0), MapCellWidth(0), MapCellHeight(0), TotalValue(0), XSize(MAP_CELL_W),
      YSize(MAP_CELL_H), Size(MAP_CELL_W * MAP_CELL_H), GrowthList{}, GrowthCount(0), SpreadList{}, SpreadCount(0),
      ScanPosition(0), ScanFlags(SCAN_FORWARD)
{
}

void Map::Load_Once()
{
    GameScreen::Load_Once();
    XSize = MAP_CELL_W;
    YSize = MAP_CELL_H;
    // Must be set before Alloc_Cells, which sizes the grid by it.
    Size = XSize * YSize;
    Alloc_Cells();
    CellTriggers.Resize(MAP_CELL_TOTAL);
    for (int i = 0; i < CellTriggers.Slot_Capacity(); ++i) CellTriggers[i] = nullptr;
    CellRedraw.Resize(MAP_CELL_TOTAL);
}

void Map::Clear_Map_State()
{
    GameScreen::Clear_Map_State();
    Init_Cells();
    // The lists and the scan position belong to the old map; left over, they would make Logic grow
    // or spread at cells chosen there.
    GrowthCount = 0;
    SpreadCount = 0;
    ScanPosition = 0;
    ScanFlags = SCAN_FORWARD;
}

void Map::Alloc_Cells()
{
    Clear();
    Resize(Size);
}

void Map::Free_Cells() { Clear(); }

void Map::Init_Cells()
{
    TotalValue = 0;
    // One blank copied over the grid, not a constructor call per cell.
    const MapCell blank;
    for (int32_t i = 0; i < Length; ++i) Data[i] = blank;
}

// The area comes from scenario files: it is kept on the grid.
void Map::Set_Map_Area(int x, int y, int width, int height)
{
    // The corner is limited before the size, so the room left beside it cannot be negative. On a
    // grid 64 wide, x = 60 with width 10 is cut to width 4.
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    if (x > MAP_CELL_W) x = MAP_CELL_W;
    if (y > MAP_CELL_H) y = MAP_CELL_H;
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    if (width > MAP_CELL_W - x) width = MAP_CELL_W - x;
    if (height > MAP_CELL_H - y) height = MAP_CELL_H - y;
    MapCellX = x;
    MapCellY = y;
    MapCellWidth = width;
    MapCellHeight = height;
}

int Map::Cells_Apart(int cell1, int cell2)
{
    // The low six bits are the column and the rest is the row: cell 130 is column 2, row 2.
    return Octagonal_Distance((cell1 & 63) - (cell2 & 63), (cell1 >> 6) - (cell2 >> 6));
}

int Map::Region_Threat(int cell, int house)
{
    if (cell < 0 || cell >= Length) return 0;
    const House* owner = House::Find_By_Type(house);
    const int region = Region_Of(cell);
    const int32_t threat = owner && region >= 0 && region < REGION_COUNT ? owner->Threat[region] : 0;
    // Without recorded threat a visible cell still answers 1; 0 is left for an unseen cell or one
    // off the grid. An unknown house counts as having no threat.
    if (threat == 0 && (Data[cell].Flags & CELL_VISIBLE)) return 1;
    return threat;
}

void Map::Reveal_From(int cell, int radius, bool incremental)
{
    if (!In_Map(cell) || radius <= 0 || radius > SIGHT_RADIUS_MAX || !Data) return;
    // Having moved one cell, the object already uncovered the inner rings.
    int first = incremental && radius >= 2 ? Sight.Counts[radius - 2] : 0;
    // An incremental look walks just the two outermost rings: radius 3 starts at Counts[1] = 9 and
    // covers rings 2 and 3. A radius of 1 always starts from the centre.
    int last = Sight.Counts[radius];
    int column = cell & 63;
    for (int i = first; i < last; ++i) {
        int target = cell + Sight.Offsets[i];
        if (target < 0 || target >= MAP_CELL_TOTAL) continue;
        // An offset can run over the side of the grid into the next row. From column 63, one step
        // right lands in column 0, so dx is -63 and the cell is turned away.
        int dx = (target & 63) - column;
        if (dx > radius || dx < -radius) continue;
        if (Cells_Apart(cell, target) > radius) continue;
        // Cells already mapped are skipped, so a repeated look costs only the walk through the
        // table.
        if (!(Data[target].Flags & CELL_MAPPED)) MapScreen.Reveal_Cell(target, PlayerHouse);
    }
}

namespace {

// A cell out of view has nothing to redraw: asked first, the test is inline
// where the movers lift and lay their marks every frame.
void Redraw_Cell(MapCell& cell, int index)
{
    if (MapScreen.In_View(index)) cell.Redraw_Objects(false);
}

// Enters or leaves every cell of the object's footprint around the cell.
void Walk_Footprint(MapCell* data, int cell, GameObject* object, bool enter)
{
    const int16_t* list = object->Footprint();
    if (!list) return;
    for (; *list != CELL_LIST_END; ++list) {
        int target = cell + *list;
        if (target < 0 || target >= MAP_CELL_TOTAL) continue;
        MapCell& here = data[target];
        if (enter) {
            here.Enter_Footprint(object);
        } else {
            here.Leave_Footprint(object);
        }
        // The land is worked out after the occupant list has changed and before the redraw. An
        // overlap alone, in Walk_Overlap, does not touch the land.
        here.Recompute_Land();
        Redraw_Cell(here, target);
    }
}

// Adds the object to, or takes it from, every cell it overlaps around the cell.
void Walk_Overlap(MapCell* data, int cell, GameObject* object, bool add)
{
    const int16_t* list = object->Overlap_Cells();
    if (!list) return;
    for (; *list != CELL_LIST_END; ++list) {
        int target = cell + *list;
        if (target < 0 || target >= MAP_CELL_TOTAL) continue;
        if (add) {
            data[target].Add_Overlap(object);
        } else {
            data[target].Remove_Overlap(object);
        }
        Redraw_Cell(data[target], target);
    }
}

}  // namespace

void Map::Occupy(int cell, GameObject* object)
{
    if (!object || !Data) return;
    Walk_Footprint(Data, cell, object, true);
    // Occupying includes the overlap, so the two need not be called together. Add_Overlap on its
    // own leaves the footprint as it is.
    Add_Overlap(cell, object);
}

void Map::Vacate(int cell, GameObject* object)
{
    if (!object || !Data) return;
    // Both lists are asked from the object afresh, so it must still have the shape it had when it
    // entered, and the cell must be the same. Otherwise some cells would keep a pointer to an
    // object that has left.
    Walk_Footprint(Data, cell, object, false);
    Remove_Overlap(cell, object);
}

void Map::Add_Overlap(int cell, GameObject* object)
{
    if (!object || !Data) return;
    Walk_Overlap(Data, cell, object, true);
}

void Map::Remove_Overlap(int cell, GameObject* object)
{
    if (!object || !Data) return;
    Walk_Overlap(Data, cell, object, false);
}

int32_t Map::Total_Value()
{
    int32_t total = 0;
    if (!Data) return 0;
    for (int row = MapCellY; row < MapCellY + MapCellHeight - 1; ++row) {
        for (int column = MapCellX; column < MapCellX + MapCellWidth; ++column) {
            total += Data[row * MAP_CELL_W + column].Change_Davezozo(true);
        }
    }
    return total;
}

bool Map::Drop_Random_Crate()
{
    if (!Data || MapCellWidth <= 0 || MapCellHeight <= 0) return false;
    // Held at zero while cells are tried and restored below. The loop leaves by break and not by
    // return so that the restore is reached.
    int32_t saved = ScenarioInit;
    ScenarioInit = 0;
    bool dropped = false;
    // A crowded map can use up all the tries and answer false. LogicLayer ignores the answer and
    // restarts the crate timer either way.
    for (int tries = 0; tries < 100; ++tries) {
        int column = MapCellX + Random_In_Range(0, MapCellWidth - 1);
        int row = MapCellY + Random_In_Range(0, MapCellHeight - 1);
        MapCell& cell = Data[row * MAP_CELL_W + column];
        if (cell.Is_Clear_To_Build() && cell.Overlay == OVERLAY_NONE) {
            cell.Overlay = OVERLAY_CRATE;
            cell.OverlayData = 0;
            cell.Redraw_Objects(false);
            dropped = true;
            break;
        }
    }
    ScenarioInit = saved;
    return dropped;
}

GameObject* Map::Nearest_Object_To(Coord coord)
{
    // The point's own cell comes first, then its eight neighbours. On equal distances the object
    // found first stays, as only a smaller distance replaces it.
    static const int16_t around[9] = {0, -1, 1, -64, 64, 63, 65, -63, -65};
    if (!Data) return nullptr;
    int centre = Coord_Cell_Number(coord);
    GameObject* nearest = nullptr;
    int best = 0;
    for (int16_t offset : around) {
        int cell = centre + offset;
        if (!In_Map(cell)) continue;
        MapCell& here = Data[cell];
        for (GameObject* object = here.First_Occupant(); object; object = object->Next) {
            if (!object->Is_Active()) continue;
            // A hidden enemy is not there to be found.
            if (object->Has_Techno_Layer()) {
                const TechnoObject* techno = static_cast<const TechnoObject*>(object);
                if (!techno->Is_Owned_By_Player() && techno->CloakState == CLOAK_CLOAKED) continue;
            }
            int distance;
            if (object->Kind_Of() == ClassKind::Structure) {
                // A structure is measured to the centre of the cell being looked at, not to its
                // body centre, so one covering several cells can be found from whichever part is
                // near.
                distance = Distance(coord, here.Cell_Centre());
                if (distance >= 182) continue;
            } else {
                distance = Distance(coord, object->Body_Centre());
            }
            if (!nearest || distance < best) {
                nearest = object;
                best = distance;
            }
        }
    }
    // Other kinds meet the limit only here: a nearest object at 181 is still answered, at 182 it
    // is not.
    if (nearest && best > 181) return nullptr;
    return nearest;
}

bool Map::Check_Integrity()
{
    if (!Data) return true;
    for (int32_t i = 0; i < Length; ++i) {
        MapCell& cell = Data[i];
        if (cell.TType != TEMPLATE_NONE) {
            if (cell.TType >= TEMPLATE_TYPE_COUNT) return false;
            if (!Template_Icon_Exists(cell.TType, cell.TIcon)) return false;
        }
        if (cell.Overlay != OVERLAY_NONE && cell.Overlay > 29) return false;
        if (cell.Smudge != SMUDGE_NONE && cell.Smudge > 14) return false;
        if (cell.Land >= LAND_COUNT) return false;
        if (cell.OccupierPtr && !Is_Sound_Placed_Object(cell.OccupierPtr)) return false;
        for (GameObject* object : cell.Overlapper) {
            if (!object) continue;
            // Next and Trigger are read only after the object has been found in a heap; both are
            // then checked by address against their own heaps.
            if (!Is_Sound_Placed_Object(object)) return false;
            if (object->Next && !Is_Live_Map_Object(object->Next)) return false;
            if (object->Trigger && !Heap_Holds(Triggers, object->Trigger)) return false;
        }
    }
    return true;
}

bool Map::Read_Binary(const char* name, uint32_t& crc)
{
    if (!name || !Data) return false;
    GameFile file(name);
    if (!file.Exists_Anywhere() || !file.Open(1)) return false;
    // The whole file in one read: a cell is only two bytes.
    uint8_t bytes[2 * MAP_CELL_TOTAL];
    // Limited by the buffer as well as by the grid, so neither the read nor the loop below can run
    // past them.
    const int32_t wanted = 2 * (Length < MAP_CELL_TOTAL ? Length : MAP_CELL_TOTAL);
    const int32_t got = wanted > 0 ? file.Read(bytes, wanted) : 0;
    // A lone last byte is dropped: 101 bytes make 50 cells.
    const int32_t records = got > 0 ? got / 2 : 0;
    int32_t count = 0;
    for (; count < records; ++count) {
        uint8_t type = bytes[2 * count];
        uint8_t icon = bytes[2 * count + 1];
        // A type past the table, or an icon past its template, would index
        // beyond the template's icon map.
        if (type != TEMPLATE_NONE && type >= TEMPLATE_TYPE_COUNT) {
            type = TEMPLATE_NONE;
            icon = 0;
        } else if (type != 0 && type != TEMPLATE_NONE && !Template_Icon_Exists(type, icon)) {
            type = TEMPLATE_NONE;
            icon = 0;
        }
        MapCell& cell = Data[count];
        cell.TType = type;
        cell.TIcon = icon;
        cell.Recompute_Land();
        // The sum takes the values as stored, after a bad type or icon has been replaced, and so
        // describes the map in memory and not the raw file.
        Fold_CRC(crc, type);
        Fold_CRC(crc, icon);
    }
    file.Close();
    // A short file answers false, but the cells it did cover have already been changed.
    return count == MAP_CELL_TOTAL;
}

bool Map::Write_Binary(const char* name)
{
    if (!name || !Data) return false;
    GameFile file(name);
    if (!file.Open(2)) return false;
    bool ok = true;
    for (int32_t i = 0; i < MAP_CELL_TOTAL && i < Length; ++i) {
        // The same layout Read_Binary expects: template type, then icon, in cell order. A failed
        // write ends the loop and leaves the file incomplete.
        uint8_t record[2] = {Data[i].TType, Data[i].TIcon};
        if (file.Write(record, 2) != 2) {
            ok = false;
            break;
        }
    }
    file.Close();
    return ok;
}

void Map::Add_To_List(int16_t* list, int32_t& count, int16_t cell)
{
    if (count < DAVEZOZO_LIST_MAX) {
        list[count++] = cell;
    } else {
        // A full list gives up a random entry, so cells met late in the sweep can still be chosen.
        list[Random_In_Range(0, count - 1)] = cell;
    }
}

void Map::Logic()
{
    bool growth = (SpecialFlags & SPECIAL_GROWTH) != 0;
    bool spread = (SpecialFlags & SPECIAL_SPREAD) != 0;
    if ((!growth && !spread) || !Data) return;

    int position = ScanPosition;
    int examined = 0;
    while (examined < SWEEP_BATCH && position + examined < MAP_CELL_TOTAL) {
        int at = position + examined;
        // Each sweep runs opposite to the one before: backwards, position 0 is the last cell of
        // the grid.
        int cell = (ScanFlags & SCAN_FORWARD) ? at : MAP_CELL_TOTAL - 1 - at;
        MapCell& here = Data[cell];
        if (growth && here.Land == LAND_DAVEZOZO && here.OverlayData < 11) {
            Add_To_List(GrowthList, GrowthCount, int16_t(cell));
        }
        GameObject* terrain = here.Terrain_Here();
        // Terrain of this kind seeds the spread list whenever the sweep runs, even if only growth
        // is switched on.
        bool spawns = terrain && Terrain_Spawns_Davezozo(terrain);
        if ((spread && here.Land == LAND_DAVEZOZO && here.OverlayData > 6) || spawns) {
            // A cell with terrain is entered three times, which makes it three times as likely to
            // be drawn at the end of the sweep.
            int times = terrain ? 3 : 1;
            for (int i = 0; i < times; ++i) Add_To_List(SpreadList, SpreadCount, int16_t(cell));
        }
        ++examined;
    }
    // The last cell of a full batch is looked at again next frame.
    if (examined == SWEEP_BATCH) {
        ScanPosition = int16_t(position + examined - 1);
    } else {
        ScanPosition = MAP_CELL_TOTAL;
    }
    // Until the sweep has covered the grid the lists only gather cells; the changes below happen
    // once per sweep.
    if (ScanPosition < MAP_CELL_TOTAL) return;

    int times = ((SpecialFlags & SPECIAL_FAST_GROWTH) || GameType != 0) ? 2 : 1;
    ScanPosition = 0;
    ScanFlags ^= SCAN_FORWARD;

    if (GrowthCount > 0) {
        for (int i = 0; i < times; ++i) {
            MapCell& cell = Data[GrowthList[Random_In_Range(0, GrowthCount - 1)]];
            // Tested again because the cell was listed some frames ago, and because both picks may
            // fall on it: at 10 the first raises it to 11 and the second must stop.
            if (cell.Land == LAND_DAVEZOZO && cell.OverlayData < 11) {
                ++cell.OverlayData;
                cell.Redraw_Objects(false);
            }
        }
    }
    GrowthCount = 0;

    if (SpreadCount > 0) {
        for (int i = 0; i < times; ++i) {
            int from = SpreadList[Random_In_Range(0, SpreadCount - 1)];
            if (!In_Map(from)) continue;
            int direction = Random_In_Range(0, 7);
            // Starts in a random direction and turns through all eight, so the first neighbour
            // that can take the growth gets it. If none can, this pick is spent.
            for (int turn = 0; turn < 8; ++turn) {
                MapCell& next = Data[from].Neighbour_Cell((direction + turn) & 7);
                // Neighbour_Cell may answer the cell itself, which must not be seeded over.
                if (&next == &Data[from]) continue;
                if (next.Object_Here(0, 0) || next.Land != LAND_CLEAR || next.Overlay != OVERLAY_NONE) continue;
                if (Is_Intact_Bridge(next.TType)) continue;
                next.Overlay = uint8_t(Random_In_Range(OVERLAY_DAVEZOZO_FIRST, OVERLAY_DAVEZOZO_LAST));
                // A new patch starts at 1 and needs six growth steps to reach 7, the least at
                // which it spreads in turn.
                next.OverlayData = 1;
                next.Recompute_Land();
                next.Redraw_Objects(false);
                break;
            }
        }
    }
    SpreadCount = 0;
}
