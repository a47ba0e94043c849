/*
 * Flies the aircraft: Frame_Update turns, moves and raises or lowers each one, while the mission
 * steps, small state machines over Status, decide where it goes. The two sides meet in FlightFlags
 * and Altitude. A step asks for a climb or a descent by flag, Frame_Update changes the altitude by
 * one a frame and swaps the map layer on the way, and the step reads the result. Fixed-wing types
 * mostly branch off early into simpler steps. Docking and loading are settled by radio messages,
 * and Go_Idle picks the follow-up once a mission has ended or broken off.
 */
#include "code/network/queue.h"
#include "code/shell/effects.h"
#include "code/shell/shapes.h"
#include "code/world/aircraft.h"
#include "code/world/anim.h"
#include "code/world/bullet.h"
#include "code/world/objectimage.h"

#include "code/interface/mouse.h"
#include "code/network/counter.h"
#include "code/shell/globals.h"
#include "code/shell/pending.h"
#include "code/world/building.h"
#include "code/world/house.h"
#include "code/world/infantry.h"
#include "code/world/infantrytype.h"
#include "code/world/target.h"
#include "code/world/team.h"
#include "code/world/typenumber.h"
#include "library/globals.h"
#include "library/misc.h"
#include "library/random.h"


namespace {

constexpr int ANIM_FBALL1 = 0;
constexpr int SPEECH_REINFORCEMENTS = 12;
constexpr int MOVE_NEVER = 5;

// The hover bob, in pixels, over sixteen frames.
constexpr int BobTable[16] = {0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, -1, -1, -1, 0};


Facing Facing_To(Coord from, Coord to)
{
    return Facing(Facing_Between_Points(Coord_X(from), Coord_Y(from), Coord_X(to), Coord_Y(to)));
}

int Type_Number(const TechnoObject* object) { return Class_Type_Number(object); }

bool Is_Building_Of_Type(const GameObject* object, int type)
{
    return object && object->Kind_Of() == ClassKind::Structure &&
           Type_Number(static_cast<const TechnoObject*>(object)) == type;
}

// The civilian mark belongs to the type and the technician mark to the single soldier, so a
// technician who looks like a civilian does not count. Null is no evacuee.
bool Is_Evacuee(const GameObject* passenger)
{
    if (!passenger || passenger->Kind_Of() != ClassKind::Infantry) return false;
    const InfantryType& type = static_cast<const InfantryType&>(passenger->Type_Of());
    if (!type.Has_Infantry_Flag(InfantryType::IS_CIVILIAN)) return false;
    return !(static_cast<const InfantryObject*>(passenger)->InfantryFlags & InfantryObject::INF_TECHNICIAN);
}

// A cell of the grid, or CELL_NONE off it.
CellIndex Neighbour(CellIndex cell, int dir)
{
    const int next = cell + AdjacentCell[dir];
    return Cell_On_Grid(next) ? CellIndex(next) : CELL_NONE;
}

}  // namespace

// ---------------------------------------------------------------- life

void* AircraftObject::operator new(size_t) noexcept { return Take_Object_Slot(Aircraft); }

void AircraftObject::operator delete(void* pointer) { Aircraft.Release_Object(pointer); }

AircraftObject::AircraftObject() : Class(nullptr), FlightFlags(0), BobCount(0), Altitude(0), AttackPasses(0)
{
    Flight = FlightState{};
    NoseFacing = FacingPair{};
    SightTimer.Set(0);
}

// A new aircraft starts in the air at FLIGHT_LEVEL, with three attack passes for the fixed-wing
// hunt. A type outside the table leaves Class null, and ammunition and strength then keep what the
// base gave them.
AircraftObject::AircraftObject(int type, HouseTypeId house)
    : FootObject(house),
      Class(AircraftType::Type_Record(type)),
      FlightFlags(0),
      BobCount(0),
      Altitude(FLIGHT_LEVEL),
      AttackPasses(3)
{
    Flight = FlightState{};
    NoseFacing = BodyFacing;
    SightTimer.Set(0);
    Destination = TARGET_NONE;
    if (Class) {
        Ammo = Class->MaxAmmo;
        Strength = int16_t(Class->MaxStrength);
        if (Class->Has_Flag(TechnoType::FIRES_TWICE)) {
            Flags &= ~uint32_t(IS_SECOND_SHOT);
        } else {
            Flags |= IS_SECOND_SHOT;
        }
    }
    // The cargo plane is left out of the count of aircraft built.
    if (GameType == 4 && House && type != AIRCRAFT_CARGO && House->Counters[::House::BUILT_AIRCRAFT]) {
        House->Counters[::House::BUILT_AIRCRAFT]->Increment(type);
    }
}

AircraftObject::~AircraftObject()
{
    // Outside a running game, or without a class, cargo, map and team are left untouched.
    // Otherwise the passengers still aboard are deleted with the aircraft.
    if (GameActive && Class) {
        while (GameObject* passenger = Cargo.Detach_Object()) delete passenger;
        Lift_Off_Map();
        if (Team) Team->Drop_Member(this);
    }
}

void AircraftObject::Init_Heap() { Aircraft.Release_All(); }

Target AircraftObject::Target_Number() const { return Build_Target(TargetKind::Aircraft, Aircraft.Index_Of(this)); }

// ---------------------------------------------------------------- small answers

int AircraftObject::Layer_Of() const
{
    // A hovering craft changes layer between altitude 15 and 16. A fixed-wing one stays in the top
    // layer even at altitude 0.
    return Class_Of().Is_Fixed_Wing() || Altitude > 15 ? LAYER_TOP : LAYER_GROUND;
}

::Coord AircraftObject::Depth_Key() const { return XY_Coord(Coord_X(Coord), Coord_Y(Coord) + 128); }

::Coord AircraftObject::Aim_Coord() const
{
    // Altitude is in pixels and the coordinate in leptons, 256 to every 24 pixels. An altitude of
    // 24 lifts the point by (6144 - 12) / 24 = 255, and at 0 the division gives 0.
    return XY_Coord(Coord_X(Coord), Coord_Y(Coord) - (256 * Altitude - 12) / 24);
}

::Coord AircraftObject::Muzzle_Coord(int) const { return Offset_Coord(Aim_Coord(), NoseFacing.Current, 64); }

const CellIndex* AircraftObject::Overlap_Cells() const
{
    // The raised image reaches two rows up.
    static const CellIndex flying[] = {-63,  -64,  -65,  -1,   0,    1,    63,          64,
                                       65,   -127, -128, -129, -191, -192, -193, CELL_LIST_END};
    return Altitude != 0 ? flying : Type_Of().Overlap_Cells();
}

int AircraftObject::Reload_Delay(bool full) const { return FootObject::Reload_Delay(full) / 2; }

// A control of -1 is passed through unchanged. With 256 leptons to a cell, 1 searches 40 cells
// around and any other value 20.
int32_t AircraftObject::Threat_Radius(int control) const
{
    if (control == -1) return -1;
    return control == 1 ? 10240 : 5120;
}

void AircraftObject::Set_Drive_Speed(int speed) { Flight.Set_Speed(speed, Class_Of().MaxSpeed); }

int AircraftObject::Cargo_Pips() const
{
    const AircraftType& type = Class_Of();
    // Carriers show one pip for each passenger, whatever their ammunition.
    if (type.Has_Flag(TechnoType::CARRIES_PASSENGERS)) return Cargo.How_Many();
    if (Ammo <= 0) return 0;
    // The ammunition left is taken in 256ths, and the 128 rounds the product. With 8 of 15 rounds
    // and 5 pips this is 136, then 680 + 128 = 808, which shows 3.
    const int32_t fraction = type.MaxAmmo == 0 ? Ammo : Ammo * 256 / type.MaxAmmo;
    int32_t product = type.Pip_Capacity() * fraction + 128;
    if (product > 0xFFFFFF) product = 0xFFFFFF;
    const int pips = int(product / 256);
    // With any ammunition left at least one pip shows: 1 of 15 rounds would round down to 0.
    return pips < 1 ? 1 : pips;
}

// A full turn is 256, so all types but the transport land turned by an eighth.
Facing AircraftObject::Landing_Facing() const { return Class_Of().TypeId == AIRCRAFT_TRANSPORT ? 0 : 32; }

