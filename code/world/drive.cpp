/*
 * Moves ground vehicles along stored curves between cell centres. Frame_Update drives it all: it
 * runs Track_Step while TrackNumber names a track, turns the body in place where the movement
 * class does so, and otherwise calls Start_Of_Move. Start_Of_Move plans a path if there is none,
 * checks the next cell and picks the track for the first two path moves. Track_Step then spends
 * the speed as steps along it and may pass straight on to the next track. TrackNumber -1 means no
 * track, and StepCoord is the end point from which the step offsets count.
 */
#include "code/shell/pending.h"
#include "code/shell/effects.h"
#include "code/world/drive.h"

#include "code/interface/mouse.h"
#include "code/shell/globals.h"
#include "code/world/building.h"
#include "code/world/house.h"
#include "code/world/overlay.h"
#include "code/world/target.h"
#include "code/world/typenumber.h"
#include "code/world/unit.h"
#include "code/world/unittype.h"

namespace {

constexpr int SOUND_REFUSE = 61;
constexpr int SOUND_SQUISH = 64;
constexpr int BUILDING_FIX = 17;
constexpr int WEAPON_FLAMER = 6;
constexpr uint32_t SPECIAL_WHEELED_TURNS = 1u << 18;
constexpr uint32_t SPECIAL_SCATTER = 1u << 23;

void Play(int sound, ::Coord coord)
{
    Play_Effect_At(sound, coord);
}

MapCell* Cell_At(int cell)
{
    if (!Cell_On_Grid(cell) || MapScreen.Count() == 0) return nullptr;
    return &MapScreen[cell];
}

// Friends in the way are asked to move, as if the scatter option were on.
void Forced_Scatter(MapCell& cell)
{
    const uint32_t saved = SpecialFlags;
    SpecialFlags |= SPECIAL_SCATTER;
    cell.Scatter_Occupants(0, true);
    SpecialFlags = saved;
}


}  // namespace

DriveObject::DriveObject(int type, HouseTypeId house)
    : FootObject(house),
      Class(UnitType::Type_Record(type)),
      Davezozo(0),
      DriveFlags(0),
      SpeedAccum(0),
      TrackNumber(-1),
      TrackIndex(0)
{
    if (Class && Class->Has_Flag(TechnoType::FIRES_TWICE)) {
        Flags &= ~uint32_t(IS_SECOND_SHOT);
    } else {
        Flags |= IS_SECOND_SHOT;
    }
    if (Class) Strength = int16_t(Class->MaxStrength);
}

const ObjectType& DriveObject::Type_Of() const { return *Class; }

void DriveObject::Swizzle_Pointers()
{
    // In the saved form this pointer field holds the type id, 255 for no class. Until
    // Unswizzle_Pointers has run, Class must not be followed.
    Class = reinterpret_cast<const UnitType*>(uintptr_t(Class ? Class->TypeId : 255));
    FootObject::Swizzle_Pointers();
}

// A type id outside the table gives no class.
void DriveObject::Unswizzle_Pointers()
{
    Class = UnitType::Type_Record(int(reinterpret_cast<uintptr_t>(Class)));
    FootObject::Unswizzle_Pointers();
}

int32_t DriveObject::Cargo_Fullness() const
{
    // Full is 256: with 14 of 28 bails aboard the result is 14 * 256 / 28 = 128.
    if (Class && Class->TypeId == UNIT_HARV) return Davezozo * 256 / BAILS_MAX;
    return 0;
}

int32_t DriveObject::Unload_Bail()
{
    if (Davezozo == 0) return 0;
    --Davezozo;
    return Is_Human_Owned() ? 25 : 708;
}

void DriveObject::Begin_Track(int track, ::Coord coord)
{
    TrackIndex = 0;
    TrackNumber = int8_t(track);
    Begin_Drive(coord);
}

::Coord DriveObject::Smooth_Turn(int x, int y, Facing& facing) const
{
    // One stored curve serves several direction pairs: the entry's flags turn its offsets and
    // facing to the pair wanted. Offsets count from StepCoord, the end of the move, so an offset
    // of 0, 0 is the arrival.
    if (TrackNumber >= 0 && TrackNumber < TRACK_CONTROL_COUNT) Transform_Step(TrackControl[TrackNumber].Flags, x, y, facing);
    return XY_Coord(Coord_X(StepCoord) + x, Coord_Y(StepCoord) + y);
}

