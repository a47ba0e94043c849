// Animations (Anim) and their 78 types (AnimType): explosions, fires,
// smoke, flashes, the ion beam and the nuclear blast, crate symbols and
// dying creatures; what each shows, how long it plays, what follows it and
// what it does at its middle frame.
#pragma once

#include <cstddef>
#include <cstdint>

#include "code/world/object.h"
#include "code/world/type.h"
#include "library/heap.h"

class AnimType : public ObjectType {
public:
    // Flags.
    enum : uint8_t {
        SCALES_WITH_SPEED = 0x01,
        IS_GROUND_LEVEL = 0x02,
        IS_TRANSLUCENT_2 = 0x04,
        IS_TRANSLUCENT_1 = 0x08,
        IS_FLAME_BURST = 0x10,
        LEAVES_SCORCH = 0x20,
        LEAVES_CRATER = 0x40,
        STICKS_TO_BOAT = 0x80,
    };
    static constexpr uint8_t NO_SOUND = 255;
    static constexpr int8_t NO_CHAIN = -1;
    // Loop end or frame count taken from the shape file.
    static constexpr int32_t FROM_SHAPE = -1;

    AnimType(uint8_t id, const char* name, int32_t size, int32_t middle, uint8_t flags, int32_t damage, uint8_t rate,
             int32_t start, int32_t loop_start, int32_t loop_end, int32_t frames, uint8_t loops, uint8_t sound,
             int8_t chain);

    ClassKind Kind_Of() const override { return ClassKind::AnimationType; }
    bool Spawn_At(CellIndex, HouseTypeId) const override { return false; }
    GameObject* Make_Instance(HouseTypeId) const override { return nullptr; }

    bool Has(uint8_t flag) const { return (Flags & flag) != 0; }
    // Fills what is marked to come from the shape; a type without its
    // shape plays one frame.
    void Fill_From_Shape();

    static void Init_Types();
    // Null outside 0..77.
    static const AnimType* Type_Record(int id);
    static AnimType* Type_Mutable(int id);
    // The shapes of all the types, from the cached archives.
    static void Load_Once();

    uint8_t Flags;
    uint8_t Id;
    int32_t Size;
    int32_t Middle;
    int32_t Damage;
    uint8_t Rate;
    int32_t Start;
    int32_t LoopStart;
    int32_t LoopEnd;
    int32_t Frames;
    uint8_t Loops;
    uint8_t Sound;
    int8_t Chain;
    int32_t ImageCount;  // frames in the shape file, 0 without one
};
constexpr int ANIM_TYPE_COUNT = 78;

// Animation types the rules know by number.
enum : uint8_t {
    ANIM_NAPALM1 = 8,
    ANIM_NAPALM3 = 10,
    ANIM_SMOKE_PUFF = 11,
    ANIM_FLAME_N = 14,
    ANIM_FLAME_NW = 21,
    ANIM_CHEM_N = 22,
    ANIM_CHEM_NW = 29,
    ANIM_FIRE_SMALL = 30,
    ANIM_FIRE_MED = 31,
    ANIM_FIRE_MED2 = 32,
    ANIM_SMOKE_M = 35,
    ANIM_BURN_SMALL = 39,
    ANIM_SMOKLAND = 58,
    ANIM_IONSFX = 59,
    ANIM_ATOMSFX = 60,
    ANIM_ATOMDOOR = 70,
    ANIM_MOVEFLSH = 71,
    ANIM_TRIC = 73,
    ANIM_RAPT = 76,
    ANIM_NONE = 255,
};

class Anim;
extern ObjectHeap<Anim> Anims;

class Anim : public GameObject {
public:
    // Flag bits.
    enum : uint8_t {
        IS_FINISHED = 0x01,
        SKIP_STEP = 0x02,
        IS_FADED = 0x04,
        IS_HIDDEN = 0x08,
    };
    static constexpr int32_t IMAGE_SIZE = 46;

    Anim() : Anim(0, COORD_NONE) {}
    Anim(int type, ::Coord coord, uint8_t delay = 0, uint8_t loops = 1, bool faded = false);
    explicit Anim(NoInitClass x) : GameObject(x) {}
    ~Anim() override;

    static void* operator new(size_t) noexcept { return Take_Object_Slot(Anims); }
    static void operator delete(void* pointer) { Anims.Release_Object(pointer); }

    // The animation made and placed; null when the heap is full or it could
    // not be placed (then nothing is left of it).
    static Anim* Create(int type, ::Coord coord, uint8_t delay = 0, uint8_t loops = 1, bool faded = false);
    // Made as Create makes it, then carried by the owner, when given, in its house's name.
    static Anim* Create_On(GameObject* owner, int type, ::Coord coord, uint8_t delay = 0, uint8_t loops = 1);

    ClassKind Kind_Of() const override { return ClassKind::Animation; }
    int Layer_Of() const override;
    Target Target_Number() const override;
    const ObjectType& Type_Of() const override { return *Class; }
    HouseTypeId Owner() const override { return HouseTypeId(OwnerHouse); }
    ::Coord Body_Centre() const override;
    ::Coord Draw_Coord() const override { return Body_Centre(); }
    ::Coord Depth_Key() const override;
    bool Paint(bool forced) override;
    void Draw_At(int x, int y, int window) override;
    bool Mark_Area(MarkType mark) override;
    const CellIndex* Overlap_Cells() const override;
    const CellIndex* Footprint() const override;
    void Frame_Update() override { AI(); }
    void Forget(Target target, bool all) override { Detach(target, all); }
    void Swizzle_Pointers() override;
    void Unswizzle_Pointers() override;

    void AI();
    void Start();
    void Middle();
    void Attach_To(GameObject* object);
    void Detach(Target target, bool all);
    // Every animation on the object stops looping.
    static void Detach_From_Object(const GameObject* object);
    // Frees every animation.
    static void Init();

    const AnimType& Class_Of() const { return *Class; }
    bool Is_Finished() const { return (AnimFlags & IS_FINISHED) != 0; }

    void Save_Image(uint8_t* bytes) const;
    // Refuses a type id outside the table.
    bool Load_Image(const uint8_t* bytes);
    template <class File>
    int Save(File& file) const;
    template <class File>
    int Load(File& file);

    int16_t Stage;
    uint8_t Countdown;
    uint8_t Rate;
    GameObject* Object;
    int8_t OwnerHouse;
    uint8_t LoopsLeft;
    uint8_t AnimFlags;
    const AnimType* Class;
    uint8_t Delay;
    uint8_t Fraction;

private:
    void Take_Class(const AnimType* type);
};

#include "code/world/saveimage.h"

template <class File>
int Anim::Save(File& file) const
{
    return Save_Record(*this, file);
}

template <class File>
int Anim::Load(File& file)
{
    return Load_Record(*this, file);
}
