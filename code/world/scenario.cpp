/*
 * Turns a mission's INI text into a live world and carries the game from one mission to the next.
 * Start_Scenario empties the old world, reads the sections in a fixed order through one shared
 * scratch buffer, finishes the read and then plays the movies. ScenarioInit is a nested counter
 * raised while a read runs, so each way out has to lower it again. In a network game the houses
 * are assigned and starting forces placed as part of the read. The win, loss and restart handlers
 * go back through Start_Scenario, and what must outlive a mission (money, device flags, sabotaged
 * type) is held outside the world, since the old houses are freed on the way.
 */
#include "code/world/scenario.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "code/interface/mouse.h"
#include "code/interface/msglist.h"
#include "code/interface/printer.h"
#include "code/shell/effects.h"
#include "code/shell/globals.h"
#include "code/shell/ini.h"
#include "code/shell/pending.h"
#include "code/shell/theater.h"
#include "code/shell/theme.h"
#include "code/world/aircraft.h"
#include "code/world/anim.h"
#include "code/world/baselist.h"
#include "code/world/building.h"
#include "code/world/bullet.h"
#include "code/world/cell.h"
#include "code/world/coord.h"
#include "code/world/factory.h"
#include "code/world/house.h"
#include "code/world/infantry.h"
#include "code/world/infantrytype.h"
#include "code/world/logic.h"
#include "code/world/overlay.h"
#include "code/world/score.h"
#include "code/world/smudge.h"
#include "code/world/team.h"
#include "code/world/teamtype.h"
#include "code/world/template.h"
#include "code/world/terrain.h"
#include "code/world/trigger.h"
#include "code/world/unit.h"
#include "code/world/unittype.h"
#include "code/shell/options.h"
#include "library/gamefile.h"
#include "library/globals.h"
#include "library/keyboard.h"
#include "library/misc.h"
#include "library/video/mouse.h"
#include "library/random.h"
#include "library/shell.h"
#include "library/video/glyphcache.h"
#include "library/video/drawbuff.h"

char IntroMovie[SCENARIO_TEXT_SIZE];
char BriefMovie[SCENARIO_TEXT_SIZE];
char WinMovie[SCENARIO_TEXT_SIZE];
char LoseMovie[SCENARIO_TEXT_SIZE];
char ActionMovie[SCENARIO_TEXT_SIZE];
char BriefingText[SCENARIO_TEXT_SIZE];
// At 255 Start_Scenario asks for song 14 itself once the movies are over.
uint8_t ScenarioTheme = 255;
// Held in 256ths once Set_Player_From_Basic has run, not in percent: 100 in the INI is stored as
// 256.
int32_t CarryOverPercent = 0;
// -1 means no cap.
int32_t CarryOverCap = -1;
// Taken from the player's credits on a win, before the old house is freed, and read by
// Carried_Amount while the next mission loads.
int32_t CarriedMoney = 0;
// A building type, with 255 for none. It is set back to 255 once the mission after a win has
// started.
uint8_t LastSabotagedType = 255;
MissionScore ScoreRecord{};
char ScenarioName[16];
bool TimedHuntFlag = false;
// Indexed by player number, not by house slot; Assign_Houses fills it with the slot each player
// drew.
HouseTypeId MPlayerHouses[6] = {HOUSE_NONE, HOUSE_NONE, HOUSE_NONE, HOUSE_NONE, HOUSE_NONE, HOUSE_NONE};


namespace {

// Bit 24 alone, whatever the start-up switch.
bool Special_Bit_Set() { return (SpecialFlags & (1u << 24)) != 0; }
bool Capture_The_Flag() { return (SpecialFlags & CAPTURE_THE_FLAG) != 0; }

// These wrappers give the readers one signature, void(const char*), so the section tables below
// can hold them.
void Read_Template(const char* text) { Template::Read_INI(text); }
void Read_Terrain(const char* text) { Terrain::Read_INI(text); }
void Read_Overlay(const char* text) { Overlay::Read_INI(text); }
void Read_Smudge(const char* text) { Smudge::Read_INI(text); }
void Read_Map(const char* text)
{
    MapScreen.Read_Map_Area(text);
    MapScreen.Read_Map_Theater(text);
}
void Read_Team_Types(const char* text) { TeamType::Read_INI(text); }
void Read_Triggers(const char* text) { Trigger::Read_INI(text); }
void Read_Waypoints(const char* text) { MapScreen.Read_Waypoints(text); }
void Read_Cell_Triggers(const char* text) { MapScreen.Read_Cell_Triggers(text); }
void Read_Units(const char* text) { Unit::Read_INI(text); }
void Read_Infantry(const char* text) { InfantryObject::Read_INI(text); }
void Read_Structures(const char* text) { Building::Read_INI(text); }
void Read_Base(const char* text) { Base.Read_INI(text); }

// Builds vehicles and infantry only; another kind or a null house gives null. The new object is
// not on the map yet, so the caller has to place it or delete it.
TechnoObject* Make_Object(ClassKind kind, int type, House* house)
{
    if (!house) return nullptr;
    if (kind == ClassKind::Vehicle) return new Unit(type, house->Class_Id());
    if (kind == ClassKind::Infantry) return new InfantryObject(type, house->Class_Id());
    return nullptr;
}

void Refresh_All_Structures()
{
    for (int32_t i = 0; i < Buildings.Count(); ++i) Buildings[i]->Refresh_Buildables();
}

// Takes away at most one building of the type and at most one entry of the base list. The player's
// own buildings and those in limbo are passed over.
void Remove_Structure(int type)
{
    for (int32_t i = 0; i < Buildings.Count(); ++i) {
        Building* building = Buildings[i];
        if (!building->Is(type) || building->In_Limbo() || building->House == PlayerHouse) continue;
        building->Lift_Off_Map();
        delete building;
        // Deleting shrinks the heap being walked, so the loop must not go on with its index.
        break;
    }
    // The base list is searched on its own, so its entry goes even when no standing building
    // matched.
    for (int32_t at = 0; at < Base.Nodes.Used_Count(); ++at) {
        if (Base.Nodes[at].Type != type) continue;
        Base.Nodes.Remove_At(at);
        break;
    }
}

}  // namespace

