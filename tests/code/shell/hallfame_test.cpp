/*
 * Drives the hall of fame's file handling and its name entry with real files in a working
 * directory and keys fed through the keyboard queue. Record and Rows build file images byte by
 * byte, and Enter runs read, insert and write and returns what is then on disk, so the table tests
 * compare whole files. The name tests fill Pending first and then start the entry, which receives
 * its keys through the Call_Back shell hook.
 */
#include "code/shell/hallfame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "library/keyboard.h"
#include "library/mix.h"
#include "tests/code/shell/score_fixture.h"
#include "tests/support/tempdir.h"
#include "tools/mix_writer.h"

namespace {

using Bytes = std::vector<unsigned char>;

// One row is 20 bytes: the name in bytes 0 to 11, the score in 12 to 15 and the level in 16 to 19,
// low byte first. A score of 700 (0x2BC) gives 0xBC, 0x02, 0, 0. Names under 12 letters are
// followed by zeros; 12 or more fill the field and leave no NUL.
Bytes Record(const std::string& name, int32_t score, int32_t level)
{
    Bytes bytes(20, 0);
    std::memcpy(bytes.data(), name.data(), name.size() < 12 ? name.size() : 12);
    for (int i = 0; i < 4; ++i) {
        bytes[size_t(12 + i)] = uint8_t(uint32_t(score) >> (8 * i));
        bytes[size_t(16 + i)] = uint8_t(uint32_t(level) >> (8 * i));
    }
    return bytes;
}

// The default of 140 bytes is seven rows of 20. The resize pads with zeros, or cuts when the
// records are longer; a size of 50 after two records leaves ten zero bytes, half a third row.
Bytes Rows(const std::vector<Bytes>& records, size_t size = 140)
{
    Bytes bytes;
    for (const Bytes& record : records) bytes.insert(bytes.end(), record.begin(), record.end());
    bytes.resize(size, 0);
    return bytes;
}

// The name Insert gives a new row: eleven blanks, with the field's last byte left zero by Record.
const std::string Blanks(11, ' ');

class HallOfFameFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Dir.Entered()); }
    // Reads the file (or makes it), puts the score in and writes it back.
    Bytes Enter(int32_t score, int32_t level, int* row = nullptr)
    {
        HallOfFame hall("HALLFAME.DAT");
        HallTable table;
        hall.Read(table);
        const int taken = table.Insert(score, level);
        if (row) *row = taken;
        // HALL_ROWS, one past the last index, means the score found no place. Write is then
        // skipped, so the bytes returned show what Read alone left on disk.
        if (taken < HALL_ROWS) {
            EXPECT_TRUE(hall.Write(table));
        }
        const std::string text = Dir.Read("HALLFAME.DAT");
        return Bytes(text.begin(), text.end());
    }

    testsupport::WorkingDir Dir;
};

TEST_F(HallOfFameFile, ScoresGoInAsTheTableSays)
{
    // Seven records fill the table, so a score that gets in must push one out.
    const Bytes seven = Rows({Record("G", 700, 1), Record("F", 600, 2), Record("E", 500, 3), Record("D", 400, 4),
                              Record("C", 300, 5), Record("B", 200, 6), Record("A", 100, 7)});
    struct Case {
        const char* What;
        std::vector<unsigned char> File;  // empty: no file at all
        int32_t Score, Level;
        int Row;
        Bytes Want;
    };
    // Rows count from 0, so "row 7" is index 6. A tie normally lands below the older score (500
    // against 500 gives index 1), but 100 against the last row's 100 still gets in and drops "A".
    // The 50-byte file holds two whole records and ten bytes of a third, which reads as empty, so
    // the score lands at index 2. The twelve-letter name loses its "L" because the last byte of
    // the field is kept for the NUL.
    const Case cases[] = {
        {"first run", {}, 500, 3, 0, Rows({Record(Blanks, 500, 3)})},
        {"a tie goes below", Rows({Record("OLD", 500, 1)}), 500, 2, 1,
         Rows({Record("OLD", 500, 1), Record(Blanks, 500, 2)})},
        {"equal to row 7 replaces it", seven, 100, 9, 6,
         Rows({Record("G", 700, 1), Record("F", 600, 2), Record("E", 500, 3), Record("D", 400, 4), Record("C", 300, 5),
               Record("B", 200, 6), Record(Blanks, 100, 9)})},
        {"the best moves the rest down", seven, 800, 4, 0,
         Rows({Record(Blanks, 800, 4), Record("G", 700, 1), Record("F", 600, 2), Record("E", 500, 3),
               Record("D", 400, 4), Record("C", 300, 5), Record("B", 200, 6)})},
        {"a short file's cut record is empty", Rows({Record("X", 900, 1), Record("Y", 800, 2)}, 50), 100, 1, 2,
         Rows({Record("X", 900, 1), Record("Y", 800, 2), Record(Blanks, 100, 1)})},
        {"a name without its end keeps eleven", Rows({Record("ABCDEFGHIJKL", 900, 1)}), 10, 1, 1,
         Rows({Record("ABCDEFGHIJK", 900, 1), Record(Blanks, 10, 1)})},
    };
    for (const Case& c : cases) {
        // The previous case left its table on disk, and a first run needs the file to be absent.
        std::filesystem::remove(Dir.Path("HALLFAME.DAT"));
        if (!c.File.empty()) Dir.Write("HALLFAME.DAT", c.File);
        int row = -1;
        EXPECT_EQ(Enter(c.Score, c.Level, &row), c.Want) << c.What;
        EXPECT_EQ(row, c.Row) << c.What;
    }
}

