/*
 * Turns the scenario's [Base] section into an ordered list of building types and coordinates, and
 * matches that list against the buildings on the map. Read_INI appends nodes in key order, and
 * Next_Buildable hands them out in that same order. Nothing stores whether a node is built:
 * Get_Building looks into the map cell afresh, so a destroyed building becomes due again by
 * itself.
 */
#include "code/world/baselist.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "code/interface/mouse.h"
#include "code/shell/ini.h"
#include "code/world/building.h"
#include "code/world/cell.h"
#include "code/world/housetype.h"
#include "library/misc.h"


namespace {

int Type_Id_Of(const Building* building)
{
    return BuildingType::Find_By_Name(building->Type_Of().Name());
}

int Type_By_Name(const char* name)
{
    return BuildingType::Find_By_Name(name);
}

// The highest all-digit key of the section, -1 for none: keys past it can't
// exist, however large Count says the list is.
int32_t Last_Numeric_Key(const char* text)
{
    static char names[8192];
    if (!Get_Ini_String("Base", nullptr, "", names, sizeof names, text)) return -1;
    int32_t last = -1;
    for (const char* key = names; *key; key += std::strlen(key) + 1) {
        bool digits = true;
        for (const char* c = key; *c; ++c) digits = digits && *c >= '0' && *c <= '9';
        // Nine digits, at most 999999999, still fit in int32_t; a longer key is skipped so that it
        // can't overflow.
        if (!digits || std::strlen(key) > 9) continue;
        const int32_t value = int32_t(std::strtol(key, nullptr, 10));
        if (value > last) last = value;
    }
    return last;
}

}  // namespace

BaseList::BaseList() : Nodes(0), House(0) {}

BaseList::~BaseList() { Nodes.Clear(); }

void BaseList::Read_INI(const char* text)
{
    char buffer[128];
    Get_Ini_String("BASIC", "Player", "GoodGuy", buffer, 21, text);
    // The plan belongs to the side facing the player: GoodGuy gives HOUSE_BADGUY, another name
    // gives HOUSE_GOODGUY.
    House = HouseType::Find_By_Name(buffer) == HOUSE_GOODGUY ? HOUSE_BADGUY : HOUSE_GOODGUY;

    int32_t count = Get_Ini_Int("Base", "Count", 0, text);
    const int32_t last = Last_Numeric_Key(text);
    // With Count=500 and 004 as the highest key, 000 to 004 are tried. Without a numeric key last
    // is -1 and the count becomes 0.
    if (count > last + 1) count = last + 1;
    for (int32_t i = 0; i < count; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "%03d", int(i));
        if (!Get_Ini_String("Base", key, "", buffer, sizeof buffer, text)) continue;
        char* comma = std::strchr(buffer, ',');
        if (!comma) continue;
        *comma = '\0';
        BaseNode node;
        const int type = Type_By_Name(buffer);
        // Type is a signed byte, so an id above 127 would wrap. The node is kept as -1, which
        // Next_Buildable and Get_Building pass over.
        node.Type = int8_t(type < 0 || type > 127 ? -1 : type);
        node.Coord = ::Coord(std::strtoul(comma + 1, nullptr, 10));
        Nodes.Append(node);
    }
}

Building* BaseList::Get_Building(int index) const
{
    if (index < 0 || index >= Nodes.Used_Count()) return nullptr;
    const BaseNode& node = Nodes[index];
    if (node.Type < 0 || Coord_Off_Map(node.Coord)) return nullptr;
    const CellIndex cell = Coord_Cell(node.Coord);
    if (cell >= MapScreen.Count()) return nullptr;
    const MapCell& here = MapScreen[cell];
    GameObject* const candidates[4] = {here.OccupierPtr, here.Overlapper[0], here.Overlapper[1], here.Overlapper[2]};
    for (GameObject* object : candidates) {
        if (!object || object->Kind_Of() != ClassKind::Structure) continue;
        Building* building = static_cast<Building*>(object);
        // The coordinate must match exactly: a building of the same type may reach into this cell
        // from another position.
        if (building->Coord == node.Coord && Type_Id_Of(building) == node.Type) return building;
    }
    return nullptr;
}

BaseNode* BaseList::Next_Buildable(int type)
{
    for (int32_t i = 0; i < Nodes.Used_Count(); ++i) {
        BaseNode& node = Nodes[i];
        // The computer would ask for these forever.
        if (node.Type < 0 || Coord_Off_Map(node.Coord) || Coord_Cell(node.Coord) >= MapScreen.Count()) continue;
        if (type != 255 && node.Type != type) continue;
        if (!Is_Built(i)) return &node;
    }
    return nullptr;
}

BaseNode* BaseList::Find_Node(const Building* building)
{
    if (!building) return nullptr;
    BaseNode wanted;
    wanted.Type = int8_t(Type_Id_Of(building));
    wanted.Coord = building->Coord;
    const int32_t index = Nodes.Index_Of(wanted);
    return index < 0 ? nullptr : &Nodes[index];
}
