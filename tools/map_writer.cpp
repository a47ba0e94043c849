/*
 * Builds map files and scenario INI text in memory and offers both as commands. For a map, the
 * options are parsed into stamps or single tiles, laid on a grid of 64 by 64 cells in the order
 * given, and written as two bytes per cell. For a scenario, SECTION.KEY=VALUE words are appended
 * to a text in the order given. Later tiles overwrite earlier ones, and nothing is written to disk
 * until all arguments have been accepted.
 */
#include "tools/map_writer.h"

#include "tools/file_io.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

bool MapGrid::Stamp(const TemplateStamp& stamp)
{
    if (stamp.Cell < 0 || stamp.Cell >= MAP_FILE_CELLS || stamp.Width < 1 || stamp.Height < 1) return false;
    // The sides are tested before the product, which keeps the multiplication small. At most 256
    // icons fit, because the icon number is stored in one byte.
    if (stamp.Width > 64 || stamp.Height > 64 || stamp.Width * stamp.Height > 256) return false;
    int column = stamp.Cell % 64;
    int row = stamp.Cell / 64;
    for (int y = 0; y < stamp.Height; ++y) {
        for (int x = 0; x < stamp.Width; ++x) {
            // A skipped cell still uses up its icon number. A stamp 3 wide on cell 62 lays icons 0
            // and 1 in columns 62 and 63, drops icon 2, and starts the next row with icon 3.
            if (column + x >= 64 || row + y >= 64) continue;
            MapTile& tile = Tiles[size_t((row + y) * 64 + column + x)];
            tile.Type = stamp.Type;
            tile.Icon = uint8_t(y * stamp.Width + x);
        }
    }
    return true;
}

std::vector<uint8_t> MapGrid::Bytes() const
{
    std::vector<uint8_t> bytes;
    bytes.reserve(MAP_FILE_SIZE);
    for (const MapTile& tile : Tiles) {
        bytes.push_back(tile.Type);
        bytes.push_back(tile.Icon);
    }
    return bytes;
}

namespace {

// Comma-separated integers, exactly count of them.
bool Parse_Numbers(const std::string& text, long* values, int count)
{
    const char* p = text.c_str();
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        values[i] = std::strtol(p, &end, 10);
        // strtol leaves end at p when it finds no number, so an empty field is refused. Blanks and
        // a sign before a number are accepted.
        if (end == p) return false;
        if (i + 1 < count) {
            if (*end != ',') return false;
            p = end + 1;
        } else if (*end != '\0') {
            return false;
        }
    }
    return true;
}

}  // namespace

// Fills the stamp only after all four numbers pass, so a refused text leaves it unchanged.
bool Parse_Stamp(const std::string& text, TemplateStamp& stamp)
{
    long v[4];
    if (!Parse_Numbers(text, v, 4)) return false;
    if (v[0] < 0 || v[0] >= MAP_FILE_CELLS || v[1] < 0 || v[1] > 255 || v[2] < 1 || v[3] < 1) return false;
    stamp.Cell = int(v[0]);
    stamp.Type = uint8_t(v[1]);
    // Any size above 64 becomes 65, which MapGrid::Stamp refuses. This avoids narrowing a huge
    // long to an int that might look valid.
    stamp.Width = int(v[2] > 64 ? 65 : v[2]);
    stamp.Height = int(v[3] > 64 ? 65 : v[3]);
    return true;
}

// Puts a blank line before every section but the first. Calling it again with the same name opens
// a second section of that name.
ScenarioText& ScenarioText::Section(const std::string& name)
{
    if (!Body.empty()) Body += "\r\n";
    Body += "[" + name + "]\r\n";
    return *this;
}

ScenarioText& ScenarioText::Key(const std::string& key, const std::string& value)
{
    Body += key + "=" + value + "\r\n";
    return *this;
}

ScenarioText& ScenarioText::Key(const std::string& key, long value) { return Key(key, std::to_string(value)); }

int Map_Command(int argc, char** argv)
{
    if (argc < 1) {
        std::fprintf(stderr, "kvdata map: OUT [--stamp CELL,TYPE,WIDTH,HEIGHT]... [--tile CELL,TYPE,ICON]...\n");
        return 2;
    }
    MapGrid grid;
    for (int i = 1; i < argc; ++i) {
        bool stamp = std::strcmp(argv[i], "--stamp") == 0;
        bool tile = std::strcmp(argv[i], "--tile") == 0;
        if ((!stamp && !tile) || i + 1 >= argc) {
            std::fprintf(stderr, "kvdata map: unexpected \"%s\"\n", argv[i]);
            return 2;
        }
        const char* value = argv[++i];
        if (stamp) {
            TemplateStamp s;
            if (!Parse_Stamp(value, s) || !grid.Stamp(s)) {
                std::fprintf(stderr, "kvdata map: bad stamp \"%s\"\n", value);
                return 2;
            }
        } else {
            long v[3];
            if (!Parse_Numbers(value, v, 3) || v[0] < 0 || v[0] >= MAP_FILE_CELLS || v[1] < 0 || v[1] > 255 ||
                v[2] < 0 || v[2] > 255) {
                std::fprintf(stderr, "kvdata map: bad tile \"%s\"\n", value);
                return 2;
            }
            grid[int(v[0])] = MapTile{uint8_t(v[1]), uint8_t(v[2])};
        }
    }
    return Write_Host_File(argv[0], grid.Bytes()) ? 0 : 1;
}

int Scenario_Command(int argc, char** argv)
{
    if (argc < 1) {
        std::fprintf(stderr, "kvdata scenario: OUT [SECTION.KEY=VALUE]...\n");
        return 2;
    }
    ScenarioText text;
    std::string current;
    for (int i = 1; i < argc; ++i) {
        std::string item = argv[i];
        size_t dot = item.find('.');
        size_t equals = item.find('=');
        // The key needs at least one character: "MAP.X=1" has its dot at 3 and equals sign at 5
        // and passes, while "MAP.=1" has 4 and fails. The first dot and first equals sign count,
        // so a value may contain either.
        if (dot == std::string::npos || equals == std::string::npos || dot == 0 || equals < dot + 2) {
            std::fprintf(stderr, "kvdata scenario: expected SECTION.KEY=VALUE, not \"%s\"\n", argv[i]);
            return 2;
        }
        std::string section = item.substr(0, dot);
        // Neighbouring items of one section share a header. Coming back to an earlier section
        // writes its header again.
        if (section != current) {
            text.Section(section);
            current = section;
        }
        text.Key(item.substr(dot + 1, equals - dot - 1), item.substr(equals + 1));
    }
    // Text() returns a reference, so both iterators belong to the same string.
    std::vector<uint8_t> bytes(text.Text().begin(), text.Text().end());
    return Write_Host_File(argv[0], bytes) ? 0 : 1;
}