void DriveObject::Mark_Track(::Coord coord, bool on)
{
    if (coord == 0) return;
    auto mark = [on](::Coord at) {
        if (Coord_Off_Map(at)) return;
        MapCell* cell = Cell_At(Coord_Cell(at));
        if (!cell) return;
        if (on) {
            cell->OccupyFlags |= OCCUPY_VEHICLE;
        } else {
            cell->OccupyFlags &= uint8_t(~OCCUPY_VEHICLE);
        }
    };
    mark(coord);
    if ((DriveFlags & DRIVE_ALTERNATE) || TrackNumber < 0 || TrackNumber >= TRACK_CONTROL_COUNT) return;
    const TrackDescriptor& track = Tracks[TrackControl[TrackNumber].Track];
    if (!track.Steps || track.Cell < 0 || TrackIndex >= track.Cell) return;
    Facing facing = track.Steps[track.Cell].Facing;
    mark(Smooth_Turn(track.Steps[track.Cell].X, track.Steps[track.Cell].Y, facing));
}

void DriveObject::Do_Turn(Facing facing)
{
    if (!Class || facing == BodyFacing.Current) return;
    if (Class->MovementClass == MOVEMENT_WHEELED && (SpecialFlags & SPECIAL_WHEELED_TURNS) && TrackNumber == -1) {
        // The signed byte gives the short way round: from 64 to 164 is 100, which is 3 eighths and
        // is limited to 2. The track index is then old direction * 8 + new direction, so a turn
        // from 2 to 4 gives 20.
        const int d = int8_t(uint8_t(facing - BodyFacing.Current));
        int b = d < -32 ? -2 : (d >> 5);
        if (b > 2) b = 2;
        if (b == 0) return;
        DriveFlags |= DRIVE_ALTERNATE;
        const int c = Facing_Dir(BodyFacing.Current);
        Begin_Track((c << 3) | ((c + b) & 7), Coord);
        Clear_Path();
        Set_Drive_Speed(255);
        return;
    }
    BodyFacing.Set_Desired(facing);
    if (Hidden_Special_Mode() && Kind_Of() == ClassKind::Vehicle && Class->Has_Unit_Flag(UnitType::IS_CREATURE)) {
        BodyFacing.Set_Current(facing);
    }
}

void DriveObject::Order_Destination(Target target)
{
    if (target == Destination) return;
    if (!Class) {
        FootObject::Order_Destination(target);
        return;
    }
    if (Radio && Class->Has_Flag(TechnoType::CARRIES_PASSENGERS) && Radio->Is_Soldier()) Send_Radio(RADIO_OVER_OUT);

    Building* bay = Target_To_Building(target);
    if (bay && Class_Type_Number(bay) == BUILDING_FIX) {
        if (bay->In_Radio_Contact()) {
            target = TARGET_NONE;
        } else {
            bool docked = false;
            if (Send_Radio(RADIO_HELLO, bay) == RADIO_ROGER) {
                // The cell next to the bay's centre must be passable for this movement class
                // before loading is asked for. If a step fails, contact is ended and the vehicle
                // drives there as to an ordinary target.
                const CellIndex below = Step_Cell(Coord_Cell(bay->Body_Centre()), DIR_SW);
                const MapCell* cell = Cell_At(below);
                const int speed = cell && cell->Land < LAND_COUNT ? LandTypes[cell->Land].Speed[Class->MovementClass] : 0;
                docked = speed != 0 && Send_Radio(RADIO_TRYING_TO_LOAD) == RADIO_ROGER;
            }
            if (docked) {
                FootObject::Order_Destination(target);
                Clear_Path();
                return;
            }
            Send_Radio(RADIO_OVER_OUT);
        }
    }
    FootObject::Order_Destination(target);
    Clear_Path();
    if (!Is_Moving()) Start_Of_Move();
}

