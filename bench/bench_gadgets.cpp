// The dialogs' printer and textured boxes, each beside the library routine
// that does the drawing beneath it, in the same run.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "code/interface/printer.h"
#include "code/shell/shapes.h"
#include "library/memory.h"
#include "library/mix.h"
#include "library/video/drawbuff.h"
#include "library/video/font.h"
#include "library/video/shape.h"
#include "library/video/shapecache.h"
#include "tools/gadget_art.h"
#include "tools/mix_writer.h"

namespace {

const char Line[] = "Construction de la centrale terminee !!!";  // 40 characters

// The writers' fonts and art in a cached archive, a 640 x 400 page to draw on.
struct Scene {
    Scene()
    {
        const std::filesystem::path dir = std::filesystem::temp_directory_path() / "korvane-bench-gadgets";
        std::filesystem::create_directories(dir);
        const std::string path = (dir / "ART.MIX").string();
        std::vector<MixMember> members;
        std::string error;
        Make_Gadget_Shapes(members, error);
        Make_Game_Fonts(members, error);
        Write_Mix(path, members, error);
        Archive = new MixArchive(path.c_str());
        Archive->Cache();
        static uint8_t work[256 * 1024];
        Set_Shape_Buffer(work, int32_t(sizeof work));
        Init_Shape_Cache();  // as the game's start-up does
        Load_Fonts();
        VisiblePage.Init(640, 400, nullptr, 0, 0);
        Select_Drawing_Page(&VisiblePage);
    }
    MixArchive* Archive = nullptr;
};

Scene& The_Scene()
{
    static Scene scene;
    return scene;
}

void BM_PrintText(benchmark::State& state)
{
    The_Scene();
    for (auto _ : state) {
        Print_Text(Line, 20, 100, 3, 0, 0x16);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PrintText);

// The anchor: the same line and colour table straight into the locked page.
void BM_DrawTextInBuffer(benchmark::State& state)
{
    The_Scene();
    Print_Text(nullptr, 20, 100, 3, 0, 0x16);
    for (auto _ : state) {
        VisiblePage.Lock();
        Draw_Text_In_Buffer(VisiblePage, Line, 20, 100, 0, 0);
        VisiblePage.Unlock();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawTextInBuffer);

void BM_FrameBoxTextured(benchmark::State& state)
{
    The_Scene();
    for (auto _ : state) {
        Draw_Frame_Box(100, 100, 200, 100, 6, true);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FrameBoxTextured);

// The anchor: the texture frame tiled over the same rectangle.
void BM_FillTiled(benchmark::State& state)
{
    The_Scene();
    const void* texture = Fetch_Shape("BTEXTURE.SHP");
    static uint8_t decoded[64 * 1024];
    void* frame = Decode_Shape_Frame(const_cast<void*>(texture), Shape_Size(texture), 0, decoded);
    const uint8_t* pixels = Get_Cached_Frame_Data(frame);
    for (auto _ : state) {
        VisiblePage.Lock();
        VisiblePage.Fill_Tiled(100, 100, 199, 99, pixels, 64, 64);
        VisiblePage.Unlock();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FillTiled);

}  // namespace
