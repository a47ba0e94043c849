/*
 * Runs production, one order per factory, either an object or a special, through stages up to
 * STAGE_DONE. Set_Object_Type or Set_Special places the order on hold, Start works out the length
 * of a stage and releases it, and Process advances it and takes the price from the house in parts.
 * At the last stage the factory holds again until Clear_Done lets the product go, while Cancel
 * deletes an object and gives back what was paid. From Set_Object_Type until Clear_Done the
 * factory owns the object.
 */
#include "code/world/factory.h"

#include "code/shell/globals.h"
#include "code/world/aircraft.h"
#include "code/world/building.h"
#include "code/world/house.h"
#include "code/shell/pending.h"
#include "code/world/infantry.h"
#include "code/world/logic.h"
#include "code/world/target.h"
#include "code/world/techno.h"
#include "code/world/unit.h"


namespace {

void* FreshFactory = nullptr;

constexpr uint8_t CLASS_NONE = 255;

// The house's count of factory buildings for what the object is.
int32_t Factories_For(const House* house, const TechnoObject* object)
{
    switch (object->Kind_Of()) {
    case ClassKind::Infantry: return house->FactoryCount[House::FACTORIES_INFANTRY];
    case ClassKind::Vehicle: return house->FactoryCount[House::FACTORIES_UNITS];
    case ClassKind::Aircraft: return house->FactoryCount[House::FACTORIES_AIRCRAFT];
    case ClassKind::Structure: return house->FactoryCount[House::FACTORIES_BUILDINGS];
    default: return 1;
    }
}

bool Live_Techno_Slot(Target target)
{
    const int slot = Target_Index(target);
    switch (Target_Kind(target)) {
    case TargetKind::Vehicle: return Units.Is_Slot_Used(slot);
    case TargetKind::Infantry: return Infantry.Is_Slot_Used(slot);
    case TargetKind::Aircraft: return Aircraft.Is_Slot_Used(slot);
    case TargetKind::Structure: return Buildings.Is_Slot_Used(slot);
    default: return false;
    }
}

}  // namespace

// Because this operator is noexcept, a null slot makes the new expression give null without
// running the constructor.
void* Factory::operator new(size_t) noexcept
{
    void* slot = Factories.Allocate_Object();
    FreshFactory = slot;
    return slot;
}

void Factory::operator delete(void* pointer) { Factories.Release_Object(pointer); }

Factory::Factory()
    : StageNow(0), Countdown(0), StepLength(0), Flags(0), BalanceDue(0), Building(nullptr), SpecialId(0),
      HouseOf(nullptr)
{
    // Only a record just handed out by operator new becomes active; one constructed at another
    // address stays inactive. The mark is then cleared, so it serves one construction.
    if (static_cast<void*>(this) == FreshFactory) {
        Flags = IS_ACTIVE;
        FreshFactory = nullptr;
    }
}

Factory::~Factory()
{
    if (GameActive) Cancel();
    Flags &= ~IS_ACTIVE;
}

void Factory::Reset_All()
{
    // Clearing the scenario empties the houses and object heaps first: a
    // cancel would refund a released house and delete a released object.
    while (Factories.Count() > 0) {
        Factory* factory = Factories[Factories.Count() - 1];
        // With Building null the destructor's Cancel returns before it touches house or object.
        factory->Building = nullptr;
        factory->HouseOf = nullptr;
        factory->SpecialId = 0;
        delete factory;
    }
}

void Factory::Process_All()
{
    for (int32_t i = 0; i < Factories.Count(); ++i) Factories[i]->Process();
}

bool Factory::Set_Object_Type(const TechnoType& type, House* house)
{
    Cancel();
    StageNow = 0;
    Countdown = 0;
    StepLength = 0;
    Flags |= IS_ON_HOLD | IS_CHANGED;
    if (!house) return false;
    GameObject* made = type.Make_Instance(house->Class_Id());
    if (!made) return false;
    // The downcast below holds only for objects with the techno layer, so another kind is deleted
    // at once and the order fails.
    if (!made->Has_Techno_Layer()) {
        ++ScenarioInit;
        delete made;
        --ScenarioInit;
        return false;
    }
    SpecialId = 0;
    Building = static_cast<TechnoObject*>(made);
    Building->House = house;
    HouseOf = house;
    BalanceDue = type.Price();
    Building->PricePaid = BalanceDue;
    return true;
}

bool Factory::Set_Special(int special, House* house)
{
    Cancel();
    StageNow = 0;
    Flags |= IS_ON_HOLD | IS_CHANGED;
    BalanceDue = 0;
    SpecialId = special;
    HouseOf = house;
    return special != 0;
}

bool Factory::Start()
{
    if (!Building && !SpecialId) return false;
    if (!Is_On_Hold() || Finished() || !HouseOf) return false;
    if (HouseOf->Total_Money() < Step_Cost()) return false;

    int64_t time = SPECIAL_BUILD_TIME;
    if (Building) time = Building->Techno_Type_Class().Build_Time(HouseOf->Class_Id());
    if (time < 0) time = 0;
    int32_t power = HouseOf->Power_Ratio();
    if (power < 16) power = 16;
    if (power > FRACTION_FULL) power = FRACTION_FULL;
    // With time 1080 and power 16 a stage takes 1080 * 256 / 16 / 108 = 160 calls of Process. The
    // floor of 16 bounds the wait and prevents a division by zero; the cap of 255 keeps the value
    // within the byte StepLength.
    int64_t step = time * 256 / power / STAGE_DONE;
    if (step < 1) step = 1;
    if (step > 255) step = 255;
    StepLength = uint8_t(step);
    Countdown = StepLength;
    Flags &= ~IS_ON_HOLD;
    return true;
}

