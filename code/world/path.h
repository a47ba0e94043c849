// Path finding: the 8-way move lists of ground movers, planned on the map
// grid by walking toward the goal and following obstacles' edges both
// ways; and the one stepping function every walk from cell to cell uses.
#pragma once

#include <cstdint>

#include "library/types.h"

class FootObject;

constexpr CellIndex CELL_NONE = -1;
// Cell_Entry_Check's facing when any will do.
constexpr uint8_t DIR_ANY = 255;
constexpr uint8_t MOVE_END = 0xFF;
constexpr uint8_t MOVE_DELETED = 0xFE;
constexpr int PATH_BUFFER_SIZE = 200;

// The neighbour of a cell in an 8-way direction; CELL_NONE for a cell
// outside 0..4095, a direction outside 0..7, or a step that would leave the
// grid (across a row end or past the first or last row).
CellIndex Step_Cell(int cell, int direction);
inline bool Cell_On_Grid(int cell) { return cell >= 0 && cell < 4096; }

struct PathRecord {
    CellIndex Start;
    int32_t Cost;
    int32_t Length;
    uint8_t* Moves;
    uint8_t* Visited;  // 4096 bits
    CellIndex LoopMarker;
    CellIndex UnwindMarker;
};

extern const uint8_t MoveCost[8];

// Null only for a null buffer; a cost of 0 means no move was found.
const PathRecord* Plot_Path(FootObject& mover, CellIndex destination, uint8_t* buffer, int size, int threshold);
int Step_Cost(const FootObject& mover, CellIndex cell, uint8_t direction, int32_t threat_limit, int threshold);
// While it lives the world holds still for the mover: each of its entry
// checks is made once and kept for every search it plans in the meantime.
class EntryCheckMemo {
public:
    explicit EntryCheckMemo(const FootObject& mover);
    ~EntryCheckMemo();
    EntryCheckMemo(const EntryCheckMemo&) = delete;
    EntryCheckMemo& operator=(const EntryCheckMemo&) = delete;

private:
    const FootObject* Outer;
};
// Appends a move, takes back a reversal (its cost stays paid) or cuts a
// loop; false on a second loop at the same cell. Costs of a cut are
// recomputed against the latest search.
bool Register_Move(PathRecord& path, CellIndex cell, uint8_t direction, int cost);
void Optimize_Moves(const FootObject& mover, PathRecord& path, int threshold);
int32_t Side_Of_Line(int px, int py, int ax, int ay, int bx, int by);
CellIndex Nearest_Free_Cell_In_Squares(const FootObject& mover, CellIndex from, CellIndex centre, int first_radius,
                                       int end_radius);
