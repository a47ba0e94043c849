/*
 * Carries a building through placement, construction, per-frame work, repair, sale, capture and
 * destruction, and reads it from scenarios and saved games. Put_On_Map enters it in its house's
 * masks and factory counts; First_Placement adds power drain and storage once it comes into play,
 * and Lift_Off_Map subtracts them. Power output is credited separately, by Frame_Update, as
 * LastStrength catches up with Strength. The construction and selling missions advance when
 * Frame_Update has set ANIM_DONE. A sale ends by setting Doomed, and Frame_Update then deletes the
 * object.
 */
#include "code/shell/pending.h"
#include "code/shell/effects.h"
#include "code/world/building.h"
#include "code/world/objectimage.h"

#include <cstdlib>
#include <cstring>

#include "code/interface/mouse.h"
#include "code/shell/globals.h"
#include "code/shell/pending.h"
#include "code/shell/ini.h"
#include "code/world/aircraft.h"
#include "code/world/anim.h"
#include "code/world/baselist.h"
#include "code/world/cell.h"
#include "code/world/drive.h"
#include "code/world/factory.h"
#include "code/world/infantry.h"
#include "code/world/reinforce.h"
#include "code/world/teamtype.h"
#include "code/world/house.h"
#include "code/world/map.h"
#include "code/world/overlay.h"
#include "code/world/saveimage.h"
#include "code/world/smudge.h"
#include "code/world/target.h"
#include "code/world/trigger.h"
#include "code/world/typenumber.h"
#include "code/world/unit.h"
#include "code/shell/options.h"
#include "library/endian.h"
#include "library/misc.h"
#include "library/random.h"

// Type id of the building a planted charge last went off in, -1 before the first; Frame_Update
// sets it just before dealing the damage.
int SabotagedType = -1;
// Rewritten whenever a building is destroyed: true for a STRUCT_TMPL hit by warhead 5, so the loss
// of another building afterwards clears it.
bool TempleNuked = false;
bool TheaterImage = false;

namespace {

constexpr int SOUND_REFUSE = 61;
constexpr int SOUND_CLICK = 36;
constexpr int SOUND_CONSTRUCTION = 38;
constexpr int SOUND_SELL = 102;
constexpr int SOUND_CRUMBLE = 77;
constexpr int SOUND_EXPLODE = 39;
constexpr int SPEECH_LOST_OTHER = 42;
constexpr int SPEECH_LOST = 31;
constexpr int SPEECH_LOST_0 = 43;
constexpr int SPEECH_LOST_1 = 44;
constexpr int SPEECH_CAPTURED_FROM_0 = 25;
constexpr int SPEECH_CAPTURED_FROM_1 = 24;

constexpr int VEHICLE_HARVESTER = 10;
constexpr int VEHICLE_MCV = 16;

// Sold back into its vehicle.
constexpr uint32_t RULE_MCV_UNDEPLOY = 1u << 13;
constexpr uint32_t RULE_SMART_DEFENCE = 1u << 11;

void Sound(int sound, Coord coord)
{
    Play_Effect_At(sound, coord);
}

int32_t Scaled(int32_t delay) { return Options.Scale_Delay_For_Speed(delay); }

// Null for an id without a type record or when the heap is full, so callers test the result. The
// object made is not on the map yet: the caller must place it or delete it.
TechnoObject* Make(ClassKind kind, int type, HouseTypeId house)
{
    switch (kind) {
    case ClassKind::Vehicle: return UnitType::Type_Record(type) ? new Unit(type, house) : nullptr;
    case ClassKind::Infantry: return InfantryType::Type_Record(type) ? new InfantryObject(type, house) : nullptr;
    case ClassKind::Aircraft: return AircraftType::Type_Record(type) ? new AircraftObject(type, house) : nullptr;
    default: return nullptr;
    }
}

int32_t Price_Of(ClassKind kind, int type)
{
    const TechnoType* record = nullptr;
    if (kind == ClassKind::Vehicle) record = UnitType::Type_Record(type);
    if (kind == ClassKind::Aircraft) record = AircraftType::Type_Record(type);
    if (kind == ClassKind::Infantry) record = InfantryType::Type_Record(type);
    return record ? record->Price() : 0;
}

void Smudge_At(int smudge, Coord coord) { Smudge::Create(smudge, coord, uint8_t(HOUSE_NONE)); }

// The owner, when set, carries the animation.
void Anim_At(int anim, Coord coord, GameObject* owner, int start, int loops)
{
    Anim::Create_On(owner, anim, coord, uint8_t(start), uint8_t(loops));
}

// The named trigger, referenced by the object it is attached to; null for "None".
::Trigger* Attach_Named_Trigger(const char* name)
{
    if (!name || Compare_No_Case(name, "None") == 0) return nullptr;
    ::Trigger* trigger = Trigger::Find_By_Name(name);
    if (trigger) ++trigger->AttachCount;
    return trigger;
}

Facing Landing_Facing_Of(const TechnoObject* craft)
{
    if (!craft || craft->Kind_Of() != ClassKind::Aircraft) return 0;
    return static_cast<const AircraftObject*>(craft)->Landing_Facing();
}

// The production kind (1-8, 24) of what a factory makes.
int Production_Kind(ClassKind kind)
{
    switch (kind) {
    case ClassKind::InfantryType: return 1;
    case ClassKind::VehicleType: return 3;
    case ClassKind::AircraftType: return 5;
    case ClassKind::StructureType: return 7;
    // PRODUCE_SPECIAL is not among the kinds named above and is recognised by its raw number;
    // other kinds give 0.
    default: return uint8_t(kind) == PRODUCE_SPECIAL ? PRODUCE_SPECIAL : 0;
    }
}

// A survivor of a type that shows its true name takes the technician's panic.
void Make_Technician(TechnoObject* survivor, int type)
{
    const InfantryType* record = InfantryType::Type_Record(type);
    if (!survivor || survivor->Kind_Of() != ClassKind::Infantry || !record ||
        !record->Has_Flag(TechnoType::SHOWS_TRUE_NAME)) {
        return;
    }
    static_cast<InfantryObject*>(survivor)->InfantryFlags |= InfantryObject::INF_TECHNICIAN;
}


// Where the house counts factories of what the type produces; -1 for none.
int Factory_Kind(const BuildingType* type)
{
    if (!type) return -1;
    switch (type->Produces) {
    case ClassKind::InfantryType: return House::FACTORIES_INFANTRY;
    case ClassKind::VehicleType: return House::FACTORIES_UNITS;
    case ClassKind::AircraftType: return House::FACTORIES_AIRCRAFT;
    case ClassKind::StructureType: return House::FACTORIES_BUILDINGS;
    default: return -1;
    }
}

int Factory_Slot(ClassKind kind)
{
    switch (kind) {
    case ClassKind::InfantryType: return House::SLOT_INFANTRY;
    case ClassKind::VehicleType: return House::SLOT_UNIT;
    case ClassKind::AircraftType: return House::SLOT_AIRCRAFT;
    case ClassKind::StructureType: return House::SLOT_BUILDING;
    default: return uint8_t(kind) == PRODUCE_SPECIAL ? int(House::SLOT_SPECIAL) : -1;
    }
}

// The overlay a wall type becomes.
int Wall_Overlay(int type)
{
    switch (type) {
    case STRUCT_SBAG: return 1;
    case STRUCT_CYCL: return 2;
    case STRUCT_BRIK: return 3;
    case STRUCT_BARB: return 4;
    case STRUCT_WOOD: return 5;
    default: return -1;
    }
}

void Power_Bar() { MapScreen.Flag_Power_Bar(); }

bool In_Grid(int cell) { return cell >= 0 && cell < MAP_CELL_TOTAL; }

// Raises ScenarioInit for one scope and lowers it again on every way out. While it is raised,
// objects can be put on cells that would otherwise refuse them, such as those under a standing
// building. It is a counter, so scopes may nest.
struct ScenarioInitRaise {
    ScenarioInitRaise() { ++ScenarioInit; }
    ~ScenarioInitRaise() { --ScenarioInit; }
};

}  // namespace