void DriveObject::Cell_Arrival(bool at_centre)
{
    // A cell merely crossed, with at_centre false, does not end the journey. The goal is cleared
    // before the base class runs, so that it finds no destination left.
    if (at_centre && Destination != TARGET_NONE && Coord_Cell(Coord) == Target_To_Cell(Destination)) {
        Destination = TARGET_NONE;
        Clear_Path();
        DriveFlags &= ~DRIVE_TURRET_FORWARD;
    }
    FootObject::Cell_Arrival(at_centre);
}

void DriveObject::Close_In_On_Target()
{
    // A crusher without a human owner or a goal drives over a crushable target closer than 384,
    // one and a half cells.
    if (Class && !Is_Human_Owned() && FireTarget != TARGET_NONE && Destination == TARGET_NONE && Class->Is_Crusher() &&
        Class->PrimaryWeapon != WEAPON_FLAMER) {
        const TechnoObject* target = Target_To_Techno(FireTarget);
        if (target && target->Type_Of().Is_Crushable() && Distance(FireTarget) < 384) {
            Order_Destination(FireTarget);
            return;
        }
    }
    FootObject::Close_In_On_Target();
}

void DriveObject::Frame_Update()
{
    TechnoObject::Frame_Update();
    if (!Is_Active() || !Class) return;

    if (TrackNumber != -1) {
        Track_Step();
        // When a track ends with more way to go, the next move starts within the same frame, so
        // the vehicle does not pause at each centre.
        if (Is_Active() && TrackNumber == -1 && (Destination != TARGET_NONE || Has_Path())) {
            Start_Of_Move();
            Track_Step();
        }
        return;
    }

    const uint8_t movement = Class->MovementClass;
    const bool turns_in_place = movement == MOVEMENT_TRACKED || movement == MOVEMENT_LANDING_CRAFT ||
                                movement == MOVEMENT_GUNBOAT ||
                                (movement == MOVEMENT_WHEELED && !(SpecialFlags & SPECIAL_WHEELED_TURNS));
    // A turn in place takes the whole frame: no move starts until Current has reached Desired,
    // because Start_Of_Move needs the body to face its first move.
    if (turns_in_place && BodyFacing.Is_Rotating()) {
        if (BodyFacing.Turn_Step(Class->TurnRate)) Mark_Area(MARK_CHANGE);
        if (!(FootFlags & FOOT_TURRET_ROTATING)) Cell_Arrival(true);
        return;
    }
    if (Mission == MISSION_GUARD && Destination == TARGET_NONE) return;
    if (Destination != TARGET_NONE || Has_Path()) {
        Start_Of_Move();
        Track_Step();
    } else {
        End_Drive();
    }
}

