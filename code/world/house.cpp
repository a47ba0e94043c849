/*
 * Runs one side's bookkeeping: money and storage, power, alliances, threat, flag, bomb parts and
 * the saved record. A house takes its slot from the Houses heap, and its constructor enters it in
 * a table by type that Find_By_Type answers from; loading enters it again and destruction takes it
 * out. Read_INI makes a house for each type that lacks one, then sets limits, credits, edge and
 * alliances. The money methods note the old store and capacity first, so that storage buildings
 * are redrawn only when the visible level changes. Save_Image and Load_Image walk the same fields
 * in the same order, and must be changed together.
 */
#include "code/world/house.h"

#include <cstdio>
#include <cstring>

#include "code/interface/mouse.h"
#include "code/interface/msglist.h"
#include "code/interface/printer.h"
#include "code/shell/effects.h"
#include "code/shell/globals.h"
#include "code/shell/ini.h"
#include "code/world/aircraft.h"
#include "code/world/building.h"
#include "code/world/cell.h"
#include "code/world/crate.h"
#include "code/world/factory.h"
#include "code/shell/pending.h"
#include "code/world/infantry.h"
#include "code/world/object.h"
#include "code/world/target.h"
#include "code/world/techno.h"
#include "code/world/trigger.h"
#include "code/world/unit.h"
#include "code/shell/options.h"
#include "library/misc.h"
#include "library/random.h"


namespace {

// The houses still in play at exit give their counters back; the heap is
// destroyed after this, so it is still there to release the slots.
struct ExitCleaner {
    ~ExitCleaner()
    {
        while (Houses.Count() > 0) delete Houses[Houses.Count() - 1];
    }
} CleanAtExit;

}  // namespace

namespace {

// The slot operator new handed out last. The constructor compares it with its own address to tell
// a heap house, which becomes active, from one built in other memory.
void* FreshHouse = nullptr;

// The position in this list is the number kept in a house's Edge field and in its saved record, so
// the order must not change.
const char* const EdgeNames[11] = {
    "North", "East", "South", "West", "Shipping", "Beach", "Air", "Visible", "EnemyBase", "HomeBase", "Ocean",
};

// The sizes of the counter arrays, by type id or crate kind.
const int32_t CounterSizes[House::COUNTER_COUNT] = {5, 20, 22, 65, 5, 20, 22, 65, 65, 15};

// The colour and second colour of each multiplayer colour scheme.
const uint8_t SchemeColours[REMAP_SCHEME_COUNT][2] = {
    {157, 5}, {123, 127}, {135, 2}, {26, 24}, {167, 159}, {203, 201},
};

// The largest count of hundreds that still fits once multiplied: 21474836 * 100 = 2147483600, just
// under INT32_MAX.
constexpr int32_t CREDITS_KEY_LIMIT = INT32_MAX / 100;
// Wall overlays and wall buildings run in the same order, so overlay 1 is building 60 and overlay
// 5 is building 64.
constexpr int WALL_OVERLAY_FIRST = 1;
constexpr int WALL_OVERLAY_LAST = 5;
constexpr int WALL_BUILDING_FIRST = 60;
constexpr int SPEECH_BASE_ATTACKED = 18;
constexpr uint8_t OVERLAY_FLAG_SPOT = 27;

int32_t Scale_Delay(int32_t delay)
{
    return Options.Scale_Delay_For_Speed(delay);
}

// The count is read again on each step: if deleting index 4 of five objects takes two more along,
// indexes 3 and 2 are passed over and the walk goes on at 1.
template <class T>
void Delete_Owned(ObjectHeap<T>& heap, const House* house)
{
    // Deleting takes the object out of the live list, so walk it backwards.
    for (int32_t i = heap.Count() - 1; i >= 0; --i) {
        // A deletion may take others with it.
        if (i >= heap.Count()) continue;
        T* object = heap[i];
        if (object->House == house) delete object;
    }
}

// Tests each target against the house's current alliances, so the new ally's bit must be set
// before this is called. Objects in limbo keep their targets.
template <class T>
void Drop_Allied_Targets(ObjectHeap<T>& heap, const House* house)
{
    for (int32_t i = 0; i < heap.Count(); ++i) {
        T* object = heap[i];
        if (object->House != house || object->In_Limbo()) continue;
        const Target target = object->FireTarget;
        if (!Target_Legal(target)) continue;
        TechnoObject* victim = Target_To_Techno(target);
        if (victim && house->Friendly_To(victim->Owner())) object->Order_Target(TARGET_NONE);
    }
}

}  // namespace

