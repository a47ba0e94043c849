// A complete redraw of the side panels (the sidebar with full strips, its
// buttons, the tab row and the credits) over the writer's panel art.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "code/interface/mouse.h"
#include "code/interface/printer.h"
#include "code/shell/globals.h"
#include "code/shell/shapes.h"
#include "code/world/infantrytype.h"
#include "code/world/unittype.h"
#include "library/mix.h"
#include "library/video/drawbuff.h"
#include "library/video/shape.h"
#include "library/video/shapecache.h"
#include "tools/gadget_art.h"
#include "tools/mix_writer.h"
#include "tools/panel_art.h"

namespace {

// Times forced redraws of the tab bar and the panels drawn with it onto an off-screen 640 x 400
// page. Scene's constructor does the set-up: it writes the art and fonts to an archive in the temp
// folder, caches it, then readies the shape buffer, fonts, page, types and strips in that order,
// as the later loads draw on the earlier steps. The redraws share the global MapScreen and the
// selected page, which is read back afterwards.
struct Scene {
    Scene()
    {
        const std::filesystem::path dir = std::filesystem::temp_directory_path() / "korvane-bench-panels";
        std::filesystem::create_directories(dir);
        const std::string path = (dir / "PANEL.MIX").string();
        std::vector<MixMember> members;
        std::string error;
        Make_Panel_Art(members, 2, error);
        Make_Game_Fonts(members, error);
        Write_Mix(path, members, error);
        Archive = new MixArchive(path.c_str());
        Archive->Cache();
        static uint8_t work[256 * 1024];
        Set_Shape_Buffer(work, int32_t(sizeof work));
        Init_Shape_Cache();
        Load_Fonts();
        Page.Init(640, 400, nullptr, 0, 0);
        Select_Drawing_Page(&Page);
        Set_Window_Rect(0, 0, 0, 640, 400);
        InfantryType::Init_Types();
        UnitType::Init_Types();
        MapScreen.Load_Once();
        MapScreen.Load_Theater_Images(2);
        InfantryType::Load_Once();
        ++ScenarioInit;
        for (int id = 0; id < 4; ++id) MapScreen.Add(2, id);
        for (int id = 0; id < 4; ++id) MapScreen.Add(8, id);
        --ScenarioInit;
        MapScreen.Credits.Shown = 5000;
    }
    MixArchive* Archive = nullptr;
    DrawBuffer Page;
};

void BM_SidePanelRedraw(benchmark::State& state)
{
    // Static, because the library may enter this function several times with growing iteration
    // counts; the set-up then runs once, outside the timed loop.
    static Scene scene;
    for (auto _ : state) {
        // The qualified name calls TabBar's own version on MapScreen, even where a derived class
        // overrides it.
        MapScreen.TabBar::Draw_At(true);
        benchmark::ClobberMemory();
    }
    // The pixels of the panels drawn, so a redraw that draws nothing shows.
    int64_t drawn = 0;
    // Runs after the timed loop, so reading the pixels costs the result nothing. Color 0 counts as
    // undrawn.
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 640; ++x) drawn += scene.Page.Get_Pixel(x, y) != 0;
    }
    state.counters["pixels"] = double(drawn);
}
BENCHMARK(BM_SidePanelRedraw);

}  // namespace
