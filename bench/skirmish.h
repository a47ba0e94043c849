// The skirmish the frame benchmarks play: SCM01EA, the multiplayer map for
// its houses with a row of structures (power plants, every third a guard
// tower) and rows of soldiers for each, in a folder of its own under /tmp
// that goes when the folder object does.
#pragma once

#include <unistd.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "code/world/aircraft.h"
#include "code/world/building.h"
#include "code/world/infantry.h"
#include "code/world/unit.h"
#include "tools/scenario_writer.h"
#include "tools/simrun/runner.h"

class BenchFolder {
public:
    // tag: what tells this program's folder from another benchmark's.
    explicit BenchFolder(const std::string& tag)
    {
        if (!getcwd(Here, sizeof Here)) return;
        Dir = "/tmp/korvane-bench-" + tag + std::to_string(getpid());
        Entered = mkdir(Dir.c_str(), 0700) == 0 && chdir(Dir.c_str()) == 0;
    }
    ~BenchFolder()
    {
        for (const std::string& name : Files) std::remove(name.c_str());
        if (Entered && chdir(Here) == 0) std::remove(Dir.c_str());
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    bool Write(const std::string& name, const void* data, size_t size)
    {
        FILE* file = std::fopen(name.c_str(), "wb");
        if (!file) return false;
        Files.push_back(name);
        const bool good = std::fwrite(data, 1, size, file) == size;
        return std::fclose(file) == 0 && good;
    }
    bool Entered = false;

private:
    char Here[4096] = {};
    std::string Dir;
    std::vector<std::string> Files;
};

struct SkirmishLayout {
    int Houses;
    int Structures;      // a house's, in one row
    int Soldiers;        // a house's, in rows below its structures
    int RowsApart;       // from one house's structures to the next house's
    int SoldiersPerRow;
    int SoldierColumn;   // the first soldier's of each row
};

inline bool Write_Skirmish(BenchFolder& folder, const SkirmishLayout& layout)
{
    const WholeScenario map = Multiplayer_Scenario(layout.Houses);
    ScenarioText more;
    more.Section("STRUCTURES");
    for (int house = 0; house < layout.Houses; ++house) {
        const std::string owner = "Multi" + std::to_string(house + 1);
        for (int n = 0; n < layout.Structures; ++n) {
            const int cell = (10 + house * layout.RowsApart) * 64 + 14 + n * 3;
            more.Key(std::to_string(house * layout.Structures + n),
                     owner + (n % 3 == 2 ? ",GTWR,256," : ",NUKE,256,") + std::to_string(cell) + ",0,None");
        }
    }
    more.Section("INFANTRY");
    for (int house = 0; house < layout.Houses; ++house) {
        const std::string owner = "Multi" + std::to_string(house + 1);
        for (int n = 0; n < layout.Soldiers; ++n) {
            const int row = 13 + house * layout.RowsApart + n / layout.SoldiersPerRow;
            const int cell = row * 64 + layout.SoldierColumn + n % layout.SoldiersPerRow * 3;
            more.Key(std::to_string(house * layout.Soldiers + n), owner + ",E1,256," + std::to_string(cell) + ",0,Guard,0,None");
        }
    }
    const std::string text = map.Text + more.Text();
    return folder.Write("SCM01EA.INI", text.data(), text.size()) && folder.Write("SCM01EA.BIN", map.Map.data(), map.Map.size());
}

// One human, computers on the other starts, bases on, the same seed.
inline RunnerOptions Skirmish_Options(const SkirmishLayout& layout, int units)
{
    RunnerOptions options;
    options.Seed = 3;
    options.Network = 1;
    options.Players = 1;
    options.Houses = layout.Houses;
    options.Computers = true;
    options.Bases = true;
    options.Units = units;
    return options;
}

inline int32_t Live_Objects() { return Units.Count() + Infantry.Count() + Aircraft.Count() + Buildings.Count(); }