// ---------------------------------------------------------------- construction and heap

void* Building::operator new(size_t) noexcept { return Take_Object_Slot(Buildings); }
void Building::operator delete(void* pointer) { Buildings.Release_Object(pointer); }

Building::Building(int type, HouseTypeId house)
    : TechnoObject(house),
      Class(BuildingType::Type_Record(type)),
      Factory(nullptr),
      ActLike(House ? House->ActLike : house),
      BFlags(0),
      BState(-1),
      QueuedBState(-1),
      WhoLastHurtMe(uint8_t(house)),
      WhomToRepay(TARGET_NONE),
      LastStrength(0),
      Doomed(false)
{
    DeathTimer.Set(0);
    PlacementDelay.Set(0);
    // An id outside the table leaves Class null. Methods such as Mark_Area and Go_Idle test for
    // this and fall back to TechnoObject.
    if (!Class) return;
    Strength = int16_t(Class->MaxStrength);
    Ammo = Class->MaxAmmo;
    // These four types each belong to one side. Made for a different house, they act like their
    // home side and count as CAPTURED from the start, which makes Release_Survivors give fewer
    // people and stops Survivor_Type from making its own roll for an engineer.
    if ((type == STRUCT_AFLD || type == STRUCT_HAND) && house != HOUSE_BADGUY) {
        ActLike = HOUSE_BADGUY;
        BFlags |= CAPTURED;
    }
    if ((type == STRUCT_WEAP || type == STRUCT_PYLE) && house != HOUSE_GOODGUY) {
        ActLike = HOUSE_GOODGUY;
        BFlags |= CAPTURED;
    }
    if (House) {
        ++House->BuildingCount;
        if (GameType == 4 && House->Counters[House::BUILT_BUILDINGS]) House->Counters[House::BUILT_BUILDINGS]->Increment(type);
    }
    if (!Class->Has_Flag(TechnoType::FIRES_TWICE)) Flags |= IS_SECOND_SHOT;
}

Building::Building()
    : Class(nullptr),
      Factory(nullptr),
      ActLike(HOUSE_NONE),
      BFlags(0),
      BState(-1),
      QueuedBState(-1),
      WhoLastHurtMe(uint8_t(HOUSE_NONE)),
      WhomToRepay(TARGET_NONE),
      LastStrength(0),
      Doomed(false)
{
    DeathTimer.Set(0);
    PlacementDelay.Set(0);
}

Building::~Building()
{
    // Lift_Off_Map returns at once for a building in limbo, so one that was lifted before its
    // deletion is not taken off the house's power, drain and storage a second time.
    if (GameActive && Class) {
        if (House) --House->BuildingCount;
        Lift_Off_Map();
    }
    delete Factory;
    Factory = nullptr;
}

void Building::Init_Heap()
{
    // Saved images are read field by field, so no virtual table is kept.
    Buildings.Release_All();
}

// ---------------------------------------------------------------- animation states

const BuildingAnim& Building::Anim_Of(int state) const
{
    // States out of range, including the -1 held before the first Begin_Mode, share this entry, so
    // callers can use the result without a test.
    static const BuildingAnim none = {0, 1, 0};
    if (!Class || state < 0 || state >= BSTATE_COUNT) return none;
    return Class->Anims[state];
}

// Starts a state at its first frame immediately and drops whatever was queued, so a Begin_Mode
// call made just before a wrap must not rely on the queue surviving it.
void Building::Apply_Mode(int state, bool begin_rule)
{
    BState = int8_t(state);
    QueuedBState = -1;
    const BuildingAnim& anim = Anim_Of(state);
    AnimStage.Stage = uint16_t(anim.Start);
    int32_t rate = anim.Rate;
    // Begin_Mode scales by the type's flag; a wrap and a queued state scale
    // the construction and idle states.
    const bool scale = begin_rule ? (Class && Class->Has_Building_Flag(BuildingType::SCALED_RATE) && state != 0)
                                  : (state == 0 || state == 1);
    if (scale) rate = Scaled(rate);
    // The stage counter holds the rate in a byte: a scaled rate of 300 becomes 255 here, where a
    // plain cast would make it 44.
    if (rate < 0) rate = 0;
    if (rate > 255) rate = 255;
    AnimStage.Countdown = AnimStage.Rate = uint8_t(rate);
}

void Building::Begin_Mode(int state)
{
    QueuedBState = int8_t(state);
    // A new state normally waits in QueuedBState until Frame_Update applies it after the mission
    // step. It starts at once when there is no state yet, when it is the construction state, or
    // while ScenarioInit is raised.
    if (BState == -1 || state == 0 || ScenarioInit > 0) Apply_Mode(state, true);
}

// Works from LastStrength, not Strength, because this is the amount House->Power has been credited
// with and must lose again on removal or capture. The result is rounded: with PowerOutput 100,
// MaxStrength 400 and LastStrength 200 the fraction is 128, and (12800 + 128) / 256 gives 50.
int32_t Building::Power_Output() const
{
    if (!Class || Class->PowerOutput == 0) return 0;
    const int32_t fraction = Class->MaxStrength ? LastStrength * 256 / Class->MaxStrength : LastStrength;
    return (Class->PowerOutput * fraction + 128) / 256;
}

void Building::Go_Idle(bool newly_placed)
{
    if (!Class) return TechnoObject::Go_Idle(newly_placed);
    // While ScenarioInit is raised, as for buildings that come with a scenario, the building is
    // ready at once and skips its construction.
    if (newly_placed && ScenarioInit <= 0) {
        Order_Mission(MISSION_CONSTRUCTION);
        Begin_Mode(BSTATE_CONSTRUCTION);
    } else {
        Order_Mission(MISSION_GUARD);
        Begin_Mode(BSTATE_IDLE);
    }
}

bool Building::Sellable() const
{
    if (!Class) return TechnoObject::Sellable();
    // A sale plays the construction state, so a type without a build-up shape can't be sold.
    if (!Class || !Class->BuildUpShape) return false;
    if (BState == 0 || Mission == MISSION_CONSTRUCTION) return false;
    // A STRUCT_PROC with a harvester inside has to let it out before it can be sold.
    return !(Is(STRUCT_PROC) && Cargo.Is_Something_Attached());
}

void Building::Repair(int control)
{
    if (!Class) return;
    const bool now = Has_Flag(REPAIRING);
    bool want = now;
    if (control == -1) want = !now;
    if (control == 0) want = false;
    if (control == 1) want = true;
    // Asking for the state it already has does nothing, so Selling_Mission_Step and Switch_Owner
    // can call Repair(0) freely without a click being heard when no repair is running.
    if (want == now) return;
    const bool own = Is_Owned_By_Player();
    if (want) {
        BFlags |= REPAIRING;
        if (Strength_Fraction() >= 256) {
            if (own) Sound(SOUND_REFUSE, Coord);
        } else {
            Blink_As_Target(7);
            BFlags |= REPAIR_BLINK;
            if (own) Sound(SOUND_CLICK, Coord);
        }
    } else {
        BFlags &= uint8_t(~REPAIRING);
        if (own) Sound(SOUND_CLICK, Coord);
    }
}

void Building::Sell_Off(int control)
{
    if (!Class || !Class->BuildUpShape) return;
    // Control 0 is ignored, so a sale once begun can't be called off here. This method just orders
    // the mission; the money is paid at the end of Selling_Mission_Step.
    if (control == 0 || Mission == MISSION_DECONSTRUCTION) return;
    Order_Mission(MISSION_DECONSTRUCTION);
    if (Is_Owned_By_Player()) {
        Blink_As_Target(7);
        Sound(SOUND_CLICK, Coord);
    }
}

