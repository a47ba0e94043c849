// What buildings do for other objects and with their weapons: production
// exits, the computer's own production, docking conversations, the service
// missions, firing, the beam tower, the temple's missile, drawing and the
// player's orders.
#include <cstdlib>

#include "code/shell/effects.h"
#include "code/interface/mouse.h"
#include "code/network/queue.h"
#include "code/shell/globals.h"
#include "code/shell/pending.h"
#include "code/shell/shapes.h"
#include "code/world/aircraft.h"
#include "code/world/anim.h"
#include "code/world/baselist.h"
#include "code/world/building.h"
#include "code/world/drive.h"
#include "code/world/reinforce.h"
#include "code/world/smudge.h"
#include "code/world/teamtype.h"
#include "code/world/bullet.h"
#include "code/world/cell.h"
#include "code/world/factory.h"
#include "code/world/house.h"
#include "code/world/map.h"
#include "code/world/target.h"
#include "code/world/typenumber.h"
#include "library/misc.h"
#include "library/random.h"
#include "library/video/shape.h"
#include "library/video/drawbuff.h"

namespace {

// The beam on the visible page, held there for a tick; false when it lies
// out of this machine's view.
bool Draw_Beam(Coord from, Coord to)
{
    // Nothing has been drawn or waited for on an early false, so Shoot_At marks the map dirty only
    // after a beam really went onto the visible page.
    if (!MapScreen.Clip_Line_To_View(from, to) || !VisiblePageView.Owner) return false;
    int x1, y1, x2, y2;
    if (!MapScreen.Coord_To_Screen(from, x1, y1) || !MapScreen.Coord_To_Screen(to, x2, y2)) return false;
    x1 += MapScreen.TacPixelX;
    x2 += MapScreen.TacPixelX;
    y1 += MapScreen.TacPixelY;
    y2 += MapScreen.TacPixelY;
    if (!VisiblePageView.Lock()) return false;
    // Two dimmer columns lie one pixel left and right of the beam. The core is drawn last, so it
    // wins wherever the three lines overlap.
    VisiblePageView.Draw_Line(x1 - 1, y1, x2 - 1, y2, 125);
    VisiblePageView.Draw_Line(x1 + 1, y1, x2 + 1, y2, 125);
    VisiblePageView.Draw_Line(x1, y1, x2, y2, 127);
    VisiblePageView.Unlock();
    // The wait follows Unlock, so the surface is not held locked for the length of a tick.
    // Wait_Tick is optional and may be unset.
    if (FrontEnd.Wait_Tick) FrontEnd.Wait_Tick();
    return true;
}

}  // namespace

namespace {

constexpr int SPEECH_PRIMARY = 23;
constexpr int SPEECH_LAUNCH = 29;
constexpr int SPEECH_INCOMING = 21;
constexpr int SOUND_BEAM_CHARGE = 55;
constexpr int SOUND_MISSILE = 52;
constexpr int WEAPON_LASER = 20;
constexpr int BULLET_MINIGUN = 1;
constexpr int BULLET_LASER = 12;
constexpr int BULLET_NUKE_UP = 13;
constexpr int BULLET_NUKE_DOWN = 14;
constexpr int ANIM_GUNFIRE = 34;
constexpr int ANIM_SAMFIRE = 42;
constexpr int ANIM_MINIGUN = 50;
constexpr int TRACK_REFINERY_EXIT = 65;
constexpr int TRACK_FACTORY_EXIT = 66;
constexpr int AIRCRAFT_CARGO_PLANE = 3;
// Harvest_Mission_Step raises this bit in SpecialFlags for a single scatter call and then restores
// the old flags.
constexpr uint32_t RULE_FORCE_SCATTER = 1u << 23;
// The missiles': they seek vehicles and reach aircraft.
constexpr uint32_t BULLET_HOMING = 1u << 11;

void Sound(int sound, Coord coord)
{
    Play_Effect_At(sound, coord);
}

// The owner, when set, carries the animation.
void Anim_At(int anim, Coord coord, GameObject* owner, int start, int loops)
{
    Anim::Create_On(owner, anim, coord, uint8_t(start), uint8_t(loops));
}

// Callers may pass null or a mover that is no vehicle, and both are ignored. The static cast to
// DriveObject is valid only after that kind check, and the speed is set before the track begins.
void Drive_Track(TechnoObject* mover, int track, Coord destination, int speed)
{
    if (!mover || mover->Kind_Of() != ClassKind::Vehicle) return;
    DriveObject* vehicle = static_cast<DriveObject*>(mover);
    vehicle->Set_Drive_Speed(speed);
    vehicle->Begin_Track(track, destination);
}

const AircraftObject* As_Aircraft(const TechnoObject* object)
{
    return object && object->Kind_Of() == ClassKind::Aircraft ? static_cast<const AircraftObject*>(object) : nullptr;
}

bool Can_Build_Kind(const House& house, ClassKind kind, int type, int side)
{
    switch (kind) {
    case ClassKind::InfantryType: return house.Can_Build_Infantry(type, side);
    case ClassKind::VehicleType: return house.Can_Build_Unit(type, side);
    case ClassKind::AircraftType: return house.Can_Build_Aircraft(type, side);
    case ClassKind::StructureType: return house.Can_Build_Building(type, side);
    default: return false;
    }
}

// The production kind (1-8) the computer's choice is asked for.
int Production_Kind(ClassKind kind)
{
    switch (kind) {
    case ClassKind::InfantryType: return 1;
    case ClassKind::VehicleType: return 3;
    case ClassKind::AircraftType: return 5;
    case ClassKind::StructureType: return 7;
    default: return 0;
    }
}

// Sums of a cell and a list offset can run below 0 or past the last cell near the edges. They are
// kept as int and tested here before they are narrowed to CellIndex or used to index the map.
bool In_Grid(int cell) { return cell >= 0 && cell < MAP_CELL_TOTAL; }

// 0 north, clockwise, from one point to another.
Facing Direction_To(Coord from, Coord to)
{
    return Facing_Between_Points(Coord_X(from), Coord_Y(from), Coord_X(to), Coord_Y(to));
}

// The cast goes down the hierarchy unchecked, so Has_Techno_Layer must be asked first. Null comes
// back for a null contact as well as for one without that layer, and callers test for it.
TechnoObject* As_Techno(RadioObject* object)
{
    return object && object->Has_Techno_Layer() ? static_cast<TechnoObject*>(static_cast<GameObject*>(object)) : nullptr;
}

// A building answers with its own type id, which is -1 while it has no type, so Let_Out_Result
// tests for a negative number before it searches the base plan.
int Type_Number(const TechnoObject* object)
{
    if (object && object->Kind_Of() == ClassKind::Structure) return static_cast<const Building*>(object)->Type_Id();
    return Class_Type_Number(object);
}

// The cell one west and one south of the building's centre.
CellIndex South_West_Cell(Coord centre) { return CellIndex(Coord_Cell(centre) + AdjacentCell[DIR_SW]); }

}  // namespace

// ---------------------------------------------------------------- geometry

::Coord Building::Body_Centre() const
{
    // Class is null for a building that has no type yet. The same guard opens many of the
    // overrides below and hands the call to the base class instead of reading the type.
    if (!Class) return TechnoObject::Body_Centre();
    const ::Coord offset = Class->Centre_Offset();
    return XY_Coord(Coord_X(Coord) + Coord_X(offset), Coord_Y(Coord) + Coord_Y(offset));
}

::Coord Building::Dock_Point() const
{
    if (!Class) return TechnoObject::Dock_Point();
    // A cell is 256 leptons wide, so the helipad's dock lies one cell east and three quarters of a
    // cell south of Coord. Aircraft are put on the map at this point by Let_Out_Result.
    if (Is(STRUCT_HPAD)) return XY_Coord(Coord_X(Coord) + 256, Coord_Y(Coord) + 192);
    if (Is(STRUCT_AFLD)) return XY_Coord(Coord_X(Coord) + 192, Coord_Y(Coord) + 320);
    return TechnoObject::Dock_Point();
}

