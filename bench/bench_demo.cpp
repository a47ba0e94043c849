// Building the whole demo data set against reading every member of it back
// through the game's own archive and file readers, with each shape's and
// sample's header read as the set's check reads them.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "library/gamefile.h"
#include "library/mix.h"
#include "library/video/shape.h"
#include "tools/demo_set.h"

namespace {

void BM_BuildDemoSet(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<DemoArchive> archives;
        std::string error;
        if (!Make_Demo_Set(archives, error)) state.SkipWithError(error.c_str());
        for (const DemoArchive& archive : archives) {
            std::vector<uint8_t> bytes;
            Build_Mix(archive.Members, bytes, error);
            benchmark::DoNotOptimize(bytes.data());
        }
    }
}
// Wall time: the set is built by several threads.
BENCHMARK(BM_BuildDemoSet)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadDemoSetBack(benchmark::State& state)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "korvane-bench-demo";
    std::filesystem::create_directories(dir);
    std::vector<DemoArchive> archives;
    std::string error;
    if (!Write_Demo_Set(dir.string(), error) || !Make_Demo_Set(archives, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        std::vector<MixArchive*> registered;
        for (const DemoArchive& archive : archives) {
            registered.push_back(new MixArchive((dir / archive.Name).string().c_str()));
            registered.back()->Cache();
        }
        int64_t frames = 0;
        for (const DemoArchive& archive : archives) {
            for (const MixMember& member : archive.Members) {
                GameFile file(member.Name.c_str());
                std::vector<uint8_t> bytes(size_t(file.Size()));
                file.Read(bytes.data(), int32_t(bytes.size()));
                if (member.Name.size() > 4 && member.Name.compare(member.Name.size() - 4, 4, ".SHP") == 0) {
                    frames += Get_Shape_File_Count(bytes.data());
                }
            }
        }
        benchmark::DoNotOptimize(frames);
        for (MixArchive* archive : registered) delete archive;
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ReadDemoSetBack)->Unit(benchmark::kMillisecond);

}  // namespace
