/*
 * Runs the shared behaviour of moving objects, from receiving an order to covering the ground.
 * Clicks, radio messages and mission steps set Destination or FireTarget; Plan_Path turns the
 * destination into at most nine moves in Path, and Begin_Drive takes on one step at a time in
 * StepCoord. The mission steps read those fields, order what comes next and return a delay. Damage
 * and arrival in a cell can change the targets in between. Many overrides also call the
 * TechnoObject version, and whether that call comes first or last matters.
 */
#include "code/network/queue.h"
#include "code/shell/effects.h"
#include "code/shell/pending.h"
#include "code/world/bullet.h"
#include "code/world/foot.h"

#include <cstdint>
#include <cstring>

#include "code/interface/mouse.h"
#include "code/shell/globals.h"
#include "code/world/building.h"
#include "code/world/house.h"
#include "code/world/scenario.h"
#include "code/world/target.h"
#include "code/world/team.h"
#include "code/world/trigger.h"
#include "code/world/typenumber.h"
#include "code/world/unit.h"
#include "code/world/unittype.h"
#include "code/shell/options.h"
#include "library/misc.h"
#include "library/random.h"

bool KeepHomeTargets = false;

namespace {

constexpr uint32_t BULLET_HITS_AIRCRAFT = 0x800;
constexpr int INFANTRY_ENGINEER = 5;
constexpr int BUILDING_FIX = 17;

// The mission delays' random part comes from the run-time generator, which
// every machine of a game seeds alike.
int Random_Delay() { return 15 + Random_In_Range(0, 4); }

// A null weapon counts as unable, so a missing primary or secondary can be passed straight in.
bool Weapon_Hits_Aircraft(const WeaponType* weapon)
{
    return weapon && (Bullet_Type_Flags(weapon->Bullet) & BULLET_HITS_AIRCRAFT);
}

bool Is_Armed_Techno(Target target)
{
    const TechnoObject* techno = Target_To_Techno(target);
    return techno && techno->Has_Weapon();
}

int Type_Number_Of(const FootObject& object) { return Class_Type_Number(&object); }

}  // namespace

// The house's unit count goes up here and comes down in the destructor, so the two must stay
// matched. An object without a house is not counted.
FootObject::FootObject(HouseTypeId house)
    : TechnoObject(house),
      FootFlags(0),
      Speed(0),
      HomeTarget(TARGET_NONE),
      Destination(TARGET_NONE),
      SuspendedDestination(TARGET_NONE),
      Team(nullptr),
      NextMember(nullptr),
      PathTries(PATH_TRIES),
      StepCoord(0)
{
    for (uint8_t& move : Path) move = MOVE_END;
    PathDelay.Set(0);
    HelpTimer.Set(0);
    if (House) ++House->UnitCount;
}

FootObject::~FootObject()
{
    if (GameActive && House) --House->UnitCount;
}

// Slot i takes slot i + count: with a count of 2, slots 0 to 6 take 2 to 8, and 7 and 8 become
// MOVE_END. Going upwards makes the copy safe in place, since each source lies ahead of the slot
// being written.
void FootObject::Shift_Path(int count)
{
    if (count <= 0) return;
    for (int i = 0; i < FOOT_PATH_MAX; ++i) Path[i] = i + count < FOOT_PATH_MAX ? Path[i + count] : MOVE_END;
}

// Knows only the grid and ignores the facing. Plan_Path reads 5 as blocked and answers up to 1 as
// free, so an override has to keep to that scale.
uint8_t FootObject::Cell_Entry_Check(CellIndex cell, Facing) const
{
    return Cell_On_Grid(cell) ? MOVE_OK : 5;
}

// ---------------------------------------------------------------- driving

bool FootObject::Begin_Drive(::Coord coord)
{
    // The old step is dropped first, which also sets the speed to 0. A zero coordinate therefore
    // works as a plain stop and returns false.
    End_Drive();
    if (coord == 0) return false;
    StepCoord = coord;
    FootFlags |= FOOT_MOVING;
    const CellIndex cell = Coord_Cell(coord);
    // A step that leads off the map or grid, or is made with no map cells, is accepted without
    // looking for a crate, because there is no cell to index.
    if (Coord_Off_Map(coord) || !Cell_On_Grid(cell) || MapScreen.Count() == 0) return true;
    // The step is already recorded when the crate is collected, so a false answer has to take back
    // both StepCoord and the moving flag.
    if (!MapScreen[cell].Collect_Crate(this)) {
        StepCoord = 0;
        FootFlags &= ~FOOT_MOVING;
        return false;
    }
    return true;
}

