/*
 * Checks the map grid and the two commands that write a map file and a scenario text. The grid is
 * tested directly, then through its byte form; the commands are called in-process and their files
 * read back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/tempdir.h"
#include "tools/map_writer.h"

namespace {

// The words are taken by value because argv points into their buffers, which must be writable and
// outlive the call. No program name is put in front: the first word is argv[0].
int Run_Command(int (*command)(int, char**), std::vector<std::string> words)
{
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    return command(int(argv.size()), argv.data());
}

TEST(MapWriter, StampsLayIconsRowByRowAndStopAtTheEdges)
{
    MapGrid grid;
    // Fields are cell, type, width and height. With 64 cells a row, 65 is row 1, column 1, and 194
    // is row 3, column 2, so it gets icon 2 * 2 + 1 = 5.
    ASSERT_TRUE(grid.Stamp({65, 7, 2, 3}));
    EXPECT_EQ(grid[65].Type, 7);
    EXPECT_EQ(grid[65].Icon, 0);
    EXPECT_EQ(grid[66].Icon, 1);
    EXPECT_EQ(grid[129].Icon, 2);
    EXPECT_EQ(grid[194].Icon, 5);
    EXPECT_EQ(grid[67].Type, 255);

    // Column 63: the second column would wrap into the next row.
    ASSERT_TRUE(grid.Stamp({63, 9, 2, 2}));
    EXPECT_EQ(grid[63].Type, 9);
    EXPECT_EQ(grid[127].Type, 9);
    // The cut-off column still counts in the numbering, so the second row starts with icon 2.
    EXPECT_EQ(grid[127].Icon, 2);
    EXPECT_EQ(grid[64].Type, 255);
    ASSERT_TRUE(grid.Stamp({4095, 3, 3, 3}));
    EXPECT_EQ(grid[4095].Type, 3);

    EXPECT_FALSE(grid.Stamp({4096, 1, 1, 1}));
    EXPECT_FALSE(grid.Stamp({-1, 1, 1, 1}));
    EXPECT_FALSE(grid.Stamp({0, 1, 0, 1}));

    // Two bytes a cell, type then icon: cell 65 is at 130, cell 194 at 388.
    std::vector<uint8_t> bytes = grid.Bytes();
    ASSERT_EQ(bytes.size(), 8192u);
    EXPECT_EQ(bytes[130], 7);
    EXPECT_EQ(bytes[131], 0);
    EXPECT_EQ(bytes[388], 7);
    EXPECT_EQ(bytes[389], 5);
    EXPECT_EQ(bytes[0], 255);
}

TEST(MapWriter, CommandsWriteTheMapAndTheScenarioText)
{
    testsupport::TempDir dir;
    ASSERT_EQ(Run_Command(Map_Command, {dir.Path("SCM01EA.BIN"), "--stamp", "0,2,2,2", "--tile", "4095,5,3"}), 0);
    std::string map = dir.Read("SCM01EA.BIN");
    ASSERT_EQ(map.size(), 8192u);
    EXPECT_EQ(uint8_t(map[2]), 2);
    EXPECT_EQ(uint8_t(map[3]), 1);
    EXPECT_EQ(uint8_t(map[8190]), 5);
    EXPECT_EQ(uint8_t(map[8191]), 3);
    EXPECT_NE(Run_Command(Map_Command, {dir.Path("BAD.BIN"), "--stamp", "0,2,2"}), 0);
    EXPECT_NE(Run_Command(Map_Command, {dir.Path("BAD.BIN"), "--tile", "4096,1,1"}), 0);

    // Keys are grouped under their section, with CRLF line ends and an empty line between
    // sections.
    ASSERT_EQ(Run_Command(Scenario_Command, {dir.Path("SCM01EA.INI"), "MAP.X=3", "MAP.Width=40", "Basic.Name=x"}), 0);
    EXPECT_EQ(dir.Read("SCM01EA.INI"), "[MAP]\r\nX=3\r\nWidth=40\r\n\r\n[Basic]\r\nName=x\r\n");
    EXPECT_NE(Run_Command(Scenario_Command, {dir.Path("BAD.INI"), "novalue"}), 0);
}

}  // namespace
