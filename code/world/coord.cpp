/*
 * Holds the direction and conversion tables and the arithmetic built on them: distance, movement
 * along a facing, scatter, image overlap and the shared random table. Jitter_Coord goes through
 * Offset_Coord to Advance_Point, which reads the two facing tables. Overlap_Offsets turns a
 * position and an image size into a list of cell offsets closed by an end mark. Table_Random steps
 * one global index, so its results depend on how many draws came before.
 */
#include "code/world/coord.h"

#include "library/random.h"

// Indexed by DIR_N to DIR_NW. A map row is 64 cells, so north is -64 and south-east is 64 + 1 =
// 65.
const CellIndex AdjacentCell[8] = {-64, -63, 1, 65, 64, 63, -1, -65};

// The same order as AdjacentCell, one cell (256 leptons) per step. North-east, 0xFF000100, is y
// -256 and x +256. The halves must be added separately, as Coord_Add does, or a carry out of x
// would spill into y.
const uint32_t AdjacentCoord[8] = {
    0xFF000000, 0xFF000100, 0x00000100, 0x01000100, 0x01000000, 0x0100FF00, 0x0000FF00, 0xFF00FF00,
};

// Each entry is p x 256 / 24 rounded to nearest: pixel 10 gives 106.67, stored as 107.
// Lepton_To_Pixel turns 107 back into 10.
const uint8_t PixelToLepton[24] = {
    0, 11, 21, 32, 43, 53, 64, 75, 85, 96, 107, 117, 128, 139, 149, 160, 171, 181, 192, 203, 213, 224, 235, 245,
};

// 127 x cos(2 pi f / 256) toward zero, with four entries of their own; X is
// Y a quarter turn back.
const int8_t FacingX[256] = {
    0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 33, 36, 39, 42, 45,
    48, 51, 54, 57, 59, 62, 65, 67, 70, 73, 75, 78, 80, 82, 85, 87,
    89, 91, 94, 96, 98, 100, 101, 103, 105, 107, 108, 110, 111, 113, 114, 116,
    117, 118, 119, 120, 121, 122, 123, 123, 124, 125, 125, 126, 126, 126, 126, 126,
    127, 126, 126, 126, 126, 126, 125, 125, 124, 123, 123, 122, 121, 120, 119, 118,
    117, 116, 114, 113, 112, 110, 108, 107, 105, 103, 102, 100, 98, 96, 94, 91,
    89, 87, 85, 82, 80, 78, 75, 73, 70, 67, 65, 62, 59, 57, 54, 51,
    48, 45, 42, 39, 36, 33, 30, 27, 24, 21, 18, 15, 12, 9, 6, 3,
    0, -3, -6, -9, -12, -15, -18, -21, -24, -27, -30, -33, -36, -39, -42, -45,
    -48, -51, -54, -57, -59, -62, -65, -67, -70, -73, -75, -78, -80, -82, -85, -87,
    -89, -91, -94, -96, -98, -100, -102, -103, -105, -107, -108, -110, -111, -113, -114, -116,
    -117, -118, -119, -120, -121, -122, -123, -123, -124, -125, -125, -126, -126, -126, -126, -126,
    -126, -126, -126, -126, -126, -126, -125, -125, -124, -123, -123, -122, -121, -120, -119, -118,
    -117, -116, -114, -113, -112, -110, -108, -107, -105, -103, -102, -100, -98, -96, -94, -91,
    -89, -87, -85, -82, -80, -78, -75, -73, -70, -67, -65, -62, -59, -57, -54, -51,
    -48, -45, -42, -39, -36, -33, -30, -27, -24, -21, -18, -15, -12, -9, -6, -3,
};

// Positive means north here, while map y grows to the south; Advance_Point therefore subtracts
// this component.
const int8_t FacingY[256] = {
    127, 126, 126, 126, 126, 126, 125, 125, 124, 123, 123, 122, 121, 120, 119, 118,
    117, 116, 114, 113, 112, 110, 108, 107, 105, 103, 102, 100, 98, 96, 94, 91,
    89, 87, 85, 82, 80, 78, 75, 73, 70, 67, 65, 62, 59, 57, 54, 51,
    48, 45, 42, 39, 36, 33, 30, 27, 24, 21, 18, 15, 12, 9, 6, 3,
    0, -3, -6, -9, -12, -15, -18, -21, -24, -27, -30, -33, -36, -39, -42, -45,
    -48, -51, -54, -57, -59, -62, -65, -67, -70, -73, -75, -78, -80, -82, -85, -87,
    -89, -91, -94, -96, -98, -100, -102, -103, -105, -107, -108, -110, -111, -113, -114, -116,
    -117, -118, -119, -120, -121, -122, -123, -123, -124, -125, -125, -126, -126, -126, -126, -126,
    -126, -126, -126, -126, -126, -126, -125, -125, -124, -123, -123, -122, -121, -120, -119, -118,
    -117, -116, -114, -113, -112, -110, -108, -107, -105, -103, -102, -100, -98, -96, -94, -91,
    -89, -87, -85, -82, -80, -78, -75, -73, -70, -67, -65, -62, -59, -57, -54, -51,
    -48, -45, -42, -39, -36, -33, -30, -27, -24, -21, -18, -15, -12, -9, -6, -3,
    0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 33, 36, 39, 42, 45,
    48, 51, 54, 57, 59, 62, 65, 67, 70, 73, 75, 78, 80, 82, 85, 87,
    89, 91, 94, 96, 98, 100, 101, 103, 105, 107, 108, 110, 111, 113, 114, 116,
    117, 118, 119, 120, 121, 122, 123, 123, 124, 125, 125, 126, 126, 126, 126, 126,
};