::Coord Building::Depth_Key() const
{
    if (!Class) return TechnoObject::Depth_Key();
    if (Is(STRUCT_PROC) || Is(STRUCT_PYLE)) return Body_Centre();
    if (Is(STRUCT_FIX)) return Coord;
    const ::Coord centre = Body_Centre();
    // The key lies a third of the building's height below its centre: three cells give 3 * 256 / 3
    // = 256, one full cell. Multiplying first matters, as two cells give 170 where 2 / 3 would
    // already be 0.
    return XY_Coord(Coord_X(centre), Coord_Y(centre) + Class->Height() * 256 / 3);
}

::Coord Building::Muzzle_Coord(int which) const
{
    if (!Class) return TechnoObject::Muzzle_Coord(which);
    ::Coord at = Body_Centre();
    // This muzzle is a fixed point high above the centre and a little west of it, whatever the
    // target. The beam drawn in Shoot_At starts from here.
    if (Is(STRUCT_OBLI)) {
        at = Offset_Coord(at, Dir_Facing(DIR_N), 168);
        return Offset_Coord(at, Dir_Facing(DIR_W), 24);
    }
    at = Offset_Coord(at, Dir_Facing(DIR_N), 48);
    // Turning launchers fire from half a cell out along the current facing, not the desired one.
    // The buildings after this line have nothing to turn, so their muzzle shifts a quarter cell
    // towards the target, or stays put without one.
    if (Is(STRUCT_GUN) || Is(STRUCT_SAM)) return Offset_Coord(at, BodyFacing.Current, 128);
    if (FireTarget != TARGET_NONE) at = Offset_Coord(at, Direction_To(at, Target_To_Coord(FireTarget)), 64);
    return at;
}

Facing Building::Fire_Facing() const
{
    if (!Class) return TechnoObject::Fire_Facing();
    // A turret shoots where it points now, even in mid-turn. A building without one has no facing
    // to wait for and shoots straight at its target.
    if (Class && Class->Has_Flag(TechnoType::HAS_TURRET)) return BodyFacing.Current;
    return Direction_To(Body_Centre(), Target_To_Coord(FireTarget));
}

void Building::Reveal_Sight(bool incremental)
{
    if (!Class) return TechnoObject::Reveal_Sight(incremental);
    // Ownership is not required: a building of another house that the local player has discovered
    // reveals its surroundings too. Only one that is neither owned nor discovered is passed over.
    if (!Class || (!Is_Owned_By_Player() && !Is_Discovered_By_Player())) return;
    MapScreen.Reveal_From(Coord_Cell(Body_Centre()), Class->SightRange, incremental);
}

CellIndex Building::Find_Way_Out(const GameObject* object) const
{
    if (!Class) return TechnoObject::Find_Way_Out(object);
    // Zero means that no exit was found, so cell 0 cannot serve as one. The first list entry that
    // passes wins, which makes the order of ExitList the order of preference.
    if (!Class->ExitList || !object) return 0;
    const CellIndex origin = Coord_Cell(Coord);
    for (const CellIndex* at = Class->ExitList; *at != CELL_LIST_END; ++at) {
        const int cell = origin + *at;
        // The object's own check decides; the building only lists exits.
        if (In_Grid(cell) && MapScreen.In_Map(cell) && object->Cell_Entry_Check(CellIndex(cell), 0) == MOVE_OK) {
            return CellIndex(cell);
        }
    }
    return 0;
}

int Building::Cargo_Pips() const
{
    if (!Class) return TechnoObject::Cargo_Pips();
    if (!House || !Class) return 0;
    // The fill is an 8-bit fraction, where 256 is full. With 500 of 1000 stored and 10 pips it is
    // 128, and (10 * 128 + 128) / 256 gives 5. The product is taken in 64 bits so that large sums
    // do not overflow, and a capacity of 0 is kept out of the division.
    const int32_t fraction =
        House->Capacity > 0 ? int32_t(int64_t(House->Davezozo) * 256 / House->Capacity) : House->Davezozo;
    return (Class->Pip_Capacity() * fraction + 128) / 256;
}

const uint8_t* Building::Colour_Remap() const
{
    if (!Class) return TechnoObject::Colour_Remap();
    return House ? House->Choose_Remap_Table(Flash.Is_Flashing(), false) : TechnoObject::Colour_Remap();
}

// ---------------------------------------------------------------- the player's orders

ActionType Building::Action_For(const GameObject* object) const
{
    // The base class picks the action and this method only takes actions away. A click on the
    // building itself survives if the player owns it, it is a factory for soldiers, vehicles or
    // aircraft, and the house has at least two of that kind to choose between. A factory for
    // structures leaves kind at -1 and is refused.
    ActionType action = TechnoObject::Action_For(object);
    if (!Class) return action;
    if (action == ACTION_SELF) {
        const bool own = Is_Owned_By_Player();
        int kind = -1;
        switch (Class->Produces) {
        case ClassKind::InfantryType: kind = House::FACTORIES_INFANTRY; break;
        case ClassKind::VehicleType: kind = House::FACTORIES_UNITS; break;
        case ClassKind::AircraftType: kind = House::FACTORIES_AIRCRAFT; break;
        default: break;
        }
        if (!own || kind < 0 || !Class->Has_Building_Flag(BuildingType::IS_FACTORY) || House->FactoryCount[kind] < 2) {
            action = ACTION_NONE;
        }
    }
    if (action == ACTION_ATTACK && Is(STRUCT_SAM)) action = ACTION_NONE;
    // A building cannot be sent anywhere, so a move offered by the base class is dropped. The cell
    // version below does the same.
    if (action == ACTION_MOVE) action = ACTION_NONE;
    return action;
}

ActionType Building::Action_For(CellIndex cell) const
{
    if (!Class) return TechnoObject::Action_For(cell);
    ActionType action = TechnoObject::Action_For(cell);
    if (action == ACTION_MOVE) return ACTION_NONE;
    if (action == ACTION_ATTACK && Is(STRUCT_SAM)) return ACTION_NONE;
    return action;
}

void Building::Order_With_Click(ActionType action, GameObject* object)
{
    if (!Class) return TechnoObject::Order_With_Click(action, object);
    if (action == ACTION_ATTACK && object) {
        Player_Order_Mission(MISSION_ATTACK, object->Target_Number(), TARGET_NONE);
        return;
    }
    // The click changes nothing here. It posts an event carrying this building's target number, so
    // the flag is not touched directly from the interface.
    if (action == ACTION_SELF && Class && Class->Has_Building_Flag(BuildingType::IS_FACTORY)) {
        // A full outgoing list drops the event.
        Post_Primary_Event(Target_Number());
        return;
    }
    TechnoObject::Order_With_Click(action, object);
}

void Building::Order_With_Click(ActionType action, CellIndex cell)
{
    if (!Class) return TechnoObject::Order_With_Click(action, cell);
    if (action == ACTION_ATTACK) {
        Player_Order_Mission(MISSION_ATTACK, As_Target(cell), TARGET_NONE);
        return;
    }
    TechnoObject::Order_With_Click(action, cell);
}

