/*
 * Holds the ten house records and the colour tables they point into. Both are made at compile
 * time, so a lookup works even before main starts. Lookups hand out the writable Records, while
 * Initial stays constant as the master copy. Load_Once changes colours in Records, and
 * Build_House_Types copies the master back over them.
 */
#include "code/world/housetype.h"

#include "code/shell/globals.h"
#include "library/misc.h"

namespace {

// Entries 176..191 (the house colour ramp) of schemes 1 to 5.
constexpr uint8_t RampEntries[5][16] = {
    {127, 126, 125, 124, 122, 46, 120, 47, 125, 124, 123, 122, 42, 121, 120, 120},
    {2, 119, 118, 135, 136, 138, 112, 12, 118, 135, 136, 137, 138, 139, 114, 112},
    {24, 25, 26, 27, 29, 31, 46, 47, 26, 27, 28, 29, 30, 31, 43, 47},
    {5, 165, 166, 167, 159, 142, 140, 199, 166, 167, 157, 3, 159, 143, 142, 141},
    {161, 200, 201, 202, 204, 205, 206, 12, 201, 202, 203, 204, 205, 115, 198, 114},
};
constexpr int RAMP_FIRST = 176;

// Starts each table as the identity, so a colour outside the ramp maps to itself, then writes the
// ramps. Table 2 turns entry 176 into 2 and entry 177 into 119.
constexpr HouseRemapSet Make_Remaps()
{
    HouseRemapSet set{};
    for (int table = 0; table <= REMAP_SCHEME_COUNT; ++table) {
        for (int i = 0; i < 256; ++i) set.Table[table][i] = uint8_t(i);
    }
    // Runs over tables 1 to 5. Table 0 and the neutral table 6 keep the identity.
    for (int table = 1; table < REMAP_SCHEME_COUNT; ++table) {
        for (int i = 0; i < 16; ++i) set.Table[table][RAMP_FIRST + i] = RampEntries[table - 1][i];
    }
    return set;
}

}  // namespace

constinit const HouseRemapSet HouseRemaps = Make_Remaps();

namespace {

constexpr const uint8_t* Scheme(int n) { return HouseRemaps.Table[n]; }

constexpr HouseType Initial[HOUSE_TYPE_COUNT] = {
    HouseType(HOUSE_GOODGUY, "GoodGuy", 33, "ZUZ", 0, 180, 176, 0, Scheme(0), 'G'),
    HouseType(HOUSE_BADGUY, "BadGuy", 34, "VUD", 0, 123, 127, 5, Scheme(5), 'B'),
    HouseType(HOUSE_NEUTRAL, "Neutral", 35, "CIV", 0, 205, 202, 0, Scheme(REMAP_NEUTRAL), 'C'),
    HouseType(HOUSE_SPECIAL, "Special", 36, "JP", 0, 205, 202, 0, Scheme(REMAP_NEUTRAL), 'J'),
    HouseType(HOUSE_MULTI1, "Multi1", 35, "MP1", 0, 205, 202, 2, Scheme(2), 'M'),
    HouseType(HOUSE_MULTI2, "Multi2", 35, "MP2", 0, 205, 202, 3, Scheme(3), 'M'),
    HouseType(HOUSE_MULTI3, "Multi3", 35, "MP3", 0, 205, 202, 4, Scheme(4), 'M'),
    HouseType(HOUSE_MULTI4, "Multi4", 35, "MP4", 0, 205, 202, 5, Scheme(5), 'M'),
    HouseType(HOUSE_MULTI5, "Multi5", 35, "MP5", 0, 205, 202, 0, Scheme(0), 'M'),
    HouseType(HOUSE_MULTI6, "Multi6", 35, "MP6", 0, 205, 202, 1, Scheme(1), 'M'),
};
constinit HouseType Records[HOUSE_TYPE_COUNT] = {Initial[0], Initial[1], Initial[2], Initial[3], Initial[4],
                                                 Initial[5], Initial[6], Initial[7], Initial[8], Initial[9]};

}  // namespace

void Build_House_Types()
{
    for (int id = 0; id < HOUSE_TYPE_COUNT; ++id) Records[id] = Initial[id];
}

HouseTypeId HouseType::Find_By_Name(const char* name)
{
    if (!name) return HOUSE_NONE;
    for (int id = 0; id < HOUSE_TYPE_COUNT; ++id) {
        if (Compare_No_Case(name, Records[id].IniName) == 0) return HouseTypeId(id);
    }
    return HOUSE_NONE;
}

// The pointer leads to the shared writable record, so a change made through it is seen by later
// lookups until Build_House_Types runs.
HouseType* HouseType::Type_Record(int id)
{
    if (id < 0 || id >= HOUSE_TYPE_COUNT) return nullptr;
    return &Records[id];
}

void HouseType::Load_Once()
{
    // The special mode is the switch's flag bit together with its start-up value.
    if (!(SpecialFlags & (1u << 24)) || StartupMode == 0) return;
    // These are the two colours of the BadGuy record. The remap table of the Special house stays
    // as it was.
    Records[HOUSE_SPECIAL].Colour = 123;
    Records[HOUSE_SPECIAL].SecondColour = 127;
}
