// Writers of key-frame shape files and shape sets (the mouse cursor's).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mix_writer.h"

// How the writer stores each frame of a key-frame shape file.
enum class ShapeStore {
    Key,       // the whole image, block-compressed
    KeyDelta,  // an XOR delta against the image of the last key frame before it
    Chained,   // an XOR delta against the frame before it, in a chain that starts at a key delta
};

// The source of a shape file; the frames stay here, so that what a file
// decodes to can be compared with what went in.
struct ShapeFileSource {
    uint16_t Width = 0;
    uint16_t Height = 0;
    std::vector<std::vector<uint8_t>> Frames;  // width x height bytes each
    std::vector<ShapeStore> Stores;            // one per frame; empty: all key frames
    std::vector<uint8_t> Palette;              // 768 bytes, or empty for none
};

// False with a message when the frames do not match the size, a delta has
// no key frame before it or a chain no key delta, or the file would not fit
// its 24-bit offsets.
bool Make_Shape_File(const ShapeFileSource& source, std::vector<uint8_t>& file, std::string& error);
// The shape file appended as a member of that name; the error names it.
bool Add_Shape_Member(std::vector<MixMember>& members, const std::string& name, const ShapeFileSource& source,
                      std::string& error);

// Frames of a small sprite moving and changing a little from frame to
// frame, with transparent borders, and the stores "K D C C K D D C" over and over.
ShapeFileSource Sample_Shape_Source(uint16_t width, uint16_t height, int32_t frames, uint32_t seed);

// One shape of a set.
struct SetShapeSource {
    int32_t Width = 0;            // up to 65535
    int32_t Height = 0;           // up to 255
    std::vector<uint8_t> Pixels;  // 0 is transparent
    bool Packed = false;          // the pixel stream block-compressed
    bool ColourTable = false;     // at most 15 colours besides 0, through a 16-byte table
};

bool Make_Shape_Set(const std::vector<SetShapeSource>& shapes, std::vector<uint8_t>& set, std::string& error);

// The cursor images: an arrow stored unpacked, a cross hair packed with a
// colour table, and a 40 x 40 frame larger than the cursor's 32 x 32.
std::vector<SetShapeSource> Sample_Mouse_Shapes();

// The game's MOUSE.SHP: 178 images of at most 30 x 24, each drawn around its
// cursor's hot spot: the arrows (0, small 86) and the radar cursors (87,
// small 151) from their top-left corner, the scroll arrows (1-8, and 130-137
// for "cannot scroll") with their tips at the edge they point to, and every
// other cursor a cross hair centred at (15, 12) with a ring that pulses
// through the frames of its animation; 28, 138 and 139 are blank.
constexpr int32_t GAME_MOUSE_IMAGES = 178;
std::vector<SetShapeSource> Game_Mouse_Shapes();

// kvdata shape OUT WIDTH HEIGHT FRAME... [--palette PAL] [--stores KDC...]
// kvdata shape-set OUT [--mouse] [--cursors] [W H PIXELS [packed] [table]]...
int Shape_Command(int argc, char** argv);
int Shape_Set_Command(int argc, char** argv);