bool Factory::Pause_Production()
{
    if (Is_On_Hold()) return false;
    Countdown = 0;
    StepLength = 0;
    Flags |= IS_ON_HOLD;
    return true;
}

bool Factory::Cancel()
{
    if (!Building) return false;
    // Price less balance is what the house has paid so far: an order of 1000 with 400 still due
    // gives back 600.
    if (HouseOf) HouseOf->Give_Back_Money(Building->Techno_Type_Class().Price() - BalanceDue);
    BalanceDue = 0;
    // Not a loss: the object was never in play.
    ++ScenarioInit;
    delete Building;
    --ScenarioInit;
    Building = nullptr;
    SpecialId = 0;
    StageNow = 0;
    Countdown = 0;
    StepLength = 0;
    Flags |= IS_ON_HOLD | IS_CHANGED;
    return true;
}

void Factory::Process()
{
    if (Is_On_Hold() || (!Building && !SpecialId) || !HouseOf) return;
    int32_t steps = 1;
    if (Building && HouseOf->Is_Human()) {
        // A human house's object gets one step per factory building of its kind on each call, so
        // three factories build three times as fast. Other houses, and specials, take one step.
        steps = Factories_For(HouseOf, Building);
        if (steps < 1) steps = 1;
    }
    for (int32_t i = 0; i < steps && !Finished(); ++i) {
        bool rose = false;
        if (StepLength > 0) {
            if (--Countdown == 0) {
                Countdown = StepLength;
                ++StageNow;
                rose = true;
            }
        }
        if (rose) {
            Flags |= IS_CHANGED;
            // StageNow is already raised here. When the house cannot pay, the stage is taken back
            // and tried again after another StepLength, so lack of money delays the order without
            // cancelling it.
            int32_t payment = Step_Cost();
            if (payment > BalanceDue) payment = BalanceDue;
            if (HouseOf->Total_Money() < payment) {
                --StageNow;
            } else {
                HouseOf->Pay_Money(payment);
                BalanceDue -= payment;
            }
        }
        if (StageNow == STAGE_DONE) {
            Countdown = 0;
            StepLength = 0;
            Flags |= IS_ON_HOLD;
            if (BalanceDue) HouseOf->Pay_Money(BalanceDue);
            BalanceDue = 0;
        }
    }
}

bool Factory::Take_Changed()
{
    // Reading clears the flag, so a change is reported once.
    const bool changed = (Flags & IS_CHANGED) != 0;
    Flags &= ~IS_CHANGED;
    return changed;
}

int32_t Factory::Step_Cost() const
{
    if (!Building) return 0;
    if (StageNow >= STAGE_DONE) return BalanceDue;
    // Dividing what is due by the stages left carries the rounding forward: 1000 due at stage 1
    // gives 1000 / 107 = 9, and at stage 107 the divisor is 1, so the whole rest is asked for.
    return BalanceDue / (STAGE_DONE - StageNow);
}

bool Factory::Clear_Done()
{
    if (Building && StageNow == STAGE_DONE) {
        // It lives on the map now.
        Building = nullptr;
    } else if (SpecialId && StageNow == STAGE_DONE) {
        SpecialId = 0;
    } else {
        return false;
    }
    StageNow = 0;
    Countdown = 0;
    StepLength = 0;
    Flags |= IS_ON_HOLD | IS_CHANGED;
    return true;
}

// The record as saved: stage, countdown, step length, the flag word, the
// balance, the object as its Target and the special, the house as its type
// id in the low byte of a 32-bit place, then zeros up to the record's size.
void Factory::Save_Image(uint8_t* bytes) const
{
    ImageWriter out(bytes, IMAGE_SIZE);
    out.U16(StageNow);
    out.U8(Countdown);
    out.U8(StepLength);
    out.U32(Flags);
    out.U32(uint32_t(BalanceDue));
    out.U32(Building ? Building->Target_Number() : TARGET_NONE);
    out.U32(uint32_t(SpecialId));
    out.U32(HouseOf ? uint8_t(HouseOf->Class_Id()) : CLASS_NONE);
}

bool Factory::Load_Image(const uint8_t* bytes)
{
    ImageReader in(bytes, IMAGE_SIZE);
    // The values are read and checked before a field is written, so a refused image leaves the
    // factory as it was. Houses and object heaps must be loaded first, because both references are
    // looked up here.
    const uint16_t stage = in.U16();
    const uint8_t countdown = in.U8();
    const uint8_t step = in.U8();
    const uint32_t flags = in.U32();
    const int32_t balance = in.I32();
    const uint32_t object = in.U32();
    const int32_t special = in.I32();
    const uint32_t house_word = in.U32();

    // Step_Cost divides by what is left of the 108 stages.
    if (stage > STAGE_DONE) return false;
    if (special < 0 || special > SPECIAL_AIR_STRIKE) return false;
    if (object > 0xFFFF || (object != TARGET_NONE && !Live_Techno_Slot(Target(object)))) return false;
    if (object != TARGET_NONE && special != 0) return false;
    House* house = nullptr;
    if ((house_word & 0xFF) != CLASS_NONE) {
        house = House::Find_By_Type(int8_t(house_word & 0xFF));
        if (!house) return false;
    }
    StageNow = stage;
    Countdown = countdown;
    StepLength = step;
    Flags = flags;
    BalanceDue = balance;
    Building = object != TARGET_NONE ? static_cast<TechnoObject*>(Target_To_Object(Target(object))) : nullptr;
    SpecialId = special;
    HouseOf = house;
    return true;
}
