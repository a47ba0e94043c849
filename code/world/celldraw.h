// What drawing a cell needs of the debug print.
#pragma once

#include <cstdint>

struct CellDrawSeam {
    // The debug print of a cell, centred on (x, y) of the drawing page.
    void (*Print_Debug)(const char* text, int x, int y);
};
extern CellDrawSeam CellDrawRules;

// The tactical window of the text window table.
constexpr int TACTICAL_WINDOW = 2;