bool AircraftObject::Mark_Area(MarkType mark)
{
    // On the ground it stands in its cell; in the air it covers nothing.
    if (!TechnoObject::Mark_Area(mark)) return false;
    const CellIndex cell = Coord_Cell(Coord);
    // MARK_CHANGE leaves the occupants alone and only causes the redraw below.
    if (Layer_Of() == LAYER_GROUND && Cell_On_Grid(cell)) {
        if (mark == MARK_UP) MapScreen.Vacate(cell, this);
        if (mark == MARK_DOWN) MapScreen.Occupy(cell, this);
    }
    if (Cell_On_Grid(cell)) {
        MapScreen.Redraw_Cells(cell, Footprint());
        MapScreen.Redraw_Cells(cell, Overlap_Cells());
    }
    return true;
}

// ---------------------------------------------------------------- placement and cells

uint8_t AircraftObject::Cell_Entry_Check(CellIndex cell, Facing) const
{
    if (!MapScreen.In_Map(cell)) return MOVE_NEVER;
    MapCell& here = MapScreen[cell];
    GameObject* first = here.First_Occupant();
    bool hidden_enemy = false;
    if (first && first->Has_Techno_Layer()) {
        const TechnoObject* techno = static_cast<const TechnoObject*>(first);
        // A cloaked occupant that is not a friend is passed over, so the cell answers as if free
        // and the refusal does not give the hidden unit away. An aircraft without a house has no
        // friends here.
        hidden_enemy = techno->CloakState == CLOAK_CLOAKED && !(House && House->Friendly_To_House(techno->House));
    }
    if (!hidden_enemy && !here.Is_Clear_To_Build()) return MOVE_NEVER;
    // In game type 0 the player's aircraft may not enter a cell that has not been mapped yet.
    if (GameType == 0 && Is_Owned_By_Player() && !(here.Flags & CELL_MAPPED)) return MOVE_NEVER;
    return MOVE_OK;
}

bool AircraftObject::Can_Land_At(Target target) const
{
    if (target == TARGET_NONE) return false;
    const CellIndex cell = Target_To_Cell(target);
    if (!MapScreen.In_Map(cell)) return false;
    MapCell& here = MapScreen[cell];
    // An occupant settles the question before the ground is looked at: only the aircraft itself or
    // its radio contact, such as the pad that expects it, may be there.
    if (const GameObject* object = here.Object_Here(0, 0)) return object == this || object == Radio;
    return here.Is_Clear_To_Build();
}

bool AircraftObject::Put_On_Map(::Coord coord, Facing facing)
{
    if (!FootObject::Put_On_Map(coord, facing)) return false;
    if (House) {
        // The house keeps one bit for each aircraft type it has on the map; they are set here,
        // when the aircraft appears.
        House::TypeMasks& masks = House->Masks[::House::KIND_AIRCRAFT];
        masks.Present |= ::House::Type_Bit(Class_Of().TypeId);
        masks.Active |= ::House::Type_Bit(Class_Of().TypeId);
    }
    NoseFacing.Current = NoseFacing.Desired = facing;
    AnimStage.Set(0, 1, 1);
    // Put down at FLIGHT_LEVEL it flies at full speed from the start. At any other altitude it
    // stands still until the take-off gives it speed.
    Set_Drive_Speed(Altitude == FLIGHT_LEVEL ? 255 : 0);
    return true;
}

// Puts the passenger down on the aircraft's own coordinate and sends it walking to a neighbouring
// cell. False means it was not placed and still belongs to the caller.
bool AircraftObject::Let_Out(GameObject* passenger)
{
    if (!passenger) return false;
    static const int Order[8] = {DIR_S, DIR_SW, DIR_SE, DIR_NW, DIR_NE, DIR_N, DIR_W, DIR_E};
    const CellIndex here = Coord_Cell(Coord);
    int dir = DIR_E;
    for (int tried : Order) {
        // Remembered outside the loop: if no neighbour is free, the last direction of the table,
        // DIR_E, is used all the same.
        dir = tried;
        const CellIndex cell = Neighbour(here, tried);
        if (cell != CELL_NONE && passenger->Cell_Entry_Check(cell, DIR_ANY) == MOVE_OK) break;
    }
    if (!passenger->Put_On_Map(Coord, Dir_Facing(uint8_t(dir)))) return false;
    if (passenger->Has_Techno_Layer()) {
        TechnoObject* techno = static_cast<TechnoObject*>(passenger);
        techno->Order_Mission(MISSION_MOVE);
        techno->Order_Destination(As_Target(CellIndex(here + AdjacentCell[dir])));
        // The unload message is sent only once the passenger has accepted the contact.
        if (Send_Radio(RADIO_HELLO, techno) == RADIO_ROGER) Send_Radio(RADIO_UNLOAD, techno);
    }
    return true;
}

// The answer comes through cell, not through the return value, which is false on every path. The
// passenger's own cell is accepted even though the passenger occupies it, so one who already
// stands beside the aircraft need not walk round.
bool AircraftObject::Loading_Facing(GameObject* passenger, CellIndex& cell) const
{
    static const int Order[7] = {DIR_S, DIR_SW, DIR_SE, DIR_W, DIR_E, DIR_NW, DIR_NE};
    const CellIndex here = Coord_Cell(Body_Centre());
    const CellIndex own = passenger ? Coord_Cell(passenger->Coord) : CELL_NONE;
    for (int dir : Order) {
        cell = CellIndex(here + AdjacentCell[dir]);
        if (!MapScreen.In_Map(cell)) continue;
        if (cell == own || MapScreen[cell].Is_Clear_To_Build()) return false;
    }
    return false;
}

// ---------------------------------------------------------------- orders

ActionType AircraftObject::Action_For(const GameObject* object) const
{
    ActionType action = FootObject::Action_For(object);
    // A click on the aircraft itself means unloading, as Order_With_Click shows, so it is offered
    // only with something aboard.
    if (action == ACTION_SELF && !Cargo.Is_Something_Attached()) action = ACTION_NONE;
    if (action == ACTION_ATTACK && Class_Of().PrimaryWeapon == WEAPON_NONE) action = ACTION_NONE;
    if (object && (Flags & IS_OWNED_BY_PLAYER) && object->Kind_Of() == ClassKind::Structure && House &&
        House->Friendly_To_Object(object)) {
        RadioObject* building = const_cast<RadioObject*>(static_cast<const RadioObject*>(object));
        // The building is asked by radio whether it would take the aircraft now, and only its
        // consent turns the cursor to entering, whatever action was found before. The casts are
        // needed because sending is not a const call.
        if (const_cast<AircraftObject*>(this)->Send_Radio(RADIO_CAN_LOAD, building) == RADIO_ROGER) {
            action = ACTION_ENTER;
        }
    }
    return action;
}

ActionType AircraftObject::Action_For(CellIndex cell) const
{
    ActionType action = FootObject::Action_For(cell);
    // Matches Cell_Entry_Check, which refuses an unmapped cell to the player in the same game
    // type.
    if (action == ACTION_MOVE && GameType == 0 &&
        (!Cell_On_Grid(cell) || !(MapScreen[cell].Flags & CELL_MAPPED))) {
        action = ACTION_NOMOVE;
    }
    if (action == ACTION_ATTACK && Class_Of().PrimaryWeapon == WEAPON_NONE) action = ACTION_NONE;
    return action;
}

void AircraftObject::Order_With_Click(ActionType action, GameObject* object)
{
    if (action == ACTION_ENTER && object) Player_Order_Mission(MISSION_ENTER, TARGET_NONE, object->Target_Number());
    if (action == ACTION_SELF) Player_Order_Mission(MISSION_UNLOAD, TARGET_NONE, TARGET_NONE);
    FootObject::Order_With_Click(action, object);
}

// Only the voice answers at once. The order itself is posted as an event and is not carried out
// here, so callers must not expect the mission to have changed on return.
void AircraftObject::Player_Order_Mission(MissionType mission, Target target, Target destination)
{
    if (Group_Voice_Flag) {
        if (mission == MISSION_ATTACK) {
            Voice_Attack();
        } else {
            Voice_Move();
        }
    }
    Post_Mission_Event(Target_Number(), mission, target, destination);
}

void AircraftObject::Speak(const int* sounds, int count)
{
    if (!Group_Voice_Flag) return;
    // Each aircraft's voice cuts off its own last one.
    Play_Effect_At(sounds[Voice_Random(0, count - 1)], 0, -(Aircraft.Index_Of(this) + 1));
}

