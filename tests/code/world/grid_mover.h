// Movers for the movement tests whose Cell_Entry_Check reads a text grid
// laid over the map's north-west corner: '#' never (5), '.' free, a digit
// that code; the letters S and D are free cells a test looks up. Cells
// past the text are free, cells off the grid 5.
#pragma once

#include <string>
#include <vector>

#include "code/world/foot.h"
#include "code/world/coord.h"

namespace movetest {

class TextGrid {
public:
    TextGrid() = default;
    explicit TextGrid(std::vector<std::string> rows) : Rows(std::move(rows)) {}

    uint8_t Code(int cell) const
    {
        if (cell < 0 || cell >= 4096) return 5;
        const int x = cell & 63;
        const int y = cell >> 6;
        if (y >= int(Rows.size()) || x >= int(Rows[y].size())) return 0;
        const char c = Rows[y][x];
        if (c == '#') return 5;
        if (c >= '0' && c <= '9') return uint8_t(c - '0');
        return 0;
    }
    // The first cell holding the letter, or -1.
    int Find(char letter) const
    {
        for (int y = 0; y < int(Rows.size()); ++y) {
            for (int x = 0; x < int(Rows[y].size()); ++x) {
                if (Rows[y][x] == letter) return y * 64 + x;
            }
        }
        return -1;
    }

    std::vector<std::string> Rows;
};

class MoverType : public TechnoType {
public:
    MoverType() : TechnoType(true, false, false, false, true, true, false, false, 0, "MOVER", 0, 100) {}
    bool Spawn_At(CellIndex, HouseTypeId) const override { return false; }
    GameObject* Make_Instance(HouseTypeId) const override { return nullptr; }
};
inline MoverType PlainMoverType;

template <class Base>
class GridMover : public Base {
public:
    explicit GridMover(const TextGrid* grid = nullptr, HouseTypeId owner = HOUSE_GOODGUY)
        : Grid(grid), OwnerId(owner)
    {
    }

    const ObjectType& Type_Of() const override { return *TypeRecord; }
    void Draw_At(int, int, int) override {}
    HouseTypeId Owner() const override { return OwnerId; }
    uint8_t Cell_Entry_Check(CellIndex cell, Facing) const override
    {
        if (cell < 0 || cell >= 4096) return 5;
        return Grid ? Grid->Code(cell) : 0;
    }

    void Stand_At(int cell) { this->Coord = Cell_Coord(CellIndex(cell)); }

    const TextGrid* Grid;
    HouseTypeId OwnerId;
    const ObjectType* TypeRecord = &PlainMoverType;
};

using FootMover = GridMover<FootObject>;

}  // namespace movetest
