/*
 * Carries the base behaviour of objects on the map: placing and lifting, selection, damage,
 * painting and the dropping of references. An object begins in limbo; Put_On_Map clears that state
 * and marks its cell, and Lift_Off_Map undoes both. Mark_Area is the shared gate for these
 * changes, keeping the down bit, the cell's threat and redraw requests in step. Before an object
 * leaves the map or dies, Forget_Everywhere takes it out of the selection and has teams and the
 * object heaps drop its target number.
 */
#include "code/world/object.h"

#include <cstdint>

#include "code/interface/mouse.h"
#include "code/shell/globals.h"
#include "code/world/aircraft.h"
#include "code/world/anim.h"
#include "code/world/building.h"
#include "code/world/bullet.h"
#include "code/world/house.h"
#include "code/world/infantry.h"
#include "code/world/logic.h"
#include "code/world/radio.h"
#include "code/world/team.h"
#include "code/world/techno.h"
#include "code/world/trigger.h"
#include "code/world/type.h"
#include "code/world/unit.h"
#include "code/world/warhead.h"
#include "library/mix.h"

const void* SelectShapes = nullptr;
const void* PipShapes = nullptr;

namespace {

HouseTypeId Player_House_Id()
{
    // Without a player house this yields HOUSE_NONE, so callers can compare owners without a null
    // check of their own.
    return PlayerHouse && PlayerHouse->Class ? PlayerHouse->Class->House : HOUSE_NONE;
}

bool In_Grid(int cell) { return cell >= 0 && cell < MAP_CELL_TOTAL; }

}  // namespace

GameObject::GameObject() : Bits(IN_LIMBO), Next(nullptr), Trigger(nullptr), Strength(255)
{
    Coord = COORD_NONE;
}

uint8_t GameObject::Cell_Entry_Check(CellIndex, Facing) const { return MOVE_OK; }
ActionType GameObject::Action_For(const GameObject*) const { return ACTION_NONE; }
ActionType GameObject::Action_For(CellIndex) const { return ACTION_NONE; }
int32_t GameObject::Display_Name_Id() const { return Type_Of().Display_Name_Id(); }
::Coord GameObject::Muzzle_Coord(int) const { return Coord; }
void GameObject::Forget(Target, bool) {}
void GameObject::Log_Kill(TechnoObject*) {}
bool GameObject::Let_Out(GameObject*) { return false; }
const CellIndex* GameObject::Footprint() const { return Type_Of().Footprint(false); }
const CellIndex* GameObject::Overlap_Cells() const { return Type_Of().Overlap_Cells(); }
void GameObject::Reveal_Sight(bool) {}
void GameObject::Order_With_Click(ActionType, GameObject*) {}
void GameObject::Order_With_Click(ActionType, CellIndex) {}
void GameObject::Blink_As_Target(int) {}
bool GameObject::Within_Reach(::Coord, int) const { return false; }
int32_t GameObject::Reach(int) const { return 0; }
void GameObject::Step_Aside(::Coord, bool) {}
Building* GameObject::Builder_For() const { return Type_Of().Builder_For(false, false, Owner()); }
void GameObject::Repair(int) {}
void GameObject::Sell_Off(int) {}

RadioMessage GameObject::Hear_Radio(RadioObject*, RadioMessage message, int32_t&)
{
    if (message == RADIO_REDRAW) {
        Mark_Area(MARK_CHANGE);
        return RADIO_ROGER;
    }
    return RADIO_STATIC;
}

bool GameObject::Put_On_Map(::Coord coord, Facing)
{
    if (!GameActive || !In_Limbo() || Is_Down()) return false;
    // A scenario places its objects where the map says, blocked or not.
    if (ScenarioInit <= 0 && Cell_Entry_Check(Coord_Cell(coord), 255) != MOVE_OK) return false;

    // Limbo has to be cleared first because Mark_Area refuses objects in limbo, and the redraw bit
    // because a set one would make Queue_Redraw return early. If marking fails, both saved values
    // go back and the object is in limbo as before.
    const uint32_t old_bits = Bits;
    const ::Coord old_coord = Coord;
    Bits &= ~(IN_LIMBO | IS_TO_REDRAW);
    Coord = Type_Of().Adjust_Coord(coord);
    if (!Mark_Area(MARK_DOWN)) {
        Bits = old_bits;
        Coord = old_coord;
        return false;
    }
    if (!Is_Active()) return true;
    const int layer = Layer_Of();
    if (layer != LAYER_NONE) MapScreen.Add_Object(this, layer);
    if (Type_Of().Needs_Logic()) Logic.Add_Object(this);
    return true;
}

bool GameObject::Lift_Off_Map()
{
    if (!GameActive || In_Limbo()) return false;
    // Everything that needs the object on the map comes before the limbo bit is set: once in
    // limbo, Mark_Area would refuse, leaving the down bit and the cell's threat behind.
    Unselect();
    Forget_Everywhere(true);
    Mark_Area(MARK_UP);
    const int layer = Layer_Of();
    if (layer != LAYER_NONE) MapScreen.Remove(this, layer);
    if (Type_Of().Needs_Logic()) Logic.Remove_Object(this);
    Turn_Invisible();
    Bits |= IN_LIMBO;
    Bits &= ~IS_TO_REDRAW;
    return true;
}