// The text with each "%s" (and "%d" when asked) replaced by the next name
// in turn and "%%" by "%"; anything else is copied as it stands, so a name
// can never act as a format.
void Format_Names(char* out, size_t size, const char* text, const char* first, const char* second, bool numbers)
{
    const char* names[2] = {first, second};
    int next = 0;
    size_t at = 0;
    // Keeps one place for the terminator: a size of 160 takes at most 159 characters and the rest
    // are dropped. With size 0 nothing is written, not even the terminator.
    auto put = [&](char c) {
        if (at + 1 < size) out[at++] = c;
    };
    for (const char* p = text ? text : ""; *p; ++p) {
        // Unless numbers are asked for, "%d" falls through to the last branch and is copied as two
        // plain characters.
        if (p[0] == '%' && (p[1] == 's' || (numbers && p[1] == 'd'))) {
            // A third placeholder, or one whose name is null, is replaced by nothing.
            const char* name = next < 2 && names[next] ? names[next] : "";
            ++next;
            for (; *name; ++name) put(*name);
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            put('%');
            ++p;
        } else {
            put(*p);
        }
    }
    if (size) out[at] = '\0';
}

// Ignores case. The -1 covers a null name as well as an unknown one, and callers must test for it
// before storing the result in a byte.
int Edge_By_Name(const char* name)
{
    if (!name) return -1;
    for (int i = 0; i < 11; ++i) {
        if (Compare_No_Case(name, EdgeNames[i]) == 0) return i;
    }
    return -1;
}

// The cast wraps: -1 becomes 255 and gives "None", while 256 becomes 0 and gives "North".
const char* Edge_Title(int edge) { return uint8_t(edge) <= 10 ? EdgeNames[uint8_t(edge)] : "None"; }

DynamicVector<Trigger*>& House_Triggers(int id)
{
    // Made on first use, so that a house built before main can empty its
    // list. An id that names no house gets the last one, which no house springs.
    static DynamicVector<Trigger*> lists[HOUSE_TYPE_COUNT + 1];
    // As unsigned, a negative id is larger than any house type, so one comparison sends both bad
    // ends to the spare last list.
    return lists[uint32_t(id) < uint32_t(HOUSE_TYPE_COUNT) ? id : HOUSE_TYPE_COUNT];
}

namespace {

// The live house of each type, the oldest when two share one: the threat
// map asks for every house type on each move of an armed object.
House* HouseOfType[HOUSE_TYPE_COUNT] = {};

// The slot must be in use and must hold this very address, so a house built outside the heap is
// not taken for a live one.
bool Is_Live_House(const House* house)
{
    const int32_t slot = Houses.Index_Of(house);
    return Houses.Is_Slot_Used(slot) && Houses.Slot_Object(slot) == house;
}

// Returns the first match in the heap's list. The skip argument lets a house under destruction be
// passed over, since its slot is released only after the destructor has run.
House* Scan_For_Type(int id, const House* skip)
{
    for (int32_t i = 0; i < Houses.Count(); ++i) {
        House* house = Houses[i];
        if (house != skip && house->Class_Id() == id) return house;
    }
    return nullptr;
}

void Index_House(House* house)
{
    const int id = house->Class_Id();
    if (id < 0 || id >= HOUSE_TYPE_COUNT || !Is_Live_House(house)) return;
    House*& entry = HouseOfType[id];
    // An entry stays while its house is live and still of this type, so a second house of the type
    // doesn't displace the first.
    if (!entry || !Is_Live_House(entry) || entry->Class_Id() != id) entry = Scan_For_Type(id, nullptr);
}

void Unindex_House(const House* house)
{
    // Looks through every entry instead of trusting the house's present class. An entry that
    // pointed to the house passes to another live house of that type, or to null.
    for (House*& entry : HouseOfType) {
        if (entry == house) entry = Scan_For_Type(int(&entry - HouseOfType), house);
    }
}

}  // namespace

// Being noexcept, a null result makes the new expression yield null without running the
// constructor, so whoever makes a house must test the pointer, as Read_INI does.
void* House::operator new(size_t) noexcept
{
    void* slot = Houses.Allocate_Object();
    FreshHouse = slot;
    return slot;
}

void House::operator delete(void* pointer) { Houses.Release_Object(pointer); }

