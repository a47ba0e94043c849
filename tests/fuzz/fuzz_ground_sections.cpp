// The [TEMPLATE], [TERRAIN], [OVERLAY] and [SMUDGE] readers on any scenario
// text: no slot of the short-lived objects stays taken, every cell passes
// the map's integrity check, and the terrain made runs its frames.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "code/interface/mouse.h"
#include "code/shell/globals.h"
#include "code/world/cell.h"
#include "code/world/logic.h"
#include "code/world/overlay.h"
#include "code/world/smudge.h"
#include "code/world/template.h"
#include "code/world/terrain.h"
#include "library/globals.h"

namespace {

// Every template "has an image" whose map holds all its positions.
const uint8_t FullMap[48] = {};

void Start_Up()
{
    MapScreen.Load_Once();
    Templates.Set_Heap(TEMPLATE_MAX);
    Terrains.Set_Heap(TERRAIN_MAX);
    Overlays.Set_Heap(OVERLAY_MAX);
    Smudges.Set_Heap(SMUDGE_MAX);
    TemplateType::Init_Types();
    TerrainType::Init_Types();
    OverlayType::Init_Types();
    SmudgeType::Init_Types();
    for (int i = 0; i < TEMPLATE_TYPE_COUNT; ++i) {
        TemplateType* type = const_cast<TemplateType*>(TemplateType::Type_Record(i));
        if (i % 5 == 4) continue;  // some without, as in a theater that lacks them
        type->ImageData = FullMap;
        type->Rules.IconMap = FullMap;
    }
    MapScreen.Theater = 2;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = false;
    if (!started) {
        started = true;
        Start_Up();
    }
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    std::vector<char> text(data + 1, data + size);
    text.push_back('\0');

    MapScreen.Clear_Map_State();
    MapScreen.Set_Map_Area(mode & 7, (mode >> 3) & 7, 62, 62);
    Logic.Clear();
    GameType = (mode & 0x40) ? 3 : 0;
    ScenarioInit = (mode & 0x80) ? 1 : 0;
    GameActive = 1;
    Template::Read_INI(text.data());
    Terrain::Read_INI(text.data());
    Overlay::Read_INI(text.data());
    Smudge::Read_INI(text.data());
    ScenarioInit = 0;
    if (Templates.Count() || Overlays.Count() || Smudges.Count()) std::abort();
    if (!MapScreen.Check_Integrity()) std::abort();
    for (int frame = 0; frame < 20; ++frame) Logic.Frame_Update();
    if (!MapScreen.Check_Integrity()) std::abort();
    Terrain::Init();
    GameActive = 0;
    GameType = 0;
    return 0;
}
