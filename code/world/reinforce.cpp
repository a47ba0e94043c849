/*
 * Builds groups of objects and brings them onto the map. Create_Reinforcement makes a team type's
 * members, loads cargo into the first transport, picks an entry source and places the resulting
 * chain with orders that suit that source. Do_Reinforcements wraps a single type and an optional
 * transport in a temporary team type and sends it the same way, while Create_Air_Reinforcement
 * places planes one by one without a team. ScenarioInit is raised while objects are made and must
 * be lowered again on each way out.
 */
#include "code/world/reinforce.h"

#include <cstring>

#include "code/interface/display.h"
#include "code/interface/mouse.h"
#include "code/shell/effects.h"
#include "code/shell/globals.h"
#include "code/world/building.h"
#include "code/world/aircrafttype.h"
#include "code/world/cell.h"
#include "code/world/foot.h"
#include "code/world/house.h"
#include "code/shell/pending.h"
#include "code/world/team.h"
#include "code/world/teamtype.h"
#include "code/world/unit.h"

#include <cstdlib>
#include "library/random.h"


namespace {

// The four sides must stay 0 to 3: they index Step_Inside's table, and times 64 they give an
// arrival's facing.
enum : int {
    SOURCE_NORTH = 0,
    SOURCE_EAST,
    SOURCE_SOUTH,
    SOURCE_WEST,
    SOURCE_SHIPPING,
    SOURCE_BEACH,
    SOURCE_AIR,
    SOURCE_VISIBLE,
    SOURCE_ENEMY_BASE,
    SOURCE_HOME_BASE,
    SOURCE_OCEAN,
    SOURCE_NONE = 255,
};
constexpr int SPEECH_REINFORCEMENTS = 12;

bool Named(const TechnoType* type, const char* name) { return type && std::strcmp(type->Name(), name) == 0; }
bool Is_Vehicle(const TechnoType* type) { return type && type->Kind_Of() == ClassKind::VehicleType; }
bool Is_Aircraft(const TechnoType* type) { return type && type->Kind_Of() == ClassKind::AircraftType; }
bool Is_Transport(const TechnoType* type) { return type && (type->Flags & TechnoType::CARRIES_PASSENGERS); }

// Create_Reinforcement takes cell 0 as the sign that there is no entry point.
CellIndex Entry_Cell(int source, House* house) { return MapScreen.Entry_Point_Cell(source, house); }

// Flagged to leave the map once its delivery is done.
void Loaner(TechnoObject* object) { object->Flags |= TechnoObject::IS_DELIVERY; }

// The fixed-wing planes that fight: they hunt when they come in alone.
bool Is_Attack_Plane(const TechnoType* type)
{
    // Must come before the cast below, which is valid for aircraft types alone.
    if (!Is_Aircraft(type)) return false;
    return static_cast<const AircraftType*>(type)->Is_Fixed_Wing() && type->Primary() != nullptr;
}

// A C17 heads for its house's airstrip from the start.
void Find_Airfield(FootObject* plane)
{
    if (Building* strip = plane->Find_Dock(STRUCT_AFLD, false)) plane->Order_Destination(strip->Target_Number());
}

// An object that never arrived: it leaves its team first, and so does
// whatever it carries.
void Discard(FootObject* object)
{
    // Passengers are detached one at a time and discarded in turn, so cargo inside cargo is
    // reached too.
    while (GameObject* passenger = object->Cargo.Detach_Object()) {
        passenger->Next = nullptr;
        Discard(static_cast<FootObject*>(passenger));
    }
    if (object->Team) object->Team->Drop_Member(object);
    delete object;
}

void Delete_Chain(FootObject* chain)
{
    while (chain) {
        // Read before the link is cleared and the object deleted.
        FootObject* next = static_cast<FootObject*>(chain->Next);
        chain->Next = nullptr;
        Discard(chain);
        chain = next;
    }
}

// Tries the cell and then its eight neighbours in compass order; a
// neighbour off the map or across the row's end is passed over.
bool Place_Near(FootObject* object, CellIndex cell, Facing facing)
{
    // The cell itself is left to Put_On_Map to refuse, while the neighbours must first pass the
    // entry check with 0.
    if (cell < MapScreen.Count() && object->Put_On_Map(Cell_Coord(cell), facing)) return true;
    for (int direction = 0; direction < 8; ++direction) {
        const int next = int(cell) + AdjacentCell[direction];
        if (next < 0 || next >= MapScreen.Count()) continue;
        // An offset can wrap round a row end: from column 63, one cell east is column 0 of the
        // next row, 63 columns away, and is skipped.
        if (std::abs(Cell_X(CellIndex(next)) - Cell_X(cell)) > 1) continue;
        if (object->Cell_Entry_Check(CellIndex(next), facing) != 0) continue;
        if (object->Put_On_Map(Cell_Coord(CellIndex(next)), facing)) return true;
    }
    return false;
}

// The first cell inside the map beyond an edge entry cell.
CellIndex Step_Inside(CellIndex cell, int source)
{
    // One row or column inward by side: from the north +64, from the east -1. Source must be one
    // of the four sides.
    static const int steps[4] = {64, -1, -64, 1};
    const int next = int(cell) + steps[source];
    return next >= 0 && next < MAP_CELL_TOTAL ? CellIndex(next) : cell;
}

// A ground mover could drive into the cell: no wall, rock or water, nothing standing there.
bool Clear_To_Move(CellIndex cell)
{
    // Guards the map lookup that follows.
    if (cell >= MapScreen.Count()) return false;
    const MapCell& here = MapScreen[cell];
    const bool ground = here.Land != LAND_WATER && here.Land != LAND_ROCK && here.Land != LAND_WALL;
    return ground && here.OccupierPtr == nullptr;
}

const TechnoType* Landing_Craft()
{
    return UnitType::Type_Record(13);
}

}  // namespace

