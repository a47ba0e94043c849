// HouseType: the fixed record of each of the ten sides (names, suffix,
// colours, colour remap table, scenario prefix letter), and the house
// colour remap tables.
#pragma once

#include <cstdint>

#include "library/types.h"

// The six house colour schemes, then the neutral table.
constexpr int REMAP_SCHEME_COUNT = 6;
constexpr int REMAP_NEUTRAL = 6;
struct HouseRemapSet {
    uint8_t Table[REMAP_SCHEME_COUNT + 1][256];
};
extern const HouseRemapSet HouseRemaps;

class HouseType {
public:
    // The suffix keeps at most three characters.
    constexpr HouseType(HouseTypeId id, const char* ini_name, int32_t name_text, const char* suffix, int32_t word,
                        uint8_t colour, uint8_t second_colour, uint8_t remap_index, const uint8_t* remap_table,
                        char prefix)
        : House(id), IniName(ini_name), FullName(name_text), Suffix{}, Word(word), Colour(colour),
          SecondColour(second_colour), RemapTable(remap_table), RemapIndex(remap_index), Prefix(prefix)
    {
        for (int i = 0; i < 3 && suffix && suffix[i]; ++i) Suffix[i] = suffix[i];
    }

    // A record of the caller's own, for tests and tools: no colours, no table.
    constexpr HouseType(HouseTypeId id, int32_t name_text, const char* ini_name)
        : HouseType(id, ini_name, name_text, "", 0, 0, 0, 0, nullptr, 0)
    {
    }

    // 255 for no match, an absent name or an empty one.
    static HouseTypeId Find_By_Name(const char* name);
    // Null for an id outside 0..9.
    static HouseType* Type_Record(int id);
    static void Load_Once();

    const char* Name() const { return IniName; }

    HouseTypeId House;
    const char* IniName;
    int32_t FullName;
    char Suffix[4];
    int32_t Word;
    uint8_t Colour;
    uint8_t SecondColour;
    const uint8_t* RemapTable;
    uint8_t RemapIndex;
    char Prefix;
};

// Fills the ten records. They hold their values from the start (so that
// objects built before main find them); running it again undoes the
// recolourings of a multiplayer set-up.
void Build_House_Types();
