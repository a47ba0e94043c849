/*
 * Draws the small map in the sidebar's box and turns clicks on it into orders or moves of the main
 * view. Zoom_Mode picks the scale and the size of the view, Set_Radar_Position its top left cell,
 * and Cell_To_Pixel and Click_Cell translate by these. Changed cells are queued by Radar_Dot until
 * Draw_At plots them, unless FullRedraw or a complete draw makes it plot the entire view.
 * RadarFlags holds what is shown, the animation frame that Frame_Update advances, and the cursor's
 * countdown.
 */
#include "code/interface/radar.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "code/interface/mouse.h"
#include "code/interface/printer.h"
#include "code/shell/effects.h"
#include "code/shell/globals.h"
#include "code/shell/pending.h"
#include "code/shell/shapes.h"
#include "code/world/coord.h"
#include "code/world/house.h"
#include "code/world/overlay.h"
#include "code/world/template.h"
#include "code/world/terrain.h"
#include "code/world/techno.h"
#include "library/globals.h"
#include "library/video/drawbuff.h"
#include "library/video/iconset.h"

RadarButton RadarGadget;
// Whether Move_Image may copy the page onto itself; when off, the picture goes through a separate
// buffer.
bool Radar::SelfBlit = true;
// Makes the next drawing of the map plot the whole view instead of the queue; Draw_At clears it
// afterwards.
bool Radar::FullRedraw = false;

namespace {

constexpr int SOUND_RADAR_DOWN = 56;
constexpr int SOUND_RADAR_UP = 37;
constexpr int TEXT_PLAYER = 327;
constexpr int TEXT_KILLS = 642;
constexpr int TEXT_COMPUTER = 638;
// The most cells the view spans in either direction, whatever the scale would allow.
constexpr int VIEW_SPAN_MAX = 62;
constexpr int ZOOMED_SCALE = 6;
constexpr int CURSOR_STROKE = 6;
constexpr int NAME_SHOWN_MAX = 9;

// The logo and the side it was fetched for.
const void* Logo = nullptr;
// Draw_At uses -1 for "no player", so -2 differs from that as well and the first draw loads a
// logo.
int LogoSide = -2;

// The work buffers the tiles are scaled from.
uint8_t TileMemory[3 * 3];
uint8_t IconMemory[24 * 24];
DrawBuffer TileBuffer(3, 3, TileMemory, int32_t(sizeof TileMemory));
DrawBuffer IconBuffer(24, 24, IconMemory, int32_t(sizeof IconMemory));

// Rounds down for negative values too, where plain division rounds toward zero: -4 by 6 gives -1,
// not 0. The divisor must be positive.
int Floor_Div(int value, int by) { return value >= 0 ? value / by : -((-value + by - 1) / by); }


void Load_Logo(int side)
{
    char name[16] = "RADAR.JP";
    const HouseType* type = HouseType::Type_Record(side);
    // Without a usable suffix the default name stays. On the larger screen that makes "HRADAR.JP".
    if (!Hidden_Special_Mode() && type && type->Suffix[0]) std::snprintf(name, sizeof name, "RADAR.%s", type->Suffix);
    char file[20];
    std::snprintf(file, sizeof file, "%s%s", Screen_Factor() == 2 ? "H" : "", name);
    Logo = Fetch_Shape(file);
    // Set even when the fetch finds nothing, so a missing logo is not asked for again at every
    // draw.
    LogoSide = side;
}

// A 3 x 3 tile scaled to the square, colour 0 left undrawn.
void Draw_Tile(const uint8_t* tile, int x, int y, int zoom, ViewPort& page)
{
    if (!tile) return;
    // The tile must supply nine bytes. They are copied into the memory behind TileBuffer, which
    // serves as the source of the scaling.
    std::memcpy(TileMemory, tile, sizeof TileMemory);
    TileBuffer.Scale_Blit(page, 0, 0, x, y, 3, 3, zoom, zoom, 1, nullptr);
}

// Move, cannot move, enter, attack, capture and the order of action 15:
// nothing that needs the object's own cursor.
bool Allowed_On_Radar(ActionType action)
{
    const int value = action;
    return value == 1 || value == 2 || value == 3 || value == 5 || value == 9 || value == 15;
}

}  // namespace

RadarButton::RadarButton()
    : Gadget(0, 0, 0, 0, INPUT_LEFT_PRESS | INPUT_LEFT_HELD | INPUT_LEFT_RELEASE | INPUT_LEFT_UP | INPUT_RIGHT_PRESS,
             true)
{
}

bool RadarButton::Action(uint32_t flags, KeyCode& key)
{
    // The qualified name calls Radar's own Action directly, past an override in a derived class.
    // Its answer is not used; the gadget's is returned.
    MapScreen.Radar::Action(flags, key);
    return Gadget::Action(flags, key);
}

Radar::Radar()
    : BoxX(0), BoxY(0), BoxWidth(0), BoxHeight(0), AreaX(0), AreaY(0), AreaWidth(0), AreaHeight(0), PairWidth(0),
      PairHeight(0), RadarFlags(RADAR_REDRAW | RADAR_ZOOMED), RadarColumn(0), RadarRow(0), RadarCell(0), PixelX(0),
      PixelY(0), ImageWidth(0), ViewWidth(0), ImageHeight(0), ViewHeight(0), PlotCount(0), Zoom(1), PlotList{}
{
}

