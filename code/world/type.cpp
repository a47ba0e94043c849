/*
 * Builds the shared part of the type records and supplies the defaults that derived types
 * override. The constructors store the names and pack the yes/no properties into TypeFlags. The
 * cell lists are static and end with CELL_LIST_END, so callers can walk them without a length and
 * must not free them.
 */
#include "code/world/type.h"

#include <cstring>

#include "library/misc.h"

AbstractType::AbstractType(int32_t name_text, const char* ini_name) : FullName(name_text)
{
    // At most eight characters and the NUL.
    std::memset(IniName, 0, sizeof IniName);
    Copy_Bounded(IniName, sizeof IniName, ini_name);
}

ObjectType::ObjectType(bool needs_logic, bool flammable, bool crushable, bool stationary, bool selectable,
                       bool legal_target, bool insignificant, bool immune, int32_t name_text, const char* ini_name,
                       uint8_t armor, uint16_t max_strength)
    : AbstractType(name_text, ini_name),
      TypeFlags(0),
      Armor(armor),
      MaxStrength(max_strength),
      ImageData(nullptr)
{
    // TypeFlags starts at zero, so a property passed as false leaves its bit clear.
    if (crushable) TypeFlags |= IS_CRUSHABLE;
    if (stationary) TypeFlags |= IS_STATIONARY;
    if (selectable) TypeFlags |= IS_SELECTABLE;
    if (legal_target) TypeFlags |= IS_LEGAL_TARGET;
    if (insignificant) TypeFlags |= IS_INSIGNIFICANT;
    if (immune) TypeFlags |= IS_IMMUNE;
    if (flammable) TypeFlags |= IS_FLAMMABLE;
    if (needs_logic) TypeFlags |= NEEDS_LOGIC;
}

void ObjectType::Pixel_Size(int& width, int& height) const
{
    width = 10;
    height = 10;
}

int32_t ObjectType::Build_Time(HouseTypeId) const { return 0; }

const CellIndex* ObjectType::Footprint(bool) const
{
    // Offset 0 is the object's own cell, so the default type occupies just that one.
    static const CellIndex own_cell[] = {0, CELL_LIST_END};
    return own_cell;
}

const CellIndex* ObjectType::Overlap_Cells() const
{
    // An empty list rather than null, so a walk stops at once.
    static const CellIndex none[] = {CELL_LIST_END};
    return none;
}

Building* ObjectType::Builder_For(bool, bool, HouseTypeId) const { return nullptr; }
