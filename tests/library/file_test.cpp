/*
 * Runs BasicFile and PathFile against real files in a temporary directory, checking return values,
 * file contents and the error codes that a recording subclass collects. The Basic tests cover one
 * file object's life: naming, opening, reading, seeking, closing and deleting. The Search tests
 * add directories to a search path and check which full name a bare name becomes. That path, its
 * text and the drive numbers are static state shared by the whole process, so the Search fixture
 * resets them around each test.
 */
#include "library/file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/config.h"
#include "platform/file.h"
#include "tests/support/tempdir.h"

namespace {

using testsupport::TempDir;

// Records every reported error code.
template <class Base>
class Recording : public Base {
public:
    // Codes are kept in order, so comparing the whole vector also proves that no other error was
    // reported.
    void Error(int code, int, const char*) override { Codes.push_back(code); }
    // Replaces all of PathFlags, not just the lowest bit. A template's member is compiled only
    // when used, so Recording<BasicFile> needs no PathFlags of its own.
    void Set_No_Search(bool on) { this->PathFlags = on ? 1 : 0; }
    std::vector<int> Codes;
};

class Basic : public testing::Test {
protected:
    // Members are destroyed in reverse order, so File closes its handle before Dir goes away.
    TempDir Dir;
    Recording<BasicFile> File;
};

static_assert(!std::is_copy_constructible_v<BasicFile> && !std::is_copy_assignable_v<BasicFile>);

// Read, Size and Write on a closed file open it for that one call and close it again. Asking for
// 100 bytes of a ten-byte file answers 10 and is no error.
TEST_F(Basic, LazyReadWriteAndSizeLeaveTheFileClosed)
{
    Dir.Write("TEN", "0123456789");
    File.Set_Name(Dir.Path("TEN").c_str());
    char buffer[100];
    EXPECT_EQ(File.Read(buffer, 100), 10);
    EXPECT_FALSE(File.Is_Open());
    EXPECT_EQ(File.Size(), 10);
    EXPECT_FALSE(File.Is_Open());

    // Writing a closed file replaces it.
    EXPECT_EQ(File.Write("abc", 3), 3);
    EXPECT_FALSE(File.Is_Open());
    EXPECT_EQ(Dir.Read("TEN"), "abc");
    EXPECT_TRUE(File.Codes.empty());

    File.Set_Name(Dir.Path("MISSING").c_str());
    EXPECT_EQ(File.Read(buffer, 100), 0);
    EXPECT_EQ(File.Size(), 0);
}

TEST_F(Basic, OpenSeekCloseAndRights)
{
    Dir.Write("F", "0123456789");
    File.Set_Name(Dir.Path("F").c_str());
    // Rights outside 1 to 3 are refused without a report; the code list checked further down holds
    // only the later seek.
    for (int rights : {0, 4}) {
        EXPECT_EQ(File.Open(rights), 0);
        EXPECT_FALSE(File.Is_Open());
    }
    ASSERT_EQ(File.Open(1), 1);
    // The second argument is the origin: 2 counts from the end, 0 from the start. The answer is
    // the new position, so the next read begins at the digit 4.
    EXPECT_EQ(File.Seek(0, 2), 10);
    EXPECT_EQ(File.Seek(4, 0), 4);
    // Three bytes are read into four zeroed ones, which leaves the terminator std::string needs.
    char buffer[4] = {};
    EXPECT_EQ(File.Read(buffer, 3), 3);
    EXPECT_EQ(std::string(buffer), "456");
    EXPECT_EQ(File.Size(), 10);
    EXPECT_EQ(File.Close(), 1);
    EXPECT_EQ(File.Close(), 0);

    // Unlike Read, Seek does not open a closed file: it answers -1 and reports code 4.
    EXPECT_EQ(File.Seek(0, 0), -1);
    EXPECT_EQ(File.Codes, std::vector<int>{4});

    // Create empties a file that already exists; the ten digits are gone afterwards.
    EXPECT_EQ(File.Create(), 1);
    EXPECT_EQ(Dir.Read("F"), "");
}

TEST_F(Basic, NamesAreCopiesAndANullNameIsReported)
{
    char text[64];
    std::strcpy(text, Dir.Path("N").c_str());
    BasicFile named(text);
    text[0] = 'X';
    EXPECT_EQ(std::string(named.File_Name()), Dir.Path("N"));
    EXPECT_NE(named.File_Name(), text);

    // Setting a file's own name again keeps it.
    File.Set_Name(Dir.Path("N").c_str());
    // The argument is the object's own stored name, so releasing that storage before copying from
    // it would lose the text.
    File.Set_Name(File.File_Name());
    EXPECT_EQ(std::string(File.File_Name()), Dir.Path("N"));

    // Clearing the name and then opening leave exactly one code, 1, between them.
    EXPECT_EQ(File.Set_Name(nullptr), nullptr);
    EXPECT_EQ(File.File_Name(), nullptr);
    EXPECT_EQ(File.Open(1), 0);
    EXPECT_EQ(File.Codes, std::vector<int>{1});
}

TEST_F(Basic, DeleteAndExistence)
{
    File.Set_Name(Dir.Path("GONE").c_str());
    // Deleting a missing file answers 0 but is not an error, so no code is recorded.
    EXPECT_EQ(File.Delete(), 0);
    EXPECT_TRUE(File.Codes.empty());
    // A forced check answers the real outcome of its trial open.
    EXPECT_EQ(File.Exists_Anywhere(1), 0);
    EXPECT_EQ(File.Exists_Anywhere(0), 0);

    Dir.Write("GONE", "x");
    EXPECT_EQ(File.Exists_Anywhere(1), 1);
    EXPECT_EQ(File.Exists_Anywhere(0), 1);
    EXPECT_EQ(File.Delete(), 1);
    EXPECT_FALSE(Dir.Exists("GONE"));
    EXPECT_TRUE(File.Codes.empty());
}

// Existence is decided by a trial open for reading, so a file locked by a writer answers 0 until
// the writer closes it.
TEST_F(Basic, AFileHeldForWritingDoesNotExistForReaders)
{
    Dir.Write("HELD", "x");
    BasicFile writer(Dir.Path("HELD").c_str());
    ASSERT_EQ(writer.Open(2), 1);
    File.Set_Name(Dir.Path("HELD").c_str());
    EXPECT_EQ(File.Exists_Anywhere(0), 0);
    writer.Close();
    EXPECT_EQ(File.Exists_Anywhere(0), 1);
}

TEST_F(Basic, DestructorClosesQuietly)
{
    Dir.Write("OPEN", "x");
    {
        // The scope ends without a Close call, so only the destructor can release the lock that
        // would make the later open fail.
        Recording<BasicFile> writer;
        writer.Set_Name(Dir.Path("OPEN").c_str());
        ASSERT_EQ(writer.Open(3), 1);
    }
    // The lock went with the handle.
    File.Set_Name(Dir.Path("OPEN").c_str());
    EXPECT_EQ(File.Open(1), 1);
    File.Close();
}

class Search : public testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override
    {
        Reset();
        platform::Mutable_Config().Drives.clear();
    }
    // The text is emptied separately from the list because it gathers what each Set_Search_Path
    // call was given. A drive of -1 means none is set.
    static void Reset()
    {
        PathFile::Clear_Search_Path();
        SearchPathText[0] = '\0';
        DiscDrive = -1;
        PreviousDiscDrive = -1;
    }
    static std::vector<std::string> List()
    {
        std::vector<std::string> dirs;
        // Search_Dir answers null past the last entry, which ends the loop.
        for (int i = 0; Search_Dir(i); ++i) dirs.push_back(Search_Dir(i));
        return dirs;
    }
    TempDir Dir;
};