int32_t Building::Refund_Value() const
{
    if (!Class) return TechnoObject::Refund_Value();
    int32_t value = TechnoObject::Refund_Value();
    if (Compatibility && House && Class) {
        // No storage, no share of it.
        if (House->Capacity > 0) {
            // The building's share of what the house has stored. With 500 stored of a Capacity of
            // 2000 and a Storage of 1000, the fraction is 64 and the share (64000 + 128) / 256 =
            // 250. The product is taken in 64 bits because a stored amount above 8388607 times 256
            // would overflow 32.
            const int64_t fraction = int64_t(House->Davezozo) * 256 / House->Capacity;
            value += int32_t((fraction * Class->Storage + 128) / 256);
        }
    }
    return value;
}

int Building::Survivor_Type() const
{
    if (!Class) return TechnoObject::Survivor_Type();
    if (Is(STRUCT_FACT) && Is_Human_Owned() && !Has_Flag(CAPTURED)) {
        // One roll in four gives INFANTRY_E6; the other three go on to the common choice of
        // TechnoObject. A captured yard doesn't get this roll.
        if (Random_In_Range(0, 3) == 0) return INFANTRY_E6;
    }
    if (Is(STRUCT_SILO)) return Random_In_Range(0, 1) == 0 ? INFANTRY_C1 : INFANTRY_C7;
    return TechnoObject::Survivor_Type();
}

Target Building::Target_Number() const { return Build_Target(TargetKind::Structure, Buildings.Index_Of(this)); }

void Building::Announce_Loss(TechnoObject*)
{
    if (!Class) return;
    if (!Is_Owned_By_Player() && !Is_Discovered_By_Player()) return;
    const bool option = Options.Is_Death_Announce();
    if (!Is_Owned_By_Player()) {
        if (GameType != 0 && option) Say(SPEECH_LOST_OTHER);
        return;
    }
    // With the option off, the owner still hears the general SPEECH_LOST; with it on, the phrase
    // depends on ActLike. The loss of someone else's building is announced outside GameType 0 and
    // with the option on, provided the player has discovered it.
    if (!option) {
        Say(SPEECH_LOST);
    } else {
        Say(ActLike == HOUSE_GOODGUY ? SPEECH_LOST_0 : SPEECH_LOST_1);
    }
}

void Building::Forget(Target target, bool all)
{
    TechnoObject::Forget(target, all);
    if (WhomToRepay == target) WhomToRepay = TARGET_NONE;
}

void Building::Forget_Everywhere(bool all)
{
    if (!Class) return TechnoObject::Forget_Everywhere(all);
    if (Factory) {
        Factory->Cancel();
        delete Factory;
        Factory = nullptr;
    }
    if (House && Class) {
        const int slot = Factory_Slot(Class->Produces);
        if (slot >= 0) {
            const int index = House->FactorySlots[slot];
            ::Factory* current = Factories.Is_Slot_Used(index) ? Factories.Slot_Object(index) : nullptr;
            if (current && current->Object()) {
                // Builder_For must not count this building as a possible builder, yet it may still
                // stand on the map, as during a sale. It is therefore marked as in limbo for the
                // length of the question. If nobody else can build the object in production, the
                // house's production of that kind is cancelled.
                const uint32_t old_bits = Bits;
                Bits |= IN_LIMBO;
                const bool none = current->Object()->Type_Of().Builder_For(true, false, Owner()) == nullptr;
                Bits = old_bits;
                if (none) House->Cancel_Build(Production_Kind(Class->Produces));
            }
        }
    }
    GameObject::Forget_Everywhere(all);
}

// ---------------------------------------------------------------- placement

uint8_t Building::Cell_Entry_Check(CellIndex cell, Facing) const
{
    if (!Class) return MOVE_OK;
    return Class->Placement_Allowed(cell) ? MOVE_OK : 5;
}

// Lays or gives up the smudge around the base of the building. The cell is worked out from Coord,
// so a bib must be given up before the building's coordinate changes. The house matters when
// laying; Switch_Owner uses this to give up the old bib and lay one in the new owner's name.
void Building::Lay_Bib(bool down, HouseTypeId house)
{
    const int bib = Class ? Class->Bib_Type() : -1;
    if (bib < 0) return;
    const CellIndex cell = CellIndex(Coord_Cell(Coord) + Class->Bib_Offset());
    if (down) {
        Smudge::Create(bib, Cell_Coord(cell), uint8_t(house));
    } else {
        Smudge::Disown(cell, bib);
    }
}

bool Building::Mark_Area(MarkType mark)
{
    if (!Class) return TechnoObject::Mark_Area(mark);
    const CellIndex cell = Coord_Cell(Coord);
    switch (mark) {
    case MARK_UP: {
        // The base class goes first: if it refuses, the map's cell lists and the bib stay as they
        // are.
        if (!TechnoObject::Mark_Area(mark)) return false;
        // The map walks the occupy and overlap lists around the top-left cell.
        MapScreen.Vacate(cell, this);
        Lay_Bib(false, Owner());
        return true;
    }
    case MARK_DOWN: {
        // The refusals come before the first change, so a placement that fails leaves neither bib
        // nor occupied cells behind.
        if (Cell_Entry_Check(cell, 0) != MOVE_OK) return false;
        // Walls become overlays in Put_On_Map and never stand as buildings.
        if (Class->Is_Wall()) return false;
        if (!TechnoObject::Mark_Area(mark)) return false;
        Lay_Bib(true, Owner());
        MapScreen.Occupy(cell, this);
        return true;
    }
    default: return TechnoObject::Mark_Area(mark);
    }
}

bool Building::Put_On_Map(::Coord coord, Facing facing)
{
    if (!Class) return TechnoObject::Put_On_Map(coord, facing);
    // On success the wall deletes itself here, so the caller must not touch the pointer after a
    // true result. On false the object still exists and is the caller's to delete.
    if (Class->Is_Wall()) {
        const CellIndex cell = Coord_Cell(coord);
        if (Cell_Entry_Check(cell, 0) != MOVE_OK) return false;
        const int overlay = Wall_Overlay(Class->TypeId);
        Overlay::Create(overlay, cell, uint8_t(Owner()));
        if (In_Grid(cell)) MapScreen[cell].Owner = uint8_t(Owner());
        Send_Radio(RADIO_OVER_OUT);
        delete this;
        return true;
    }
    if (!TechnoObject::Put_On_Map(coord, facing)) return false;
    if (House) {
        // One standing building is enough to set these bits at once. Lift_Off_Map can't simply
        // clear them, since another of the same type may remain, and asks for a recalculation
        // instead.
        const uint32_t bit = House::Type_Bit(Class->TypeId);
        House->Masks[House::KIND_BUILDING].Present |= bit;
        House->Masks[House::KIND_BUILDING].Active |= bit;
        const int kind = Factory_Kind(Class);
        if (kind >= 0) ++House->FactoryCount[kind];
        House->Flags |= House::IS_RECALC_NEEDED;
    }
    // From 0, the first difference found in Frame_Update credits the house with the full output;
    // until then Power_Output gives 0 and removing the building subtracts nothing from the power.
    LastStrength = 0;
    const CellIndex cell = Coord_Cell(Coord);
    // The player knows its own base from the start, as its vehicles and
    // soldiers are known to it the moment they are placed.
    if (PlayerHouse && !Is_Discovered_By_Player() &&
        ((In_Grid(cell) && (MapScreen[cell].Flags & CELL_VISIBLE)) || GameType != 0 || House == PlayerHouse)) {
        On_Reveal(PlayerHouse);
    }
    // A computer owner gets its own reveal, because On_Reveal is what brings a ready-made building
    // into play through First_Placement.
    if (House && !House->Is_Human()) On_Reveal(House);
    if (Is_Owned_By_Player()) {
        Power_Bar();
        MapScreen.Mark_Dirty(false);
    }
    return true;
}