// Kept apart from the early sections because the houses are read and assigned between the two.
ScenarioSection ScenarioTeamTypeSection = {"TeamTypes", Read_Team_Types};
// Run once the houses exist and before the map's cells are read; the order of the entries is the
// order of reading.
ScenarioSection ScenarioEarlySections[4] = {
    {"Triggers", Read_Triggers},
    {"Map", Read_Map},
    {"Waypoints", Read_Waypoints},
    {"CellTriggers", Read_Cell_Triggers},
};
// Run after the map's cells are in place, again in table order.
ScenarioSection ScenarioObjectSections[7] = {
    {"TERRAIN", Read_Terrain}, {"UNITS", Read_Units},       {"INFANTRY", Read_Infantry}, {"STRUCTURES", Read_Structures},
    {"Base", Read_Base},       {"OVERLAY", Read_Overlay}, {"SMUDGE", Read_Smudge},
};

namespace {

// The scratch buffer every scenario text and MISSFRE.INI is read into.
std::vector<char>& Scratch()
{
    // Made on first use and shared by each read, so a text pointer into it is good only until the
    // next Read_Into_Scratch.
    static std::vector<char> buffer(size_t(SCENARIO_BUFFER_SIZE), '\0');
    return buffer;
}

bool Game_File_Exists(const char* name)
{
    GameFile file(name);
    return file.Exists_Anywhere() != 0;
}

// The whole file into the scratch buffer, ended by a NUL; false when it is not there.
bool Read_Into_Scratch(const char* name)
{
    std::vector<char>& buffer = Scratch();
    std::fill(buffer.begin(), buffer.end(), '\0');
    GameFile file(name);
    if (!file.Exists_Anywhere() || !file.Open(1)) return false;
    int32_t size = file.Size();
    if (size < 0) size = 0;
    // One byte is kept back for the closing NUL; a longer file is cut there.
    if (size > SCENARIO_BUFFER_SIZE - 1) size = SCENARIO_BUFFER_SIZE - 1;
    const int32_t got = size > 0 ? file.Read(buffer.data(), size) : 0;
    file.Close();
    // A file that opens but yields no bytes becomes an empty text, and the result is still true.
    buffer[size_t(got > 0 ? got : 0)] = '\0';
    return true;
}

void Run_Section(const ScenarioSection& section, const char* text)
{
    // A table entry without a reader is skipped.
    if (!section.Read) return;
    section.Read(text);
    Call_Back();
}

// Keys 1, 2, ... of the section, each followed by a blank while room is left.
void Read_Briefing(const char* section, const char* text)
{
    // Appends to whatever BriefingText holds, so the caller clears it first. The first missing or
    // empty key ends the text: with keys 1, 2 and 4, key 4 is never reached. Lines "Hold" and "on"
    // give "Hold on " with the closing blank.
    for (int n = 1;; ++n) {
        char key[12];
        std::snprintf(key, sizeof key, "%d", n);
        const size_t length = std::strlen(BriefingText);
        if (length >= size_t(SCENARIO_TEXT_SIZE - 1)) break;
        char* at = BriefingText + length;
        // The room passed includes the NUL, so a long line is cut at the end of BriefingText.
        Get_Ini_String(section, key, "", at, int32_t(SCENARIO_TEXT_SIZE - length), text);
        if (*at == '\0') break;
        const size_t now = std::strlen(BriefingText);
        if (now + 1 < size_t(SCENARIO_TEXT_SIZE)) {
            BriefingText[now] = ' ';
            BriefingText[now + 1] = '\0';
        }
    }
}

// Works in 256ths, and the 128 added rounds to the nearest credit. At 50 percent (128) and 1001
// credits: 128 * 1001 + 128 = 128256, and / 256 gives 501.
int32_t Carried_Amount()
{
    const int64_t money = CarriedMoney > 0 ? CarriedMoney : 0;
    int64_t amount = int64_t(CarryOverPercent) * money + 128;
    // The limit is on the product before the division, so no more than 65535 credits carry over,
    // whatever the percentage.
    if (amount > 0xFFFFFF) amount = 0xFFFFFF;
    if (amount < 0) amount = 0;
    amount /= 256;
    if (CarryOverCap != -1 && amount > CarryOverCap) amount = CarryOverCap;
    return int32_t(amount);
}

// Needs the houses to be read already, as it looks the player up among them. The carried money is
// added on top of what the house was given by its own section.
void Set_Player_From_Basic(const char* text)
{
    char name[32];
    Get_Ini_String("Basic", "Player", "GoodGuy", name, int32_t(sizeof name), text);
    HouseTypeId id = HouseType::Find_By_Name(name);
    PlayerHouse = House::Find_By_Type(id);
    // A name that matches no house in play falls back to GoodGuy; if that is missing too,
    // PlayerHouse stays null and no money is given.
    if (!PlayerHouse) PlayerHouse = House::Find_By_Type(HOUSE_GOODGUY);
    if (PlayerHouse) PlayerHouse->Flags |= House::IS_HUMAN;
    // The special mode plays the side the front end chose, whatever house the scenario names.
    if (PlayerHouse && Special_Bit_Set() && ChosenHouse >= 0 && ChosenHouse < HOUSE_TYPE_COUNT) {
        // Only the side it acts as changes; the player still owns the house named in the INI.
        PlayerHouse->ActLike = ChosenHouse;
    }
    CarryOverPercent = Get_Ini_Int("Basic", "CarryOverMoney", 100, text);
    if (CarryOverPercent < 0) CarryOverPercent = 0;
    // The limit keeps the multiplication by 256 inside 32 bits: 100000 * 256 is 25,600,000. The
    // division drops the rest, so 33 percent becomes 84.
    if (CarryOverPercent > 100000) CarryOverPercent = 100000;
    CarryOverPercent = CarryOverPercent * 256 / 100;
    CarryOverCap = Get_Ini_Int("Basic", "CarryOverCap", -1, text);
    if (!PlayerHouse) return;
    const int32_t amount = Carried_Amount();
    // Compared by subtraction because the sum itself could overflow; at the top the credits stay
    // at INT32_MAX. InitialCredits gets the same amount, so the carried money counts as starting
    // money.
    PlayerHouse->Credits = PlayerHouse->Credits > INT32_MAX - amount ? INT32_MAX : PlayerHouse->Credits + amount;
    PlayerHouse->InitialCredits =
        PlayerHouse->InitialCredits > INT32_MAX - amount ? INT32_MAX : PlayerHouse->InitialCredits + amount;
}

// The starting forces of a network game: level, then the two sides' counts and types.
struct ForceKind {
    // The lowest BuildLevel at which the kind is dealt. In the arrays below, index 0 is for a
    // house acting as GoodGuy and 1 for any other.
    int32_t Level;
    int32_t Count[2];
    const char* Type[2];
};
// Must stay sorted by level: Create_Starting_Forces stops at the first kind above BuildLevel. At
// level 4 the highest index is 3, the APC and BGGY row.
constexpr ForceKind VehicleKinds[8] = {
    {0, {1, 2}, {"MTNK", "LTNK"}}, {2, {1, 1}, {"JEEP", "BGGY"}}, {3, {1, 1}, {"MSAM", "ARTY"}},
    {4, {1, 2}, {"APC", "BGGY"}},  {5, {1, 1}, {"JEEP", "BIKE"}}, {5, {2, 1}, {"JEEP", "FTNK"}},
    {6, {1, 1}, {"MLRS", "MLRS"}}, {7, {1, 2}, {"HTNK", "STNK"}},
};
constexpr ForceKind InfantryKinds[5] = {
    {0, {1, 1}, {"E1", "E1"}}, {1, {1, 1}, {"E2", "E3"}}, {3, {1, 1}, {"E3", "E3"}},
    {5, {1, 1}, {"E3", "E4"}}, {7, {1, 1}, {"VRKO", "VRKO"}},
};
// A vehicle type number, placed through Place_Special and cast to Unit by its caller, so it has to
// stay a vehicle.
constexpr int MOBILE_BASE_TYPE = 16;
constexpr int FLAG_CARRIER_TYPE = 14;

TechnoObject* Create(ClassKind kind, int type, House* house)
{
    if (type < 0) return nullptr;
    return Make_Object(kind, type, house);
}

// Refuses a cell outside the playable area or one already held, except that infantry may join
// infantry. Even then Put_On_Map has the last word.
bool Try_Cell(TechnoObject* object, int cell)
{
    if (!MapScreen.In_Map(cell)) return false;
    GameObject* occupant = MapScreen[cell].Techno_Here(12, 12);
    if (occupant && !(occupant->Kind_Of() == ClassKind::Infantry && object->Kind_Of() == ClassKind::Infantry)) {
        return false;
    }
    return object->Put_On_Map(Cell_Coord(CellIndex(cell)), 0);
}

// The vehicle goes on at the start cell's centre or near it, else it is deleted.
TechnoObject* Place_Special(int type, House* house, int cell)
{
    // Ownership passes to the map on success; on null nothing is left for the caller to free.
    TechnoObject* object = Create(ClassKind::Vehicle, type, house);
    if (!object) return nullptr;
    if (object->Put_On_Map(Cell_Coord(CellIndex(cell)), 0) || Place_Near(object, cell)) return object;
    delete object;
    return nullptr;
}

// A cell of the grid's playable area; the draws are bounded, then the
// first playable cell is taken.
int Random_Playable_Cell()
{
    for (int tries = 0; tries < 4096; ++tries) {
        const int cell = Random_In_Range(0, 4095);
        if (MapScreen.In_Map(cell)) return cell;
    }
    for (int cell = 0; cell < 4096; ++cell) {
        if (MapScreen.In_Map(cell)) return cell;
    }
    // Reached only when the map has no playable cell at all.
    return 0;
}

// Deals the units out in turn, so the kinds differ by one at most: 5 units over kinds 0 to 2 give
// 2, 2 and 1. The counts array needs highest + 1 entries.
void Deal_Forces(const ForceKind* kinds, int highest, int units, int32_t* counts)
{
    for (int k = 0; k <= highest; ++k) counts[k] = 0;
    for (int n = 0; n < units; ++n) ++counts[n % (highest + 1)];
    (void)kinds;
}

// Places m * counts[k] groups of each kind, a group being the side's Count in the table. With m 1
// and a count of 2, a house not acting as GoodGuy gets two groups of two LTNK, four in all.
void Make_Forces(ClassKind kind, const ForceKind* kinds, int highest, const int32_t* counts, House* house, int m,
                 int start)
{
    const int side = house->ActLike == HOUSE_GOODGUY ? 0 : 1;
    for (int k = 0; k <= highest; ++k) {
        // One centre for each kind, so its groups gather together. It is drawn even when the count
        // is 0, and dropping that draw would shift the random numbers that follow.
        const int centre = Random_Cell_Near(start, 4);
        const int type = kind == ClassKind::Vehicle ? UnitType::Find_By_Name(kinds[k].Type[side])
                                                    : InfantryType::Find_By_Name(kinds[k].Type[side]);
        for (int32_t group = 0; group < m * counts[k]; ++group) {
            for (int32_t n = 0; n < kinds[k].Count[side]; ++n) {
                TechnoObject* object = Create(kind, type, house);
                if (!object) continue;
                // An object that finds no room is dropped and the rest go on, so a crowded start
                // gives a smaller force.
                if (!Place_Near(object, centre)) {
                    delete object;
                    continue;
                }
                if (!house->Is_Human()) object->Change_Mission(MISSION_TIMED_HUNT);
            }
        }
    }
}

}  // namespace

