/*
 * Serves files under the game's own names, with drive letters, backslashes and any letter case,
 * from a POSIX disk. Resolve picks the starting folder, takes out "." and ".." and matches each
 * part with what is on disk; Host_Path joins the result into the path that the system calls get.
 * An open handle carries an advisory lock until it is closed. Drive letters are read from the
 * configuration at each use, so the only state kept here is the lock call and the free-space
 * setting.
 */
#include "platform/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

#include "platform/config.h"
#include "platform/posix/file_lock.h"

namespace platform {

namespace {

// File_Open locks through this pointer, so that Replace_File_Lock_Call can put another function in
// its place.
FileLockCall LockCall = ::flock;

struct DriveEntry {
    bool Mapped = false;
    bool Disc = false;
    std::string Directory;
};

char Upper(char c)
{
    // Changes ASCII letters only, whatever the locale; bytes above 127 must match exactly.
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

bool Is_Separator(char c)
{
    return c == '\\' || c == '/';
}

bool Same_Without_Case(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (Upper(a[i]) != Upper(b[i])) return false;
    }
    return true;
}

// Parsed on every use so that a test changing the configuration is seen at once.
DriveEntry Drive_Entry(int drive)
{
    DriveEntry result;
    const std::string& text = Get_Config().Drives;
    size_t start = 0;
    // After the last entry start is size + 1, which ends the loop; an empty text gives one empty
    // entry, which is skipped.
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        std::string entry = text.substr(start, end - start);
        start = end + 1;
        size_t equals = entry.find('=');
        // The equals sign stands at 1 for a plain drive and at 2 for a disc. "C=/games;D*=/cd"
        // maps drive 2 to /games and drive 3, as a disc, to /cd. Entries of another shape are
        // passed over.
        if (equals == std::string::npos || equals < 1 || equals > 2) continue;
        char letter = Upper(entry[0]);
        if (letter < 'A' || letter > 'Z') continue;
        bool disc = false;
        if (equals == 2) {
            if (entry[1] != '*') continue;
            disc = true;
        }
        std::string directory = entry.substr(equals + 1);
        if (directory.empty()) continue;
        // The last entry for a letter wins, as with any setting given twice.
        if (letter - 'A' == drive) {
            result.Mapped = true;
            result.Disc = disc;
            result.Directory = directory;
        }
    }
    return result;
}

std::string Join(const std::string& base, const std::string& part)
{
    // An empty base is the current directory; a slash in front would turn the name into one from
    // the root.
    if (base.empty()) return part;
    if (base.back() == '/') return base + part;
    return base + "/" + part;
}

bool Exists(const std::string& path)
{
    struct stat info;
    // stat follows links, so a link that leads nowhere counts as missing here. Find_Without_Case
    // still finds it by its name.
    return ::stat(path.c_str(), &info) == 0;
}

// The entry of the folder whose name matches without regard to case. Several
// spellings can match on a case-sensitive disk; the smallest is taken so that
// the choice never depends on the folder's order.
bool Find_Without_Case(const std::string& folder, const std::string& part, std::string& found)
{
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return false;
    bool any = false;
    while (struct dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (!Same_Without_Case(name, part)) continue;
        if (!any || name < found) found = name;
        any = true;
    }
    ::closedir(dir);
    return any;
}

// Splits a game name into the host folder it starts from and its parts.
std::string Start_Of(const std::string& text, size_t& rest)
{
    rest = 0;
    // A drive without a mapping starts in the program's directory, as does a leading backslash,
    // while a leading slash means the host's own root. Only a drive's two characters are skipped
    // through rest, so "C:a" and "C:\a" come out the same.
    if (text.size() >= 2 && text[1] == ':' && Upper(text[0]) >= 'A' && Upper(text[0]) <= 'Z') {
        rest = 2;
        DriveEntry drive = Drive_Entry(Upper(text[0]) - 'A');
        std::string base = drive.Mapped ? drive.Directory : Program_Directory();
        if (base.back() != '/') base += '/';
        return base;
    }
    if (!text.empty() && text[0] == '/') return "/";
    if (!text.empty() && text[0] == '\\') return Program_Directory();
    return "";
}

bool Wildcard_Match(const char* pattern, const char* name)
{
    // Iterative match with one backtrack point: enough for "*" and "?".
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || (*pattern && Upper(*pattern) == Upper(*name))) {
            ++pattern;
            ++name;
        } else if (star) {
            // Lets the last star take one character more and tries again behind it. With "a*b" and
            // "acbb" the star takes "", then "c", then "cb", and the last "b" matches.
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}

}  // namespace