// Sounds are drawn by place in the table, so a repeated entry comes up more often: 32 fills three
// of the six places.
void AircraftObject::Voice_Select()
{
    static const int Sounds[6] = {31, 30, 32, 32, 32, 21};
    Speak(Sounds, 6);
}

void AircraftObject::Voice_Move()
{
    static const int Sounds[6] = {22, 22, 22, 19, 20, 20};
    Speak(Sounds, 6);
}

void AircraftObject::Voice_Attack()
{
    static const int Sounds[5] = {20, 19, 32, 32, 32};
    Speak(Sounds, 5);
}

// Both arguments are ignored. A craft on the ground, or on its way down, is turned into a climbing
// one first. At altitude 0 Go_Idle still sees the ground layer and, if it is no delivery, gives it
// guard; once it is up, Guard_Mission_Step sends it on.
void AircraftObject::Step_Aside(::Coord, bool)
{
    if (Is_Landing() || Altitude == 0) FlightFlags = uint8_t((FlightFlags & ~IS_LANDING) | IS_TAKING_OFF);
    Go_Idle(false);
}

// ---------------------------------------------------------------- flight

bool AircraftObject::Take_Off_Step()
{
    // Has to be called at every altitude on the way up, since each case acts at one exact height;
    // callers therefore return a delay of 1 while it answers false. The height itself is raised by
    // Frame_Update. At FLIGHT_LEVEL it answers true at once, so a craft already up passes straight
    // through.
    FlightFlags = uint8_t((FlightFlags & ~IS_LANDING) | IS_TAKING_OFF);
    switch (Altitude) {
    case 0:
        // Frame_Update does not lift the aircraft until the door is closed. The body, which gives
        // the direction of flight, takes over the heading of the nose.
        Door.Close(5, 4);
        BodyFacing = NoseFacing;
        break;
    case 12:
        // The turn to the destination starts at 12, while the craft still rises on the spot; it
        // gets its first speed at 16.
        BodyFacing.Set_Desired(Facing_To(Body_Centre(), Target_To_Coord(Destination)));
        break;
    case 16:
        NoseFacing.Set_Desired(BodyFacing.Desired);
        Set_Drive_Speed(32);
        break;
    case 20:
        Set_Drive_Speed(64);
        break;
    case FLIGHT_LEVEL:
        Set_Drive_Speed(255);
        FlightFlags &= uint8_t(~IS_TAKING_OFF);
        return true;
    default:
        break;
    }
    return false;
}

// Counterpart of Take_Off_Step: it sets the flag, Frame_Update does the sinking, and true comes
// once altitude 0 is found. Clearing the climb flag here means that a caller must look at
// Is_Taking_Off first, or it misses that the landing was refused.
bool AircraftObject::Landing_Step()
{
    FlightFlags = uint8_t((FlightFlags & ~IS_TAKING_OFF) | IS_LANDING);
    if (Altitude == 0) {
        FlightFlags &= uint8_t(~IS_LANDING);
        return true;
    }
    // The last twelve steps sink on the spot.
    if (Altitude == 12) Set_Drive_Speed(0);
    return false;
}

int AircraftObject::Fly_To_Destination(bool adjust_speed)
{
    ::Coord goal = Target_To_Coord(Destination);
    // A structure is approached at its docking point rather than at its centre.
    if (GameObject* object = Target_To_Live_Object(Destination)) {
        if (object->Kind_Of() == ClassKind::Structure) goal = object->Dock_Point();
    }
    const int d = ::Distance(Body_Centre(), goal);
    BodyFacing.Set_Desired(Facing_To(Body_Centre(), goal));
    if (adjust_speed) {
        // The speed falls with the distance from three cells on: 768 gives 256, cut to 255, 300
        // gives 100, and below 99 it stays at 32 so that the craft still gets there.
        int speed = (d < 768 ? d : 768) / 3;
        if (speed <= 32) speed = 32;
        if (speed > 254) speed = 255;
        Set_Drive_Speed(speed);
    }
    // Within 15 leptons it counts as arrived and the answer is 0. Callers test for less than 16,
    // which fits both this and the distances returned otherwise.
    if (d <= 15) {
        if (adjust_speed) Set_Drive_Speed(0);
        return 0;
    }
    return d;
}

void AircraftObject::Frame_Update()
{
    // Begin_Mission_Now is held back during a climb or descent. The flags are read again after the
    // base update, which can have changed them.
    const bool flying_step = Is_Landing() || Is_Taking_Off();
    if (!flying_step) Begin_Mission_Now();
    FootObject::Frame_Update();
    // The destructor clears the active mark in a slot that can still be reached, so this tells
    // whether the base update has ended the object. Nothing below may run for one that is gone or
    // off the map.
    if (!Is_Active()) return;
    if (!(Is_Landing() || Is_Taking_Off())) Begin_Mission_Now();
    if (!Is_Active() || In_Limbo()) return;

    const AircraftType& type = Class_Of();
    if (BodyFacing.Is_Rotating() && BodyFacing.Turn_Step(type.TurnRate)) Mark_Area(MARK_CHANGE);
    // The nose of a fixed-wing craft is overwritten by the body every frame, so a heading given to
    // the nose alone does not last.
    if (type.Is_Fixed_Wing()) NoseFacing = BodyFacing;
    if (NoseFacing.Is_Rotating() && NoseFacing.Turn_Step(type.TurnRate)) Mark_Area(MARK_CHANGE);

    if (Flight.Speed != 0) {
        ::Coord moved = Coord;
        if (Flight.Physics(moved, BodyFacing.Current) == IMPACT_NORMAL) {
            // Mark_Area works on the cell of the present coordinate. The old place must be lifted
            // before Coord changes and the new one marked after it, or the wrong cells would be
            // vacated and redrawn.
            Mark_Area(MARK_UP);
            Coord = moved;
            Mark_Area(MARK_DOWN);
        }
    }

    // The map around a player's aircraft is uncovered at intervals of 15 ticks rather than at
    // every move.
    if (Is_Owned_By_Player() && type.SightRange > 0 && SightTimer.Expired()) {
        MapScreen.Reveal_From(Coord_Cell(Coord), type.SightRange, true);
        SightTimer.Set(15);
    }

    // With the door open the altitude does not change, though the flags stay set and the change
    // begins once it has closed.
    if (Door.Is_Closed() && (Is_Landing() || Is_Taking_Off())) {
        Mark_Area(MARK_CHANGE);
        const int old_layer = Layer_Of();
        if (Is_Landing()) {
            if (Altitude > 0) --Altitude;
            if (Altitude == 0) {
                FlightFlags &= uint8_t(~IS_LANDING);
                Set_Drive_Speed(0);
                if (Radio && Destination == Radio->Target_Number() && Send_Radio(RADIO_IM_IN) != RADIO_ROGER) {
                    Step_Aside(0, true);
                }
            }
        }
        if (Is_Taking_Off()) {
            ++Altitude;
            if (Altitude >= FLIGHT_LEVEL) {
                Altitude = FLIGHT_LEVEL;
                FlightFlags &= uint8_t(~IS_TAKING_OFF);
            }
        }
        const int new_layer = Layer_Of();
        const CellIndex cell = Coord_Cell(Coord);
        if (new_layer != old_layer) {
            // This is the step from 16 to 15, the last point where the ground below can still
            // refuse the craft.
            if (new_layer == LAYER_GROUND && !Can_Land_At(As_Target(cell))) {
                // The cell below is taken: back up again.
                FlightFlags |= IS_TAKING_OFF;
                // 15 + 1 is the top layer again, so neither layer list needs changing. The climb
                // flag set here is what the mission steps look for to choose another place or give
                // up.
                ++Altitude;
            } else {
                // Layer and occupied cell change together: the craft takes up its cell while it
                // still sinks from 15, and gives it up as soon as it has risen to 16.
                MapScreen.Remove(this, old_layer);
                MapScreen.Add_Object(this, new_layer);
                if (new_layer == LAYER_GROUND) {
                    Order_Destination(TARGET_NONE);
                    Send_Radio(RADIO_TETHER);
                    if (Cell_On_Grid(cell)) MapScreen.Occupy(cell, this);
                    if (Is_Owned_By_Player() && Cell_On_Grid(cell)) MapScreen.Reveal_From(cell, 1, false);
                } else {
                    Send_Radio(RADIO_UNTETHER);
                    if (Cell_On_Grid(cell)) MapScreen.Vacate(cell, this);
                    // A contact that is not the place the craft is flying to is let go.
                    if (Radio && Destination != TARGET_NONE && Radio->Target_Number() != Destination) {
                        Send_Radio(RADIO_OVER_OUT);
                    }
                }
            }
        }
    }

    const CellIndex cell = Coord_Cell(Coord);
    if (Cell_On_Grid(cell) && MapScreen.In_View(cell)) {
        MapScreen.Mark_Dirty(false);
        MapScreen.DisplayFlags |= DISPLAY_REDRAW;
    }

    if (MapScreen.In_Map(cell)) {
        // Anything outside the map is left alone unless it is retreating, so an aircraft that is
        // still flying in is not taken for one that has left.
        Flags |= IS_LOCATED;
    } else if (Mission == MISSION_RETREAT) {
        // Off the map on its way home: it has left the battle.
        while (GameObject* passenger = Cargo.Detach_Object()) {
            // A civilian carried off the map is recorded for the house here, when the aircraft
            // leaves, and not when he boards.
            if (House && Is_Evacuee(passenger)) House->Flags |= ::House::IS_CIVILIAN_EVACUATED;
            // A cargo plane that still has its load pays the price back, for instance after
            // finding no way out at the airstrip.
            if (House && type.TypeId == AIRCRAFT_CARGO) House->Give_Back_Money(passenger->Type_Of().Price());
            delete passenger;
        }
        Freeze_Motion();
        // Has to stay the last thing done: no member may be touched after it.
        delete this;
    }
}