// Builds "SC", the side's prefix, two digits, the direction and the variant letter. With prefix
// 'M', number 107, direction 1 and variant 2 the name is SCM07WC. The buffer must hold at least 8
// bytes.
void Make_Scenario_Name(char* buffer, int number, int side, int direction, int variant)
{
    if (!buffer) return;
    int type = HOUSE_MULTI1;
    if (side == 0) type = HOUSE_GOODGUY;
    else if (side == 1) type = HOUSE_BADGUY;
    else if (side == 2) type = HOUSE_SPECIAL;
    const HouseType* record = HouseType::Type_Record(type);
    const char first = record ? record->Prefix : 'M';
    if (number < 0) number = 0;
    // Two digits at most, or the name would no longer fit its seven characters and NUL.
    number %= 100;
    char way = 'E';
    // 1 is 'W' and 0 is 'E'; any other value draws one of them.
    if (direction == 1) way = 'W';
    else if (direction != 0) way = Random_In_Range(0, 1) ? 'E' : 'W';
    char letter = 'L';
    if (variant >= 0 && variant <= 3) {
        letter = char('A' + variant);
    } else if (variant == 255) {
        // Counts the variants on disk from A up to the first gap, then draws among them. With A
        // and B there but not C, found is 2 and the draw is 0 or 1; with no A the letter is 'X'.
        int found = 0;
        for (; found < 4; ++found) {
            char name[24];
            std::snprintf(name, sizeof name, "SC%c%02d%c%c.INI", first, number, way, char('A' + found));
            if (!Game_File_Exists(name)) break;
        }
        letter = found == 0 ? 'X' : char('A' + Random_In_Range(0, found - 1));
    }
    std::snprintf(buffer, 8, "SC%c%02d%c%c", first, number, way, letter);
}

