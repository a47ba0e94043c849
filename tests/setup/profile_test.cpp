/*
 * Checks reading and writing of INI settings at two levels: on plain text, then on real files. The
 * text tests compare whole strings, so that a changed line end, comment or stray byte counts as a
 * failure. The file tests work in a scratch directory and look at what surrounds the content as
 * well: permissions, symbolic links, leftover files and the reason given for a failure. Failing
 * writes must return false and leave what was there untouched.
 */
#include "setup/profile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/setup/scratch_dir.h"

namespace {

using hxsetup::Profile_Text_Get;
using hxsetup::Profile_Text_Put;

namespace fs = std::filesystem;

// Reads without line-end translation. A missing file also gives an empty string.
std::string Read_Bytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

// Writes the bytes as given and closes the file on return, before the code under test opens it.
void Write_Bytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file << bytes;
}

// Gives each test an empty directory and removes it afterwards, even when an assertion ended the
// test early.
class ProfileFile : public ::testing::Test {
protected:
    void SetUp() override { Dir = setuptest::Scratch_Dir("profile_" + setuptest::Test_Name()); }
    void TearDown() override { fs::remove_all(Dir); }
    fs::path Dir;
};

TEST(ProfileText, ReadsNamesWithoutRegardToCase)
{
    // Holds the traps the cases below probe: an earlier section with the same key, odd spacing and
    // case, a line without an equals sign, and a repeated section.
    const std::string text =
        "; settings\r\n"
        "[Intro]\r\nSocket=1\r\n"
        "[ options ]\r\n  SOCKET = 42 \r\nDestNet=a=b\r\nEmpty=\r\nLoose\r\n"
        "[Options]\r\nSocket=99\r\nLater=1\r\n";
    struct Case {
        const char* Section;
        const char* Key;
        const char* Expected;
    } cases[] = {
        {"Options", "Socket", "42"},      // the first matching section, the value trimmed
        {"OPTIONS", "socket", "42"},      //
        {"Options", "DestNet", "a=b"},    // only the first "=" splits
        {"Options", "Empty", ""},         // present but empty is not the default
        {"Options", "Later", "default"},  // a second section of the same name is not looked at
        {"Options", "Loose", "default"},  // a line without "=" is no key
        {"Intro", "Socket", "1"},        {"Missing", "Socket", "default"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Profile_Text_Get(text, c.Section, c.Key, "default", 256), c.Expected) << c.Section << " " << c.Key;
    }
    // The size counts a closing null, as in the Windows call of this name: 4 leaves room for three
    // characters, so 123456 comes back as 123.
    EXPECT_EQ(Profile_Text_Get("[Options]\nSocket=123456", "Options", "Socket", "", 4), "123");
    // The default is cut by the same rule: size 3 turns "dflt" into "df".
    EXPECT_EQ(Profile_Text_Get("", "Options", "Socket", "dflt", 3), "df");
}