// This is a toggle. A leader gives up the flag and no other factory takes it over. Otherwise the
// flag is first cleared on the owner's other buildings with the same Produces and then set here,
// so one owner has at most one leader of a kind after this branch.
bool Building::Switch_Primary()
{
    if (Flags & IS_LEADER) {
        Flags &= ~uint32_t(IS_LEADER);
    } else {
        for (int i = 0; i < Buildings.Count(); ++i) {
            Building* other = Buildings[i];
            if (other == this || other->House != House || !other->Class || !Class) continue;
            if (other->Class->Produces == Class->Produces) other->Flags &= ~uint32_t(IS_LEADER);
        }
        Flags |= IS_LEADER;
        if (Is_Owned_By_Player()) Say(SPEECH_PRIMARY);
    }
    Mark_Area(MARK_CHANGE);
    return (Flags & IS_LEADER) != 0;
}

void Building::Refresh_Buildables()
{
    // The sidebar belongs to the local player, so buildings of others, buildings off the map and
    // undiscovered ones add nothing to it.
    if (!Class || !Is_Owned_By_Player() || In_Limbo() || !Is_Discovered_By_Player()) return;
    int count = 0;
    switch (Class->Produces) {
    case ClassKind::InfantryType: count = 20; break;
    case ClassKind::VehicleType: count = 22; break;
    case ClassKind::AircraftType: count = 5; break;
    case ClassKind::StructureType: count = BUILDING_TYPE_COUNT; break;
    default: return;
    }
    for (int type = 0; type < count; ++type) {
        // ActLike is passed as the side, not the owner's house, so what is offered depends on whom
        // the building acts for. Type ids from count upwards are not tried.
        if (Can_Build_Kind(*House, Class->Produces, type, ActLike)) {
            MapScreen.Add(int(Class->Produces), type);
        }
    }
}

bool Building::Adjacent_To_Own(const ::House* house, const BuildingType& type, CellIndex cell)
{
    if (!house) return false;
    // Computer houses skip the neighbour rule altogether. For a human house it is enough that one
    // of the eight neighbours of one footprint cell carries the house as its owner or holds one of
    // its buildings.
    if (!house->Is_Human()) return true;
    const HouseTypeId id = house->Class_Id();
    for (const CellIndex* at = type.Footprint(true); at && *at != CELL_LIST_END; ++at) {
        const int here = cell + *at;
        if (!In_Grid(here) || !MapScreen.In_Map(here)) return false;
        for (int dir = 0; dir < 8; ++dir) {
            const int next = here + AdjacentCell[dir];
            // A neighbour needs only to lie inside the map array, which makes the lookup after it
            // valid. The footprint cell itself must also lie in the playable map.
            if (!In_Grid(next)) continue;
            MapCell& near = MapScreen[next];
            if (near.Owner == uint8_t(id)) return true;
            GameObject* building = near.Building_Here();
            if (building && building->Owner() == id) return true;
        }
    }
    return false;
}

// The result is true when something stood in the way, even if it was just told to scatter, because
// it still needs time to leave. Let_Out_Result turns that into "try again later". Footprint cells
// outside the map are passed over.
bool Building::Clear_Footprint(const TechnoType& type, CellIndex cell)
{
    bool found = false;
    for (const CellIndex* at = type.Footprint(false); at && *at != CELL_LIST_END; ++at) {
        const int here = cell + *at;
        if (!In_Grid(here) || !MapScreen.In_Map(here)) continue;
        for (GameObject* object = MapScreen[here].First_Occupant(); object; object = object->Next) {
            if (!object->Has_Techno_Layer()) continue;
            found = true;
            TechnoObject* techno = static_cast<TechnoObject*>(object);
            if (Is_Friendly_To(techno)) {
                MapScreen[here].Scatter_Occupants(Cell_Coord(CellIndex(here)), true);
                // Scattering acts on the whole cell and may change its occupant list, so the walk
                // along Next ends here and goes on with the next cell.
                break;
            }
            // An unfriendly object is not moved but remembered. With several of them in the way,
            // the last one found is kept.
            WhomToRepay = techno->Target_Number();
        }
    }
    return found;
}

// ---------------------------------------------------------------- production exits

int Building::Let_Out_Result(GameObject* object)
{
    if (!object || !Class || !object->Has_Techno_Layer()) return 0;
    TechnoObject* techno = static_cast<TechnoObject*>(object);
    // The flag is set before the outcome is known and stays set when the object cannot be let out.
    techno->Flags |= IS_LOCATED;
    const ::Coord exit = XY_Coord(Coord_X(Coord) + Coord_X(Class->ExitOffset), Coord_Y(Coord) + Coord_Y(Class->ExitOffset));
    switch (object->Kind_Of()) {
    case ClassKind::Infantry:
    case ClassKind::Vehicle:
        if (Is(STRUCT_WEAP)) {
            // ScenarioInit is raised for this one placement because the object starts inside the
            // factory. It is lowered before the result is tested, so the failure return cannot
            // leave it raised. Hear_Radio also relaxes its docking checks while it is above 0.
            ++ScenarioInit;
            const bool placed = techno->Put_On_Map(exit, 160);
            --ScenarioInit;
            if (!placed) return 0;
            // The object gives up its cells, is set to the exact exit point, and takes cells
            // again. If Coord changed while it was marked down, a later lift would clear other
            // cells than the ones it had taken.
            techno->Mark_Area(MARK_UP);
            techno->Coord = exit;
            techno->Mark_Area(MARK_DOWN);
            // The order to unload starts Unload_Mission_Step, which works the door and finds the
            // object through Radio, so the link is made first.
            Transmit_Link(techno);
            Order_Mission(MISSION_UNLOAD);
            return 2;
        }
        if (Is(STRUCT_PROC)) {
            if (object->Kind_Of() != ClassKind::Vehicle) {
                object->Step_Aside(0, true);
                return 0;
            }
            ::Coord at = XY_Coord(Coord_X(Coord) + 96, Coord_Y(Coord) + 85);
            if (!techno->Put_On_Map(at, 144)) return 0;
            // Both facings are set together, so the vehicle does not begin to turn back to an
            // older desired facing. With 256 steps to the circle, 144 points a little west of
            // south.
            techno->BodyFacing.Current = techno->BodyFacing.Desired = 144;
            Transmit_Link(techno);
            techno->Order_Mission(MISSION_HARVEST);
            Drive_Track(techno, TRACK_REFINERY_EXIT, Cell_Coord(South_West_Cell(Body_Centre())), 128);
            // Harvest_Mission_Step releases the emptied harvester through this branch and does not
            // look at the result.
            return 0;
        }
        if (Is(STRUCT_AFLD)) {
            // The cargo plane brings a new object of the type; the factory's own goes.
            const AircraftType* plane = AircraftType::Type_Record(AIRCRAFT_CARGO_PLANE);
            if (House && plane &&
                Do_Reinforcements(House, &techno->Techno_Type_Class(), plane, TMISSION_NONE, int32_t(Target_Number()))) {
                // The product goes only after the reinforcement has been arranged; on failure it
                // still exists and the caller must deal with it. After this delete the pointer
                // must not be used, so the method returns at once.
                delete object;
                return 2;
            }
            return 0;
        }
        if (Is(STRUCT_PYLE) || Is(STRUCT_HAND)) {
            const CellIndex cell = Find_Way_Out(object);
            if (cell == 0) return 0;
            const int dx = Cell_X(cell) - Cell_X(Coord_Cell(Body_Centre()));
            const int dy = Cell_Y(cell) - Cell_Y(Coord_Cell(Body_Centre()));
            // The cell difference is laid around the point 0x4000, because coordinates below zero
            // are to be avoided. An exit one cell west and one south becomes 0x3F00, 0x4100, which
            // lies south-west. Facing_Dir and Dir_Facing then round the angle to one of the eight
            // main directions for the placement.
            const Facing facing = Direction_To(XY_Coord(0x4000, 0x4000), XY_Coord(0x4000 + dx * 256, 0x4000 + dy * 256));
            // The door of a barracks may lie on one of its own cells, which
            // no soldier may enter: it steps out as from the weapons factory.
            ++ScenarioInit;
            const bool placed = techno->Put_On_Map(exit, Dir_Facing(Facing_Dir(facing)));
            --ScenarioInit;
            if (!placed) return 0;
            techno->Order_Mission(MISSION_MOVE);
            techno->Order_Destination(As_Target(cell));
            if (Transmit_Link(techno)) Send_Radio(RADIO_UNLOAD, techno);
            return 2;
        }
        return 0;

    case ClassKind::Aircraft: {
        // A contact means the pad is taken. The aircraft then starts in the column just outside
        // the playable map, on the side nearer the pad, in a random row. With a left edge of 10, a
        // width of 40 and a pad in column 40, it starts in column 50 and flies to a clear cell
        // near the pad.
        if (Radio) {
            const int x = Cell_X(Coord_Cell(Coord)) < 32 ? MapScreen.MapCellX - 1 : MapScreen.MapCellX + MapScreen.MapCellWidth;
            const int y = MapScreen.MapCellY + Random_In_Range(0, MapScreen.MapCellHeight - 1);
            if (!techno->Put_On_Map(Cell_Coord(XY_Cell(x & 63, y & 63)), 0)) return 0;
            techno->Order_Mission(MISSION_MOVE);
            const CellIndex near = Nearby_Clear_Cell();
            techno->Order_Destination(near ? As_Target(near) : TARGET_NONE);
            return 2;
        }
        const AircraftObject* craft = As_Aircraft(techno);
        const Facing facing = craft ? craft->Landing_Facing() : 0;
        if (!techno->Put_On_Map(Dock_Point(), facing)) return 0;
        Transmit_Link(techno);
        return 2;
    }

    case ClassKind::Structure: {
        // Structures come out by themselves only for computer houses. Without a planned node there
        // is no place for the product and the result is 0, which makes Factory_Upkeep cancel it.
        if (!House || House->Is_Human()) return 0;
        const int type = Type_Number(techno);
        // The planned spot of the first building of the type the plan still lacks.
        const BaseNode* node = Base.House == uint8_t(House->Class_Id()) && type >= 0 ? Base.Next_Buildable(type) : nullptr;
        const ::Coord at = node ? node->Coord : 0;
        if (!at) return 0;
        if (Clear_Footprint(static_cast<const TechnoType&>(techno->Type_Of()), Coord_Cell(at))) return 1;
        return techno->Put_On_Map(at, 0) ? 2 : 0;
    }
    default: return 0;
    }
}

