/*
 * Works out what a map cell is and what happens in it: its land, who stands there, how its walls
 * and concrete join, and what damage or harvesting leaves behind. A cell holds no position; its
 * number comes from its place in MapScreen, and neighbours are found from that number. Land is a
 * stored result of overlay and template, so code here that removes an overlay calls Recompute_Land
 * and then Redraw_Objects. Occupants form a chain through their Next links, with OccupyFlags
 * beside it as a quick summary that Enter_Footprint and Leave_Footprint update.
 */
#include "code/world/cell.h"

#include "code/interface/mouse.h"
#include "code/world/house.h"
#include "code/world/logic.h"
#include "code/shell/globals.h"
#include "code/world/object.h"
#include "code/world/overlay.h"
#include "code/world/techno.h"
#include "library/globals.h"
#include "library/random.h"

#include <initializer_list>

// The rows are indexed by LandType, so their order must follow that enum. Only the first two,
// clear and road, can be built on.
const LandTypeRecord LandTypes[LAND_COUNT] = {
    {66, {112, 112, 112, 160, 255, 192, 0}, true},
    {68, {192, 160, 160, 160, 255, 192, 0}, true},
    {11, {0, 0, 0, 0, 255, 192, 255}, false},
    {13, {0, 0, 0, 0, 255, 0, 0}, false},
    {13, {0, 0, 0, 0, 255, 0, 0}, false},
    {143, {112, 112, 112, 160, 255, 192, 0}, false},
    {66, {112, 112, 112, 160, 255, 192, 0}, false},
};

BitVector CellRedraw;

// These pointers start out null, and a null entry makes the helpers below fall back to harmless
// answers: clear land, not a wall, icon present.
const TemplateRules* TemplateTypeRules[TEMPLATE_TYPE_COUNT];
const OverlayRules* OverlayTypeRules[OVERLAY_TYPE_COUNT];
bool SmudgeIsFoundation[SMUDGE_TYPE_COUNT];

const TemplateRules* Template_Rules(uint8_t type) { return type < TEMPLATE_TYPE_COUNT ? TemplateTypeRules[type] : nullptr; }
const OverlayRules* Overlay_Rules(uint8_t type) { return type < OVERLAY_TYPE_COUNT ? OverlayTypeRules[type] : nullptr; }

bool Overlay_Is_Wall(uint8_t type)
{
    const OverlayRules* rules = Overlay_Rules(type);
    return rules && (rules->Flags & OVERLAY_IS_WALL);
}

LandType Overlay_Land(uint8_t type)
{
    const OverlayRules* rules = Overlay_Rules(type);
    return rules && rules->Land < LAND_COUNT ? LandType(rules->Land) : LAND_CLEAR;
}

bool Template_Icon_Exists(uint8_t type, uint8_t icon)
{
    const TemplateRules* rules = Template_Rules(type);
    if (!rules) return true;
    // A block 3 wide and 2 high takes icons 0 to 5. This test also keeps the icon map lookup below
    // within the block.
    if (icon >= rules->Width * rules->Height) return false;
    return !rules->IconMap || rules->IconMap[icon] != 255;
}