// Returns 0 when nothing is delivered, apart from the air case noted below. On those early exits,
// the objects made so far and a team still active are deleted.
int Create_Reinforcement(TeamType* type)
{
    if (!type || type->ClassCount == 0) return 0;
    House* house = House::Find_By_Type(type->House);
    if (!house) return 0;
    Team* team = nullptr;
    // Without missions there is no team, and the objects get their orders directly when they are
    // placed.
    if (type->MissionCount > 0) {
        team = new Team(type, house);
        if (!team) return 0;
        team->Set(Team::IS_FORCED_ACTIVE, true);
        team->Set(Team::IS_UNDER_STRENGTH, false);
    }

    // The house's edge is the default. One aircraft class makes the whole delivery come by air;
    // otherwise an LST in second place means the beach, and a BOAT in first place means shipping.
    int source = house->Edge;
    bool air = false;
    for (int c = 0; c < type->ClassCount; ++c) air = air || Is_Aircraft(type->Class[c]);
    const TechnoType* transport_class = type->ClassCount > 1 ? type->Class[1] : nullptr;
    if (air) {
        source = SOURCE_AIR;
    } else if (Named(transport_class, "LST")) {
        source = SOURCE_BEACH;
    } else if (Is_Vehicle(type->Class[0]) && Named(type->Class[0], "BOAT")) {
        source = SOURCE_SHIPPING;
    }
    if (source == SOURCE_NONE) {
        // No member has joined yet, so the team can simply be deleted.
        delete team;
        return 0;
    }

    bool some_cargo_class = false;
    for (int c = 0; c < type->ClassCount; ++c) some_cargo_class = some_cargo_class || !Is_Transport(type->Class[c]);

    FootObject* transports = nullptr;
    FootObject* cargo = nullptr;
    // Each tail points at the last link of its list, so objects are appended in the order they are
    // made without walking the list.
    FootObject** transport_tail = &transports;
    FootObject** cargo_tail = &cargo;
    bool c17 = false;
    ++ScenarioInit;
    for (int c = 0; c < type->ClassCount; ++c) {
        const TechnoType* kind = type->Class[c];
        for (int n = 0; n < type->DesiredNum[c]; ++n) {
            GameObject* made = kind->Make_Instance(house->Class_Id());
            // An object that could not be made is passed over, and the rest still come.
            if (!made) continue;
            FootObject* object = static_cast<FootObject*>(made);
            // An LST stays out of the team, which is why the beach case orders it to unload
            // itself.
            if (!Named(kind, "LST") && team) team->Add_Member(object, c);
            // In an air delivery a ground transport is cargo as well, since it has to be flown in.
            const bool as_cargo = !Is_Transport(kind) || (air && !Is_Aircraft(kind));
            if (as_cargo) {
                if (Named(kind, "A10")) Loaner(object);
                *cargo_tail = object;
                cargo_tail = reinterpret_cast<FootObject**>(&object->Next);
            } else {
                // A transport that is not a vehicle leaves again after the drop, but only if the
                // type has something for it to carry.
                if (!Is_Vehicle(kind) && some_cargo_class) Loaner(object);
                c17 = c17 || Named(kind, "C17");
                *transport_tail = object;
                transport_tail = reinterpret_cast<FootObject**>(&object->Next);
            }
            // Ends the list the object was just added to; the tail now points at this link.
            object->Next = nullptr;
        }
    }
    --ScenarioInit;

    if (!transports && !cargo) {
        delete team;
        return 0;
    }
    FootObject* chain = cargo;
    // With both kinds present, the whole cargo goes into the first transport and the chain is the
    // transports. With one kind, the chain is that list alone.
    if (transports && cargo) {
        while (cargo) {
            // The next link is saved and cleared first, so the objects are attached singly.
            FootObject* next = static_cast<FootObject*>(cargo->Next);
            cargo->Next = nullptr;
            transports->Cargo.Attach(cargo);
            cargo = next;
        }
        chain = transports;
    } else if (transports) {
        chain = transports;
    }

    const CellIndex entry = Entry_Cell(source, house);
    // No entry point: nothing can be delivered.
    if (entry == 0) {
        Delete_Chain(chain);
        // Discarding has dropped the members from the team, so it is deleted only if it is still
        // active.
        if (team && team->Is_Active()) delete team;
        return 0;
    }

    bool placed_any = false;
    switch (source) {
    case SOURCE_NORTH:
    case SOURCE_EAST:
    case SOURCE_SOUTH:
    case SOURCE_WEST:
    // Inside the map: placed like an edge arrival, with nowhere to head for.
    case SOURCE_VISIBLE:
    case SOURCE_ENEMY_BASE:
    case SOURCE_HOME_BASE:
        for (FootObject* object = chain; object;) {
            FootObject* next = static_cast<FootObject*>(object->Next);
            object->Next = nullptr;
            const bool plane = object->Kind_Of() == ClassKind::Aircraft;
            const bool edge = source <= SOURCE_WEST;
            // Planes get a random facing. Ground arrivals at an edge face source * 64, for
            // instance 128 for the south, and those placed inside the map face 0.
            const Facing facing = plane ? Facing(Random_In_Range(0, 254)) : Facing(edge ? source * 64 : 0);
            if (!Place_Near(object, entry, facing)) {
                // The first object that finds no room ends the delivery: it and the rest of the
                // chain are deleted, while those already placed stay and count as a success.
                Discard(object);
                Delete_Chain(next);
                break;
            }
            placed_any = true;
            if (!plane) {
                // Team members wait in guard for their team's orders. A lone arrival at an edge
                // drives one cell inward, so the entry cell is freed for the next. Planes get no
                // order here.
                if (object->Team || !edge) {
                    object->Order_Mission(MISSION_GUARD);
                } else {
                    object->Order_Mission(MISSION_MOVE);
                    object->Order_Destination(As_Target(Step_Inside(entry, source)));
                }
                object->Begin_Mission_Now();
            }
            object = next;
        }
        if (!placed_any) {
            if (team && team->Is_Active()) delete team;
            return 0;
        }
        break;
    case SOURCE_SHIPPING:
        // Flagged before it is placed, as it is bound to leave: its destination is the column just
        // left of the map, in the row where it entered.
        Loaner(chain);
        if (!chain->Put_On_Map(Cell_Coord(entry), 192)) {
            Delete_Chain(chain);
            if (team && team->Is_Active()) delete team;
            return 0;
        }
        placed_any = true;
        chain->Order_Mission(MISSION_GUARD);
        chain->Order_Destination(As_Target(XY_Cell(MapScreen.MapCellX - 1, Cell_Y(entry))));
        break;
    case SOURCE_BEACH:
    case SOURCE_OCEAN:
        if (!chain->Put_On_Map(Cell_Coord(entry))) {
            Delete_Chain(chain);
            if (team && team->Is_Active()) delete team;
            return 0;
        }
        placed_any = true;
        // A team member is left to its team's missions; otherwise unloading begins at once.
        if (!chain->Team) {
            chain->Order_Mission(MISSION_UNLOAD);
            chain->Begin_Mission_Now();
        }
        break;
    case SOURCE_AIR:
        for (FootObject* object = chain; object;) {
            FootObject* next = static_cast<FootObject*>(object->Next);
            object->Next = nullptr;
            // The airfield is sought before the plane is placed, so that it has its destination on
            // arrival.
            if (Named(&object->Techno_Type_Class(), "C17")) Find_Airfield(object);
            if (!object->Put_On_Map(Cell_Coord(entry), 192)) {
                // Unlike at the edges, a plane that cannot be placed does not stop the ones behind
                // it.
                Discard(object);
            } else {
                placed_any = true;
                if (!object->Team) {
                    const TechnoType* kind = &object->Techno_Type_Class();
                    // Tested in this order so that an attack plane hunts whatever it carries. A
                    // loaded transport unloads, and the remaining ones move to the entry cell.
                    if (Is_Attack_Plane(kind)) {
                        object->Order_Mission(MISSION_HUNT);
                    } else if (Is_Transport(kind) && object->Cargo.Is_Something_Attached()) {
                        object->Order_Mission(MISSION_UNLOAD);
                    } else {
                        object->Order_Mission(MISSION_MOVE);
                        object->Order_Destination(As_Target(entry));
                    }
                    object->Begin_Mission_Now();
                }
            }
            object = next;
        }
        if (!placed_any) {
            if (team && team->Is_Active()) delete team;
            // Outside game type 0, an air delivery with nothing placed goes on and still returns
            // 1.
            if (GameType == 0) return 0;
        }
        break;
    default:
        // A source no delivery knows: nothing may be left in limbo.
        Delete_Chain(chain);
        if (team && team->Is_Active()) delete team;
        return 0;
    }

    // Spoken for the player's own house alone, and not when a C17 was among the transports.
    if (PlayerHouse && type->House == PlayerHouse->Class_Id() && !c17) Say(SPEECH_REINFORCEMENTS);
    return 1;
}

