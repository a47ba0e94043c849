// GameObject: the base of everything that lives on the map. It holds the
// operations through which the rest of the game reaches an object: what it
// is, where it is, putting it on and lifting it off the map, selecting,
// drawing, damaging and forgetting it. Also the selection list.
#pragma once

#include <cstdint>

#include "code/world/abstract.h"
#include "code/world/defines.h"
#include "code/world/target.h"
#include "library/vector.h"

class ObjectType;
class TechnoObject;
class RadioObject;
class Building;
class House;
class Trigger;

class GameObject : public AbstractObject {
public:
    // The state bits; 1, 6 and 7 are the derived classes'.
    enum : uint32_t {
        IS_DOWN = 0x01,
        IS_TO_REDRAW = 0x04,
        IN_LIMBO = 0x08,
        IS_SELECTED = 0x10,
    };

    GameObject();
    explicit GameObject(NoInitClass x) : AbstractObject(x) {}
    ~GameObject() override {}

    virtual uint8_t Cell_Entry_Check(CellIndex cell, Facing facing) const;
    virtual void Frame_Update() {}
    virtual ClassKind Kind_Of() const { return ClassKind::GameObject; }
    virtual ActionType Action_For(const GameObject* object) const;
    virtual ActionType Action_For(CellIndex cell) const;
    // The ground layer.
    virtual int Layer_Of() const { return 0; }
    virtual bool Is_Soldier() const { return false; }
    virtual bool Has_Techno_Layer() const { return false; }
    virtual uint8_t Owner_Mask() const { return 255; }
    virtual const ObjectType& Type_Of() const = 0;
    virtual int32_t Display_Name_Id() const;
    virtual bool Repairable() const { return false; }
    virtual bool Sellable() const { return false; }
    virtual bool Player_May_Fire() const { return false; }
    virtual bool Player_May_Move() const { return false; }
    virtual ::Coord Dock_Point() const { return Body_Centre(); }
    virtual ::Coord Draw_Coord() const { return Body_Centre(); }
    virtual ::Coord Depth_Key() const { return Coord; }
    virtual ::Coord Muzzle_Coord(int which) const;
    virtual bool Lift_Off_Map();
    virtual bool Put_On_Map(::Coord coord, Facing facing = 0);
    virtual void Forget(Target target, bool all);
    virtual void Forget_Everywhere(bool all);
    virtual void Log_Kill(TechnoObject* source);
    virtual void Flicker_Cloak() {}
    virtual bool Let_Out(GameObject* object);
    virtual bool Paint(bool forced);
    virtual const CellIndex* Footprint() const;
    virtual const CellIndex* Overlap_Cells() const;
    virtual int32_t Strength_Fraction() const;
    virtual void Draw_At(int x, int y, int window) = 0;
    virtual void Turn_Invisible() {}
    virtual void Reveal_Sight(bool incremental);
    virtual bool Mark_Area(MarkType mark);
    virtual void Queue_Redraw();
    virtual void Order_With_Click(ActionType action, GameObject* object);
    virtual void Order_With_Click(ActionType action, CellIndex cell);
    virtual void Blink_As_Target(int count);
    virtual bool Select();
    virtual void Unselect();
    virtual bool Within_Reach(::Coord coord, int which) const;
    virtual int32_t Reach(int which) const;
    virtual DamageResult Absorb_Damage(int32_t& damage, int distance, uint8_t warhead, TechnoObject* source);
    virtual Target Target_Number() const { return TARGET_NONE; }
    virtual void Step_Aside(::Coord coord, bool forced);
    virtual bool Ignite() { return false; }
    virtual void Burn_Out() {}
    virtual int32_t Target_Worth() const { return 0; }
    virtual MissionType Current_Mission() const { return MISSION_NONE; }
    virtual Building* Builder_For() const;
    virtual RadioMessage Hear_Radio(RadioObject* from, RadioMessage message, int32_t& param);
    virtual bool On_Reveal(House* house) { return house != nullptr; }
    virtual void Repair(int control);
    virtual void Sell_Off(int control);
    virtual void Swizzle_Pointers();
    virtual void Unswizzle_Pointers();
    virtual bool Move(uint8_t direction);

    bool Is_Down() const { return (Bits & IS_DOWN) != 0; }
    bool In_Limbo() const { return (Bits & IN_LIMBO) != 0; }
    bool Is_Selected() const { return (Bits & IS_SELECTED) != 0; }
    bool Redraw_Requested() const { return (Bits & IS_TO_REDRAW) != 0; }

    // Loads the selection brackets and the pips once per program.
    static void Load_Once();

    uint32_t Bits;
    GameObject* Next;
    ::Trigger* Trigger;
    int16_t Strength;
};

// Makes the whole world forget a Target: houses, teams and every vehicle,
// infantry object, aircraft, structure, projectile and animation.
void Unreference_Everywhere(Target target, bool all);

// The objects the player has selected, in selection order.
extern DynamicVector<GameObject*> SelectedObjects;
void Clear_Selection();
// Unselects the first selected object until none is left.
void Deselect_Everything();

// The selection brackets and pips, once Load_Once has found them.
extern const void* SelectShapes;
extern const void* PipShapes;