namespace {

// Icons in the 255-ended AltIcons list get AltLand, the others Land. An unknown type or a land
// number outside the table counts as clear, so the result can index LandTypes.
LandType Template_Land(uint8_t type, uint8_t icon)
{
    const TemplateRules* rules = Template_Rules(type);
    if (!rules) return LAND_CLEAR;
    if (rules->AltIcons) {
        for (const uint8_t* alt = rules->AltIcons; *alt != 255; ++alt) {
            if (*alt == icon) return rules->AltLand < LAND_COUNT ? LandType(rules->AltLand) : LAND_CLEAR;
        }
    }
    return rules->Land < LAND_COUNT ? LandType(rules->Land) : LAND_CLEAR;
}

// The data at which a wall of these types has nothing left to stand on.
int Wall_Vanish_Data(uint8_t type)
{
    // The high four bits of wall data are the damage level, the low four the joined sides. So 16
    // is level 1 with no side joined, 32 level 2 and 48 level 3; a wall that still has a joined
    // side does not match. The -1 matches no data.
    switch (type) {
    case 1:
    case 4: return 16;
    case 2: return 32;
    case 3: return 48;
    default: return -1;
    }
}

// The lepton bytes of the five infantry spots.
const uint8_t Spot_X[5] = {0x80, 0x40, 0xC0, 0x40, 0xC0};
// Pairs with Spot_X by index: 0 is the centre, 1 low x and low y, 2 high x, 3 high y, 4 both high.
// Spot_Number returns the same numbering, so the two must change together.
const uint8_t Spot_Y[5] = {0x80, 0x40, 0x40, 0xC0, 0xC0};

constexpr uint32_t SPECIAL_SCATTER_ALL = 1u << 23;

}  // namespace

MapCell::MapCell()
    : Flags(0), TType(TEMPLATE_NONE), TIcon(0), Overlay(OVERLAY_NONE), OverlayData(0), Smudge(SMUDGE_NONE),
      SmudgeData(0), Owner(OWNER_NONE), SecondOwner(OWNER_NONE), OccupierPtr(nullptr), Overlapper{}, OccupyFlags(0),
      Land(LAND_CLEAR)
{
}

CellIndex MapCell::Cell_Number() const { return CellIndex(MapScreen.Index_Of(this)); }

// The cell number is row * 64 + column, and a coordinate holds y in its upper 16 bits and x in its
// lower, 256 leptons to a cell. Cell 67 is row 1, column 3, so its centre is 0x01800380.
Coord MapCell::Cell_Centre() const
{
    int cell = Cell_Number();
    return (Coord((((cell >> 6) & 63) << 8) + 0x80) << 16) | Coord(((cell & 63) << 8) + 0x80);
}

// Repeats a 4 by 4 block of icons over the map by the low two bits of row and column: cell 67, at
// row 1 and column 3, gets 1 * 4 + 3 = 7.
int MapCell::Clear_Icon() const
{
    int cell = Cell_Number();
    return ((cell >> 6) & 3) * 4 + (cell & 3);
}

// East and west run on into the next row; only the grid's ends stop.
MapCell& MapCell::Neighbour_Cell(int direction)
{
    // The unsigned cast sends negative directions here too. Getting the cell itself back means
    // there is no neighbour, which callers detect by comparing addresses; Refresh_Wall_Shapes
    // passes 8 on purpose to reach its own cell.
    if (uint32_t(direction) >= 8) return *this;
    int cell = Cell_Number() + AdjacentCell[direction];
    if (cell < 0 || cell >= MAP_CELL_TOTAL || cell >= MapScreen.Count()) return *this;
    return MapScreen[cell];
}

const MapCell& MapCell::Neighbour_Cell(int direction) const
{
    // Casting const away is harmless here, as the other overload changes nothing in the cell.
    return const_cast<MapCell*>(this)->Neighbour_Cell(direction);
}

// Released heads are dropped; a live occupant behind them becomes the head.
GameObject* MapCell::First_Occupant()
{
    GameObject* object = OccupierPtr;
    while (object && !object->Is_Active()) object = object->Next;
    // Only leading inactive objects are dropped. Others may remain further down the chain, so
    // loops that start here still test Is_Active on each object.
    OccupierPtr = object;
    return object;
}

GameObject* MapCell::Find_Object_Here(ClassKind kind)
{
    for (GameObject* object = First_Occupant(); object; object = object->Next) {
        if (object->Is_Active() && object->Kind_Of() == kind) return object;
    }
    return nullptr;
}

