/*
 * Turns scenario text into team recipes, and uses the recipes to propose, start and remove teams.
 * Read_INI walks a section's keys, takes a TeamType from the TeamTypes heap for each and has the
 * comma-separated fields read strictly in order. Form_Team and Suggested_New_Team then hold each
 * recipe's limit against TeamTypeLive before a team is made or proposed. For saved games the class
 * pointers are first swapped for numbers and the image is written from those; loading leaves
 * numbers in the pointer fields until Unswizzle_Pointers resolves them.
 */
#include "code/world/teamtype.h"

#include <cstdlib>
#include <cstring>

#include "code/shell/globals.h"
#include "code/shell/ini.h"
#include "code/world/aircraft.h"
#include "code/world/buildingtype.h"
#include "code/world/objectimage.h"
#include "code/world/house.h"
#include "code/world/infantry.h"
#include "code/world/target.h"
#include "code/world/team.h"
#include "code/world/unit.h"
#include "library/misc.h"

// Live_Count reads this through the type's heap slot and checks the bounds, so go through it
// rather than indexing here.
uint8_t TeamTypeLive[TEAMTYPE_MAX] = {};

namespace {

// A name's position is its mission number, so the table must follow TeamMissionType entry for
// entry: Mission_From_Name returns the index and Mission_Name reads by it. "Loop" stands at index
// 9, the value of TMISSION_LOOP.
const char* const MissionNames[TMISSION_COUNT] = {
    "Attack Base", "Attack Units", "Attack Civil.", "Rampage", "Defend Base",   "Move",
    "Move to Cell", "Retreat",     "Guard",         "Loop",    "Attack Tarcom", "Unload",
};

const TechnoType* Infantry_Class(const char* name)
{
    return InfantryType::Type_Record(InfantryType::Find_By_Name(name));
}

const TechnoType* Vehicle_Class(const char* name)
{
    return UnitType::Type_Record(UnitType::Find_By_Name(name));
}

const TechnoType* Aircraft_Class(const char* name)
{
    return AircraftType::Type_Record(AircraftType::Find_By_Name(name));
}

// Later kinds of the same name win: a vehicle over infantry, an aircraft over both.
const TechnoType* Class_By_Name(const char* name)
{
    const TechnoType* type = Infantry_Class(name);
    if (const TechnoType* vehicle = Vehicle_Class(name)) type = vehicle;
    if (const TechnoType* aircraft = Aircraft_Class(name)) type = aircraft;
    return type;
}

// Splits the value at commas as the scenario files write them; an absent
// field is null.
class FieldReader {
public:
    // The value is copied because Next writes terminators into the text. Rest points into this
    // object's own Buffer, so a copied reader would still walk the original's.
    explicit FieldReader(const char* value)
    {
        Copy_Bounded(Buffer, sizeof Buffer, value);
        Rest = Buffer;
    }

    // Rest turns null only once the last field is handed out: "a,,b" yields "a", an empty field
    // and "b", then null on each further call.
    const char* Next()
    {
        if (!Rest) return nullptr;
        char* field = Rest;
        char* comma = std::strchr(Rest, ',');
        if (comma) {
            *comma = '\0';
            Rest = comma + 1;
        } else {
            Rest = nullptr;
        }
        return field;
    }