bool Building::Lift_Off_Map()
{
    if (!Class) return TechnoObject::Lift_Off_Map();
    if (In_Limbo()) return false;
    if (House) {
        const int kind = Factory_Kind(Class);
        if (kind >= 0) --House->FactoryCount[kind];
        House->Flags |= House::IS_RECALC_NEEDED;
        // Has to come before LastStrength is cleared below, as Power_Output is computed from it.
        House->Power -= Power_Output();
        House->Drain -= Class->PowerDrain;
        House->Change_Storage(-Class->Storage, true);
        if (Is_Owned_By_Player()) {
            Power_Bar();
            if (ScenarioInit <= 0) {
                // Recompute should see the building as already gone, although the base class
                // removes it last. The bit is put back because TechnoObject::Lift_Off_Map still
                // has to find the building on the map.
                const uint32_t old_bits = Bits;
                Bits |= IN_LIMBO;
                MapScreen.Recompute();
                Bits = old_bits;
            }
        }
    }
    LastStrength = 0;
    return TechnoObject::Lift_Off_Map();
}

// Adds drain and storage to the house, so it must run once for each owner. It is reached from
// Construction_Mission_Step at the end of the build-up, from On_Reveal for a building that skips
// it, and from Switch_Owner, where captured suppresses the vehicle and aircraft that come with a
// new building.
void Building::First_Placement(bool captured)
{
    if (!Class || !House) return;
    House->Drain += Class->PowerDrain;
    House->Change_Storage(Class->Storage, false);
    House->Flags |= House::IS_RECALC_NEEDED;

    if (Is(STRUCT_PROC) && !captured && ScenarioInit <= 0) {
        const int32_t price = Price_Of(ClassKind::Vehicle, VEHICLE_HARVESTER);
        // A computer house gets the harvester regardless of price. A human gets it if nothing was
        // paid or if more than the base price was: with a Base_Price of 600, paying 600 brings
        // none and paying 2000 brings one.
        if (!House->Is_Human() || PricePaid == 0 || Class->Base_Price() < PricePaid) {
            TechnoObject* harvester = Make(ClassKind::Vehicle, VEHICLE_HARVESTER, Owner());
            if (!harvester) {
                House->Give_Back_Money(price);
            } else {
                const ::Coord centre = Body_Centre();
                // The cell southwest of the centre is tried first, then one from
                // Nearby_Clear_Cell, where 0 means there is none. If both fail, the house gets the
                // harvester's price back, as it does when no harvester could be made.
                const CellIndex spot = CellIndex(Coord_Cell(centre) + AdjacentCell[DIR_SW]);
                bool placed = harvester->Put_On_Map(Cell_Coord(spot), 160);
                if (!placed) {
                    const CellIndex near = Nearby_Clear_Cell();
                    placed = near != 0 && harvester->Put_On_Map(Cell_Coord(near), 160);
                }
                if (!placed) {
                    House->Give_Back_Money(price);
                    delete harvester;
                }
            }
        }
    }

    if (Is(STRUCT_HPAD) && !captured) {
        // Against the pad's own price without its aircraft: paying the full
        // price buys the aircraft too.
        if (!House->Is_Human() || PricePaid > Class->Base_Price()) {
            // Still raised while it lands: the pad's own cell refuses an
            // aircraft's entry check, so the pad would never keep its aircraft.
            TechnoObject* craft;
            bool landed;
            {
                ScenarioInitRaise raise;
                craft = Make(ClassKind::Aircraft, House->ActLike != 0 ? 2 : 4, Owner());
                landed = craft && craft->Put_On_Map(Dock_Point(), Landing_Facing_Of(craft));
            }
            // A full heap makes none; one that cannot land is not kept.
            if (craft) {
                if (landed) {
                    craft->Order_Mission(MISSION_GUARD);
                    // A tether needs radio contact first. Landing may already have opened that
                    // contact, so an existing one is accepted even if the greeting isn't answered
                    // with RADIO_ROGER.
                    if (Send_Radio(RADIO_HELLO, craft) == RADIO_ROGER || craft->Contact_With_Whom() == this) {
                        Send_Radio(RADIO_TETHER, craft);
                    }
                } else {
                    delete craft;
                }
            }
        }
    }
}

bool Building::On_Reveal(::House* house)
{
    if (!Class) return TechnoObject::On_Reveal(house);
    // Read before the base class runs, because its On_Reveal marks the building as discovered.
    const bool seen_before = (Flags & (IS_DISCOVERED_BY_PLAYER | IS_DISCOVERED_BY_COMPUTER)) != 0;
    if (!TechnoObject::On_Reveal(house)) return false;
    if (ScenarioInit <= 0 && House) {
        House->JustBuilt = uint8_t(Class->TypeId);
        House->Flags |= House::IS_RECALC_NEEDED;
    }
    // In a network game any reveal brings the building into play, but only the
    // first: a computer's building seen by the player and then by its owner
    // would count its drain and storage twice.
    const bool comes_into_play = GameType != 0 ? !seen_before : house == House;
    // A building in radio contact or still building up is left alone here:
    // Construction_Mission_Step calls First_Placement when it is finished, and a second call would
    // count drain and storage twice.
    if (!Radio && comes_into_play && Mission != MISSION_CONSTRUCTION && BState != 0) {
        First_Placement(false);
    }
    return true;
}

// ---------------------------------------------------------------- per-frame logic

void Building::Frame_Update()
{
    if (!Class) {
        TechnoObject::Frame_Update();
        return;
    }
    const bool stepped = AnimStage.Step();
    if (stepped && Is(STRUCT_SAM)) Mark_Area(MARK_CHANGE);

    bool wrap = false;
    const bool rotating = Class->Has_Flag(TechnoType::HAS_TURRET);
    const bool building_up = BState == BSTATE_CONSTRUCTION || Mission == MISSION_DECONSTRUCTION;
    // Turret types and the STRUCT_OBLI don't run through their state's frames in this block except
    // while they are being built up or taken down.
    if ((!rotating && !Is(STRUCT_OBLI)) || building_up) {
        if (stepped) {
            Mark_Area(MARK_CHANGE);
            const BuildingAnim& anim = Anim_Of(BState);
            // With Start 4 and Count 3 the last frame is 6. ANIM_DONE is set on reaching 6, while
            // that frame is shown, and the wrap back to 4 comes one step later, at 7.
            const int last = anim.Start + anim.Count - 1;
            if (AnimStage.Stage >= last) BFlags |= ANIM_DONE;
            // When a STRUCT_FACT is to turn back into its vehicle, stage 23 counts as the end,
            // however long the sequence is.
            if ((SpecialFlags & RULE_MCV_UNDEPLOY) && Is(STRUCT_FACT) && Mission == MISSION_DECONSTRUCTION &&
                AnimStage.Stage >= 23) {
                BFlags |= ANIM_DONE;
            }
            if (AnimStage.Stage > last) wrap = true;
        } else if (BState < 0 || AnimStage.Rate == 0) {
            // A state with rate 0 doesn't step, so it counts as finished at once; otherwise a
            // mission waiting for ANIM_DONE would wait forever.
            BFlags |= ANIM_DONE;
        }
    }
    if (Door.Redraw_Wanted()) Mark_Area(MARK_CHANGE);
    if (wrap) {
        const int8_t state = BState;
        Apply_Mode(state, false);
    }

    // A waiting mission starts when an animation has ended, and the flag is then cleared so that
    // the new mission waits for its own. This is tried again after the base class has run, as the
    // mission step may have ordered another mission in the meantime.
    if (Has_Flag(ANIM_DONE) && BState != 0 && Begin_Mission_Now()) BFlags &= uint8_t(~ANIM_DONE);
    TechnoObject::Frame_Update();
    // A building sold during its mission goes once the frame's logic is done.
    if (Doomed) {
        delete this;
        return;
    }
    // The logic above may have taken the building off the map; repairs and power must not go on
    // for one that has left it.
    if (!Is_Active() || In_Limbo()) return;
    if (Has_Flag(ANIM_DONE) && BState != 0 && Begin_Mission_Now()) BFlags &= uint8_t(~ANIM_DONE);

    if (QueuedBState != -1 && QueuedBState != BState) Apply_Mode(QueuedBState, false);
    QueuedBState = -1;

    // The house is credited with the difference alone. With PowerOutput 100 and MaxStrength 400, a
    // fall from 400 to 200 changes the output from 100 to 50, so House->Power loses 50. A repair
    // raises it in the same way.
    if (Strength != LastStrength) {
        const int32_t before = Power_Output();
        LastStrength = Strength;
        if (House) House->Power += Power_Output() - before;
    }

    if (Strength > 0) {
        if (Is(STRUCT_OBLI) && BState != 0) Beam_Charge();
        Repair_Step();
        Factory_Upkeep();
        Computer_Upkeep();
        if (Has_Flag(CHARGE_PLANTED) && DeathTimer.Expired()) {
            SabotagedType = Class->TypeId;
            int32_t damage = 5000;
            // The charge uses the ordinary damage path, in the name of whoever WhomToRepay points
            // to. The building isn't deleted here: with its strength gone, later frames take the
            // branch below once DeathTimer has run out.
            Absorb_Damage(damage, 0, 3, Target_To_Techno(WhomToRepay));
            Mark_Area(MARK_CHANGE);
        }
        if (rotating && !building_up) {
            if (BodyFacing.Turn_Step(Is(STRUCT_SAM) ? 15 : 12)) Mark_Area(MARK_CHANGE);
        }
    } else if (DeathTimer.Expired()) {
        // The cells are freed first, so that survivors and smoke appear on open ground.
        // Destruction_Debris still reads Coord, Class and House, so the deletion comes last.
        Lift_Off_Map();
        Destruction_Debris();
        delete this;
    }
}

