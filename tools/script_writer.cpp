/*
 * Turns scripting records into the comma-separated lines of a scenario's sections. The value
 * functions build the text right of the equals sign from shared pieces, and the Add functions open
 * a section and write one key per record, in the order given. Nothing is checked or escaped, so
 * names must not contain commas or colons.
 */
#include "tools/script_writer.h"

#include <cstdio>

namespace {

// The count comes first so that a reader knows where the list stops: two entries give "2,A:3,B:5",
// none gives "0".
std::string Entries(const std::vector<std::pair<std::string, long>>& entries)
{
    std::string out = std::to_string(entries.size());
    for (const auto& [name, number] : entries) out += "," + name + ":" + std::to_string(number);
    return out;
}

// Nine fields told apart by place alone; a default line gives "GoodGuy,0,0,0,0,0,7,1,0".
std::string Head(const TeamTypeLine& line)
{
    return line.House + "," + std::to_string(line.Roundabout) + "," + std::to_string(line.Learning) + "," +
           std::to_string(line.Suicide) + "," + std::to_string(line.Autocreate) + "," +
           std::to_string(line.Mercenary) + "," + std::to_string(line.Priority) + "," +
           std::to_string(line.MaxAllowed) + "," + std::to_string(line.InitNum);
}

}  // namespace

std::string Team_Type_Value(const TeamTypeLine& line)
{
    std::string out = Head(line) + "," + std::to_string(line.Fear) + "," + Entries(line.Classes) + "," +
                      Entries(line.Missions);
    // Prebuilt follows Reinforcable by place, so it stands one field earlier when Reinforcable is
    // left out.
    if (!line.Reinforcable.empty()) out += "," + line.Reinforcable;
    if (!line.Prebuilt.empty()) out += "," + line.Prebuilt;
    return out;
}

// Fear and Missions are dropped: a fixed 0 is the tenth field, and the classes follow without a
// count, as in "...,7,1,0,0,A:3".
std::string Old_Team_Value(const TeamTypeLine& line)
{
    std::string out = Head(line) + ",0";
    for (const auto& [name, number] : line.Classes) out += "," + name + ":" + std::to_string(number);
    return out;
}

std::string Trigger_Value(const TriggerLine& line)
{
    std::string out = line.Event + "," + line.Action + "," + std::to_string(line.Data) + "," + line.House + "," +
                      line.Team;
    if (!line.Persistence.empty()) out += "," + line.Persistence;
    return out;
}

void Add_Team_Types(ScenarioText& text, const std::vector<TeamTypeLine>& lines)
{
    text.Section("TeamTypes");
    for (const TeamTypeLine& line : lines) text.Key(line.Name, Team_Type_Value(line));
}

void Add_Old_Teams(ScenarioText& text, const std::vector<TeamTypeLine>& lines)
{
    text.Section("Teams");
    for (const TeamTypeLine& line : lines) text.Key(line.Name, Old_Team_Value(line));
}

void Add_Triggers(ScenarioText& text, const std::vector<TriggerLine>& lines)
{
    text.Section("Triggers");
    for (const TriggerLine& line : lines) text.Key(line.Name, Trigger_Value(line));
}

// The cell is the key here, while in Add_Waypoints it is the value.
void Add_Cell_Triggers(ScenarioText& text, const std::vector<std::pair<int, std::string>>& cells)
{
    text.Section("CellTriggers");
    for (const auto& [cell, name] : cells) text.Key(std::to_string(cell), name);
}

void Add_Waypoints(ScenarioText& text, const std::vector<std::pair<int, int>>& waypoints)
{
    text.Section("Waypoints");
    for (const auto& [number, cell] : waypoints) text.Key(std::to_string(number), cell);
}

void Add_Base(ScenarioText& text, const std::vector<std::pair<std::string, unsigned long>>& nodes)
{
    text.Section("Base");
    text.Key("Count", long(nodes.size()));
    for (size_t i = 0; i < nodes.size(); ++i) {
        char key[16];
        // Padded to three digits, so node 7 is "007"; from 1000 on the key simply grows longer.
        std::snprintf(key, sizeof key, "%03d", int(i));
        text.Key(key, nodes[i].first + "," + std::to_string(nodes[i].second));
    }
}