// ---------------------------------------------------------------- damage and firing

DamageResult AircraftObject::Absorb_Damage(int32_t& damage, int distance, uint8_t warhead, TechnoObject* source)
{
    // In the air it takes half the damage. The parameter is a reference, so the caller sees the
    // halved figure too.
    if (Altitude != 0) damage /= 2;
    const DamageResult result = FootObject::Absorb_Damage(damage, distance, warhead, source);
    if (result == RESULT_DESTROYED) {
        // Cargo, message and explosion all need the living object and so come before the deletion;
        // after it only the local result is used.
        Kill_Cargo(source);
        Announce_Loss(nullptr);
        Anim::Create(ANIM_FBALL1, Aim_Coord());
        delete this;
    }
    return result;
}

Bullet* AircraftObject::Shoot_At(Target target, int which)
{
    Bullet* bullet = FootObject::Shoot_At(target, which);
    if (!bullet) return nullptr;
    const WeaponType* weapon = Weapon(which);
    // A sound number of 255 stands for a silent weapon.
    if (weapon && weapon->Sound != 255) Play_Effect_At(weapon->Sound, Coord);
    // A dropping projectile gets a starting speed of its own, 40, in place of what the base gave
    // it.
    if (bullet->Class && bullet->Class->Has(BulletType::IS_DROPPING)) bullet->Flight.Set_Speed(40, bullet->Class->MaxSpeed);
    return bullet;
}

// ---------------------------------------------------------------- radio

RadioMessage AircraftObject::Hear_Radio(RadioObject* from, RadioMessage message, int32_t& param)
{
    const AircraftType& type = Class_Of();
    const bool carrier = type.Has_Flag(TechnoType::CARRIES_PASSENGERS);
    switch (message) {
    case RADIO_TRYING_TO_LOAD: {
        // No carrier, or no room left: the message goes to the base class instead.
        if (!carrier || Cargo.How_Many() >= type.Passenger_Capacity()) break;
        FootObject::Hear_Radio(from, message, param);
        // Loading needs the craft on the ground, at rest and not tethered to someone else. In any
        // other state the caller still hears RADIO_ROGER, but nothing is started.
        if (!Is_Tethered() && !Is_Landing() && !Is_Taking_Off() && Altitude == 0 && from) {
            Door.Open(5, 4);
            if (Send_Radio(RADIO_NEED_TO_MOVE, from) == RADIO_ROGER) {
                CellIndex cell = 0;
                Loading_Facing(from, cell);
                if (cell == 0) {
                    Send_Radio(RADIO_OVER_OUT, from);
                } else {
                    int32_t place = As_Target(cell);
                    // The passenger is first sent to the cell beside the craft. Only when it
                    // answers that it is there are the two tethered and the passenger told to move
                    // onto the aircraft itself; a refusal of that ends the contact.
                    if (Send_Radio(RADIO_MOVE_HERE, place, from) == RADIO_ON_DEPOT) {
                        Send_Radio(RADIO_TETHER);
                        int32_t self = Target_Number();
                        if (Send_Radio(RADIO_MOVE_HERE, self, from) != RADIO_ROGER) {
                            Send_Radio(RADIO_OVER_OUT, from);
                        } else if (Radio) {
                            Radio->Unselect();
                        }
                    }
                }
            }
        }
        return RADIO_ROGER;
    }

    case RADIO_CAN_LOAD:
        // One contact at a time: a carrier that is already talking to someone refuses, as it does
        // for a full hold or another owner's unit.
        if (Radio || !carrier || Cargo.How_Many() >= type.Passenger_Capacity() || !from ||
            from->Owner() != Owner()) {
            return RADIO_NEGATIVE;
        }
        return RADIO_ROGER;

    case RADIO_MOVE_HERE: {
        FootObject::Hear_Radio(from, message, param);
        const Target target = Target(param);
        GameObject* object = Target_To_Live_Object(target);
        const bool building = object && object->Kind_Of() == ClassKind::Structure;
        // A building must agree before the craft sets out, and its refusal is passed back. Any
        // other target is just a place to move to.
        if (building && Send_Radio(RADIO_CAN_LOAD, static_cast<RadioObject*>(object)) != RADIO_ROGER) {
            return RADIO_NEGATIVE;
        }
        Order_Mission(building ? MISSION_ENTER : MISSION_MOVE);
        Order_Destination(target);
        Begin_Mission_Now();
        return RADIO_ROGER;
    }

    case RADIO_NEED_TO_MOVE:
        FootObject::Hear_Radio(from, message, param);
        // Negative means that it has somewhere to go or is changing height, so whoever asks need
        // not send it on.
        return Destination != TARGET_NONE || Is_Landing() || Is_Taking_Off() ? RADIO_NEGATIVE : RADIO_ROGER;

    case RADIO_IM_IN:
        // The one reporting is not in the cargo yet, hence the + 1: with room for 5 and 4 aboard,
        // this passenger closes the door.
        if (Cargo.How_Many() + 1 >= type.Passenger_Capacity()) Door.Close(5, 4);
        // An evacuee aboard sends the aircraft home at once, without waiting for further
        // passengers.
        if (Is_Evacuee(from)) Order_Mission(MISSION_RETREAT);
        // Tells the sender to attach itself, the same answer Enter_Mission_Step acts on when this
        // craft is the one reporting.
        return RADIO_ATTACH;

    case RADIO_RUN_AWAY:
        if (Is_Landing()) FlightFlags = uint8_t((FlightFlags & ~IS_LANDING) | IS_TAKING_OFF);
        Step_Aside(0, true);
        break;

    case RADIO_PREPARED:
        if (FireTarget != TARGET_NONE) return RADIO_NEGATIVE;
        // On the ground it is ready only with full ammunition, so that reloading is not cut short;
        // in the air any round left will do.
        if (Altitude == 0) return Ammo == type.MaxAmmo ? RADIO_ROGER : RADIO_NEGATIVE;
        return Ammo > 0 ? RADIO_ROGER : RADIO_NEGATIVE;

    default:
        break;
    }
    return FootObject::Hear_Radio(from, message, param);
}

// ---------------------------------------------------------------- drawing