bool FootObject::End_Drive()
{
    // A zero StepCoord means no step is under way; false tells the caller that nothing was
    // stopped.
    if (!StepCoord) return false;
    StepCoord = 0;
    Set_Drive_Speed(0);
    FootFlags &= ~FOOT_MOVING;
    return true;
}

// Fills Path towards Destination and returns true if there is at least one move. A longer route is
// cut after nine moves, so the remainder needs another plan.
bool FootObject::Plan_Path()
{
    Clear_Path();
    if (Destination == TARGET_NONE) return false;

    CellIndex target = Target_To_Cell(Destination);
    // Only a goal that answers 5 and lies more than 768 away is exchanged for a neighbour; a
    // nearer blocked goal is kept as it is.
    if (Cell_Entry_Check(target, DIR_ANY) == 5 && Distance(Destination) > 768) {
        // A blocked goal far off: its free neighbour on this side.
        const ::Coord from = Cell_Coord(target);
        const ::Coord self = Coord;
        // Rounds the facing from the goal back to this object to one of eight directions: 240
        // gives 256 / 32 = 8, which the mask wraps to 0.
        const int d =
            ((Facing8_Between_Points(Coord_X(from), Coord_Y(from), Coord_X(self), Coord_Y(self)) + 16) / 32) & 7;
        // Fans out from the near side to the far one. With d at 6 the directions tried are 6, 7,
        // 5, 0, 4, 1, 3, 2; if none is free, the blocked goal stays the target.
        static const int Order[8] = {0, 1, -1, 2, -2, 3, -3, 4};
        for (int offset : Order) {
            const CellIndex next = Step_Cell(target, (d + offset) & 7);
            if (next != CELL_NONE && Cell_Entry_Check(next, DIR_ANY) <= 1) {
                target = next;
                break;
            }
        }
    }

    // The object gives up its own cell while routes are plotted. Nothing may return before the
    // matching MARK_DOWN, or the object would stay unmarked.
    Mark_Area(MARK_UP);
    Clear_Path();
    {
        // The enclosing braces end the memo's life before MARK_DOWN changes the cells again.
        const EntryCheckMemo memo(*this);
        // The highest level to plot with: 4 for human owners, 3 for others and for a move order
        // with less than 640 to go.
        int threshold = 4;
        if (!Is_Human_Owned()) threshold = 3;
        if (Current_Mission() == MISSION_MOVE && Distance(Destination) < 640) threshold = 3;

        // Static buffers are shared by every object, so the moves must be copied into Path before
        // the next plan. Two are needed so that a losing trial does not overwrite the best route.
        static uint8_t best_moves[PATH_BUFFER_SIZE];
        static uint8_t trial_moves[PATH_BUFFER_SIZE];
        PathRecord best{};
        bool found = false;
        // The highest level goes first. If it finds nothing, or a route of no cost, the lower
        // levels are not tried at all.
        const PathRecord* first = Plot_Path(*this, target, best_moves, PATH_BUFFER_SIZE, threshold);
        if (first && first->Cost != 0) {
            best = *first;
            found = true;
            auto better = [&](int level) {
                const PathRecord* trial = Plot_Path(*this, target, trial_moves, PATH_BUFFER_SIZE, level);
                if (!trial || trial->Cost == 0) return false;
                // A lower level may cost up to half as much again: a best of 10 gives a limit of
                // 15, so 14 wins and 15 loses. The floor of 3 matters for tiny costs, as a best of
                // 1 would otherwise give a limit of 1.
                const int32_t limit = best.Cost + best.Cost / 2 > 3 ? best.Cost + best.Cost / 2 : 3;
                if (trial->Cost >= limit) return false;
                std::memcpy(best_moves, trial_moves, PATH_BUFFER_SIZE);
                best = *trial;
                // The copied record must point at best_moves, since the next trial writes over
                // trial_moves.
                best.Moves = best_moves;
                return true;
            };
            // Success at level 1 ends the search. Otherwise each level from 2 to just below the
            // threshold is tried, and an accepted one replaces the best and moves the limit with
            // it.
            if (!better(1)) {
                for (int level = 2; level < threshold; ++level) better(level);
            }
        }
        if (found) {
            // The hook sees the whole route, before it is cut to nine moves.
            Fixup_Path(best);
            const int count = best.Length < FOOT_PATH_MAX ? best.Length : FOOT_PATH_MAX;
            for (int i = 0; i < count; ++i) Path[i] = best.Moves[i];
            for (int i = count; i < FOOT_PATH_MAX; ++i) Path[i] = MOVE_END;
        }
    }
    Mark_Area(MARK_DOWN);
    // Set after a failed search too, so failure starts the same delay as success.
    PathDelay.Set(PATH_DELAY);
    if (Path[0] != MOVE_END) return true;
    End_Drive();
    return false;
}

