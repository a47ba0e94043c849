// Smudges: craters, scorch marks and the foundations in front of buildings.
// A cell keeps its smudge itself; a Smudge object lives only to write one
// into the cells it covers.
#pragma once

#include "code/world/objectimage.h"

#include <cstddef>

#include "code/world/cell.h"
#include "code/world/object.h"
#include "code/world/type.h"
#include "library/heap.h"

// The house whose foundation is being put down; 255 for none.
extern uint8_t SmudgePendingOwner;

class SmudgeType : public ObjectType {
public:
    enum : uint8_t { IS_CRATER = 0x01, IS_BIB = 0x02 };

    SmudgeType(uint8_t type, const char* name, int32_t text, int32_t width, int32_t height, uint8_t flags);

    ClassKind Kind_Of() const override { return ClassKind::SmudgeType; }
    Coord Adjust_Coord(Coord coord) const override { return coord & 0xFF00FF00; }
    bool Spawn_At(CellIndex cell, HouseTypeId house) const override;
    GameObject* Make_Instance(HouseTypeId house) const override;
    const CellIndex* Footprint(bool placement) const override;

    virtual void Draw_At(int x, int y, int frame) const;

    bool Is_Crater() const { return (Flags & IS_CRATER) != 0; }
    bool Is_Bib() const { return (Flags & IS_BIB) != 0; }

    static void Init_Types();
    static const SmudgeType* Type_Record(int id);
    static int From_Name(const char* name);
    static void Load_Theater_Images(int theater);
    static void Load_Once() {}

    uint8_t Type;
    int32_t Width;
    int32_t Height;
    uint8_t Flags;
};

class Smudge : public GameObject {
public:
    explicit Smudge(const SmudgeType* type);
    explicit Smudge(NoInitClass x) : GameObject(x) {}

    // The saved record: the object start and the type id. An id out of its
    // table refuses the image.
    SAVED_IMAGE(30)
    ~Smudge() override;

    static void* operator new(size_t) noexcept;
    static void operator delete(void* pointer);
    static void* operator new(size_t, void* place) noexcept { return place; }
    static void operator delete(void*, void*) {}

    // A smudge of the type written at the point for the house (COORD_NONE:
    // left in limbo and answered). Answers whether a slot was free; the
    // slot is free again when this returns.
    static bool Create(int type, ::Coord coord, uint8_t house, Smudge** limbo = nullptr);
    static void Init();
    // The [SMUDGE] section.
    static void Read_INI(const char* text);
    // The foundation of a building that goes: its cells lose the bib, but
    // not where a wall stands.
    static void Disown(CellIndex cell, int type);

    ClassKind Kind_Of() const override { return ClassKind::Smudge; }
    int Layer_Of() const override { return LAYER_NONE; }
    const ObjectType& Type_Of() const override { return *Class; }
    void Draw_At(int, int, int) override {}
    bool Mark_Area(MarkType mark) override;
    void Swizzle_Pointers() override;
    void Unswizzle_Pointers() override;

    const SmudgeType* Class;
};

extern ObjectHeap<Smudge> Smudges;
