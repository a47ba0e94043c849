// The window cells, overlays and objects are drawn in.
#pragma once

// The tactical window of the text window table.
constexpr int TACTICAL_WINDOW = 2;