void Building::Repair_Step()
{
    if (!Has_Flag(REPAIRING) || Frame % 15 != 0) return;
    BFlags ^= REPAIR_BLINK;
    Mark_Area(MARK_CHANGE);
    const int32_t price = Class->Repair_Price();
    // Lack of money ends the repair for good; it doesn't resume by itself when the house has funds
    // again.
    if (!House || House->Total_Money() < price) {
        BFlags &= uint8_t(~REPAIRING);
        return;
    }
    House->Pay_Money(price);
    // Added up in 32 bits and capped before going back to 16. With MaxStrength 400, strength 395
    // and an increment of 10, the sum of 405 becomes 400 and the repair stops.
    int32_t strength = Strength + Class->Repair_Increment();
    if (strength >= Class->MaxStrength) {
        strength = Class->MaxStrength;
        BFlags &= uint8_t(~REPAIRING);
    }
    Strength = int16_t(strength);
}

void Building::Computer_Upkeep()
{
    if (!House || House->Is_Human() || BState == 0 || Mission == MISSION_CONSTRUCTION ||
        Mission == MISSION_DECONSTRUCTION) {
        return;
    }
    if (!Class->Has_Flag(TechnoType::REPAIRABLE)) return;
    // The limit is in 256ths of full strength: a quarter up to scenario 6, half from 7 to 10,
    // three quarters after that. In later scenarios the computer therefore reacts to lighter
    // damage.
    const int32_t limit = ScenarioNumber < 7 ? 64 : ScenarioNumber <= 10 ? 128 : 192;
    if (Strength_Fraction() > limit) return;
    if (House->Total_Money() >= 1000) {
        // With 1000 or more the computer repairs. With less it may sell a building that has been
        // attacked, from scenario 3 on: in scenario 10 the rolls 0 to 9 out of 0 to 50 do it, 10
        // chances in 51 at each call. A building with a trigger is kept, as the scenario may
        // depend on it.
        Repair(1);
    } else if ((Flags & IS_TICKED_OFF) && ScenarioNumber > 2 && Random_In_Range(0, 50) < ScenarioNumber && !Trigger) {
        Sell_Off(1);
    }
}

// ---------------------------------------------------------------- missions of this class

int Building::Construction_Mission_Step()
{
    if (!Class) return TechnoObject::Construction_Mission_Step();
    switch (Status) {
    case 0:
        Begin_Mode(BSTATE_CONSTRUCTION);
        Send_Radio(RADIO_BUILDING);
        if (Is_Owned_By_Player()) Sound(SOUND_CONSTRUCTION, Coord);
        Status = 1;
        break;
    case 1:
        // Frame_Update sets this when the build-up reaches its last frame. Contact with the
        // builder is ended before First_Placement, which may open a contact of its own with a new
        // aircraft.
        if (Has_Flag(ANIM_DONE)) {
            Send_Radio(RADIO_COMPLETE);
            Send_Radio(RADIO_OVER_OUT);
            Begin_Mode(BSTATE_IDLE);
            First_Placement(false);
            Order_Mission(MISSION_GUARD);
            BodyFacing.Current = BodyFacing.Desired = Class->InitialFacing;
        }
        break;
    default: break;
    }
    return 1;
}

void Building::Place_Survivor(int type, ::Coord at, bool technician_rule)
{
    TechnoObject* survivor = Make(ClassKind::Infantry, type, Owner());
    if (!survivor) return;
    if (technician_rule) Make_Technician(survivor, type);
    bool placed;
    {
        // During a sale the building still stands on these cells, so ScenarioInit is raised to let
        // the survivor be put there. It is lowered again before Step_Aside sends him off.
        ScenarioInitRaise raise;
        placed = survivor->Put_On_Map(at, 0);
    }
    if (!placed) {
        delete survivor;
        return;
    }
    survivor->Step_Aside(0, true);
    survivor->Order_Mission(MISSION_GUARD_AREA);
}

void Building::Release_Survivors()
{
    const int32_t b = Has_Flag(CAPTURED) ? 400 : 200;
    // The base price divided by b and rounded up, then held between 1 and 5. A price of 700 gives
    // 899 / 200 = 4 survivors, or 1099 / 400 = 2 if the building was captured.
    int count = int((b - 1 + Class->Base_Price()) / b);
    if (count < 1) count = 1;
    if (count > 5) count = 5;
    bool engineer = false;
    const ::Coord centre = Body_Centre();
    const ::Coord spot = XY_Coord(Coord_X(centre), Coord_Y(centre) - 128);
    for (int i = 0; i < count; ++i) {
        // At most one INFANTRY_E6 comes out of a sale; once there is one, further rolls of that
        // type are repeated.
        int type = Survivor_Type();
        while (type == INFANTRY_E6 && engineer) type = Survivor_Type();
        if (type == INFANTRY_E6) engineer = true;
        const CellIndex cell = Coord_Cell(spot);
        // Asked again for each survivor, so that those already standing in the cell are taken into
        // account.
        const ::Coord at = In_Grid(cell) ? MapScreen[cell].Nearest_Free_Spot(spot, false) : spot;
        Place_Survivor(type, at, true);
    }
}