bool Building::Transmit_Link(TechnoObject* object)
{
    return Send_Radio(RADIO_HELLO, object) == RADIO_ROGER;
}

// The first part serves both human and computer owners: it delivers a finished product. The rest
// is the computer's own production and either drops a stalled job or starts a new one. A null
// Factory stands for "nothing in work", so it is cleared after every delete here.
void Building::Factory_Upkeep()
{
    if (Factory && Factory->Finished() && PlacementDelay.Expired()) {
        switch (Let_Out_Result(Factory->Object())) {
        case 0:
            Factory->Cancel();
            delete Factory;
            Factory = nullptr;
            break;
        // The product stays in the factory, and the delay gives the objects scattered by
        // Clear_Footprint time to leave before the next attempt.
        case 1: PlacementDelay.Set(45); break;
        default:
            // The object has left the factory by now, so the job is cleared as done and not
            // cancelled as in case 0. This has to happen before the factory is deleted.
            Factory->Clear_Done();
            delete Factory;
            Factory = nullptr;
            break;
        }
    }
    if (!House || House->Is_Human() || BState == 0 || Mission == MISSION_CONSTRUCTION ||
        Mission == MISSION_DECONSTRUCTION) {
        return;
    }
    const ClassKind kind = Class->Produces;
    if (kind == ClassKind::None) return;
    if (Factory) {
        // A stopped job is dropped; one that has paid its last slice early still runs.
        if (Factory->StepLength == 0 && !Factory->Finished() && PlacementDelay.Expired()) {
            Factory->Cancel();
            delete Factory;
            Factory = nullptr;
        }
        return;
    }
    // The house must have more than 10 in money before a job begins; exactly 10 is too little.
    if (!(House->Flags & House::IS_STARTED) || House->Total_Money() <= 10) return;
    const TechnoType* type = House->Suggest_New_Object(Production_Kind(kind));
    if (!type) return;
    Factory = new ::Factory();
    if (!Factory) return;
    // If the type is refused, the new factory is deleted at once. Left in place it would look like
    // a running job to the test above.
    if (!Factory->Set_Object_Type(*type, House)) {
        delete Factory;
        Factory = nullptr;
        return;
    }
    Factory->Start();
}

// ---------------------------------------------------------------- docking

RadioMessage Building::Hear_Radio(RadioObject* from, RadioMessage message, int32_t& param)
{
    if (!Class) return TechnoObject::Hear_Radio(from, message, param);
    TechnoObject* sender = As_Techno(from);
    switch (message) {
    case RADIO_OVER_OUT:
        Begin_Mode(BSTATE_IDLE);
        return TechnoObject::Hear_Radio(from, message, param);

    case RADIO_UNLOADED:
        // A vehicle still within one and a half cells of the pad's centre gets a plain answer, and
        // the base class does not hear the message. From further out the base class handles it,
        // and the sender is told to move off.
        if (Is(STRUCT_FIX) && from && ::Distance(from->Coord, Body_Centre()) < 384) return RADIO_ROGER;
        TechnoObject::Hear_Radio(from, message, param);
        return Is(STRUCT_WEAP) || Is(STRUCT_AFLD) || Is(STRUCT_FIX) ? RADIO_RUN_AWAY : RADIO_ROGER;

    case RADIO_BUILDING:
        Order_Mission(MISSION_REPAIR);
        return RADIO_ROGER;

    case RADIO_COMPLETE:
        // A building being sold keeps that mission; going back to guard here would break off the
        // sale.
        if (Mission != MISSION_DECONSTRUCTION) Order_Mission(MISSION_GUARD);
        return RADIO_ROGER;

    // The building leads the approach step by step. It asks whether the sender needs to move,
    // sends it to the docking target and waits for the answer that it is on the depot. An answer
    // that does not fit is returned as it is, so the sender simply asks again later and the talk
    // starts over from the top.
    case RADIO_TRYING_TO_LOAD: {
        TechnoObject::Hear_Radio(from, message, param);
        // The message can arrive many times during one approach. The state is begun only once, or
        // the animation would start afresh each time.
        if (Is(STRUCT_PROC) && BState != BSTATE_FULL) Begin_Mode(BSTATE_FULL);
        RadioMessage answer = Send_Radio(RADIO_NEED_TO_MOVE, from);
        if (answer != RADIO_ROGER) return answer;
        int32_t where;
        if (Is(STRUCT_HPAD)) {
            where = Target_Number();
        } else if (Is(STRUCT_FIX)) {
            Send_Radio(RADIO_TETHER, from);
            where = As_Target(Coord_Cell(Body_Centre()));
        } else {
            where = As_Target(South_West_Cell(Body_Centre()));
        }
        answer = Send_Radio(RADIO_MOVE_HERE, where, from);
        if (answer != RADIO_ON_DEPOT) return answer;
        Send_Radio(RADIO_TETHER, from);
        // The harvester must back in after arriving. If it refuses, it is told to step aside so
        // that it does not block the dock.
        if (Is(STRUCT_PROC) && Send_Radio(RADIO_BACKUP_NOW, from) != RADIO_ROGER && from) from->Step_Aside(0, true);
        return RADIO_ROGER;
    }

    case RADIO_CAN_LOAD: {
        if (BState == BSTATE_CONSTRUCTION) return RADIO_NEGATIVE;
        // One contact at a time is served. While ScenarioInit is raised, both this check and the
        // refinery's empty-hold check are waived.
        if (ScenarioInit <= 0 && Radio) return RADIO_NEGATIVE;
        if (!sender) return RADIO_NEGATIVE;
        const ClassKind kind = sender->Kind_Of();
        bool accept = false;
        if (Is(STRUCT_PROC)) {
            accept = kind == ClassKind::Vehicle && Type_Number(sender) == 10 &&
                     (ScenarioInit > 0 || !Cargo.Is_Something_Attached());
        } else if (Is(STRUCT_HPAD)) {
            accept = kind == ClassKind::Aircraft &&
                     !static_cast<const AircraftType&>(sender->Type_Of()).Is_Fixed_Wing();
        } else if (Is(STRUCT_AFLD)) {
            accept = kind == ClassKind::Aircraft && Type_Number(sender) == AIRCRAFT_CARGO_PLANE;
        } else if (Is(STRUCT_FIX)) {
            accept = kind == ClassKind::Vehicle || kind == ClassKind::Aircraft;
        }
        if (!accept) return RADIO_NEGATIVE;
        // The call goes straight to RadioObject and passes by TechnoObject's handling of the
        // message. It is made only after the sender has been accepted, so a refused one does not
        // reach it.
        RadioObject::Hear_Radio(from, message, param);
        return RADIO_ROGER;
    }

    // This is only a question and changes nothing. The refinery must be on the map, free of
    // contacts, empty, and of the same house as the sender.
    case RADIO_ARE_REFINERY:
        if (Cargo.How_Many() >= 1 || Radio || In_Limbo()) return RADIO_NEGATIVE;
        if (Is(STRUCT_PROC) && sender && sender->House == House) return RADIO_ROGER;
        return RADIO_NEGATIVE;

    case RADIO_IM_IN:
        // Docking is refused once the building is being sold, as its mission would otherwise be
        // replaced by one of the orders below.
        if (Mission == MISSION_DECONSTRUCTION) return RADIO_NEGATIVE;
        if (Is(STRUCT_PROC)) {
            ++ScenarioInit;
            Begin_Mode(BSTATE_ACTIVE);
            --ScenarioInit;
            Mark_Area(MARK_CHANGE);
            Order_Mission(MISSION_HARVEST);
            // The answer asks the harvester to attach itself. Harvest_Mission_Step expects to find
            // it as the first object in Cargo from its status 2 on.
            return RADIO_ATTACH;
        }
        if (Is(STRUCT_HPAD)) {
            Order_Mission(MISSION_REPAIR);
            // The aircraft sleeps while it is served, and Repair_Mission_Step gives it back the
            // guard mission when the reload ends.
            if (sender) sender->Order_Mission(MISSION_SLEEP);
            return RADIO_ROGER;
        }
        if (Is(STRUCT_FIX)) {
            BFlags |= ANIM_DONE;
            Order_Mission(MISSION_REPAIR);
            if (sender) sender->Order_Mission(MISSION_SLEEP);
            return RADIO_ROGER;
        }
        return TechnoObject::Hear_Radio(from, message, param);

    default: return TechnoObject::Hear_Radio(from, message, param);
    }
}