// Looks for an enterable cell around the target from which it can be reached, preferring this
// object's side. An existing destination is left alone, so a move under way is not redirected.
void FootObject::Close_In_On_Target()
{
    if (FireTarget == TARGET_NONE || Destination != TARGET_NONE) return;
    if (Within_Reach(FireTarget, 0) && (Flags & IS_LOCATED)) return;

    int32_t range = Reach(0) > Reach(1) ? Reach(0) : Reach(1);
    if (const Building* building = Target_To_Building(FireTarget)) {
        const BuildingType& type = static_cast<const BuildingType&>(building->Type_Of());
        // Distances are taken from the target's coordinate, so a building adds to the range by its
        // size: 2 by 3 cells add 64 * 5 = 320.
        range += 64 * (type.Width() + type.Height());
    }
    // The first ring lies 183 inside the range and each further one 256 closer in. A range of 1000
    // tries 817, 561 and 305, then stops because 49 is not above 128.
    int32_t r = range - 183 > 0 ? range - 183 : 0;
    const ::Coord target = Target_To_Coord(FireTarget);
    const ::Coord self = Body_Centre();
    const Facing f = Facing_Between_Points(Coord_X(target), Coord_Y(target), Coord_X(self), Coord_Y(self));
    // Facings run to 256 for a full turn, so these offsets reach a quarter turn to either side of
    // the line from the target to this object, nearest first.
    static const int Offsets[13] = {0, 8, -8, 16, -16, 24, -24, 32, -32, 48, -48, 64, -64};
    while (r > 128) {
        for (int offset : Offsets) {
            const ::Coord point = Offset_Coord(target, Facing(f + offset), r);
            if (Coord_Off_Map(point)) continue;
            const CellIndex cell = Coord_Cell(point);
            if (!MapScreen.In_Map(cell)) continue;
            if (::Distance(point, target) >= r) continue;
            if (Cell_Entry_Check(cell, DIR_ANY) > 1) continue;
            Order_Destination(As_Target(cell));
            return;
        }
        r -= 256;
    }
    // No ring offered a cell, so the object heads for the target itself.
    Order_Destination(FireTarget);
}

// Rates this object as a helper against the attacker. One already fighting it returns its weight
// negated, and one that is busy, in a team or without weight returns 0. Others score weight * 256
// divided by the travel time into reach: weight 10, 600 out of reach at speed 20, gives 2560 / 30
// = 85. The result never falls below 1 for a usable helper, and the speed is raised to 1 to avoid
// dividing by zero.
int32_t FootObject::Rescue_Rating(Target attacker) const
{
    if (attacker == TARGET_NONE) return 0;
    if (FireTarget == attacker) return -Threat_Weight();
    if (Is_Armed_Techno(FireTarget) || Team || Current_Mission() == MISSION_HARVEST || Threat_Weight() == 0) return 0;
    int32_t rating = Threat_Weight() * 256;
    const int32_t d = Distance(attacker) - Reach(0);
    if (d > 0) {
        const int32_t speed = Techno_Type_Class().MaxSpeed > 0 ? Techno_Type_Class().MaxSpeed : 1;
        const int32_t t = d / speed > 1 ? d / speed : 1;
        rating = rating / t > 1 ? rating / t : 1;
    }
    return rating;
}

// ---------------------------------------------------------------- placement and bookkeeping