GameObject* MapCell::Techno_Here(int x, int y)
{
    // Turns pixels, 24 to a cell, into leptons, 256 to a cell, rounding to the nearest: pixel 1
    // gives 268 / 24 = 11, pixel 12 gives 128.
    int lx = (x * 256 + 12) / 24;
    int ly = (y * 256 + 12) / 24;
    GameObject* nearest = nullptr;
    int best = 0;
    for (GameObject* object = First_Occupant(); object; object = object->Next) {
        if (!object->Is_Active() || !object->Has_Techno_Layer()) continue;
        Coord centre = object->Body_Centre();
        int distance = Octagonal_Distance(int(centre & 0xFF) - lx, int((centre >> 16) & 0xFF) - ly);
        // The strict comparison leaves a tie with the object found earlier in the chain.
        if (!nearest || distance < best) {
            nearest = object;
            best = distance;
        }
    }
    return nearest;
}

// The order sets the priority: an aircraft wins wherever the point is, then the techno nearest to
// the point, and terrain only when neither is there.
GameObject* MapCell::Object_Here(int x, int y)
{
    if (GameObject* aircraft = Find_Object_Here(ClassKind::Aircraft)) return aircraft;
    if (GameObject* techno = Techno_Here(x, y)) return techno;
    return Terrain_Here();
}

int MapCell::Map_Colour(bool no_land)
{
    // A building's house colour comes before the land. With no_land set, a cell without a building
    // gives 0 instead of its land colour.
    if (GameObject* building = Building_Here()) {
        const House* house = House::Find_By_Type(building->Owner());
        return house && house->Class ? house->Class->Colour : 0;
    }
    if (no_land) return 0;
    return LandTypes[Land < LAND_COUNT ? Land : uint8_t(LAND_CLEAR)].RadarColour;
}

Trigger* MapCell::Trigger_Here() const
{
    if (!(Flags & CELL_TRIGGER)) return nullptr;
    int cell = Cell_Number();
    if (cell < 0 || cell >= CellTriggers.Slot_Capacity()) return nullptr;
    return CellTriggers[cell];
}

bool MapCell::Is_Clear_To_Build()
{
    // While a scenario is being set up every cell passes, whatever it holds.
    if (ScenarioInit > 0) return true;
    // Enter_Footprint sets no occupancy bit for infantry, among others, so the chain is checked as
    // well as the bits.
    if (OccupyFlags || (Flags & CELL_FLAG) || First_Occupant()) return false;
    // A foundation smudge blocks building only while the cell has an owner.
    if (Smudge != SMUDGE_NONE && Smudge < SMUDGE_TYPE_COUNT && SmudgeIsFoundation[Smudge] && Owner != OWNER_NONE) return false;
    if (Overlay != OVERLAY_NONE && Overlay_Is_Wall(Overlay)) return false;
    return LandTypes[Land < LAND_COUNT ? Land : uint8_t(LAND_CLEAR)].Buildable;
}

LandType MapCell::Recompute_Land()
{
    LandType land = LAND_CLEAR;
    // An overlay decides the land only if its own land is not clear; otherwise the ground beneath
    // shows through.
    if (Overlay != OVERLAY_NONE && Overlay_Land(Overlay) != LAND_CLEAR) {
        land = Overlay_Land(Overlay);
    } else if (TType == TEMPLATE_NONE) {
        // A cell without a template takes the land of template type 0, icon 0.
        land = Template_Land(0, 0);
    } else {
        land = Template_Land(TType, TIcon);
    }
    Land = land;
    return land;
}

void MapCell::Redraw_Objects(bool forced)
{
    int cell = Cell_Number();
    if (!MapScreen.In_View(cell)) return;
    // One redraw per cell is enough until its bit is cleared; forced goes past this check.
    if (!forced && CellRedraw[cell]) return;
    MapScreen.Mark_Dirty(false);
    MapScreen.DisplayFlags |= DISPLAY_REDRAW;
    // Set before the objects are marked, so an unforced call that comes back to this cell returns
    // at once instead of recursing.
    CellRedraw[cell] = true;
    for (GameObject* object = First_Occupant(); object; object = object->Next) {
        if (object->Is_Active()) object->Mark_Area(MARK_CHANGE);
    }
    for (GameObject* object : Overlapper) {
        if (object) object->Mark_Area(MARK_CHANGE);
    }
}