bool DriveObject::Start_Of_Move()
{
    // The result does not tell success: false comes back both when there is nowhere to go and when
    // a drive has begun, true when the vehicle turns or is held up.
    if (!Class) return false;
    if (Destination == TARGET_NONE && !Has_Path()) {
        DriveFlags &= ~DRIVE_TURRET_FORWARD;
        End_Drive();
        if (Mission == MISSION_MOVE) Go_Idle(false);
        return false;
    }
    if (Has_Path() && (Target_Kind(Destination) == TargetKind::Vehicle ||
                       Target_Kind(Destination) == TargetKind::Infantry)) {
        // A target that moves makes the tail of the path stale, so it is cut to the distance in
        // cells, rounded: 700 gives (700 + 128) >> 8 = 3, and three moves stay. Under 128 the path
        // is emptied and planned anew below.
        const int n = (Distance(Destination) + 128) >> 8;
        if (n >= 0 && n < FOOT_PATH_MAX) Path[n] = MOVE_END;
    }

    const CellIndex here = Coord_Cell(Coord);
    if (!Has_Path()) {
        if (PathDelay.Remaining() > 0) return false;
        if (!Plan_Path()) {
            const MissionType mission = Current_Mission();
            // Within 639, about two and a half cells, a move or area guard order that finds no
            // path is dropped at once. Otherwise a friend straight ahead is asked to move, and
            // PathTries counts the failures left before the order is given up.
            const bool near = Distance(Destination) <= 639;
            if (!near || (mission != MISSION_MOVE && mission != MISSION_GUARD_AREA)) {
                const CellIndex ahead = Step_Cell(here, Facing_Dir(BodyFacing.Current));
                MapCell* cell = Cell_At(ahead);
                if (cell && MapScreen.In_Map(ahead) && Cell_Entry_Check(ahead, DIR_ANY) == 4) {
                    const GameObject* blocker = cell->Techno_Here(0, 0);
                    if (blocker && House && House->Friendly_To_Object(blocker)) Forced_Scatter(*cell);
                }
                if (PathTries > 0) {
                    --PathTries;
                } else {
                    // The base version is used because this class's own could call Start_Of_Move
                    // again from inside it.
                    FootObject::Order_Destination(TARGET_NONE);
                    if (FootFlags & FOOT_PLAYER_MOVE) Play(SOUND_REFUSE, 0);
                    FootFlags &= ~FOOT_PLAYER_MOVE;
                }
            } else {
                FootObject::Order_Destination(TARGET_NONE);
            }
            End_Drive();
            TrackNumber = -1;
            DriveFlags &= ~DRIVE_TURRET_FORWARD;
            return false;
        }
        const CellIndex first = Step_Cell(here, Path[0]);
        MapCell* cell = Cell_At(first);
        if (cell && Cell_Entry_Check(first, DIR_ANY) == 4) {
            const GameObject* blocker = cell->Techno_Here(0, 0);
            if (blocker && House && House->Friendly_To_Object(blocker)) Forced_Scatter(*cell);
        }
        PathTries = PATH_TRIES;
    }

    if (!Class->Has_Flag(TechnoType::HAS_TURRET) || Class->Has_Unit_Flag(UnitType::NO_FIRE_ON_MOVE)) {
        DriveFlags |= DRIVE_TURRET_FORWARD;
    }

    const uint8_t move = Path[0];
    const CellIndex next = Step_Cell(here, move);
    ::Coord drive = next == CELL_NONE ? 0 : Cell_Coord(next);

    if (BodyFacing.Current != Dir_Facing(move)) {
        Do_Turn(Dir_Facing(move));
        return true;
    }

    // The vehicle's own mark is lifted during the check, or it could block itself. It must go down
    // again whatever the answer.
    Mark_Area(MARK_UP);
    const uint8_t r = next == CELL_NONE ? 5 : Cell_Entry_Check(next, move);
    Mark_Area(MARK_DOWN);
    // Answer 1 reveals cloaked occupants, 3 attacks an enemy or a wall in the way, 4 asks friends
    // to move, and 5 also stands for a missing cell. Only 2 keeps the path, so the same move can
    // be tried again; the others need a new plan.
    if (r != MOVE_OK) {
        if (Mission == MISSION_MOVE && Is_Human_Owned() && Distance(Destination) < 512) {
            FootObject::Order_Destination(TARGET_NONE);
        }
        MapCell* cell = Cell_At(next);
        if (cell && r == 4) Forced_Scatter(*cell);
        if (cell && r == 1) cell->Reveal_Cloaked_Occupants();
        End_Drive();
        if (r != 2) Clear_Path();
        if (r == 3) {
            GameObject* object = cell ? cell->Object_Here(0, 0) : nullptr;
            if (object && House && !House->Friendly_To_Object(object)) {
                Push_Mission(MISSION_ATTACK, object->Target_Number(), Destination);
            } else if (!object && cell && Overlay_Is_Wall(cell->Overlay)) {
                Push_Mission(MISSION_ATTACK, As_Target(next), Destination);
            }
        } else if (FootFlags & FOOT_PLAYER_MOVE) {
            Play(SOUND_REFUSE, 0);
        }
        TrackNumber = -1;
        FootFlags &= ~FOOT_PLAYER_MOVE;
        return true;
    }

    if (const MapCell* cell = Cell_At(next)) {
        int speed = cell->Land < LAND_COUNT ? LandTypes[cell->Land].Speed[Class->MovementClass] : 0;
        // Land that gives no speed still counts as 128. Below half strength a quarter is lost, so
        // 200 becomes 150.
        if (speed == 0) speed = 128;
        if (Strength < Class->MaxStrength / 2) speed -= speed / 4;
        if (speed != Speed) Set_Drive_Speed(speed);
    }
    Crush_Test(next, true);

    // Without a second move the track goes straight on. Directions run from 0 to 7, so the index
    // is a place in an 8 by 8 table: move 2 followed by 3 gives 2 * 8 + 3 = 19.
    const uint8_t after = Path[1] == MOVE_END ? move : Path[1];
    DriveFlags &= ~DRIVE_ALTERNATE;
    TrackNumber = int8_t((move << 3) | after);
    const TrackControlEntry& control = TrackControl[TrackNumber];
    if (control.Track == 0) {
        Clear_Path();
        TrackNumber = -1;
        return true;
    }

    if (control.Flags & TRACK_TWO_CELLS) {
        MapCell* middle = Cell_At(next);
        // A two-cell track runs through next and ends in second, so second must be open before the
        // curve begins. Both moves are then used up by Shift_Path(2).
        const CellIndex second = Step_Cell(next, after);
        uint8_t answer = 5;
        if (middle && middle->Collect_Crate(this)) answer = second == CELL_NONE ? 5 : Cell_Entry_Check(second, 0);
        if (answer != MOVE_OK) {
            MapCell* cell = Cell_At(second);
            if (answer == 4 && cell) Forced_Scatter(*cell);
            if (answer == 1 && cell) cell->Reveal_Cloaked_Occupants();
            if (answer == 4 || answer == 1) {
                Clear_Path();
                TrackNumber = -1;
                return true;
            }
            if (answer == 3) {
                GameObject* object = cell ? cell->Object_Here(0, 0) : nullptr;
                if (object && House && !House->Friendly_To_Object(object)) {
                    Push_Mission(MISSION_ATTACK, object->Target_Number(), Destination);
                } else if (!object && cell && Overlay_Is_Wall(cell->Overlay)) {
                    Push_Mission(MISSION_ATTACK, As_Target(second), Destination);
                }
                TrackIndex = 0;
                FootFlags &= ~FOOT_PLAYER_MOVE;
                return true;
            }
            drive = 0;
        } else {
            drive = Cell_Coord(second);
            Shift_Path(2);
            FootFlags |= FOOT_CURVE_MIDDLE;
        }
    } else {
        // Path[0] is now the move after this track, which Track_Step reads to chain the next
        // curve.
        Shift_Path(1);
    }

    TrackIndex = 0;
    FootFlags &= ~FOOT_PLAYER_MOVE;
    if (!Begin_Drive(drive)) {
        TrackNumber = -1;
        Clear_Path();
        Set_Drive_Speed(0);
    }
    return false;
}