// ---------------------------------------------------------------- firing

FireStatus Building::Fire_Readiness(Target target, int which) const
{
    const FireStatus status = TechnoObject::Fire_Readiness(target, which);
    if (status != FIRE_OK || !Class) return status;
    if (Class->Has_Flag(TechnoType::HAS_TURRET)) {
        if (BodyFacing.Is_Rotating()) return FIRE_ROTATING;
        // The difference wraps as a signed byte, so the short way round counts. With the target at
        // 2 and the turret at 252 it is 6, not -250, and the shot is allowed. Up to 8 of the 256
        // steps either way pass.
        const int off = int8_t(uint8_t(Direction_To(Body_Centre(), Target_To_Coord(target)) - BodyFacing.Current));
        if (std::abs(off) > 8) return FIRE_FACING;
    }
    // Too little power and an uncharged beam answer "busy", which Attack_Mission_Step treats as a
    // reason to wait. The target is kept and the shot follows once Power_Ratio reaches 256 or
    // Beam_Charge has set CHARGED.
    if (Is(STRUCT_ATWR) && House && House->Power_Ratio() < 256) return FIRE_BUSY;
    if (Class->PrimaryWeapon == WEAPON_LASER && !Has_Flag(CHARGED)) return FIRE_BUSY;
    return FIRE_OK;
}

// The bits are added to whatever the caller asked for, and the base class does the search. The
// anti-air site adds only aircraft, unless its bullet homes, in which case vehicles are added as
// well.
Target Building::Pick_Best_Threat(uint16_t threat)
{
    if (!Class) return TechnoObject::Pick_Best_Threat(threat);
    if (Is(STRUCT_SAM)) {
        threat |= THREAT_AIR;
    } else {
        threat |= 0x99;
        if (House && !House->Is_Human()) threat |= THREAT_BUILDINGS;
    }
    const WeaponType* weapon = Weapon(0);
    if (weapon && (Bullet_Type_Flags(weapon->Bullet) & BULLET_HOMING)) {
        threat |= THREAT_VEHICLES;
    }
    return TechnoObject::Pick_Best_Threat(threat);
}

void Building::Order_Target(Target target)
{
    // A weapon that can never reach it drops it.
    if (!Is(STRUCT_SAM) && target != TARGET_NONE && Class) {
        const WeaponType* weapon = Weapon(0);
        const GameObject* object = Target_To_Object(target);
        // Only an aircraft in the air is out of reach; at altitude 0 it may be targeted like other
        // objects. The refused target is passed on as none, so the base class is told to hold no
        // target instead of keeping the old one.
        if (weapon && object && object->Kind_Of() == ClassKind::Aircraft &&
            static_cast<const AircraftObject*>(object)->Altitude > 0 &&
            !(Bullet_Type_Flags(weapon->Bullet) & BULLET_HOMING)) {
            target = TARGET_NONE;
        }
    }
    TechnoObject::Order_Target(target);
}

// With a target and full power the building goes from no flag to CHARGING and then to CHARGED, and
// stays charged until Shoot_At clears it. Losing the target or the power drops the charge at once,
// whole or partial, and the next one starts from stage 0.
void Building::Beam_Charge()
{
    const bool power = House && House->Power_Ratio() > 255;
    if (FireTarget != TARGET_NONE && power) {
        if (!Has_Flag(CHARGING) && !Has_Flag(CHARGED)) {
            BFlags |= CHARGING;
            AnimStage.Stage = 0;
            AnimStage.Countdown = AnimStage.Rate = 15;
            Sound(SOUND_BEAM_CHARGE, Coord);
        }
        if (Has_Flag(CHARGING)) {
            // The countdown equals the rate only when a stage has just begun, so the building is
            // marked for redraw once a stage and not on every call.
            if (AnimStage.Countdown == AnimStage.Rate) Mark_Area(MARK_CHANGE);
            // The animation has to pass stages 0 to 3 at a rate of 15, so a full charge takes four
            // such periods. A rate of 0 then stops the animation.
            if (AnimStage.Stage > 3) {
                BFlags = uint8_t((BFlags | CHARGED) & ~CHARGING);
                AnimStage.Countdown = AnimStage.Rate = 0;
            }
        }
    } else if (Has_Flag(CHARGING) || Has_Flag(CHARGED)) {
        BFlags &= uint8_t(~(CHARGING | CHARGED));
        AnimStage.Stage = 0;
        AnimStage.Countdown = AnimStage.Rate = 0;
        Mark_Area(MARK_CHANGE);
    }
}