// Places the box at the screen's right edge. On a 640-pixel screen the box is 160 by 140 at column
// 480, and the gadget starts at 480 + 16 = 496 with a square of 128. Anything laid out relative to
// the box has to wait for this.
void Radar::Load_Once()
{
    const int k = Screen_Factor();
    BoxWidth = 80 * k;
    BoxHeight = 70 * k;
    BoxX = ScreenWidth - BoxWidth;
    BoxY = 8 * k - k;
    if (k == 2) {
        AreaX = 16;
        AreaY = 7;
        AreaWidth = AreaHeight = 128;
    } else {
        AreaX = 4 * k;
        AreaY = k;
        AreaWidth = 72 * k;
        AreaHeight = 69 * k;
    }
    PairWidth = PairHeight = 64 * k;
    Display::Load_Once();
    RadarGadget.X = BoxX + AreaX;
    RadarGadget.Y = BoxY + AreaY;
    RadarGadget.Width = AreaWidth;
    RadarGadget.Height = AreaHeight;
}

void Radar::Clear_Map_State()
{
    Display::Clear_Map_State();
    RadarFlags |= RADAR_REDRAW | RADAR_CURSOR_REDRAW;
    PlotCount = 0;
    RadarFlags &= ~uint32_t(RADAR_BEEN_ON | RADAR_ON | RADAR_SWITCHING_ON | RADAR_SWITCHING_OFF | RADAR_NAMES);
    // No cell carries the old cursor any more, so the next Draw_Cursor has nothing to erase.
    MarkedCell = -1;
    if (MapCellWidth > 0 && MapCellHeight > 0) {
        // Zoom_Mode flips the flag, so clearing it first makes the map start zoomed in.
        RadarFlags &= ~uint32_t(RADAR_ZOOMED);
        Zoom_Mode(Coord_Cell(TacticalCoord));
    }
}

void Radar::Set_Radar_Frame(int frame)
{
    // The frame shares a word with the flags; the mask keeps a value that is too large from
    // spilling into its neighbours.
    RadarFlags = (RadarFlags & ~uint32_t(RADAR_FRAME)) | ((uint32_t(frame) << RADAR_FRAME_SHIFT) & RADAR_FRAME);
}

void Radar::Set_Cursor_Countdown(int count)
{
    RadarFlags =
        (RadarFlags & ~uint32_t(RADAR_COUNTDOWN)) | ((uint32_t(count) << RADAR_COUNTDOWN_SHIFT) & RADAR_COUNTDOWN);
}

bool Radar::Sidebar_Shown() const { return MapScreen.Is_On(); }

// Controls: -1 flips the state, 0 and 1 switch off and on with sound and animation, 2 and 3 do so
// at once, and 4 switches off and also forgets that the radar has ever been on. Other values
// change nothing. The answer is whether it was on before the call.
bool Radar::Toggle_Radar(int control)
{
    const bool was_on = Is_Radar_On();
    if (control == -1) control = was_on || (RadarFlags & RADAR_SWITCHING_ON) ? 0 : 1;
    // With the sidebar hidden nobody would see the animation, so the immediate forms take its
    // place.
    if (!Sidebar_Shown()) {
        if (control == 0) control = 2;
        if (control == 1) control = 3;
    }
    switch (control) {
    case 0:
        if ((!was_on && !(RadarFlags & RADAR_SWITCHING_ON)) || (RadarFlags & RADAR_SWITCHING_OFF)) break;
        Play_Effect_At(SOUND_RADAR_DOWN, 0);
        if (RadarFlags & RADAR_SWITCHING_ON) {
            // Stopped where it is.
            RadarFlags &= ~uint32_t(RADAR_ON | RADAR_SWITCHING_ON);
        } else {
            // The on flag falls as the animation begins, so nothing is plotted while the box
            // closes.
            RadarFlags = (RadarFlags | RADAR_SWITCHING_OFF) & ~uint32_t(RADAR_ON | RADAR_SWITCHING_ON);
            Set_Radar_Frame(RADAR_FRAME_ON);
        }
        break;
    case 1:
        if (was_on || (RadarFlags & RADAR_SWITCHING_ON)) break;
        Play_Effect_At(SOUND_RADAR_UP, 0);
        // Caught while closing, the radar keeps its present frame and opens again from there.
        if (RadarFlags & RADAR_SWITCHING_OFF) {
            RadarFlags &= ~uint32_t(RADAR_SWITCHING_OFF);
        } else {
            // The first opening counts up from frame 0 to RADAR_FRAME_ON. Later ones start at
            // RADAR_FRAME_OFF and count down to the same frame.
            Set_Radar_Frame(Radar_Been_On() ? RADAR_FRAME_OFF : 0);
        }
        RadarFlags |= RADAR_SWITCHING_ON;
        break;
    case 2: RadarFlags &= ~uint32_t(RADAR_ON | RADAR_SWITCHING_ON | RADAR_SWITCHING_OFF); break;
    case 3: RadarFlags = (RadarFlags | RADAR_ON) & ~uint32_t(RADAR_SWITCHING_ON | RADAR_SWITCHING_OFF); break;
    case 4:
        RadarFlags &= ~uint32_t(RADAR_ON | RADAR_BEEN_ON | RADAR_SWITCHING_ON | RADAR_SWITCHING_OFF);
        RadarFlags |= RADAR_REDRAW;
        Mark_Dirty(false);
        break;
    default: break;
    }
    if (was_on != Is_Radar_On()) {
        // Nothing was plotted while it was off.
        if (Is_Radar_On()) FullRedraw = true;
        RadarFlags |= RADAR_REDRAW;
        Mark_Dirty(false);
    }
    return was_on;
}