// With no type record for the id, Class stays null and the house keeps the default name, no remap
// table, no allies and no place in the type table. The tests on Class below also keep the alliance
// shift within range.
House::House(HouseTypeId id)
    : Class(HouseType::Type_Record(id)), ActLike(id), Flags(0), IonCannon(9000, 27, 26, 26, 16),
      AirStrike(7200, 34, SpecialCharge::SPEECH_NONE, 35, 35),
      NukeStrike(12600, 28, SpecialCharge::SPEECH_NONE, 35, 16), JustBuilt(255), WinBlockers(0), Masks{},
      Spent(0), Harvested(0), UnitCount(0), BuildingCount(0), MaxUnit(0), MaxBuilding(0), Davezozo(0), Credits(0), InitialCredits(0), Capacity(0), StatsFlags(0), Counters{},
      FactoryCount{}, Power(0), Drain(0), Edge(0), FlagLocation(TARGET_NONE), FlagHome(0), RemapTable(nullptr),
      RemapColour(0), Name{}, UnitsKilled{}, UnitsLost(0), BuildingsKilled{}, BuildingsLost(0),
      WhoLastHurtMe(uint8_t(id)), Threat{}, NukeTarget(0), Allies(0)
{
    if (static_cast<void*>(this) == FreshHouse) {
        Flags |= IS_ACTIVE;
        FreshHouse = nullptr;
    }
    // All three bomb parts are held from the start, so Has_Whole_Bomb is true for a new house.
    Flags |= IS_RECALC_NEEDED | HAS_BOMB_PART_1 | HAS_BOMB_PART_2 | HAS_BOMB_PART_3;
    SpareTime.Set(0);
    AlertTime.Set(0);
    EndStateTime.Set(0);
    MoveTime.Set(0);
    PowerTime.Set(900);
    AITime.Set(90);
    TriggerTime.Set(0);
    SpeakAttackDelay.Set(1);
    SpeakPowerDelay.Set(1);
    SpeakMoneyDelay.Set(1);
    // -1 marks a slot without a factory; 0 would name the first one.
    for (int32_t& slot : FactorySlots) slot = -1;
    // Nine bytes are the eight letters and the terminator.
    std::memcpy(Name, "Computer", 9);
    if (Class) {
        RemapTable = Class->RemapTable;
        RemapColour = Class->RemapIndex;
    }
    // Allied with itself: through Join_Alliance this would post a message,
    // or be refused for the Special house, when made outside a scenario's set-up.
    if (Class) Allies = 1u << id;
    Make_Counters();
    // The list belongs to the type id and not to this object, so making a second house of a type
    // empties the list the first one uses too.
    if (Class) House_Triggers(id).Clear();
    Index_House(this);
}

// Only the counters are cleared here, because Make_Counters tests them for null. The plain fields
// hold nothing usable until Load_Image has succeeded.
House::House(NoInitClass) : Counters{} {}

House::~House()
{
    for (CounterArray*& counter : Counters) {
        delete counter;
        counter = nullptr;
    }
    Flags &= ~IS_ACTIVE;
    // Must happen before operator delete gives the slot back, or Find_By_Type would go on
    // returning a dead house.
    Unindex_House(this);
}

void House::Make_Counters()
{
    for (int i = 0; i < COUNTER_COUNT; ++i) {
        // Counters that already exist are kept, so a second call does no harm. A failed allocation
        // leaves null, which users of the array have to expect.
        if (!Counters[i]) Counters[i] = new (std::nothrow) CounterArray(CounterSizes[i]);
    }
}

House* House::Find_By_Type(int id)
{
    if (id < 0 || id >= HOUSE_TYPE_COUNT) return nullptr;
    // Kept by the houses' construction, loading and destruction; a refused
    // saved record is never entered.
    return HouseOfType[id];
}

void House::Init()
{
    while (Houses.Count() > 0) delete Houses[Houses.Count() - 1];
    // Covers the types that had no house as well, so no trigger list outlives the scenario.
    for (int id = 0; id < HOUSE_TYPE_COUNT; ++id) House_Triggers(id).Clear();
}

void House::Remove_From_Game()
{
    // Its jobs go first, unrefunded: the objects they build are deleted below.
    for (int32_t i = Factories.Count() - 1; i >= 0; --i) {
        Factory* factory = Factories[i];
        if (factory->Owner() != this) continue;
        // The links are cleared before the delete, so the factory's destructor finds neither a
        // product nor a house to give money back to.
        factory->Building = nullptr;
        factory->HouseOf = nullptr;
        factory->SpecialId = 0;
        delete factory;
    }
    for (int32_t& slot : FactorySlots) slot = -1;
    Delete_Owned(Aircraft, this);
    Delete_Owned(Infantry, this);
    Delete_Owned(Units, this);
    Delete_Owned(Buildings, this);
    Remove_Teams_And_Triggers();
    // The global must be dropped before the house goes. After this method the caller's pointer is
    // dead, and the house must have come from the heap.
    if (PlayerHouse == this) PlayerHouse = nullptr;
    delete this;
}

