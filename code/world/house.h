// House: one side in play, player or computer. It owns objects, money and
// stored davezozo, power, allies, special weapons, factory slots, a threat
// map for its AI and the tallies behind the score screens. Every scenario
// makes one for each house type; they live in the Houses heap.
#pragma once

#include <cstdint>

#include "code/network/counter.h"
#include "code/world/housetype.h"
#include "code/world/mission.h"
#include "code/world/specialcharge.h"
#include "library/heap.h"
#include "library/vector.h"

class GameObject;
class TechnoObject;
class Building;
class TeamType;
class TechnoType;
class Trigger;
class Unit;

// The reinforcement sources, by name; -1 for an unknown one.
int Edge_By_Name(const char* name);
// The source's name; "None" for any value above 10 taken as a byte.
const char* Edge_Title(int edge);
// The type of a factory product: kinds 1-2 soldiers, 3-4 vehicles, 5-6
// aircraft, 7-8 buildings; none for another kind.
const TechnoType* Type_From_Kind(int kind, int id);

// The type a production kind (1-8) and id name; null for none.
const TechnoType* Type_From_Kind(int kind, int id);

class House {
public:
    // Flags.
    enum : uint32_t {
        IS_ACTIVE = 1u << 0,
        IS_HUMAN = 1u << 1,
        IS_STARTED = 1u << 2,
        IS_ALERTED = 1u << 3,
        IS_DISCOVERED = 1u << 4,
        IS_MAXED_OUT = 1u << 5,
        IS_DEFEATED = 1u << 6,
        IS_TO_DIE = 1u << 7,
        IS_TO_WIN = 1u << 8,
        IS_TO_LOSE = 1u << 9,
        IS_CIVILIAN_EVACUATED = 1u << 10,
        IS_RECALC_NEEDED = 1u << 11,
        DID_CRATE_BONUS = 1u << 12,
        IS_AIR_STRIKE_GRANTED = 1u << 13,
        HAS_BOMB_PART_1 = 1u << 14,
        HAS_BOMB_PART_2 = 1u << 15,
        HAS_BOMB_PART_3 = 1u << 16,
    };
    // Factory slots, by what they build.
    enum : int { SLOT_AIRCRAFT = 0, SLOT_INFANTRY, SLOT_UNIT, SLOT_BUILDING, SLOT_SPECIAL, SLOT_COUNT };
    // The kinds of the presence masks and of the factory buildings.
    enum : int { KIND_BUILDING = 0, KIND_UNIT, KIND_INFANTRY, KIND_AIRCRAFT, KIND_COUNT };
    // The counter arrays.
    enum : int {
        BUILT_AIRCRAFT = 0,
        BUILT_INFANTRY,
        BUILT_UNITS,
        BUILT_BUILDINGS,
        KILLED_AIRCRAFT,
        KILLED_INFANTRY,
        KILLED_UNITS,
        KILLED_BUILDINGS,
        CAPTURED_BUILDINGS,
        CRATES_FOUND,
        COUNTER_COUNT,
    };
    static constexpr int32_t IMAGE_SIZE = 1795;
    static constexpr int32_t MESSAGE_STYLE = 16454;

    // Each kind's present, active and their two twins.
    struct TypeMasks {
        uint32_t Present;
        uint32_t Active;
        uint32_t NewPresent;
        uint32_t NewActive;
    };

    explicit House(HouseTypeId id);
    // The house of the type's id; its class is the table's record.
    explicit House(const HouseType* type) : House(type ? type->House : HOUSE_NONE) {}
    // For loading: the record comes from the file; the counters are made
    // only once it has been read.
    explicit House(NoInitClass);
    ~House();
    House(const House&) = delete;
    House& operator=(const House&) = delete;

    static void* operator new(size_t) noexcept;
    static void operator delete(void* pointer);
    static void* operator new(size_t, void* place) noexcept { return place; }
    static void operator delete(void*, void*) {}