int Building::Selling_Mission_Step()
{
    if (!Class) return TechnoObject::Selling_Mission_Step();
    // Runs at each step, so that a repair switched on during the sale doesn't go on costing money.
    Repair(0);
    switch (Status) {
    case 0: {
        // A STRUCT_FIX with its contact standing within 128 of the centre sells that contact in
        // its place and goes back to guarding. The pointer is copied first because RADIO_OVER_OUT
        // ends the contact held in Radio.
        if (Is(STRUCT_FIX) && Radio && Send_Radio(RADIO_NEED_TO_MOVE) == RADIO_ROGER &&
            ::Distance(Radio->Coord, Body_Centre()) < 128) {
            RadioObject* contact = Radio;
            Send_Radio(RADIO_OVER_OUT);
            contact->Sell_Off(1);
            Order_Mission(MISSION_GUARD);
            return 1;
        }
        BFlags &= uint8_t(~ANIM_DONE);
        Send_Radio(RADIO_RUN_AWAY);
        Status = 1;
        break;
    }
    case 1: {
        // As long as something is tethered to the building, it is told to leave again at each step
        // and the sale waits.
        if (Is_Tethered()) {
            Send_Radio(RADIO_RUN_AWAY);
            break;
        }
        // The people leave at the start of the sale, while the building still has its cells. A
        // STRUCT_FACT under the undeploy rule releases none.
        if (!((SpecialFlags & RULE_MCV_UNDEPLOY) && Is(STRUCT_FACT))) Release_Survivors();
        if (Is_Owned_By_Player()) Sound(SOUND_SELL, Coord);
        Status = 2;
        Begin_Mode(BSTATE_CONSTRUCTION);
        Forget_Everywhere(true);
        Send_Radio(RADIO_OVER_OUT);
        // The idle state may have left this set. Without clearing it, status 2 would finish the
        // sale before the build-up frames had been shown.
        BFlags &= uint8_t(~ANIM_DONE);
        break;
    }
    case 2: {
        if (!Has_Flag(ANIM_DONE)) break;
        ::House* house = House;
        if ((SpecialFlags & RULE_MCV_UNDEPLOY) && Is(STRUCT_FACT) && house && house->Is_Human()) {
            TechnoObject* mcv;
            {
                ScenarioInitRaise raise;
                mcv = Make(ClassKind::Vehicle, VEHICLE_MCV, Owner());
            }
            // Worked out before Lift_Off_Map, which takes this building's storage away from the
            // house and would change the share Refund_Value adds.
            const int32_t refund = Refund_Value();
            if (!mcv) {
                house->Give_Back_Money(refund);
                house->Flags |= House::IS_RECALC_NEEDED;
                Lift_Off_Map();
                // Deleting the object here would pull it from under the mission code that called
                // this step. Frame_Update checks Doomed after the base class has returned and
                // deletes it there.
                Doomed = true;
                return 1;
            }
            const int32_t fraction = Strength_Fraction();
            const CellIndex cell = CellIndex(Coord_Cell(Coord) + AdjacentCell[DIR_SE]);
            // Off its cells first, so that the vehicle may stand there.
            Lift_Off_Map();
            Doomed = true;
            if (mcv->Put_On_Map(Cell_Coord(cell), 160)) {
                // The vehicle takes over the building's relative strength, not its points: half
                // strength is 128, and with a MaxStrength of 600 that gives (76800 + 128) / 256 =
                // 300.
                mcv->Strength = int16_t((fraction * mcv->Type_Of().MaxStrength + 128) / 256);
            } else {
                // A vehicle with nowhere to stand is never kept in limbo.
                house->Give_Back_Money(refund);
                delete mcv;
            }
            house->Flags |= House::IS_RECALC_NEEDED;
            return 1;
        }
        // Cleared before Log_Kill, so that a sale isn't credited to the house that last hit the
        // building.
        WhoLastHurtMe = uint8_t(HOUSE_NONE);
        Log_Kill(nullptr);
        if (house) {
            house->Give_Back_Money(Refund_Value());
            house->Flags |= House::IS_RECALC_NEEDED;
        }
        Lift_Off_Map();
        Doomed = true;
        return 1;
    }
    default: break;
    }
    return 1;
}

// ---------------------------------------------------------------- damage and destruction

DamageResult Building::Absorb_Damage(int32_t& damage, int distance, uint8_t warhead, TechnoObject* source)
{
    if (!Class) return TechnoObject::Absorb_Damage(damage, distance, warhead, source);
    // A building can't hurt itself, for instance with its own shots landing close by.
    if (source == this) return RESULT_NONE;
    if (source) WhomToRepay = source->Target_Number();
    // At Status 0 a STRUCT_SAM takes about half the damage: 50 becomes 26. The added 1 keeps a hit
    // of 1 at 1 instead of rounding it down to nothing.
    if (Is(STRUCT_SAM) && Status == 0) damage = damage / 2 + 1;
    if (GameType == 0 && Is(STRUCT_TMPL) && warhead == 5) damage += damage / 2;

    const DamageResult result = TechnoObject::Absorb_Damage(damage, distance, warhead, source);
    const CellIndex cell = Coord_Cell(Coord);
    if (result == RESULT_HALF && Is(STRUCT_V19)) {
        Anim_At(72, XY_Coord(Coord_X(Coord) + 304, Coord_Y(Coord) + 64), this, 0, 1);
    }
    if (result == RESULT_HALF || result == RESULT_MAJOR) {
        Sound(SOUND_CRUMBLE, Coord);
        // OccupyList holds offsets from the top-left cell, ended by CELL_LIST_END, so larger
        // buildings get more fires.
        for (const CellIndex* at = Class->OccupyList; at && *at != CELL_LIST_END; ++at) {
            const ::Coord centre = Jitter_Coord(Cell_Coord(CellIndex(cell + *at)), 96, false);
            if (warhead == 3) {
                // Of the 14 rolls, 0 to 4 give animation 39, 5 to 7 give 40, 8 gives 41, and 9 to
                // 13 leave the cell without fire.
                const int roll = Random_In_Range(0, 13);
                if (roll < 5) {
                    Anim_At(39, centre, this, 0, Random_In_Range(1, 3));
                } else if (roll < 8) {
                    Anim_At(40, centre, this, 0, Random_In_Range(1, 3));
                } else if (roll == 8) {
                    Anim_At(41, centre, this, 0, 1);
                }
            } else if (Random_In_Range(0, 1) == 0) {
                // Drawn in a statement of its own because C++ leaves open which argument of a call
                // is evaluated first; with both draws inside the call, the random sequence would
                // not be fixed.
                const int start = Random_In_Range(0, 7);
                Anim_At(30, centre, this, start, Random_In_Range(1, 3));
            }
        }
    }
    if (result == RESULT_DESTROYED) {
        while (Cargo.Is_Something_Attached()) {
            GameObject* passenger = Cargo.Detach_Object();
            if (!passenger) break;
            // Whatever is inside dies with the building. Others have to drop their references to
            // it before it is deleted.
            passenger->Forget_Everywhere(true);
            delete passenger;
        }
        Sound(SOUND_CRUMBLE, Coord);
        for (const CellIndex* at = Class->OccupyList; at && *at != CELL_LIST_END; ++at) {
            const ::Coord centre = Cell_Coord(CellIndex(cell + *at));
            Smudge_At(Random_In_Range(0, 5), centre);
            if (Random_In_Range(0, 1) == 0) {
                const int start = Random_In_Range(0, 7);
                Anim_At(30, Jitter_Coord(centre, 128, false), this, start, Random_In_Range(1, 3));
                if (Random_In_Range(0, 1) == 0) Anim_At(31, Jitter_Coord(centre, 64, false), this, 0, 1);
            }
            Anim_At(0, Jitter_Coord(centre, 64, false), this, Random_In_Range(0, 3), 1);
        }
        // A price of 1000 shakes the display by 2; below 400 there is no shake.
        const int32_t shake = Class->Price() / 400;
        if (shake) Shake_Display(shake);
        Sound(SOUND_EXPLODE, Coord);
        if (Mission == MISSION_DECONSTRUCTION) {
            // A building already being sold goes at the next check of the timer. Otherwise it
            // stays for 8 more, while its explosions begin, and Frame_Update then removes it.
            DeathTimer.Set(0);
            AnimStage.Rate = AnimStage.Countdown = 0;
        } else {
            DeathTimer.Set(8);
        }
        TempleNuked = Is(STRUCT_TMPL) && warhead == 5;
    }

    if (source && result != RESULT_NONE) {
        if (House) House->Attacked();
        WhoLastHurtMe = uint8_t(source->Owner());
        if (Is(STRUCT_SAM) || Is_Friendly_To(source) || !Has_Weapon()) return result;
        // A target within reach is kept, so a second attacker doesn't draw the fire away from the
        // first.
        if (FireTarget != TARGET_NONE && Within_Reach(FireTarget, 0)) return result;
        // Computer houses, and human ones under RULE_SMART_DEFENCE, fire back at an attacker that
        // isn't an aircraft. In the remaining cases the building just turns to a random facing,
        // unless it is already turning.
        if (source->Kind_Of() != ClassKind::Aircraft && ((House && !House->Is_Human()) || (SpecialFlags & RULE_SMART_DEFENCE))) {
            Order_Target(source->Target_Number());
        } else if (!BodyFacing.Is_Rotating()) {
            BodyFacing.Set_Desired(Facing(Random_In_Range(0, 254)));
        }
    }
    return result;
}