void House::Read_INI(const char* text)
{
    for (int id = 0; id < HOUSE_TYPE_COUNT; ++id) {
        const HouseType* type = HouseType::Type_Record(id);
        House* house = Find_By_Type(id);
        if (!house) house = new House(HouseTypeId(id));
        if (!house) continue;
        const char* section = type->IniName;

        // Max makes 150 a floor: the default of 75 becomes 150, and only a larger key, such as
        // 200, comes through unchanged.
        house->MaxUnit = Max(Get_Ini_Int(section, "MaxUnit", 75, text), 150);
        house->MaxBuilding = Max(Get_Ini_Int(section, "MaxBuilding", 75, text), 150);
        // Hundreds of credits: a key whose product would not fit is held at the limit.
        int32_t hundreds = Get_Ini_Int(section, "Credits", 0, text);
        if (hundreds > CREDITS_KEY_LIMIT) hundreds = CREDITS_KEY_LIMIT;
        if (hundreds < -CREDITS_KEY_LIMIT) hundreds = -CREDITS_KEY_LIMIT;
        house->Credits = house->InitialCredits = hundreds * 100;

        char buffer[128];
        Get_Ini_String(section, "Edge", "", buffer, sizeof buffer, text);
        const int edge = Edge_By_Name(buffer);
        // A missing or unknown name falls back to 0, which is "North".
        house->Edge = uint8_t(edge < 0 ? 0 : edge);

        // The Allies key counts only in game type 0; in the others the houses leave here with the
        // alliances they already had.
        if (GameType != 0) continue;
        Get_Ini_String(section, "Allies", "", buffer, sizeof buffer, text);
        bool any = false;
        // Cuts the list in place at commas, spaces and tabs. "Abc, Def" gives "Abc", then an empty
        // piece between comma and space that is skipped, then "Def".
        for (char* name = buffer; *name;) {
            const size_t length = std::strcspn(name, ", \t");
            // Has to be read before the separator is overwritten, as afterwards every piece would
            // look like the last.
            const bool last = name[length] == '\0';
            name[length] = '\0';
            if (length > 0) {
                // Set even when the name is unknown, so the default alliance below applies only if
                // the key names nobody at all.
                any = true;
                const HouseTypeId ally = HouseType::Find_By_Name(name);
                if (ally != HOUSE_NONE) house->Join_Alliance(ally);
            }
            if (last) break;
            name += length + 1;
        }
        if (!any && id == HOUSE_GOODGUY) house->Join_Alliance(HOUSE_NEUTRAL);
    }
}

// What doesn't fit is lost, yet Harvested counts it: with capacity 1000 and 900 stored, gathering
// 300 stores 100, loses 200 and adds 300 to Harvested.
void House::Gather(int32_t amount)
{
    const int32_t old_davezozo = Davezozo;
    const int32_t old_capacity = Capacity;
    Harvested += amount;
    Davezozo += amount;
    if (Davezozo > Capacity) {
        Davezozo = Capacity;
        Flags |= IS_MAXED_OUT;
    }
    Update_Storage_Images(old_davezozo, old_capacity);
}

// The store pays first and Credits the rest: 500 with 300 stored takes all 300 and 200 credits.
// Nothing checks that the house can afford it, so Credits can go negative; callers compare with
// Total_Money first if that matters. A negative amount leaves the store alone and raises Credits.
void House::Pay_Money(int32_t amount)
{
    const int32_t old_davezozo = Davezozo;
    const int32_t old_capacity = Capacity;
    int32_t from_store = amount < Davezozo ? amount : Davezozo;
    if (from_store < 0) from_store = 0;
    Davezozo -= from_store;
    Credits -= amount - from_store;
    Spent += amount;
    Update_Storage_Images(old_davezozo, old_capacity);
}

// Say 1400 are stored and capacity drops from 1500 to 1000, leaving 400 over. With keep_excess the
// 400 leave the house and are returned for the caller to deal with; otherwise they become credits
// and the result is 0.
int32_t House::Change_Storage(int32_t change, bool keep_excess)
{
    const int32_t old_davezozo = Davezozo;
    const int32_t old_capacity = Capacity;
    Capacity += change;
    if (Capacity < 0) Capacity = 0;
    int32_t excess = 0;
    if (Davezozo > Capacity) {
        excess = Davezozo - Capacity;
        Davezozo = Capacity;
        if (keep_excess) {
            Flags |= IS_MAXED_OUT;
        } else {
            Credits += excess;
            excess = 0;
        }
    }
    Update_Storage_Images(old_davezozo, old_capacity);
    return excess;
}

void House::Update_Storage_Images(int32_t old_davezozo, int32_t old_capacity)
{
    // The fill level in whole fifths: with capacity 1000, 399 gives 1 and 400 gives 2. The product
    // is 64-bit so that a large store can't overflow, and no capacity counts as empty.
    auto fifths = [](int32_t stored, int32_t capacity) {
        return capacity > 0 ? int64_t(stored) * 5 / capacity : 0;
    };
    if (fifths(old_davezozo, old_capacity) == fifths(Davezozo, Capacity)) return;
    for (int32_t i = 0; i < Buildings.Count(); ++i) {
        Building* building = Buildings[i];
        // The level is that of the whole house, so all its storage buildings on the map change
        // together.
        if (building->House == this && building->Class && building->Class->Storage > 0 && !building->In_Limbo()) {
            building->Mark_Area(MARK_CHANGE);
        }
    }
}

