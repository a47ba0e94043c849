/*
 * Turns raw tile pixels and a text map into an icon set file in one of two layouts. The command
 * reads both inputs, cuts the pixels into tiles, marks the transparent ones and parses the map,
 * then hands tiles and map to one of the two makers. Both makers run the same check before they
 * build anything, so a rejected input leaves their output empty. The record layout stores its
 * numbers low byte first, the chunked one high byte first.
 */
#include "tools/icon_writer.h"

#include <cstdio>
#include <cstring>
#include <sstream>

#include "tools/file_io.h"

namespace {

// Overwrites two bytes in place, low byte first, so 0x1234 becomes 34 12. The bytes must already
// exist, as the vector is not grown.
void Put16(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    out[at] = uint8_t(value);
    out[at + 1] = uint8_t(value >> 8);
}

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    Put16(out, at, value & 0xFFFF);
    Put16(out, at + 2, value >> 16);
}

// Appends the four id characters, the length with its high byte first (576 is written 00 00 02 40)
// and the data.
void Chunk(std::vector<uint8_t>& file, const char* id, const std::vector<uint8_t>& data)
{
    file.insert(file.end(), id, id + 4);
    const uint32_t length = uint32_t(data.size());
    for (int shift = 24; shift >= 0; shift -= 8) file.push_back(uint8_t(length >> shift));
    file.insert(file.end(), data.begin(), data.end());
    // Odd data gets a padding byte so that the next chunk starts at an even offset. The stored
    // length does not count it: 3 data bytes are stored as length 3 and take 4.
    if (length & 1) file.push_back(0);
}

bool Check(const std::vector<IconTile>& tiles, const std::vector<uint8_t>& map, std::string& error)
{
    // 0x7FFF is the largest positive value of a signed 16-bit count.
    if (tiles.size() > 0x7FFF) {
        error = "more tiles than an icon set counts";
        return false;
    }
    for (size_t i = 0; i < tiles.size(); ++i) {
        if (tiles[i].Pixels.size() != size_t(ICON_TILE_BYTES)) {
            error = "tile " + std::to_string(i) + " is not 24 x 24";
            return false;
        }
    }
    for (size_t i = 0; i < map.size(); ++i) {
        // 0xFF marks an empty position and passes whatever the tile count. With 10 tiles, entries
        // 0 to 9 pass and 10 fails.
        if (map[i] != 0xFF && map[i] >= tiles.size()) {
            error =
                "map position " + std::to_string(i) + " names tile " + std::to_string(map[i]) + ", which is not there";
            return false;
        }
    }
    return true;
}

}  // namespace

bool Make_Icon_Set(const std::vector<IconTile>& tiles, const std::vector<uint8_t>& map, std::vector<uint8_t>& set,
                   std::string& error)
{
    set.clear();
    if (!Check(tiles, map, error)) return false;
    // Offsets count from the start of the record. Two tiles put the transparency bytes at 32 +
    // 1152 = 1184 and the map at 1186.
    const size_t pixels = 32, trans = pixels + tiles.size() * ICON_TILE_BYTES, map_at = trans + tiles.size();
    set.assign(32, 0);
    for (const IconTile& tile : tiles) set.insert(set.end(), tile.Pixels.begin(), tile.Pixels.end());
    for (const IconTile& tile : tiles) set.push_back(tile.Transparent ? 1 : 0);
    set.insert(set.end(), map.begin(), map.end());
    // The header is filled in last because it holds the total size. Bytes 6 to 7 and 16 to 23 keep
    // the zeros set above.
    Put16(set, 0, ICON_TILE_SIDE);
    Put16(set, 2, ICON_TILE_SIDE);
    Put16(set, 4, uint32_t(tiles.size()));
    Put32(set, 8, uint32_t(set.size()));
    Put32(set, 12, uint32_t(pixels));
    Put32(set, 24, uint32_t(trans));
    Put32(set, 28, uint32_t(map_at));
    return true;
}