void Building::Destruction_Debris()
{
    const CellIndex cell = Coord_Cell(Coord);
    if (GameType == 0 && PlayerHouse && PlayerHouse->ActLike == HOUSE_BADGUY && ScenarioNumber == 10 &&
        Is(STRUCT_MISS)) {
        TechnoObject* welk = Make(ClassKind::Infantry, INFANTRY_WELK, Owner());
        if (welk) {
            bool placed;
            {
                ScenarioInitRaise raise;
                placed = welk->Put_On_Map(Body_Centre(), 0);
            }
            if (placed) {
                // The trigger is attached after a successful placement, so a soldier that has to
                // be deleted doesn't leave AttachCount raised.
                welk->Trigger = Attach_Named_Trigger("WELK");
                welk->Strength = int16_t(Random_In_Range(5, welk->Type_Of().MaxStrength));
                welk->Step_Aside(0, true);
                welk->Order_Mission(MISSION_GUARD_AREA);
            } else {
                delete welk;
            }
        }
    }

    const bool pending = House && (House->Flags & House::IS_TO_DIE);
    for (const CellIndex* at = Class->OccupyList; at && *at != CELL_LIST_END; ++at) {
        if (pending || Has_Flag(NO_SURVIVORS)) break;
        // One value in 0 to n brings a survivor: one chance in two for a cell if an attacker is
        // known, one in three if not. A captured building adds 6, which makes it one in eight or
        // one in nine.
        int n = WhomToRepay != TARGET_NONE ? 1 : 2;
        if (Has_Flag(CAPTURED)) n += 6;
        if (Random_In_Range(0, n) != 1) continue;
        const int type = Survivor_Type();
        TechnoObject* survivor = Make(ClassKind::Infantry, type, Owner());
        if (!survivor) continue;
        if (Class->BuildUpShape) Make_Technician(survivor, type);
        bool placed;
        {
            ScenarioInitRaise raise;
            placed = survivor->Put_On_Map(Cell_Coord(CellIndex(cell + *at)), 0);
        }
        if (!placed) {
            delete survivor;
            continue;
        }
        survivor->Strength = int16_t(Random_In_Range(5, survivor->Type_Of().MaxStrength));
        survivor->Step_Aside(0, true);
        const bool human = survivor->Is_Human_Owned();
        if (WhomToRepay != TARGET_NONE) {
            const GameObject* enemy = Target_To_Object(WhomToRepay);
            // The attacker may be gone by now or be on the survivor's own side. He then guards or
            // hunts as if no attacker were known.
            if (!enemy || survivor->Is_Friendly_To(enemy)) {
                survivor->Order_Mission(human ? MISSION_GUARD : MISSION_HUNT);
            } else {
                survivor->Order_Target(WhomToRepay);
                survivor->Order_Mission(MISSION_ATTACK);
            }
        } else {
            survivor->Order_Mission(human ? MISSION_GUARD : MISSION_HUNT);
        }
    }

    for (const CellIndex* at = Class->OccupyList; at && *at != CELL_LIST_END; ++at) {
        const ::Coord centre = Cell_Coord(CellIndex(cell + *at));
        // About half the cells smoke. No owner is given, because the building is deleted right
        // after this and must not carry the animation.
        if (Random_In_Range(0, 5) < 3) {
            const int start = Random_In_Range(0, 5);
            Anim_At(35, Jitter_Coord(centre, 80, false), nullptr, start, Random_In_Range(1, 2));
        }
        // Three cells in four get a smudge from 0 to 5, shifted at random; the fourth gets one
        // from 6 to 11 at its exact centre.
        if (Random_In_Range(0, 3) != 0) {
            Smudge_At(Random_In_Range(0, 5), Jitter_Coord(centre, 128, false));
        } else {
            Smudge_At(Random_In_Range(6, 11), centre);
        }
    }
}

bool Building::Switch_Owner(::House* house)
{
    if (!Class) return TechnoObject::Switch_Owner(house);
    if (!Class || !Class->Has_Building_Flag(BuildingType::CAPTURABLE) || !house || house == House) return false;
    ::House* old = House;
    const HouseTypeId old_id = Owner();
    if (old_id == HOUSE_GOODGUY) Say(SPEECH_CAPTURED_FROM_0);
    if (old_id == HOUSE_BADGUY) Say(SPEECH_CAPTURED_FROM_1);
    if (house == PlayerHouse) Power_Bar();
    if (GameType == 4 && house->Counters[House::BUILT_BUILDINGS]) house->Counters[House::BUILT_BUILDINGS]->Increment(Class->TypeId);
    int32_t excess = 0;
    if (old) {
        // The old house's account is closed while House and LastStrength still hold what was
        // credited to it. Power_Output would give 0 after LastStrength is cleared.
        old->Power -= Power_Output();
        old->Drain -= Class->PowerDrain;
        excess = old->Change_Storage(-Class->Storage, true);
    }
    // From 0, the next Frame_Update credits the full output to the new house.
    LastStrength = 0;
    if (GameObject* harvester = Cargo.First()) {
        if (harvester->Has_Techno_Layer()) static_cast<TechnoObject*>(harvester)->House = house;
    }
    if (Radio) {
        // A contact standing within 64 of the dock point that answers RADIO_ROGER changes hands
        // with the building; others are let go. Radio is tested again below because the message
        // itself may have ended the contact.
        const bool stays = ::Distance(Radio->Coord, Dock_Point()) < 64 && Send_Radio(RADIO_NEED_TO_MOVE) == RADIO_ROGER;
        if (stays && Radio->Has_Techno_Layer()) {
            static_cast<TechnoObject*>(static_cast<GameObject*>(Radio))->Switch_Owner(house);
        } else if (Radio) {
            Send_Radio(RADIO_OVER_OUT);
        }
    }
    // The building isn't lifted and placed again, so the factory counts that Put_On_Map and
    // Lift_Off_Map keep have to be moved over by hand.
    const int kind = Factory_Kind(Class);
    if (kind >= 0) {
        if (old) --old->FactoryCount[kind];
        ++house->FactoryCount[kind];
    }
    if (old) old->Flags |= House::IS_RECALC_NEEDED;
    house->Flags |= House::IS_RECALC_NEEDED;
    BFlags |= CAPTURED;
    Lay_Bib(false, old_id);
    TechnoObject::Switch_Owner(house);
    Lay_Bib(true, house->Class_Id());
    if (excess > 0) house->Gather(excess);
    Repair(0);
    // Runs after House has changed, so drain and storage go to the new owner. With captured set,
    // no new harvester or aircraft comes with them.
    First_Placement(true);
    Mark_Area(MARK_CHANGE);
    if (house == PlayerHouse) Reveal_Sight(false);
    return true;
}

// ---------------------------------------------------------------- the scenario section

