// The colour-pair table of the doubled screens: built from a palette, cached
// in files of its own, and the doubling of a 320-column picture onto the
// 640-pixel screen through it; and the brightening every doubled picture gets.
#pragma once

#include <cstdint>

class DrawBuffer;
class ViewPort;

constexpr int32_t COLOR_PAIR_TABLE_SIZE = 65536;

// Non-zero while ColorPairTable does not belong to ColorPairPalette yet.
extern int32_t ColorPairStale;
// Selects the row doubler; nothing sets it, so the alternate-line one.
extern int32_t DoublingMode;

// Reads the table from a file of exactly 65,536 bytes (loose or archived)
// and clears ColorPairStale; a missing file or one of another size is left
// alone and the flag keeps its value. True when the table was read.
bool Load_Color_Pair_Table(const char* name);
// Writes the table when no usable file of the name exists: none at all, or a
// loose one of the wrong size, which is replaced. A copy inside an archive is
// never written over. The file is written beside its place and renamed.
void Save_Color_Pair_Table(const char* name);
// Builds the table from ColorPairPalette and clears ColorPairStale.
void Rebuild_Color_Pair_Table();

// Each component c of the 256 colours becomes min(maximum, c + c x percent / 100).
void Scale_Palette(uint8_t* palette, uint32_t red, uint32_t green, uint32_t blue, uint32_t maximum);

// Doubles the whole source onto the view: each source row onto every second
// line, the lines between left as they were. A stale table is loaded from the
// named file or rebuilt, and the named file written when missing. Nothing is
// drawn when the doubled picture would not fit the view or a page cannot be
// locked.
void Upscale_2X(DrawBuffer& source, ViewPort& destination, const char* table_file);