// Without with_map the world is not emptied first and neither the binary map nor the template
// section is read. False means the file was not found or the houses could not be assigned.
bool Read_Scenario_INI(const char* name, bool with_map)
{
    ++ScenarioInit;
    std::fill(Scratch().begin(), Scratch().end(), '\0');
    if (with_map) Empty_Scenario();

    // Mission 1 passes -1 even when a side is chosen, and so does a ScenarioSide other than 0 or
    // 1. Missions from 20 on in a single game use side 2.
    int side = -1;
    if (ScenarioNumber >= 20 && GameType == 0) side = 2;
    else if (ScenarioNumber == 1) side = -1;
    else if (ScenarioSide == 0 || ScenarioSide == 1) side = ScenarioSide;
    if (!Switch_Data_Disc_Archives(side)) Fatal_Error("The data of side %d can't be found.", side);

    char file[32];
    std::snprintf(file, sizeof file, "%.20s.INI", name ? name : "");
    if (!name || !Read_Into_Scratch(file)) {
        --ScenarioInit;
        return false;
    }
    const char* text = Scratch().data();
    // Covers the INI text as read, up to its NUL, and is handed on to Read_Binary with the map.
    ScenarioCRC = 0;
    for (const char* at = text; *at; ++at) Fold_CRC(ScenarioCRC, uint8_t(*at));

    Get_Ini_String("Basic", "Intro", "x", IntroMovie, SCENARIO_TEXT_SIZE, text);
    Get_Ini_String("Basic", "Brief", "x", BriefMovie, SCENARIO_TEXT_SIZE, text);
    Get_Ini_String("Basic", "Win", "x", WinMovie, SCENARIO_TEXT_SIZE, text);
    Get_Ini_String("Basic", "Lose", "x", LoseMovie, SCENARIO_TEXT_SIZE, text);
    Get_Ini_String("Basic", "Action", "x", ActionMovie, SCENARIO_TEXT_SIZE, text);

    if (GameType == 0) {
        // Up to mission 15 the level is the mission number and the INI has no say; later missions
        // may name their own. A network game keeps the BuildLevel it was set up with.
        BuildLevel = ScenarioNumber <= 15 ? ScenarioNumber : Get_Ini_Int("Basic", "BuildLevel", ScenarioNumber, text);
        if (Special_Bit_Set()) BuildLevel = 98;
    }
    char theme[128];
    Get_Ini_String("Basic", "Theme", "No Theme", theme, int32_t(sizeof theme), text);
    ScenarioTheme = uint8_t(ThemePlayer::By_Name(theme));

    Run_Section(ScenarioTeamTypeSection, text);
    House::Read_INI(text);
    Call_Back();

    // Both ways set PlayerHouse and need the houses read just above; the triggers, map and objects
    // come after.
    if (GameType == 0) {
        Set_Player_From_Basic(text);
    } else if (!Assign_Houses()) {
        --ScenarioInit;
        return false;
    }

    for (const ScenarioSection& section : ScenarioEarlySections) Run_Section(section, text);

    char map[32];
    std::snprintf(map, sizeof map, "%.20s.BIN", name);
    // The template section is read only when the binary map could not be.
    if (with_map && !MapScreen.Read_Binary(map, ScenarioCRC)) {
        Read_Template(text);
        Call_Back();
    }
    for (const ScenarioSection& section : ScenarioObjectSections) Run_Section(section, text);

    BriefingText[0] = '\0';
    Read_Briefing("Briefing", text);
    // From here on text no longer points at the scenario, so anything else read from the INI has
    // to come before this.
    if (BriefingText[0] == '\0' && Read_Into_Scratch("MISSFRE.INI")) {
        // The scratch buffer now holds the mission texts, not the scenario.
        char section[24];
        std::snprintf(section, sizeof section, "%.20s", name);
        Read_Briefing(section, Scratch().data());
    }

    MapScreen.Total_Value();

    // ScenarioSide 3 and 4 are set up like a network game even when GameType is 0.
    if (GameType != 0 || ScenarioSide == 3 || ScenarioSide == 4) {
        if (!MPlayerComputers && !DebugFlag) {
            Remove_Computer_Houses();
        } else if (MPlayerComputers) {
            // Even odds. When it comes up, each house slot gets its own delay, drawn from a later
            // range when the game has bases.
            TimedHuntFlag = Random_In_Range(0, 1) != 0;
            if (TimedHuntFlag) {
                for (int n = 0; n < MPlayerMax; ++n) {
                    const int32_t delay = MPlayerBases ? Random_In_Range(10000, 14000) : Random_In_Range(4000, 8000);
                    if (House* house = House::Find_By_Type(HouseTypeId(HOUSE_MULTI1 + n))) house->MoveTime.Set(delay);
                }
            }
        }
        if (!DebugFlag) {
            // The forces are made as if no read were running. The old value is put back rather
            // than 0, because Read_Scenario holds the counter too.
            const int32_t old = ScenarioInit;
            ScenarioInit = 0;
            Create_Starting_Forces();
            ScenarioInit = old;
        }
        if (MPlayerCrates) {
            for (int n = 0; n < MPlayerCount; ++n) MapScreen.Drop_Random_Crate();
        }
        MapScreen.Centre_View();
    }
    --ScenarioInit;
    return true;
}