bool FootObject::Sellable() const
{
    const ClassKind kind = Kind_Of();
    // A vehicle or aircraft in radio contact with a BUILDING_FIX structure can be sold within 128
    // of its centre, whatever the base class would say.
    if ((kind == ClassKind::Vehicle || kind == ClassKind::Aircraft) && Radio &&
        Radio->Kind_Of() == ClassKind::Structure &&
        Class_Type_Number(static_cast<const TechnoObject*>(Radio)) == BUILDING_FIX &&
        ::Distance(Aim_Coord(), Radio->Body_Centre()) < 128) {
        return true;
    }
    return TechnoObject::Sellable();
}

// Ends in deleting the object, so a caller must not touch it after a nonzero control. The refund
// comes first because it is worked out from the live object.
void FootObject::Sell_Off(int control)
{
    if (!control) return;
    if (Is_Owned_By_Player()) Play_Effect_At(102, 0);
    if (House) House->Give_Back_Money(Refund_Value());
    Freeze_Motion();
    Lift_Off_Map();
    delete this;
}

::Coord FootObject::Depth_Key() const
{
    const bool raised = (FootFlags & FOOT_LANDED) || (Is_Tethered() && Radio && Radio->Kind_Of() == ClassKind::Vehicle);
    return XY_Coord(Coord_X(Coord), Coord_Y(Coord) + (raised ? 256 : 48));
}

bool FootObject::Lift_Off_Map()
{
    // Tested before the base call takes the object off the map; one already in limbo keeps its
    // team.
    if (Team && !In_Limbo()) Team->Drop_Member(this);
    return TechnoObject::Lift_Off_Map();
}

bool FootObject::Put_On_Map(::Coord coord, Facing facing)
{
    if (!TechnoObject::Put_On_Map(coord, facing)) return false;
    On_Reveal(House);
    // Moves are relative to where they were planned, so an old plan would lead astray from the new
    // place.
    Clear_Path();
    return true;
}

void FootObject::Forget_Everywhere(bool all)
{
    if (Team) Team->Drop_Member(this);
    Team = nullptr;
    TechnoObject::Forget_Everywhere(all);
}

void FootObject::Forget(Target target, bool all)
{
    TechnoObject::Forget(target, all);
    // Without this return, empty fields would match TARGET_NONE and a mission would be resumed for
    // no reason.
    if (target == TARGET_NONE) return;
    if (HomeTarget == target && !KeepHomeTargets) HomeTarget = TARGET_NONE;
    // Comes before the Destination test because Resume_Mission hands SuspendedDestination back. If
    // both name the lost target, the other order would restore it.
    if (SuspendedDestination == target) {
        SuspendedDestination = TARGET_NONE;
        SuspendedMission = MISSION_NONE;
    }
    if (Destination == target) {
        Destination = TARGET_NONE;
        Clear_Path();
        Resume_Mission();
    }
    if (FireTarget == target && Is_Human_Owned()) Clear_Path();
}

bool FootObject::Mark_Area(MarkType mark)
{
    // A mark the base refuses leaves the cell's occupancy alone. The cell is worked out from
    // Coord, so an object must be marked up before its coordinate changes.
    if (!TechnoObject::Mark_Area(mark)) return false;
    const CellIndex cell = Coord_Cell(Coord);
    if (mark == MARK_UP) {
        MapScreen.Vacate(cell, this);
    } else if (mark == MARK_DOWN) {
        MapScreen.Occupy(cell, this);
    }
    return true;
}

// ---------------------------------------------------------------- orders and radio

void FootObject::Order_With_Click(ActionType action, GameObject* object)
{
    if (!object) return;
    const Target target = object->Target_Number();
    // Switching on the int lets the bare values 9 and 15 stand beside the named actions.
    switch (int(action)) {
    case ACTION_MOVE:
    case ACTION_NOMOVE:
        if (Player_May_Move()) Player_Order_Mission(MISSION_MOVE, TARGET_NONE, target);
        break;
    case ACTION_ENTER:
        if (Player_May_Move() && object->Has_Techno_Layer() && !In_Radio_Contact()) {
            Player_Order_Mission(MISSION_ENTER, TARGET_NONE, target);
        }
        break;
    case ACTION_SELF:
        Player_Order_Mission(MISSION_UNLOAD, TARGET_NONE, TARGET_NONE);
        break;
    case ACTION_ATTACK:
        if (Player_May_Fire()) Player_Order_Mission(MISSION_ATTACK, target, TARGET_NONE);
        break;
    case 9:
        if (Player_May_Move()) Player_Order_Mission(MISSION_CAPTURE, TARGET_NONE, target);
        break;
    case 15:
        if (Player_May_Move()) Player_Order_Mission(MISSION_SABOTAGE, TARGET_NONE, target);
        break;
    case ACTION_GUARD_AREA:
        if (Player_May_Fire() && Player_May_Move()) Player_Order_Mission(MISSION_GUARD_AREA, target, TARGET_NONE);
        break;
    default:
        break;
    }
}