bool DriveObject::Track_Step()
{
    if (!Class || !Is_Moving() || TrackNumber == -1) {
        SpeedAccum = 0;
        return false;
    }
    int max = Class->MaxSpeed;
    if (Carries_Flag()) max /= 2;
    // Each step costs 10, and a rest of at most 10 is carried to the next frame. With Speed 255
    // and max 30 the gain is (7650 + 128) >> 8 = 30: from an empty SpeedAccum the first frame
    // takes 2 steps and carries 10, the next takes 3.
    int credit = SpeedAccum + ((Speed * max + 128) >> 8);
    if (credit <= 10) {
        SpeedAccum = uint8_t(credit);
        return true;
    }

    const TrackControlEntry* control = &TrackControl[TrackNumber];
    const TrackDescriptor* track = &Tracks[(DriveFlags & DRIVE_ALTERNATE) ? control->Alternate : control->Track];
    bool pending = Path[0] != MOVE_END && Path[0] != Facing_Dir(control->Final);

    Mark_Area(MARK_UP);
    while (credit > 10) {
        credit -= 10;
        if (!track->Steps || TrackIndex < 0 || TrackIndex >= track->Count) {
            TrackNumber = -1;
            TrackIndex = 0;
            End_Drive();
            credit = 0;
            break;
        }
        const TrackStep& step = track->Steps[TrackIndex];
        // A zero offset after the first step is the arrival. Coord takes StepCoord itself, and the
        // track is closed before Cell_Arrival, which may change the vehicle's orders.
        if (TrackIndex > 0 && step.X == 0 && step.Y == 0) {
            Coord = StepCoord;
            End_Drive();
            TrackNumber = -1;
            TrackIndex = 0;
            Cell_Arrival(true);
            credit = 0;
            break;
        }
        Facing facing = step.Facing;
        Coord = Smooth_Turn(step.X, step.Y, facing);
        // Both facings are set, so that no turn in place is left over once the track ends.
        BodyFacing.Current = facing;
        BodyFacing.Desired = facing;

        if (track->Cell > 0 && TrackIndex == track->Cell) {
            Cell_Arrival(false);
            // Arrival can take the vehicle out of play, and then its mark must not go down again.
            if (!Is_Active()) return false;
        }

        if (Class->TypeId != UNIT_BOAT && pending && track->Jump > 0 && TrackIndex == track->Jump) {
            // At the jump step the vehicle may leave this curve for the next one without reaching
            // the centre. The new track starts from this one's final direction: ending in 2 with
            // Path[0] 3 gives index 19. A track whose Entry is 0 cannot be joined part way.
            const int next = (Facing_Dir(control->Final) << 3) | Path[0];
            const TrackControlEntry& into = TrackControl[next];
            if (into.Track != 0 && Tracks[into.Track].Entry != 0) {
                const CellIndex cell = Step_Cell(Coord_Cell(StepCoord), Path[0]);
                const uint8_t r = cell == CELL_NONE ? 5 : Cell_Entry_Check(cell, Path[0]);
                if (r == MOVE_OK) {
                    TrackNumber = int8_t(next);
                    DriveFlags &= ~DRIVE_ALTERNATE;
                    pending = false;
                    // Speed is kept across End_Drive and Begin_Drive, so the vehicle goes on at
                    // the same pace.
                    const uint8_t speed = Speed;
                    End_Drive();
                    Cell_Arrival(true);
                    if (!Is_Active()) return false;
                    if (Begin_Drive(Cell_Coord(cell))) {
                        Set_Drive_Speed(speed);
                        Shift_Path(1);
                        control = &into;
                        track = &Tracks[into.Track];
                        // The next step drawn is the new track's entry step.
                        TrackIndex = int8_t(track->Entry);
                        continue;
                    }
                    Clear_Path();
                    credit = 0;
                    TrackNumber = -1;
                    break;
                }
                MapCell* target = Cell_At(cell);
                if (r == 1 && target) target->Reveal_Cloaked_Occupants();
                if (r == 4 && target && (Class->TypeId == UNIT_HARV || !Is_Human_Owned())) Forced_Scatter(*target);
            }
        }
        ++TrackIndex;
    }
    if (Is_Active()) Mark_Area(MARK_DOWN);
    SpeedAccum = uint8_t(credit);
    return true;
}