    static House* Find_By_Type(int id);
    static void Init();
    static void Load_Once() {}
    static void Read_INI(const char* text);
    void Detach(Target, bool) {}
    void Remove_From_Game();
    // The team-type and trigger half of taking the house out of the game.
    void Remove_Teams_And_Triggers();

    int32_t Total_Money() const { return Davezozo + Credits; }
    void Gather(int32_t amount);
    void Pay_Money(int32_t amount);
    void Give_Back_Money(int32_t amount) { Credits += amount; }
    int32_t Change_Storage(int32_t change, bool keep_excess);
    void Update_Storage_Images(int32_t old_davezozo, int32_t old_capacity);

    int32_t Power_Ratio() const;

    bool Friendly_To(int id) const;
    bool Friendly_To_House(const House* house) const;
    bool Friendly_To_Object(const GameObject* object) const;
    bool Join_Alliance(int id);
    bool Leave_Alliance(int id);

    const uint8_t* Choose_Remap_Table(bool flashing, bool is_unit) const;
    // Colour and side come from a peer: a colour outside 0..5 takes scheme
    // 0, a side outside 0..9 the house's own id.
    void Assign_Player_Setup(int colour, int act_like, int32_t credits);
    // At most 11 characters are kept.
    void Set_Name(const char* name);

    void Distribute_Threat(int region, int32_t threat);

    void Gather_Bomb_Part(int part);
    bool Has_Whole_Bomb() const;

    void Attacked();

    // End states: pending until the end-state countdown runs out in the
    // house's AI turn. Each answers whether its state is now pending.
    bool Schedule_Destruction();
    bool Schedule_Win();
    bool Schedule_Loss();
    // The end-state countdown's length: 45 frames under Compatibility, else 15.
    static int32_t End_State_Delay();
    // Whether the house may build the type for the side; a side outside the
    // house types may build nothing.
    bool Can_Build(const TechnoType* type, int side) const;
    // The same by type id, each in its own table; no type builds nothing.
    bool Can_Build_Building(int id, int side) const;
    bool Can_Build_Infantry(int id, int side) const;
    bool Can_Build_Unit(int id, int side) const;
    bool Can_Build_Aircraft(int id, int side) const;
    // What a computer house should build next for a production kind (1-8).
    const TechnoType* Suggest_New_Object(int kind) const;
    TeamType* Propose_Team(bool alert);
    // The production events, as peers send them. Results: 0 done, 2 no
    // slot for the kind, 3 no factory, busy, or a type or special that
    // doesn't exist; placing: 1 done or nothing to do, 0 refused.
    int Begin_Build(int kind, int id);
    int Hold_Build(int kind);
    int Cancel_Build(int kind);
    int Place_Produced_Object(int kind, int cell);
    // The player's placement cursor for a finished building; true when started.
    bool Begin_Manual_Placement(Building* builder, TechnoObject* object);
    // A computer house fires a ready special weapon at the enemy building
    // worth the most.
    void AI_Fire_Special(int special);
    // The SPECIAL_PLACE event: 1 done or not ready, 0 refused.
    int Launch_Special_Weapon(int special, int cell);
    // The factory slot of a production kind, -1 for none.
    static int Slot_Of_Kind(int kind);
    // Destroys every object of the house that is not in limbo.
    void Blowup_All();
    // Out of a multiplayer game: the message, the game-over test and the
    // score table.
    void MPlayer_Defeated();
    // The house's turn of the logic pass: presence masks, end states, teams,
    // power, special weapons, the player's reminders, radar and sidebar, and
    // the house events of its triggers.
    void AI();
    void Sell_Wall_Piece(int cell);

    void Flag_Remove(Target target, bool clear_home);
    bool Flag_To_Cell(int cell, bool set_home);
    bool Flag_Attach(Unit* vehicle);