void Radar::Frame_Update(KeyCode& key, int x, int y)
{
    // The countdown is the number of pixels by which the cursor stands wider on each side, so it
    // shrinks by one a frame.
    if (Is_Radar_On() && Sidebar_Shown() && Cursor_Countdown() > 0) {
        Set_Cursor_Countdown(Cursor_Countdown() - 1);
        RadarFlags |= RADAR_REDRAW | RADAR_CURSOR_REDRAW;
        Mark_Dirty(false);
    }
    if (RadarFlags & RADAR_SWITCHING_ON) {
        if (!Radar_Been_On()) {
            Set_Radar_Frame(Radar_Frame() + 1);
            if (Radar_Frame() < RADAR_FRAME_ON) {
                RadarFlags |= RADAR_REDRAW;
            } else {
                RadarFlags |= RADAR_BEEN_ON;
                // Control 3 ends the animation: it sets the on flag, clears the switching ones,
                // and has the full map drawn.
                Toggle_Radar(3);
            }
        } else {
            Set_Radar_Frame(Radar_Frame() - 1);
            if (Radar_Frame() > RADAR_FRAME_ON) {
                RadarFlags |= RADAR_REDRAW;
            } else {
                Toggle_Radar(3);
            }
        }
    }
    if (RadarFlags & RADAR_SWITCHING_OFF) {
        Set_Radar_Frame(Radar_Frame() + 1);
        // The last frame is drawn too, so the box rests on "off after use".
        if (Radar_Frame() >= RADAR_FRAME_OFF) RadarFlags &= ~uint32_t(RADAR_SWITCHING_OFF);
        RadarFlags |= RADAR_REDRAW;
    }
    Display::Frame_Update(key, x, y);
}

bool Radar::Cell_On_Radar(int cell) const
{
    if (cell < 0 || cell >= MAP_CELL_TOTAL) return false;
    const int column = Cell_X(cell), row = Cell_Y(cell);
    // The right and bottom limits are exclusive: with RadarColumn 10 and ViewWidth 21, columns 10
    // to 30 are in view.
    return column >= RadarColumn && column < RadarColumn + ViewWidth && row >= RadarRow && row < RadarRow + ViewHeight;
}

// Queues a cell of the view for the next draw. The mark on the cell is set even if the list is
// full, and by it Draw_At finds the cells that had no room.
void Radar::Radar_Dot(int cell)
{
    if (!Is_Radar_On() || !Sidebar_Shown() || !Cell_On_Radar(cell) || cell >= Count()) return;
    RadarFlags |= RADAR_REDRAW;
    (*this)[cell].Flags |= CELL_RADAR_QUEUED;
    if (PlotCount < RADAR_DOT_MAX) PlotList[PlotCount++] = int16_t(cell);
}

bool Radar::Reveal_Cell(int cell, House* house)
{
    const bool revealed = Display::Reveal_Cell(cell, house);
    // Just the cells that Display reports as newly revealed are queued.
    if (revealed) Radar_Dot(cell);
    return revealed;
}

void Radar::Redraw_Cells(int cell, const int16_t* list)
{
    if (list && *list == 0x7FFE) {
        RadarFlags |= RADAR_REDRAW;
        Mark_Dirty(false);
    }
    Display::Redraw_Cells(cell, list);
}

// Switches between the close view and the whole map. With an area of 128, the close view shows 128
// / 6 = 21 cells and leaves a margin of (128 - 126) / 2 = 1. A map of 40 by 60 cells gets the
// scale min(3, 2) = 2, which leaves a margin of 24 at the sides and 4 above and below.
void Radar::Zoom_Mode(int cell)
{
    // An empty map area has nothing to scale to.
    if (MapCellWidth <= 0 || MapCellHeight <= 0 || AreaWidth <= 0 || AreaHeight <= 0) return;
    RadarFlags ^= RADAR_ZOOMED;
    PixelX = PixelY = 0;
    int columns, rows;
    if (RadarFlags & RADAR_ZOOMED) {
        Zoom = ZOOMED_SCALE;
        columns = AreaWidth / ZOOMED_SCALE;
        rows = AreaHeight / ZOOMED_SCALE;
    } else {
        Zoom = std::max(1, std::min(AreaWidth / MapCellWidth, AreaHeight / MapCellHeight));
        columns = MapCellWidth;
        rows = MapCellHeight;
    }
    ViewWidth = std::min(columns, VIEW_SPAN_MAX);
    ViewHeight = std::min(rows, VIEW_SPAN_MAX);
    PixelX = (AreaWidth - ViewWidth * Zoom) / 2;
    PixelY = (AreaHeight - ViewHeight * Zoom) / 2;
    ImageWidth = ViewWidth * Zoom;
    ImageHeight = ViewHeight * Zoom;
    // Needs the new Zoom, ViewWidth and ViewHeight, so it comes after them.
    Set_Radar_Position(cell);
    RadarFlags |= RADAR_REDRAW;
    Mark_Dirty(false);
    // Stands after Set_Radar_Position, which at the larger scale overwrites the flag with its own
    // finding.
    FullRedraw = true;
}

