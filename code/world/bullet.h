// Projectiles in flight (Bullet) and their 19 types (BulletType): how fast
// and how each flies, when it bursts, what it does there and how it looks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "code/world/facing.h"
#include "code/world/flight.h"
#include "code/world/object.h"
#include "code/world/type.h"
#include "library/heap.h"

class BulletType : public ObjectType {
public:
    // Flags.
    enum : uint16_t {
        IS_HIGH = 0x0001,
        IS_ARCING = 0x0002,
        IS_HOMING = 0x0004,
        IS_DROPPING = 0x0008,
        IS_INVISIBLE = 0x0010,
        IS_FLAG_5 = 0x0020,
        HAS_SMOKE_TRAIL = 0x0040,
        IS_INACCURATE_LOW = 0x0080,  // against cells and infantry
        NO_FACINGS = 0x0100,
        IS_INACCURATE = 0x0200,
        IS_TRANSLUCENT = 0x0400,
        IS_PROXIMITY = 0x0800,
    };
    static constexpr uint8_t SPEED_INSTANT = 255;
    static constexpr uint8_t EXPLOSION_NONE = 255;

    BulletType(int index, const char* name, uint8_t id, uint16_t flags, uint8_t speed, uint8_t warhead,
               uint8_t explosion, uint8_t turn_rate, int32_t arming, int32_t fuse);
    // The ObjectType part alone (test types): no flags, instant, no warhead.
    using ObjectType::ObjectType;

    ClassKind Kind_Of() const override { return ClassKind::ProjectileType; }
    bool Spawn_At(CellIndex, HouseTypeId) const override { return false; }
    GameObject* Make_Instance(HouseTypeId) const override { return nullptr; }

    bool Has(uint16_t flag) const { return (Flags & flag) != 0; }

    // The table; null outside 0..18.
    static void Init_Types();
    static const BulletType* Type_Record(int index);
    // The shapes of the visible types: a loose file first, else the archives.
    static void Load_Once();

    int8_t Index = 0;  // in the table; what saves carry
    uint16_t Flags = 0;
    uint8_t Id = 0;
    uint8_t MaxSpeed = SPEED_INSTANT;
    uint8_t Warhead = 255;
    uint8_t Explosion = EXPLOSION_NONE;  // AnimType id
    uint8_t TurnRate = 0;
    int32_t Arming = 0;
    int32_t Fuse = 0;
    int32_t ImageSize = 0;
};
constexpr int BULLET_TYPE_COUNT = 19;

// Bullet type ids the rules know.
enum : uint8_t {
    BULLET_ID_50CAL = 1,
    BULLET_ID_DRAGON_AP = 7,
    BULLET_ID_FLAME = 8,
    BULLET_ID_BOMBLET = 10,
    BULLET_ID_BOMB = 11,
    BULLET_ID_ATOMIC_UP = 13,
};

// The proximity fuse: when a projectile bursts regardless, and when passing
// its aim point sets it off.
struct Fuse {
    uint8_t Life = 0;
    uint8_t ArmingLeft = 0;
    Coord Aim = 0;
    uint16_t LastDistance = 0;

    void Arm(Coord from, Coord aim, int32_t life, int32_t arming);
    // True when it bursts now.
    bool Checkup(Coord coord);
    void Clear() { *this = Fuse(); }
};

class Bullet;
extern ObjectHeap<Bullet> Bullets;

class Bullet : public GameObject {
public:
    // Flag bits.
    enum : uint8_t {
        IS_INACCURATE = 0x01,
        SMOKE_TOGGLE = 0x02,
        FRESH = 0x04,
    };
    static constexpr int32_t IMAGE_SIZE = 60;

    explicit Bullet(int type = 0);
    explicit Bullet(NoInitClass x) : GameObject(x) {}
    ~Bullet() override;

    static void* operator new(size_t) noexcept { return Take_Object_Slot(Bullets); }
    static void operator delete(void* pointer) { Bullets.Release_Object(pointer); }

    ClassKind Kind_Of() const override { return ClassKind::Projectile; }
    int Layer_Of() const override { return 2; }
    Target Target_Number() const override;
    const ObjectType& Type_Of() const override { return *Class; }
    const CellIndex* Overlap_Cells() const override;
    void Draw_At(int x, int y, int window) override;
    bool Put_On_Map(::Coord coord, Facing facing = 0) override;
    void Frame_Update() override { AI(); }
    void Forget(Target target, bool all) override { Detach(target, all); }
    void Swizzle_Pointers() override;
    void Unswizzle_Pointers() override;

    void AI();
    void Detach(Target target, bool all);
    void Order_Target(Target target) { TarCom = target; }
    const BulletType& Class_Of() const { return *Class; }

    // Frees every projectile.
    static void Init();

    void Save_Image(uint8_t* bytes) const;
    // Refuses a type index outside the table.
    bool Load_Image(const uint8_t* bytes);
    template <class File>
    int Save(File& file) const;
    template <class File>
    int Load(File& file);

    FlightState Flight;
    ::Fuse FuseState;
    const BulletType* Class;
    TechnoObject* Payback;
    FacingPair PrimaryFacing;
    uint8_t BulletFlags;
    int32_t Height;
    int8_t Riser;
    Target TarCom;

private:
    // Stopped: it stays where it is (landed, or against a wall).
    void Burst(bool stopped);
};

#include "code/world/objectimage.h"
#include "code/world/saveimage.h"

template <class File>
int Bullet::Save(File& file) const
{
    return Save_Record(*this, file);
}

template <class File>
int Bullet::Load(File& file)
{
    return Load_Record(*this, file);
}


// A projectile of the type aimed at the target, with the firer and the
// damage, in limbo; null for a bad type or a full heap.
Bullet* Make_Bullet(int type, Target target, TechnoObject* firer, int damage, bool inaccurate);
// The type's flags; 0 for a bad type.
uint32_t Bullet_Type_Flags(int type);
// Whether the type's warhead harms the overlay (anything but a wall is).
bool Bullet_Hurts_Overlay(int type, uint8_t overlay);
// A muzzle flash at the coordinate, attached to the firer when given.
void Muzzle_Flash(int anim, Coord coord, TechnoObject* owner);
