// Terrain: the trees and rocks that stand on the map and the two davezozo
// seeders. TerrainType is their table of 32 types; Terrain the object, which
// blocks cells, burns (trees), crumbles when destroyed, and for the seeders
// grows and bursts.
#pragma once

#include "code/world/objectimage.h"

#include <cstddef>

#include "code/world/object.h"
#include "code/world/type.h"
#include "library/heap.h"

class Trigger;

constexpr int TERRAIN_TYPE_COUNT = 32;

// The animations and warheads terrain uses by number.
enum : int {
    TERRAIN_ANIM_BURN_OUT = 35,
    TERRAIN_ANIM_FLAME = 37,
    TERRAIN_ANIM_SMOKE = 38,
    WARHEAD_ZERO = 0,  // never hurts terrain
    WARHEAD_FIRE = 3,
    WARHEAD_BURST = 9,
};

class TerrainType : public ObjectType {
public:
    enum : uint8_t { IS_TREE = 0x01, IS_SEEDER = 0x02, SPAWNS_DAVEZOZO = 0x04 };

    TerrainType(uint8_t type, const char* name, uint8_t theater, int x, int y, bool flammable, bool immune,
                int32_t text, uint16_t strength, uint8_t armor, uint8_t flags, const CellIndex* occupy,
                const CellIndex* overlap);

    ClassKind Kind_Of() const override { return ClassKind::TerrainType; }
    Coord Adjust_Coord(Coord coord) const override { return coord & 0xFF00FF00; }
    bool Spawn_At(CellIndex cell, HouseTypeId house) const override;
    GameObject* Make_Instance(HouseTypeId house) const override;
    const CellIndex* Footprint(bool placement) const override;
    const CellIndex* Overlap_Cells() const override;

    bool In_Theater(int theater) const { return uint32_t(theater) < 4u && (Theater & (1u << theater)); }
    // The image's frames; a type without one counts as a single frame.
    int Frame_Count() const;

    static void Init_Types();
    static const TerrainType* Type_Record(int id);
    static int From_Name(const char* name);
    static void Load_Theater_Images(int theater);
    static void Load_Once() {}

    uint8_t Type;
    uint8_t TerrainFlags;
    Coord CenterBase;
    uint8_t Theater;
    const CellIndex* Occupy;
    const CellIndex* Overlap;
    // Width and height in cells, then 3 x 3 samples per cell of frame 0.
    uint8_t* RadarTiles;
};

class Terrain : public GameObject {
public:
    enum : uint8_t { BURNING = 0x01, CRUMBLING = 0x02, GROWING = 0x04, GROWN = 0x08, BURSTING = 0x10 };

    // Without a type: the default object of the class.
    Terrain() : Terrain(nullptr) {}
    explicit Terrain(const TerrainType* type);
    explicit Terrain(NoInitClass x) : GameObject(x) {}

    // The saved record, 38 bytes; an id out of its table refuses the image.
    SAVED_IMAGE(38)
    ~Terrain() override;

    static void* operator new(size_t) noexcept;
    static void operator delete(void* pointer);
    static void* operator new(size_t, void* place) noexcept { return place; }
    static void operator delete(void*, void*) {}

    // A terrain object of the type placed on the cell; null when none could
    // be made or placed (the slot is free again then).
    static Terrain* Create(int type, CellIndex cell);
    static void Init();
    // The [TERRAIN] section.
    static void Read_INI(const char* text);

    ::Coord Body_Centre() const override;
    uint8_t Cell_Entry_Check(CellIndex cell, Facing facing) const override;
    void Frame_Update() override;
    ClassKind Kind_Of() const override { return ClassKind::Terrain; }
    const ObjectType& Type_Of() const override { return *Class; }
    ::Coord Draw_Coord() const override { return Coord; }
    ::Coord Depth_Key() const override;
    bool Lift_Off_Map() override;
    bool Put_On_Map(::Coord coord, Facing facing = 0) override;
    void Draw_At(int x, int y, int window) override;
    bool Mark_Area(MarkType mark) override;
    DamageResult Absorb_Damage(int32_t& damage, int distance, uint8_t warhead, TechnoObject* source) override;
    Target Target_Number() const override;
    bool Ignite() override;
    void Burn_Out() override;
    void Swizzle_Pointers() override;
    void Unswizzle_Pointers() override;

    // The 9 samples of that cell of the image, or null.
    const uint8_t* Radar_Tile(CellIndex cell) const;
    // The frame Draw_At shows.
    int Shape_Frame() const;

    int16_t Stage;
    uint8_t StageCountdown;
    uint8_t StageRate;
    const TerrainType* Class;
    uint8_t TerrainBits;

private:
    void Start_Crumbling();
};

extern ObjectHeap<Terrain> Terrains;

// Whether a map object is terrain whose type spawns davezozo.
bool Terrain_Spawns_Davezozo(const GameObject* object);
