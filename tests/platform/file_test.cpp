/*
 * Checks file access under DOS-style names on a POSIX system. A name goes through the drive map,
 * then its folders are matched without regard to case, and the resulting host path is what gets
 * opened, deleted, listed or measured. Opening adds sharing rules by file locks: readers share, a
 * writer holds the file alone. Each test works in a temporary directory of its own, and the
 * fixture clears the drive map afterwards because it lives in the shared configuration.
 */
#include "platform/file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "platform/config.h"
#include "platform/posix/file_lock.h"
#include "tests/support/tempdir.h"

namespace {

using testsupport::TempDir;

class PlatformFile : public testing::Test {
protected:
    void TearDown() override { platform::Mutable_Config().Drives.clear(); }
    TempDir Dir;
};

TEST_F(PlatformFile, WriteReadSeekSizeDelete)
{
    std::string name = Dir.Path("A.BIN");
    int out = platform::File_Open(name.c_str(), platform::FILE_WRITE);
    ASSERT_GE(out, 0);
    EXPECT_EQ(platform::File_Write(out, "hello world", 11), 11);
    EXPECT_EQ(platform::File_Size(out), 11);
    EXPECT_EQ(platform::File_Close(out), 1);

    int in = platform::File_Open(name.c_str(), platform::FILE_READ);
    ASSERT_GE(in, 0);
    char buffer[32] = {};
    // The last argument is the origin: 0 the start, 1 the current position, 2 the end.
    EXPECT_EQ(platform::File_Seek(in, 6, 0), 6);
    // From position 6 of 11 bytes only 5 are left, so a short read is normal at the end. The
    // zeroed buffer supplies the terminator for the comparison.
    EXPECT_EQ(platform::File_Read(in, buffer, 32), 5);
    EXPECT_STREQ(buffer, "world");
    // 11 - 5 = 6, and one back from there is 5. A target before the start is refused with -1.
    EXPECT_EQ(platform::File_Seek(in, -5, 2), 6);
    EXPECT_EQ(platform::File_Seek(in, -1, 1), 5);
    EXPECT_EQ(platform::File_Seek(in, -10, 0), -1);
    EXPECT_EQ(platform::File_Close(in), 1);
    EXPECT_EQ(platform::File_Close(-1), 0);

    // Opening for writing truncates.
    out = platform::File_Open(name.c_str(), platform::FILE_READ_WRITE);
    ASSERT_GE(out, 0);
    EXPECT_EQ(platform::File_Size(out), 0);
    platform::File_Close(out);

    EXPECT_EQ(platform::File_Delete(name.c_str()), 1);
    EXPECT_EQ(platform::File_Delete(name.c_str()), 0);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(platform::File_Open(name.c_str(), platform::FILE_READ), -1);
}

TEST_F(PlatformFile, DirectoriesAndUnknownAccessAreRefused)
{
    std::filesystem::create_directory(Dir.Path("SUB"));
    EXPECT_EQ(platform::File_Open(Dir.Path("SUB").c_str(), platform::FILE_READ), -1);
    EXPECT_EQ(platform::File_Open(Dir.Path("SUB").c_str(), platform::FILE_WRITE), -1);
    // Deleting is for files: even an empty folder is refused and stays.
    EXPECT_EQ(platform::File_Delete(Dir.Path("SUB").c_str()), 0);
    EXPECT_TRUE(Dir.Exists("SUB"));
    Dir.Write("F", "x");
    for (int access : {0, 4, -1}) {
        // Cleared each time so that EBADF left by the round before cannot pass for a new one.
        errno = 0;
        EXPECT_EQ(platform::File_Open(Dir.Path("F").c_str(), access), -1);
        EXPECT_EQ(errno, EBADF);
    }
    EXPECT_EQ(platform::File_Open(nullptr, platform::FILE_READ), -1);
    EXPECT_EQ(platform::File_Open("", platform::FILE_READ), -1);
}

TEST_F(PlatformFile, NamesMatchWithoutCaseFolderByFolder)
{
    Dir.Write("DATA/Sub/FILE.TXT", "deep");
    std::string game = Dir.Path() + "data\\sub\\file.txt";
    // Each folder is looked up in turn, so data finds DATA and sub then finds Sub inside it.
    EXPECT_EQ(platform::Host_Path(game.c_str()), Dir.Path("DATA/Sub/FILE.TXT"));
    int in = platform::File_Open(game.c_str(), platform::FILE_READ);
    ASSERT_GE(in, 0);
    platform::File_Close(in);

    // A new file keeps its spelling inside the folder that was found.
    std::string fresh = Dir.Path() + "data\\SUB\\new.txt";
    EXPECT_EQ(platform::Host_Path(fresh.c_str()), Dir.Path("DATA/Sub/new.txt"));
    // Below a missing folder nothing is looked up.
    std::string lost = Dir.Path() + "none\\file.txt";
    EXPECT_EQ(platform::Host_Path(lost.c_str()), Dir.Path("none/file.txt"));
    EXPECT_EQ(platform::Host_Path(nullptr), "");
}

TEST_F(PlatformFile, DriveLettersComeFromTheDriveMap)
{
    TempDir other;
    Dir.Write("MOVIES/INTRO.VQA", "disc");
    other.Write("X.TXT", "other");
    // A star after the letter marks a disc drive, and the letter may be in either case. The last
    // three entries are malformed and are skipped without spoiling the valid ones.
    platform::Mutable_Config().Drives = "d*=" + Dir.Path() + ";E=" + other.Path() + ";bad;7=/x;F?=/y";

    EXPECT_EQ(platform::Host_Path("D:\\MOVIES\\intro.vqa"), Dir.Path("MOVIES/INTRO.VQA"));
    // Without a backslash after the colon the name still starts at the drive's root.
    EXPECT_EQ(platform::Host_Path("d:movies\\INTRO.VQA"), Dir.Path("MOVIES/INTRO.VQA"));
    EXPECT_EQ(platform::Host_Path("E:\\x.txt"), other.Path("X.TXT"));
    // An unmapped letter and a rooted name are the current drive.
    EXPECT_EQ(platform::Host_Path("Q:\\NONE"), platform::Program_Directory() + "NONE");
    EXPECT_EQ(platform::Host_Path("\\NONE"), platform::Program_Directory() + "NONE");

    // Drives are numbered from A = 0, so 3 is D, 4 is E and 5 is F, whose entry was malformed. 26
    // lies past Z.
    EXPECT_EQ(platform::Drive_Type(3), platform::DRIVE_CDROM);
    EXPECT_EQ(platform::Drive_Type(4), platform::DRIVE_FIXED);
    EXPECT_EQ(platform::Drive_Type(5), platform::DRIVE_NO_ROOT_DIR);
    EXPECT_EQ(platform::Drive_Type(2), platform::DRIVE_NO_ROOT_DIR);
    EXPECT_EQ(platform::Drive_Type(26), platform::DRIVE_NO_ROOT_DIR);

    // A disc drive counts as one even before its directory exists.
    platform::Mutable_Config().Drives = "G*=/nonexistent/korvane;H=/nonexistent/korvane";
    EXPECT_EQ(platform::Drive_Type(6), platform::DRIVE_CDROM);
    EXPECT_EQ(platform::Drive_Type(7), platform::DRIVE_NO_ROOT_DIR);
}

TEST_F(PlatformFile, DotsAreReadByTheTextAndStopAtTheDriveRoot)
{
    TempDir outside;
    outside.Write("SECRET.TXT", "secret");
    Dir.Write("CD/DATA/IN.TXT", "in");
    Dir.Write("CD/TOP.TXT", "top");
    std::filesystem::create_directory_symlink(outside.Path(), Dir.Path("CD/OUT"));
    std::filesystem::create_symlink(outside.Path("SECRET.TXT"), Dir.Path("CD/LINK.TXT"));
    platform::Mutable_Config().Drives = "D*=" + Dir.Path("CD");

    // ".." after a linked folder goes back by the text, not to the link's parent.
    EXPECT_EQ(platform::Host_Path("D:\\DATA\\..\\top.txt"), Dir.Path("CD/TOP.TXT"));
    // Left to the system, OUT/.. would be the parent of the folder the link points to. Dropping
    // OUT together with the dots keeps the path inside the drive.
    EXPECT_EQ(platform::Host_Path("D:\\OUT\\..\\TOP.TXT"), Dir.Path("CD/TOP.TXT"));
    // At the drive's root ".." stays there.
    EXPECT_EQ(platform::Host_Path("D:\\..\\..\\top.txt"), Dir.Path("CD/TOP.TXT"));
    EXPECT_EQ(platform::Host_Path("D:\\DATA\\..\\..\\DATA\\in.txt"), Dir.Path("CD/DATA/IN.TXT"));
    // The dots are dropped at the root, so this asks for SECRET.TXT in CD, where there is none.
    EXPECT_EQ(platform::File_Open("D:\\..\\SECRET.TXT", platform::FILE_READ), -1);
    // Relative names may go above the current directory, as the system has it.
    EXPECT_EQ(platform::Host_Path("..\\x"), "../x");
    EXPECT_EQ(platform::Host_Path("..\\..\\x"), "../../x");

    // Links are followed; deleting one takes the link and leaves its target.
    int linked = platform::File_Open("D:\\LINK.TXT", platform::FILE_READ);
    ASSERT_GE(linked, 0);
    char buffer[8] = {};
    EXPECT_EQ(platform::File_Read(linked, buffer, 6), 6);
    EXPECT_STREQ(buffer, "secret");
    platform::File_Close(linked);
    EXPECT_EQ(platform::File_Delete("D:\\LINK.TXT"), 1);
    EXPECT_FALSE(std::filesystem::is_symlink(Dir.Path("CD/LINK.TXT")));
    EXPECT_EQ(outside.Read("SECRET.TXT"), "secret");
}

TEST_F(PlatformFile, ReadersShareAndWritersHoldAlone)
{
    Dir.Write("S.BIN", "keep");
    std::string name = Dir.Path("S.BIN");
    int first = platform::File_Open(name.c_str(), platform::FILE_READ);
    int second = platform::File_Open(name.c_str(), platform::FILE_READ);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    // A writer is refused while readers hold the file, and the file keeps its bytes.
    EXPECT_EQ(platform::File_Open(name.c_str(), platform::FILE_WRITE), -1);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(Dir.Read("S.BIN"), "keep");
    platform::File_Close(first);
    platform::File_Close(second);

    int writer = platform::File_Open(name.c_str(), platform::FILE_WRITE);
    ASSERT_GE(writer, 0);
    // The refusal holds within one process too, so code that forgets to close a writer locks
    // itself out.
    EXPECT_EQ(platform::File_Open(name.c_str(), platform::FILE_READ), -1);
    EXPECT_EQ(platform::File_Open(name.c_str(), platform::FILE_READ_WRITE), -1);
    platform::File_Close(writer);
    int reader = platform::File_Open(name.c_str(), platform::FILE_READ);
    EXPECT_GE(reader, 0);
    platform::File_Close(reader);
}

// The errno value that Failing_Lock reports, set for each case before the file is opened.
int LockError = 0;
// Stands in for the system's lock call and fails with the chosen error.
int Failing_Lock(int, int)
{
    errno = LockError;
    return -1;
}

TEST_F(PlatformFile, FileSystemsWithoutLocksStillOpen)
{
    Dir.Write("N.BIN", "data");
    std::string name = Dir.Path("N.BIN");
    // The replacement affects later opens outside this test as well, so the checks up to the
    // restore use EXPECT, which does not leave the test early.
    platform::FileLockCall previous = platform::Replace_File_Lock_Call(Failing_Lock);
    struct Case {
        int Error;
        bool Opens;
    } cases[] = {{ENOLCK, true}, {EOPNOTSUPP, true}, {EINVAL, true}, {EWOULDBLOCK, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::strerror(c.Error));
        LockError = c.Error;
        for (int access : {platform::FILE_READ, platform::FILE_WRITE}) {
            int handle = platform::File_Open(name.c_str(), access);
            // ENOLCK, EOPNOTSUPP and EINVAL mean that locking is not available, and the file opens
            // without it. EWOULDBLOCK means that someone else holds the lock, and is reported as
            // EACCES.
            if (c.Opens) {
                EXPECT_GE(handle, 0);
                platform::File_Close(handle);
            } else {
                EXPECT_EQ(handle, -1);
                EXPECT_EQ(errno, EACCES);
            }
        }
    }
    platform::Replace_File_Lock_Call(previous);
    EXPECT_EQ(Dir.Read("N.BIN"), "");  // an unlocked write open truncates as a locked one does
}

TEST_F(PlatformFile, CurrentDirectoryAndFreeSpace)
{
    // The current directory belongs to the whole process, so it is remembered here and put back
    // before the test ends.
    std::filesystem::path before = std::filesystem::current_path();
    Dir.Write("Game/DATA.BIN", "here");
    // The folder is named Game on disk; changing directory matches without case just as opening
    // does.
    EXPECT_EQ(platform::Set_Current_Directory((Dir.Path() + "GAME").c_str()), 1);
    int in = platform::File_Open("data.bin", platform::FILE_READ);
    EXPECT_GE(in, 0);
    platform::File_Close(in);
    EXPECT_EQ(platform::Set_Current_Directory((Dir.Path() + "NONE").c_str()), 0);
    std::filesystem::current_path(before);

    EXPECT_GT(platform::Free_Disk_Bytes(Dir.Path().c_str()), 0);
    EXPECT_EQ(platform::Free_Disk_Bytes((Dir.Path() + "NONE\\X").c_str()), -1);
    // A set value replaces the real measurement until -2 takes it away again.
    platform::Set_Free_Disk_Bytes(1000);
    EXPECT_EQ(platform::Free_Disk_Bytes(Dir.Path().c_str()), 1000);
    platform::Set_Free_Disk_Bytes(-2);
    EXPECT_GT(platform::Free_Disk_Bytes(Dir.Path().c_str()), 1000);
}

TEST_F(PlatformFile, WriteStampIsLocalDosTime)
{
    Dir.Write("A.BIN", "a");
    // 2001-02-03 04:05:06 local time.
    struct tm when = {};
    when.tm_year = 101;
    when.tm_mon = 1;
    when.tm_mday = 3;
    when.tm_hour = 4;
    when.tm_min = 5;
    when.tm_sec = 6;
    // A negative value lets mktime work out whether daylight saving time applies on that day.
    when.tm_isdst = -1;
    const auto stamp = std::filesystem::file_time_type::clock::now() +
                       (std::chrono::system_clock::from_time_t(std::mktime(&when)) - std::chrono::system_clock::now());
    std::filesystem::last_write_time(Dir.Path("A.BIN"), stamp);
    // The date is in the upper half: years since 1980, month and day, 21 << 9 | 2 << 5 | 3 =
    // 10819. The time is in the lower half, with seconds stored in steps of two: 4 << 11 | 5 << 5
    // | 3 = 8355, where 3 stands for 6 seconds.
    EXPECT_EQ(platform::File_Write_Stamp((Dir.Path() + "a.bin").c_str()),
              (uint32_t(21 << 9 | 2 << 5 | 3) << 16) | uint32_t(4 << 11 | 5 << 5 | 3));
    EXPECT_EQ(platform::File_Write_Stamp((Dir.Path() + "NONE.BIN").c_str()), 0u);
}

TEST_F(PlatformFile, FindFilesMatchesWildcardsInOrder)
{
    for (const char* name : {"SC02.MIX", "sc01.mix", "SCORES.MIX", "SS01.MIX", "SC.TXT"}) Dir.Write(name, "m");
    // Its name fits the pattern, but folders are left out of the result.
    std::filesystem::create_directory(Dir.Path("SCDIR.MIX"));
    std::vector<std::string> found = platform::Find_Files((Dir.Path() + "SC*.MIX").c_str());
    // Matching ignores case but sorting goes by byte value: '0' comes before 'O', and capital S
    // before small s, which puts sc01.mix last.
    std::vector<std::string> expected = {Dir.Path("SC02.MIX"), Dir.Path("SCORES.MIX"), Dir.Path("sc01.mix")};
    EXPECT_EQ(found, expected);
    // Each question mark stands for one character: SC02, sc01 and SS01 fit, while SCORES has no 0
    // in third place.
    EXPECT_EQ(platform::Find_Files((Dir.Path() + "s?0?.MIX").c_str()).size(), 3u);
    EXPECT_TRUE(platform::Find_Files((Dir.Path() + "none\\*.MIX").c_str()).empty());
    EXPECT_TRUE(platform::Find_Files(nullptr).empty());

    platform::Mutable_Config().Drives = "C=" + Dir.Path();
    found = platform::Find_Files("C:\\ss*.mix");
    ASSERT_EQ(found.size(), 1u);
    // The folder part comes back as the caller wrote it, drive letter included, and the file name
    // as it is spelled on disk, so the result can be opened again through the same map.
    EXPECT_EQ(found[0], "C:\\SS01.MIX");
}

}  // namespace