    // An absent field and one without leading digits both read as 0, so a line that ends early
    // fills the remaining numbers with zeros.
    int32_t Number()
    {
        const char* field = Next();
        return field ? int32_t(std::strtol(field, nullptr, 10)) : 0;
    }

private:
    char Buffer[512];
    char* Rest;
};

// "NAME:NUMBER"; false without the colon.
bool Split_Entry(const char* field, char* name, size_t size, int32_t& number)
{
    if (!field) return false;
    const char* colon = std::strchr(field, ':');
    if (!colon) return false;
    size_t length = size_t(colon - field);
    // A name too long for the buffer is cut, not refused: with the 64-byte buffers used here, 63
    // characters survive.
    if (length >= size) length = size - 1;
    std::memcpy(name, field, length);
    name[length] = '\0';
    number = int32_t(std::strtol(colon + 1, nullptr, 10));
    return true;
}

// Appends to Class and DesiredNum, which run in parallel. A field without a colon, an unknown name
// or a sixth kind is dropped and takes no slot, so later entries close up.
void Add_Class(TeamType& type, const char* field)
{
    char name[64];
    int32_t quantity = 0;
    if (!Split_Entry(field, name, sizeof name, quantity)) return;
    const TechnoType* kind = Class_By_Name(name);
    if (!kind || type.ClassCount >= TEAM_CLASS_MAX) return;
    type.Class[type.ClassCount] = kind;
    // Only the low eight bits are kept: 300 would be stored as 44.
    type.DesiredNum[type.ClassCount] = uint8_t(quantity);
    ++type.ClassCount;
}

void Read_Section(const char* section, const char* text, bool old)
{
    // Both buffers are static, so this function must not be entered again while its loop is
    // running.
    static char names[4096];
    static char value[512];
    if (!Get_Ini_String(section, nullptr, "", names, sizeof names, text)) return;
    // The names lie end to end, each with its own terminator, and an empty one closes the list;
    // hence the step of length plus one.
    for (const char* key = names; *key; key += std::strlen(key) + 1) {
        Get_Ini_String(section, key, "", value, sizeof value, text);
        TeamType* type = new TeamType;
        // The types read so far stay; the rest of the section is left unread.
        if (!type) return;
        if (old) {
            type->Set_Name(key);
            FieldReader fields(value);
            type->House = HouseType::Find_By_Name(fields.Next());
            // Every call to Number consumes one field, so the order of these statements is the
            // order of the text.
            type->Set(TeamType::IS_ROUNDABOUT, fields.Number() & 1);
            type->Set(TeamType::IS_LEARNING, fields.Number() & 1);
            type->Set(TeamType::IS_SUICIDE, fields.Number() & 1);
            type->Set(TeamType::IS_AUTOCREATE, fields.Number() & 1);
            type->Set(TeamType::IS_MERCENARY, fields.Number() & 1);
            type->RecruitPriority = fields.Number();
            type->MaxAllowed = uint8_t(fields.Number());
            type->InitNum = uint8_t(fields.Number());
            // The older layout has one field here that is read past. After it come only
            // NAME:NUMBER classes, with no count ahead of them and no mission script.
            fields.Next();
            type->Fear = 0;
            while (const char* field = fields.Next()) Add_Class(*type, field);
        } else {
            type->Fill_In(key, value);
        }
    }
}

}  // namespace

// Looks the name up in the table of the type's own kind. Null, structures and other kinds give -1,
// which a caller has to skip before making a mask bit from it.
int Team_Class_Id(const TechnoType* type)
{
    if (!type) return -1;
    switch (type->Kind_Of()) {
    case ClassKind::InfantryType: return InfantryType::Find_By_Name(type->Name());
    case ClassKind::VehicleType: return UnitType::Find_By_Name(type->Name());
    case ClassKind::AircraftType: return AircraftType::Find_By_Name(type->Name());
    default: return -1;
    }
}

TeamType::TeamType()
    : AbstractType(0, ""), Flags(IS_REINFORCABLE | IS_PREBUILT), RecruitPriority(7), InitNum(0), MaxAllowed(0),
      Fear(0), House(HOUSE_NONE), MissionCount(0), MissionList{}, ClassCount(0), Class{}, DesiredNum{}
{
    // Only an object standing in a slot of the TeamTypes heap is marked active; one built
    // elsewhere gets an index outside the range and stays inactive.
    if (TeamTypes.Index_Of(this) >= 0 && TeamTypes.Index_Of(this) < TeamTypes.Length()) Flags |= IS_ACTIVE;
}

TeamType::~TeamType() { Flags &= uint16_t(~IS_ACTIVE); }

// Being noexcept, a null from the heap makes the new expression yield null without running the
// constructor; Read_Section tests for that.
void* TeamType::operator new(size_t) noexcept { return TeamTypes.Allocate_Object(); }