bool MapCell::Occupant_Chain_Holds(const GameObject* object) const
{
    for (const GameObject* here = OccupierPtr; here; here = here->Next) {
        if (here == object) return true;
    }
    return false;
}

void MapCell::Enter_Footprint(GameObject* object)
{
    // Entering twice must be refused: linking the head in front of itself would make its Next
    // point to itself, and every walk of the chain would run forever.
    if (!object || Occupant_Chain_Holds(object)) return;
    object->Next = OccupierPtr;
    OccupierPtr = object;
    int cell = Cell_Number();
    MapScreen.Radar_Dot(cell);
    if ((Flags & CELL_VISIBLE) || GameType != 0) object->On_Reveal(PlayerHouse);
    // Vehicles and aircraft share one bit. Infantry gets none here; its spots are bits 0 to 4 of
    // the same byte.
    switch (object->Kind_Of()) {
    case ClassKind::Vehicle:
    case ClassKind::Aircraft: OccupyFlags |= OCCUPY_UNIT; break;
    case ClassKind::Structure: OccupyFlags |= OCCUPY_BUILDING; break;
    case ClassKind::Terrain: OccupyFlags |= OCCUPY_TERRAIN; break;
    default: break;
    }
}

void MapCell::Leave_Footprint(GameObject* object)
{
    if (!object) return;
    // Walking the links rather than the objects lets the head and a later occupant be unlinked the
    // same way. The walk ends on a null link when the object is not in the chain.
    GameObject** link = &OccupierPtr;
    while (*link && *link != object) link = &(*link)->Next;
    if (*link) {
        *link = object->Next;
        // Next is also the link of a cargo chain, so it must not keep pointing at this cell's
        // occupants.
        object->Next = nullptr;
    }
    MapScreen.Radar_Dot(Cell_Number());
    switch (object->Kind_Of()) {
    case ClassKind::Vehicle:
    case ClassKind::Aircraft: OccupyFlags &= uint8_t(~OCCUPY_UNIT); break;
    case ClassKind::Structure: OccupyFlags &= uint8_t(~OCCUPY_BUILDING); break;
    case ClassKind::Terrain: OccupyFlags &= uint8_t(~OCCUPY_TERRAIN); break;
    default: break;
    }
}

void MapCell::Add_Overlap(GameObject* object)
{
    if (!object) return;
    for (GameObject* here : Overlapper) {
        if (here == object) return;
    }
    bool placed = false;
    for (int i = 2; i >= 0 && !placed; --i) {
        if (!Overlapper[i]) {
            Overlapper[i] = object;
            placed = true;
        }
    }
    // With all three slots taken, a structure pushes out the first entry that is neither structure
    // nor terrain; any other newcomer is left out. Not having been placed means no slot is null,
    // so the entries can be used unchecked.
    if (!placed && object->Kind_Of() == ClassKind::Structure) {
        for (GameObject*& here : Overlapper) {
            ClassKind kind = here->Kind_Of();
            if (kind != ClassKind::Structure && kind != ClassKind::Terrain) {
                here = object;
                break;
            }
        }
    }
    if (Flags & CELL_VISIBLE) object->On_Reveal(PlayerHouse);
}

// Points within 60 leptons of the middle belong to spot 0; beyond that the quadrant decides. Low
// bytes x 0xC0, y 0x40 give dx 64, dy -64 and so spot 1 + 1 + 0 = 2. An offset of exactly 0 counts
// as the low side.
int MapCell::Spot_Number(Coord coord)
{
    int dx = int(coord & 0xFF) - 128;
    int dy = int((coord >> 16) & 0xFF) - 128;
    if (Octagonal_Distance(dx, dy) < 60) return 0;
    return 1 + (dx > 0 ? 1 : 0) + (dy > 0 ? 2 : 0);
}

