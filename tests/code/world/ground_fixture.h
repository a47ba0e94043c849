// A world with the real ground types and a theater's data as the writers
// lay it out, in archives of a scratch directory: the cells, the four type
// tables, a memory page to draw into and seams that record what terrain asks
// of animations and warheads.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "code/interface/mouse.h"
#include "code/shell/globals.h"
#include "code/shell/shapes.h"
#include "code/world/anim.h"
#include "code/world/celldraw.h"
#include "code/world/logic.h"
#include "code/world/overlay.h"
#include "code/world/smudge.h"
#include "code/world/template.h"
#include "code/world/terrain.h"
#include "library/memory.h"
#include "library/mix.h"
#include "library/random.h"
#include "library/video/drawbuff.h"
#include "library/video/shapecache.h"
#include "library/video/textwindow.h"
#include "tests/code/world/map_fixture.h"
#include "tests/support/archive_order.h"
#include "tests/support/tempdir.h"
#include "tools/theater_writer.h"

namespace groundtest {

struct AnimMade {
    int Anim;
    Coord At;
    int Delay;
    GameObject* Attached;
};
// The animations now in play, oldest first.
inline std::vector<AnimMade> Made_Anims()
{
    std::vector<AnimMade> made;
    for (int32_t i = 0; i < ::Anims.Count(); ++i) {
        const Anim* anim = ::Anims[i];
        made.push_back({anim->Class_Of().Id, anim->Coord, anim->Delay, anim->Object});
    }
    return made;
}

inline void Load_Theater(int theater)
{
    TerrainType::Load_Theater_Images(theater);
    TemplateType::Load_Theater_Images(theater);
    OverlayType::Load_Theater_Images(theater);
    SmudgeType::Load_Theater_Images(theater);
    MapScreen.Theater = theater;
}

class GroundTest : public maptest::MapTest {
protected:
    void SetUp() override
    {
        maptest::MapTest::SetUp();
        maptest::Clear_Type_Rules();
        if (Templates.Length() == 0) Templates.Set_Heap(TEMPLATE_MAX);
        if (Terrains.Length() == 0) Terrains.Set_Heap(TERRAIN_MAX);
        if (Overlays.Length() == 0) Overlays.Set_Heap(OVERLAY_MAX);
        if (Smudges.Length() == 0) Smudges.Set_Heap(SMUDGE_MAX);
        TemplateType::Init_Types();
        TerrainType::Init_Types();
        OverlayType::Init_Types();
        SmudgeType::Init_Types();
        Set_Shape_Buffer(Work.data(), int32_t(Work.size()));
        if (::Anims.Length() == 0) ::Anims.Set_Heap(ANIM_MAX);
        AnimType::Init_Types();
        ASSERT_TRUE(Dir.Entered());
        GameActive = 1;
    }
    void TearDown() override
    {
        Anim::Init();
        Template::Init();
        Terrain::Init();
        Overlay::Init();
        Smudge::Init();
        GameActive = 0;
        Load_Theater(-1);
        for (MixArchive* archive : Archives) delete archive;
        Archives.clear();
        Clear_Theater_Shapes();
        Set_Shape_Buffer(nullptr, 0);
        maptest::MapTest::TearDown();
    }

    // Writes and caches an archive; archives added first are searched first,
    // and all before those that other tests left registered.
    void Add_Archive(const std::string& name, const std::vector<MixMember>& members)
    {
        std::string error;
        ASSERT_TRUE(Write_Mix(Dir.Path(name), members, error)) << error;
        MixArchive* archive = new MixArchive(name.c_str());
        ASSERT_TRUE(archive->Is_Registered());
        ASSERT_TRUE(archive->Cache());
        testsupport::Search_Early(archive, Archives.empty() ? nullptr : Archives.back());
        Archives.push_back(archive);
    }

    // The theater's archives and the plain overlays, and its art loaded.
    void Use_Theater(int theater)
    {
        TheaterFiles files;
        std::string error;
        ASSERT_TRUE(Build_Theater(theater, files, error)) << error;
        Add_Archive(files.ArchiveName, files.Archive);
        Add_Archive(files.IconArchiveName, files.IconArchive);
        std::vector<MixMember> plain;
        ASSERT_TRUE(Build_Plain_Overlays(plain, error)) << error;
        Add_Archive("KORVANE.MIX", plain);
        Load_Theater(theater);
    }

    testsupport::WorkingDir Dir;
    std::vector<MixArchive*> Archives;
    std::vector<uint8_t> Work = std::vector<uint8_t>(64 * 1024);
};

}  // namespace groundtest