Bullet* Building::Shoot_At(Target target, int which)
{
    Bullet* bullet = TechnoObject::Shoot_At(target, which);
    if (!bullet || !Class) return bullet;
    // The facing is rounded to the nearest of eight directions: 250 gives (250 + 16) / 32 = 8,
    // which wraps to 0, north. The sum is an int, so it does not wrap too early.
    const uint8_t dir = uint8_t(((BodyFacing.Current + 16) / 32) % 8);
    if (Is(STRUCT_SAM)) {
        Anim_At(ANIM_SAMFIRE + dir, Body_Centre(), this, 0, 1);
    } else {
        const WeaponType* weapon = Weapon(which);
        if (weapon && weapon->Sound != 255) Sound(weapon->Sound, Coord);
        const int projectile = weapon ? weapon->Bullet : -1;
        if (projectile == BULLET_MINIGUN) {
            Anim_At(ANIM_MINIGUN + dir, Muzzle_Coord(which), this, 0, 1);
        } else if (projectile == BULLET_LASER) {
            // The shot uses up the charge. Without this the beam could fire again as soon as it
            // was rearmed, with no new charge from Beam_Charge.
            BFlags &= uint8_t(~(CHARGING | CHARGED));
            AnimStage.Stage = 0;
            AnimStage.Countdown = AnimStage.Rate = 0;
            // What each machine's view shows may differ; the world does not.
            if (Draw_Beam(Muzzle_Coord(which), Target_To_Coord(target))) MapScreen.Mark_Dirty(false);
            // The mark is made outside the view test, because the random draw must happen on every
            // machine. If only those that see the beam drew a number, their random sequences would
            // part.
            Smudge::Create(Random_In_Range(6, 11), Target_To_Coord(target), uint8_t(HOUSE_NONE));
        } else {
            Anim_At(ANIM_GUNFIRE, Muzzle_Coord(which), this, 0, 1);
        }
    }
    Mark_Area(MARK_CHANGE);
    return bullet;
}

// ---------------------------------------------------------------- missions

int Building::Guard_Mission_Step()
{
    if (!Class) return TechnoObject::Guard_Mission_Step();
    // An unarmed building only starts its idle animation once. The repair pad alone goes on
    // watching: a contact that is entering, lies within a quarter cell of the centre and has
    // stopped needing orders starts the repair mission.
    if (!Has_Weapon()) {
        if (Status == 0) {
            Begin_Mode(BSTATE_IDLE);
            Status = 1;
        } else if (Is(STRUCT_FIX) && Radio) {
            TechnoObject* contact = As_Techno(Radio);
            if (contact && contact->Mission == MISSION_ENTER && ::Distance(contact->Coord, Body_Centre()) < 64 &&
                Send_Radio(RADIO_NEED_TO_MOVE) == RADIO_ROGER) {
                Order_Mission(MISSION_REPAIR);
            }
        }
        return 75;
    }
    BFlags |= ANIM_DONE;
    if (FireTarget == TARGET_NONE) Order_Target(Pick_Best_Threat(THREAT_NORMAL));
    // Without a target the next search comes after 7, so armed buildings look around more often
    // than the 75 of unarmed ones.
    if (FireTarget == TARGET_NONE) return 7;
    Order_Mission(MISSION_ATTACK);
    return 1;
}

int Building::Attack_Mission_Step()
{
    if (!Class) return TechnoObject::Attack_Mission_Step();
    // The launcher runs its own cycle. Status 1 raises it, 2 and 3 aim and fire the first shot, 4
    // and 5 the second, 6 turns it back to north, and 7 lowers it before 0 begins again. A target
    // lost on the way leads to 6 or 7, so it is always lowered properly.
    if (Is(STRUCT_SAM)) {
        switch (Status) {
        case 0:
            BFlags |= ANIM_DONE;
            if (FireTarget != TARGET_NONE) {
                AnimStage.Stage = 0;
                AnimStage.Countdown = AnimStage.Rate = 2;
                Status = 1;
                return 1;
            }
            Order_Mission(MISSION_GUARD);
            return 15;
        case 1:
            if (AnimStage.Stage >= 15) {
                AnimStage.Countdown = AnimStage.Rate = 0;
                BodyFacing.Current = BodyFacing.Desired = 0;
                // The target may have gone while the launcher came up. Nothing has turned yet, so
                // it can be lowered directly without passing through status 6.
                Status = FireTarget != TARGET_NONE ? 2 : 7;
            }
            return 1;
        case 2:
        case 4:
            if (FireTarget == TARGET_NONE || !Target_To_Object(FireTarget)) {
                FireTarget = TARGET_NONE;
                Status = 6;
                return 15;
            }
            {
                const Facing want = Direction_To(Body_Centre(), Target_To_Coord(FireTarget));
                // Turning ends only on an exact match with the wanted facing. Fire_Readiness is
                // looser and accepts up to 8 steps off, so a slowly moving target does not at once
                // send the launcher back to turning.
                if (!BodyFacing.Is_Rotating() && BodyFacing.Current == want) {
                    Status = uint8_t(Status + 1);
                } else {
                    BodyFacing.Set_Desired(want);
                }
            }
            return 1;
        case 3:
        case 5: {
            const bool first = Status == 3;
            if (FireTarget == TARGET_NONE) {
                Status = 6;
                return 1;
            }
            switch (Fire_Readiness(FireTarget, 0)) {
            case FIRE_OK:
                Shoot_At(FireTarget, 0);
                Status = first ? 4 : 6;
                return first ? 1 : 45;
            // The target has moved out of the firing angle. The launcher goes back to the turning
            // status of the same shot, so a first shot is not skipped and a second one not
            // repeated.
            case FIRE_FACING: Status = first ? 2 : 4; return 1;
            case FIRE_ILLEGAL:
            case FIRE_CANT:
            case FIRE_RANGE:
                FireTarget = TARGET_NONE;
                Status = 6;
                return 1;
            // Rearming, turning and the like pass by themselves, so the status stays and the
            // question is put again on the next step.
            default: return 1;
            }
        }
        case 6:
            BodyFacing.Set_Desired(0);
            if (!BodyFacing.Is_Rotating() && BodyFacing.Current == 0) {
                // Lowering starts at stage 48 and ends beyond 62. It may begin only when the
                // launcher faces north again, since those frames carry no facing.
                AnimStage.Stage = 48;
                AnimStage.Countdown = AnimStage.Rate = 2;
                Status = 7;
            }
            return 1;
        case 7:
            if (AnimStage.Stage > 62) {
                AnimStage.Stage = 0;
                AnimStage.Countdown = AnimStage.Rate = 0;
                Status = 0;
            }
            return 15;
        default: Status = 0; return 15;
        }
    }
    BFlags |= ANIM_DONE;
    switch (Fire_Readiness(FireTarget, 0)) {
    case FIRE_OK: Shoot_At(FireTarget, 0); return 1;
    case FIRE_REARM:
    case FIRE_BUSY: return 1;
    case FIRE_FACING:
        BodyFacing.Set_Desired(Direction_To(Body_Centre(), Target_To_Coord(FireTarget)));
        return 2;
    case FIRE_CLOAKED: End_Cloak(); return 15;
    case FIRE_ROTATING:
    case FIRE_MOVING: return 15;
    default:
        if (uint8_t(Fire_Readiness(FireTarget, 0)) >= 11) return 15;
        Order_Target(TARGET_NONE);
        Order_Mission(MISSION_GUARD);
        // The guard mission takes over right away, so the building does not spend another step
        // attacking without a target.
        Begin_Mission_Now();
        return 15;
    }
}