void DriveObject::Crush_Test(CellIndex index, bool check_only)
{
    if (!Class || !Class->Is_Crusher()) return;
    MapCell* cell = Cell_At(index);
    if (!cell) return;
    // This pass crushes nothing. Start_Of_Move runs it before the vehicle enters, and under the
    // conditions below the occupants get a chance to leave.
    if (check_only) {
        if ((cell->OccupyFlags & 0x1F) &&
            ((SpecialFlags & (1u << 2)) || (SpecialFlags & SPECIAL_SCATTER) || ScenarioNumber > 8) &&
            !(SpecialFlags & (1u << 1))) {
            cell->Scatter_Occupants(0, true);
        }
        return;
    }
    bool crushed = false;
    GameObject* occupant = cell->OccupierPtr;
    while (occupant) {
        // The next one first: the victim is deleted.
        GameObject* next = occupant->Next;
        const ::Coord a = occupant->Body_Centre();
        const ::Coord b = Body_Centre();
        const int dx = Coord_X(a) - Coord_X(b) < 0 ? Coord_X(b) - Coord_X(a) : Coord_X(a) - Coord_X(b);
        const int dy = Coord_Y(a) - Coord_Y(b) < 0 ? Coord_Y(b) - Coord_Y(a) : Coord_Y(a) - Coord_Y(b);
        // The distance is the longer side plus half the shorter: 100 and 40 give 120, inside the
        // limit of 128, while 100 and 60 give 130 and spare the occupant.
        const int distance = dx > dy ? dx + dy / 2 : dy + dx / 2;
        if (occupant != this && occupant->Type_Of().Is_Crushable() && House && !House->Friendly_To_Object(occupant) &&
            distance < 128) {
            Play(SOUND_SQUISH, Coord);
            // The kill is logged while the victim still exists, and it leaves the map before it is
            // deleted, so that the map keeps no pointer to it.
            occupant->Log_Kill(this);
            occupant->Mark_Area(MARK_UP);
            occupant->Lift_Off_Map();
            delete occupant;
            crushed = true;
            Overlay::Create(OVERLAY_SQUISH, index, OWNER_NONE);
        }
        occupant = next;
    }
    if (crushed) End_Cloak();
}