namespace {

// The next comma-separated field, trimmed; false when the line has none.
bool Next_Field(const char*& at, const char* end, char* out, size_t size)
{
    // One past the end means the line is used up. An empty field after a final comma still counts:
    // "a," gives "a", then an empty field, then false.
    if (at > end) return false;
    const char* comma = static_cast<const char*>(std::memchr(at, ',', size_t(end - at)));
    const char* stop = comma ? comma : end;
    const char* from = at;
    while (from < stop && (*from == ' ' || *from == '\t')) ++from;
    const char* to = stop;
    while (to > from && (to[-1] == ' ' || to[-1] == '\t' || to[-1] == '\r')) --to;
    size_t length = size_t(to - from);
    // A field too long for its buffer is cut to fit; it is still accepted, and the next one starts
    // after its comma.
    if (length >= size) length = size - 1;
    std::memcpy(out, from, length);
    out[length] = '\0';
    at = comma ? comma + 1 : end + 1;
    return true;
}

bool Parse_Int(const char* text, long& value)
{
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    // The whole field has to be a number: "256" passes, while "256x" and an empty field are
    // refused.
    return end != text && *end == '\0';
}

}  // namespace

void Building::Read_INI(const char* text)
{
    if (!text) return;
    static char keys[16384];
    if (!Get_Ini_String("STRUCTURES", nullptr, "", keys, sizeof keys, text)) return;
    for (const char* key = keys; *key; key += std::strlen(key) + 1) {
        char value[128];
        Get_Ini_String("STRUCTURES", key, "", value, sizeof value, text);
        const char* at = value;
        const char* end = value + std::strlen(value);
        char house_name[32], type_name[32], strength_text[32], cell_text[32], facing_text[32], trigger_name[32];
        const bool complete = Next_Field(at, end, house_name, sizeof house_name) &&
                              Next_Field(at, end, type_name, sizeof type_name) &&
                              Next_Field(at, end, strength_text, sizeof strength_text) &&
                              Next_Field(at, end, cell_text, sizeof cell_text) &&
                              Next_Field(at, end, facing_text, sizeof facing_text) &&
                              Next_Field(at, end, trigger_name, sizeof trigger_name);
        // A line needs its six fields, in the order house, type, strength, cell, facing and
        // trigger; with fewer, or with an unknown name or bad number below, it is skipped and
        // reading goes on.
        if (!complete) continue;
        long strength = 0, cell = -1, facing = 0;
        const HouseTypeId house = HouseType::Find_By_Name(house_name);
        const int type = BuildingType::Find_By_Name(type_name);
        if (house == HOUSE_NONE || type < 0 || !Parse_Int(strength_text, strength) || !Parse_Int(cell_text, cell) ||
            cell < 0 || cell >= MAP_CELL_TOTAL || !Parse_Int(facing_text, facing)) {
            continue;
        }
        if (strength < 0) strength = 0;
        if (strength > 256) strength = 256;
        const BuildingType* record = BuildingType::Type_Record(type);
        Building* building = record ? new Building(type, house) : nullptr;
        if (!building) continue;
        const ::Coord coord = Cell_Coord(CellIndex(cell));
        if (record->Is_Wall()) {
            // A wall turns into its overlay and is gone.
            if (!building->Put_On_Map(coord, Facing(facing))) delete building;
            continue;
        }
        if (!building->Put_On_Map(coord, Facing(facing))) {
            delete building;
            continue;
        }
        // The scenario gives strength in 256ths of the maximum: 128 with a MaxStrength of 400
        // becomes (51200 + 128) / 256 = 200. It is set after placement, and the house's power
        // follows in the first Frame_Update.
        building->Strength = int16_t((strength * record->MaxStrength + 128) / 256);
        building->Flags &= ~uint32_t(IS_LEADER);
        building->Trigger = Attach_Named_Trigger(trigger_name);
    }
}

// ---------------------------------------------------------------- saved games

void Building::Swizzle_Pointers()
{
    // The pointer fields now hold numbers: the type id, or 0xFF for none. Until Unswizzle_Pointers
    // has run, Class and Factory must not be followed.
    Class = reinterpret_cast<const BuildingType*>(uintptr_t(Class ? uint8_t(Class->TypeId) : 0xFF));
    // The heap index plus one, so that slot 0 is stored as 1 and 0 can mean no factory.
    Factory = reinterpret_cast<::Factory*>(uintptr_t(Factory ? Factories.Index_Of(Factory) + 1 : 0));
    TechnoObject::Swizzle_Pointers();
}

void Building::Unswizzle_Pointers()
{
    const uintptr_t type = reinterpret_cast<uintptr_t>(Class);
    Class = BuildingType::Type_Record(type == 0xFF ? -1 : int(type));
    const uintptr_t factory = reinterpret_cast<uintptr_t>(Factory);
    const int32_t slot = int32_t(factory) - 1;
    // A slot that isn't in use gives null instead of a pointer to a dead object. The Factories
    // heap therefore has to be loaded before this runs.
    Factory = factory > 0 && Factories.Is_Slot_Used(slot) ? Factories.Slot_Object(slot) : nullptr;
    TechnoObject::Unswizzle_Pointers();
}

// The pointers already hold their codes (Swizzle_Pointers) when this runs.
void Building::Save_Image(uint8_t* bytes) const
{
    // Fields go out one by one in a fixed order that Read_Building repeats. A change here needs
    // the same change there, and an IMAGE_SIZE to match.
    ImageWriter out(bytes, IMAGE_SIZE);
    Put_Radio_Base(out, *this);
    Put_Techno_Base(out, *this);
    out.U32(Pointer_Code(Class));
    out.U32(Pointer_Code(Factory));
    out.U8(uint8_t(ActLike));
    out.U8(BFlags);
    Put_Timer(out, DeathTimer);
    out.U8(uint8_t(BState));
    out.U8(uint8_t(QueuedBState));
    out.U8(WhoLastHurtMe);
    out.U16(WhomToRepay);
    out.U32(uint32_t(LastStrength));
    Put_Timer(out, PlacementDelay);
}

namespace {

bool Read_Building(Building& into, const uint8_t* bytes)
{
    ImageReader in(bytes, Building::IMAGE_SIZE);
    bool sane = Get_Radio_Base(in, into);
    // The call stands first so that && can't skip it after an earlier failure; the reader would
    // then be out of step for the fields that follow.
    sane = Get_Techno_Base(in, into) && sane;
    const uint32_t type = in.U32();
    const uint32_t factory = in.U32();
    const uint8_t act_like = in.U8();
    into.Class = Code_Pointer<const BuildingType>(type);
    into.Factory = Code_Pointer<::Factory>(factory);
    into.ActLike = HouseTypeId(act_like);
    into.BFlags = in.U8();
    Get_Timer(in, into.DeathTimer);
    into.BState = int8_t(in.U8());
    into.QueuedBState = int8_t(in.U8());
    into.WhoLastHurtMe = in.U8();
    into.WhomToRepay = in.U16();
    into.LastStrength = in.I32();
    Get_Timer(in, into.PlacementDelay);
    // Codes are checked while they are still numbers. A factory code is a slot plus one, so a
    // value equal to the heap's length is still valid.
    return sane && BuildingType::Type_Record(int(type)) && act_like < HOUSE_TYPE_COUNT &&
           factory <= uint32_t(Factories.Length()) && into.Status <= 7 && into.BState >= -1 &&
           into.BState < BSTATE_COUNT && into.QueuedBState >= -1 && into.QueuedBState < BSTATE_COUNT;
}

}  // namespace

// Ids from a file are checked before anything is built on them: a refused
// image leaves the building as it was.
bool Building::Load_Image(const uint8_t* bytes)
{
    alignas(Building) unsigned char room[sizeof(Building)];
    Building* trial = ::new (room) Building(NoInitClass());
    // The trial holds only numbers and is never destroyed.
    if (!Read_Building(*trial, bytes)) return false;
    // The same bytes have just passed the same checks, so this second reading doesn't stop halfway
    // with a refusal. Class and Factory hold codes until Unswizzle_Pointers turns them back into
    // pointers.
    return Read_Building(*this, bytes);
}