// The spot must be 0 to 4, since it indexes the tables unchecked. Cell 67, spot 2 gives x 0x03C0
// and y 0x0140, so 0x014003C0.
Coord MapCell::Spot_Coord(CellIndex cell, int spot)
{
    Coord x = (Coord(cell & 63) << 8) | Spot_X[spot];
    Coord y = (Coord((cell >> 6) & 63) << 8) | Spot_Y[spot];
    return (y << 16) | x;
}

// Returns 0 when nothing is free, which no real spot can equal because its low bytes are nonzero.
// With any set, occupancy is ignored and the spot nearest the coordinate comes back even if taken.
Coord MapCell::Nearest_Free_Spot(Coord coord, bool any)
{
    static const uint8_t after[5][4] = {
        {0, 0, 0, 0}, {0, 2, 3, 4}, {0, 1, 4, 3}, {0, 1, 4, 2}, {0, 2, 3, 1},
    };
    static const uint8_t from_centre[4][4] = {{1, 2, 3, 4}, {2, 3, 4, 1}, {3, 4, 1, 2}, {4, 1, 2, 3}};
    int spot = Spot_Number(coord);
    if (!any) {
        if (OccupyFlags & (OCCUPY_UNIT | OCCUPY_TERRAIN)) return 0;
        if (!(OccupyFlags & (1 << spot))) return Spot_Coord(Cell_Number(), spot);
        // From the centre a random row chooses which corner is tried first. From a corner the
        // centre comes first, then the other corners in a fixed order, so row 0 of the other table
        // is only a filler.
        const uint8_t* order = spot == 0 ? from_centre[Random_In_Range(0, 3)] : after[spot];
        for (int i = 0; i < 4; ++i) {
            if (!(OccupyFlags & (1 << order[i]))) return Spot_Coord(Cell_Number(), order[i]);
        }
        return 0;
    }
    return Spot_Coord(Cell_Number(), spot);
}

void MapCell::Refresh_Concrete_Shape()
{
    // Rows are 64 cells long, so the low bit of the cell number is that of the column. Odd columns
    // look east and even ones west, each also north and south.
    bool odd = (Cell_Number() & 1) != 0;
    static const int even_sides[5] = {DIR_N, DIR_S, DIR_SW, DIR_W, DIR_NW};
    static const int odd_sides[5] = {DIR_N, DIR_NE, DIR_E, DIR_SE, DIR_S};
    const int* sides = odd ? odd_sides : even_sides;
    int pattern = 0;
    for (int i = 0; i < 5; ++i) {
        // Bit i of the pattern stands for sides[i], so its meaning depends on the column: 4 is
        // east in an odd column but southwest in an even one.
        const MapCell& next = Neighbour_Cell(sides[i]);
        if (&next != this && next.Overlay == OVERLAY_CONCRETE) pattern |= 1 << i;
    }

    if (Overlay == OVERLAY_CONCRETE) {
        auto in = [pattern](std::initializer_list<int> list) {
            for (int value : list) {
                if (value == pattern) return true;
            }
            return false;
        };
        // The pattern picks the piece, with the last branch taking whatever is not listed. In an
        // odd column, concrete to the north and south gives 1 + 16 = 17 and so piece 1.
        uint8_t piece;
        if (odd) {
            if (in({2, 3, 5, 6, 7, 19})) {
                piece = 10;
            } else if (in({0, 1, 4, 9, 14, 16, 17, 18})) {
                piece = 1;
            } else if (in({8, 12, 20, 24, 25, 28})) {
                piece = 8;
            } else {
                piece = 2;
            }
        } else {
            if (in({4, 6, 7, 10, 12, 14})) {
                piece = 9;
            } else if (in({0, 1, 2, 3, 5, 8, 18, 28})) {
                piece = 0;
            } else if (in({9, 16, 17, 19, 24, 25})) {
                piece = 11;
            } else {
                piece = 3;
            }
        }
        if (piece != OverlayData) {
            OverlayData = piece;
            Redraw_Objects(false);
        }
        return;
    }

    // A corner closed on two or three sides is filled in.
    int closing;
    // In effect an odd column needs east and an even one west, together with north or south.
    // Pattern 5 in an odd column, north and east, is filled; 17, north and south alone, is not.
    if (odd) {
        int n = pattern & 1, e = (pattern >> 2) & 1, s = (pattern >> 4) & 1;
        closing = (n && e && !s) || (e && s && !n) || (n && e && s);
    } else {
        int n = pattern & 1, s = (pattern >> 1) & 1, w = (pattern >> 3) & 1;
        closing = (n && w && !s) || (s && w && !n) || (n && s && w);
    }
    if (closing) Write_Overlay(OVERLAY_CONCRETE, Cell_Number());
}