void TeamType::operator delete(void* pointer)
{
    if (pointer) TeamTypes.Release_Object(pointer);
}

// Each deletion takes an entry out of the live list, so the first is deleted until none remain; a
// rising index would step over some.
void TeamType::Init()
{
    while (TeamTypes.Count() > 0) delete TeamTypes[0];
}

void TeamType::Set_Name(const char* name)
{
    // Save_Image writes the whole field, so the bytes behind a short name are cleared first and no
    // old letters remain there.
    std::memset(IniName, 0, sizeof IniName);
    Copy_Bounded(IniName, sizeof IniName, name);
}

// Takes house, five flags, three numbers and Fear, then a counted class list, a counted mission
// list and two optional flags. Resetting the two counts makes a second call replace the lists
// instead of adding to them.
void TeamType::Fill_In(const char* name, const char* value)
{
    Set_Name(name);
    FieldReader fields(value);
    House = HouseType::Find_By_Name(fields.Next());
    Set(IS_ROUNDABOUT, fields.Number() & 1);
    Set(IS_LEARNING, fields.Number() & 1);
    Set(IS_SUICIDE, fields.Number() & 1);
    Set(IS_AUTOCREATE, fields.Number() & 1);
    Set(IS_MERCENARY, fields.Number() & 1);
    RecruitPriority = fields.Number();
    MaxAllowed = uint8_t(fields.Number());
    InitNum = uint8_t(fields.Number());
    Fear = uint8_t(fields.Number());

    ClassCount = 0;
    // This counts fields to consume, not classes stored. With 3 fields of which one names no known
    // type, ClassCount ends at 2, yet the reader still stands correctly at the mission count.
    const int32_t classes = fields.Number();
    for (int32_t i = 0; i < classes; ++i) {
        const char* field = fields.Next();
        if (!field) break;
        Add_Class(*this, field);
    }

    MissionCount = 0;
    const int32_t missions = fields.Number();
    for (int32_t i = 0; i < missions; ++i) {
        const char* field = fields.Next();
        if (!field) break;
        char mission[64];
        int32_t argument = 0;
        if (!Split_Entry(field, mission, sizeof mission, argument)) {
            // A bare name still takes its place in the script.
            Copy_Bounded(mission, sizeof mission, field);
        }
        // The field is already consumed, so going on instead of breaking keeps the reader lined up
        // for the two flags behind the script.
        if (MissionCount >= TEAM_MISSION_MAX) continue;
        // An unknown name is stored as TMISSION_NONE, so the places of later entries do not shift.
        MissionList[MissionCount].Mission = Mission_From_Name(mission);
        MissionList[MissionCount].Argument = argument;
        ++MissionCount;
    }

    // An absent field leaves its flag as it was; on a newly built type the constructor has set
    // both.
    if (const char* field = fields.Next()) Set(IS_REINFORCABLE, std::strtol(field, nullptr, 10) & 1);
    if (const char* field = fields.Next()) Set(IS_PREBUILT, std::strtol(field, nullptr, 10) & 1);
}

void TeamType::Read_INI(const char* text)
{
    // Comparing counts treats a missing section and an empty one alike: either way the older
    // layout is tried.
    const int32_t before = TeamTypes.Count();
    Read_Section("TeamTypes", text, false);
    if (TeamTypes.Count() == before) Read_Old_INI(text);
}

void TeamType::Read_Old_INI(const char* text) { Read_Section("Teams", text, true); }

// Case is ignored, and among equal names the first in the live list wins.
TeamType* TeamType::Find_By_Name(const char* name)
{
    if (!name) return nullptr;
    for (int32_t i = 0; i < TeamTypes.Count(); ++i) {
        if (Compare_No_Case(TeamTypes[i]->IniName, name) == 0) return TeamTypes[i];
    }
    return nullptr;
}

uint8_t TeamType::Mission_From_Name(const char* name)
{
    if (name) {
        for (int i = 0; i < TMISSION_COUNT; ++i) {
            if (Compare_No_Case(MissionNames[i], name) == 0) return uint8_t(i);
        }
    }
    return TMISSION_NONE;
}