// Moves the view's corner, saving what it can: the part of the picture that remains in view is
// shifted, and just the uncovered cells are queued.
void Radar::Set_Radar_Position(int cell)
{
    int column = MapCellX, row = MapCellY;
    // At scale 1 the view stays at the map's corner. At other scales the wanted cell is taken
    // relative to that corner and fitted into the map.
    if (Zoom != 1) {
        int x = Cell_X(cell) - MapCellX, y = Cell_Y(cell) - MapCellY;
        Keep_Rect_Inside(x, y, ViewWidth, ViewHeight, MapCellWidth, MapCellHeight);
        column = MapCellX + std::max(0, x);
        row = MapCellY + std::max(0, y);
    }
    const uint32_t shown = Is_Radar_On() ? RADAR_REDRAW | RADAR_CURSOR_REDRAW : 0u;
    // The corner has not moved, so the picture stands; the cursor may still have to be drawn
    // again.
    if (column == RadarColumn && row == RadarRow) {
        RadarFlags = (RadarFlags & ~uint32_t(RADAR_REDRAW | RADAR_CURSOR_REDRAW)) | shown;
        Mark_Dirty(false);
        return;
    }
    const int dx = column - RadarColumn, dy = row - RadarRow;
    // The new corner is stored before the queueing below, since Radar_Dot drops cells that lie
    // outside the current view.
    RadarColumn = column;
    RadarRow = row;
    RadarCell = XY_Cell(column, row);
    bool kept_empty = false;
    if (Is_Radar_On() && Sidebar_Shown()) {
        const int kept_columns = ViewWidth - std::abs(dx), kept_rows = ViewHeight - std::abs(dy);
        // Moved by a whole view or more: no old pixel is of use.
        if (kept_columns <= 0 || kept_rows <= 0) {
            kept_empty = true;
            FullRedraw = true;
        } else {
            Move_Image(dx, dy, kept_columns, kept_rows);
            // The newly exposed columns, then rows.
            const int first_column = dx > 0 ? column + kept_columns : column;
            for (int c = first_column; c < first_column + std::abs(dx); ++c) {
                for (int r = row; r < row + ViewHeight; ++r) Radar_Dot(XY_Cell(c, r));
            }
            const int first_row = dy > 0 ? row + kept_rows : row;
            // The corner where new rows and new columns meet is queued twice, which costs a second
            // plot and changes nothing.
            for (int r = first_row; r < first_row + std::abs(dy); ++r) {
                for (int c = column; c < column + ViewWidth; ++c) Radar_Dot(XY_Cell(c, r));
            }
        }
    }
    RadarFlags = (RadarFlags & ~uint32_t(RADAR_REDRAW | RADAR_CURSOR_REDRAW)) | shown;
    Mark_Dirty(false);
    if (Zoom > 4) FullRedraw = kept_empty;
}

// Shifts the kept part against the direction of the view. At Zoom 6, dx 3 copies from 18 pixels
// inside the picture to its left edge, and dx -3 copies from the left edge to 18 pixels inside.
void Radar::Move_Image(int dx, int dy, int kept_columns, int kept_rows)
{
    ViewPort* page = LogicPage;
    if (!page || !page->Owner) return;
    const int ox = BoxX + AreaX + PixelX, oy = BoxY + AreaY + PixelY;
    const int width = kept_columns * Zoom, height = kept_rows * Zoom;
    const int from_x = ox + std::max(dx, 0) * Zoom, to_x = ox + std::max(-dx, 0) * Zoom;
    const int from_y = oy + std::max(dy, 0) * Zoom, to_y = oy + std::max(-dy, 0) * Zoom;
    if (!page->Lock()) return;
    if (SelfBlit) {
        page->Blit(*page, from_x, from_y, to_x, to_y, width, height, 0);
    } else {
        // Rows are rounded up to a multiple of 16, so a width of 108 takes 112 bytes a row. With a
        // buffer between them, source and target may overlap freely.
        const int row_length = (width + 15) & ~15;
        std::vector<uint8_t> kept(size_t(row_length) * size_t(height));
        DrawBuffer buffer(row_length, height, kept.data(), int32_t(kept.size()));
        page->Blit(buffer, from_x, from_y, 0, 0, width, height, 0);
        buffer.Blit(*page, 0, 0, to_x, to_y, width, height, 0);
    }
    page->Unlock();
}

void Radar::Move_Tactical_View(Coord coord)
{
    Display::Move_Tactical_View(coord);
    // Follows the coordinate Display settled on, not the one passed in.
    Set_Radar_Position(Coord_Cell(DesiredTacticalCoord));
}

void Radar::Set_Map_Area(int x, int y, int width, int height)
{
    Set_Radar_Position(x + y * MAP_CELL_W);
    Display::Set_Map_Area(x, y, width, height);
    // The first map area of the program: the zoomed start had no area to
    // scale to when the map state was cleared.
    if ((ViewWidth == 0 || ViewHeight == 0) && MapCellWidth > 0 && MapCellHeight > 0) {
        RadarFlags &= ~uint32_t(RADAR_ZOOMED);
        Zoom_Mode(x + y * MAP_CELL_W);
    }
}

// Gives the cell's top left pixel without a range check; a cell outside the view gets a place
// outside the picture.
void Radar::Cell_To_Pixel(int cell, int& x, int& y) const
{
    x = BoxX + AreaX + PixelX + Zoom * (Cell_X(cell) - RadarColumn);
    y = BoxY + AreaY + PixelY + Zoom * (Cell_Y(cell) - RadarRow);
}

// The reverse of Cell_To_Pixel: at Zoom 6, a point 20 pixels right of the picture's edge falls in
// column RadarColumn + 3. Points in the margin around the picture answer -1.
int Radar::Click_Cell(int x, int y) const
{
    const int ox = BoxX + AreaX + PixelX, oy = BoxY + AreaY + PixelY;
    if (Zoom <= 0 || x < ox || y < oy || x >= ox + ImageWidth || y >= oy + ImageHeight) return -1;
    return XY_Cell(RadarColumn + (x - ox) / Zoom, RadarRow + (y - oy) / Zoom);
}

