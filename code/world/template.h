// Templates, the ground of the map: TemplateType is the table of the 216
// blocks of icons, one icon set per theater; Template is the short-lived
// object that stamps one block into the cells it covers and goes.
#pragma once

#include "code/world/objectimage.h"

#include <cstddef>

#include "code/world/cell.h"
#include "code/world/object.h"
#include "code/world/type.h"
#include "library/heap.h"

class Template;

// Theater masks of the type tables: bit n for theater n.
enum : uint8_t {
    THEATER_BIT_DESERT = 0x01,
    THEATER_BIT_JUNGLE = 0x02,
    THEATER_BIT_TEMPERATE = 0x04,
    THEATER_BIT_WINTER = 0x08,
};
constexpr int THEATER_COUNT = 4;
// "DES", "JUN", "TEM", "WIN"; null outside 0..3.
const char* Theater_Extension(int theater);
// The theater whose art is loaded, as the [MAP] reader last set it.
int Current_Theater();

constexpr uint8_t TEMPLATE_CLEAR = 0;
constexpr int TEMPLATE_ALT_MAX = 10;

class TemplateType : public ObjectType {
public:
    TemplateType(uint8_t type, const char* name, int32_t text, uint8_t theater, uint8_t land, uint8_t width,
                 uint8_t height, uint8_t alt_land, const uint8_t* alt_icons);

    ClassKind Kind_Of() const override { return ClassKind::TemplateType; }
    Coord Adjust_Coord(Coord coord) const override { return coord & 0xFF00FF00; }
    bool Spawn_At(CellIndex cell, HouseTypeId house) const override;
    GameObject* Make_Instance(HouseTypeId house) const override;
    const CellIndex* Footprint(bool placement) const override;

    // The icon map of the loaded set, null without an image.
    const uint8_t* Icon_Map() const { return Rules.IconMap; }
    bool In_Theater(int theater) const { return uint32_t(theater) < 4u && (Theater & (1u << theater)); }

    static void Init_Types();
    static const TemplateType* Type_Record(int id);
    static int From_Name(const char* name);
    static void Load_Theater_Images(int theater);
    static void Load_Once() {}

    uint8_t Type;
    uint8_t Theater;
    uint8_t Land;
    uint8_t Width;
    uint8_t Height;
    uint8_t AltLand;
    const uint8_t* AltIcons;  // ended by 255; null for none

    // What the cells read of the type.
    TemplateRules Rules;
};

class Template : public GameObject {
public:
    // Only Template::Init uses it: the type stays null.
    Template() : Class(nullptr) {}
    explicit Template(const TemplateType* type);
    explicit Template(NoInitClass x) : GameObject(x) {}

    // The saved record: the object start and the type id. An id out of its
    // table refuses the image.
    SAVED_IMAGE(30)
    ~Template() override;

    static void* operator new(size_t) noexcept;
    static void operator delete(void* pointer);
    static void* operator new(size_t, void* place) noexcept { return place; }
    static void operator delete(void*, void*) {}

    // A template of the type stamped at the cell (-1: left in limbo and
    // answered). The stamping ends the object's part in the world and the
    // slot is free again when this returns; answers whether a slot was free.
    static bool Create(int type, CellIndex cell, Template** limbo = nullptr);
    static void Init();
    // The [TEMPLATE] section, in file order.
    static void Read_INI(const char* text);

    ClassKind Kind_Of() const override { return ClassKind::Template; }
    int Layer_Of() const override { return LAYER_NONE; }
    const ObjectType& Type_Of() const override { return *Class; }
    void Draw_At(int, int, int) override {}
    bool Mark_Area(MarkType mark) override;
    Target Target_Number() const override;
    void Swizzle_Pointers() override;
    void Unswizzle_Pointers() override;

    const TemplateType* Class;
};

extern ObjectHeap<Template> Templates;
