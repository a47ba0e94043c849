// TeamType: a scenario's recipe for an AI team: its house, the member types
// and numbers, the script of team missions, the recruiting priority and how
// many such teams may live at once. Read from [TeamTypes] (or the older
// [Teams]); they live in the TeamTypes heap.
#pragma once

#include "code/world/saveimage.h"

#include <cstdint>

#include "code/world/type.h"
#include "library/heap.h"
#include "library/types.h"

class House;
class Team;
class TechnoType;

enum TeamMissionType : uint8_t {
    TMISSION_ATTACK_BASE = 0,
    TMISSION_ATTACK_UNITS,
    TMISSION_ATTACK_CIVILIANS,
    TMISSION_RAMPAGE,
    TMISSION_DEFEND_BASE,
    TMISSION_MOVE,
    TMISSION_MOVE_TO_CELL,
    TMISSION_RETREAT,
    TMISSION_GUARD,
    TMISSION_LOOP,
    TMISSION_ATTACK_TARCOM,
    TMISSION_UNLOAD,
    TMISSION_COUNT,
    TMISSION_NONE = 255,
};

constexpr int TEAM_CLASS_MAX = 5;
constexpr int TEAM_MISSION_MAX = 20;

struct TeamMissionEntry {
    uint8_t Mission;
    int32_t Argument;
};

// The type's place in its own table, as the presence masks count it.
int Team_Class_Id(const TechnoType* type);

class TeamType : public AbstractType {
public:
    enum : uint16_t {
        IS_ACTIVE = 1u << 0,
        IS_ROUNDABOUT = 1u << 1,
        IS_LEARNING = 1u << 2,
        IS_SUICIDE = 1u << 3,
        IS_AUTOCREATE = 1u << 4,
        IS_MERCENARY = 1u << 5,
        IS_PREBUILT = 1u << 6,
        IS_REINFORCABLE = 1u << 7,
        IS_TRANSIENT = 1u << 8,
    };

    TeamType();
    explicit TeamType(NoInitClass) : AbstractType(0, "") {}

    // Saved games: the pointers coded in place (the class list by Type_To_Number), and the record of
    // 159 bytes, written while they hold their codes. Bad ids refuse it.
    void Swizzle_Pointers();
    void Unswizzle_Pointers();
    SAVED_IMAGE(159)
    ~TeamType() override;

    static void* operator new(size_t) noexcept;
    static void operator delete(void* pointer);
    static void* operator new(size_t, void* place) noexcept { return place; }
    static void operator delete(void*, void*) {}

    static void Init();
    static void Read_INI(const char* text);
    static void Read_Old_INI(const char* text);
    // Null for a null name or none that matches.
    static TeamType* Find_By_Name(const char* name);
    static TeamType* Suggested_New_Team(const House* house, uint32_t vehicles, uint32_t infantry, bool alerted);
    static uint8_t Mission_From_Name(const char* name);
    static const char* Mission_Name(int mission);

    void Fill_In(const char* name, const char* value);
    void Set_Name(const char* name);
    Team* Form_Team();
    void Destroy_Teams();
    Target As_Target() const;
    Target Target_Number() const { return As_Target(); }
    // Teams of this type now live.
    int Live_Count() const;

    bool Is(uint16_t flag) const { return (Flags & flag) != 0; }
    void Set(uint16_t flag, bool on) { Flags = on ? uint16_t(Flags | flag) : uint16_t(Flags & ~flag); }

    uint16_t Flags;
    int32_t RecruitPriority;
    uint8_t InitNum;
    uint8_t MaxAllowed;
    uint8_t Fear;
    HouseTypeId House;
    int32_t MissionCount;
    TeamMissionEntry MissionList[TEAM_MISSION_MAX];
    uint8_t ClassCount;
    const TechnoType* Class[TEAM_CLASS_MAX];
    uint8_t DesiredNum[TEAM_CLASS_MAX];
};

extern ObjectHeap<TeamType> TeamTypes;

// A techno type as its saved number: 0x2000, 0x3000, 0x4000 or 0x6000 (vehicle,
// infantry, structure, aircraft) with the id in the low byte; 0 for any
// other. Number_To_Type answers null for a number of no such type.
uint32_t Type_To_Number(const TechnoType* type);
const TechnoType* Number_To_Type(uint32_t number);
// The live teams of each team type, by heap slot.
extern uint8_t TeamTypeLive[TEAMTYPE_MAX];
