#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "code/world/unit.h"
#include "tests/code/world/map_fixture.h"
#include "tests/support/tempdir.h"
#include "tools/map_writer.h"
#include "tools/simrun/runner.h"

namespace {

// A scenario with a vehicle of every type, the harvesters next to fields.
class UnitRunnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        Previous = here;
        ASSERT_EQ(chdir(Dir.Path().c_str()), 0);
        MapGrid grid;
        Dir.Write("SCM01EA.BIN", grid.Bytes());
        ScenarioText text;
        text.Section("MAP").Key("X", 2).Key("Y", 3).Key("Width", 60).Key("Height", 58);
        text.Section("UNITS");
        static const char* const Names[] = {"HTNK", "MTNK", "LTNK", "STNK", "FTNK", "VICE", "APC",  "MSAM",
                                            "JEEP", "BGGY", "HARV", "ARTY", "MLRS", "LST",  "MHQ",  "BOAT",
                                            "MCV",  "BIKE", "TRIC", "TREX", "RAPT", "STEG"};
        int n = 0;
        for (const char* name : Names) {
            const bool good = n % 2 == 0;
            const int cell = (10 + (n / 6) * 8) * 64 + 8 + (n % 6) * 8;
            char key[8];
            std::snprintf(key, sizeof key, "%03d", n);
            std::string value = std::string(good ? "GoodGuy," : "BadGuy,") + name + ",256," + std::to_string(cell) +
                                ",0," + (n % 3 == 0 ? "Hunt" : "Guard") + ",None";
            text.Key(key, value.c_str());
            ++n;
        }
        text.Key("100", "BadGuy,HARV,200,2000,64,Harvest,None");
        Dir.Write("SCM01EA.INI", text.Text());
        maptest::Clear_Type_Rules();
        Rules.Install();
        Runner_Start_Up();
    }
    void TearDown() override
    {
        Unit::Init();
        maptest::Clear_Type_Rules();
        SpecialFlags = 0;
        EXPECT_EQ(chdir(Previous.c_str()), 0);
    }

    std::vector<uint32_t> Run(uint32_t seed, int frames, bool voices)
    {
        RunnerOptions options;
        options.Seed = seed;
        std::string error;
        EXPECT_TRUE(Runner_Load("SCM01EA", options, error)) << error;
        EXPECT_EQ(Units.Count(), 23);
        for (int field = 0; field < 4; ++field) {
            const int corner = (20 + field * 6) * 64 + 14 + field * 9;
            for (int i = 0; i < 9; ++i) {
                MapCell& cell = MapScreen[corner + (i / 3) * 64 + i % 3];
                cell.Overlay = 6;
                cell.OverlayData = uint8_t(5 + i % 5);
                cell.Recompute_Land();
            }
        }
        std::vector<uint32_t> sums;
        for (int frame = 0; frame < frames; ++frame) {
            Runner_Frame();
            if (voices) {
                for (int32_t i = 0; i < Units.Count(); ++i) {
                    Units[i]->Voice_Select();
                    Units[i]->Voice_Move();
                }
            }
            if (frame % 50 == 0) sums.push_back(Runner_Checksum());
        }
        sums.push_back(Runner_Checksum());
        return sums;
    }

    testsupport::TempDir Dir;
    std::string Previous;
    maptest::TypeRules Rules;
};

TEST_F(UnitRunnerTest, EveryTypeRunsTheSameTwiceAndVoicesChangeNothing)
{
    const std::vector<uint32_t> first = Run(5, 5000, false);
    const std::string report = Runner_Report();
    EXPECT_EQ(report.find("Units 0 "), std::string::npos) << report;
    const std::vector<uint32_t> second = Run(5, 5000, true);
    EXPECT_EQ(first, second);
    EXPECT_EQ(Runner_Report(), report);
}

}  // namespace