const uint8_t RandomTable[256] = {
    71, 206, 198, 110, 215, 159, 152, 41, 146, 12, 116, 162, 101, 32, 75, 79,
    196, 15, 91, 37, 31, 51, 85, 97, 45, 251, 65, 123, 220, 44, 78, 160,
    241, 143, 211, 74, 108, 201, 166, 178, 153, 149, 46, 7, 226, 4, 140, 154,
    129, 22, 122, 243, 192, 10, 89, 158, 240, 132, 187, 11, 124, 144, 139, 179,
    93, 229, 118, 20, 167, 121, 39, 186, 237, 104, 172, 133, 14, 128, 136, 29,
    38, 165, 169, 142, 48, 64, 103, 112, 188, 42, 68, 197, 248, 50, 213, 227,
    224, 53, 95, 185, 252, 90, 161, 77, 33, 126, 109, 233, 135, 180, 199, 183,
    81, 87, 255, 47, 40, 106, 27, 36, 82, 216, 60, 151, 173, 0, 184, 131,
    2, 16, 117, 223, 244, 231, 76, 66, 35, 242, 125, 83, 150, 67, 43, 49,
    221, 114, 222, 209, 245, 137, 230, 120, 170, 59, 190, 148, 247, 69, 130, 176,
    5, 115, 6, 127, 164, 191, 207, 72, 250, 84, 92, 119, 193, 94, 9, 18,
    177, 214, 19, 56, 246, 34, 61, 254, 212, 234, 52, 208, 175, 62, 225, 156,
    228, 54, 70, 1, 138, 235, 203, 30, 88, 8, 107, 218, 102, 195, 194, 157,
    163, 200, 145, 17, 171, 113, 105, 155, 189, 13, 181, 249, 219, 232, 253, 236,
    134, 26, 58, 25, 63, 55, 28, 202, 182, 239, 23, 24, 174, 111, 98, 210,
    86, 168, 100, 238, 205, 96, 21, 3, 204, 147, 217, 141, 80, 99, 73, 57,
};

// Being a byte, the index wraps from 255 to 0 without a test, so the sequence repeats after 256
// draws.
uint8_t RandomTableIndex = 0;

// Adds half the shorter side to the longer one, which avoids a square root: sides of 300 and 100
// give 350, where the true length is about 316. On the map a side is at most 16383, so the sum
// fits 16 bits.
uint16_t Distance(Coord a, Coord b)
{
    int dx = Coord_X(a) - Coord_X(b);
    int dy = Coord_Y(a) - Coord_Y(b);
    if (dx < 0) dx = -dx;
    if (dy < 0) dy = -dy;
    dx &= 0xFFFF;
    dy &= 0xFFFF;
    return uint16_t(dx > dy ? dx + dy / 2 : dy + dx / 2);
}

// Moves the point in place. The tables peak at 127 while the shift divides by 128, so 256 leptons
// due east (facing 64) move x by 127 x 256 / 128 = 254. The distance is cut to 16 signed bits
// first.
void Advance_Point(int16_t& x, int16_t& y, Facing facing, int distance)
{
    const int32_t d = int16_t(distance);
    // Arithmetic shifts: toward minus infinity, as the tables were made for.
    x = int16_t(x + ((int32_t(FacingX[facing]) * d) >> 7));
    // Rounding down matters for small negative products: -30 >> 7 is -1, while 30 >> 7 is 0.
    y = int16_t(y - ((int32_t(FacingY[facing]) * d) >> 7));
}

// The result is not checked against the map edge; Jitter_Coord does that for itself.
Coord Offset_Coord(Coord coord, Facing facing, int distance)
{
    int16_t x = Coord_X(coord);
    int16_t y = Coord_Y(coord);
    Advance_Point(x, y, facing, distance);
    return XY_Coord(x, y);
}