std::string Program_Path()
{
    char buffer[PATH_MAX];
    // readlink writes no closing NUL, so the string is made from the length. A failure gives an
    // empty string.
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    return length > 0 ? std::string(buffer, size_t(length)) : std::string();
}

// The result ends in a slash and is never empty, which Start_Of needs when it looks at the last
// character.
std::string Program_Directory()
{
    char buffer[PATH_MAX];
    ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0) return "./";
    std::string path(buffer, size_t(length));
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "./";
    return path.substr(0, slash + 1);
}

namespace {

// A game name as the folder it starts from and the way down from there, with
// "." and ".." already taken out as the game's own system reads them: by the
// text, before any folder is looked at.
struct GamePath {
    bool Valid = false;
    std::string Root;   // empty for the current directory
    std::string Below;  // parts joined by "/", spelt as found on disk
};

GamePath Resolve(const char* name)
{
    GamePath result;
    if (!name || !*name) return result;
    std::string text = name;
    size_t position = 0;
    result.Root = Start_Of(text, position);
    std::vector<std::string> parts;
    std::vector<bool> missing_below;  // once a folder is missing nothing below it can match
    while (position < text.size()) {
        while (position < text.size() && Is_Separator(text[position])) ++position;
        if (position >= text.size()) break;
        size_t end = position;
        while (end < text.size() && !Is_Separator(text[end])) ++end;
        std::string part = text.substr(position, end - position);
        position = end;
        if (part == ".") continue;
        if (part == "..") {
            // Taken out by the text alone: "data\..\save.dat" becomes "save.dat" even where there
            // is no folder "data". An earlier ".." that was kept cannot be cancelled this way, so
            // "..\.." stays two levels up.
            if (!parts.empty() && parts.back() != "..") {
                parts.pop_back();
                missing_below.pop_back();
            } else if (result.Root.empty()) {
                // Above the current directory, as the system has it.
                parts.push_back(part);
                missing_below.push_back(false);
            }
            // At a drive's root ".." stays at the root.
            continue;
        }
        std::string folder = result.Root;
        for (const std::string& done : parts) folder = Join(folder, done);
        bool missing = !missing_below.empty() && missing_below.back();
        // The spelling as given is tried first; the folder is read only when that fails.
        if (!missing && !Exists(Join(folder, part))) {
            std::string found;
            if (Find_Without_Case(folder, part, found)) {
                part = found;
            } else {
                // A part that is not found keeps its given spelling, so a new file can be created
                // under it.
                missing = true;
            }
        }
        parts.push_back(part);
        // Kept in step with parts, one flag for each, so that a later ".." drops both together.
        missing_below.push_back(missing);
    }
    for (const std::string& part : parts) result.Below = Join(result.Below, part);
    result.Valid = true;
    return result;
}

}  // namespace

// An empty result means a null or empty name, which callers turn into an error. A name that
// cancels itself out, such as "a\..", gives "." instead.
std::string Host_Path(const char* name)
{
    GamePath path = Resolve(name);
    if (!path.Valid) return std::string();
    std::string host = Join(path.Root, path.Below);
    if (host.empty()) return std::string(1, '.');
    return host;
}

bool Link_Target(const std::string& path, std::string& target)
{
    std::filesystem::path at = path;
    // The limit ends a ring of links, which would otherwise be followed for ever. A path that does
    // not exist is no link and is answered as the target.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(at, error))) {
            target = at.string();
            return true;
        }
        std::filesystem::path next = std::filesystem::read_symlink(at, error);
        if (error) return false;
        // A relative target counts from the folder that holds the link: "/a/x" pointing to "b"
        // leads to "/a/b".
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    return false;
}

FileLockCall Replace_File_Lock_Call(FileLockCall call)
{
    FileLockCall previous = LockCall;
    // Null puts the system's flock back. The former call is returned, so the caller can restore
    // it.
    LockCall = call ? call : ::flock;
    return previous;
}

