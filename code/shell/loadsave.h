// The load and save game dialog.
#pragma once

#include <cstdint>

class LoadSaveDialog {
public:
    // 1 load, 2 save, 3 delete.
    explicit LoadSaveDialog(int mode) : Mode(uint8_t(mode)) {}
    // 1 when a game was loaded or saved, or deleting ended normally; 0 when
    // cancelled.
    int Process();

    uint8_t Mode;
};