void FootObject::Order_With_Click(ActionType action, CellIndex cell)
{
    const Target target = As_Target(cell);
    switch (int(action)) {
    case ACTION_MOVE:
        if (Options.Is_Voice_Responses()) Post_Move_Marker(cell);
        [[fallthrough]];
    case ACTION_NOMOVE:
        // Aircraft are not sent to cells lacking CELL_MAPPED. The grid and count tests must
        // precede the flag test, which indexes the map.
        if (Kind_Of() == ClassKind::Aircraft &&
            (!Cell_On_Grid(cell) || MapScreen.Count() == 0 || !(MapScreen[cell].Flags & CELL_MAPPED))) {
            break;
        }
        Player_Order_Mission(MISSION_MOVE, TARGET_NONE, target);
        break;
    case ACTION_ATTACK:
        Player_Order_Mission(MISSION_ATTACK, target, TARGET_NONE);
        break;
    case ACTION_HARVEST:
        Player_Order_Mission(MISSION_HARVEST, TARGET_NONE, target);
        break;
    default:
        break;
    }
}

RadioMessage FootObject::Hear_Radio(RadioObject* from, RadioMessage message, int32_t& param)
{
    switch (message) {
    case RADIO_DOCKING: {
        // The base class handles the message first for its effects; its answer is then replaced if
        // this object is entering or about to.
        const RadioMessage answer = TechnoObject::Hear_Radio(from, message, param);
        if (Mission == MISSION_ENTER || MissionQueue == MISSION_ENTER) return RADIO_ROGER;
        return answer;
    }
    case RADIO_MOVE_HERE:
        if (Target(param) == Destination) return RADIO_ROGER;
        if (Target(param) == As_Target(Coord_Cell(Coord))) return RADIO_ON_DEPOT;
        // Only an idle guard with nothing queued is switched to moving. During another mission
        // just the destination changes, so an entering object goes on entering.
        if (Mission == MISSION_GUARD && MissionQueue == MISSION_NONE) Order_Mission(MISSION_MOVE);
        Order_Destination(Target(param));
        return RADIO_ROGER;
    case RADIO_NEED_TO_MOVE:
        // The destination travels back through param; ROGER means there is none left to drive to.
        param = Destination;
        return Destination != TARGET_NONE ? RADIO_NEGATIVE : RADIO_ROGER;
    case RADIO_RUN_AWAY:
        // Only a destination that is the contact itself is dropped; the base class then deals with
        // the message.
        if (Radio && Radio->Target_Number() == Destination) Order_Destination(TARGET_NONE);
        break;
    case RADIO_REPAIR:
        if (Destination != TARGET_NONE) return RADIO_NEGATIVE;
        break;
    default:
        break;
    }
    return TechnoObject::Hear_Radio(from, message, param);
}