void DriveObject::Fixup_Path(PathRecord& path)
{
    if (!Class || !path.Moves || path.Moves[0] == MOVE_END || !(SpecialFlags & SPECIAL_WHEELED_TURNS) ||
        Class->MovementClass != MOVEMENT_WHEELED) {
        return;
    }
    const int c = int8_t(uint8_t(path.Moves[0] * 32 - BodyFacing.Current)) >> 5;
    if (c == 0) return;
    // Turns are added up from the body direction, and an arc ends in the very cell the first move
    // leads to. Body 0 with move 2 uses 0, 2, 2, which gives directions 0, 2, 4: north, east,
    // south, one cell east of the start. One eighth from a diagonal has no arc.
    static const uint8_t Cardinal[4][5] = {{0, 2}, {0, 2, 2}, {0, 2, 2, 0}, {0, 2, 2, 1}};
    static const uint8_t Diagonal[4][5] = {{}, {0, 2, 2}, {0, 2, 2, 1}, {0, 2, 2, 1, 0}};
    static const int CardinalCount[4] = {2, 3, 4, 4};
    static const int DiagonalCount[4] = {0, 3, 4, 5};
    const int size = c < 0 ? -c : c;
    const int body = Facing_Dir(BodyFacing.Current);
    const uint8_t* turns = (body & 1) ? Diagonal[size - 1] : Cardinal[size - 1];
    const int count = (body & 1) ? DiagonalCount[size - 1] : CardinalCount[size - 1];
    if (count == 0) return;

    uint8_t arc[5];
    auto try_arc = [&](int sign) {
        int dir = body;
        int cell = Coord_Cell(Coord);
        for (int i = 0; i < count; ++i) {
            dir = (dir + sign * turns[i]) & 7;
            cell = Step_Cell(cell, dir);
            if (cell == CELL_NONE || Cell_Entry_Check(CellIndex(cell), uint8_t(dir)) != MOVE_OK) return false;
            arc[i] = uint8_t(dir);
        }
        return true;
    };
    const int sign = c > 0 ? 1 : -1;
    bool ok = try_arc(sign);
    // A half turn is equally long either way, so the other side is tried as well.
    if (!ok && size == 4) ok = try_arc(-sign);
    if (!ok) return;

    int moves = 0;
    while (moves < path.Length && path.Moves[moves] != MOVE_END) ++moves;
    if (moves > 1) {
        // The arc's last move takes the place of the first one, so Optimize_Moves can work on the
        // join before the rest of the arc is put in front.
        path.Moves[0] = arc[count - 1];
        Optimize_Moves(*this, path, 0);
        moves = 0;
        while (moves < path.Length && path.Moves[moves] != MOVE_END) ++moves;
        // The whole list moves up; at most 199 moves stay, with the end mark.
        const int extra = count - 1;
        // With a buffer of 200, 198 moves and 3 extra, kept becomes 199 - 3 = 196 and the end mark
        // falls on the last place.
        int kept = moves + extra > PATH_BUFFER_SIZE - 1 ? PATH_BUFFER_SIZE - 1 - extra : moves;
        if (kept < 0) kept = 0;
        // Copied from the back, since the two ranges overlap and a forward copy would overwrite
        // moves not yet read.
        for (int i = kept - 1; i >= 0; --i) path.Moves[i + extra] = path.Moves[i];
        for (int i = 0; i < extra; ++i) path.Moves[i] = arc[i];
        path.Moves[kept + extra] = MOVE_END;
        path.Length = kept + extra + 1;
    } else {
        for (int i = 0; i < count; ++i) path.Moves[i] = arc[i];
        path.Moves[count] = MOVE_END;
        path.Length = count + 1;
    }
}