// A fraction in 256ths: output 100 against drain 200 gives 128, and 300 against 200 gives 384, so
// a surplus is not cut off at 256. No output gives 0 even when nothing drains.
int32_t House::Power_Ratio() const
{
    // A negative output or drain counts as none.
    const uint32_t output = Power > 0 ? uint32_t(Power) : 0;
    const uint32_t drain = Drain > 0 ? uint32_t(Drain) : 0;
    if (output == 0) return 0;
    if (drain == 0) return FRACTION_FULL;
    const uint64_t ratio = uint64_t(output) * 256 / drain;
    return ratio > INT32_MAX ? INT32_MAX : int32_t(ratio);
}

// Reads this house's side only; the other house may think differently. The range test also keeps
// the shift within the mask.
bool House::Friendly_To(int id) const
{
    if (id < 0 || id >= HOUSE_TYPE_COUNT) return false;
    return (Allies & (1u << id)) != 0;
}

bool House::Friendly_To_House(const House* house) const { return house && Friendly_To(house->Class_Id()); }

bool House::Friendly_To_Object(const GameObject* object) const { return object && Friendly_To(object->Owner()); }

void House::Post_Alliance_Message(int text, int ally, int ticks) const
{
    const House* other = Find_By_Type(ally);
    // A type without a live house is shown by its type's name. The id must name a real type, since
    // the record is used without a test.
    const char* other_name = other ? other->Name : HouseType::Type_Record(ally)->IniName;
    const char* format = Text_String(text);
    char line[160];
    Format_Names(line, sizeof line, format, Name, other_name);
    OnScreenMessages.Post_Message_Line(line, Player_Text_Colour(RemapColour), MESSAGE_STYLE, ticks, 0, 0);
    MapScreen.Mark_Dirty(false);
}

// Sets the bit on this side only; the other house has to join for itself. During scenario set-up
// the refusals for the Special house and defeated houses don't apply. Being allied already counts
// as success, without a message.
bool House::Join_Alliance(int id)
{
    if (id < 0 || id >= HOUSE_TYPE_COUNT) return false;
    if (Friendly_To(id)) return true;
    if (ScenarioInit == 0) {
        if (id == HOUSE_SPECIAL || Is_Defeated()) return false;
        const House* other = Find_By_Type(id);
        if (other && other->Is_Defeated()) return false;
    }
    Allies |= 1u << id;
    if (GameType != 0 && ScenarioInit == 0) {
        {
            Drop_Allied_Targets(Units, this);
            Drop_Allied_Targets(Infantry, this);
            Drop_Allied_Targets(Aircraft, this);
            Drop_Allied_Targets(Buildings, this);
        }
        Post_Alliance_Message(675, id, 1200);
    }
    return true;
}

bool House::Leave_Alliance(int id)
{
    if (id < 0 || id >= HOUSE_TYPE_COUNT) return false;
    if (!Friendly_To(id)) return false;
    Allies &= ~(1u << id);
    House* other = Find_By_Type(id);
    const int self = Class_Id();
    // Leaving ends both sides. The other's bit is cleared directly, because calling its
    // Leave_Alliance would post a second message.
    if (other && other->Friendly_To(self)) other->Allies &= ~(1u << self);
    if (GameType != 0 && ScenarioInit == 0) Post_Alliance_Message(676, id, 600);
    return true;
}

// The order of the tests decides: flashing beats everything, then outside game type 0 the player's
// chosen colour counts, and only then the house type. HOUSE_BADGUY has a separate table for what
// isn't a unit.
const uint8_t* House::Choose_Remap_Table(bool flashing, bool is_unit) const
{
    if (flashing) return WhiteTranslucency + 256;
    if (GameType != 0) return RemapTable;
    if (Class_Id() == HOUSE_BADGUY && !is_unit) return HouseRemaps.Table[1];
    return Class ? Class->RemapTable : RemapTable;
}

void House::Assign_Player_Setup(int colour, int act_like, int32_t credits)
{
    if (colour < 0 || colour >= REMAP_SCHEME_COUNT) colour = 0;
    if (act_like < 0 || act_like >= HOUSE_TYPE_COUNT) act_like = Class_Id();
    Credits = InitialCredits = credits;
    ActLike = HouseTypeId(act_like);
    RemapColour = uint8_t(colour);
    RemapTable = HouseRemaps.Table[colour];
    // The house type keeps the scheme's colours for the rest of the run.
    HouseType* type = HouseType::Type_Record(Class_Id());
    if (type) {
        type->Colour = SchemeColours[colour][0];
        type->SecondColour = SchemeColours[colour][1];
    }
}

void House::Set_Name(const char* name)
{
    // Clearing all 12 bytes ends the name after at most 11 characters, and leaves no remains of an
    // older name for the saved record.
    std::memset(Name, 0, sizeof Name);
    if (name) std::strncpy(Name, name, sizeof Name - 1);
}