const char* TeamType::Mission_Name(int mission)
{
    if (mission < 0 || mission >= TMISSION_COUNT) return "None";
    return MissionNames[mission];
}

int TeamType::Live_Count() const
{
    const int32_t slot = TeamTypes.Index_Of(this);
    return slot >= 0 && slot < TEAMTYPE_MAX ? TeamTypeLive[slot] : 0;
}

// Null when the house is not in play, when the limit holds, or when the Teams heap gives no
// storage, so callers must test the result. While ScenarioInit is set, the limit alone does not
// refuse a team.
Team* TeamType::Form_Team()
{
    // A team needs a house in play to serve.
    ::House* house = House == HOUSE_NONE ? nullptr : ::House::Find_By_Type(House);
    if (!house) return nullptr;
    if (Live_Count() >= MaxAllowed) {
        if (!ScenarioInit) return nullptr;
        // Past the limit, a team of this type that still waits for its first
        // recruit already stands for it: another would only wait beside it.
        for (int32_t i = 0; i < Teams.Count(); ++i) {
            const Team* team = Teams[i];
            if (team->Class == this && team->MemberCount == 0 && !team->Is(Team::HAS_SET_OUT)) return nullptr;
        }
    }
    return new Team(this, house);
}

void TeamType::Destroy_Teams()
{
    // Walking down: a deletion moves the last live team into its place.
    for (int32_t i = Teams.Count() - 1; i >= 0; --i) {
        // The index is tested again in case a deletion shortened the list by more than one.
        if (i < Teams.Count() && Teams[i]->Class == this) delete Teams[i];
    }
}

// Proposes the house's type with the highest value; equal values leave the earlier one in place. A
// type with none of its kinds in the masks counts half: priority 7 drops to 3 and loses to a
// present type of priority 4.
TeamType* TeamType::Suggested_New_Team(const ::House* house, uint32_t vehicles, uint32_t infantry, bool alerted)
{
    if (!house) return nullptr;
    TeamType* best = nullptr;
    int32_t best_value = 0;
    for (int32_t i = 0; i < TeamTypes.Count(); ++i) {
        TeamType* type = TeamTypes[i];
        if (type->House != house->Class_Id()) continue;
        // A limit of 0 makes the next test reject an autocreate type until the house is alerted.
        const int limit = (type->Is(IS_AUTOCREATE) && !alerted) ? 0 : type->MaxAllowed;
        if (type->Live_Count() >= limit) continue;
        bool present = false;
        for (int c = 0; c < type->ClassCount && !present; ++c) {
            const TechnoType* kind = type->Class[c];
            if (!kind) continue;
            const ClassKind what = kind->Kind_Of();
            const int id = Team_Class_Id(kind);
            // Aircraft pass this test but have no mask here, so a team of aircraft alone is
            // weighed at half.
            if (id < 0) continue;
            if (what == ClassKind::InfantryType) present = (infantry & ::House::Type_Bit(id)) != 0;
            if (what == ClassKind::VehicleType) present = (vehicles & ::House::Type_Bit(id)) != 0;
        }
        const int32_t value = present ? type->RecruitPriority : type->RecruitPriority / 2;
        // The null test admits a first candidate even when its value is 0.
        if (!best || value > best_value) {
            best = type;
            best_value = value;
        }
    }
    return best;
}

Target TeamType::As_Target() const { return Build_Target(TargetKind::TeamType, TeamTypes.Index_Of(this)); }

// ---------------------------------------------------------------- saved games

uint32_t Type_To_Number(const TechnoType* type)
{
    if (!type) return 0;
    switch (type->Kind_Of()) {
    case ClassKind::VehicleType: return 0x2000 | static_cast<const UnitType*>(type)->TypeId;
    // The top digit is the kind and the low byte the id: infantry 5 becomes 0x3005. The cast to a
    // byte keeps a negative id from running over the kind digit.
    case ClassKind::InfantryType: return 0x3000 | uint8_t(static_cast<const InfantryType*>(type)->TypeId);
    case ClassKind::StructureType: return 0x4000 | uint8_t(static_cast<const BuildingType*>(type)->TypeId);
    case ClassKind::AircraftType: return 0x6000 | static_cast<const AircraftType*>(type)->TypeId;
    default: return 0;
    }
}