void MapCell::Refresh_Wall_Shapes()
{
    // The last entry, 8, is this cell itself, so it is handled after its four neighbours.
    static const int order[5] = {DIR_N, DIR_E, DIR_S, DIR_W, 8};
    static const int sides[4] = {DIR_N, DIR_E, DIR_S, DIR_W};
    for (int which : order) {
        MapCell& cell = Neighbour_Cell(which);
        // At the ends of the grid a missing neighbour comes back as this cell, which would
        // otherwise be handled more than once.
        if (which < 8 && &cell == this) continue;
        if (cell.Overlay == OVERLAY_NONE || !Overlay_Is_Wall(cell.Overlay)) continue;
        uint8_t mask = 0;
        for (int i = 0; i < 4; ++i) {
            const MapCell& next = cell.Neighbour_Cell(sides[i]);
            // Only walls of the same type join: north is 1, east 2, south 4 and west 8.
            if (&next != &cell && next.Overlay == cell.Overlay) mask |= uint8_t(1 << i);
        }
        // The damage level is kept and only the joined sides change: 0x21 with neighbours now east
        // and west becomes 0x2A.
        cell.OverlayData = uint8_t((cell.OverlayData & 0xF0) | mask);
        int gone = Wall_Vanish_Data(cell.Overlay);
        // A damaged wall can vanish by losing its last neighbour: type 2 at 0x21 drops to 0x20,
        // which is 32.
        if (gone >= 0 && cell.OverlayData == gone) {
            cell.Overlay = OVERLAY_NONE;
            cell.OverlayData = 0;
            Unreference_Everywhere(As_Target(cell.Cell_Number()), true);
        }
        cell.Recompute_Land();
        cell.Redraw_Objects(false);
    }
}

int MapCell::Deplete_Davezozo(int amount)
{
    if (amount <= 0 || Land != LAND_DAVEZOZO) return 0;
    // Taking 3 from 5 leaves 2 and returns 3. Asking for 5 or more returns the 5 that were there
    // and removes the overlay, so the caller must use the result, not the amount it asked for.
    if (amount < OverlayData) {
        OverlayData = uint8_t(OverlayData - amount);
        return amount;
    }
    int taken = OverlayData;
    Overlay = OVERLAY_NONE;
    OverlayData = 0;
    Recompute_Land();
    Redraw_Objects(false);
    return taken;
}

int MapCell::Change_Davezozo(bool randomise)
{
    if (Overlay == OVERLAY_NONE || Overlay_Land(Overlay) != LAND_DAVEZOZO) return 0;
    static const uint8_t density[9] = {0, 1, 3, 4, 6, 7, 8, 10, 11};
    if (randomise) Overlay = uint8_t(Random_In_Range(OVERLAY_DAVEZOZO_FIRST, OVERLAY_DAVEZOZO_LAST));
    int count = 0;
    for (int direction = 0; direction < 8; ++direction) {
        const MapCell& next = Neighbour_Cell(direction);
        if (&next != this && next.Overlay != OVERLAY_NONE && Overlay_Land(next.Overlay) == LAND_DAVEZOZO) ++count;
    }
    // Density grows with the number of neighbours that also hold davezozo. Four of them give 6,
    // and the value returned is (6 + 1) * 25 = 175.
    OverlayData = density[count];
    return (OverlayData + 1) * 25;
}

