// The game controls dialog: the game speed and the map's scroll rate on two
// sliders, and the way on to the visual and the sound controls. The speed
// leaves as an event so that every player changes it on the same frame.
#pragma once

class GameControlsDialog {
public:
    void Process();
};
