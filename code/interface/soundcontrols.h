// The sound controls dialog, the game's music player: the themes that can
// be played with their times and names, play and stop, shuffle and repeat,
// and the music and effects volumes. Every setting applies at once and is
// saved when the dialog closes.
#pragma once

#include <cstdint>

#include "code/interface/listbox.h"

// Each line's first byte is its theme number (0 among them), the text
// after it what is shown. The list owns its lines.
class TrackList : public ListBox {
public:
    using ListBox::ListBox;
    ~TrackList() override;

    void Paint_Entry(int32_t index, int32_t x, int32_t y, int32_t width, bool selected) override;
    // The theme's line, formatted within its buffer; row counts from 1.
    int32_t Append_Track(int theme, int row);
    // The selected line's theme; -1 with no lines.
    int Selected_Theme() const;
};

class SoundControlsDialog {
public:
    SoundControlsDialog();
    void Process();

    int32_t Scale;
    int32_t X, Y, Width, Height;
};