DamageResult FootObject::Absorb_Damage(int32_t& damage, int distance, uint8_t warhead, TechnoObject* source)
{
    const DamageResult result = TechnoObject::Absorb_Damage(damage, distance, warhead, source);
    if (result != RESULT_NONE && Team) {
        // The team hears of every hit except one from a friendly source when GameType is 0. This
        // precedes the destroyed test, so a fatal hit is reported as well.
        if (GameType != 0 || !source || !Is_Friendly_To(source)) Team->Took_Damage(this, source);
    }
    if (result == RESULT_DESTROYED) return result;
    if (source && Mission == MISSION_STICKY) Go_Idle(false);

    const bool step_aside = (SpecialFlags & (1u << 23)) != 0;
    const WeaponType* primary = Techno_Type_Class().Primary();
    // Hitting back needs an unfriendly source and a primary weapon, and against an aircraft that
    // weapon must be able to hit aircraft.
    if (source && !Is_Friendly_To(source) && primary &&
        !(source->Kind_Of() == ClassKind::Aircraft && !Weapon_Hits_Aircraft(primary))) {
        if (FireTarget != TARGET_NONE) {
            // With a target already chosen, a human-owned object keeps it unless bit 11 is set.
            // Any other object keeps it only while it is in reach and armed with something other
            // than weapon 21.
            if (Is_Human_Owned() && !(SpecialFlags & (1u << 11))) return result;
            const TechnoObject* current = Target_To_Techno(FireTarget);
            if (current && current->Techno_Type_Class().PrimaryWeapon != WEAPON_NONE &&
                current->Techno_Type_Class().PrimaryWeapon != 21 && Within_Reach(FireTarget, 0)) {
                return result;
            }
        }
        switch (Mission) {
        case MISSION_AMBUSH:
        case MISSION_GUARD:
        case MISSION_RESCUE:
        case MISSION_GUARD_AREA:
        case MISSION_ATTACK:
        case MISSION_TIMED_HUNT:
            if (!Is_Human_Owned()) {
                if (Mission == MISSION_TIMED_HUNT) {
                    Change_Mission(MISSION_HUNT);
                } else {
                    Order_Mission(MISSION_HUNT);
                }
                Order_Target(source->Target_Number());
            } else if (Within_Reach(static_cast<const GameObject*>(source), 0)) {
                Order_Target(source->Target_Number());
            } else if (step_aside) {
                Step_Aside(0, true);
            }
            return result;
        default:
            break;
        }
    }
    // Reached when no retaliation was settled above: an object standing with nothing to do moves
    // aside if the option bit is set.
    if (!Is_Moving() && FireTarget == TARGET_NONE && Destination == TARGET_NONE && step_aside &&
        Kind_Of() != ClassKind::Aircraft) {
        Step_Aside(0, true);
    }
    return result;
}

Target FootObject::Pick_Best_Threat(uint16_t threat)
{
    if (Is_Human_Owned() && (Flags & IS_CLOAKABLE) && Mission == MISSION_GUARD) return TARGET_NONE;
    const TechnoType& type = Techno_Type_Class();
    // Air targets are considered only if at least one weapon can hit them, while the three ground
    // kinds are always added.
    if (Weapon_Hits_Aircraft(type.Primary()) || Weapon_Hits_Aircraft(type.Secondary())) threat |= THREAT_AIR;
    threat |= THREAT_INFANTRY | THREAT_VEHICLES | THREAT_BUILDINGS;
    return TechnoObject::Pick_Best_Threat(threat);
}

void FootObject::Cell_Arrival(bool at_centre)
{
    FootFlags &= ~FOOT_LANDED;
    const CellIndex here = Coord_Cell(Coord);
    // Passing next to an unfriendly techno whose type has TYPE_FLAG_1 disturbs the cloak; one such
    // neighbour is enough, so the search stops there.
    if (CloakState == CLOAK_CLOAKED && MapScreen.Count() > 0) {
        for (int dir = 0; dir < 8; ++dir) {
            const CellIndex cell = Step_Cell(here, dir);
            if (cell == CELL_NONE || !MapScreen.In_Map(cell)) continue;
            const GameObject* object = MapScreen[cell].Techno_Here(0, 0);
            if (!object || !object->Has_Techno_Layer() || Is_Friendly_To(object)) continue;
            if (static_cast<const TechnoObject*>(object)->Techno_Type_Class().Flags & TechnoType::TYPE_FLAG_1) {
                Flicker_Cloak();
                break;
            }
        }
    }
    if (!(Kind_Of() == ClassKind::Vehicle && Type_Number_Of(*this) == 15)) {
        bool in_range = Within_Reach(FireTarget, 0);
        const TechnoObject* target = Target_To_Techno(FireTarget);
        if (target && target->Kind_Of() != ClassKind::Structure) {
            // A moving target is judged by the point it is stepping to, not by where it stands.
            // The cast relies on every techno other than a structure being a FootObject.
            const FootObject* mobile = static_cast<const FootObject*>(target);
            in_range = Within_Reach(mobile->Steer_To(), 0);
        }
        const MissionType mission = Mission;
        if (FireTarget != TARGET_NONE && in_range &&
            (mission == MISSION_ATTACK || mission == MISSION_GUARD_AREA || mission == MISSION_HUNT ||
             mission == MISSION_RESCUE)) {
            // Close enough to fight, so the approach ends here instead of running on to the
            // planned destination.
            Order_Destination(TARGET_NONE);
            Clear_Path();
        }
    }
    // A cloaked object does not spring the cell's trigger.
    if (CloakState != CLOAK_CLOAKED && Cell_On_Grid(here) && here < MapScreen.Count()) {
        Trigger::Spring_Cell(MapScreen[here].Trigger_Here(), EVENT_PLAYER_ENTERED, here);
    }
    TechnoObject::Cell_Arrival(at_centre);
}