TEST_F(Search, EntriesGetASeparatorAndEmptyOnesAreSkipped)
{
    EXPECT_EQ(PathFile::Set_Search_Path("DATA;;C:"), 0);
    // A backslash is added to DATA but not after a colon.
    EXPECT_EQ(List(), (std::vector<std::string>{"DATA\\", "C:"}));
    EXPECT_EQ(PathFile::Set_Search_Path(";;"), 1);
    EXPECT_EQ(List().size(), 2u);
    EXPECT_EQ(PathFile::Set_Search_Path(nullptr), 0);
    // Each call appends a semicolon and its text, even the ";;" that added no directory; the null
    // call appends nothing.
    EXPECT_STREQ(SearchPathText, ";DATA;;C:;;;");

    std::string too_long(259, 'x');
    EXPECT_EQ(PathFile::Set_Search_Path(too_long.c_str()), 1);
    EXPECT_EQ(List().size(), 2u);
}

TEST_F(Search, DiscEntriesNeedADataDrive)
{
    // The question mark stands for the disc drive's letter, counted from A as 0, so drive 3 gives
    // D. With no drive set the entry is refused.
    EXPECT_EQ(PathFile::Set_Search_Path("?:\\MOVIES"), 1);
    EXPECT_TRUE(List().empty());
    EXPECT_EQ(PathFile::Set_Disc_Drive(3), 3);
    EXPECT_EQ(PreviousDiscDrive, -1);
    EXPECT_EQ(PathFile::Set_Search_Path("?:\\MOVIES"), 0);
    EXPECT_EQ(List(), std::vector<std::string>{"D:\\MOVIES\\"});

    // The rebuilt list takes the new drive and does not grow the text.
    std::string before = SearchPathText;
    PathFile::Set_Disc_Drive(4);
    PathFile::Reset_Search_Path();
    // Two entries appear because the text also kept the first, refused call; with a drive set,
    // both can now be resolved.
    EXPECT_EQ(List(), (std::vector<std::string>{"E:\\MOVIES\\", "E:\\MOVIES\\"}));
    EXPECT_EQ(std::string(SearchPathText), before);
}

