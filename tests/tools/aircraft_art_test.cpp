/*
 * Runs the aircraft art command on argument lists and reads back the archive it writes, then
 * checks the tables and colours by calling their functions directly. The first test goes from
 * command to file in a temporary directory, to parsed listing, to lookup by name id. The second
 * touches no files and compares table entries and colours with fixed values and ranges.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/tempdir.h"
#include "tools/aircraft_art.h"
#include "tools/mix_writer.h"

namespace {

// The first word is the output path: no program name precedes it. The words are held by value
// because argv needs writable characters that last through the call.
int Run_Art(std::vector<std::string> words)
{
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    return Aircraft_Art_Command(int(argv.size()), argv.data());
}

// Member sizes by id.
std::map<int32_t, int32_t> Members(const std::string& text)
{
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    std::vector<MixListing> entries;
    int32_t body = 0;
    std::string error;
    EXPECT_TRUE(Parse_Mix(bytes, entries, body, error)) << error;
    std::map<int32_t, int32_t> sizes;
    // Entries sharing an id would collapse into one here, so a count of 1 shows presence, not
    // uniqueness.
    for (const MixListing& entry : entries) sizes[entry.Id] = entry.Size;
    return sizes;
}

TEST(AircraftArt, TheCommandWritesTheShapes)
{
    testsupport::TempDir dir;
    ASSERT_EQ(Run_Art({dir.Path("AIR.MIX")}), 0);
    std::map<int32_t, int32_t> plain = Members(dir.Read("AIR.MIX"));
    for (const char* name : {"TRAN.SHP", "KITE.SHP", "LROTOR.SHP", "RROTOR.SHP", "HELIICNH.SHP", "C17ICON.SHP"}) {
        EXPECT_EQ(plain.count(Mix_Name_Id(name)), 1u) << name;
    }
    EXPECT_EQ(plain.count(Mix_Name_Id("TUNITS.MRF")), 0u);
    EXPECT_EQ(Run_Art({}), 2);
    EXPECT_EQ(Run_Art({dir.Path("X.MIX"), "--tables", "T"}), 2);
}

TEST(AircraftArt, TablesAndColours)
{
    const std::vector<uint8_t> units = Units_Table();
    ASSERT_EQ(units.size(), 512u);
    // Only the shadow colour blends; the blend darkens the background.
    EXPECT_EQ(units[4], 0);
    EXPECT_EQ(units[5], 255);
    // In the second block of 256 the background colour is the index: 200 comes out as 100.
    EXPECT_EQ(units[256 + 200], 100);
    const std::vector<uint8_t> shade = Shade_Table();
    ASSERT_EQ(shade.size(), 256u);
    // Starts at 1 because no unsigned value is below 0.
    for (int colour = 1; colour < 256; ++colour) EXPECT_LT(shade[size_t(colour)], colour);

    // No frame takes the transparent, shadow or house colours.
    for (const AircraftArt& art : Aircraft_Art_List()) {
        for (int frame = 0; frame < art.Frames; ++frame) {
            const uint8_t colour = Aircraft_Frame_Colour(art.Name, frame);
            EXPECT_TRUE(colour != 0 && colour != 4 && (colour < 176 || colour > 191)) << art.Name << frame;
        }
        EXPECT_EQ(Aircraft_Frame_Colour(art.Name, art.Frames), 0);
    }
    EXPECT_EQ(Aircraft_Frame_Colour("NONE", 0), 0);
    EXPECT_NE(Aircraft_Icon_Colour("KITE"), Aircraft_Icon_Colour("HELI"));
}

}  // namespace