CellIndex Radar::Cell_Under_Cursor(int x, int y)
{
    // While the names cover the map, its cells cannot be pointed at, and the question passes to
    // the main view.
    if (Is_Radar_On() && !(RadarFlags & RADAR_NAMES)) {
        const int cell = Click_Cell(x, y);
        if (cell >= 0) return cell;
    }
    return Display::Cell_Under_Cursor(x, y);
}

// Paints one cell from the bottom up: ground, overlay, terrain, then units, each over the last. It
// draws directly on LogicPage and leaves the queue and the cell's flags alone.
void Radar::Plot_Cell(int cell)
{
    if (!In_Map(cell) || !Cell_On_Radar(cell) || !Is_Radar_On() || cell >= Count()) return;
    ViewPort* page = LogicPage;
    if (!page || !page->Lock()) return;
    MapCell& here = (*this)[cell];
    int x, y;
    Cell_To_Pixel(cell, x, y);
    const bool visible = (here.Flags & CELL_VISIBLE) || MapRevealed;
    // Cells not yet revealed get colour 12, and the layers below are skipped for them.
    const int colour = visible ? here.Map_Colour(true) : 12;
    // A result of 0 means there is no single colour to fill with, so the ground itself is drawn:
    // one pixel at scale 1, else the cell's icon shrunk to the square.
    if (colour) {
        Fill_Square(x, y, uint8_t(colour), Zoom, *page);
    } else if (Zoom == 1) {
        Fill_Square(x, y, uint8_t(here.Map_Colour(false)), 1, *page);
    } else {
        const TemplateType* type = TemplateType::Type_Record(here.TType == TEMPLATE_NONE ? TEMPLATE_CLEAR : here.TType);
        const int icon = here.TType == TEMPLATE_NONE ? here.Clear_Icon() : here.TIcon;
        if (type && type->ImageData) {
            // The buffer is shared by all cells, so the last icon is wiped before the next is
            // drawn.
            IconBuffer.Clear(0);
            Draw_Icon(IconBuffer, type->ImageData, icon, 0, 0, nullptr, 0, 0, 24, 24);
            IconBuffer.Scale_Blit(*page, 0, 0, x, y, 24, 24, Zoom, Zoom, 0, nullptr);
        } else {
            Fill_Square(x, y, uint8_t(here.Map_Colour(false)), Zoom, *page);
        }
    }
    if (visible) {
        if (const OverlayType* overlay = OverlayType::Type_Record(here.Overlay)) {
            Draw_Tile(overlay->Radar_Tile(here.OverlayData), x, y, Zoom, *page);
        }
        GameObject* terrain[4] = {};
        int terrains = 0;
        for (GameObject* object = here.First_Occupant(); object && terrains < 4; object = object->Next) {
            if (object->Kind_Of() == ClassKind::Terrain) terrain[terrains++] = object;
        }
        // Terrain can reach over a cell that it does not occupy. An object found both ways is
        // taken once, and four is the limit for the two searches together.
        for (GameObject* object : here.Overlapper) {
            if (object && object->Kind_Of() == ClassKind::Terrain && terrains < 4 &&
                std::find(terrain, terrain + terrains, object) == terrain + terrains) {
                terrain[terrains++] = object;
            }
        }
        // Drawn in ascending depth, so the highest key ends on top; objects with equal keys keep
        // the order in which they were found.
        std::stable_sort(terrain, terrain + terrains,
                         [](GameObject* a, GameObject* b) { return a->Depth_Key() < b->Depth_Key(); });
        for (int i = 0; i < terrains; ++i) {
            if (Zoom == 1) {
                page->Put_Pixel(x, y, 60);
            } else {
                Draw_Tile(static_cast<Terrain*>(terrain[i])->Radar_Tile(cell), x, y, Zoom, *page);
            }
        }
        for (GameObject* object = here.First_Occupant(); object; object = object->Next) {
            const ClassKind kind = object->Kind_Of();
            if (kind != ClassKind::Infantry && kind != ClassKind::Vehicle && kind != ClassKind::Aircraft) continue;
            const TechnoObject* techno = static_cast<const TechnoObject*>(object);
            const House* owner = House::Find_By_Type(object->Owner());
            const bool allied = owner && PlayerHouse && PlayerHouse->Friendly_To_House(owner);
            // State 2 hides the unit from the map unless its owner is friendly to the player. A
            // unit without a known owner counts as not friendly.
            if (techno->CloakState == 2 && !allied) continue;
            const uint8_t shade = owner && owner->Class ? owner->Class->Colour : 0;
            if (kind == ClassKind::Infantry) {
                int dx = 0, dy = 0;
                // Infantry is one pixel, placed by its position in the cell. A lepton of 200 gives
                // 200 / 86 = 2, doubled to 4 in a square of 6 pixels. At scales below 3 it stays
                // in the corner.
                if (Zoom >= 3) {
                    dx = Coord_X_Lepton(object->Coord) / 86;
                    dy = Coord_Y_Lepton(object->Coord) / 86;
                    if (Zoom > 5) {
                        dx *= 2;
                        dy *= 2;
                    }
                }
                page->Put_Pixel(x + dx, y + dy, shade);
            } else {
                Fill_Square(x, y, shade, Zoom, *page);
            }
        }
    }
    page->Unlock();
}

