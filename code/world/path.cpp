/*
 * Plans a mover's route as a list of 8-way moves. Plot_Path walks straight toward the destination;
 * where a step costs 0 it finds an enterable cell beyond the obstacle and runs Follow_Edge both
 * ways round on copies of the record, keeping the shorter success. Optimize_Moves then straightens
 * and packs the list. Step_Cost decides what is passable, taking entry checks from the memo while
 * an EntryCheckMemo for that mover lives. The search state, record and trial buffers are shared,
 * so another Plot_Path call overwrites the record the last one returned.
 */
#include "code/world/path.h"

#include <cstring>

#include "code/interface/mouse.h"
#include "code/world/coord.h"
#include "code/world/foot.h"
#include "code/world/map.h"
#include "code/world/team.h"
#include "code/world/teamtype.h"
#include "library/globals.h"
#include "library/misc.h"

// Indexed by the entry check's result. Results 5 and 6 cost 0, which callers read as impassable,
// so no threshold can open them.
const uint8_t MoveCost[8] = {1, 1, 3, 8, 10, 0, 0, 1};

CellIndex Step_Cell(int cell, int direction)
{
    static const int8_t DX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    static const int8_t DY[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    if (!Cell_On_Grid(cell) || direction < 0 || direction > 7) return CELL_NONE;
    // Column (low six bits) and row are stepped apart so that a row end shows: cell 63 in
    // direction 2 gives x = 64 and is refused, where adding 1 to the index would land on the next
    // row.
    const int x = (cell & 63) + DX[direction];
    const int y = (cell >> 6) + DY[direction];
    if (x < 0 || x >= MAP_CELL_W || y < 0 || y >= MAP_CELL_H) return CELL_NONE;
    return CellIndex((y << 6) | x);
}

// A cross product whose sign tells the side of the line through a and b, and 0 means on it. With a
// = (0,0) and b = (2,2), the point (0,1) gives 2, (1,0) gives -2 and (1,1) gives 0.
int32_t Side_Of_Line(int px, int py, int ax, int ay, int bx, int by)
{
    return (px - bx) * (ay - by) - (py - by) * (ax - bx);
}

namespace {

// The trials may hold 302 moves and the terminator.
constexpr int TRIAL_MOVES = 302;
constexpr int TRIAL_BUFFER = 304;
// Counted per Follow_Edge call, including steps that were later unwound or cut.
constexpr int EDGE_STEPS = 99;
constexpr int OBSTACLE_TRIES = 5;

// The planner's state, for the main thread only.
struct Search {
    FootObject* Mover;
    CellIndex Destination;
    // The highest region threat a step may have; -1 turns the test off.
    int32_t ThreatLimit;
    int Threshold;
};
// Outlives the search that set it, so a later Register_Move prices a loop it cuts with the last
// search's mover and limits.
Search Current;

PathRecord Record;
uint8_t MainVisited[512];
uint8_t LeftMoves[TRIAL_BUFFER];
uint8_t RightMoves[TRIAL_BUFFER];
uint8_t LeftVisited[512];
uint8_t RightVisited[512];

// One bit per cell, 4096 in 512 bytes: cell 130 is bit 2 of byte 16.
bool Is_Marked(const uint8_t* bits, int cell) { return Cell_On_Grid(cell) && (bits[cell >> 3] & (1 << (cell & 7))); }
void Mark(uint8_t* bits, int cell)
{
    if (Cell_On_Grid(cell)) bits[cell >> 3] |= uint8_t(1 << (cell & 7));
}
void Unmark(uint8_t* bits, int cell)
{
    if (Cell_On_Grid(cell)) bits[cell >> 3] &= uint8_t(~(1 << (cell & 7)));
}

uint8_t Direction_Toward(int from, int to)
{
    const Coord a = Cell_Coord(CellIndex(from));
    const Coord b = Cell_Coord(CellIndex(to));
    // Rounds a 256-step facing to the nearest of eight directions. The mask wraps the top end: 250
    // gives 266 / 32 = 8, which becomes 0.
    return uint8_t(((Facing8_Between_Points(Coord_X(a), Coord_Y(a), Coord_X(b), Coord_Y(b)) + 16) / 32) & 7);
}

int Cost_Here(CellIndex cell, uint8_t direction)
{
    if (!Current.Mover) return 0;
    return Step_Cost(*Current.Mover, cell, direction, Current.ThreatLimit, Current.Threshold);
}

// The cell the path has reached after its first count moves.
int Cell_After(const PathRecord& path, int count)
{
    int cell = path.Start;
    for (int i = 0; i < count && cell != CELL_NONE; ++i) cell = Step_Cell(cell, path.Moves[i]);
    return cell;
}

}  // namespace

bool Register_Move(PathRecord& path, CellIndex cell, uint8_t direction, int cost)
{
    if (!Cell_On_Grid(cell)) return false;
    if (!Is_Marked(path.Visited, cell)) {
        path.Moves[path.Length++] = direction;
        path.Cost += cost;
        Mark(path.Visited, cell);
        return true;
    }
    // Adding 4 turns a direction round: after a move 1, a move 5 onto a visited cell is a step
    // back.
    if (path.Length > 0 && direction == ((path.Moves[path.Length - 1] + 4) & 7)) {
        // Stepping straight back; the cost stays paid.
        Unmark(path.Visited, Cell_After(path, path.Length));
        // Shortened only after the unmark, because Cell_After needs the old length to find the
        // cell being left.
        --path.Length;
        return true;
    }
    if (cell == path.LoopMarker) return false;
    path.LoopMarker = cell;
    // Replays the path to count the moves that first reach the cell; those after it form the loop.
    // From start c, moves 2, 2, 4, 6 and then 0 return to c + 1, so first is 1 and one move is
    // kept. The closing move itself is not stored.
    int at = path.Start;
    int first = 0;
    while (first < path.Length && at != cell) at = Step_Cell(at, path.Moves[first++]);
    int here = at;
    for (int i = first; i < path.Length; ++i) {
        here = Step_Cell(here, path.Moves[i]);
        if (here == CELL_NONE) break;
        // The path still ends on the loop's cell, so that one keeps its mark.
        if (here != cell) Unmark(path.Visited, here);
        path.Cost -= Cost_Here(CellIndex(here), path.Moves[i]);
    }
    path.Length = first;
    return true;
}

namespace {

int Side_Sign(int cell, int s, int t)
{
    const int32_t side = Side_Of_Line(cell & 63, cell >> 6, s & 63, s >> 6, t & 63, t >> 6);
    return side > 0 ? 1 : (side < 0 ? -1 : 0);
}

// Steps back along the trial's own moves (those past base) to a point on
// the line from s to t or where it is crossed, reached by a diagonal move.
bool Unravel_Loop(PathRecord& trial, int base, int& cell, uint8_t& facing, int s, int t)
{
    int here = Cell_After(trial, trial.Length);
    // Moves before base were copied from the main record and must not be undone, as the trial has
    // to keep starting at s.
    while (trial.Length > base) {
        const uint8_t move = trial.Moves[trial.Length - 1];
        const int before = Step_Cell(here, (move + 4) & 7);
        const int side = Side_Sign(here, s, t);
        // Opposite signs before and after the move mean it jumped the line without landing on it.
        const bool crossed = before != CELL_NONE && side != 0 && Side_Sign(before, s, t) == -side;
        // Stopping twice running at the same cell would replay the same loop, so the marker sends
        // the second unwinding further back. The move that reached the stopping cell stays in the
        // list.
        if ((side == 0 || crossed) && (move & 1) && here != trial.UnwindMarker) {
            cell = here;
            facing = move;
            trial.UnwindMarker = CellIndex(here);
            return true;
        }
        trial.Cost -= Cost_Here(CellIndex(here), move);
        Unmark(trial.Visited, here);
        --trial.Length;
        here = before;
    }
    return false;
}

// Follows an obstacle's edge from s until it meets t, turning clockwise for turn 1 and
// counterclockwise for -1. The trial must already end at s. On success its moves are terminated;
// on failure its contents are of no use and the caller copies the record afresh.
bool Follow_Edge(int s, int t, PathRecord& trial, int turn, uint8_t blocked)
{
    trial.LoopMarker = CELL_NONE;
    trial.UnwindMarker = CELL_NONE;
    if (trial.Length >= TRIAL_MOVES) return false;
    const int base = trial.Length;
    int current = s;
    uint8_t facing = blocked;
    bool on_line = true;
    int last_side = 0;
    int steps = 0;
    int first_cell = CELL_NONE;
    uint8_t first_facing = 0;

    while (trial.Length < TRIAL_MOVES) {
        uint8_t r = facing;
        int next = CELL_NONE;
        int cost = 0;
        // Turns from the last facing until a step is possible. With facing 2 and turn 1 it tries
        // 3, 4, 5, 6, 7, 0, 1 and gives up on coming back to 2.
        for (;;) {
            r = uint8_t((r + turn) & 7);
            bool crosses = false;
            if (r & 1) {
                // Before taking a diagonal, looks one direction further: if the target is straight
                // there and can be entered, the detour through the diagonal is skipped.
                const uint8_t beyond = uint8_t((r + turn) & 7);
                const int there = Step_Cell(current, beyond);
                if (there == t && Cost_Here(CellIndex(there), beyond) != 0) {
                    r = beyond;
                    next = there;
                    cost = Cost_Here(CellIndex(there), beyond);
                    break;
                }
                const int candidate = Step_Cell(current, r);
                // 0xFF matches no direction, so an empty trial has no move to step back from.
                const uint8_t last = trial.Length > 0 ? trial.Moves[trial.Length - 1] : 0xFF;
                if (candidate != CELL_NONE && !on_line && last != ((r + 4) & 7)) {
                    // Once off the line, a diagonal that would land on its other side is refused,
                    // which keeps the trial on the side it chose. Stepping straight back is
                    // exempt, or a dead end could not be left.
                    const int side = Side_Sign(candidate, s, t);
                    crosses = side != 0 && side != last_side;
                }
            }
            // All the way round without a way on.
            if (r == facing) return false;
            next = Step_Cell(current, r);
            cost = next == CELL_NONE ? 0 : Cost_Here(CellIndex(next), r);
            if (!crosses && cost != 0) break;
            // The target ends the scan even where its step costs 0; the move is then stored
            // without adding to the cost.
            if (next == t) break;
        }
        if (!Register_Move(trial, CellIndex(next), r, cost)) {
            uint8_t back = r;
            if (!Unravel_Loop(trial, base, next, back, s, t)) return false;
            // Together with the turn back of 3 below, this makes the next scan begin with the
            // unwound diagonal itself: facing becomes back - turn, and the first direction tried
            // is back.
            r = uint8_t((back + 2 * turn) & 7);
        }
        if (++steps > EDGE_STEPS) return false;
        const int side = Side_Sign(next, s, t);
        on_line = side == 0;
        // Keeps the last real side while the trial runs along the line.
        if (!on_line) last_side = side;
        if (next == t) {
            trial.Moves[trial.Length] = MOVE_END;
            return true;
        }
        // Repeating the first step, same cell and same direction, means the trial has circled the
        // obstacle without meeting the target.
        if (first_cell == CELL_NONE) {
            first_cell = next;
            first_facing = r;
        } else if (next == first_cell && r == first_facing) {
            return false;
        }
        current = next;
        // Starts the next scan two directions back from the last move, so that the edge stays at
        // hand: after r = 2 with turn 1, facing is 7 and direction 0 is tried first.
        facing = uint8_t((r - 3 * turn) & 7);
    }
    return false;
}

// Fills the target's own buffers and leaves its Moves and Visited pointers alone; a plain
// assignment would make the trial write into the main record. The terminator is not copied.
void Copy_Record(PathRecord& to, const PathRecord& from)
{
    to.Start = from.Start;
    to.Cost = from.Cost;
    to.Length = from.Length;
    std::memcpy(to.Moves, from.Moves, size_t(from.Length));
    std::memcpy(to.Visited, from.Visited, 512);
    to.LoopMarker = from.LoopMarker;
    to.UnwindMarker = from.UnwindMarker;
}

bool Blocked(int cell)
{
    // Depends on the current threat limit, so a cell blocked now may open after a relaxation.
    return !Cell_On_Grid(cell) || Cost_Here(CellIndex(cell), DIR_ANY) == 0;
}

// From a cell, toward the destination while the cells are blocked; the
// destination itself ends the walk.
int Walk_Blocked(int probe)
{
    // Ends at CELL_NONE, at an enterable cell or at the destination. The last may itself be
    // blocked, so callers must test it again.
    while (probe != CELL_NONE && probe != Current.Destination && Blocked(probe)) {
        probe = Step_Cell(probe, Direction_Toward(probe, Current.Destination));
    }
    return probe;
}

}  // namespace

namespace {

// One cell's entry checks, by facing (the ninth for any facing), known
// while the stamp is the memo's.
struct EntryMemo {
    uint32_t Stamp;
    // One bit per slot of Check: 0 to 7 for the facings, 8 for DIR_ANY.
    uint16_t Known;
    uint8_t Check[9];
};
EntryMemo EntryMemos[4096];
uint32_t EntryStamp = 0;
const FootObject* EntryMover = nullptr;

void Forget_Entry_Checks()
{
    // A new stamp makes the whole table stale without clearing it. When the counter wraps to 0,
    // old stamps could match again, so the table is cleared and counting restarts at 1, which no
    // cleared entry holds.
    if (++EntryStamp == 0) {
        std::memset(EntryMemos, 0, sizeof(EntryMemos));
        EntryStamp = 1;
    }
}

// Indexes the table by cell without a range check; Step_Cost tests the cell first. Another mover,
// or a direction with no slot, goes straight to the real check.
int Entry_Check(const FootObject& mover, CellIndex cell, uint8_t direction)
{
    if (&mover != EntryMover || (direction > 7 && direction != DIR_ANY)) return mover.Cell_Entry_Check(cell, direction);
    EntryMemo& memo = EntryMemos[cell];
    if (memo.Stamp != EntryStamp) {
        memo.Stamp = EntryStamp;
        memo.Known = 0;
    }
    const int slot = direction == DIR_ANY ? 8 : direction;
    if (!(memo.Known & (1u << slot))) {
        memo.Check[slot] = mover.Cell_Entry_Check(cell, direction);
        memo.Known = uint16_t(memo.Known | (1u << slot));
    }
    return memo.Check[slot];
}

}  // namespace

// Memos may nest: the previous mover is kept in Outer and put back on destruction, so they must
// end in reverse order of creation.
EntryCheckMemo::EntryCheckMemo(const FootObject& mover) : Outer(EntryMover)
{
    EntryMover = &mover;
    Forget_Entry_Checks();
}

EntryCheckMemo::~EntryCheckMemo()
{
    EntryMover = Outer;
    // The outer memo starts empty again, since its earlier answers were dropped when this one
    // began.
    Forget_Entry_Checks();
}

int Step_Cost(const FootObject& mover, CellIndex cell, uint8_t direction, int32_t threat_limit, int threshold)
{
    if (!Cell_On_Grid(cell)) return 0;
    const int m = Entry_Check(mover, cell, direction);
    if (m < 0 || m > 7) return 0;
    // Raises the local threshold just enough to admit results 0 and 1 away from the mover: with
    // threshold 0, a result of 1 is refused next to it but accepted two cells off.
    if (m <= 1 && Map::Cells_Apart(cell, Coord_Cell(mover.Coord)) > 1 && threshold < 2) threshold = 2;
    if (m > threshold) return 0;
    // Measured from the current search's destination, not from a parameter, so a call with a
    // threat limit needs Plot_Path to have set the search up. Cells within 5 of the destination
    // skip the test.
    if (GameType == 0 && threat_limit != -1 && Map::Cells_Apart(cell, Current.Destination) > 5) {
        const HouseTypeId house = mover.Owner();
        const int32_t threat = MapScreen.Region_Threat(cell, house);
        if (threat > threat_limit) return 0;
    }
    return MoveCost[m];
}

const PathRecord* Plot_Path(FootObject& mover, CellIndex destination, uint8_t* buffer, int size, int threshold)
{
    if (!buffer) return nullptr;
    // A team whose type goes round danger relaxes by its members' summed weight.
    const bool avoids = mover.Team && mover.Team->Class && mover.Team->Class->Is(TeamType::IS_ROUNDABOUT);
    const int32_t weight = avoids ? mover.Team->TotalStrength : 0;
    // A team that avoids danger starts with limit 0, so a region with a threat above 0 is closed
    // until the limit is relaxed.
    Current = Search{&mover, destination, avoids ? 0 : -1, threshold};
    int relaxations = 0;

    Record.Start = Coord_Cell(mover.Coord);
    Record.Cost = 0;
    Record.Length = 0;
    Record.Moves = buffer;
    Record.Visited = MainVisited;
    Record.LoopMarker = CELL_NONE;
    Record.UnwindMarker = CELL_NONE;
    buffer[0] = MOVE_END;
    std::memset(MainVisited, 0, sizeof(MainVisited));
    // These returns leave an empty list: length 0, cost 0, and the terminator already in the
    // buffer.
    if (size < 1 || !Cell_On_Grid(Record.Start) || !Cell_On_Grid(destination)) return &Record;
    Mark(MainVisited, Record.Start);

    PathRecord left = {0, 0, 0, LeftMoves, LeftVisited, CELL_NONE, CELL_NONE};
    PathRecord right = {0, 0, 0, RightMoves, RightVisited, CELL_NONE, CELL_NONE};
    int current = Record.Start;
    // Each round moves on or gives up; the bound only guards the loop.
    for (int round = 0; round < 4 * MAP_CELL_TOTAL && current != destination && Record.Length < size - 1; ++round) {
        const uint8_t d = Direction_Toward(current, destination);
        const int next = Step_Cell(current, d);
        const int cost = next == CELL_NONE ? 0 : Cost_Here(CellIndex(next), d);
        if (cost != 0) {
            // A refused move ends the search but keeps the path found so far.
            if (!Register_Move(Record, CellIndex(next), d, cost)) break;
            current = next;
            continue;
        }
        // The destination itself cannot be entered, or the step leaves the grid: the path ends
        // here.
        if (next == destination || next == CELL_NONE) break;
        int probe = Walk_Blocked(next);
        if (probe == destination && Blocked(probe)) {
            if (Current.ThreatLimit == -1) break;
            ++relaxations;
            // Relaxes in three stages: with weight 100 the limit goes 0, 50, 150 and then -1, no
            // limit. The round is retried from the same cell.
            Current.ThreatLimit = relaxations == 1 ? weight / 2 : (relaxations == 2 ? weight + weight / 2 : -1);
            continue;
        }
        bool found = false;
        bool relax = false;
        bool left_ok = false;
        bool right_ok = false;
        for (int attempt = 0; attempt < OBSTACLE_TRIES; ++attempt) {
            // Both ways start from the same record, so a failed attempt leaves nothing behind for
            // the next, farther probe.
            Copy_Record(left, Record);
            left_ok = Follow_Edge(current, probe, left, -1, d);
            Copy_Record(right, Record);
            right_ok = Follow_Edge(current, probe, right, 1, d);
            if (left_ok || right_ok) {
                found = true;
                break;
            }
            // On over free cells to the next blocked stretch, then through it;
            // reaching the destination on the way ends the tries as a probe
            // that found no way round would.
            while (probe != CELL_NONE && probe != destination && !Blocked(probe)) {
                probe = Step_Cell(probe, Direction_Toward(probe, destination));
            }
            if (probe != CELL_NONE && probe != destination) probe = Walk_Blocked(probe);
            if (probe == CELL_NONE || probe == destination) {
                relax = probe == destination;
                break;
            }
        }
        // The edge search found no way before the probe met the destination; a looser threat limit
        // may open one, so the round is repeated.
        if (relax && Current.ThreatLimit != -1) {
            ++relaxations;
            Current.ThreatLimit = relaxations == 1 ? weight / 2 : (relaxations == 2 ? weight + weight / 2 : -1);
            continue;
        }
        if (!found) break;
        // Compares the number of moves, not the cost; on a tie the right-hand way is taken.
        const PathRecord& taken = (left_ok && (!right_ok || left.Length < right.Length)) ? left : right;
        // A detour too long for the buffer is cut to the size - 1 moves that fit, which also ends
        // the outer loop.
        const int n = taken.Length < size - 1 ? taken.Length : size - 1;
        if (n < 1) break;
        std::memcpy(Record.Moves, taken.Moves, size_t(n));
        std::memcpy(Record.Visited, taken.Visited, 512);
        Record.Length = n;
        Record.Cost = taken.Cost;
        // The path has jumped ahead, so a loop may be cut again at a cell marked earlier.
        Record.LoopMarker = CELL_NONE;
        Record.UnwindMarker = CELL_NONE;
        current = probe;
    }
    // A full list gets no terminator here; Optimize_Moves writes it into the buffer's last byte.
    if (Record.Length < size - 1) Record.Moves[Record.Length++] = MOVE_END;
    Optimize_Moves(mover, Record, threshold);
    return &Record;
}

// Shortens a move list in place without changing where it ends, and recomputes its cost. The
// buffer needs room for a terminator after the last move, and the list may have at most
// TRIAL_BUFFER moves, the size of the from table.
void Optimize_Moves(const FootObject& mover, PathRecord& path, int threshold)
{
    // Indexed by the turn between two moves: turns of 0 or 45 degrees need no work, 1 and -1 are
    // right angles, 2 and -2 are 135 degrees, and 3 is a reversal.
    static const int8_t TurnClass[8] = {0, 0, 1, 2, 3, -2, -1, 0};
    uint8_t* moves = path.Moves;
    int count = path.Length;
    for (int i = 0; i < count; ++i) {
        if (moves[i] == MOVE_END) {
            count = i;
            break;
        }
    }
    if (count < 0) count = 0;
    moves[count] = MOVE_END;
    // The cell each kept move leaves from.
    static CellIndex from[TRIAL_BUFFER];
    if (count > 0) from[0] = path.Start;
    for (int p = 1; p < count; ++p) {
        // The neighbour is the nearest earlier move still kept, since deletions leave gaps.
        int s = p - 1;
        while (s >= 0 && moves[s] == MOVE_DELETED) --s;
        if (moves[p] == MOVE_DELETED) continue;
        if (s < 0) {
            from[p] = path.Start;
            continue;
        }
        const uint8_t sd = moves[s];
        const uint8_t pd = moves[p];
        const int cls = TurnClass[(pd - sd) & 7];
        const bool diagonal = (sd & 1) != 0;
        if (cls == 0) {
            from[p] = Step_Cell(from[s], sd);
        } else if (cls == 3) {
            // A move and its reverse cancel out, so what follows still leaves from the right cell.
            moves[s] = MOVE_DELETED;
            moves[p] = MOVE_DELETED;
        } else if (diagonal && (cls == 1 || cls == -1)) {
            // Two diagonals at a right angle become two straight moves to the same end: 1 then 3
            // becomes 2, 2. They pass through a different middle cell, so that one must be
            // enterable, or the pair stays.
            const uint8_t n = uint8_t((sd + cls) & 7);
            const CellIndex after = Step_Cell(from[s], n);
            if (after != CELL_NONE && Step_Cost(mover, after, n, -1, threshold) != 0) {
                moves[s] = n;
                moves[p] = n;
            }
            from[p] = Step_Cell(from[s], moves[s]);
        } else {
            // Merges two moves into one with the same end: 0 then 2 becomes 1, 0 then 3 becomes 2,
            // and 1 then 4 becomes 2. The middle cell drops out.
            moves[p] = uint8_t((sd + (diagonal ? (cls > 0 ? 1 : -1) : cls)) & 7);
            moves[s] = MOVE_DELETED;
            from[p] = from[s];
            // Look at p again against the move before s.
            int before = s - 1;
            while (before >= 0 && moves[before] == MOVE_DELETED) --before;
            if (before >= 0) p = before;
            // p is re-examined next round: stepping back to before, the loop
            // increments to before + 1 .. p, skipping deleted moves.
        }
    }
    int kept = 0;
    int32_t cost = 0;
    int cell = path.Start;
    for (int i = 0; i < count; ++i) {
        if (moves[i] == MOVE_DELETED) continue;
        // kept never runs ahead of i, so packing in place overwrites nothing unread.
        moves[kept++] = moves[i];
        cell = Step_Cell(cell, moves[i]);
        cost += Step_Cost(mover, CellIndex(cell), moves[i], -1, threshold);
    }
    moves[kept] = MOVE_END;
    path.Cost = cost;
    // Counts the terminator, unlike the length during planning: an empty path has length 1 and
    // cost 0.
    path.Length = kept + 1;
}

// Searches growing squares round centre, but just the part of each square that faces from.
// end_radius is exclusive, and radius 0 tests nothing, so centre itself is not offered.
CellIndex Nearest_Free_Cell_In_Squares(const FootObject& mover, CellIndex from, CellIndex centre, int first_radius,
                                       int end_radius)
{
    static const int8_t DX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    static const int8_t DY[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    if (!Cell_On_Grid(from) || !Cell_On_Grid(centre)) return CELL_NONE;
    // Starts one direction counterclockwise of from, so that the walk passes across the side
    // facing it.
    const int k = (Direction_Toward(centre, from) + 7) & 7;
    for (int r = first_radius; r < end_radius; ++r) {
        // Walked in grid coordinates: a cell past the grid's edge is skipped.
        int x = (centre & 63) + DX[k] * r;
        int y = (centre >> 6) + DY[k] * r;
        const int legs = (k & 1) ? 1 : 2;
        for (int leg = 0; leg < legs; ++leg) {
            // From a corner, one leg covers a whole side: with from to the north, k is 7 and the
            // walk goes east for 2r cells. From a side's middle, two legs of r cells turn the
            // corner: with k = 0, east and then south.
            const int dir = (k & 1) ? (k + 3) & 7 : (k + 2 + 2 * leg) & 7;
            const int steps = (k & 1) ? 2 * r : r;
            for (int i = 0; i < steps; ++i) {
                x += DX[dir];
                y += DY[dir];
                if (x < 0 || x >= MAP_CELL_W || y < 0 || y >= MAP_CELL_H) continue;
                const CellIndex cell = CellIndex((y << 6) | x);
                // Stricter than Step_Cost: nothing but a result of 0 will do, and the memo is not
                // used.
                if (mover.Cell_Entry_Check(cell, DIR_ANY) == 0) return cell;
            }
        }
    }
    return CELL_NONE;
}