void AircraftObject::Draw_At(int x, int y, int window)
{
    const AircraftType& type = Class_Of();
    const void* image = type.ImageData;
    if (!image) return;

    // The pictures run the other way round from the facings: facing frame 8 shows picture 24, and
    // 0 stays 0 through the remainder.
    int frame = (32 - Facing_Frame(NoseFacing.Current)) % 32;
    if (type.TypeId == AIRCRAFT_KITE && Flight.Speed >= 30) frame += 32;
    // An open door has pictures of its own from 32 on and overrides the turned ones.
    if (!Door.Is_Closed()) frame = 32 + Door.Door_Stage();

    int bob = 0;
    if (Altitude == FLIGHT_LEVEL && !type.Is_Fixed_Wing()) {
        // The counter advances with each drawing and not with game time, so it must not feed
        // anything but the picture.
        ++BobCount;
        bob = BobTable[BobCount % 16];
    }

    // The shadow stays at the ground position while the body is raised by the altitude, and the
    // gap between them shows the height.
    if (Visibility_Grade(true) <= 2) Draw_Techno_Shape(image, frame, x + 1, y + 2, window, 0x330, nullptr, ShadeRemap);
    Draw_Cloaked(image, frame, x, y + bob - Altitude, window);

    if (type.Is_Rotor_Equipped()) {
        // Rotor pictures 0 to 3 serve in the air and 4 to 11 on the ground.
        const int rotor = Altitude != 0 ? AnimStage.Stage % 4 : AnimStage.Stage % 8 + 4;
        const uint32_t flags = Altitude != 0 ? 0x330 : 0x1030;
        if (type.TypeId == AIRCRAFT_TRANSPORT) {
            static const int Reach[8] = {8, 9, 10, 9, 8, 9, 10, 9};
            // The distance of each rotor from the middle depends on the heading, rounded to
            // eighths: 0 gives 8 pixels, and 64 gives (64 + 16) / 32 = 2, so 10.
            const int d = Reach[((NoseFacing.Current + 16) / 32) % 8];
            int16_t px = int16_t(x);
            int16_t py = int16_t(y - Altitude);
            Advance_Point(px, py, NoseFacing.Current, d);
            Draw_Techno_Shape(AircraftType::RRotorShape, rotor, px, py - 2, window, flags, nullptr, UnitsTranslucency);
            // Goes back from the first rotor's point, so twice the distance is needed to end
            // equally far on the other side of the middle.
            Advance_Point(px, py, Facing(NoseFacing.Current + 128), 2 * d);
            Draw_Techno_Shape(AircraftType::LRotorShape, rotor, px, py - 2, window, flags, nullptr, UnitsTranslucency);
        } else {
            Draw_Techno_Shape(AircraftType::RRotorShape, rotor, x, y - Altitude - 2, window, flags, nullptr, UnitsTranslucency);
        }
    }
    TechnoObject::Draw_At(x, y - Altitude, window);
}

// ---------------------------------------------------------------- mission helpers

void AircraftObject::Point_Body_At(::Coord coord) { BodyFacing.Set_Desired(Facing_To(Body_Centre(), coord)); }

void AircraftObject::Point_Nose_At(::Coord coord) { NoseFacing.Set_Desired(Facing_To(Body_Centre(), coord)); }

FireStatus AircraftObject::Face_Fire_Target()
{
    // Body and nose are turned anew at each call, so a moving target is followed while the mission
    // waits for the weapon to be ready.
    Point_Body_At(Target_To_Coord(FireTarget));
    Point_Nose_At(Target_To_Coord(FireTarget));
    return Fire_Readiness(FireTarget, 0);
}

int AircraftObject::Approach_Destination(int far)
{
    const int d = Fly_To_Destination(true);
    // Far off, the nose points where it is going. Nearer than the given distance it turns to the
    // target, or without one to the heading for landing. The distance returned is 0 on arrival.
    if (d >= far) {
        NoseFacing.Set_Desired(Facing_To(Muzzle_Coord(0), Target_To_Coord(Destination)));
    } else if (FireTarget != TARGET_NONE) {
        Point_Nose_At(Target_To_Coord(FireTarget));
    } else {
        NoseFacing.Set_Desired(Landing_Facing());
    }
    return d;
}

void AircraftObject::Fire_At(Target target)
{
    Shoot_At(target, 0);
    // The occupants of the target cell are scattered whether or not the shot came off.
    const CellIndex cell = Target_To_Cell(target);
    if (Cell_On_Grid(cell)) MapScreen[cell].Scatter_Occupants(Coord, true);
}

void AircraftObject::Leave_Pad()
{
    const CellIndex cell = Coord_Cell(Coord);
    if (!Cell_On_Grid(cell) || !Radio) return;
    // Contact ends only with the building directly below. A contact elsewhere, such as the pad it
    // is about to fly to, is kept.
    if (MapScreen[cell].Building_Here() == Radio) Send_Radio(RADIO_OVER_OUT);
}

// ---------------------------------------------------------------- searches

bool AircraftObject::Free_Landing_Cell(Target target) const
{
    return Can_Land_At(target) && Cell_Unclaimed(Target_To_Cell(target), false);
}

// A cell is claimed by an aircraft over it and also by one that is merely heading for it, so two
// craft do not pick the same place. With count_itself the aircraft's own cell and destination are
// refused as well.
bool AircraftObject::Cell_Unclaimed(CellIndex cell, bool count_itself) const
{
    const Target as_target = As_Target(cell);
    for (int32_t i = 0; i < Aircraft.Count(); ++i) {
        const AircraftObject* other = Aircraft[i];
        if (other->In_Limbo() || (other == this && !count_itself)) continue;
        if (Coord_Cell(other->Coord) == cell || other->Destination == as_target) return false;
    }
    return true;
}

Target AircraftObject::New_Landing_Zone(Target target) const
{
    if (target == TARGET_NONE) return TARGET_NONE;
    if (Free_Landing_Cell(target)) return target;

    const ::Coord centre = Target_To_Coord(target);
    CellIndex last = CELL_NONE;
    // Searches outward in rings one cell apart, eight points to a ring, from a random start so
    // that craft spread out. With start 3 and j 6 the angle is 288, wrapped to 32. Ring 0 gives
    // the centre eight times over, which the test against last skips.
    for (int ring = 0; ring < 16; ++ring) {
        const int start = Random_In_Range(0, 7);
        for (int j = 0; j < 8; ++j) {
            const ::Coord point = Offset_Coord(centre, Facing(((start + j) * 32) & 0xFF), ring * 256);
            if (Coord_Off_Map(point)) continue;
            const CellIndex tried = Coord_Cell(point);
            if (!MapScreen.In_Map(tried) || tried == last) continue;
            last = tried;
            if (Free_Landing_Cell(As_Target(tried))) return As_Target(tried);
        }
    }
    // If all sixteen rings fail, the target comes back as it was, so callers have to test it
    // again.
    return target;
}

Target AircraftObject::Good_Fire_Location(Target target) const
{
    if (target == TARGET_NONE) return TARGET_NONE;
    const ::Coord centre = Target_To_Coord(target);
    CellIndex best = CELL_NONE;
    CellIndex second = CELL_NONE;
    // Begins a cell and a half inside the weapon's range and comes a cell nearer each time until a
    // ring has a usable cell. A reach of 1536 tries 1152, 896 and 640; a reach of 768 or less
    // tries none and gives TARGET_NONE.
    for (int radius = Reach(0) - 384; radius > 384 && best == CELL_NONE; radius -= 256) {
        int best_distance = 0;
        for (int facing = 0; facing < 256; facing += 16) {
            const ::Coord point = Offset_Coord(centre, Facing(facing), radius);
            if (Coord_Off_Map(point)) continue;
            const CellIndex cell = Coord_Cell(point);
            if (!MapScreen.In_Map(cell)) continue;
            if (GameType == 0 && !(MapScreen[cell].Flags & CELL_MAPPED)) continue;
            // Counts itself too, so the spot it hovers over is not chosen again and it moves
            // between attacks.
            if (!Cell_Unclaimed(cell, true)) continue;
            const int distance = ::Distance(Body_Centre(), point);
            if (best == CELL_NONE || distance < best_distance) {
                // The second choice is the cell the best one has displaced. It comes from the same
                // ring but need not be the next nearest, and it stays empty when the first cell
                // found was the best.
                second = best;
                best = cell;
                best_distance = distance;
            }
        }
    }
    if (best == CELL_NONE) return TARGET_NONE;
    // Half the time the second choice is taken, so the approach does not always come from the
    // nearest side.
    if (Random_In_Range(0, 1) == 1 && second != CELL_NONE) return As_Target(second);
    return As_Target(best);
}

