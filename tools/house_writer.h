// Writer of a scenario's house sections, [GoodGuy] to [Multi6].
#pragma once

#include <optional>
#include <string>

#include "tools/map_writer.h"

// The section names, by house type id.
extern const char* const HouseSectionNames[10];

// A key left empty (or null) is not written, so the reader takes its default.
struct HouseSection {
    std::string Name;
    std::optional<long> MaxUnit;
    std::optional<long> MaxBuilding;
    std::optional<long> Credits;  // hundreds
    const char* Edge = nullptr;
    const char* Allies = nullptr;
};

void Add_House_Section(ScenarioText& text, const HouseSection& section);
// All ten sections with the same keys (the names are set here).
void Add_House_Sections(ScenarioText& text, const HouseSection& keys);