bool Make_Icon_Set_Iff(const std::vector<IconTile>& tiles, const std::vector<uint8_t>& map, std::vector<uint8_t>& file,
                       std::string& error)
{
    file.clear();
    if (!Check(tiles, map, error)) return false;
    std::vector<uint8_t> pixels, trans;
    for (const IconTile& tile : tiles) pixels.insert(pixels.end(), tile.Pixels.begin(), tile.Pixels.end());
    for (const IconTile& tile : tiles) trans.push_back(tile.Transparent ? 1 : 0);
    // Width and height in units of 8 pixels, then 8 bits a pixel.
    const std::vector<uint8_t> info = {ICON_TILE_SIDE / 8, ICON_TILE_SIDE / 8, 0, 8};
    // The four zeros hold the place of the form length, which is known only once all chunks are
    // appended.
    file = {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'I', 'C', 'O', 'N'};
    Chunk(file, "SINF", info);
    Chunk(file, "SSET", pixels);
    Chunk(file, "TRNS", trans);
    Chunk(file, "MAP ", map);
    // The length leaves out the 8 bytes of "FORM" and the length field itself.
    const uint32_t form = uint32_t(file.size() - 8);
    for (int i = 0; i < 4; ++i) file[size_t(4 + i)] = uint8_t(form >> (24 - 8 * i));
    return true;
}

bool Parse_Icon_Map(const std::string& text, std::vector<uint8_t>& map, std::string& error)
{
    map.clear();
    std::istringstream words(text);
    std::string word;
    // Any white space separates entries, so line breaks in the map text carry no meaning.
    while (words >> word) {
        if (word == "-") {
            map.push_back(0xFF);
            continue;
        }
        // The digit and size tests come before std::stoi, which therefore cannot throw here. The
        // limit is 254 because 255 stands for an empty position.
        if (word.find_first_not_of("0123456789") != std::string::npos || word.size() > 3 || std::stoi(word) > 254) {
            error = "\"" + word + "\" is neither a tile number from 0 to 254 nor \"-\"";
            return false;
        }
        map.push_back(uint8_t(std::stoi(word)));
    }
    return true;
}

int Icons_Command(int argc, char** argv)
{
    bool iff = false;
    std::vector<const char*> paths;
    std::string transparent;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--iff") == 0) {
            iff = true;
        } else if (std::strcmp(argv[i], "--transparent") == 0 && i + 1 < argc) {
            transparent = argv[++i];
        } else {
            paths.push_back(argv[i]);
        }
    }
    if (paths.size() != 3) {
        std::fprintf(stderr, "usage: kvdata icons OUT TILES MAP [--iff] [--transparent N,N...]\n");
        return 2;
    }
    std::vector<uint8_t> pixels, map_text, map, out;
    if (!Read_Host_File(paths[1], pixels) || !Read_Host_File(paths[2], map_text)) return 1;
    // An empty file passes with no tiles, and the map may then hold only "-" entries. A file of
    // 1200 bytes fails, as 48 are left over after two tiles.
    if (pixels.size() % ICON_TILE_BYTES != 0) {
        std::fprintf(stderr, "kvdata: %s does not hold whole 24 x 24 tiles\n", paths[1]);
        return 1;
    }
    std::vector<IconTile> tiles(pixels.size() / ICON_TILE_BYTES);
    for (size_t i = 0; i < tiles.size(); ++i) {
        tiles[i].Pixels.assign(pixels.begin() + long(i * ICON_TILE_BYTES),
                               pixels.begin() + long((i + 1) * ICON_TILE_BYTES));
    }
    std::string error;
    std::istringstream list(transparent);
    std::string number;
    while (std::getline(list, number, ',')) {
        // An empty item, as in "3,,5", needs its own test because the digit search finds nothing
        // wrong in it. Five digits at most keep std::stoul from overflowing.
        if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos || number.size() > 5 ||
            std::stoul(number) >= tiles.size()) {
            std::fprintf(stderr, "kvdata: --transparent: \"%s\" is not a tile number\n", number.c_str());
            return 1;
        }
        tiles[std::stoul(number)].Transparent = true;
    }
    // The map must be parsed before either maker runs, since both take it as input.
    if (!Parse_Icon_Map(std::string(map_text.begin(), map_text.end()), map, error) ||
        !(iff ? Make_Icon_Set_Iff(tiles, map, out, error) : Make_Icon_Set(tiles, map, out, error))) {
        std::fprintf(stderr, "kvdata: %s\n", error.c_str());
        return 1;
    }
    return Write_Host_File(paths[0], out) ? 0 : 1;
}