Target AircraftObject::Nearest_Own_Building() const
{
    const Building* nearest = nullptr;
    int nearest_distance = 0;
    for (int32_t i = 0; i < Buildings.Count(); ++i) {
        const Building* building = Buildings[i];
        if (building->In_Limbo() || !House || building->House != House) continue;
        int distance = ::Distance(building->Aim_Coord(), Body_Centre());
        // A pad to land on is worth a longer way.
        if (Is_Building_Of_Type(building, STRUCT_HPAD)) distance /= 4;
        // With the quarter for pads, one at 4000 counts as 1000 and beats another building at
        // 1001.
        if (!nearest || distance < nearest_distance) {
            nearest = building;
            nearest_distance = distance;
        }
    }
    // Both answers are cells and not buildings, so the aircraft moves near the place without
    // asking to dock there. Without any building it is the cell below.
    if (!nearest) return As_Target(Coord_Cell(Coord));
    return As_Target(Coord_Cell(nearest->Body_Centre()));
}

// ---------------------------------------------------------------- missions

int AircraftObject::Hunt_Mission_Step()
{
    const AircraftType& type = Class_Of();
    if (!type.Is_Fixed_Wing()) {
        // A hovering craft does not hunt by itself: it attacks while it has ammunition and
        // otherwise goes idle.
        if (Ammo != 0) {
            Order_Mission(MISSION_ATTACK);
            return 1;
        }
        Go_Idle(false);
        return 15;
    }
    switch (Status) {
    case 0:
        if (FireTarget != TARGET_NONE) {
            Status = 1;
            return 1;
        }
        Order_Target(Pick_Best_Threat(THREAT_NORMAL));
        if (FireTarget == TARGET_NONE) Go_Idle(false);
        return 15;

    case 1:
        if (FireTarget == TARGET_NONE) {
            Status = 0;
            return 15;
        }
        if (!BodyFacing.Is_Rotating()) Point_Body_At(Target_To_Coord(FireTarget));
        // From three and a half cells on, the firing run begins.
        if (Distance(FireTarget) < 896) {
            Status = 2;
            return 1;
        }
        return 15;

    case 2:
        if (Ammo == 0) {
            // Each emptied load uses up one pass. Starting from 3, the first two refill the
            // ammunition in the air and begin a new run, and the third sends the plane home.
            if (AttackPasses > 0) --AttackPasses;
            if (AttackPasses == 0) {
                Order_Mission(MISSION_RETREAT);
                Begin_Mission_Now();
            } else {
                Status = 0;
                Ammo = type.MaxAmmo;
            }
        }
        if (FireTarget != TARGET_NONE) {
            // Every step over the target fires, also the one that turns it
            // for another pass or sends it home.
            Fire_At(FireTarget);
            return 5;
        }
        Status = 0;
        return 15;

    default:
        return 15;
    }
}

int AircraftObject::Attack_Mission_Step()
{
    if (Class_Of().Is_Fixed_Wing()) {
        Order_Mission(MISSION_HUNT);
        return 1;
    }
    // Losing the target ends the attack from any step.
    if (FireTarget == TARGET_NONE && Status >= 1 && Status <= 5) {
        const int delay = Status <= 2 ? 7 : 1;
        Status = 6;
        return delay;
    }
    // The steps run from choosing a spot (1) through climbing (2) and flying there (3) to a first
    // (4) and a second shot (5). With ammunition left it goes back to 1 for a new spot; 6 ends the
    // attack.
    switch (Status) {
    case 0:
        Status = FireTarget != TARGET_NONE ? 1 : 6;
        return 7;

    case 1:
        Order_Destination(Good_Fire_Location(FireTarget));
        Status = Destination != TARGET_NONE ? 2 : 6;
        return 7;

    case 2:
        if (!Take_Off_Step()) return 1;
        Status = 3;
        Leave_Pad();
        Point_Body_At(Target_To_Coord(Destination));
        // The climb has already set full speed, so the body is put on its course at once instead
        // of turning into it in a wide curve.
        BodyFacing.Current = BodyFacing.Desired;
        return 1;

    case 3:
        // A destination lost on the way is replaced by choosing a new spot, not by ending the
        // attack.
        if (Destination == TARGET_NONE) {
            Status = 1;
            return 1;
        }
        if (Approach_Destination(512) < 16) {
            Status = 4;
            Order_Destination(TARGET_NONE);
        }
        return 1;

    case 4:
        switch (Face_Fire_Target()) {
        case FIRE_OK:
            Fire_At(FireTarget);
            Status = 5;
            break;
        // A cloaked craft has to show itself before it can fire. The step stays the same, so the
        // shot is tried again.
        case FIRE_CLOAKED:
            End_Cloak();
            break;
        default:
            // If it cannot fire for another reason, it moves on to the second shot, or leaves when
            // the ammunition is gone.
            Status = Ammo == 0 ? 6 : 5;
            break;
        }
        return 1;

    case 5:
        switch (Face_Fire_Target()) {
        // Waits in this step for the weapon to reload; the target test above still ends the wait
        // if the target disappears.
        case FIRE_REARM:
            return 7;
        case FIRE_CLOAKED:
            End_Cloak();
            return 7;
        case FIRE_OK:
            Fire_At(FireTarget);
            [[fallthrough]];
        default:
            Status = Ammo != 0 ? 1 : 6;
            return 7;
        }

    default:
        Order_Destination(TARGET_NONE);
        Go_Idle(false);
        return 7;
    }
}

int AircraftObject::Move_Mission_Step()
{
    const AircraftType& type = Class_Of();
    if (type.TypeId == AIRCRAFT_A10) {
        Order_Mission(MISSION_RETREAT);
        Begin_Mission_Now();
        return 1;
    }
    if (type.Is_Fixed_Wing()) {
        // The cargo plane drops its load at its contact.
        if (Status == 0 && Destination != TARGET_NONE && Radio) {
            if (Cargo.Is_Something_Attached()) {
                if (!BodyFacing.Is_Rotating()) {
                    Point_Body_At(Target_To_Coord(Destination));
                    NoseFacing.Set_Desired(BodyFacing.Desired);
                }
                // The load is let go within half a cell of the destination and comes down at the
                // contact's cell.
                if (Distance(Destination) > 127) return 1;
                Drop_Passenger(Cargo.Detach_Object(), Coord_Cell(Radio->Coord));
                Send_Radio(RADIO_OVER_OUT);
                Order_Target(TARGET_NONE);
            }
            Status = 1;
            return 1;
        }
        return Status <= 1 ? 15 : 5;
    }
    switch (Status) {
    case 0:
        if (Destination == TARGET_NONE) {
            Go_Idle(false);
            return 15;
        }
        // A zone just chosen is tested again on the next round before the craft takes off, since
        // the search can hand back an unusable target.
        if (Free_Landing_Cell(Destination)) {
            Status = 1;
        } else {
            Order_Destination(New_Landing_Zone(Destination));
        }
        return 15;

    case 1:
        if (Destination == TARGET_NONE) {
            Status = 0;
            return 15;
        }
        if (Take_Off_Step()) {
            Leave_Pad();
            Status = 2;
        }
        return 1;

    case 2:
        // Tested at every step, because someone may take the cell while the craft is under way; it
        // then turns to another zone in flight.
        if (Can_Land_At(Destination)) {
            if (Approach_Destination(128) < 16) Status = 3;
        } else {
            Order_Destination(New_Landing_Zone(Destination));
            if (Destination == TARGET_NONE) Status = 3;
        }
        return 1;

    case 3:
        // Frame_Update has turned the descent into a climb because the cell was taken. A new zone
        // is chosen, and the climb is finished before flying on.
        if (Is_Taking_Off()) {
            Order_Destination(New_Landing_Zone(Destination));
            Status = 1;
            return 1;
        }
        // An order given during the descent is already queued, and going idle would replace it.
        if (Landing_Step() && MissionQueue == MISSION_NONE) Go_Idle(false);
        return 1;

    default:
        return 1;
    }
}

int AircraftObject::Retreat_Mission_Step()
{
    if (Class_Of().Is_Fixed_Wing()) {
        // A fixed-wing craft keeps its heading and only regains height, one step in 3 ticks.
        // Frame_Update removes it once it is off the map.
        if (Altitude < FLIGHT_LEVEL) {
            ++Altitude;
            return 3;
        }
        return 150;
    }
    switch (Status) {
    case 0:
        if (Take_Off_Step()) Status = 1;
        return 1;
    case 1:
        Set_Drive_Speed(255);
        // The house's map edge becomes a heading in quarter turns, so an edge of 1 gives 64.
        // Without a house it is 0.
        BodyFacing.Set_Desired(Facing((House ? House->Edge : 0) * 64));
        NoseFacing.Set_Desired(BodyFacing.Desired);
        Status = 2;
        return 15;
    default:
        return 15;
    }
}