const TechnoType* Number_To_Type(uint32_t number)
{
    if (number < 0x2000 || number > 0x6FFF) return nullptr;
    // Bits 8 to 11 are ignored, so 0x2105 reads as 0x2005.
    const int id = int(number & 0xFF);
    switch (number >> 12) {
    case 2: return UnitType::Type_Record(id);
    case 3: return InfantryType::Type_Record(id);
    case 4: return BuildingType::Type_Record(id);
    case 6: return AircraftType::Type_Record(id);
    default: return nullptr;
    }
}

// From here until Unswizzle_Pointers the entries are numbers held in pointer fields and must not
// be followed. Unused slots are null and become 0.
void TeamType::Swizzle_Pointers()
{
    for (const TechnoType*& type : Class) type = Code_Pointer<const TechnoType>(Type_To_Number(type));
}

void TeamType::Unswizzle_Pointers()
{
    for (const TechnoType*& type : Class) type = Number_To_Type(Pointer_Code(type));
}

// The type's 13-byte start, the place of the virtual table, then the team
// type's own fields; the last 2 bytes of the record are padding.
void TeamType::Save_Image(uint8_t* bytes) const
{
    ImageWriter out(bytes, IMAGE_SIZE);
    out.Text(IniName, int32_t(sizeof IniName));
    out.U32(uint32_t(FullName));
    out.U32(0);
    out.U16(Flags);
    out.U32(uint32_t(RecruitPriority));
    out.U8(InitNum);
    out.U8(MaxAllowed);
    out.U8(Fear);
    out.U8(uint8_t(House));
    out.U32(uint32_t(MissionCount));
    // All twenty entries go out, used or not, which keeps the record's size fixed: 31 bytes before
    // them, 100 here and 26 after make 157, and the padding brings it to 159.
    for (const TeamMissionEntry& entry : MissionList) {
        out.U8(entry.Mission);
        out.U32(uint32_t(entry.Argument));
    }
    out.U8(ClassCount);
    // Needs Swizzle_Pointers to have run, since the field is written as a code and not turned into
    // one here.
    for (const TechnoType* type : Class) out.U32(Pointer_Code(type));
    for (uint8_t wanted : DesiredNum) out.U8(wanted);
}

// The record is read to its end before the verdict is given, so after false the object already
// holds the refused values and must not be used.
bool TeamType::Load_Image(const uint8_t* bytes)
{
    ImageReader in(bytes, IMAGE_SIZE);
    in.Text(IniName, int32_t(sizeof IniName));
    // A saved name may fill the field without a terminator; this forces one before anything
    // compares it.
    IniName[sizeof IniName - 1] = '\0';
    FullName = in.I32();
    // Skips the virtual table's place; the object keeps its own.
    in.U32();
    Flags = in.U16();
    RecruitPriority = in.I32();
    InitNum = in.U8();
    MaxAllowed = in.U8();
    Fear = in.U8();
    House = HouseTypeId(in.U8());
    MissionCount = in.I32();
    for (TeamMissionEntry& entry : MissionList) {
        entry.Mission = in.U8();
        entry.Argument = in.I32();
    }
    ClassCount = in.U8();
    bool sane = MissionCount >= 0 && MissionCount <= TEAM_MISSION_MAX && ClassCount <= TEAM_CLASS_MAX;
    sane = sane && (uint8_t(House) < HOUSE_TYPE_COUNT || uint8_t(House) == uint8_t(HOUSE_NONE));
    for (const TechnoType*& type : Class) {
        const uint32_t number = in.U32();
        type = Code_Pointer<const TechnoType>(number);
        // The number is only tried here. The field keeps the code, and Unswizzle_Pointers makes
        // the pointer later.
        if (number != 0 && !Number_To_Type(number)) sane = false;
    }
    for (uint8_t& wanted : DesiredNum) wanted = in.U8();
    return sane;
}
