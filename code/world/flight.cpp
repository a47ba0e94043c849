/*
 * Turns speed into ten-lepton moves: with 7 carried over, a speed of 15 makes 22, so 20 are moved
 * and 2 wait for the next call.
 */
#include "code/world/flight.h"

#include "code/world/coord.h"

ImpactType FlightState::Physics(Coord& coord, Facing facing)
{
    if (Speed == 0) return IMPACT_NONE;
    const int32_t total = Accumulator + Speed;
    Accumulator = total % 10;
    if (total / 10 == 0) return IMPACT_NONE;
    const Coord old = coord;
    coord = Offset_Coord(coord, facing, total - total % 10);
    if (coord == old) return IMPACT_NONE;
    if (Coord_Off_Map(coord)) {
        coord = old;
        return IMPACT_EDGE;
    }
    return IMPACT_NORMAL;
}
