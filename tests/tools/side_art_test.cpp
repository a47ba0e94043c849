/*
 * Runs the side-art command in-process on temporary folders and reads back what it left there. The
 * first run gives only the folder and checks the default sizes and files; the second asks for
 * smaller sizes and leaves out two groups of files. Exit code 0 stands for a finished run, 2 for
 * refused words.
 */
#include "tools/side_art.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/movie/qsa.h"
#include "tests/support/tempdir.h"

namespace {

int Run_Side_Art(std::vector<std::string> words)
{
    std::vector<char*> argv;
    // The pointers lead into the strings of the by-value list, which outlives the call. No program
    // name goes in front, so the folder is word 0.
    for (std::string& word : words) argv.push_back(word.data());
    return Side_Art_Command(int(argv.size()), argv.data());
}

int32_t Frame_Count(const std::string& path)
{
    QSAAnimation* animation = Open_QSA_Animation(path.c_str(), nullptr, 0, 0, nullptr);
    // No real count is negative, so an animation that fails to open fails the comparison.
    if (!animation) return -1;
    const int32_t count = Get_QSA_Frame_Count(animation);
    Close_QSA_Animation(animation);
    return count;
}

TEST(SideArt, TheCommandWritesEveryFileAsAsked)
{
    testsupport::TempDir dir;
    ASSERT_EQ(Run_Side_Art({dir.Path()}), 0);
    EXPECT_EQ(Frame_Count(dir.Path("CHOOSE.QSA")), CHOOSE_FRAMES);
    EXPECT_EQ(dir.Read("SATSEL.PAL").size(), 768u);
    for (const SideSample& sample : Side_Samples()) EXPECT_TRUE(dir.Exists(sample.Name)) << sample.Name;
    for (const std::string& movie : Side_Movie_Names()) {
        EXPECT_TRUE(dir.Exists(movie + ".VQA") && dir.Exists(movie + ".VQP")) << movie;
    }
    EXPECT_TRUE(dir.Exists("EXPAND.DAT"));
    // The list name comes first in its section, right after the scenario's name.
    const std::string text = dir.Read("SCB21EA.INI");
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the text begins this way.
    EXPECT_EQ(text.rfind("[Basic]\r\nName=Mission VUD\r\nNam3=Mission VUD\r\n", 0), 0u) << text;

    testsupport::TempDir small;
    ASSERT_EQ(Run_Side_Art({small.Path(), "--choose-frames", "5", "--palette-bytes", "100", "--no-movies",
                            "--no-expansion"}),
              0);
    EXPECT_EQ(Frame_Count(small.Path("CHOOSE.QSA")), 5);
    EXPECT_EQ(small.Read("SATSEL.PAL").size(), 100u);
    EXPECT_FALSE(small.Exists("ZUZ1.VQA"));
    EXPECT_FALSE(small.Exists("EXPAND.DAT"));

    EXPECT_EQ(Run_Side_Art({}), 2);
    // One byte more than the 768 the default run writes.
    EXPECT_EQ(Run_Side_Art({small.Path(), "--palette-bytes", "769"}), 2);
    EXPECT_EQ(Run_Side_Art({small.Path(), "--frames"}), 2);
}

}  // namespace