// Finds the cells beneath the cursor's corner strokes. With mark set they are flagged, so that
// Draw_At knows when a plotted cell has damaged the cursor; without it the flag is removed and the
// cell is plotted again, which wipes the strokes.
void Radar::Mark_Cursor(int cell, int count, bool mark)
{
    const int left = Zoom * (Cell_X(cell) - RadarColumn) - count;
    const int top = Zoom * (Cell_Y(cell) - RadarRow) - count;
    // The main view's size is rounded to the nearest whole cell: 5248 leptons count as 21 cells,
    // 5247 as 20.
    const int right = Zoom * (Cell_X(cell) + (TacLeptonWidth + 128) / 256 - RadarColumn) - 1 + count;
    const int bottom = Zoom * (Cell_Y(cell) + (TacLeptonHeight + 128) / 256 - RadarRow) - 1 + count;
    // With a count of 4 a cursor at the view's left edge starts at pixel -4, which belongs to the
    // column before the view; plain division would put it in the first one.
    const int c1 = RadarColumn + Floor_Div(left, Zoom), r1 = RadarRow + Floor_Div(top, Zoom);
    const int c2 = RadarColumn + Floor_Div(right, Zoom), r2 = RadarRow + Floor_Div(bottom, Zoom);
    // Cells that a stroke of 6 pixels can touch: 2 at Zoom 6, 4 at Zoom 2.
    const int along = CURSOR_STROKE / Zoom + 1;
    auto touch = [&](int column, int row) {
        // Only cells of the grid: the countdown pushes the corners past its edges.
        if (column < 0 || row < 0 || column >= MAP_CELL_W || row >= MAP_CELL_H) return;
        const int number = XY_Cell(column, row);
        if (number >= Count()) return;
        if (mark) {
            (*this)[number].Flags |= CELL_RADAR_CURSOR;
        } else {
            (*this)[number].Flags &= ~uint32_t(CELL_RADAR_CURSOR);
            Plot_Cell(number);
        }
    };
    for (int i = 0; i < along; ++i) {
        touch(c1 + i, r1);
        touch(c1, r1 + i);
        touch(c2 - i, r1);
        touch(c2, r1 + i);
        touch(c1 + i, r2);
        touch(c1, r2 - i);
        touch(c2 - i, r2);
        touch(c2, r2 - i);
    }
}

void Radar::Draw_Cursor(bool forced)
{
    const int cell = Coord_Cell(TacticalCoord);
    const int count = Cursor_Countdown();
    // Same place and same size: the strokes on the page still hold, unless the caller knows they
    // were painted over.
    if (!forced && cell == MarkedCell && count == CursorCount) return;
    // The old strokes go first, with the count they were drawn at, since a different count would
    // reach other cells.
    if (MarkedCell >= 0) Mark_Cursor(MarkedCell, CursorCount, false);
    int x1, y1;
    Cell_To_Pixel(cell, x1, y1);
    int x2 = x1 + Zoom * ((TacLeptonWidth + 128) / 256) - 1;
    int y2 = y1 + Zoom * ((TacLeptonHeight + 128) / 256) - 1;
    x1 -= count;
    y1 -= count;
    x2 += count;
    y2 += count;
    Mark_Cursor(cell, count, true);
    ViewPort* page = LogicPage;
    if (page && page->Owner) {
        const int ox = BoxX + AreaX + PixelX, oy = BoxY + AreaY + PixelY;
        // A port the size of the picture confines the strokes to it, and the coordinates below are
        // made relative to its corner.
        ViewPort port(page->Owner, page->XPos + ox, page->YPos + oy, ImageWidth, ImageHeight);
        x1 -= ox;
        x2 -= ox;
        y1 -= oy;
        y2 -= oy;
        const int s = CURSOR_STROKE - 1;
        // Two strokes for each corner, both running inward from it.
        const int strokes[8][4] = {{x1, y1, x1 + s, y1}, {x1, y1, x1, y1 + s}, {x2, y1, x2 - s, y1},
                                   {x2, y1, x2, y1 + s}, {x1, y2, x1 + s, y2}, {x1, y2, x1, y2 - s},
                                   {x2, y2, x2 - s, y2}, {x2, y2, x2, y2 - s}};
        for (const auto& stroke : strokes) {
            if (!port.Lock()) break;
            port.Draw_Line(stroke[0], stroke[1], stroke[2], stroke[3], 4);
            port.Unlock();
        }
    }
    // Kept for the next call, which compares with them and erases by them.
    MarkedCell = cell;
    CursorCount = count;
    RadarFlags &= ~uint32_t(RADAR_CURSOR_REDRAW);
}

void Radar::Draw_Logo(int frame)
{
    if (Logo) Draw_Shape(Logo, frame, BoxX, BoxY + 1, 0, 0, nullptr, nullptr);
}