int Building::Harvest_Mission_Step()
{
    if (!Class) return TechnoObject::Harvest_Mission_Step();
    // A hold emptied under it (its harvester deleted) leaves nothing to do.
    TechnoObject* harvester = Cargo.First() && Cargo.First()->Has_Techno_Layer()
                                  ? static_cast<TechnoObject*>(Cargo.First())
                                  : nullptr;
    // From status 2 on the harvester is used without further null checks, so an empty hold must be
    // caught before the switch.
    if ((Status == 2 || Status == 3) && !harvester) {
        Begin_Mode(BSTATE_IDLE);
        Order_Mission(MISSION_GUARD);
        return 1;
    }
    switch (Status) {
    case 0:
        Begin_Mode(BSTATE_ACTIVE);
        Status = 1;
        break;
    case 1:
        if (Has_Flag(ANIM_DONE)) {
            Status = 2;
            Begin_Mode(BSTATE_AUX1);
        }
        break;
    case 2:
        if (Has_Flag(ANIM_DONE)) {
            const CellIndex cell = South_West_Cell(Body_Centre());
            const uint32_t rules = SpecialFlags;
            // The exit cell must be clear before the harvester drives out. The rule bit is raised
            // just for this call, and the whole flag word is put back afterwards.
            SpecialFlags |= RULE_FORCE_SCATTER;
            if (In_Grid(cell)) MapScreen[cell].Scatter_Occupants(Cell_Coord(cell), true);
            SpecialFlags = rules;
            const int32_t bail =
                harvester->Kind_Of() == ClassKind::Vehicle ? static_cast<DriveObject*>(harvester)->Unload_Bail() : 0;
            if (House) House->Gather(bail);
            // One load is taken and paid each time this point is reached. The status does not move
            // on until the harvester reports itself empty, and only then does the closing
            // animation begin.
            if (harvester->Cargo_Fullness() == 0) {
                Begin_Mode(BSTATE_AUX2);
                Status = 3;
            }
        }
        break;
    case 3:
        if (Has_Flag(ANIM_DONE)) {
            // The harvester leaves the hold before it is put on the map, so it does not exist in
            // both places. A null object is refused by Let_Out_Result.
            GameObject* object = Cargo.Detach_Object();
            Let_Out_Result(object);
            Order_Mission(MISSION_GUARD);
        }
        break;
    default: break;
    }
    return 1;
}

int Building::Repair_Mission_Step()
{
    if (!Class) return TechnoObject::Repair_Mission_Step();
    if (Is(STRUCT_FACT)) {
        if (Status == 0) {
            Begin_Mode(BSTATE_ACTIVE);
            Status = 1;
        } else if (!Radio) {
            Order_Mission(MISSION_GUARD);
        }
        return 1;
    }
    if (Is(STRUCT_FIX)) {
        switch (Status) {
        case 0:
            if (!Radio) {
                Begin_Mode(BSTATE_IDLE);
                Order_Mission(MISSION_GUARD);
                return 7;
            }
            BFlags &= uint8_t(~ANIM_DONE);
            // The pad waits until the visitor answers and stands within 16 leptons of the centre,
            // a sixteenth of a cell. Radio is read again after the message, since the exchange
            // itself may end the contact.
            if (Send_Radio(RADIO_STATIC) == RADIO_ROGER && Radio && ::Distance(Radio->Coord, Body_Centre()) < 16) {
                Status = 1;
                return 3;
            }
            return 7;
        case 1:
            if (!Radio) {
                Order_Mission(MISSION_GUARD);
                return 7;
            }
            // Repair starts only for a contact that is standing still and below full strength,
            // which is 256. If it is not started, a computer owner sends the visitor away; for a
            // human one it may stay on the pad.
            if (Send_Radio(RADIO_NEED_TO_MOVE) == RADIO_ROGER && Radio && Radio->Strength_Fraction() < 256 &&
                Send_Radio(RADIO_REPAIR) == RADIO_ROGER) {
                Status = 2;
                Begin_Mode(BSTATE_ACTIVE);
            } else if (House && !House->Is_Human()) {
                Send_Radio(RADIO_RUN_AWAY);
            }
            return 7;
        case 2:
            if (!Radio) {
                Begin_Mode(BSTATE_IDLE);
                Status = 1;
                return 7;
            }
            // One repair step is asked for per finished animation, and clearing the flag makes the
            // next step wait for the next one. When the contact refuses, because it is whole or
            // cannot go on, status 1 looks at it afresh.
            if (Has_Flag(ANIM_DONE)) {
                BFlags &= uint8_t(~ANIM_DONE);
                if (Send_Radio(RADIO_NEED_TO_MOVE) == RADIO_ROGER) {
                    int32_t fraction = Strength_Fraction();
                    if (Send_Radio(RADIO_REPAIR, fraction) != RADIO_ROGER) {
                        Begin_Mode(BSTATE_IDLE);
                        Status = 1;
                    }
                }
            }
            return 7;
        default: Status = 0; return 7;
        }
    }
    if (Is(STRUCT_HPAD)) {
        TechnoObject* craft = As_Techno(Radio);
        switch (Status) {
        case 0:
            // A negative answer to "prepared" means that the aircraft still lacks something, and
            // only then does the reload begin. With no craft, one on the move or one already
            // prepared, the pad returns to guard.
            if (craft && Send_Radio(RADIO_NEED_TO_MOVE) == RADIO_ROGER &&
                Send_Radio(RADIO_PREPARED) == RADIO_NEGATIVE) {
                Begin_Mode(BSTATE_ACTIVE);
                craft->Order_Mission(MISSION_SLEEP);
                Status = 1;
                BFlags &= uint8_t(~ANIM_DONE);
            } else {
                Order_Mission(MISSION_GUARD);
            }
            return 3;
        case 1: {
            if (!Has_Flag(ANIM_DONE)) return 3;
            if (!craft || Send_Radio(RADIO_NEED_TO_MOVE) != RADIO_ROGER) {
                Order_Mission(MISSION_GUARD);
                return 3;
            }
            if (Send_Radio(RADIO_PREPARED) == RADIO_ROGER) {
                craft->Order_Mission(MISSION_GUARD);
                Order_Mission(MISSION_GUARD);
                return 3;
            }
            if (Send_Radio(RADIO_RELOAD) == RADIO_ROGER) {
                BFlags &= uint8_t(~ANIM_DONE);
                const int32_t ratio = House ? House->Power_Ratio() : 0;
                // Power shortens the reload by up to 15. A ratio of 256 gives (3840 + 128) / 256 =
                // 15 and a wait of 30, half power gives 8 and 37, and none gives 45. The cap keeps
                // surplus power from speeding it up further.
                int32_t faster = (ratio * 15 + 128) / 256;
                if (faster > 15) faster = 15;
                return 45 - faster;
            }
            // The reload was refused, so the aircraft is woken as well. Otherwise it would be left
            // asleep on the pad.
            craft->Order_Mission(MISSION_GUARD);
            Order_Mission(MISSION_GUARD);
            return 3;
        }
        default: Status = 0; return 3;
        }
    }
    return 15;
}

