// A whole scenario text read as a mission starts (on a plain map file) and a
// few frames of play: every section reader on any input, then the world
// emptied with nothing left.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "code/shell/globals.h"
#include "code/world/baselist.h"
#include "code/world/building.h"
#include "code/world/house.h"
#include "code/world/infantry.h"
#include "code/world/logic.h"
#include "code/world/scenario.h"
#include "code/world/team.h"
#include "code/world/teamtype.h"
#include "code/world/trigger.h"
#include "code/world/unit.h"
#include "tests/fuzz/fuzz_files.h"
#include "tools/map_writer.h"
#include "tools/simrun/runner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = false;
    if (!started) {
        started = true;
        Runner_Start_Up();
        const std::vector<uint8_t> map = MapGrid().Bytes();
        fuzzfiles::Write("SCG02EA.BIN", map.data(), map.size());
        if (chdir(fuzzfiles::Scratch().c_str()) != 0) std::abort();
    }
    if (size == 0) return 0;
    fuzzfiles::Write("SCG02EA.INI", data + 1, size - 1);
    RunnerOptions options;
    options.Seed = data[0];
    std::string error;
    if (Runner_Load("SCG02EA", options, error)) {
        for (int frame = 0; frame < 8; ++frame) Runner_Frame();
    }
    Empty_Scenario();
    if (Units.Count() || Infantry.Count() || Buildings.Count() || Teams.Count() || TeamTypes.Count() ||
        Triggers.Count() || Houses.Count() || Logic.Count() || Base.Nodes.Used_Count()) {
        std::abort();
    }
    GameActive = 0;
    return 0;
}