bool AircraftObject::Drop_Passenger(GameObject* passenger, CellIndex cell)
{
    if (!passenger) return false;
    // Set down as a scenario places objects: no checks of who may stand there.
    ++ScenarioInit;
    // The counter must be lowered again on every path, so nothing may return between the two
    // changes.
    const bool placed = passenger->Put_On_Map(Cell_Coord(cell), 0);
    --ScenarioInit;
    // A passenger that could not be placed goes back aboard; the cargo owns it again and the
    // caller must not delete it.
    if (!placed) Cargo.Attach(passenger);
    return placed;
}

void AircraftObject::Unload_One()
{
    GameObject* passenger = Cargo.Detach_Object();
    if (!passenger) return;
    const CellIndex cell = Coord_Cell(Coord);
    // Let_Out starts the passenger from the aircraft's own coordinate, so the cell is given up for
    // that moment and taken again afterwards.
    if (Cell_On_Grid(cell)) MapScreen.Vacate(cell, this);
    // Unlike Drop_Passenger, this does not take a passenger back who could not be placed: it is
    // deleted.
    if (!Let_Out(passenger)) delete passenger;
    if (Cell_On_Grid(cell)) MapScreen.Occupy(cell, this);
}

int AircraftObject::Unload_Mission_Step()
{
    const AircraftType& type = Class_Of();
    if (type.Is_Fixed_Wing()) {
        switch (Status) {
        case 0: {
            if (Destination != TARGET_NONE && Radio) {
                Status = 1;
                return 10;
            }
            // Without a contact the plane looks for an airstrip and needs its consent. Destination
            // and contact are then kept together, and the loss of either in the next step starts
            // the search again.
            Building* strip = Find_Dock(STRUCT_AFLD, false);
            if (strip && Send_Radio(RADIO_HELLO, strip) == RADIO_ROGER) {
                Set_Drive_Speed(255);
                Order_Destination(strip->Target_Number());
                if (Team) Team->TeamTarget = Destination;
                Status = 1;
                return 10;
            }
            // With no active airstrip left in the house there is nothing to wait for, and the
            // plane is sent home. Otherwise it turns to a random heading and asks again after 45
            // ticks.
            if (!House || !(House->Masks[::House::KIND_BUILDING].Active & ::House::Type_Bit(STRUCT_AFLD))) {
                Order_Mission(MISSION_RETREAT);
            }
            BodyFacing.Set_Desired(Facing(Random_In_Range(0, 254)));
            NoseFacing.Set_Desired(BodyFacing.Desired);
            return 45;
        }

        case 1: {
            if (Destination == TARGET_NONE || !Radio) {
                Status = 0;
                return 10;
            }
            if (!Cargo.Is_Something_Attached()) {
                Status = 2;
                return 1;
            }
            const ::Coord dock = Target_To_Move_Coord(Destination);
            if (!BodyFacing.Is_Rotating()) {
                Point_Body_At(dock);
                NoseFacing.Set_Desired(BodyFacing.Desired);
            }
            // The height follows the distance directly and bypasses the landing flags. At 768,
            // half of 1536, the fraction is 128 of 256 and so half of FLIGHT_LEVEL.
            const int e = ::Distance(Body_Centre(), dock);
            // It comes down over the last six cells.
            Altitude = e < 1536 ? (e * 256 / 1536 * FLIGHT_LEVEL + 128) / 256 : FLIGHT_LEVEL;
            if (e >= 128) return 1;
            GameObject* passenger = Cargo.Detach_Object();
            // The contact chooses where the load can leave. A contact of a simpler kind has no
            // such place, and 0 means that none was found.
            const CellIndex exit =
                Radio->Has_Techno_Layer() ? static_cast<TechnoObject*>(Radio)->Find_Way_Out(passenger) : 0;
            if (exit > 0 && Cell_On_Grid(exit)) {
                if (Drop_Passenger(passenger, exit)) {
                    if (Is_Owned_By_Player()) Say(SPEECH_REINFORCEMENTS);
                    if (passenger->Has_Techno_Layer()) {
                        TechnoObject* techno = static_cast<TechnoObject*>(passenger);
                        // Once on the ground the unit is no delivery any more, which would
                        // otherwise still govern how it behaves.
                        techno->Flags = (techno->Flags & ~uint32_t(IS_DELIVERY)) | IS_LOCATED;
                    }
                    passenger->Step_Aside(0, true);
                }
                Send_Radio(RADIO_OVER_OUT);
                Order_Target(TARGET_NONE);
            } else {
                // With no way out the load stays aboard; the plane goes home with it all the same.
                Cargo.Attach(passenger);
            }
            Status = 2;
            return 1;
        }

        default:
            Order_Mission(MISSION_RETREAT);
            return 1;
        }
    }

    switch (Status) {
    case 0:
        if (Altitude == 0) {
            // On the ground it unloads where it stands.
            Status = 3;
            return 10;
        }
        if (Can_Land_At(Destination)) {
            // From below flight level it climbs first, and step 4 leads back here as long as there
            // is cargo.
            Status = Altitude == FLIGHT_LEVEL ? 1 : 4;
        } else {
            // Without a reinforcement waypoint the zone is sought about itself.
            const int16_t waypoint = MapScreen.Waypoints[WAYPOINT_REINFORCEMENTS];
            const CellIndex around = Cell_On_Grid(waypoint) ? CellIndex(waypoint) : Coord_Cell(Coord);
            Order_Destination(New_Landing_Zone(As_Target(around)));
        }
        return 10;

    case 1:
        if (!Can_Land_At(Destination)) {
            Status = 0;
            return 10;
        }
        {
            const int d = Fly_To_Destination(true);
            // The nose follows the course until the last cell, where it turns to the heading for
            // landing.
            if (d >= 256) {
                NoseFacing.Set_Desired(BodyFacing.Desired);
                return 5;
            }
            NoseFacing.Set_Desired(Landing_Facing());
            if (d < 16) Status = 2;
        }
        return 1;

    case 2:
        // The descent was refused because the cell was taken, so it climbs and then starts over
        // with a new zone.
        if (Is_Taking_Off()) {
            Status = 4;
        } else if (Landing_Step()) {
            Status = 3;
        }
        return 1;

    case 3:
        // A passenger that is still tethered has to get clear before the next one is let out; they
        // leave one at a time.
        if (Is_Tethered()) return 10;
        if (Cargo.Is_Something_Attached()) {
            Unload_One();
            if (Cargo.Is_Something_Attached()) return 10;
        }
        Go_Idle(false);
        return 10;

    case 4:
        if (!Take_Off_Step()) return 1;
        if (Cargo.Is_Something_Attached()) {
            Status = 0;
            Leave_Pad();
        } else {
            Go_Idle(false);
        }
        return 1;

    default:
        return 10;
    }
}

int AircraftObject::Enter_Mission_Step()
{
    // Every failure of the docking ends here. The destination is dropped first, so that Go_Idle
    // starts from a clean state.
    auto give_up = [this]() {
        Order_Destination(TARGET_NONE);
        Go_Idle(false);
        return 1;
    };
    switch (Status) {
    case 0:
        // Docking is always approached from full height, so a craft that is low or already sinking
        // climbs first.
        Status = Altitude < FLIGHT_LEVEL || Is_Landing() ? 1 : 2;
        return 1;

    case 1:
        if (Take_Off_Step()) {
            Leave_Pad();
            Status = 2;
        }
        return 1;

    case 2:
        if (!Radio) {
            TechnoObject* dock = Target_To_Techno(Destination);
            // The dock is asked before contact is made, so a refusal leaves no contact behind.
            if (!dock || Send_Radio(RADIO_CAN_LOAD, dock) != RADIO_ROGER) return give_up();
            Send_Radio(RADIO_HELLO, dock);
            Send_Radio(RADIO_TRYING_TO_LOAD, dock);
        }
        Status = 3;
        return 1;

    case 3: {
        if (!Radio) return give_up();
        // Repeated at each step of the approach, so the dock keeps hearing that the craft is
        // coming. A contact lost meanwhile ends the mission.
        Send_Radio(RADIO_TRYING_TO_LOAD);
        const int d = Approach_Destination(128);
        if (d >= 128) return 3;
        if (d < 16) Status = 4;
        return 1;
    }

    case 4: {
        if (Is_Taking_Off()) return give_up();
        if (!Landing_Step()) return 1;
        // Kept beforehand, because the exchange may end the contact and clear Radio before the
        // answer is used.
        RadioObject* contact = Radio;
        switch (Send_Radio(RADIO_IM_IN)) {
        case RADIO_ROGER:
            Order_Mission(MISSION_GUARD);
            break;
        case RADIO_ATTACH:
            if (contact && contact->Has_Techno_Layer()) {
                // It must be off the map before it becomes cargo, or it would be in both places at
                // once.
                Lift_Off_Map();
                static_cast<TechnoObject*>(contact)->Cargo.Attach(this);
            }
            break;
        default:
            Go_Idle(false);
            break;
        }
        return 1;
    }

    default:
        return give_up();
    }
}

