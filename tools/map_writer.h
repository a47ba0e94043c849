// Writers of a scenario's map file (the template of every cell) and of
// scenario INI text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int MAP_FILE_CELLS = 4096;
constexpr int MAP_FILE_SIZE = MAP_FILE_CELLS * 2;

struct MapTile {
    uint8_t Type = 255;  // 255: the clear template
    uint8_t Icon = 0;
};

// One template laid with its top-left icon on a cell: icons 0 to
// width x height - 1, row by row. Cells past the map's right edge or
// bottom are left out rather than wrapped into the next row.
struct TemplateStamp {
    int Cell = 0;
    uint8_t Type = 0;
    int Width = 1;
    int Height = 1;
};

class MapGrid {
public:
    MapGrid() : Tiles(MAP_FILE_CELLS) {}

    MapTile& operator[](int cell) { return Tiles[size_t(cell)]; }
    const MapTile& operator[](int cell) const { return Tiles[size_t(cell)]; }
    // False, with nothing laid, for a cell outside the map or a size below 1.
    bool Stamp(const TemplateStamp& stamp);
    // The 8192-byte file: type and icon of each cell, cell 0 first.
    std::vector<uint8_t> Bytes() const;

private:
    std::vector<MapTile> Tiles;
};

// A stamp written "CELL,TYPE,WIDTH,HEIGHT"; false for anything else.
bool Parse_Stamp(const std::string& text, TemplateStamp& stamp);

// Scenario text: sections and keys in the order given, CR LF line ends.
class ScenarioText {
public:
    ScenarioText& Section(const std::string& name);
    ScenarioText& Key(const std::string& key, const std::string& value);
    ScenarioText& Key(const std::string& key, long value);
    const std::string& Text() const { return Body; }

private:
    std::string Body;
};

// kvdata map OUT [--stamp CELL,TYPE,WIDTH,HEIGHT]... [--tile CELL,TYPE,ICON]...
int Map_Command(int argc, char** argv);
// kvdata scenario OUT [SECTION.KEY=VALUE]...
int Scenario_Command(int argc, char** argv);