// ---------------------------------------------------------------- saved games

void FootObject::Swizzle_Pointers()
{
    // From here until Unswizzle_Pointers these fields hold target numbers, not addresses, and must
    // not be followed. A null pointer is stored as TARGET_NONE.
    Team = reinterpret_cast<::Team*>(uintptr_t(Team ? Team->As_Target() : TARGET_NONE));
    NextMember = reinterpret_cast<FootObject*>(uintptr_t(NextMember ? NextMember->Target_Number() : TARGET_NONE));
    TechnoObject::Swizzle_Pointers();
}

void FootObject::Unswizzle_Pointers()
{
    Team = Target_To_Team(Target(reinterpret_cast<uintptr_t>(Team)));
    // Only a moving object may follow in a team's list.
    const Target next = Target(reinterpret_cast<uintptr_t>(NextMember));
    const TargetKind kind = Target_Kind(next);
    NextMember = nullptr;
    if (kind == TargetKind::Vehicle || kind == TargetKind::Infantry || kind == TargetKind::Aircraft) {
        NextMember = static_cast<FootObject*>(Target_To_Techno(next));
    }
    TechnoObject::Unswizzle_Pointers();
}

// ---------------------------------------------------------------- missions

void FootObject::Order_Mission(MissionType mission)
{
    // A new mission discards the old plan, except for vehicle type 15, which keeps its moves.
    if (!(Kind_Of() == ClassKind::Vehicle && Type_Number_Of(*this) == 15)) Clear_Path();
    TechnoObject::Order_Mission(mission);
}

void FootObject::Push_Mission(MissionType mission, Target target, Target destination)
{
    // Saved before Order_Destination overwrites it below; Resume_Mission gives it back.
    SuspendedDestination = Destination;
    TechnoObject::Push_Mission(mission, target, destination);
    Order_Destination(destination);
}

bool FootObject::Resume_Mission()
{
    // With nothing to resume, the current destination stays untouched.
    if (!TechnoObject::Resume_Mission()) return false;
    Order_Destination(SuspendedDestination);
    return true;
}

void FootObject::Freeze_Motion()
{
    Order_Destination(TARGET_NONE);
    Clear_Path();
    End_Drive();
    TechnoObject::Freeze_Motion();
}

int FootObject::Move_Mission_Step()
{
    // A move counts as over only when no destination, no step and no queued mission remain.
    // Computer-owned objects then look for a target at once.
    if (Destination == TARGET_NONE && !Is_Moving() && MissionQueue == MISSION_NONE) {
        Go_Idle(false);
        if (!Is_Human_Owned() && FireTarget == TARGET_NONE) Acquire_Nearby_Target(THREAT_RANGE);
    }
    return 18;
}

int FootObject::Capture_Mission_Step()
{
    if (Destination == TARGET_NONE && !In_Radio_Contact()) Go_Idle(false);
    const CellIndex cell = Coord_Cell(Coord);
    // An object standing in a building's cell is moved aside so that it does not stay there.
    if (Cell_On_Grid(cell) && MapScreen.Count() > 0 && MapScreen[cell].Building_Here()) Step_Aside(0, true);
    return 13;
}

int FootObject::Attack_Mission_Step()
{
    if (FireTarget != TARGET_NONE) {
        Close_In_On_Target();
    } else {
        Go_Idle(false);
    }
    return 17;
}