void House::Distribute_Threat(int region, int32_t threat)
{
    // The map is 18 regions wide (18 * 18 = 324), so these are the region and its eight
    // neighbours. The shifts give the centre the full threat, the sides half and the corners a
    // quarter: 100 spreads as 100, 50 and 25.
    static const int Offsets[9] = {-19, -18, -17, -1, 0, 1, 17, 18, 19};
    static const int Shifts[9] = {2, 1, 2, 1, 0, 1, 2, 1, 2};
    // Shifting the magnitude rounds both signs towards zero: half of 5 is 2 and half of -5 is -2.
    // Taking a threat away thus cancels exactly what adding it put in.
    const int64_t magnitude = threat < 0 ? -int64_t(threat) : threat;
    for (int i = 0; i < 9; ++i) {
        const int at = region + Offsets[i];
        if (at < 0 || at >= REGION_COUNT) continue;
        const int32_t part = int32_t(magnitude >> Shifts[i]);
        Threat[at] += threat < 0 ? -part : part;
    }
}

void House::Gather_Bomb_Part(int part)
{
    // -1 asks for the next missing part, in the order 3, 2, 1. With all three held it picks 1
    // again, which changes nothing.
    if (part == -1) {
        if (!(Flags & HAS_BOMB_PART_3)) {
            part = 3;
        } else if (Flags & HAS_BOMB_PART_2) {
            part = 1;
        } else {
            part = 2;
        }
    }
    if (part < 1 || part > 3) return;
    Flags |= HAS_BOMB_PART_1 << (part - 1);
}

bool House::Has_Whole_Bomb() const
{
    // Only a human in game type 0 has to collect the parts.
    if (GameType != 0 || !Is_Human()) return true;
    const uint32_t all = HAS_BOMB_PART_1 | HAS_BOMB_PART_2 | HAS_BOMB_PART_3;
    return (Flags & all) == all;
}

void House::Attacked()
{
    if (!SpeakAttackDelay.Expired()) return;
    // A human's, the same on every machine of a network game; only this
    // machine's player hears it.
    if (!Is_Human()) return;
    if (this == PlayerHouse) Say(SPEECH_BASE_ATTACKED);
    // The delay limits the trigger event as well as the speech, so attacks that come before it
    // runs out are not offered to the triggers.
    SpeakAttackDelay.Set(Scale_Delay(1800));
    House_Offer_Event(this, EVENT_ATTACKED, 0);
}

void House::Sell_Wall_Piece(int cell)
{
    // The cell comes from a SELL event.
    if (cell <= 0 || cell >= MAP_CELL_TOTAL || MapScreen.Count() < MAP_CELL_TOTAL) return;
    MapCell& here = MapScreen[cell];
    const int overlay = here.Overlay;
    if (overlay == OVERLAY_NONE || !Overlay_Is_Wall(uint8_t(overlay)) || here.Owner != uint8_t(Class_Id())) return;
    // Half the price comes back. A wall overlay outside this range is still removed, but without a
    // refund.
    if (overlay >= WALL_OVERLAY_FIRST && overlay <= WALL_OVERLAY_LAST) {
        const BuildingType* wall = BuildingType::Type_Record(WALL_BUILDING_FIRST + overlay - WALL_OVERLAY_FIRST);
        if (wall) Give_Back_Money(wall->Price() / 2);
    }
    // The cell must be empty before the shapes and the land type are worked out again, or both
    // would still count the wall.
    here.Overlay = OVERLAY_NONE;
    here.OverlayData = 0;
    here.Owner = OWNER_NONE;
    here.Refresh_Wall_Shapes();
    here.Recompute_Land();
    here.Redraw_Objects(false);
    Unreference_Everywhere(As_Target(CellIndex(cell)), true);
}

void House::Flag_Remove(Target target, bool clear_home)
{
    if (target == TARGET_NONE) return;
    if (Target_Kind(target) == TargetKind::Vehicle) {
        Unit* vehicle = Target_To_Unit(target);
        // The target may outlast its vehicle, so the slot is checked before the flag is taken off.
        if (vehicle && Units.Is_Slot_Used(Target_Index(target))) vehicle->Flag_Remove();
    } else if (Is_Target_Cell(target)) {
        const int cell = Target_Index(target);
        if (MapScreen.In_Map(cell)) MapScreen[cell].Lift_Flag();
    }
    if (FlagLocation == target) FlagLocation = TARGET_NONE;
    // FlagHome 0 means no home, so cell 0 can't serve as one.
    if (clear_home && FlagHome > 0 && FlagHome < MAP_CELL_TOTAL && MapScreen.Count() >= MAP_CELL_TOTAL) {
        MapScreen[FlagHome].Overlay = OVERLAY_NONE;
        MapScreen.Mark_Dirty(true);
        FlagHome = 0;
    }
}

