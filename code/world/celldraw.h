// What drawing a cell needs of the display and the houses; their modules
// set it once they land. Until then there is no placement mark and flags
// are drawn in their own colours.
#pragma once

#include <cstdint>

struct CellDrawSeam {
    // The placement icon set: icon 0 a cell the pending placement may take, 2 one it may not.
    const void* PlacementIcons;
    // The remap table of a house's colours; null for none.
    const uint8_t* (*House_Remap)(int house);
};
extern CellDrawSeam CellDrawRules;

// The tactical window of the text window table.
constexpr int TACTICAL_WINDOW = 2;