int FootObject::Guard_Mission_Step()
{
    if (!Acquire_Nearby_Target(THREAT_RANGE)) Idle_Fidget();
    return Random_Delay();
}

int FootObject::Hunt_Mission_Step()
{
    if (!Acquire_Nearby_Target(THREAT_NORMAL)) {
        Idle_Fidget();
    } else if (Kind_Of() == ClassKind::Infantry && Type_Number_Of(*this) == INFANTRY_ENGINEER) {
        // An engineer walks to the target to capture it, where other hunters close in to fire.
        Order_Destination(FireTarget);
        Order_Mission(MISSION_CAPTURE);
    } else {
        Close_In_On_Target();
    }
    return 20;
}

int FootObject::Timed_Hunt_Mission_Step()
{
    if (!Is_Human_Owned() && House) {
        // Due by the scenario's countdown, or while the force is short of its limit.
        const bool due = (TimedHuntFlag && House->MoveTime.Expired()) || House->UnitCount < House->MaxUnit * 4 / 5;
        // A house with MaxUnit 20 is short below 16 units. The random chance is one in 1001 and is
        // drawn only when the hunt is not already due; since the generator runs alike on all
        // machines, the order of these tests must not differ between them.
        if (due || Random_In_Range(0, 1000) == 0) {
            Change_Mission(MISSION_HUNT);
            return Random_Delay();
        }
    }
    Area_Guard_Mission_Step();
    return Random_Delay();
}

int FootObject::Area_Guard_Mission_Step()
{
    // Harvesters do not guard an area; they go back to harvesting.
    if (Kind_Of() == ClassKind::Vehicle && static_cast<const DriveObject*>(this)->Class &&
        static_cast<const DriveObject*>(this)->Class->Has_Unit_Flag(UnitType::IS_HARVESTER)) {
        Change_Mission(MISSION_HARVEST);
        return Random_In_Range(2, 11);
    }
    // The first step without a home target makes the present cell the anchor that later steps
    // return to.
    if (HomeTarget == TARGET_NONE) HomeTarget = As_Target(Coord_Cell(Coord));
    if (Destination == TARGET_NONE) {
        const int32_t reach = Reach(0) > Reach(1) ? Reach(0) : Reach(1);
        const int32_t away = Distance(HomeTarget);
        // With a target the leash is the longer reach plus 256, so a reach of 1000 allows 1256;
        // without one it is 512. Beyond that the target is dropped and the object goes home.
        if (away > reach + 256 || (FireTarget == TARGET_NONE && away > 512)) {
            Order_Target(TARGET_NONE);
            Order_Destination(HomeTarget);
            return Random_Delay();
        }
    }
    if (FireTarget != TARGET_NONE) {
        Close_In_On_Target();
    } else if (Destination == TARGET_NONE) {
        // Look about as if standing at the anchor.
        const ::Coord here = Coord;
        // Only the coordinate is swapped, not the cell's occupancy, so it must be put back before
        // anything else uses the object.
        Coord = Target_To_Coord(HomeTarget);
        const bool found = Acquire_Nearby_Target(THREAT_AREA);
        Coord = here;
        // The short delay lets the next step close in on the new target almost at once.
        if (found) return 1;
    }
    return Random_Delay();
}

int FootObject::Enter_Mission_Step()
{
    if (In_Radio_Contact()) {
        // ROGER keeps the contact and the mission going; the next step asks again.
        if (Send_Radio(RADIO_TRYING_TO_LOAD) == RADIO_ROGER) return 7;
        // Still driving to the place the contact gave: the answer waits until it is there.
        if (Destination != TARGET_NONE) return 7;
        Send_Radio(RADIO_OVER_OUT);
    } else {
        // HomeTarget takes precedence over Destination as the host to call.
        const Target named = HomeTarget != TARGET_NONE ? HomeTarget : Destination;
        TechnoObject* host = Target_To_Techno(named);
        if (host && Send_Radio(RADIO_HELLO, host) == RADIO_ROGER) {
            // Once the host answers, the destination is dropped, leaving it to the contact to name
            // a place through RADIO_MOVE_HERE.
            Order_Destination(TARGET_NONE);
            return 7;
        }
        HomeTarget = TARGET_NONE;
    }
    Go_Idle(false);
    return 7;
}