Coord Jitter_Coord(Coord coord, int distance, bool snap)
{
    const Facing facing = Facing(Random_In_Range(0, 254));
    Coord moved = Offset_Coord(coord, facing, distance);
    // The edge test comes before the snap, so with snap set a rejected move still returns the
    // centre of the starting cell, not the exact input.
    if (Coord_Off_Map(moved)) moved = coord;
    if (snap) moved = Coord_Snap(moved);
    return moved;
}

namespace {

constexpr CellIndex END = CELL_LIST_END;

// Two cells out in each direction, centre included, for images too large for the edge tests below.
const CellIndex Square5x5[] = {
    -126, -127, -128, -129, -130, -62, -63, -64, -65, -66, 2, 1, 0, -1, -2,
    62,   63,   64,   65,   66,   126, 127, 128, 129, 130, END,
};

const CellIndex ListCentre[] = {0, END};
const CellIndex ListW[] = {0, -1, END};
const CellIndex ListE[] = {0, 1, END};
const CellIndex ListN[] = {0, -64, END};
const CellIndex ListNW[] = {0, -1, -64, -65, END};
const CellIndex ListNE[] = {0, -64, 1, -63, END};
const CellIndex ListS[] = {0, 64, END};
const CellIndex ListSW[] = {0, -1, 64, 63, END};
const CellIndex ListSE[] = {0, 1, 64, 65, END};

// By code: 8 south, 4 north, 2 east, 1 west; the codes that cannot arise
// give the centre alone.
const CellIndex* const SmallLists[16] = {
    ListCentre, ListW,      ListE,      ListCentre, ListN,      ListNW,     ListNE,     ListCentre,
    ListS,      ListSW,     ListSE,     ListCentre, ListCentre, ListCentre, ListCentre, ListCentre,
};

// Room for the worst case: the centre, four sides, four corners and the end mark.
CellIndex OverlapBuffer[10];

}  // namespace

// Three methods by size in pixels: above 48 a fixed 5 x 5 block, from 25 to 48 a list built from
// the pixel edges, and below that a lookup in SmallLists. The offsets are relative to the cell
// holding coord and are not checked against the map edge.
const CellIndex* Overlap_Offsets(Coord coord, int size)
{
    if (size > 48) return Square5x5;

    if (size >= 25) {
        const int h = size / 2;
        const int px = Lepton_To_Pixel(Coord_X_Lepton(coord));
        const int py = Lepton_To_Pixel(Coord_Y_Lepton(coord));
        // A 25-pixel image at the cell centre has h = 12 and px = 12. The left edge is 0 and stays
        // inside, the right edge is 24 and spills over; the same holds for y, so the list is 0, 1,
        // 64, 65.
        const bool left = px - h < 0;
        const bool right = px + h >= PIXELS_PER_CELL;
        const bool top = py - h < 0;
        const bool bottom = py + h >= PIXELS_PER_CELL;
        int n = 0;
        OverlapBuffer[n++] = 0;
        if (left) OverlapBuffer[n++] = -1;
        if (right) OverlapBuffer[n++] = 1;
        if (top) OverlapBuffer[n++] = -64;
        if (bottom) OverlapBuffer[n++] = 64;
        if (left && top) OverlapBuffer[n++] = -65;
        if (right && bottom) OverlapBuffer[n++] = 65;
        if (left && bottom) OverlapBuffer[n++] = 63;
        if (right && top) OverlapBuffer[n++] = -63;
        OverlapBuffer[n] = END;
        return OverlapBuffer;
    }

    // t is how far, in leptons, the image may sit from the cell centre before it crosses an edge.
    // Size 12 gives index 6 and t = 64, so an x lepton of 200 (dx = 72) adds the east cell. Size
    // 24 gives t = 0, and size 0 or less gives 128, which no offset exceeds.
    const int t = PixelToLepton[(size < 0 ? 24 : 24 - size) / 2];
    const int dx = int(Coord_X_Lepton(coord)) - 128;
    const int dy = int(Coord_Y_Lepton(coord)) - 128;
    // t is not negative, so east and west, or north and south, cannot both be set.
    int code = 0;
    if (dy > t) code += 8;
    if (dy < -t) code += 4;
    if (dx > t) code += 2;
    if (dx < -t) code += 1;
    return SmallLists[code];
}

uint8_t Table_Random()
{
    // The index moves before the read, so after a reset to 0 the first draw is entry 1, and entry
    // 0 comes last in the cycle.
    ++RandomTableIndex;
    return RandomTable[RandomTableIndex];
}

int Table_Random_Range(int low, int high)
{
    // Scales the table byte to the span, with 128 added to round to nearest: for 0 to 10, a byte
    // of 128 gives (1280 + 128) / 256 = 5.
    uint32_t product = uint32_t(high - low) * Table_Random() + 128;
    // Caps the offset added to low at 65535.
    if (product > 0xFFFFFF) product = 0xFFFFFF;
    return low + int(product / 256);
}
