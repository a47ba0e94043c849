// A world for the tests of warheads, projectiles and animations: the heaps,
// the type tables, the projectile and animation shapes from the shape
// writer in a cached archive, objects that record every blow they take, and
// the combat seam pointed at recorders.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "code/shell/effects.h"
#include "code/shell/globals.h"
#include "code/shell/pending.h"
#include "code/world/anim.h"
#include "code/world/bullet.h"
#include "code/world/overlay.h"
#include "code/world/smudge.h"
#include "code/world/warhead.h"
#include "library/mix.h"
#include "library/random.h"
#include "library/shell.h"
#include "library/video/palette.h"
#include "tests/code/world/probe.h"
#include "tests/support/tempdir.h"
#include "tools/combat_shapes.h"

namespace combattest {

struct Hit {
    const GameObject* Object;
    int32_t Damage;
    int Distance;
    uint8_t Warhead;
    const TechnoObject* Source;
};
inline std::vector<Hit> Hits;
inline std::vector<const GameObject*> BurnOuts;
inline std::vector<std::pair<int, Coord>> Sounds;
inline std::vector<std::string> Screen;

// Records the blow, then takes it as any object does.
template <class Base>
class Struck : public Base {
public:
    Struck()
    {
        this->Strength = 100;
        this->ActiveFlags = AbstractObject::IS_ACTIVE;
    }
    const ObjectType& Type_Of() const override { return PlainType; }
    void Draw_At(int, int, int) override {}
    void Burn_Out() override { BurnOuts.push_back(this); }
    DamageResult Absorb_Damage(int32_t& damage, int distance, uint8_t warhead, TechnoObject* source) override
    {
        Hits.push_back({this, damage, distance, warhead, source});
        return GameObject::Absorb_Damage(damage, distance, warhead, source);
    }
};
using Vehicle = Struck<Unit>;
using Plane = Struck<AircraftObject>;

inline void Load_Combat_Shapes()
{
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    static testsupport::TempDir dir;
    std::vector<MixMember> members;
    std::string error;
    ASSERT_TRUE(Make_Combat_Shapes(members, error)) << error;
    ASSERT_TRUE(Write_Mix(dir.Path("KORVANE.MIX"), members, error)) << error;
    // Kept for the whole run: the shape registry outlives no archive.
    static MixArchive* archive = new MixArchive(dir.Path("KORVANE.MIX").c_str());
    ASSERT_TRUE(archive->Is_Registered());
    ASSERT_TRUE(archive->Cache());
    BulletType::Load_Once();
    AnimType::Load_Once();
}

class CombatTest : public WorldTest {
protected:
    ShellHooks OldHooks{};
    void SetUp() override
    {
        WorldTest::SetUp();
        if (Smudges.Length() == 0) Smudges.Set_Heap(SMUDGE_MAX);
        if (Overlays.Length() == 0) Overlays.Set_Heap(OVERLAY_MAX);
        SmudgeType::Init_Types();
        OverlayType::Init_Types();
        Load_Combat_Shapes();
        MapScreen.Set_Map_Area(1, 1, 62, 62);
        Hits.clear();
        BurnOuts.clear();
        Sounds.clear();
        Screen.clear();
        SoundWatchers.Effect_Asked = [](int sound, Coord at, int variation) {
            if (variation == 0) Sounds.emplace_back(sound, at);
        };
        // The flash's fades serve Call_Back at every step: it sees the white and the way back.
        OldHooks = Current_Shell_Hooks();
        ShellHooks hooks = OldHooks;
        hooks.Call_Back = [] {
            const bool white = std::all_of(CurrentPalette, CurrentPalette + 768, [](uint8_t c) { return c == 63; });
            const bool seen = !Screen.empty() && Screen.back() == "white";
            if (white && !seen) Screen.push_back("white");
            if (!white && seen && std::memcmp(CurrentPalette, GamePalette, 768) == 0) Screen.push_back("back");
        };
        Install_Shell_Hooks(hooks);
        NoDamage = false;
        Seed_Runtime_Random(5);
    }
    void TearDown() override
    {
        Anim::Init();
        Bullet::Init();
        const int32_t active = GameActive;
        GameActive = 0;
        while (Units.Count() > 0) Destroy_In(Units, Units[0]);
        while (Aircraft.Count() > 0) Destroy_In(Aircraft, Aircraft[0]);
        GameActive = active;
        SoundWatchers = SoundWatch{};
        Install_Shell_Hooks(OldHooks);
        NoDamage = false;
        WorldTest::TearDown();
    }

    // An object standing at the point, in its cell's occupant list.
    template <class T, class Heap>
    T* Stand(Heap& heap, Coord at)
    {
        T* object = Make_In<T>(heap);
        EXPECT_NE(object, nullptr);
        if (!object) return nullptr;
        object->Coord = at;
        object->Bits &= ~GameObject::IN_LIMBO;
        MapScreen.Occupy(Coord_Cell(at), object);
        return object;
    }

    // Every animation lifted off the map and deleted, as in play.
    static void Delete_Anims()
    {
        while (Anims.Count() > 0) delete Anims[0];
    }

    static int Hits_On(const GameObject* object)
    {
        int n = 0;
        for (const Hit& hit : Hits) n += hit.Object == object;
        return n;
    }

    // Runs the logic of every projectile and animation until none is left
    // or the frames run out; answers the frames run.
    static int Run_Until_Empty(int frames)
    {
        int run = 0;
        while (run < frames && (Bullets.Count() > 0 || Anims.Count() > 0)) {
            Logic.Frame_Update();
            ++Frame;
            ++run;
        }
        return run;
    }
};

}  // namespace combattest