bool GameObject::Mark_Area(MarkType mark)
{
    if (In_Limbo() || !Is_Active()) return false;
    const int cell = Coord_Cell(Coord);
    switch (mark) {
    case MARK_CHANGE:
        // A change is only noted for an object that is down and has no redraw waiting; false here
        // means nothing new was queued.
        if (Redraw_Requested() || !Is_Down()) return false;
        Queue_Redraw();
        return true;

    case MARK_OVERLAP_UP:
    case MARK_OVERLAP_DOWN:
        if (!Is_Down()) return false;
        // The map walks the overlap list around the cell.
        if (mark == MARK_OVERLAP_UP) {
            MapScreen.Remove_Overlap(cell, this);
        } else {
            MapScreen.Add_Overlap(cell, this);
        }
        Queue_Redraw();
        return true;

    case MARK_DOWN:
        if (Is_Down()) return false;
        // The owner's threat in this cell grows by the object's weight, and MARK_UP takes it off
        // again. The down-bit test above keeps a repeated mark from counting it twice.
        if (Has_Techno_Layer() && GameType == 0 && In_Grid(cell)) {
            MapScreen[cell].Update_Threat(Owner(), static_cast<TechnoObject*>(this)->Threat_Weight());
        }
        Bits |= IS_DOWN;
        Queue_Redraw();
        return true;

    case MARK_UP:
        if (!Is_Down()) return false;
        if (Has_Techno_Layer() && GameType == 0 && In_Grid(cell)) {
            MapScreen[cell].Update_Threat(Owner(), -static_cast<TechnoObject*>(this)->Threat_Weight());
        }
        Bits &= ~IS_DOWN;
        return true;
    }
    return false;
}

void GameObject::Queue_Redraw()
{
    // The bit stays set until Paint clears it, so several changes between two paints tell the map
    // only once.
    if (Redraw_Requested()) return;
    Bits |= IS_TO_REDRAW;
    MapScreen.Mark_Dirty(false);
}

bool GameObject::Select()
{
    // Debug mode lets any type be selected, but never an object twice: a
    // second entry in the list would outlive the object.
    if (Is_Selected()) return false;
    if (!DebugFlag && !Type_Of().Is_Selectable()) return false;
    const bool techno = Has_Techno_Layer();
    if (techno) {
        const TechnoObject* self = static_cast<const TechnoObject*>(this);
        if (self->Player_May_Move() && (self->Flags & TechnoObject::IS_DELIVERY)) return false;
    }
    // While the map holds a pending object, nothing new can be selected.
    if (MapScreen.PendingObject) return false;

    if (SelectedObjects.Used_Count() > 0) {
        // Several objects stay selected together only if they all belong to the player's house.
        // With a foreign object selected first, any further selection clears the list, even for
        // another object of that same house.
        const HouseTypeId first = SelectedObjects[0]->Owner();
        if (first != Owner() || first != Player_House_Id()) Deselect_Everything();
    }

    // Leaders go in front of the rest.
    const bool leader =
        techno && (static_cast<const TechnoObject*>(this)->Techno_Type_Class().Flags & TechnoType::SELECTS_AS_LEADER);
    // If the list refuses the entry, the selected bit stays clear, so bit and list still agree.
    if (!(leader ? SelectedObjects.Prepend(this) : SelectedObjects.Append(this))) return false;

    // The selection brackets reach further than the object.
    const bool ground = Layer_Of() == 0;
    // The overlap is lifted under the old selected state and laid again under the new one, so each
    // call sees the state that belongs to it.
    if (ground) Mark_Area(MARK_OVERLAP_UP);
    Bits |= IS_SELECTED;
    if (ground) Mark_Area(MARK_OVERLAP_DOWN);
    return true;
}

void GameObject::Unselect()
{
    if (!Is_Selected()) return;
    SelectedObjects.Remove(this);
    const bool ground = Layer_Of() == 0;
    if (ground) Mark_Area(MARK_OVERLAP_UP);
    Bits &= ~IS_SELECTED;
    if (ground) Mark_Area(MARK_OVERLAP_DOWN);
}

