// One of the 4096 map cells: its terrain tile, overlay and smudge, its land,
// who stands in it and whose image reaches into it, what the player has
// seen of it, and the cell-level rules (land, walls, concrete, davezozo,
// infantry spots, crates).
#pragma once

#include <cstdint>

#include "library/types.h"
#include "library/vector.h"

class GameObject;
class Trigger;
class House;

enum LandType : uint8_t {
    LAND_CLEAR = 0,
    LAND_ROAD = 1,
    LAND_WATER = 2,
    LAND_ROCK = 3,
    LAND_WALL = 4,
    LAND_DAVEZOZO = 5,
    LAND_BEACH = 6,
};
constexpr int LAND_COUNT = 7;
constexpr int MOVE_CLASS_COUNT = 7;

struct LandTypeRecord {
    uint8_t RadarColour;
    uint8_t Speed[MOVE_CLASS_COUNT];  // by movement class of the mover
    bool Buildable;
};
extern const LandTypeRecord LandTypes[LAND_COUNT];

// Cell flag bits.
enum : uint32_t {
    CELL_RADAR_QUEUED = 0x01,
    CELL_PLACEMENT = 0x02,
    CELL_MAPPED = 0x04,
    CELL_VISIBLE = 0x08,
    CELL_TRIGGER = 0x10,
    CELL_WAYPOINT = 0x20,
    CELL_RADAR_CURSOR = 0x40,
    CELL_FLAG = 0x80,
};

// Occupancy bits: bits 0-4 are the five infantry spots.
enum : uint8_t {
    OCCUPY_SPOTS = 0x1F,
    OCCUPY_UNIT = 0x20,
    OCCUPY_TERRAIN = 0x40,
    OCCUPY_BUILDING = 0x80,
};

constexpr uint8_t TEMPLATE_NONE = 255;
constexpr uint8_t OVERLAY_NONE = 255;
constexpr uint8_t SMUDGE_NONE = 255;
constexpr uint8_t OWNER_NONE = 255;

// Overlay types the cell rules know by number.
enum : uint8_t {
    OVERLAY_CONCRETE = 0,
    OVERLAY_DAVEZOZO_FIRST = 6,
    OVERLAY_DAVEZOZO_LAST = 17,
    OVERLAY_CRATE = 28,
    OVERLAY_DEVICE_PART = 29,
};

constexpr int TEMPLATE_TYPE_COUNT = 216;
constexpr int OVERLAY_TYPE_COUNT = 30;
constexpr int SMUDGE_TYPE_COUNT = 15;

// What the cell rules read of the template, overlay and smudge types and of
// terrain. The type modules point these at their records as their tables
// are built; a type without an entry is one the cells do not know.
struct TemplateRules {
    uint8_t Land;
    uint8_t Width;
    uint8_t Height;
    uint8_t AltLand;
    const uint8_t* AltIcons;  // icons of AltLand, ended by 255; may be null
    const uint8_t* IconMap;   // per icon position, 255 for none; null until the image is loaded
};
extern const TemplateRules* TemplateTypeRules[TEMPLATE_TYPE_COUNT];

// Overlay type flags.
enum : uint8_t {
    OVERLAY_THEATER_IMAGE = 0x01,
    OVERLAY_IS_WALL = 0x02,
    OVERLAY_IS_DAVEZOZO = 0x08,
    OVERLAY_IS_CRATE = 0x20,
};
struct OverlayRules {
    uint8_t Land;
    uint8_t DamageLevels;
    int32_t Strength;
    uint8_t Flags;
};
extern const OverlayRules* OverlayTypeRules[OVERLAY_TYPE_COUNT];

// Smudge types that are building foundations.
extern bool SmudgeIsFoundation[SMUDGE_TYPE_COUNT];

// The seam helpers over those tables.
const TemplateRules* Template_Rules(uint8_t type);
const OverlayRules* Overlay_Rules(uint8_t type);
bool Overlay_Is_Wall(uint8_t type);
LandType Overlay_Land(uint8_t type);
// False for an icon outside the template's block or marked absent in its
// loaded icon map; true when nothing is known of the type.
bool Template_Icon_Exists(uint8_t type, uint8_t icon);

class MapCell {
public:
    MapCell();
    bool operator==(const MapCell&) const = default;

    CellIndex Cell_Number() const;
    Coord Cell_Centre() const;
    int Clear_Icon() const;
    MapCell& Neighbour_Cell(int direction);
    const MapCell& Neighbour_Cell(int direction) const;

    GameObject* First_Occupant();
    GameObject* Find_Object_Here(ClassKind kind);
    GameObject* Infantry_Here() { return Find_Object_Here(ClassKind::Infantry); }
    GameObject* Unit_Here() { return Find_Object_Here(ClassKind::Vehicle); }
    GameObject* Building_Here() { return Find_Object_Here(ClassKind::Structure); }
    GameObject* Terrain_Here() { return Find_Object_Here(ClassKind::Terrain); }
    GameObject* Techno_Here(int x, int y);
    GameObject* Object_Here(int x, int y);
    int Map_Colour(bool no_land);
    Trigger* Trigger_Here() const;

    bool Is_Clear_To_Build();
    LandType Recompute_Land();
    void Redraw_Objects(bool forced);
    void Enter_Footprint(GameObject* object);
    void Leave_Footprint(GameObject* object);
    void Add_Overlap(GameObject* object);
    void Remove_Overlap(GameObject* object)
    {
        for (GameObject*& here : Overlapper) {
            if (here == object) here = nullptr;
        }
    }

    static int Spot_Number(Coord coord);
    Coord Nearest_Free_Spot(Coord coord, bool any);
    static Coord Spot_Coord(CellIndex cell, int spot);

    void Refresh_Concrete_Shape();
    void Refresh_Wall_Shapes();
    int Deplete_Davezozo(int amount);
    int Change_Davezozo(bool randomise);
    bool Damage_Wall(int damage);
    void Update_Threat(int house, int32_t threat);
    void Scatter_Occupants(Coord coord, bool forced);
    void Reveal_Cloaked_Occupants();
    bool Plant_Flag(int house);
    bool Lift_Flag();
    bool Collect_Crate(GameObject* object);
    // The cell drawn with its top-left corner at window-relative (x, y):
    // pass 0 everything, 1 the template and smudge, 2 the smudge, overlay,
    // placement mark and flag.
    void Draw_At(int x, int y, int pass);

    uint32_t Flags;
    uint8_t TType;
    uint8_t TIcon;
    uint8_t Overlay;
    uint8_t OverlayData;
    uint8_t Smudge;
    uint8_t SmudgeData;
    uint8_t Owner;
    uint8_t SecondOwner;
    GameObject* OccupierPtr;
    GameObject* Overlapper[3];
    uint8_t OccupyFlags;
    uint8_t Land;

private:
    bool Occupant_Chain_Holds(const GameObject* object) const;
};

constexpr int MAP_CELL_TOTAL = 4096;

// The trigger of each cell, by cell number; the [CellTriggers] reader fills it.
extern Vector<Trigger*> CellTriggers;
// Cells already queued for redraw in this frame.
extern BitVector CellRedraw;
