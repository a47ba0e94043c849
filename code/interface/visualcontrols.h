// The visual controls dialog: brightness, colour, contrast and tint on
// sliders whose moves show on the palette at once, and a reset to the
// middle of each. The game controls dialog saves them afterwards.
#pragma once

#include <cstdint>

class VisualControlsDialog {
public:
    VisualControlsDialog();
    void Process();

    int32_t Scale;
    int32_t X, Y, Width, Height;
};