// Each case puts Socket=7 into [Options] and compares the complete result. The written line ends
// in CR LF even in a text that uses bare LF, whose other lines keep their own ends.
TEST(ProfileText, PutKeepsEverythingElse)
{
    struct Case {
        const char* Name;
        const char* Before;
        const char* After;
    } cases[] = {
        {"empty text gets the section", "", "[Options]\r\nSocket=7\r\n"},
        {"key replaced where it stands, whatever its spacing and case",
         "[options]\r\nA=1\r\n  socket = 5\r\nB=2\r\n[Other]\r\nSocket=5\r\n",
         "[options]\r\nA=1\r\nSocket=7\r\nB=2\r\n[Other]\r\nSocket=5\r\n"},
        {"new key after the section's last line, blank lines stay before the next section",
         "[Options]\nA=1\n; note\n\n\n[Other]\nx=y\n", "[Options]\nA=1\n; note\nSocket=7\r\n\n\n[Other]\nx=y\n"},
        {"new key into a section holding only its header", "[Options]\r\n[Other]\r\n",
         "[Options]\r\nSocket=7\r\n[Other]\r\n"},
        {"new section at the end", "[Other]\r\nx=y\r\n", "[Other]\r\nx=y\r\n[Options]\r\nSocket=7\r\n"},
        {"a last line without its line end gets one", "[Other]\r\nx=y", "[Other]\r\nx=y\r\n[Options]\r\nSocket=7\r\n"},
        {"header as the last line without line end", "[Options]", "[Options]\r\nSocket=7\r\n"},
        {"replaced last line ends in CR LF", "[Options]\r\nSocket=1", "[Options]\r\nSocket=7\r\n"},
        {"bytes that are no text survive", "\xEF\xBB\xBFjunk\x01\r\n[Options]\r\n\xFF=\xFE\r\n",
         "\xEF\xBB\xBFjunk\x01\r\n[Options]\r\n\xFF=\xFE\r\nSocket=7\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Profile_Text_Put(c.Before, "Options", "Socket", "7"), c.After) << c.Name;
    }
}

// Covers the life of a new file: reading it while absent gives the default, the first write
// creates it, a second changes one key in place.
TEST_F(ProfileFile, MissingFileIsCreatedAndReadsAsDefaults)
{
    fs::path path = Dir / "KORVANE.INI";
    EXPECT_EQ(hxsetup::Get_Private_Profile_String("Options", "Socket", "none", 256, path.string()), "none");
    // The pairs are written in the order given, and an empty value still produces a line,
    // "Socket=".
    ASSERT_TRUE(
        hxsetup::Write_Private_Profile_Strings("Options", {{"Resolution", "1"}, {"Socket", ""}}, path.string()));
    EXPECT_EQ(Read_Bytes(path), "[Options]\r\nResolution=1\r\nSocket=\r\n");
    ASSERT_TRUE(hxsetup::Write_Private_Profile_String("Options", "Resolution", "0", path.string()));
    EXPECT_EQ(Read_Bytes(path), "[Options]\r\nResolution=0\r\nSocket=\r\n");
    EXPECT_EQ(hxsetup::Get_Private_Profile_String("options", "RESOLUTION", "", 256, path.string()), "0");
    // Nothing is left beside it.
    int files = 0;
    // The bool adds as 0 or 1, so a temporary file left behind would make the count 2.
    for (const auto& entry : fs::directory_iterator(Dir)) files += entry.is_regular_file();
    EXPECT_EQ(files, 1);
}

TEST_F(ProfileFile, ReplacementKeepsThePermissions)
{
    fs::path path = Dir / "KORVANE.INI";
    Write_Bytes(path, "[Options]\r\n");
    // 0600 differs from the 0644 that a file newly made by a stream gets under the common umask
    // 022, so a lost mode would show.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(hxsetup::Write_Private_Profile_String("Options", "Socket", "1", path.string()));
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(ProfileFile, LinkedFileIsReplacedThroughTheLink)
{
    fs::path real = Dir / "real.ini";
    fs::path link = Dir / "KORVANE.INI";
    Write_Bytes(real, "[Options]\r\nSocket=1\r\n");
    // The link holds only the file name, which must be resolved against the link's own directory
    // and not the current one.
    fs::create_symlink(real.filename(), link);
    ASSERT_TRUE(hxsetup::Write_Private_Profile_String("Options", "Socket", "2", link.string()));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Read_Bytes(real), "[Options]\r\nSocket=2\r\n");
}

// Writing through a link whose target does not exist must create the target and keep the link.
// Only the target's directory has to be there.
TEST_F(ProfileFile, DanglingLinkGetsItsTargetWritten)
{
    fs::path link = Dir / "KORVANE.INI";
    fs::create_directories(Dir / "shared");
    fs::create_symlink("shared/real.ini", link);
    ASSERT_TRUE(hxsetup::Write_Private_Profile_String("Options", "Socket", "2", link.string()));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Read_Bytes(Dir / "shared" / "real.ini"), "[Options]\r\nSocket=2\r\n");
    // Through a chain of links, the last one dangling.
    fs::remove(Dir / "shared" / "real.ini");
    // The old real.ini had to be removed first, since create_symlink throws when the name is
    // taken. The chain now mixes a relative link with one that holds the path built from Dir.
    fs::create_symlink(Dir / "shared" / "end.ini", Dir / "shared" / "real.ini");
    ASSERT_TRUE(hxsetup::Write_Private_Profile_String("Options", "Socket", "3", link.string()));
    EXPECT_TRUE(fs::is_symlink(Dir / "shared" / "real.ini"));
    EXPECT_EQ(Read_Bytes(Dir / "shared" / "end.ini"), "[Options]\r\nSocket=3\r\n");
    // A loop has no file to write.
    fs::path loop = Dir / "LOOP.INI";
    // The link names itself, so following it never reaches a file. The write must fail with a
    // reason and must not put a plain file in the link's place.
    fs::create_symlink("LOOP.INI", loop);
    std::string reason;
    EXPECT_FALSE(hxsetup::Write_Private_Profile_Strings("Options", {{"Socket", "1"}}, loop.string(), &reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_TRUE(fs::is_symlink(loop));
}

TEST_F(ProfileFile, UnreadableOrUnwritableFileIsLeftAlone)
{
    // A directory where the file should be can be neither read nor replaced.
    fs::path path = Dir / "KORVANE.INI";
    // The inner directory makes the outer one non-empty, so a plain remove cannot clear it out of
    // the way.
    fs::create_directories(path / "inside");
    EXPECT_FALSE(hxsetup::Write_Private_Profile_String("Options", "Socket", "1", path.string()));
    EXPECT_TRUE(fs::is_directory(path / "inside"));
    // A directory that does not exist cannot take the new file.
    EXPECT_FALSE(hxsetup::Write_Private_Profile_String("Options", "Socket", "1", (Dir / "no" / "K.INI").string()));
    int entries = 0;
    for (const auto& entry : fs::directory_iterator(Dir)) entries += bool(entry.exists());
    // Only KORVANE.INI may be there: the failed writes left no temporary file and did not create
    // the folder "no".
    EXPECT_EQ(entries, 1);
    // A file marked read-only keeps its bytes, even for a user the system would let write.
    fs::path locked = Dir / "LOCKED.INI";
    Write_Bytes(locked, "[Options]\r\nSocket=1\r\n");
    // No write bit is set for anyone. A superuser could still open the file for writing, so the
    // refusal has to come from the mode itself.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read);
    std::string reason;
    EXPECT_FALSE(hxsetup::Write_Private_Profile_Strings("Options", {{"Socket", "2"}}, locked.string(), &reason));
    // The exact wording matters, since the setup dialog puts this reason into its warning.
    EXPECT_EQ(reason, "it is marked read-only");
    EXPECT_EQ(Read_Bytes(locked), "[Options]\r\nSocket=1\r\n");
    // The string still holds the reason of the previous failure, so the check below also proves
    // that it is replaced.
    EXPECT_FALSE(
        hxsetup::Write_Private_Profile_Strings("Options", {{"Socket", "2"}}, (Dir / "no" / "K.INI").string(), &reason));
    EXPECT_NE(reason.find("No such file or directory"), std::string::npos) << reason;
}

}  // namespace