// True only when this hit brings the wall down; a hit that fails or merely raises the damage level
// returns false.
bool MapCell::Damage_Wall(int damage)
{
    if (Overlay == OVERLAY_NONE || !Overlay_Is_Wall(Overlay)) return false;
    const OverlayRules* rules = Overlay_Rules(Overlay);
    int strength = rules->Strength;
    // Damage at or above the strength gets through without a roll. Below it the chance grows with
    // the damage: 5 against 20 needs a roll under 5.
    if (damage < strength && Random_In_Range(0, strength) >= damage) return false;
    // Adding 16 raises the damage level by one and leaves the joined sides alone. With
    // DamageLevels at 2, a fresh wall survives the first such hit at level 1 and falls to the
    // second.
    OverlayData = uint8_t(OverlayData + 16);
    if ((OverlayData >> 4) < rules->DamageLevels) {
        Redraw_Objects(false);
        return false;
    }
    Unreference_Everywhere(As_Target(Cell_Number()), true);
    Owner = OWNER_NONE;
    Overlay = OVERLAY_NONE;
    OverlayData = 0;
    Recompute_Land();
    Redraw_Objects(false);
    // The overlay must be gone by now so that the neighbours drop their joined side. One of them
    // may vanish in this first pass, and the four calls after it then update the walls that were
    // joined to that one.
    Refresh_Wall_Shapes();
    Neighbour_Cell(DIR_N).Refresh_Wall_Shapes();
    Neighbour_Cell(DIR_W).Refresh_Wall_Shapes();
    Neighbour_Cell(DIR_S).Refresh_Wall_Shapes();
    Neighbour_Cell(DIR_E).Refresh_Wall_Shapes();
    return true;
}

void MapCell::Update_Threat(int house, int32_t threat)
{
    const int region = Map::Region_Of(Cell_Number());
    const House* owner = House::Find_By_Type(house);
    // The houses in play only; the sums come out the same in any order.
    for (int32_t i = 0; i < Houses.Count(); ++i) {
        House* other = Houses[i];
        const int id = other->Class_Id();
        // Skips the house itself, and any entry that is not the one Find_By_Type gives for its id.
        if (id == house || House::Find_By_Type(id) != other) continue;
        if (owner && owner->Friendly_To(id)) continue;
        other->Distribute_Threat(region, threat);
    }
    if (DebugThreat) MapScreen.Mark_Dirty(true);
}

void MapCell::Scatter_Occupants(Coord coord, bool forced)
{
    for (GameObject* object = First_Occupant(); object; object = object->Next) {
        if (!object->Is_Active()) continue;
        const House* owner = House::Find_By_Type(object->Owner());
        // Unless the special flag moves everyone, only technos not owned by a human step aside;
        // one whose house is not found counts as not human.
        if ((SpecialFlags & SPECIAL_SCATTER_ALL) || (object->Has_Techno_Layer() && !(owner && owner->Is_Human()))) {
            object->Step_Aside(coord, forced);
        }
    }
}

void MapCell::Reveal_Cloaked_Occupants()
{
    for (GameObject* object = First_Occupant(); object; object = object->Next) {
        if (object->Is_Active()) object->Flicker_Cloak();
    }
}

bool MapCell::Plant_Flag(int house)
{
    // The flag is tested separately because Is_Clear_To_Build lets everything through during
    // scenario setup.
    if ((Flags & CELL_FLAG) || !Is_Clear_To_Build()) return false;
    Flags |= CELL_FLAG;
    Owner = uint8_t(house);
    Redraw_Objects(false);
    return true;
}

bool MapCell::Lift_Flag()
{
    if (!(Flags & CELL_FLAG)) return false;
    Flags &= ~CELL_FLAG;
    // Plant_Flag put the flag's house in Owner, so lifting the flag leaves the cell without an
    // owner.
    Owner = OWNER_NONE;
    Redraw_Objects(false);
    return true;
}