// Gives each player a random house slot and turns the slots left over into computer houses, allied
// with one another. It sets the IS_HUMAN flags that Remove_Computer_Houses and
// Create_Starting_Forces go by, so it must run before them.
bool Assign_Houses()
{
    // The drawing loops below rely on these limits: with no more players than slots, and no more
    // slots than colours, a free one is always left to draw.
    if (MPlayerCount < 1 || MPlayerMax < MPlayerCount || MPlayerMax > MPLAYER_MAX) return false;
    bool slot_taken[MPLAYER_MAX] = {};
    bool colour_taken[MPLAYER_MAX] = {};
    for (HouseTypeId& house : MPlayerHouses) house = HOUSE_NONE;
    for (int player = 0; player < MPlayerCount; ++player) {
        int slot = 0;
        do {
            slot = Random_In_Range(0, MPlayerMax - 1);
        } while (slot_taken[slot]);
        slot_taken[slot] = true;
        // Settings from a peer: a colour or side out of range takes the
        // first free colour and side 0, the same on every machine.
        int colour = PlayerIds[player] >> 4;
        if (colour >= MPLAYER_MAX) {
            colour = 0;
            while (colour < MPLAYER_MAX - 1 && colour_taken[colour]) ++colour;
        }
        // The low four bits are the side and the rest the colour: 0x21 is colour 2, side 1.
        int side = PlayerIds[player] & 0x0F;
        if (side != HOUSE_GOODGUY && side != HOUSE_BADGUY) side = HOUSE_GOODGUY;
        House* house = House::Find_By_Type(slot + HOUSE_MULTI1);
        // Recorded even when no such house exists, so the list still shows the slot drawn.
        MPlayerHouses[player] = HouseTypeId(slot + HOUSE_MULTI1);
        colour_taken[colour] = true;
        if (!house) continue;
        house->Set_Name(MPlayerNames[player]);
        house->Flags |= House::IS_HUMAN;
        house->Assign_Player_Setup(colour, side, MPlayerCredits);
        if (player == MPlayerLocalId) PlayerHouse = house;
    }
    for (int slot = 0; slot < MPlayerMax; ++slot) {
        if (slot_taken[slot]) continue;
        const int side = Random_In_Range(0, 1);
        int colour = 0;
        // Ends because at most MPlayerMax - 1 colours are taken by now, and MPlayerMax is no more
        // than MPLAYER_MAX.
        do {
            colour = Random_In_Range(0, MPLAYER_MAX - 1);
        } while (colour_taken[colour]);
        colour_taken[colour] = true;
        House* house = House::Find_By_Type(slot + HOUSE_MULTI1);
        if (!house) continue;
        house->Flags &= ~House::IS_HUMAN;
        house->Assign_Player_Setup(colour, side, MPlayerCredits);
    }
    // Both loops cover the same range, so each pair of computer houses is joined from both sides.
    // It has to wait until the human flags of every slot are settled.
    for (int a = HOUSE_MULTI1; a < HOUSE_MULTI1 + MPlayerMax; ++a) {
        House* house = House::Find_By_Type(a);
        if (!house || house->Is_Human()) continue;
        for (int b = HOUSE_MULTI1; b < HOUSE_MULTI1 + MPlayerMax; ++b) {
            const House* other = House::Find_By_Type(b);
            if (b != a && other && !other->Is_Human()) house->Join_Alliance(b);
        }
    }
    return true;
}

void Remove_Computer_Houses()
{
    for (int id = HOUSE_MULTI1; id <= HOUSE_MULTI6; ++id) {
        House* house = House::Find_By_Type(id);
        if (house && !house->Is_Human()) house->Remove_From_Game();
    }
}

// Starts at a random position, then keeps taking the one whose nearest chosen neighbour is
// farthest away. If the first is A, with B 4 cells and C 10 cells from it, C comes next and B
// last. The list is used up as it goes, and out needs room for count entries.
void Order_Start_Positions(int16_t* list, int count, int16_t* out)
{
    if (!list || !out || count <= 0) return;
    int left = count;
    int pick = Random_In_Range(0, count - 1);
    out[0] = list[pick];
    for (int i = pick; i + 1 < left; ++i) list[i] = list[i + 1];
    --left;
    for (int n = 1; n < count; ++n) {
        int best = 0;
        int best_distance = -1;
        for (int i = 0; i < left; ++i) {
            int nearest = 0x7FFFFFFF;
            for (int j = 0; j < n; ++j) {
                const int distance = Map::Cells_Apart(list[i], out[j]);
                if (distance < nearest) nearest = distance;
            }
            // Starting from -1 makes the first candidate always count; on a tie the later one in
            // the list wins.
            if (nearest >= best_distance) {
                best_distance = nearest;
                best = i;
            }
        }
        out[n] = list[best];
        // Closes the gap, so the first left entries are the ones still free.
        for (int i = best; i + 1 < left; ++i) list[i] = list[i + 1];
        --left;
    }
}

// Draws a distance and a direction for each axis. Distance 0 counts for both directions, so radius
// 1 gives -1, 0, 0 or +1. Only the edge being moved towards is tested, so the starting cell should
// lie inside the map.
int Random_Cell_Near(int cell, int radius)
{
    int x = Cell_X(CellIndex(cell));
    int y = Cell_Y(CellIndex(cell));
    const int dx = Random_In_Range(0, radius);
    if (Random_In_Range(0, 1) == 1) {
        x = Max(x - dx, int(MapScreen.MapCellX));
    } else {
        x = Min(x + dx, int(MapScreen.MapCellX + MapScreen.MapCellWidth - 1));
    }
    const int dy = Random_In_Range(0, radius);
    if (Random_In_Range(0, 1) == 1) {
        y = Max(y - dy, int(MapScreen.MapCellY));
    } else {
        y = Min(y + dy, int(MapScreen.MapCellY + MapScreen.MapCellHeight - 1));
    }
    return XY_Cell(x & 63, y & 63);
}

