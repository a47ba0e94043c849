// The logic pass over 300 buildings of two computer houses: power counted
// from strength, half of them repairing, the factories producing, in frames
// per second.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "code/interface/mouse.h"
#include "code/shell/globals.h"
#include "code/world/building.h"
#include "code/world/house.h"
#include "tools/map_writer.h"
#include "tools/simrun/runner.h"

namespace {

// Writes a scenario of structures at strength 50 or 256 into a private temporary directory, loads
// it through the runner and times one Runner_Frame per iteration. The working directory must
// change before the files are written, because Runner_Load gets only the bare name BENCH. The
// world is loaded once, so each frame goes on from the state the last one left.
bool Write_File(const char* name, const void* data, size_t size)
{
    FILE* file = std::fopen(name, "wb");
    if (!file) return false;
    const bool ok = std::fwrite(data, 1, size, file) == size;
    // fclose comes first so that the file is closed even after a short write; its result counts
    // because buffered bytes may fail only when flushed.
    return std::fclose(file) == 0 && ok;
}

void BM_LogicPass300Buildings(benchmark::State& state)
{
    char here[4096];
    if (!getcwd(here, sizeof here)) return;
    std::string dir = "/tmp/korvane-bench-buildings-" + std::to_string(getpid());
    if (mkdir(dir.c_str(), 0700) != 0 || chdir(dir.c_str()) != 0) return;
    MapGrid grid;
    std::vector<uint8_t> bytes = grid.Bytes();
    ScenarioText text;
    text.Section("MAP").Key("X", 1).Key("Y", 1).Key("Width", 62).Key("Height", 62);
    text.Section("GoodGuy").Key("Credits", 100000);
    text.Section("BadGuy").Key("Credits", 100000);
    text.Section("STRUCTURES");
    static const char* const types[] = {"NUKE", "SILO", "PYLE", "GTWR", "NUKE", "WEAP"};
    int placed = 0;
    // Steps of three from 2 to 56 give 19 columns and 19 rows, 361 places, so the limit of 300
    // ends the layout in the 16th row.
    for (int y = 2; y + 3 < 62 && placed < 300; y += 3) {
        for (int x = 2; x + 3 < 62 && placed < 300; x += 3) {
            const char* type = types[placed % 6];
            if (type[0] == 'W' && (x + 3 >= 61 || y + 4 >= 61)) type = "SILO";
            const std::string house = x < 32 ? "GoodGuy" : "BadGuy";
            // Six types repeat and six is even, so strength follows type: NUKE and PYLE fall on
            // even numbers and get 50, the others 256.
            const int strength = placed % 2 ? 256 : 50;
            // The cell is y * 64 + x: the first building, at x = 2 and y = 2, stands on cell 130.
            text.Key(std::to_string(placed), house + "," + type + "," + std::to_string(strength) + "," +
                                                 std::to_string(y * 64 + x) + ",0,None");
            ++placed;
        }
    }
    if (!Write_File("BENCH.BIN", bytes.data(), bytes.size()) ||
        !Write_File("BENCH.INI", text.Text().data(), text.Text().size())) {
        return;
    }
    Runner_Start_Up();
    RunnerOptions options;
    options.Seed = 1;
    std::string error;
    if (Runner_Load("BENCH", options, error)) {
        for (int i = 0; i < Buildings.Count(); ++i) Buildings[i]->House->Flags |= House::IS_STARTED;
        for (auto _ : state) Runner_Frame();
        state.counters["buildings"] = double(Buildings.Count());
        state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    } else {
        state.SkipWithError(error.c_str());
    }
    std::remove("BENCH.BIN");
    std::remove("BENCH.INI");
    // A directory can be removed only when empty, so both files go first.
    if (chdir(here) == 0) std::remove(dir.c_str());
}
BENCHMARK(BM_LogicPass300Buildings);

}  // namespace
