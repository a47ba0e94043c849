// The map file reader on any bytes: every cell it stores passes the map's
// own integrity check, and the CRC folds exactly what was stored.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "code/interface/mouse.h"
#include "code/world/cell.h"
#include "library/globals.h"

namespace {

// A template of 3 x 2 icons with one hole, and one of 1 x 1.
const uint8_t IconMap[6] = {0, 1, 255, 3, 4, 5};
const TemplateRules Block{LAND_WATER, 3, 2, LAND_ROCK, nullptr, IconMap};
const TemplateRules Single{LAND_ROAD, 1, 1, LAND_ROAD, nullptr, nullptr};

std::string File_Name()
{
    static std::string name = "/tmp/fuzz-map-" + std::to_string(getpid()) + ".BIN";
    return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = false;
    if (!started) {
        started = true;
        MapScreen.Load_Once();
        for (int type = 1; type < TEMPLATE_TYPE_COUNT; type += 2) TemplateTypeRules[type] = &Block;
        for (int type = 2; type < TEMPLATE_TYPE_COUNT; type += 2) TemplateTypeRules[type] = &Single;
    }
    MapScreen.Clear_Map_State();
    FILE* file = std::fopen(File_Name().c_str(), "wb");
    if (!file) return 0;
    if (size) std::fwrite(data, 1, size, file);
    std::fclose(file);

    uint32_t crc = 0;
    bool whole = MapScreen.Read_Binary(File_Name().c_str(), crc);
    if (whole != (size >= 8192)) std::abort();
    if (!MapScreen.Check_Integrity()) std::abort();
    uint32_t expect = 0;
    for (size_t i = 0; i < size / 2 && i < 4096; ++i) {
        Fold_CRC(expect, MapScreen[int32_t(i)].TType);
        Fold_CRC(expect, MapScreen[int32_t(i)].TIcon);
    }
    if (crc != expect) std::abort();
    std::remove(File_Name().c_str());
    return 0;
}