// Tries the states in turn: names, animation, sidebar hidden, radar off, then the map itself, by
// its queue or in full. Display draws first, so the box lies over its work.
void Radar::Draw_At(bool complete)
{
    Display::Draw_At(complete);
    if (!complete && !(RadarFlags & RADAR_REDRAW) && !FullRedraw) return;
    const int side = PlayerHouse ? int(PlayerHouse->ActLike) : -1;
    if (side != LogoSide) Load_Logo(side);
    if (RadarFlags & RADAR_NAMES) {
        Draw_Names();
        RadarFlags &= ~uint32_t(RADAR_REDRAW);
        return;
    }
    ViewPort* page = LogicPage;
    const int area_x = BoxX + AreaX, area_y = BoxY + AreaY;
    if (RadarFlags & (RADAR_SWITCHING_ON | RADAR_SWITCHING_OFF)) {
        if (Sidebar_Shown()) {
            Draw_Frame_Box(area_x - 1, area_y - 1, AreaWidth + 2, AreaHeight + 2, 1, true);
            if (page && page->Lock()) {
                page->Fill_Rect(int16_t(area_x), int16_t(area_y), int16_t(area_x + AreaWidth - 1),
                                int16_t(area_y + AreaHeight - 1), 0);
                page->Unlock();
            }
            Draw_Logo(Radar_Frame());
            // Asks for another draw, so the animation goes on without an outside cause.
            Mark_Dirty(false);
        }
        RadarFlags &= ~uint32_t(RADAR_REDRAW);
        return;
    }
    // Leaves with RADAR_REDRAW still set, so the radar is drawn once the sidebar is back.
    if (!Sidebar_Shown()) return;
    if (!Is_Radar_On()) {
        Draw_Logo(Radar_Been_On() ? RADAR_FRAME_OFF : 0);
        RadarFlags &= ~uint32_t(RADAR_REDRAW);
        return;
    }
    if (!complete && !FullRedraw) {
        bool cursor = (RadarFlags & RADAR_CURSOR_REDRAW) != 0;
        for (int i = 0; i < PlotCount; ++i) {
            const int cell = PlotList[i];
            // The view may have moved since the cell was queued.
            if (!Cell_On_Radar(cell) || cell >= Count()) continue;
            (*this)[cell].Flags &= ~uint32_t(CELL_RADAR_QUEUED);
            Plot_Cell(cell);
            // Plotting painted over a cursor stroke, so the cursor must be drawn again even if it
            // has not moved.
            if ((*this)[cell].Flags & CELL_RADAR_CURSOR) cursor = true;
        }
        // A full list may have turned cells away. The view is searched for marks, and the cells
        // found are left for the next draw, for which RADAR_REDRAW stays set.
        if (PlotCount == RADAR_DOT_MAX) {
            // Cells that found the list full kept their mark; collect them now.
            PlotCount = 0;
            for (int r = RadarRow; r < RadarRow + ViewHeight && PlotCount < RADAR_DOT_MAX; ++r) {
                for (int c = RadarColumn; c < RadarColumn + ViewWidth && PlotCount < RADAR_DOT_MAX; ++c) {
                    const int cell = XY_Cell(c, r);
                    if (cell < Count() && ((*this)[cell].Flags & CELL_RADAR_QUEUED)) PlotList[PlotCount++] = int16_t(cell);
                }
            }
        } else {
            PlotCount = 0;
        }
        if (PlotCount == 0) {
            RadarFlags &= ~uint32_t(RADAR_REDRAW);
        } else {
            Mark_Dirty(false);
        }
        Draw_Cursor(cursor);
        return;
    }
    Draw_Logo(RADAR_FRAME_ON);
    if (page && page->Lock()) {
        page->Fill_Rect(int16_t(area_x), int16_t(area_y), int16_t(area_x + AreaWidth - 1),
                        int16_t(area_y + AreaHeight - 1), PixelX || PixelY ? 13 : 12);
        page->Unlock();
    }
    // Every cell is plotted, so nothing stays queued.
    for (int cell = 0; cell < MAP_CELL_TOTAL && cell < Count(); ++cell) {
        (*this)[cell].Flags &= ~uint32_t(CELL_RADAR_QUEUED);
        // Plot_Cell skips cells outside the view, so the loop can run over the whole grid and
        // clear old marks there too.
        Plot_Cell(cell);
    }
    PlotCount = 0;
    // The fill and the plotting wiped the cursor, so it is drawn whatever its last state.
    Draw_Cursor(true);
    FullRedraw = false;
    RadarFlags &= ~uint32_t(RADAR_REDRAW);
}

// Collects one line of the names list. It answers false if there is no house or no name to show;
// name must have room for size characters.
bool Radar::Names_Row(const House* house, char* name, int size, int& colour, int& kills)
{
    if (!house || !name || size <= 0) return false;
    name[0] = '\0';
    colour = house->Is_Defeated() ? 13 : house->RemapColour;
    kills = 0;
    for (int i = 0; i < 10 && i < HOUSE_TYPE_COUNT; ++i) kills += house->UnitsKilled[i] + house->BuildingsKilled[i];
    const char* source = nullptr;
    size_t length = 0;
    if (house->Is_Human()) {
        // The player's number packs the colour into the high four bits and the side into the low
        // four: colour 3 and side 2 give 0x32.
        const uint8_t id = uint8_t((house->RemapColour << 4) | (uint8_t(house->ActLike) & 0x0F));
        for (int player = 0; player < MPlayerCount && player < MPLAYER_MAX; ++player) {
            const uint8_t player_id = PlayerIds[player];
            if (player_id == id) {
                source = MPlayerNames[player];
                // The length is bounded by the array, since a name that fills it may have no
                // terminator.
                length = strnlen(source, sizeof MPlayerNames[player]);
                break;
            }
        }
    } else {
        source = Text_String(TEXT_COMPUTER);
        length = source ? std::strlen(source) : 0;
    }
    if (!source || length == 0) return false;
    // Names over nine characters are cut and end in a dot: "Commander1" becomes "Commander."
    if (length > NAME_SHOWN_MAX) {
        std::snprintf(name, size_t(size), "%.*s.", NAME_SHOWN_MAX, source);
    } else {
        std::snprintf(name, size_t(size), "%.*s", int(length), source);
    }
    return true;
}