bool House::Flag_To_Cell(int cell, bool set_home)
{
    if (cell < 0 || cell >= MAP_CELL_TOTAL || MapScreen.Count() < MAP_CELL_TOTAL) return false;
    // The old flag is lifted before a new place is known. If the search fails, the house ends up
    // with no flag location.
    Flag_Remove(FlagLocation, false);
    const int self = Class_Id();
    int found = -1;
    if (MapScreen[cell].Plant_Flag(self)) {
        found = cell;
    } else {
        // Both drawn up front, as every peer draws them.
        const int start = Random_In_Range(0, 7);
        const int turn = Random_In_Range(0, 1) ? 1 : -1;
        const Coord centre = Cell_Coord(CellIndex(cell));
        // Tries eight directions at growing distances, so the flag lands on the nearest ring that
        // takes it.
        for (int ring = 1; ring < 32 && found < 0; ++ring) {
            for (int i = 0; i < 8; ++i) {
                // Adding 8 keeps the sum positive: start 0, turn -1 and i 3 give 5.
                const int dir = (start + turn * i + 8) & 7;
                const Coord spot = Offset_Coord(centre, Dir_Facing(uint8_t(dir)), ring * 256);
                if (Coord_Off_Map(spot)) continue;
                const int at = Coord_Cell(spot);
                if (!MapScreen.In_Map(at)) continue;
                if (MapScreen[at].Plant_Flag(self)) {
                    found = at;
                    break;
                }
            }
        }
    }
    if (found < 0) return false;
    FlagLocation = As_Target(CellIndex(found));
    if (set_home || FlagHome == 0) {
        MapScreen[found].Overlay = OVERLAY_FLAG_SPOT;
        FlagHome = CellIndex(found);
    }
    return true;
}

bool House::Flag_Attach(Unit* vehicle)
{
    // Tested before the flag is lifted, so a refusal leaves it where it was.
    if (!vehicle || vehicle->In_Limbo()) return false;
    Flag_Remove(FlagLocation, false);
    vehicle->Flag_Attach(Class_Id());
    FlagLocation = vehicle->Target_Number();
    return true;
}

SpecialCharge* House::Special_Charge(int special)
{
    switch (special) {
    case SPECIAL_ION_CANNON: return &IonCannon;
    case SPECIAL_NUCLEAR_MISSILE: return &NukeStrike;
    case SPECIAL_AIR_STRIKE: return &AirStrike;
    default: return nullptr;
    }
}

namespace {

// Offsets in the image of what loading checks first.
constexpr int IMAGE_CLASS = 0;
constexpr int IMAGE_ACT_LIKE = 4;
// These offsets follow Save_Image's layout and must move with it: five slots of 4 bytes from 283
// end at 303, then the flag's 2 + 2 and the remap table's 4 lead to the colour at 311.
constexpr int IMAGE_FACTORY_SLOTS = 283;
constexpr int IMAGE_REMAP_COLOUR = 311;

void Put_Countdown(ImageWriter& out, const FrameCountdown& countdown)
{
    out.U32(uint32_t(countdown.Start));
    out.U32(uint32_t(countdown.Delay));
}

void Get_Countdown(ImageReader& in, FrameCountdown& countdown)
{
    countdown.Start = in.I32();
    countdown.Delay = in.I32();
}

void Put_Charge(ImageWriter& out, const SpecialCharge& charge)
{
    uint8_t bytes[SpecialCharge::IMAGE_SIZE];
    charge.Save_Image(bytes);
    for (uint8_t byte : bytes) out.U8(byte);
}

void Get_Charge(ImageReader& in, SpecialCharge& charge)
{
    uint8_t bytes[SpecialCharge::IMAGE_SIZE];
    for (uint8_t& byte : bytes) byte = in.U8();
    charge.Load_Image(bytes);
}

}  // namespace