// Sends one object of a type, with a transport if one is given, and returns Create_Reinforcement's
// result. Ground types without a transport have the caller's mission and argument replaced.
int Do_Reinforcements(House* house, const TechnoType* type, const TechnoType* transport, int mission,
                      int32_t argument)
{
    if (!house || !type) return 0;
    TeamType* team_type = new TeamType;
    if (!team_type) return 0;

    if (!transport && (type->Kind_Of() == ClassKind::VehicleType || type->Kind_Of() == ClassKind::InfantryType)) {
        bool landing = false;
        if (house->Edge == SOURCE_SOUTH) {
            // The map's bottom row. Driving in from the south needs a clear cell there and another
            // directly above it; the search stops at the first such pair, and without one a
            // landing craft brings the object instead.
            const int row = MapScreen.MapCellY + MapScreen.MapCellHeight - 1;
            for (int x = MapScreen.MapCellX; x < MapScreen.MapCellX + MapScreen.MapCellWidth && !landing; ++x) {
                const CellIndex cell = XY_Cell(x, row);
                const CellIndex above = XY_Cell(x, row - 1);
                landing = Clear_To_Move(cell) && Clear_To_Move(above);
            }
            if (!landing) {
                transport = Landing_Craft();
                mission = TMISSION_NONE;
            }
        }
        if (!transport) {
            // Able to drive in by itself: it is sent to the cell where air arrivals enter.
            mission = TMISSION_MOVE_TO_CELL;
            argument = Entry_Cell(SOURCE_AIR, house);
        }
    }
    // Reached with no mission by types other than vehicles and infantry, such as an aircraft sent
    // alone.
    if (!transport && mission == TMISSION_NONE) {
        mission = TMISSION_MOVE_TO_CELL;
        argument = Entry_Cell(SOURCE_AIR, house);
    }

    team_type->Set_Name("TEMP");
    team_type->House = house->Class_Id();
    team_type->ClassCount = 1;
    team_type->Class[0] = type;
    team_type->DesiredNum[0] = 1;
    // A count above 0 is what makes Create_Reinforcement form a team.
    team_type->MissionCount = 1;
    if (mission != TMISSION_NONE) {
        team_type->MissionList[0].Mission = uint8_t(mission);
        team_type->MissionList[0].Argument = argument;
    } else if (transport && !Named(transport, "LST")) {
        // A transport other than an LST, given no mission, unloads at the reinforcement waypoint.
        team_type->MissionList[0].Mission = TMISSION_UNLOAD;
        team_type->MissionList[0].Argument = WAYPOINT_REINFORCEMENTS;
    }
    team_type->Set(TeamType::IS_TRANSIENT, true);
    team_type->Set(TeamType::IS_REINFORCABLE, false);
    if (transport) {
        // The second place matters: Create_Reinforcement looks for an LST there to choose the
        // beach.
        team_type->Class[1] = transport;
        team_type->DesiredNum[1] = 1;
        team_type->ClassCount = 2;
    }

    // On success the type must outlive this call, because the team was made from it. On failure
    // the slot is tested before the live count, so a type already gone is not asked.
    const int result = Create_Reinforcement(team_type);
    // Its last team's end may have taken it already.
    if (!result && TeamTypes.Is_Slot_Used(TeamTypes.Index_Of(team_type)) && team_type->Live_Count() == 0) {
        delete team_type;
    }
    return result;
}