DamageResult GameObject::Absorb_Damage(int32_t& damage, int distance, uint8_t warhead, TechnoObject* source)
{
    const ObjectType& type = Type_Of();
    // An object already at zero strength takes no further damage, so its death is logged only
    // once.
    if (Strength == 0 || damage == 0 || type.Is_Immune()) return RESULT_NONE;
    damage = Scale_Damage(damage, warhead, type.Armor, distance);
    if (damage == 0) return RESULT_NONE;

    DamageResult result = RESULT_LIGHT;
    // The half result marks the crossing, not the state. With a maximum of 100, a hit of 20 on 60
    // leaves 40 and gives RESULT_HALF; the same hit on 40 leaves 20 and stays RESULT_LIGHT.
    const int half = type.MaxStrength / 2;
    if (damage >= Strength) {
        // Damage is passed by reference, so the caller reads back the strength really lost, and
        // the subtraction below cannot go under zero.
        damage = Strength;
    } else if (Strength >= half && Strength - damage < half) {
        result = RESULT_HALF;
    }

    Strength = int16_t(Strength - damage);
    if (Strength == 0) {
        Log_Kill(source);
        Forget_Everywhere(true);
        result = RESULT_DESTROYED;
    } else if (Strength == 1) {
        // One remaining point outranks the half result chosen above.
        result = RESULT_MAJOR;
    }

    // The attacked event needs a known source and a surviving object.
    if (source && Trigger && result != RESULT_DESTROYED) Trigger::Spring_Object(Trigger, EVENT_ATTACKED, this);
    if (Is_Selected()) Mark_Area(MARK_CHANGE);
    return result;
}

int32_t GameObject::Strength_Fraction() const
{
    const uint32_t maximum = Type_Of().MaxStrength;
    if (maximum == 0) return Strength;
    // The scale is 256 for full strength: 75 of 300 gives 64. A type with no maximum returns the
    // raw strength, which avoids a division by zero.
    return int32_t(uint32_t(uint16_t(Strength)) * 256 / maximum);
}

bool GameObject::Paint(bool forced)
{
    if (!DebugFlag && !DebugRedrawAll) {
        if (!forced && !Redraw_Requested()) return false;
        if (!Is_Down() || In_Limbo()) return false;
    }
    // The request is cleared before drawing, so one raised during Draw_At is kept for the next
    // paint. It is cleared for an object outside the view too.
    Bits &= ~IS_TO_REDRAW;
    int x = 0;
    int y = 0;
    if (MapScreen.Coord_To_Screen(Draw_Coord(), x, y)) {
        Draw_At(x, y, 2);
        return true;
    }
    return false;
}

bool GameObject::Move(uint8_t direction)
{
    if (direction >= 8) return false;
    // The object is lifted before the entry check and set down again afterwards, on the old spot
    // if the way is blocked. The result therefore tells whether it was set down, not whether it
    // moved.
    Mark_Area(MARK_UP);
    const ::Coord moved = Coord_Snap(Coord_Add(Coord, AdjacentCoord[direction]));
    // The base entry check lets anything past the edge, which is no cell.
    if (!Coord_Off_Map(moved) && Cell_Entry_Check(Coord_Cell(moved), 255) == MOVE_OK) Coord = moved;
    return Mark_Area(MARK_DOWN);
}

void GameObject::Forget_Everywhere(bool all)
{
    // With all false, an object of the player's own house stays selected while the other holders
    // are still told to forget it.
    if (all || Owner() != Player_House_Id()) Unselect();
    Unreference_Everywhere(Target_Number(), all);
}

void GameObject::Swizzle_Pointers()
{
    // The pointer fields now hold target numbers and must not be followed until Unswizzle_Pointers
    // turns them back. Null stays null both ways.
    if (Next) Next = reinterpret_cast<GameObject*>(uintptr_t(Next->Target_Number()));
    if (Trigger) Trigger = reinterpret_cast<::Trigger*>(uintptr_t(Trigger->As_Target()));
}

void GameObject::Unswizzle_Pointers()
{
    if (Next) Next = Target_To_Object(Target(reinterpret_cast<uintptr_t>(Next)));
    if (Trigger) Trigger = Target_To_Trigger(Target(reinterpret_cast<uintptr_t>(Trigger)));
}

void GameObject::Load_Once()
{
    SelectShapes = MixArchive::Fetch_Member("SELECT.SHP");
    PipShapes = MixArchive::Fetch_Member(ScreenWidth == 320 ? "PIPS_F.SHP" : "HPIPS_F.SHP");
}

namespace {

template <class T>
void Forget_In(ObjectHeap<T>& heap, Target target, bool all)
{
    for (int32_t i = 0; i < heap.Count(); ++i) heap[i]->Forget(target, all);
}

}  // namespace

void Unreference_Everywhere(Target target, bool all)
{
    if (target == TARGET_NONE) return;
    // Houses keep nothing that names an object; teams and the objects do.
    for (int32_t i = 0; i < Teams.Count(); ++i) Teams[i]->Forget(target);
    Forget_In(Units, target, all);
    Forget_In(Infantry, target, all);
    Forget_In(Aircraft, target, all);
    Forget_In(Buildings, target, all);
    Forget_In(Bullets, target, all);
    Forget_In(Anims, target, all);
}

// Only the list is emptied; the objects keep their selected bits, unlike in Deselect_Everything.
void Clear_Selection() { SelectedObjects.Clear(); }

void Deselect_Everything()
{
    while (SelectedObjects.Used_Count() > 0) {
        // Unselect takes the object out of the list, so the front entry is a different one on each
        // pass and no index is needed.
        GameObject* first = SelectedObjects[0];
        const int32_t before = SelectedObjects.Used_Count();
        first->Unselect();
        // An entry whose selected bit was lost would never leave.
        if (SelectedObjects.Used_Count() == before) SelectedObjects.Remove_At(0);
    }
}
