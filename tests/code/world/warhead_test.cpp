/*
 * Tests how damage is scaled by warhead, armour and distance, and how a blast spreads it over
 * units, aircraft and walls. Scale_Damage is checked directly by a table. The Blast_Damage tests
 * stand objects on the map, set off a blast and read Hits, which gathers the strength handed to
 * each object before armour reduces it. NoDamage is a global switch that silences both functions.
 */
#include <gtest/gtest.h>

#include "tests/code/world/combat_fixture.h"

namespace combattest {
namespace {

struct ScaleCase {
    int32_t Damage;
    uint8_t Warhead;
    uint8_t Armor;
    int Distance;
    int32_t Expected;
};

TEST(ScaleDamage, Table)
{
    // Covers full damage, armour, distance, rounding down to 0 and warhead 255, which does
    // nothing. In the last row 100000 * 256 would pass 2^24, so the product stops at 2^24 - 1, and
    // dividing by 256 gives 65535.
    const ScaleCase cases[] = {
        {100, 0, 0, 0, 100}, {100, 6, 1, 0, 13}, {100, 0, 0, 20, 3},    {100, 0, 0, 1000, 0},
        {1, 8, 1, 0, 0},     {50, 9, 0, 5000, 50}, {100, 255, 0, 0, 0}, {0, 0, 0, 0, 0},
        // The product is held below 2^24 before the division.
        {100000, 4, 0, 0, 65535},
    };
    for (const ScaleCase& c : cases) {
        EXPECT_EQ(Scale_Damage(c.Damage, c.Warhead, c.Armor, c.Distance), c.Expected)
            << c.Damage << " " << int(c.Warhead) << " " << int(c.Armor) << " " << c.Distance;
    }
    // This test has no fixture, so it must put the global switch back itself or later tests would
    // see no damage.
    NoDamage = true;
    EXPECT_EQ(Scale_Damage(100, 0, 0, 0), 0);
    NoDamage = false;
}

using BlastDamage = CombatTest;

TEST_F(BlastDamage, TheFirst32CollectedAreHurtNeverTheSourceAndNoMarkStays)
{
    const CellIndex centre = XY_Cell(20, 20);
    const Coord at = Cell_Coord(centre);
    // Five objects in the centre and in seven neighbours, N to W, each 130
    // leptons from the blast's point, well within its reach.
    static const int dx[8] = {0, 0, 1, 1, 1, 0, -1, -1};
    // Entry 0 is the centre, then N, NE, E, SE, S, SW and W; this order is also the order of
    // collection that the checks below rely on.
    static const int dy[8] = {0, -1, -1, 0, 1, 1, 1, 0};
    std::vector<std::vector<Vehicle*>> rings(8);
    for (int ring = 0; ring < 8; ++ring) {
        for (int i = 0; i < 5; ++i) {
            // A cell is 256 leptons wide, so 130 from the centre is just over the 128 that reach
            // its edge and lands in the neighbour.
            const int out = ring == 0 ? i : 130 + i;
            rings[ring].push_back(Stand<Vehicle>(Units, XY_Coord(Coord_X(at) + dx[ring] * out,
                                                                 Coord_Y(at) + dy[ring] * out)));
        }
    }
    // The source stands in the centre too, and is skipped without counting.
    Vehicle* source = Stand<Vehicle>(Units, at);
    Blast_Damage(at, 40, source, 0);

    // Six full cells give 30 hits and the seventh gives the last 2. The source would make 33 if it
    // counted.
    EXPECT_EQ(Hits.size(), 32u);
    EXPECT_EQ(Hits_On(source), 0);
    for (int ring = 0; ring < 6; ++ring) {
        for (int i = 0; i < 5; ++i) EXPECT_EQ(Hits_On(rings[ring][i]), 1) << ring << " " << i;
    }
    // Of the seventh cell (SW) the two first in its list; nothing of W.
    int sw = 0;
    for (Vehicle* v : rings[6]) sw += Hits_On(v);
    EXPECT_EQ(sw, 2);
    for (Vehicle* v : rings[7]) EXPECT_EQ(Hits_On(v), 0);
    // Bit 0x02 is the mark set while collecting. It must be clear on every unit, also on those the
    // limit left out.
    for (int32_t i = 0; i < Units.Count(); ++i) EXPECT_EQ(Units[i]->Bits & 0x02u, 0u);
    for (const Hit& hit : Hits) EXPECT_EQ(hit.Source, source);
}

// The reach ends at 384 leptons, one and a half cells: an object at 383 is hit and one at 384 is
// not.
TEST_F(BlastDamage, AircraftDoubleUnderWarheadOneAndNothingAt384)
{
    const Coord at = Cell_Coord(XY_Cell(30, 30));
    Plane* plane = Stand<Plane>(Aircraft, at);
    Vehicle* tank = Stand<Vehicle>(Units, Coord_Add(at, XY_Coord(100, 0)));
    Vehicle* far = Stand<Vehicle>(Units, Coord_Add(at, XY_Coord(384, 0)));
    Vehicle* near = Stand<Vehicle>(Units, Coord_Add(at, XY_Coord(383, 0)));
    Blast_Damage(at, 50, nullptr, 1);
    ASSERT_EQ(Hits_On(plane), 1);
    EXPECT_EQ(Hits_On(far), 0);
    EXPECT_EQ(Hits_On(near), 1);
    for (const Hit& hit : Hits) {
        // Twice the strength handed over, before its armour scales it.
        if (hit.Object == plane) {
            EXPECT_EQ(hit.Damage, 100);
        }
    }
    // The plane is handed 100 and loses 88 after armour, leaving 12. The tank's 50 becomes 44 by
    // armour, then distance 100 gives a shift of 100 >> 6 = 1, so it loses 22 and keeps 78.
    EXPECT_EQ(plane->Strength, 100 - 88);
    EXPECT_EQ(tank->Strength, 100 - (44 >> (100 >> 6)));

    // Hits grows across blasts, so it is emptied before the plane, still alive with 12, is hit
    // again.
    Hits.clear();
    Blast_Damage(at, 50, nullptr, 0);
    EXPECT_EQ(Hits_On(plane), 1);
    EXPECT_EQ(Hits[0].Damage, 50);
}

TEST_F(BlastDamage, WallsBreakByTheWarheadsFlags)
{
    struct Case {
        uint8_t Wall;
        uint8_t Warhead;
        bool Breaks;
    };
    // Sandbags (1) need a wall breaker; the wooden fence (5) also yields to fire.
    const Case cases[] = {{1, 0, false}, {1, 3, false}, {1, 2, true}, {5, 3, true}, {5, 0, false}, {5, 1, true}};
    for (const Case& c : cases) {
        const CellIndex cell = XY_Cell(10, 10);
        MapCell& here = MapScreen[cell];
        here.Overlay = c.Wall;
        here.OverlayData = 0;
        // Overlay is written directly, so the cell's land type has to be worked out again, here
        // and after the reset.
        here.Recompute_Land();
        Blast_Damage(Cell_Coord(cell), 1000, nullptr, c.Warhead);
        // A wall may break wholly or by a stage, so a change in either the overlay or its data
        // counts.
        const bool changed = here.Overlay != c.Wall || here.OverlayData != 0;
        EXPECT_EQ(changed, c.Breaks) << int(c.Wall) << " " << int(c.Warhead);
        here.Overlay = OVERLAY_NONE;
        here.Recompute_Land();
    }
}

TEST_F(BlastDamage, NothingOffTheMapForNoStrengthWithoutWarheadOrWithTheSwitch)
{
    // Column 64 of row 9 names the cell of column 0 in row 10.
    const Coord off = XY_Coord(64 * 256 + 0x80, 9 * 256 + 0x80);
    // 9 * 64 + 64 and 10 * 64 + 0 are both cell 640. The unit stands there to show that the column
    // is checked before the cell is looked up.
    Vehicle* aliased = Stand<Vehicle>(Units, Cell_Coord(Coord_Cell(off)));
    Blast_Damage(off, 100, nullptr, 0);
    EXPECT_EQ(Hits_On(aliased), 0);

    const Coord at = Cell_Coord(XY_Cell(12, 12));
    Stand<Vehicle>(Units, at);
    Blast_Damage(at, 0, nullptr, 0);
    Blast_Damage(at, 100, nullptr, WARHEAD_NONE);
    NoDamage = true;
    Blast_Damage(at, 100, nullptr, 0);
    EXPECT_TRUE(Hits.empty());
}

TEST_F(BlastDamage, AnObjectInLimboIsCollectedButSpared)
{
    const Coord at = Cell_Coord(XY_Cell(15, 15));
    Vehicle* first = Stand<Vehicle>(Units, at);
    Vehicle* second = Stand<Vehicle>(Units, at);
    // The bit is set after Stand, so the object keeps its place on the map and only the limbo
    // check spares it.
    first->Bits |= GameObject::IN_LIMBO;
    Blast_Damage(at, 100, nullptr, 4);
    EXPECT_EQ(Hits_On(first), 0);
    EXPECT_EQ(Hits_On(second), 1);
    EXPECT_EQ(first->Bits & 0x02u, 0u);
}

}  // namespace
}  // namespace combattest