    bool Is_Human() const { return (Flags & IS_HUMAN) != 0; }
    bool Is_Defeated() const { return (Flags & IS_DEFEATED) != 0; }
    HouseTypeId Class_Id() const { return Class ? Class->House : HOUSE_NONE; }
    SpecialCharge* Special_Charge(int special);

    // The presence mask bit of a type id; ids past 31 share the bits again.
    static uint32_t Type_Bit(int id) { return 1u << (uint32_t(id) & 31); }

    // The saved record, field by field, in its saved size.
    void Save_Image(uint8_t* bytes) const;
    bool Load_Image(const uint8_t* bytes);
    template <class File>
    int Save(File& file) const;
    template <class File>
    int Load(File& file);
    // The image codes the house type from the pointer and finds it again
    // on loading, so the pointers never hold numbers.
    void Swizzle_Pointers() {}
    void Unswizzle_Pointers() {}

    const HouseType* Class;
    HouseTypeId ActLike;
    uint32_t Flags;
    FrameCountdown SpareTime;
    SpecialCharge IonCannon;
    SpecialCharge AirStrike;
    SpecialCharge NukeStrike;
    uint8_t JustBuilt;
    int32_t WinBlockers;
    FrameCountdown AlertTime;
    FrameCountdown EndStateTime;
    TypeMasks Masks[KIND_COUNT];
    int32_t Spent;
    int32_t Harvested;
    int32_t UnitCount;
    int32_t BuildingCount;
    int32_t MaxUnit;
    int32_t MaxBuilding;
    int32_t Davezozo;
    int32_t Credits;
    int32_t InitialCredits;
    int32_t Capacity;
    uint8_t StatsFlags;
    CounterArray* Counters[COUNTER_COUNT];
    int32_t FactoryCount[KIND_COUNT];  // aircraft, infantry, vehicles, buildings
    int32_t Power;
    int32_t Drain;
    uint8_t Edge;
    int32_t FactorySlots[SLOT_COUNT];
    Target FlagLocation;
    CellIndex FlagHome;
    const uint8_t* RemapTable;
    uint8_t RemapColour;
    char Name[12];
    int32_t UnitsKilled[HOUSE_TYPE_COUNT];
    int32_t UnitsLost;
    int32_t BuildingsKilled[HOUSE_TYPE_COUNT];
    int32_t BuildingsLost;
    uint8_t WhoLastHurtMe;
    int32_t Threat[324];
    FrameCountdown MoveTime;
    CellIndex NukeTarget;
    uint32_t Allies;
    FrameCountdown PowerTime;
    FrameCountdown AITime;
    FrameCountdown TriggerTime;
    FrameCountdown SpeakAttackDelay;
    FrameCountdown SpeakPowerDelay;
    FrameCountdown SpeakMoneyDelay;

    // The order of FactoryCount.
    enum : int { FACTORIES_AIRCRAFT = 0, FACTORIES_INFANTRY, FACTORIES_UNITS, FACTORIES_BUILDINGS };

private:
    void Make_Counters();
    void Post_Alliance_Message(int text, int ally, int ticks) const;
};

// The triggers each house springs, by house type id.
DynamicVector<Trigger*>& House_Triggers(int id);
// Every "%s" of the text (and "%d" too when asked) replaced by the next
// name, "%%" by "%".
void Format_Names(char* out, size_t size, const char* text, const char* first, const char* second,
                  bool numbers = false);

// A techno object's id in its own type table, as the presence masks count it.
int Techno_Type_Id(const TechnoObject* object);

// Offers a house event with its value to the house's triggers.
void House_Offer_Event(House* house, int event, int32_t value);

// The logic pass's house steps: each house's turn, and the masks of the
// types each house owns.
void All_Houses_AI();
void All_Type_Masks();

extern ObjectHeap<House> Houses;

#include "code/world/saveimage.h"

template <class File>
int House::Save(File& file) const
{
    return Save_Record(*this, file);
}

template <class File>
int House::Load(File& file)
{
    return Load_Record(*this, file);
}