// Direction 0 is towards smaller y and the numbers run clockwise; 3 with distance 5 takes (10, 10)
// to (15, 15). The result is clamped to the playable area, so long steps end on its edge.
int Cell_In_Direction(int cell, int direction, int distance)
{
    static constexpr int8_t DX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    static constexpr int8_t DY[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    // Wraps in both directions: 8 becomes 0 and -1 becomes 7.
    const int d = direction & 7;
    int x = Cell_X(CellIndex(cell)) + DX[d] * distance;
    int y = Cell_Y(CellIndex(cell)) + DY[d] * distance;
    x = Max(int(MapScreen.MapCellX), Min(x, int(MapScreen.MapCellX + MapScreen.MapCellWidth - 1)));
    y = Max(int(MapScreen.MapCellY), Min(y, int(MapScreen.MapCellY + MapScreen.MapCellHeight - 1)));
    return XY_Cell(x & 63, y & 63);
}

// Tries the cell itself, then eight spokes at distances 1 to 31 from a random first direction,
// first exactly and then shifted by up to one cell. On false the object is not on the map and
// still belongs to the caller.
bool Place_Near(TechnoObject* object, int cell)
{
    if (!object) return false;
    if (Try_Cell(object, cell)) return true;
    for (int n = 1; n < 32; ++n) {
        const int first = Random_In_Range(0, 7);
        for (int pass = 0; pass < 2; ++pass) {
            for (int k = 0; k < 8; ++k) {
                int try_cell = Cell_In_Direction(cell, (first + k) & 7, n);
                if (pass == 1) try_cell = Random_Cell_Near(try_cell, 1);
                // Clamping or the shift can lead back to the starting cell, which has already
                // refused.
                if (try_cell != cell && Try_Cell(object, try_cell)) return true;
            }
        }
    }
    return false;
}

// Needs the houses assigned and the waypoints read. The two levels of choice are which kinds
// BuildLevel allows and how the unit count is dealt over them; both are worked out once, so each
// house gets the same deal.
void Create_Starting_Forces()
{
    int vehicles = 0;
    while (vehicles + 1 < 8 && VehicleKinds[vehicles + 1].Level <= BuildLevel) ++vehicles;
    int infantry = 0;
    while (infantry + 1 < 5 && InfantryKinds[infantry + 1].Level <= BuildLevel) ++infantry;
    const int units = Max(0, int(MPlayerUnitCount));
    int32_t vehicle_counts[8];
    int32_t infantry_counts[5];
    // Two thirds go to vehicles and the rest to infantry: 10 units give 6 and 4. These count
    // groups, not single objects.
    Deal_Forces(VehicleKinds, vehicles, units * 2 / 3, vehicle_counts);
    Deal_Forces(InfantryKinds, infantry, units - units * 2 / 3, infantry_counts);

    int16_t set[26];
    int count = 0;
    for (int w = 0; w < 26; ++w) {
        // -1 marks a waypoint that is not set.
        if (MapScreen.Waypoints[w] != -1) set[count++] = MapScreen.Waypoints[w];
    }
    int16_t ordered[26];
    Order_Start_Positions(set, count, ordered);
    bool taken[26] = {};

    const int houses = Max(0, Min(int(MPlayerMax), MPLAYER_MAX));
    for (int id = HOUSE_MULTI1; id < HOUSE_MULTI1 + houses; ++id) {
        House* house = House::Find_By_Type(id);
        if (!house) continue;
        int start = -1;
        // A draw past the set waypoints counts as a taken one.
        for (int tries = 0; tries < 201; ++tries) {
            // Drawn from the first positions only, as many as there are houses.
            // Order_Start_Positions put the most widely spread ones there.
            const int pick = Random_In_Range(0, houses - 1);
            if (pick < count && !taken[pick]) {
                taken[pick] = true;
                start = ordered[pick];
                break;
            }
        }
        // Also the way out when the map sets fewer waypoints than there are houses.
        if (start < 0) start = Random_Playable_Cell();

        int m = 1;
        if (MPlayerBases && house->Is_Human()) {
            if (TechnoObject* base = Place_Special(MOBILE_BASE_TYPE, house, start)) {
                if (Capture_The_Flag()) house->Flag_Attach(static_cast<Unit*>(base));
            }
        } else {
            if (MPlayerBases) {
                const int others = MPlayerMax - MPlayerCount;
                // Makes up for few computer houses when bases are on: one alone gets three times
                // the forces, while two or more get the plain amount, 3 / 4 = 0 being raised to 1.
                m = others > 0 ? 3 / others : 1;
                if (m == 0) m = 1;
            }
            if (Capture_The_Flag()) {
                Place_Special(FLAG_CARRIER_TYPE, house, start);
            }
        }
        Make_Forces(ClassKind::Vehicle, VehicleKinds, vehicles, vehicle_counts, house, m, start);
        Make_Forces(ClassKind::Infantry, InfantryKinds, infantry, infantry_counts, house, m, start);
    }
}

namespace {

// True for a class that has an operator delete of its own, which then gives the slot back to the
// heap.
template <class T>
concept OwnDelete = requires(void* pointer) { T::operator delete(pointer); };

// Each object goes through its own destructor; a class with no deletion of
// its own hands its slot back here.
template <class T>
void Empty_Heap(ObjectHeap<T>& heap)
{
    // Each pass must lower Count, or the loop never ends. Working from the end leaves the other
    // indexes as they are.
    while (heap.Count() > 0) {
        T* object = heap[heap.Count() - 1];
        if constexpr (OwnDelete<T>) {
            delete object;
        } else {
            // The memory is a heap slot, so the destructor is called by hand and the slot released
            // afterwards.
            object->~T();
            heap.Release_Object(object);
        }
    }
}

void Fade()
{
    if (FrontEnd.Fade_To_Game_Palette) FrontEnd.Fade_To_Game_Palette(7);
    Call_Back();
}

void Show_Mouse(bool shown)
{
    if (shown) {
        Show_Cursor();
    } else {
        Hide_Cursor();
    }
}

int Box(int text, int button1, int button2)
{
    return Front_End_Box(text, button1, button2);
}

void Repaint()
{
    MapScreen.RedrawFlags |= REDRAW_COMPLETE;
    MapScreen.Paint();
}

// The text boxes and movies are reached through these small wrappers; a theme of 255 is passed
// where the movie is not followed by the mission's own song.
void Movie(const char* name, int theme, bool first_briefing = false)
{
    Show_Front_End_Movie(name, theme, first_briefing);
}

bool Movie_Exists(const char* name)
{
    char file[SCENARIO_TEXT_SIZE + 8];
    std::snprintf(file, sizeof file, "%s.VQA", name);
    return Game_File_Exists(file);
}

// The end message and its speech: 180 ticks and the speech both over.
void End_Pause(int speech)
{
    Say(speech);
    for (int tick = 0; tick < 180; ++tick) {
        // Without the tick hook there is nothing to time by, so only the speech is waited for.
        if (!FrontEnd.Wait_Tick) break;
        FrontEnd.Wait_Tick();
        Call_Back();
    }
    while (Saying()) {
        if (FrontEnd.Wait_Tick) FrontEnd.Wait_Tick();
        Call_Back();
    }
}

// Raise is in pixels above the middle, which lets the loss message stack two lines at 32 and 2.
void Print_In_View(int text, int raise)
{
    // The middle of the tactical area, wherever the view has scrolled to.
    const int x = MapScreen.TacPixelX + MapScreen.View_Pixel_Width() / 2;
    const int y = MapScreen.TacPixelY + MapScreen.View_Pixel_Height() / 2 - raise;
    ViewPort* old = Select_Drawing_Page(&HiddenPageView);
    Print_Text_Id(text, x, y, 15, 0, 261);
    Select_Drawing_Page(old);
    // No frame runs after it to bring the hidden page to the screen.
    MapScreen.Blit_Display();
}

// A playback leaves the game count and the scores as they were, but ends the game all the same.
void Network_End()
{
    if (!PlaybackGame) {
        ++NetworkGameCount;
        if (FrontEnd.Network_Score_Screen) FrontEnd.Network_Score_Screen();
        // The next game's column of the score table; from the fourth game on
        // the screen shifts the columns and the last one is reused.
        if (MPlayerScores.GameIndex < 3) ++MPlayerScores.GameIndex;
    }
    GameActive = 0;
}

void End_Preamble()
{
    MapScreen.Default_Cursor(0, false);
    if (GameType != 0) {
        // The line being typed goes, as Escape takes it.
        KeyCode escape = KN_ESC;
        OnScreenMessages.Input(escape);
    }
}

// A mission that can't be started ends the game (its read showed text 243)
// rather than leave it running on an empty world.
bool Start_Or_End(const char* name, bool play_briefing)
{
    if (Start_Scenario(name, play_briefing)) return true;
    GameActive = 0;
    return false;
}

}  // namespace

// Leaves PlayerHouse null, so code that runs before the houses of the next mission are assigned
// has to allow for that.
void Empty_Scenario()
{
    EndCheckDelay = 450;
    CrateCount = 0;
    CrateTime.Stop();
    MapScreen.Clear_Map_State();
    ScoreRecord = MissionScore{};
    Logic.Clear();
    // The houses go first: the objects after them leave as out of play, so
    // no destructor reaches a freed house, team type or trigger, and none
    // touches the cells already cleared.
    const int32_t active = GameActive;
    GameActive = 0;
    House::Init();
    Clear_Selection();
    Empty_Heap(TeamTypes);
    // Also zeroes the live-team count of every team type.
    Team::Init();
    // The cells' links to the triggers go with them, or the next read keeps them.
    for (int32_t cell = 0; cell < CellTriggers.Slot_Capacity(); ++cell) CellTriggers[cell] = nullptr;
    Empty_Heap(Triggers);
    Empty_Heap(Aircraft);
    Empty_Heap(Anims);
    Empty_Heap(Buildings);
    Empty_Heap(Bullets);
    Empty_Heap(Infantry);
    Overlay::Init();
    Smudge::Init();
    Template::Init();
    Terrain::Init();
    Empty_Heap(Units);
    Factory::Reset_All();
    // Put back only after the last heap is empty, so that each destructor above ran as out of
    // play.
    GameActive = active;
    Base.Clear();
    SelectedObjects.Clear();
    // The next map registers its icon sets again.
    Invalidate_Cached_Icons();
    PlayerHouse = nullptr;
    // A player out of the last game starts the next one in play, the map hidden.
    MapRevealed = false;
    LocalPlayerOut = false;
}

// Reports a failed read to the player itself, with the cursor shown just for the box. After false
// there is no mission to play, and the caller has to end the game.
bool Read_Scenario(const char* name)
{
    Empty_Scenario();
    ++ScenarioInit;
    if (!Read_Scenario_INI(name, true)) {
        Fade();
        Show_Mouse(true);
        Box(243, 37, 0);
        Show_Mouse(false);
        --ScenarioInit;
        return false;
    }
    Finish_Scenario_Read();
    --ScenarioInit;
    return true;
}

// Raises the counter itself, so it does not depend on its caller having done so.
void Finish_Scenario_Read()
{
    ++ScenarioInit;
    Refresh_All_Structures();
    // A network game opens the radar on the players' names.
    if (GameType != 0) MapScreen.Show_Player_Names(true);
    MapScreen.RedrawFlags |= REDRAW_COMPLETE;
    --ScenarioInit;
}

// False means the read failed, and then ScenarioName still holds the mission before.
bool Start_Scenario(const char* name, bool play_briefing)
{
    if (!Read_Scenario(name)) return false;
    // Skipped when the caller passes ScenarioName itself, since snprintf must not copy a buffer
    // onto itself.
    if (name != ScenarioName) std::snprintf(ScenarioName, sizeof ScenarioName, "%.15s", name);
    if (ScenarioNumber >= 20 || Special_Bit_Set()) {
        Movie(BriefMovie, 255);
        Movie(ActionMovie, ScenarioTheme);
        // The written briefing stands in for a briefing movie that is not there; the map is
        // painted first so that it lies behind the box.
        if (GameType == 0 && !Movie_Exists(BriefMovie)) {
            MapScreen.Paint();
            Show_Mission_Briefing(BriefingText, 37, 0);
        }
    } else {
        // The first mission plays its intro only for GoodGuy, and its briefing movie only for
        // BadGuy. Later missions play both, the briefing only when asked, which a replay does not
        // do.
        if (!(ScenarioNumber == 1 && ChosenHouse != HOUSE_GOODGUY)) Movie(IntroMovie, 255);
        if (play_briefing && (ScenarioNumber > 1 || ChosenHouse == HOUSE_BADGUY)) {
            Movie(BriefMovie, 255, ScenarioNumber == 1);
        }
        Movie(ActionMovie, ScenarioTheme);
    }
    if (ScenarioTheme == 255) Music.Request_Song(14);
    Options.Set();
    return true;
}

// Shows the win, settles which mission comes next, and saves what the player carries over before
// Start_Or_End frees the old world. A network game, a mission from 20 on and the last mission of a
// campaign end here instead.
void Handle_Scenario_Won()
{
    End_Preamble();
    Print_In_View(22, 2);
    End_Pause(0);
    if (GameType != 0) {
        Network_End();
        return;
    }
    const int archive_side = ScenarioNumber >= 20 ? 2 : ScenarioSide;
    Switch_Data_Disc_Archives(archive_side);
    Movie(WinMovie, 255);
    Keyboard::Clear();
    if (!PlaybackGame) {
        auto show_score = [] {
            if (FrontEnd.Score_Screen) FrontEnd.Score_Screen();
        };
        if (ScenarioNumber >= 20) {
            show_score();
            GameActive = 0;
            return;
        }
        // The last missions of the two campaigns, 13 and 15, have no next one to load.
        if ((ChosenHouse == HOUSE_BADGUY && ScenarioNumber == 13) ||
            (ChosenHouse == HOUSE_GOODGUY && ScenarioNumber == 15)) {
            if (FrontEnd.Campaign_End) FrontEnd.Campaign_End(ChosenHouse);
            GameActive = 0;
            return;
        }
        if (Special_Bit_Set()) {
            if (ScenarioNumber == 5) {
                if (FrontEnd.Exit_Program) FrontEnd.Exit_Program(0);
                GameActive = 0;
                return;
            }
        } else {
            show_score();
            if (FrontEnd.Choose_Next_Mission) FrontEnd.Choose_Next_Mission();
            // With the step below, mission 6 leads straight to 8, so mission 7 is left out when
            // type 11 was sabotaged.
            if (ChosenHouse == HOUSE_GOODGUY && ScenarioNumber == 6 && LastSabotagedType == 11) ++ScenarioNumber;
        }
    }
    ++ScenarioNumber;

    // The device parts are read before the old house is freed.
    constexpr uint32_t DEVICE_BITS = House::HAS_BOMB_PART_1 | House::HAS_BOMB_PART_2 | House::HAS_BOMB_PART_3;
    const uint32_t devices = PlayerHouse ? PlayerHouse->Flags & DEVICE_BITS : 0;
    // Has to come before the next read, which uses it and frees this house.
    CarriedMoney = PlayerHouse ? PlayerHouse->Credits : 0;
    char name[16];
    Make_Scenario_Name(name, ScenarioNumber, ScenarioSide, ScenarioDirection, ScenarioVariant);
    if (!Start_Or_End(name, true)) return;
    // The three device bits come wholly from the old house; the new house's other flags stay as
    // read.
    if (PlayerHouse) PlayerHouse->Flags = (PlayerHouse->Flags & ~DEVICE_BITS) | devices;
    // The building lost in mission 6 is missing from mission 7 as well, along with its entry in
    // the base list.
    if (ChosenHouse == HOUSE_GOODGUY && ScenarioNumber == 7 && LastSabotagedType != 255) {
        Remove_Structure(LastSabotagedType);
    }
    LastSabotagedType = 255;
    Repaint();
    Fade();
}

void Handle_Scenario_Lost()
{
    End_Preamble();
    Print_In_View(648, 32);
    Print_In_View(23, 2);
    End_Pause(1);
    if (GameType != 0) {
        Network_End();
        return;
    }
    Movie(LoseMovie, 255);
    if (PlaybackGame) {
        GameActive = 0;
    } else if (Box(657, 18, 19) == 1) {
        // A result of 1 gives up; any other plays the mission again without its briefing.
        GameActive = 0;
    } else {
        char name[16];
        // A copy, because Start_Scenario writes ScenarioName. CarriedMoney is not touched here, so
        // the replay starts with the same carried money.
        std::snprintf(name, sizeof name, "%s", ScenarioName);
        if (!Start_Or_End(name, false)) return;
        Repaint();
    }
    Fade();
}

// Loads the current mission again from its file. The cursor is hidden for the load and shown again
// even when the start fails.
void Restart_Scenario()
{
    Show_Mouse(false);
    Box(708, 0, 0);
    MapScreen.Default_Cursor(0, false);
    Keyboard::Clear();
    char name[16];
    std::snprintf(name, sizeof name, "%s", ScenarioName);
    const bool started = Start_Or_End(name, false);
    Show_Mouse(true);
    if (started) Repaint();
}

// Returns 1 when play should go on, and 0 when the other button was chosen while a movie exists to
// be shown.
int Show_Mission_Briefing(const char* text, int button1, int button2)
{
    if (!text) return 0;
    const bool movies = Movie_Exists(BriefMovie) || Movie_Exists(ActionMovie);
    // Without a movie the second button would have nothing to offer, so one button is shown and
    // the answer is 1.
    if (!movies) {
        button1 = 37;
        button2 = 0;
    }
    // With nothing written there is no box, and the answer is the same as going on.
    if (BriefingText[0] == '\0') return 1;
    char copy[SCENARIO_TEXT_SIZE];
    // The box works on a copy, so BriefingText stays whole for the next time it is asked for.
    std::snprintf(copy, sizeof copy, "%s", BriefingText);
    Show_Mouse(true);
    const int chosen = FrontEnd.Text_Box ? FrontEnd.Text_Box(copy, 647, button1, button2) : 0;
    Show_Mouse(false);
    return (chosen == 1 || !movies) ? 1 : 0;
}
