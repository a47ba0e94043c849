// Saved games of a full world: every house, 250 vehicles, 250 soldiers, 25
// aircraft and 60 structures on a 62 x 62 map with every cell mapped,
// written to a slot and read back, in games per second and megabytes per
// second of file; beside them the same bytes written and read with stdio,
// the yardstick for both.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "code/interface/mouse.h"
#include "code/shell/globals.h"
#include "code/world/aircraft.h"
#include "code/world/building.h"
#include "code/world/house.h"
#include "code/world/infantry.h"
#include "code/world/savegame.h"
#include "code/world/scenario.h"
#include "code/world/unit.h"
#include "tools/simrun/runner.h"

namespace {

// Removed with everything in it when the program ends.
struct TempFolder {
    // Empty when no folder could be made; the destructor then removes nothing.
    std::string Path;
    ~TempFolder()
    {
        if (Path.empty()) return;
        // The overload with an error code is used so that a failed removal doesn't throw out of a
        // destructor, which would end the program.
        std::error_code error;
        std::filesystem::remove_all(Path, error);
    }
};

// The first call makes the folder and later calls return the same path. If none could be made, the
// files go straight into /tmp and stay there, since the stored path is empty.
std::string Folder()
{
    static const TempFolder folder = [] {
        // A writable array, because mkdtemp replaces the six X's in place with the name it picked.
        char pattern[] = "/tmp/korvane-bench-XXXXXX";
        const char* made = mkdtemp(pattern);
        // The result is built directly in the static. A temporary destroyed here would take the
        // new folder with it.
        return TempFolder{made ? std::string(made) : std::string()};
    }();
    return folder.Path.empty() ? std::string("/tmp") : folder.Path;
}

// Builds the same world on each call: Empty_Scenario clears what an earlier benchmark left, the
// houses come before the objects that name them, and the objects come last. If the folder can't be
// entered, it returns before anything is placed.
void Fill_World()
{
    Runner_Start_Up();
    // The save calls take only a slot number, so the working directory decides where the file
    // lands; File_Bytes looks for it in this folder.
    if (chdir(Folder().c_str()) != 0) return;
    Empty_Scenario();
    MapScreen.Set_Map_Area(1, 1, 62, 62);
    for (int id = 0; id < HOUSE_TYPE_COUNT; ++id) new House(HouseTypeId(id));
    PlayerHouse = House::Find_By_Type(HOUSE_GOODGUY);
    // The bits are ORed in, so a cell's other flags stay as they were.
    for (int32_t cell = 0; cell < MapScreen.Count(); ++cell) MapScreen[cell].Flags |= 0x0C;
    for (int i = 0; i < 60; ++i) {
        Building* building = new Building(STRUCT_FACT, HouseTypeId(i % 2));
        // A cell index is row * 64 + column. Structures stand ten to a row, four cells apart both
        // ways: number 0 at column 2, row 2, and number 59 at column 38, row 22.
        if (building) building->Put_On_Map(Cell_Coord(CellIndex((2 + (i / 10) * 4) * 64 + 2 + (i % 10) * 4)));
    }
    for (int i = 0; i < 250; ++i) {
        Unit* unit = new Unit(UNIT_JEEP, HouseTypeId(i % 4));
        // Vehicles fill rows 30 to 39 and soldiers rows 45 to 54, 25 to a row on every second
        // column from 4 to 52. The groups therefore share no cell with each other, with the
        // structures above or with the aircraft on row 58.
        if (unit) unit->Put_On_Map(Cell_Coord(CellIndex((30 + i / 25) * 64 + 4 + (i % 25) * 2)));
        InfantryObject* soldier = new InfantryObject(INFANTRY_E1, HouseTypeId(i % 4));
        if (soldier) soldier->Put_On_Map(Cell_Coord(CellIndex((45 + i / 25) * 64 + 4 + (i % 25) * 2)));
    }
    for (int i = 0; i < 25; ++i) {
        AircraftObject* plane = new AircraftObject(AIRCRAFT_TRANSPORT, HOUSE_BADGUY);
        if (plane) plane->Put_On_Map(Cell_Coord(CellIndex(58 * 64 + 4 + i * 2)));
    }
}

// The size of the file slot 1 is saved to, or 0 if it can't be read, which turns the rates built
// on it into 0.
double File_Bytes()
{
    std::error_code error;
    const auto size = std::filesystem::file_size(Folder() + "/SAVEGAME.001", error);
    return error ? 0.0 : double(size);
}

void BM_SaveFullWorld(benchmark::State& state)
{
    Fill_World();
    for (auto _ : state) {
        if (!Write_Saved_Game(1, "bench")) state.SkipWithError("the save failed");
    }
    state.counters["games/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // Megabytes here are 1,000,000 bytes, while the file size below is in units of 1,024. A
    // 500,000-byte file saved 100 times in 2 seconds gives 25 MB/s and 488.3 KB.
    state.counters["MB/s"] =
        benchmark::Counter(File_Bytes() * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
    state.counters["file KB"] = File_Bytes() / 1024.0;
    // 60 + 250 + 250 + 25 = 585 when every object was made, so a lower figure shows a world that
    // wasn't full.
    state.counters["objects"] = double(Units.Count() + Infantry.Count() + Aircraft.Count() + Buildings.Count());
}
BENCHMARK(BM_SaveFullWorld)->Unit(benchmark::kMillisecond);

// Each load first empties the world the last one made.
void BM_LoadFullWorld(benchmark::State& state)
{
    Fill_World();
    // One save before the timed loop serves every load, so File_Bytes is the size of each file
    // read.
    if (!Write_Saved_Game(1, "bench")) state.SkipWithError("the save failed");
    for (auto _ : state) {
        if (!Read_Saved_Game(1)) state.SkipWithError("the load failed");
    }
    state.counters["games/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["MB/s"] =
        benchmark::Counter(File_Bytes() * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoadFullWorld)->Unit(benchmark::kMillisecond);

// The bytes of a full world's save, as the yardstick writes and reads them.
std::vector<char> Saved_Bytes()
{
    Fill_World();
    if (!Write_Saved_Game(1, "bench")) return {};
    std::vector<char> bytes(static_cast<size_t>(File_Bytes()));
    std::FILE* file = std::fopen((Folder() + "/SAVEGAME.001").c_str(), "rb");
    // A file that can't be opened counts as no bytes read. The resize below then leaves the vector
    // empty, which the callers take as failure.
    const size_t got = file ? std::fread(bytes.data(), 1, bytes.size(), file) : 0;
    if (file) std::fclose(file);
    bytes.resize(got);
    return bytes;
}

// Written beside and renamed over, as a save is.
void BM_StdioWriteSameBytes(benchmark::State& state)
{
    const std::vector<char> bytes = Saved_Bytes();
    if (bytes.empty()) state.SkipWithError("no save to copy");
    // Both names are in one folder, as rename can't move a file from one file system to another.
    const std::string scratch = Folder() + "/STDIO.NEW", name = Folder() + "/STDIO.001";
    for (auto _ : state) {
        std::FILE* file = std::fopen(scratch.c_str(), "wb");
        bool good = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        // The close counts too: stdio may hold the last bytes until then, so a full disk can first
        // show here. The file is closed even after a short write.
        if (file && std::fclose(file) != 0) good = false;
        // The rename is tried only after a good write, so a failed one leaves the last complete
        // file in place.
        if (!good || std::rename(scratch.c_str(), name.c_str()) != 0) state.SkipWithError("the write failed");
    }
    state.counters["MB/s"] =
        benchmark::Counter(double(bytes.size()) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StdioWriteSameBytes)->Unit(benchmark::kMillisecond);

// Reads the very file that Saved_Bytes has just written. The buffer is allocated once, outside the
// loop, so only opening, reading and closing are timed.
void BM_StdioReadSameBytes(benchmark::State& state)
{
    const std::vector<char> bytes = Saved_Bytes();
    if (bytes.empty()) state.SkipWithError("no save to read");
    const std::string name = Folder() + "/SAVEGAME.001";
    std::vector<char> into(bytes.size());
    for (auto _ : state) {
        std::FILE* file = std::fopen(name.c_str(), "rb");
        const bool good = file && std::fread(into.data(), 1, into.size(), file) == into.size();
        if (file) std::fclose(file);
        if (!good) state.SkipWithError("the read failed");
        benchmark::DoNotOptimize(into.data());
    }
    state.counters["MB/s"] =
        benchmark::Counter(double(bytes.size()) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StdioReadSameBytes)->Unit(benchmark::kMillisecond);

}  // namespace
