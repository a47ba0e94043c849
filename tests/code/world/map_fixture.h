// A small world for the tests of cells, the map and layers: the screen
// object's cells, a plain object class whose kind, owner and techno layer a
// test chooses, and the type rules the cells read.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "code/interface/mouse.h"
#include "code/shell/globals.h"
#include "code/world/cell.h"
#include "code/world/crate.h"
#include "code/world/house.h"
#include "code/world/logic.h"
#include "code/world/techno.h"
#include "library/random.h"

namespace maptest {

// The least a techno type needs to be instantiated. Both ways of making objects refuse, so test
// objects are built directly.
class TestType : public TechnoType {
public:
    TestType() : TechnoType(true, false, false, false, true, false, false, false, 0, "TEST", 0, 100) {}
    bool Spawn_At(CellIndex, HouseTypeId) const override { return false; }
    GameObject* Make_Instance(HouseTypeId) const override { return nullptr; }
};

// Type_Of hands out references to this one object, so it must outlive the test objects. Being a
// static in an inline function, it is the same object in each source file that includes the
// header.
inline TestType& Test_Type()
{
    static TestType type;
    return type;
}

// Stands wherever a test puts it; active from birth.
class TestObject : public TechnoObject {
public:
    // The default coord has 0x80 in both halves, the centre of cell 0 with 256 leptons to a cell.
    // The type is written ::Coord because the member of that name hides it inside the class.
    explicit TestObject(ClassKind kind = ClassKind::Infantry, ::Coord coord = 0x00800080, bool techno = true,
                        HouseTypeId owner = HOUSE_GOODGUY)
        : Kind(kind), Techno(techno), OwnerId(owner)
    {
        ActiveFlags = IS_ACTIVE;
        Coord = coord;
        Strength = 100;
    }

    const ObjectType& Type_Of() const override { return Test_Type(); }
    void Draw_At(int, int, int) override {}
    ClassKind Kind_Of() const override { return Kind; }
    bool Has_Techno_Layer() const override { return Techno; }
    HouseTypeId Owner() const override { return OwnerId; }
    // A call with a null house is counted too, but is answered with false.
    bool On_Reveal(::House* house) override
    {
        ++Reveals;
        return house != nullptr;
    }
    // Without a callback the turn does nothing. The callback may delete this object, so no member
    // may be touched after it returns.
    void Frame_Update() override
    {
        if (OnFrame) OnFrame(*this);
    }
    void Reveal_Sight(bool) override { ++SightReveals; }

    ClassKind Kind;
    bool Techno;
    HouseTypeId OwnerId;
    int Reveals = 0;
    int SightReveals = 0;
    std::function<void(TestObject&)> OnFrame;
};

// Rules for a few types: template 1 a 2 x 2 block whose icon 3 is absent
// and icon 1 of land 3, walls 1 to 4, davezozo 6 to 17, the crate 28 and
// the device part 29.
struct TypeRules {
    // One entry for each icon of the block, row by row; the 255 in the last place is what makes
    // icon 3 absent.
    uint8_t IconMap[4] = {0, 1, 2, 255};
    // The icons listed here take the block's second land, LAND_ROCK, in place of LAND_WATER. The
    // 255 closes the list.
    uint8_t AltIcons[2] = {1, 255};
    TemplateRules Block{LAND_WATER, 2, 2, LAND_ROCK, AltIcons, IconMap};
    OverlayRules Concrete{LAND_CLEAR, 0, 0, 0};
    OverlayRules Wall{LAND_WALL, 2, 10, OVERLAY_IS_WALL};
    OverlayRules Davezozo{LAND_DAVEZOZO, 0, 0, OVERLAY_IS_DAVEZOZO};
    OverlayRules Crate{LAND_CLEAR, 0, 0, OVERLAY_IS_CRATE};

    // The global tables receive the addresses of members, so this object has to live until they
    // are cleared.
    void Install()
    {
        TemplateTypeRules[1] = &Block;
        OverlayTypeRules[OVERLAY_CONCRETE] = &Concrete;
        for (int wall = 1; wall <= 4; ++wall) OverlayTypeRules[wall] = &Wall;
        for (int type = OVERLAY_DAVEZOZO_FIRST; type <= OVERLAY_DAVEZOZO_LAST; ++type) OverlayTypeRules[type] = &Davezozo;
        OverlayTypeRules[OVERLAY_CRATE] = &Crate;
        OverlayTypeRules[OVERLAY_DEVICE_PART] = &Crate;
        SmudgeIsFoundation[4] = true;
    }
};

// Empties whole tables and not just what Install fills, so entries set by a test itself go too.
inline void Clear_Type_Rules()
{
    for (auto& entry : TemplateTypeRules) entry = nullptr;
    for (auto& entry : OverlayTypeRules) entry = nullptr;
    for (bool& entry : SmudgeIsFoundation) entry = false;
}

class MapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // MapScreen is global and keeps its cells from test to test, so they are made only once.
        if (MapScreen.Count() == 0) MapScreen.Load_Once();
        Clear_Type_Rules();
        Rules.Install();
        MapScreen.Clear_Map_State();
        // Columns and rows 1 to 62 are playable, which leaves a border of one cell outside the
        // area on each side.
        MapScreen.Set_Map_Area(1, 1, 62, 62);
        Logic.Clear();
        CrateTime.Stop();
        CrateCount = 0;
        GameType = 0;
        SpecialFlags = 0;
        ScenarioInit = 0;
        Frame = 0;
        GameActive = 0;
        PlayerHouse = nullptr;
        // A fixed seed gives a test the same random draws whatever ran before it.
        Seed_Runtime_Random(1);
    }
    // The map and Logic hold plain pointers to the objects made here, and the rule tables point
    // into Rules. Both members die with the fixture, so the globals are emptied first.
    void TearDown() override
    {
        MapScreen.Clear_Map_State();
        Logic.Clear();
        Clear_Type_Rules();
        GameType = 0;
        SpecialFlags = 0;
        PlayerHouse = nullptr;
    }

    MapCell& Cell(int cell) { return MapScreen[cell]; }

    // Objects owns what is made here until the fixture goes. Each object has its own allocation,
    // so references stay valid when the vector grows.
    TestObject& Make(ClassKind kind = ClassKind::Infantry, Coord coord = 0x00800080, bool techno = true,
                     HouseTypeId owner = HOUSE_GOODGUY)
    {
        Objects.push_back(std::make_unique<TestObject>(kind, coord, techno, owner));
        return *Objects.back();
    }

    TypeRules Rules;
    std::vector<std::unique_ptr<TestObject>> Objects;
};

}  // namespace maptest