int Building::Missile_Mission_Step()
{
    if (!Class) return TechnoObject::Missile_Mission_Step();
    if (!Is(STRUCT_TMPL)) return 60;
    switch (Status) {
    case 0:
        BFlags &= uint8_t(~ANIM_DONE);
        Begin_Mode(BSTATE_ACTIVE);
        Status = 1;
        return 60;
    case 1:
        if (!Has_Flag(ANIM_DONE)) return 60;
        Begin_Mode(BSTATE_IDLE);
        Anim_At(ANIM_ATOMDOOR, Body_Centre(), this, 0, 1);
        Status = 2;
        return 14;
    case 2: {
        Bullet* up = Make_Bullet(BULLET_NUKE_UP, TARGET_NONE, this, 1, false);
        // A missile that cannot be made leaves the status at 2, and the launch is tried again
        // after 60. One that was made but could not be placed still belongs to this method and is
        // deleted first.
        if (!up) return 60;
        const ::Coord at = Offset_Coord(Body_Centre(), 1, 416);
        if (!up->Put_On_Map(at, 0)) {
            delete up;
            return 60;
        }
        Sound(SOUND_MISSILE, at);
        if (Is_Owned_By_Player()) Say(SPEECH_LAUNCH);
        Status = 3;
        return 120;
    }
    case 3: {
        // The target is read only now, after the rising missile has had its 120, and not at the
        // launch.
        const CellIndex aim = House ? House->NukeTarget : 0;
        Bullet* down = Make_Bullet(BULLET_NUKE_DOWN, As_Target(aim), this, 1, false);
        if (down) {
            // The falling missile starts in row 1 of the target's column and faces 128, straight
            // south.
            const ::Coord at = Cell_Coord(XY_Cell(Cell_X(aim), 1));
            if (down->Put_On_Map(at, 128)) {
                Say(SPEECH_INCOMING);
                Sound(SOUND_MISSILE, at);
            } else {
                delete down;
            }
        }
        // The status moves on even if the second missile could not be made or placed, so this step
        // is not repeated.
        Status = 4;
        return 105;
    }
    default: Order_Mission(MISSION_GUARD); return 60;
    }
}

int Building::Unload_Mission_Step()
{
    if (!Class) return TechnoObject::Unload_Mission_Step();
    if (!Is(STRUCT_WEAP)) {
        Order_Mission(MISSION_GUARD);
        return 15;
    }
    TechnoObject* contact = As_Techno(Radio);
    switch (Status) {
    case 0:
        if (contact) {
            // The new vehicle is held still at once, or it might move off before the door is open.
            contact->Order_Mission(MISSION_GUARD);
            contact->Begin_Mission_Now();
        }
        Door.Open(2, 11);
        Status = 1;
        break;
    case 1:
        if (Door.Is_Open()) {
            // The contact may be lost at any point of the sequence. The door still runs through
            // opening and closing, so the factory does not stay stuck in this mission.
            if (contact) {
                contact->Order_Mission(MISSION_MOVE);
                Drive_Track(contact, TRACK_FACTORY_EXIT, Cell_Coord(South_West_Cell(Body_Centre())), 128);
            }
            Status = 2;
        }
        break;
    case 2:
        // The vehicle is tethered until it has cleared the factory, and closing before that would
        // shut the door on it.
        if (!Is_Tethered()) {
            Door.Close(2, 11);
            Status = 3;
        }
        break;
    case 3:
        if (Door.Is_Closed()) Go_Idle(false);
        break;
    default: break;
    }
    return 7;
}

// ---------------------------------------------------------------- drawing

int Building::Draw_Frame(bool& build_up) const
{
    build_up = false;
    if (!Class) return 0;
    if (BState == BSTATE_CONSTRUCTION) {
        build_up = true;
        const BuildingAnim& anim = Class->Anims[BSTATE_CONSTRUCTION];
        // Selling plays the build-up backwards: with start 0 and 20 frames, stage 0 shows frame 19
        // and stage 19 shows frame 0.
        if (Mission == MISSION_DECONSTRUCTION) return anim.Start + anim.Count - AnimStage.Stage - 1;
        return AnimStage.Stage;
    }
    const int count = Class->ImageData ? Get_Shape_File_Count(Class->ImageData) : 0;
    // At a strength of 1 or less the last frame of the shape is shown, whatever the animation is
    // doing. An image that is not loaded counts as no frames and gives 0.
    if (Strength <= 1) return count > 0 ? count - 1 : 0;
    const bool damaged = Strength_Fraction() < 128;
    int frame = AnimStage.Stage;
    if (Is(STRUCT_OBLI)) {
        if (Has_Flag(CHARGED)) {
            frame = 3;
        } else if (!Has_Flag(CHARGING)) {
            frame = 0;
        }
    }
    if (Class->Has_Flag(TechnoType::HAS_TURRET)) {
        frame = Facing_Frame(BodyFacing.Current);
        if (Is(STRUCT_SAM)) {
            frame = (Status == 2 || Status == 3 || Status == 6) && Mission == MISSION_ATTACK ? frame + 16
                                                                                              : AnimStage.Stage;
        } else if (Has_Flag(CHARGING)) {
            frame += 32;
        }
        if (damaged) frame += 64;
        return frame;
    }
    // Only two frames are needed, whole and damaged, because Draw_At lays the moving door over
    // them.
    if (Is(STRUCT_WEAP)) return damaged ? 1 : 0;
    if (Is(STRUCT_SILO)) {
        int fill = 0;
        if (House && House->Capacity > 0) {
            // The fill goes in fifths: 500 of 1000 gives 2. A full store would give 5, one step
            // too many, so it is held at 4. The damaged set follows directly after these five
            // steps.
            fill = int(int64_t(House->Davezozo) * 5 / House->Capacity);
            if (fill > 4) fill = 4;
        }
        return AnimStage.Stage + fill + (damaged ? 5 : 0);
    }
    if (damaged) {
        // This kind of image has a single damaged frame just before the last one, so its damaged
        // state is not animated.
        if (Class->Has_Building_Flag(BuildingType::SIMPLE_DAMAGE)) return count >= 2 ? count - 2 : frame;
        int after = 0;
        const int states[4] = {BSTATE_IDLE, BSTATE_ACTIVE, BSTATE_AUX1, BSTATE_AUX2};
        for (int state : states) {
            // The damaged frames follow the last whole one in the same order, so the furthest end
            // of the four animations is the distance to add. If they end at frame 7, stage 2 is
            // drawn as frame 9 when damaged.
            const int end = Class->Anims[state].Start + Class->Anims[state].Count;
            if (end > after) after = end;
        }
        return frame + after;
    }
    return frame;
}

void Building::Draw_At(int x, int y, int window)
{
    if (!Class) {
        TechnoObject::Draw_At(x, y, window);
        return;
    }
    bool build_up = false;
    const int frame = Draw_Frame(build_up);
    const void* shape = build_up ? Class->BuildUpShape : Class->ImageData;
    // Theater art is drawn with its own palette switch.
    const bool theater = Class->Has_Flag(TechnoType::TYPE_FLAG_3);
    // The flag is global and must cover just this one draw call. Left set, it would also apply to
    // the docked object and the door drawn below.
    TheaterImage = theater;
    Draw_Cloaked(shape, frame, x, y, window);
    TheaterImage = false;
    if (Is_Tethered() && Radio && !Radio->In_Limbo()) {
        // The docked object shows on top of the building.
        const int dx = Lepton_To_Pixel(Coord_X(Radio->Draw_Coord()) - Coord_X(Draw_Coord()));
        const int dy = Lepton_To_Pixel(Coord_Y(Radio->Draw_Coord()) - Coord_Y(Draw_Coord()));
        // The two draw positions differ by leptons, which are turned into pixels and added to the
        // building's own place on the screen. The contact must be on the map for its position to
        // mean anything.
        Radio->Draw_At(x + dx, y + dy, window);
    }
    if (Is(STRUCT_WEAP) && Strength > 1) {
        // The door comes after the docked vehicle, so it hides the vehicle until it opens. Its
        // damaged frames lie 10 further on, under the same half-strength rule as in Draw_Frame.
        const int door = Door.Door_Stage() + (Strength_Fraction() < 128 ? 10 : 0);
        Draw_Techno_Shape(BuildingType::FactoryDoorShape, door, x, y, window, 0, Colour_Remap(), nullptr);
    }
    if (Has_Flag(REPAIRING) && Has_Flag(REPAIR_BLINK) && Sidebar::RepairShape) {
        int width = 0;
        int height = 0;
        Class->Pixel_Size(width, height);
        Draw_Techno_Shape(Sidebar::RepairShape, 2, x + width / 2, y + height / 2, window, 0, nullptr, nullptr);
    }
    TechnoObject::Draw_At(x, y, window);
}
