// Overlays: what lies on a cell over its template (roads and concrete,
// walls, davezozo, civilian things, the flag spot, crates). A cell keeps its
// overlay itself; an Overlay object lives only to write one into a cell.
#pragma once

#include "code/world/objectimage.h"

#include <cstddef>

#include "code/world/cell.h"
#include "code/world/object.h"
#include "code/world/type.h"
#include "library/heap.h"

// Overlay types the writing rules know by number.
enum : uint8_t {
    OVERLAY_ROAD = 18,
    OVERLAY_SQUISH = 19,
    OVERLAY_FLAG_SPOT = 27,
};

// Overlay type flags besides those the cells read.
enum : uint8_t {
    OVERLAY_BLOCKS_LOW_SHOTS = 0x04,
    OVERLAY_IS_WOODEN = 0x10,
    OVERLAY_MARKED = 0x40,
};

// The hidden option that keeps every overlay but the walls off the map.
// Which bit of the special options sets it is not known; it stays off.
extern bool SuppressNonWallOverlays;
// The house whose overlay is being put down; 255 for none.
extern uint8_t OverlayPendingOwner;

class OverlayType : public ObjectType {
public:
    OverlayType(uint8_t type, const char* name, int32_t text, uint8_t land, int32_t damage_levels, int32_t strength,
                uint8_t flags, bool crushable, bool legal_target);

    ClassKind Kind_Of() const override { return ClassKind::OverlayType; }
    Coord Adjust_Coord(Coord coord) const override { return coord & 0xFF00FF00; }
    bool Spawn_At(CellIndex cell, HouseTypeId house) const override;
    GameObject* Make_Instance(HouseTypeId house) const override;

    virtual void Draw_At(int x, int y, int frame) const;
    // The 9 samples of a frame; null past the image's frames.
    virtual const uint8_t* Radar_Tile(int frame) const;

    bool Is_Wall() const { return (Flags & OVERLAY_IS_WALL) != 0; }
    bool Is_Crate() const { return (Flags & OVERLAY_IS_CRATE) != 0; }
    bool Is_Theater_Image() const { return (Flags & OVERLAY_THEATER_IMAGE) != 0; }

    static void Init_Types();
    static const OverlayType* Type_Record(int id);
    static int From_Name(const char* name);
    static void Load_Theater_Images(int theater);
    static void Load_Once() {}

    uint8_t Type;
    uint8_t Land;
    int32_t DamageLevels;
    int32_t Strength;
    uint8_t Flags;
    uint8_t* RadarTiles;
    int32_t RadarFrames;

    OverlayRules Rules;
};

class Overlay : public GameObject {
public:
    explicit Overlay(const OverlayType* type);
    explicit Overlay(NoInitClass x) : GameObject(x) {}

    // The saved record: the object start and the type id. An id out of its
    // table refuses the image.
    SAVED_IMAGE(30)
    ~Overlay() override;

    static void* operator new(size_t) noexcept;
    static void operator delete(void* pointer);
    static void* operator new(size_t, void* place) noexcept { return place; }
    static void operator delete(void*, void*) {}

    // An overlay of the type written into the cell for the house (-1: left
    // in limbo and answered). Answers whether a slot was free; the slot is
    // free again when this returns.
    static bool Create(int type, CellIndex cell, uint8_t house, Overlay** limbo = nullptr);
    static void Init();
    // The [OVERLAY] section.
    static void Read_INI(const char* text);

    ClassKind Kind_Of() const override { return ClassKind::Overlay; }
    int Layer_Of() const override { return LAYER_NONE; }
    const ObjectType& Type_Of() const override { return *Class; }
    void Draw_At(int x, int y, int window) override;
    bool Mark_Area(MarkType mark) override;
    void Swizzle_Pointers() override;
    void Unswizzle_Pointers() override;

    const OverlayType* Class;
};

extern ObjectHeap<Overlay> Overlays;

// Writes an overlay of the type into a cell as putting one down does;
// false when a wall could not be written.
bool Write_Overlay(uint8_t type, CellIndex cell);