int AircraftObject::Guard_Mission_Step()
{
    const AircraftType& type = Class_Of();
    const bool armed = type.PrimaryWeapon != WEAPON_NONE;
    // Guard is a state for the ground. At full height a team member with a destination moves on,
    // one without just waits, an armed craft goes idle to look for a pad, and an unarmed one is
    // told to land where it is.
    if (Altitude == FLIGHT_LEVEL) {
        if (Team) {
            if (Destination != TARGET_NONE) {
                Order_Mission(MISSION_MOVE);
                return 15;
            }
        } else if (armed) {
            Go_Idle(false);
        } else {
            Order_Destination(As_Target(Coord_Cell(Coord)));
            Order_Mission(MISSION_MOVE);
        }
        return 1;
    }
    // From here on only craft not owned by a human decide for themselves; a player's aircraft
    // waits for orders.
    if (Is_Human_Owned()) return 15;
    if (GameType == 0 && ScenarioNumber == 7 && Owner() == HOUSE_GOODGUY) return 300;

    auto seek = [this](Building* dock) {
        Order_Destination(dock->Target_Number());
        Order_Target(TARGET_NONE);
        Order_Mission(MISSION_ENTER);
        return 1;
    };
    // Repair is sought with 100 or more in money and at half strength or less, 128 of 256. A craft
    // already on the repair bay, or in the air with a contact, is not sent again.
    if (House && House->Total_Money() >= 100 && Strength_Fraction() <= 128) {
        const bool docked = Altitude == 0 && Is_Building_Of_Type(Radio, STRUCT_FIX);
        const bool busy = Altitude != 0 && Radio;
        if (!docked && !busy) {
            if (Building* bay = Find_Dock(STRUCT_FIX, true)) return seek(bay);
        }
    }
    if (armed && Ammo == 0 && !Radio) {
        if (Building* pad = Find_Dock(STRUCT_HPAD, false)) return seek(pad);
    }
    if (FireTarget != TARGET_NONE) {
        Order_Mission(MISSION_ATTACK);
        return 1;
    }
    if (!armed) return 45;
    // An armed craft standing on open ground without a contact takes off again, and once up it
    // looks for a pad.
    if (Altitude == 0 && !Radio) {
        Step_Aside(0, true);
        return 45;
    }
    return FootObject::Guard_Mission_Step();
}

int AircraftObject::Area_Guard_Mission_Step()
{
    // Like guard, this mission is not carried on at full height.
    if (Altitude == FLIGHT_LEVEL) {
        Go_Idle(false);
        return 1;
    }
    if (Is_Human_Owned()) return 15;
    if (Altitude == 0 && !Radio) {
        Step_Aside(0, true);
        return 45;
    }
    if (FireTarget != TARGET_NONE) {
        Order_Mission(MISSION_ATTACK);
        return 1;
    }
    return FootObject::Area_Guard_Mission_Step();
}

void AircraftObject::Go_Idle(bool)
{
    const bool delivery = (Flags & IS_DELIVERY) != 0;
    const bool armed = Class_Of().PrimaryWeapon != WEAPON_NONE;
    MissionType mission = MISSION_GUARD;
    // The choice depends first on whether the craft is in the air, then on its cargo, its weapon
    // and whether it was sent as a delivery. The argument has no influence.
    if (Layer_Of() != LAYER_GROUND) {
        if (Cargo.Is_Something_Attached()) {
            if (delivery && Team) {
                mission = MISSION_GUARD;
            } else {
                Order_Destination(Nearest_Own_Building());
                mission = delivery ? MISSION_UNLOAD : MISSION_MOVE;
            }
        } else {
            if (delivery && Team) Team->Drop_Member(this);
            if (!armed) {
                // A team member keeps its present mission and destination, since the team directs
                // it.
                if (Team) return;
                Order_Destination(Nearest_Own_Building());
                mission = MISSION_MOVE;
            } else if (Ammo != 0 || Is_Human_Owned() || !delivery) {
                Order_Destination(TARGET_NONE);
                Building* pad = Find_Dock(STRUCT_HPAD, false);
                // Contact is made before the destination is set, so that Enter_Mission_Step finds
                // it and need not ask the pad again. If no pad accepts, the craft flies to the
                // nearest building of its house.
                if (pad && Send_Radio(RADIO_HELLO, pad) == RADIO_ROGER) {
                    Order_Destination(pad->Target_Number());
                    mission = MISSION_ENTER;
                } else {
                    Order_Destination(Nearest_Own_Building());
                    mission = MISSION_MOVE;
                }
            } else {
                // A computer's delivery that has fired all its ammunition flies home instead of
                // looking for a pad.
                mission = MISSION_RETREAT;
            }
        }
    } else if (delivery) {
        if (Cargo.Is_Something_Attached()) {
            mission = MISSION_UNLOAD;
        } else {
            if (Team) Team->Drop_Member(this);
            mission = MISSION_RETREAT;
        }
    } else {
        Order_Destination(TARGET_NONE);
        Order_Target(TARGET_NONE);
        mission = MISSION_GUARD;
    }
    Order_Mission(mission);
    // The new mission starts at once, so a step that calls this must not go on relying on the old
    // Status.
    Begin_Mission_Now();
}

// ---------------------------------------------------------------- saved games

void AircraftObject::Swizzle_Pointers()
{
    // For saving, the pointer is replaced by the type's number, 255 for none. Until
    // Unswizzle_Pointers has run, Class must not be followed.
    Class = Code_Pointer<const AircraftType>(Class ? Class->TypeId : 255);
    FootObject::Swizzle_Pointers();
}

// A type id outside the table gives no class.
void AircraftObject::Unswizzle_Pointers()
{
    Class = AircraftType::Type_Record(int(Pointer_Code(Class)));
    FootObject::Unswizzle_Pointers();
}

void AircraftObject::Save_Image(uint8_t* bytes) const
{
    // The order and width of these fields are the format of a saved game and must match Load_Image
    // exactly. Class is written as its number, so the pointers must have been swizzled before.
    ImageWriter out(bytes, IMAGE_SIZE);
    Put_Radio_Base(out, *this);
    Put_Foot_Base(out, *this);
    out.U32(uint32_t(Flight.Accumulator));
    out.U8(Flight.Speed);
    out.U32(Pointer_Code(Class));
    out.U8(NoseFacing.Current);
    out.U8(NoseFacing.Desired);
    out.U8(FlightFlags);
    out.U8(BobCount);
    out.U32(uint32_t(Altitude));
    Put_Timer(out, SightTimer);
    out.U8(AttackPasses);
}

bool AircraftObject::Load_Image(const uint8_t* bytes)
{
    ImageReader in(bytes, IMAGE_SIZE);
    bool sane = Get_Radio_Base(in, *this);
    // The read stands before the && so that it happens even when the first part was bad; skipping
    // it would shift every field after it.
    sane = Get_Foot_Base(in, *this) && sane;
    Flight.Accumulator = in.I32();
    Flight.Speed = in.U8();
    const uint32_t type = in.U32();
    Class = Code_Pointer<const AircraftType>(type);
    NoseFacing.Current = in.U8();
    NoseFacing.Desired = in.U8();
    FlightFlags = in.U8();
    BobCount = in.U8();
    Altitude = in.I32();
    Get_Timer(in, SightTimer);
    AttackPasses = in.U8();
    // A type number outside the table makes the image fail, even if all else was sound. Class
    // holds only the number until the pointers are unswizzled.
    return sane && AircraftType::Type_Record(int(type));
}