// The record as saved: the fields in their order and widths, pointers in
// 32-bit places (the house type as its id in the low byte; the counters and
// the remap table as 0, since nothing finds them again from the file), then
// zeros up to the record's size.
void House::Save_Image(uint8_t* bytes) const
{
    // Fields have no tags, so only order and width identify them. One field added or widened
    // shifts everything behind it.
    ImageWriter out(bytes, IMAGE_SIZE);
    out.U32(uint8_t(Class_Id()));
    out.U8(uint8_t(ActLike));
    out.U32(Flags);
    Put_Countdown(out, SpareTime);
    Put_Charge(out, IonCannon);
    Put_Charge(out, AirStrike);
    Put_Charge(out, NukeStrike);
    out.U8(JustBuilt);
    out.U32(uint32_t(WinBlockers));
    Put_Countdown(out, AlertTime);
    Put_Countdown(out, EndStateTime);
    for (const TypeMasks& masks : Masks) {
        out.U32(masks.Present);
        out.U32(masks.Active);
        out.U32(masks.NewPresent);
        out.U32(masks.NewActive);
    }
    for (int32_t value : {Spent, Harvested, UnitCount, BuildingCount, MaxUnit, MaxBuilding, Davezozo, Credits,
                          InitialCredits, Capacity}) {
        out.U32(uint32_t(value));
    }
    out.U8(StatsFlags);
    for (int i = 0; i < COUNTER_COUNT; ++i) out.U32(0);
    for (int32_t count : FactoryCount) out.U32(uint32_t(count));
    out.U32(uint32_t(Power));
    out.U32(uint32_t(Drain));
    out.U8(Edge);
    for (int32_t slot : FactorySlots) out.U32(uint32_t(slot));
    out.U16(FlagLocation);
    out.U16(uint16_t(FlagHome));
    out.U32(0);
    out.U8(RemapColour);
    out.Text(Name, sizeof Name);
    for (int32_t count : UnitsKilled) out.U32(uint32_t(count));
    out.U32(uint32_t(UnitsLost));
    for (int32_t count : BuildingsKilled) out.U32(uint32_t(count));
    out.U32(uint32_t(BuildingsLost));
    out.U8(WhoLastHurtMe);
    for (int32_t value : Threat) out.U32(uint32_t(value));
    Put_Countdown(out, MoveTime);
    out.U16(uint16_t(NukeTarget));
    out.U32(Allies);
    for (const FrameCountdown* countdown :
         {&PowerTime, &AITime, &TriggerTime, &SpeakAttackDelay, &SpeakPowerDelay, &SpeakMoneyDelay}) {
        Put_Countdown(out, *countdown);
    }
}

// On false the house is exactly as before, since each refusal comes ahead of the first assignment.
bool House::Load_Image(const uint8_t* bytes)
{
    // What would index a table is checked before anything changes.
    const HouseType* type = HouseType::Type_Record(int8_t(bytes[IMAGE_CLASS]));
    const int8_t act_like = int8_t(bytes[IMAGE_ACT_LIKE]);
    if (!type || act_like < 0 || act_like >= HOUSE_TYPE_COUNT) return false;
    if (bytes[IMAGE_REMAP_COLOUR] >= REMAP_SCHEME_COUNT) return false;
    for (int i = 0; i < SLOT_COUNT; ++i) {
        const int32_t slot = int32_t(Get_LE32(bytes + IMAGE_FACTORY_SLOTS + 4 * i));
        // -1 for an empty slot is allowed.
        if (slot < -1 || slot >= FACTORY_MAX) return false;
    }

    ImageReader in(bytes, IMAGE_SIZE);
    // The class and side were taken above; these reads only step over their bytes.
    in.U32();
    in.U8();
    Flags = in.U32();
    Get_Countdown(in, SpareTime);
    Get_Charge(in, IonCannon);
    Get_Charge(in, AirStrike);
    Get_Charge(in, NukeStrike);
    JustBuilt = in.U8();
    WinBlockers = in.I32();
    Get_Countdown(in, AlertTime);
    Get_Countdown(in, EndStateTime);
    for (TypeMasks& masks : Masks) {
        masks.Present = in.U32();
        masks.Active = in.U32();
        masks.NewPresent = in.U32();
        masks.NewActive = in.U32();
    }
    for (int32_t* value : {&Spent, &Harvested, &UnitCount, &BuildingCount, &MaxUnit,
                           &MaxBuilding, &Davezozo, &Credits, &InitialCredits,
                           &Capacity}) {
        *value = in.I32();
    }
    StatsFlags = in.U8();
    for (int i = 0; i < COUNTER_COUNT; ++i) in.U32();
    for (int32_t& count : FactoryCount) count = in.I32();
    Power = in.I32();
    Drain = in.I32();
    Edge = in.U8();
    for (int32_t& slot : FactorySlots) slot = in.I32();
    FlagLocation = in.U16();
    FlagHome = CellIndex(in.U16());
    in.U32();
    RemapColour = in.U8();
    in.Text(Name, sizeof Name);
    // A record can fill all 12 bytes, so the end is forced.
    Name[sizeof Name - 1] = '\0';
    for (int32_t& count : UnitsKilled) count = in.I32();
    UnitsLost = in.I32();
    for (int32_t& count : BuildingsKilled) count = in.I32();
    BuildingsLost = in.I32();
    WhoLastHurtMe = in.U8();
    for (int32_t& value : Threat) value = in.I32();
    Get_Countdown(in, MoveTime);
    NukeTarget = CellIndex(in.U16());
    Allies = in.U32();
    for (FrameCountdown* countdown : {&PowerTime, &AITime, &TriggerTime, &SpeakAttackDelay,
                                      &SpeakPowerDelay, &SpeakMoneyDelay}) {
        Get_Countdown(in, *countdown);
    }

    Class = type;
    ActLike = HouseTypeId(act_like);
    // The remap table is found again from the colour scheme.
    RemapTable = RemapColour == type->RemapIndex ? type->RemapTable : HouseRemaps.Table[RemapColour];
    Make_Counters();
    // Comes after Class is set, because the entry is filed under the class's id.
    Index_House(this);
    return true;
}

