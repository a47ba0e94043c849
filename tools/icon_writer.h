// Writer of icon sets of 24 x 24 tiles, in the memory form the templates
// are stored in and in the IFF "ICON" form the loader reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum : int32_t { ICON_TILE_SIDE = 24, ICON_TILE_BYTES = 24 * 24 };

struct IconTile {
    std::vector<uint8_t> Pixels;  // 24 rows of 24 bytes
    bool Transparent = false;     // colour 0 shows what lies beneath
};

// The record: 32-byte header, the tiles, one transparency byte per tile,
// then the map of positions (255 for a position without an icon). False with
// a message for a tile of the wrong size, a map naming a tile that does not
// exist, or more tiles than the 16-bit count holds.
bool Make_Icon_Set(const std::vector<IconTile>& tiles, const std::vector<uint8_t>& map, std::vector<uint8_t>& set,
                   std::string& error);
// The same as "FORM" "ICON" with the chunks SINF, SSET, TRNS and "MAP ".
bool Make_Icon_Set_Iff(const std::vector<IconTile>& tiles, const std::vector<uint8_t>& map, std::vector<uint8_t>& file,
                       std::string& error);

// Reads the map text: one entry a word, a tile number or "-" for a position
// without an icon.
bool Parse_Icon_Map(const std::string& text, std::vector<uint8_t>& map, std::string& error);

// kvdata icons OUT TILES MAP [--iff] [--transparent N,N...]
int Icons_Command(int argc, char** argv);