// Both writing modes create a missing file and empty an existing one. The steps are open, refuse a
// folder, lock, and only then truncate.
int File_Open(const char* name, int access)
{
    int flags = 0;
    // Readers share the file and a writer holds it alone. The lock belongs to this one opening, so
    // a second open within the same program is refused as well.
    int lock = LOCK_EX;
    switch (access) {
        case FILE_READ:
            flags = O_RDONLY;
            lock = LOCK_SH;
            break;
        case FILE_WRITE:
            flags = O_WRONLY | O_CREAT;
            break;
        case FILE_READ_WRITE:
            flags = O_RDWR | O_CREAT;
            break;
        default:
            errno = EBADF;
            return -1;
    }
    std::string path = Host_Path(name);
    if (path.empty()) {
        errno = ENOENT;
        return -1;
    }
    // No O_TRUNC: a file held by another opener must not lose its contents
    // before the lock has been refused.
    int handle = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (handle < 0) return -1;
    struct stat info;
    if (::fstat(handle, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(handle);
        errno = EISDIR;
        return -1;
    }
    // Only a lock held elsewhere means in use. A file system that has no
    // locks (some network and FUSE mounts) is used without them, or no file
    // on it would ever open.
    if (LockCall(handle, lock | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(handle);
        errno = EACCES;
        return -1;
    }
    if (access != FILE_READ && ::ftruncate(handle, 0) != 0) {
        // close may change errno, so the reason for the failure is put aside first.
        int error = errno;
        ::close(handle);
        errno = error;
        return -1;
    }
    return handle;
}

int File_Close(int handle)
{
    if (handle < 0) {
        errno = EBADF;
        return 0;
    }
    // Closing also gives up the lock taken in File_Open.
    return ::close(handle) == 0 ? 1 : 0;
}

int32_t File_Read(int handle, void* buffer, int32_t length)
{
    if (length < 0 || (!buffer && length > 0)) {
        errno = EINVAL;
        return -1;
    }
    int32_t total = 0;
    char* to = static_cast<char*>(buffer);
    // A single read may bring less than was asked, so it is repeated. A result below length then
    // means the end of the file or an error on the way.
    while (total < length) {
        ssize_t got = ::read(handle, to + total, size_t(length - total));
        if (got < 0) {
            if (errno == EINTR) continue;
            // What was read before the error is still reported; -1 is for a failure with nothing
            // read.
            return total ? total : -1;
        }
        if (got == 0) break;
        total += int32_t(got);
    }
    return total;
}

int32_t File_Write(int handle, const void* buffer, int32_t length)
{
    if (length < 0 || (!buffer && length > 0)) {
        errno = EINVAL;
        return -1;
    }
    int32_t total = 0;
    const char* from = static_cast<const char*>(buffer);
    // As in File_Read, short writes are continued, and an error after some bytes returns their
    // count. Callers must compare the result with length.
    while (total < length) {
        ssize_t put = ::write(handle, from + total, size_t(length - total));
        if (put < 0) {
            if (errno == EINTR) continue;
            return total ? total : -1;
        }
        if (put == 0) break;
        total += int32_t(put);
    }
    return total;
}

int32_t File_Seek(int handle, int32_t offset, int whence)
{
    int how = whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : whence == 2 ? SEEK_END : -1;
    if (how < 0) {
        errno = EINVAL;
        return -1;
    }
    off_t position = ::lseek(handle, off_t(offset), how);
    if (position < 0) return -1;
    // A position above 2,147,483,647 does not fit the return type and could come out negative, so
    // it is reported as an error.
    if (position > INT32_MAX) {
        errno = EOVERFLOW;
        return -1;
    }
    return int32_t(position);
}

int32_t File_Size(int handle)
{
    struct stat info;
    if (::fstat(handle, &info) != 0) return -1;
    if (info.st_size > INT32_MAX) {
        errno = EOVERFLOW;
        return -1;
    }
    return int32_t(info.st_size);
}

int File_Delete(const char* name)
{
    std::string path = Host_Path(name);
    if (path.empty()) {
        errno = ENOENT;
        return 0;
    }
    struct stat info;
    // Folders are refused here, so the error is EISDIR whatever unlink would say.
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        errno = EISDIR;
        return 0;
    }
    // A link goes itself; what it points at stays.
    return ::unlink(path.c_str()) == 0 ? 1 : 0;
}

int File_Rename(const char* from, const char* to)
{
    std::string source = Host_Path(from);
    // The new name is looked up on disk too: if a file has it in another letter case, that
    // spelling is used and rename replaces that file.
    std::string target = Host_Path(to);
    if (source.empty() || target.empty()) {
        errno = ENOENT;
        return 0;
    }
    return ::rename(source.c_str(), target.c_str()) == 0 ? 1 : 0;
}

int Set_Current_Directory(const char* name)
{
    std::string path = Host_Path(name);
    if (path.empty()) {
        errno = ENOENT;
        return 0;
    }
    // Holds for the whole process: relative names start from here afterwards.
    return ::chdir(path.c_str()) == 0 ? 1 : 0;
}

namespace {
// -2 means that the disk is asked. Other values are answered as they are, so -1 plays a failed
// query and 0 a full disk.
std::atomic<int64_t> FreeBytesSetting{-2};
}

void Set_Free_Disk_Bytes(int64_t bytes)
{
    FreeBytesSetting = bytes < -2 ? -2 : bytes;
}

int64_t Free_Disk_Bytes(const char* name)
{
    const int64_t set = FreeBytesSetting;
    if (set != -2) return set;
    std::string path = Host_Path(name);
    if (path.empty()) return -1;
    struct statvfs info;
    if (::statvfs(path.c_str(), &info) != 0) return -1;
    // Counts the blocks open to ordinary users, without those reserved for the administrator.
    // Widened before multiplying, so large disks do not overflow a 32-bit block count.
    unsigned long long bytes = (unsigned long long)info.f_bavail * info.f_frsize;
    return bytes > (unsigned long long)INT64_MAX ? INT64_MAX : int64_t(bytes);
}

// The Unix time 0 becomes 116,444,736,000,000,000. A null pointer gives false.
bool File_Write_Time(const char* name, uint64_t* time)
{
    const std::string path = Host_Path(name);
    struct stat info;
    if (!time || path.empty() || ::stat(path.c_str(), &info) != 0) return false;
    // 100-nanosecond steps since 1601, the Unix epoch being 11,644,473,600 seconds later.
    const int64_t steps = (int64_t(info.st_mtim.tv_sec) + 11644473600LL) * 10000000LL + info.st_mtim.tv_nsec / 100;
    *time = uint64_t(steps);
    return true;
}

uint32_t File_Write_Stamp(const char* name)
{
    std::string path = Host_Path(name);
    struct stat info;
    if (path.empty() || ::stat(path.c_str(), &info) != 0) return 0;
    struct tm local;
    const time_t when = info.st_mtime;
    // The year has seven bits counted from 1980, so times outside 1980 to 2107 give 0, the same as
    // a missing file.
    if (!::localtime_r(&when, &local) || local.tm_year < 80 || local.tm_year > 80 + 127) return 0;
    // Packs local time in the FAT layout, with seconds in steps of two. 1 February 2000, 12:30:10
    // gives the date 20 * 512 + 2 * 32 + 1 = 10305 and the time 12 * 2048 + 30 * 32 + 5 = 25541. A
    // leap second counts as 59.
    const uint32_t date = uint32_t(local.tm_year - 80) << 9 | uint32_t(local.tm_mon + 1) << 5 | uint32_t(local.tm_mday);
    const uint32_t time = uint32_t(local.tm_hour) << 11 | uint32_t(local.tm_min) << 5 |
                          uint32_t((local.tm_sec > 59 ? 59 : local.tm_sec) / 2);
    return date << 16 | time;
}

int Drive_Type(int drive)
{
    if (drive < 0 || drive > 25) return DRIVE_NO_ROOT_DIR;
    DriveEntry entry = Drive_Entry(drive);
    if (!entry.Mapped) return DRIVE_NO_ROOT_DIR;
    // Answered before the folder is looked at, so a disc drive remains one while its folder is
    // missing.
    if (entry.Disc) return DRIVE_CDROM;
    struct stat info;
    if (::stat(entry.Directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return DRIVE_NO_ROOT_DIR;
    return DRIVE_FIXED;
}

std::vector<std::string> Find_Files(const char* pattern)
{
    std::vector<std::string> result;
    if (!pattern || !*pattern) return result;
    std::string text = pattern;
    size_t cut = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (Is_Separator(text[i])) cut = i + 1;
    }
    // "C:*.dat" has no separator, so the cut comes after the colon.
    if (cut == 0 && text.size() >= 2 && text[1] == ':') cut = 2;
    std::string prefix = text.substr(0, cut);
    std::string wanted = text.substr(cut);
    if (wanted.empty()) return result;
    std::string folder = prefix.empty() ? std::string(".") : Host_Path(prefix.c_str());
    if (prefix.size() == 2 && prefix[1] == ':') folder = Start_Of(prefix, cut);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return result;
    std::vector<std::string> names;
    while (struct dirent* entry = ::readdir(dir)) {
        if (!Wildcard_Match(wanted.c_str(), entry->d_name)) continue;
        struct stat info;
        // Links are followed, so a link to a regular file is listed; folders and dangling links
        // are not.
        if (::stat(Join(folder, entry->d_name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        names.push_back(entry->d_name);
    }
    ::closedir(dir);
    // The folder's own order is arbitrary. Sorting goes by bytes, capitals before small letters.
    std::sort(names.begin(), names.end());
    // The prefix goes back in front as the caller wrote it, so each result can be given to
    // File_Open.
    for (const std::string& name : names) result.push_back(prefix + name);
    return result;
}

}  // namespace platform