void Radar::Draw_Names()
{
    if (!Sidebar_Shown()) return;
    const int k = Screen_Factor();
    const int left = BoxX + AreaX, top = BoxY + AreaY, right = left + AreaWidth - 2;
    Draw_Logo(RADAR_FRAME_ON);
    Fill_Dialog_Rect(left, top, left + AreaWidth - 1, top + AreaHeight - 1, 12);
    Print_Text_Id(TEXT_PLAYER, left, top, 14, 0, 0x4016);
    // The style differs from the one before by 0x0200, which makes right the text's right end.
    Print_Text_Id(TEXT_KILLS, right, top, 14, 0, 0x4216);
    const int line = top + 6 * k + 1;
    if (ViewPort* page = LogicPage; page && page->Lock()) {
        page->Draw_Line(left, line, left + AreaWidth - 1, line, 14);
        page->Unlock();
    }
    int y = line + 2 * k;
    const int last = HOUSE_MULTI1 + std::min(int(MPlayerMax), MPLAYER_MAX) - 1;
    for (int id = HOUSE_MULTI1; id <= last && id < HOUSE_TYPE_COUNT; ++id) {
        char name[16];
        int colour = 0, kills = 0;
        // A house without a line takes no room: y moves on below for shown lines alone.
        if (!Names_Row(House::Find_By_Type(id), name, int(sizeof name), colour, kills)) continue;
        // Font 6 with the scheme table reads the colour as a scheme number, so a defeated house's
        // 13 picks row 13.
        Print_Format("%s", left, y, colour, 12, 0x4016, name);
        Print_Format("%2d", right, y, colour, 12, 0x4216, kills);
        y += 6 * k + 1;
    }
}

void Radar::Show_Player_Names(bool on)
{
    if (on) {
        RadarFlags |= RADAR_NAMES;
    } else {
        RadarFlags &= ~uint32_t(RADAR_NAMES);
    }
    RadarFlags |= RADAR_REDRAW;
    Mark_Dirty(true);
}

// When GameType is not 0, the button goes round from close view to whole map to names and back to
// the close view. Otherwise it just flips the scale. With the radar off it can still show or hide
// the names, but for a GameType of 0 it does nothing.
void Radar::Map_Button()
{
    const bool network = GameType != 0;
    const int cell = Coord_Cell(TacticalCoord);
    if (Is_Radar_On()) {
        if ((RadarFlags & RADAR_ZOOMED) || !network) {
            Zoom_Mode(cell);
        } else if (RadarFlags & RADAR_NAMES) {
            Show_Player_Names(false);
            Zoom_Mode(cell);
        } else {
            Show_Player_Names(true);
        }
    } else if (network) {
        Show_Player_Names(!(RadarFlags & RADAR_NAMES));
    }
}

// Works out what the first selected object would do at the cell. The object parameter is an
// output: it is cleared at the start and stays null if the order concerns the ground.
ActionType Radar::Click_Order(int cell, GameObject*& object)
{
    object = nullptr;
    if (SelectedObjects.Used_Count() == 0 || !SelectedObjects[0] || !In_Map(cell) || cell >= Count()) {
        return ACTION_NONE;
    }
    MapCell& here = (*this)[cell];
    const bool visible = (here.Flags & CELL_VISIBLE) || MapRevealed;
    // An unrevealed cell is treated as bare ground, so the order does not give away what stands
    // there.
    object = visible ? here.Object_Here(PIXELS_PER_CELL / 2, PIXELS_PER_CELL / 2) : nullptr;
    ActionType action =
        object ? SelectedObjects[0]->Action_For(object) : SelectedObjects[0]->Action_For(CellIndex(cell));
    if (action == ACTION_NONE) {
        // Pointing at an object that is already selected yields no order; any other place without
        // one shows as a move that is not possible.
        if (object && object->Is_Selected()) {
            object = nullptr;
        } else {
            action = ACTION_NOMOVE;
        }
    } else if (!Allowed_On_Radar(action)) {
        action = ACTION_NONE;
        object = nullptr;
    }
    return action;
}

// Answers false just when the radar is off. Clicks on the names or the margin are swallowed
// without effect.
bool Radar::Action(uint32_t flags, KeyCode&)
{
    if (!Is_Radar_On()) return false;
    if (RadarFlags & RADAR_NAMES) return true;
    const int cell = Click_Cell(GadgetMouseX, GadgetMouseY);
    if (cell < 0 || !In_Map(cell)) return true;
    if (SelectedObjects.Used_Count() > 0 && SelectedObjects[0]) {
        GameObject* object = nullptr;
        const ActionType action = Click_Order(cell, object);
        const bool visible = ((*this)[cell].Flags & CELL_VISIBLE) || MapRevealed;
        // The three inputs are tested on their own, as several flags may be set in one call. The
        // order goes out on the left press.
        if (flags & INPUT_RIGHT_PRESS) Right_Down();
        if (flags & INPUT_LEFT_UP) Left_Up(!visible, object, action, true);
        if (flags & INPUT_LEFT_PRESS) Left_Release(cell, 12, 12, object, action, true);
        return true;
    }
    if (flags & INPUT_LEFT_PRESS) {
        // Puts the clicked cell in the middle: with a main view of 20 cells, column 50 moves its
        // left edge to column 40, though not left of the map area.
        const int column = std::max(int(MapCellX), Cell_X(cell) - (TacLeptonWidth / 256) / 2);
        const int row = std::max(int(MapCellY), Cell_Y(cell) - (TacLeptonHeight / 256) / 2);
        Move_Tactical_View(Cell_Coord(XY_Cell(column, row)));
        DisplayFlags |= DISPLAY_REDRAW;
        Mark_Dirty(true);
        // The cursor starts four pixels wider on each side and closes in over the next frames.
        Set_Cursor_Countdown(4);
    } else if (flags & INPUT_RIGHT_PRESS) {
        Zoom_Mode(cell);
    }
    return true;
}