// Returns how many planes were placed, 0 for a null house or type or a count below 1. The first
// one that cannot be made or placed stops the rest, and those before it stay.
int Create_Air_Reinforcement(House* house, const TechnoType* type, int count, MissionType mission, Target target,
                             Target destination)
{
    if (!house || !type) return 0;
    // Edges past the four sides count as north.
    const int edge = house->Edge <= SOURCE_WEST ? int(house->Edge) : int(SOURCE_NORTH);
    int placed = 0;
    for (int i = 0; i < count; ++i) {
        ++ScenarioInit;
        GameObject* made = type->Make_Instance(house->Class_Id());
        if (!made) {
            --ScenarioInit;
            break;
        }
        FootObject* plane = static_cast<FootObject*>(made);
        Loaner(plane);
        const bool put = plane->Put_On_Map(Cell_Coord(Entry_Cell(edge, house)));
        --ScenarioInit;
        if (!put) {
            // It has no team and nothing was loaded into it here, so a plain delete is enough.
            delete plane;
            break;
        }
        plane->Order_Mission(mission);
        // TARGET_NONE means no order is given, so the plane keeps what it had. These orders come
        // before the mission begins, so that it starts with them in place.
        if (destination != TARGET_NONE) plane->Order_Destination(destination);
        if (target != TARGET_NONE) plane->Order_Target(target);
        plane->Begin_Mission_Now();
        ++placed;
    }
    return placed;
}

