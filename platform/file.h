// Files and drives as the game names them.
//
// Names are written the way the game writes them: "\" (or "/") separates
// folders and a leading drive letter "X:" picks a directory from the drive
// map. A folder or file that does not exist as written is looked up without
// regard to case, one folder at a time, because the data files carry
// upper-case 8.3 names. A name beginning with "/" is a host path.
//
// The drive map comes from KORVANE_DRIVES: entries separated by ";", each
// LETTER=DIRECTORY, with a "*" after the letter for a drive that holds a disc
// (it then counts as a CD-ROM drive), for example
//     KORVANE_DRIVES="D*=/srv/korvane/cd;E=/srv/korvane/extra"
// A directory cannot contain ";". A letter that is not mapped, and a name that
// begins with "\", stand for the current drive: the program's own directory.
// Names without a drive are relative to the current directory.
//
// "." and ".." are taken out by the text, as the game's own system reads
// them: at a drive's root ".." stays at the root, so a name with a drive never
// climbs above the drive's directory; above the current directory it leads to
// the parent. Links are followed, so data may be linked in from elsewhere.
//
// Sharing: a file opened for reading admits other readers only; a file opened
// for writing admits nobody else. This is advisory locking (flock): it holds
// between the game's own handles and programs that lock the same way.
//
// Failures answer -1 (or 0 for the yes/no calls) and leave the error number
// in errno.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum FileAccess : int {
    FILE_READ = 1,        // must exist; shared with other readers
    FILE_WRITE = 2,       // created or truncated; held alone
    FILE_READ_WRITE = 3,  // created or truncated; held alone
};

// A handle, or -1 when the file cannot be opened (missing, a directory, held
// by another opener, an unknown access value).
int File_Open(const char* name, int access);
int File_Close(int handle);  // 1, or 0 when the handle was not open
int32_t File_Read(int handle, void* buffer, int32_t length);
int32_t File_Write(int handle, const void* buffer, int32_t length);
int32_t File_Seek(int handle, int32_t offset, int whence);  // whence 0 start, 1 current, 2 end
int32_t File_Size(int handle);
int File_Delete(const char* name);  // 1, or 0 with errno (ENOENT when absent)
// Puts the file in the place of another, replacing it in one step: 1, or 0
// with errno.
int File_Rename(const char* from, const char* to);

// The host path a game name stands for; empty for a null or empty name.
std::string Host_Path(const char* name);

// Where a chain of links from the host path ends, dangling or not, so that a
// file rewritten through a link stays a link. False for a loop.
bool Link_Target(const std::string& path, std::string& target);

// The program's own directory, with a trailing "/".
std::string Program_Directory();
// The program's own file as a host path; empty when it cannot be told.
std::string Program_Path();

// The file's last write as a Windows file time (100 ns since 1601); false
// when it cannot be read.
bool File_Write_Time(const char* name, uint64_t* time);

// Makes the named folder the current directory: 1, or 0 with errno.
int Set_Current_Directory(const char* name);

// Bytes free for the user on the disk that holds the named file or folder;
// -1 when it cannot be told.
int64_t Free_Disk_Bytes(const char* name);
// Tests: what Free_Disk_Bytes answers from now on for every disk; -2 gives
// each disk's own figure again.
void Set_Free_Disk_Bytes(int64_t bytes);

// The file's last write as local date and time in DOS form (the date in the
// high 16 bits, the time in the low, seconds halved); 0 when it cannot be
// told or lies before 1980.
uint32_t File_Write_Stamp(const char* name);

// Drive types as the game asks for them.
enum DriveType : int {
    DRIVE_NO_ROOT_DIR = 1,
    DRIVE_FIXED = 3,
    DRIVE_CDROM = 5,
};

// Type of drive number 0 (A) to 25 (Z) from the drive map: a drive marked as
// a disc is a CD-ROM drive whether or not its directory exists.
int Drive_Type(int drive);

// The files (not folders) whose names match the last part of the pattern,
// with "*" and "?" and without regard to case, in byte order of their names
// so that every run sees the same order. Each result is the pattern's folder
// part as written followed by the name as it is on disk.
std::vector<std::string> Find_Files(const char* pattern);

}  // namespace platform