TEST_F(HallOfFameFile, NoScoreWritesNothingButAFreshFile)
{
    int row = -1;
    // No Write happens for a score of 0, so these 140 zero bytes come from Read making the missing
    // file.
    EXPECT_EQ(Enter(0, 5, &row), Bytes(140, 0));
    EXPECT_EQ(row, HALL_ROWS);
    const Bytes kept = Rows({Record("KEEP", 300, 2)});
    Dir.Write("HALLFAME.DAT", kept);
    EXPECT_EQ(Enter(0, 5, &row), kept);
    EXPECT_EQ(row, HALL_ROWS);
}

TEST_F(HallOfFameFile, AnArchivedTableIsRewrittenOnDisk)
{
    std::string error;
    ASSERT_TRUE(Write_Mix(Dir.Path("HALL.MIX"), {{"HALLFAME.DAT", Rows({Record("ARC", 900, 1)})}}, error)) << error;
    // Nothing hands the archive to Enter; constructing it is enough for its member to be found.
    // The only loose HALLFAME.DAT is then the one Write makes, and that is the one compared.
    MixArchive archive("HALL.MIX");
    EXPECT_EQ(Enter(100, 2), Rows({Record("ARC", 900, 1), Record(Blanks, 100, 2)}));
}

TEST_F(HallOfFameFile, AFailedWriteLeavesTheOldFileWhole)
{
    const Bytes kept = Rows({Record("KEEP", 300, 2)});
    Dir.Write("HALLFAME.DAT", kept);
    // A directory of this name keeps a file of the same name from being opened, which makes Write
    // fail before it touches the old table.
    std::filesystem::create_directory(Dir.Path("HALLFAME.TMP"));
    HallOfFame hall("HALLFAME.DAT");
    HallTable table;
    hall.Read(table);
    table.Insert(900, 1);
    EXPECT_FALSE(hall.Write(table));
    const std::string text = Dir.Read("HALLFAME.DAT");
    EXPECT_EQ(Bytes(text.begin(), text.end()), kept);
}

TEST(HallOfFameRows, LevelsFromTwentyShowStars)
{
    // One buffer takes two strings, the score at offset 0 and the level at offset 16, each with
    // its own NUL.
    char texts[32];
    Format_Hall_Row({"", 1234, 19}, texts);
    EXPECT_STREQ(texts, "1234");
    EXPECT_STREQ(texts + 16, "19");
    Format_Hall_Row({"", 5, 20}, texts);
    EXPECT_STREQ(texts + 16, "**");
}

// Feed_Key takes no arguments, so the keys still to be typed are kept here where Typed and the
// hook both reach them.
std::vector<KeyCode> Pending;

// One key at a time, whenever the entry has taken the last one.
void Feed_Key()
{
    if (!Pending.empty() && !Keyboard::Check()) {
        Keyboard::Queue.Put(Pending.front());
        Pending.erase(Pending.begin());
    }
}

class NameEntry : public scoretest::ScorePages {
protected:
    void SetUp() override
    {
        ScorePages::SetUp();
        // Starting from the current hooks replaces Call_Back alone and keeps the rest as they
        // were.
        ShellHooks hooks = Current_Shell_Hooks();
        hooks.Call_Back = Feed_Key;
        Install_Shell_Hooks(hooks);
    }
    void TearDown() override
    {
        // Keys left over from one test would otherwise be typed into the next.
        Pending.clear();
        Keyboard::Clear();
        ScorePages::TearDown();
    }
    std::string Typed(const std::string& letters, const std::vector<KeyCode>& more = {})
    {
        Pending.assign(letters.begin(), letters.end());
        Pending.insert(Pending.end(), more.begin(), more.end());
        char name[12];
        // The entry starts from the same eleven blanks and NUL that a new row has.
        std::memset(name, ' ', 11);
        name[11] = '\0';
        static const uint8_t colours[16] = {96,  98,  100, 102, 104, 104, 104, 104,
                                            104, 105, 106, 107, 108, 109, 97,  111};
        Enter_Hall_Of_Fame_Name(name, 19, 120, colours, nullptr);
        EXPECT_EQ(name[11], '\0');
        return std::string(name, strnlen(name, 12));
    }
};

constexpr KeyCode ENTER = KEY_VK_BIT | 0x0D;
constexpr KeyCode BACKSPACE = KEY_VK_BIT | 0x08;

TEST_F(NameEntry, TypedNames)
{
    struct Case {
        std::string Letters;
        std::vector<KeyCode> More;
        std::string Want;
    };
    // A Backspace after ABC removes the C and D takes its place. In a full field the twelfth
    // letter overwrites the eleventh, so K becomes L, while a Backspace there leaves a blank. With
    // nothing typed the eleven blanks stay.
    const Case cases[] = {
        {"abc", {BACKSPACE, 'D', ENTER}, "ABD"},
        {"", {BACKSPACE, ENTER}, Blanks},
        {"ABCDEFGHIJKL", {ENTER}, "ABCDEFGHIJL"},
        {"ABCDEFGHIJK", {BACKSPACE, ENTER}, "ABCDEFGHIJ "},
        // The letter keys come unshifted, as lower case; an arrow is no character.
        {"a1", {KEY_VK_BIT | 0x25, ENTER}, "A1"},
    };
    for (const Case& c : cases) {
        std::string letters;
        // Small letters go down by 32, so "abc" is queued as 'A', 'B', 'C'; digits pass unchanged.
        for (char ch : c.Letters) letters += char(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
        EXPECT_EQ(Typed(letters, c.More), c.Want) << c.Letters;
        // The zooming letters have all landed.
        for (ScoreAnimation* slot : ScoreObjs) EXPECT_EQ(slot, nullptr);
    }
}

}  // namespace
