/*
 * Writes house sections into a scenario text, one at a time or all ten from a single set of keys.
 */
#include "tools/house_writer.h"

const char* const HouseSectionNames[10] = {
    "GoodGuy", "BadGuy", "Neutral", "Special", "Multi1", "Multi2", "Multi3", "Multi4", "Multi5", "Multi6",
};

void Add_House_Section(ScenarioText& text, const HouseSection& section)
{
    text.Section(section.Name);
    // Presence is tested, not value, so a 0 is still written.
    if (section.MaxUnit) text.Key("MaxUnit", *section.MaxUnit);
    if (section.MaxBuilding) text.Key("MaxBuilding", *section.MaxBuilding);
    if (section.Credits) text.Key("Credits", *section.Credits);
    if (section.Edge) text.Key("Edge", section.Edge);
    if (section.Allies) text.Key("Allies", section.Allies);
}

void Add_House_Sections(ScenarioText& text, const HouseSection& keys)
{
    for (const char* name : HouseSectionNames) {
        // Working on a copy leaves the caller's Name unchanged.
        HouseSection section = keys;
        section.Name = name;
        Add_House_Section(text, section);
    }
}
