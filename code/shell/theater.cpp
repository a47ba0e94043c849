#include "code/shell/theater.h"

#include "code/interface/mouse.h"
#include "code/shell/ini.h"
#include "code/world/overlay.h"
#include "code/world/smudge.h"
#include "code/world/template.h"
#include "code/world/terrain.h"
#include "library/misc.h"
#include "library/mix.h"
#include "library/video/shapecache.h"

#include <cstdio>

namespace {

// The archives of the theater whose art is loaded.
MixArchive* TheaterArchive = nullptr;
MixArchive* IconArchive = nullptr;

const char* const TheaterNames[4] = {"DESERT", "JUNGLE", "TEMPERATE", "WINTER"};
const char* const TheaterRoots[4] = {"DESERT", "JUNGLE", "TEMPERAT", "WINTER"};

}  // namespace

int Theater_By_Name(const char* name)
{
    for (int i = 0; i < 4; ++i) {
        if (name && Compare_No_Case(name, TheaterNames[i]) == 0) return i;
    }
    return -1;
}

const char* Theater_Root(int theater) { return theater >= 0 && theater < 4 ? TheaterRoots[theater] : TheaterRoots[0]; }

void Load_Theater_Art(int theater)
{
    if (theater < 0 || theater >= 4 || theater == MapScreen.Theater) return;
    delete TheaterArchive;
    delete IconArchive;
    Clear_Theater_Shapes();
    char file[16];
    std::snprintf(file, sizeof file, "%s.MIX", TheaterRoots[theater]);
    TheaterArchive = new MixArchive(file);
    TheaterArchive->Cache();
    std::snprintf(file, sizeof file, "%.4sICNF.MIX", TheaterRoots[theater]);
    IconArchive = new MixArchive(file);
    IconArchive->Cache();
    TerrainType::Load_Theater_Images(theater);
    TemplateType::Load_Theater_Images(theater);
    OverlayType::Load_Theater_Images(theater);
    SmudgeType::Load_Theater_Images(theater);
    MapScreen.Theater = theater;
}

void Load_Theater(const char* text)
{
    char name[14];
    Get_Ini_String("MAP", "Theater", "DESERT", name, int32_t(sizeof name), text);
    Load_Theater_Art(Theater_By_Name(name));
}