TEST_F(Search, FirstDirectoryHoldingTheNameWins)
{
    Dir.Write("A/FILE.DAT", "a");
    Dir.Write("B/FILE.DAT", "b");
    Dir.Write("B/ONLYB.DAT", "b");
    PathFile::Add_Search_Dir((Dir.Path() + "A\\").c_str());
    PathFile::Add_Search_Dir((Dir.Path() + "B\\").c_str());

    PathFile file;
    EXPECT_EQ(std::string(file.Set_Name("FILE.DAT")), Dir.Path() + "A\\FILE.DAT");
    // The match ignores case, and the result keeps the caller's spelling. A name found nowhere
    // comes back unchanged.
    EXPECT_EQ(std::string(file.Set_Name("onlyb.dat")), Dir.Path() + "B\\onlyb.dat");
    EXPECT_EQ(std::string(file.Set_Name("NOWHERE.DAT")), "NOWHERE.DAT");

    Recording<PathFile> plain;
    plain.Set_No_Search(true);
    EXPECT_EQ(std::string(plain.Set_Name("FILE.DAT")), "FILE.DAT");
}

TEST_F(Search, WritingOverwritesInTheSearchDirectory)
{
    Dir.Write("A/OLD.DAT", "old");
    PathFile::Add_Search_Dir((Dir.Path() + "A\\").c_str());
    PathFile file;
    ASSERT_EQ(file.Open_Named("OLD.DAT", 2), 1);
    EXPECT_EQ(file.Write("new", 3), 3);
    file.Close();
    EXPECT_EQ(Dir.Read("A/OLD.DAT"), "new");

    // A full path that does not exist yet is created where it says, not in the search directory.
    std::string fresh = Dir.Path("FRESH.DAT");
    ASSERT_EQ(file.Open_Named(fresh.c_str(), 2), 1);
    file.Close();
    EXPECT_TRUE(Dir.Exists("FRESH.DAT"));
    EXPECT_FALSE(Dir.Exists("A/FRESH.DAT"));

    Recording<PathFile> unnamed;
    EXPECT_EQ(unnamed.Open_Named(nullptr, 1), 0);
    EXPECT_EQ(unnamed.Codes, std::vector<int>{1});
}

TEST_F(Search, CdDrivesComeFromTheDriveMap)
{
    struct Case {
        const char* Drives;
        std::vector<int32_t> Expected;
    };
    // Only entries with a star count, in letter order: G and E give 4 and 6, and C is left out.
    // Drive A is listed when alone but dropped when Z is there too.
    const Case cases[] = {
        {"", {}},
        {"G*=/nonexistent/g;C=/;E*=/nonexistent/e", {4, 6}},
        {"A*=/nonexistent/a", {0}},
        {"A*=/nonexistent/a;Z*=/nonexistent/z", {25}},
    };
    for (const Case& test : cases) {
        // Must be set before the list is built, since the constructor fills it from this map.
        platform::Mutable_Config().Drives = test.Drives;
        CDDriveList list;
        EXPECT_EQ(std::vector<int32_t>(list.Drives, list.Drives + list.Count), test.Expected) << test.Drives;
        EXPECT_EQ(list.Index, 0);
    }
}

}  // namespace
