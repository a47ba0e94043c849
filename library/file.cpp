/*
 * Opens, reads, writes and closes disk files through the platform layer, and resolves bare names
 * against a linked list of directories. Setting a name on a PathFile runs the search, so the later
 * open simply uses whatever name the object then holds. The list, the remembered path text and the
 * disc drive number are global and shared by all file objects. After a drive change,
 * Reset_Search_Path must run before names resolve to the new drive.
 */
#include "library/file.h"

#include <cerrno>
#include <cstring>

#include "platform/file.h"
#include "platform/system.h"

namespace {

// The list owns both the node and its directory text; Clear_Search_Path frees the two together.
struct SearchNode {
    SearchNode* Next;
    char* Directory;
};

SearchNode* SearchList = nullptr;

const size_t MAX_PATH_TEXT = 259;   // longest directory + name that is tried
// One less than the limit above, leaving room for the backslash Set_Search_Path may append.
const size_t MAX_ENTRY_TEXT = 258;  // longest entry of a search path text

}  // namespace

char SearchPathText[512] = {};
int32_t DiscDrive = -1;
int32_t PreviousDiscDrive = -1;
CDDriveList CDDrives;

BasicFile::BasicFile() : Rights(0), FileHandle(-1), Name(nullptr), Flags(0) {}

// The name is copied: the caller's text may be a temporary.
BasicFile::BasicFile(const char* name) : Rights(0), FileHandle(-1), Name(nullptr), Flags(0)
{
    BasicFile::Set_Name(name);
}

BasicFile::~BasicFile()
{
    if (FileHandle != -1) platform::File_Close(FileHandle);
    FileHandle = -1;
    if (Flags & 1) Free_Block(Name);
    Name = nullptr;
}

const char* BasicFile::File_Name() const
{
    return Name;
}

const char* BasicFile::Set_Name(const char* name)
{
    // Copy before releasing: the new name may be the old one.
    char* copy = name ? Copy_Text(name) : nullptr;
    if (Flags & 1) Free_Block(Name);
    Name = nullptr;
    Flags &= uint8_t(~1);
    if (!name) return nullptr;
    if (!copy) {
        Error(5, 0, name);
        return nullptr;
    }
    Name = copy;
    Flags |= 1;
    return Name;
}

// Opens for writing and closes again, so the object is left closed either way.
int BasicFile::Create()
{
    Close();
    if (!Open(2)) return 0;
    Close();
    return 1;
}

int BasicFile::Delete()
{
    Close();
    if (!Name) {
        Error(1, 0, nullptr);
        return 0;
    }
    if (!Exists_Anywhere(0)) return 0;
    // A derived class may count a name as existing without a disk file, as GameFile does for
    // archive members; ENOENT is therefore passed over. The result is 1 once the name was found,
    // and a failed deletion shows only through Error.
    if (!platform::File_Delete(Name) && errno != ENOENT) Error(errno, 0, Name);
    return 1;
}

int BasicFile::Exists_Anywhere(int forced)
{
    if (Is_Open()) return 1;
    // The forced test goes through the virtual Open, so a derived class's own lookup takes part;
    // the plain test below asks the disk alone.
    if (forced) {
        int opened = Open(1);
        Close();
        return opened ? 1 : 0;
    }
    if (!Name) return 0;
    int handle = platform::File_Open(Name, platform::FILE_READ);
    if (handle < 0) return 0;
    if (!platform::File_Close(handle)) Error(errno, 0, Name);
    return 1;
}

int BasicFile::Is_Open() const
{
    return FileHandle != -1;
}

int BasicFile::Open_Named(const char* name, int rights)
{
    Set_Name(name);
    return Open(rights);
}

int BasicFile::Open(int rights)
{
    Close();
    if (!Name) {
        Error(1, 0, nullptr);
        return 0;
    }
    Rights = uint32_t(rights);
    // Rights are a mask: 1 reads, 2 writes, 3 does both.
    if (rights < 1 || rights > 3) {
        errno = EBADF;
        return 0;
    }
    FileHandle = platform::File_Open(Name, rights);
    return FileHandle != -1 ? 1 : 0;
}

// A closed file is opened afresh, so repeated reads on it each start at the beginning; open it
// first to read on sequentially.
int32_t BasicFile::Read(void* buffer, int32_t length)
{
    bool opened = false;
    if (!Is_Open()) {
        if (!Open(1)) return 0;
        opened = true;
    }
    int32_t got = platform::File_Read(FileHandle, buffer, length);
    if (opened) Close();
    return got > 0 ? got : 0;
}

int32_t BasicFile::Seek(int32_t offset, int whence)
{
    if (FileHandle == -1) {
        Error(4, 0, Name);
        return -1;
    }
    return platform::File_Seek(FileHandle, offset, whence);
}

int32_t BasicFile::Size()
{
    if (FileHandle != -1) {
        int32_t size = platform::File_Size(FileHandle);
        return size > 0 ? size : 0;
    }
    if (!Open(1)) return 0;
    // Recurses once at most, since the handle is now open.
    int32_t size = Size();
    Close();
    return size;
}

int32_t BasicFile::Write(const void* buffer, int32_t length)
{
    bool opened = false;
    if (!Is_Open()) {
        if (!Open(2)) return 0;
        opened = true;
    }
    int32_t put = platform::File_Write(FileHandle, buffer, length);
    if (put < 0) put = 0;
    // A short write is reported, yet the count that did get written is still returned.
    if (put != length) Error(12, 0, Name);
    if (opened) Close();
    return put;
}

int BasicFile::Close()
{
    if (FileHandle == -1) return 0;
    int closed = platform::File_Close(FileHandle);
    if (!closed) Error(errno, 0, Name);
    // The handle is given up even when closing failed, so it is never closed twice.
    FileHandle = -1;
    return closed;
}

// Only logs here; GameFile overrides it with a version that can end the program, so calls to Error
// may not return.
void BasicFile::Error(int code, int, const char*)
{
    platform::Debug_Output("File Error #%d\n", code);
}

void BasicFile::Set_Buffer_Hint(int32_t) {}

int BasicFile::Handle() const
{
    return FileHandle;
}

PathFile::PathFile() : PathFlags(0) {}

PathFile::~PathFile() {}

const char* PathFile::Set_Name(const char* name)
{
    if (!BasicFile::Set_Name(name)) return nullptr;
    // An open file counts as existing, so the search runs only on a closed object. The base test
    // is named explicitly to keep archive members from counting as found.
    if ((PathFlags & 1) || !SearchList || BasicFile::Exists_Anywhere(0)) return Name;

    // Keep the given name: the tries below replace the object's own copy.
    char* given = Copy_Text(Name);
    if (!given) return Name;
    size_t given_length = std::strlen(given);
    bool found = false;
    for (SearchNode* node = SearchList; node && !found; node = node->Next) {
        size_t length = std::strlen(node->Directory) + given_length;
        // Too long a combination skips this directory only; 259 characters plus the terminator
        // just fill the buffer.
        if (length > MAX_PATH_TEXT) continue;
        char combined[MAX_PATH_TEXT + 1];
        std::memcpy(combined, node->Directory, std::strlen(node->Directory));
        std::memcpy(combined + std::strlen(node->Directory), given, given_length + 1);
        if (!BasicFile::Set_Name(combined)) break;
        found = BasicFile::Exists_Anywhere(0) != 0;
    }
    // Nothing matched, or a copy failed midway: the object goes back to the name as given, not the
    // last one tried.
    if (!found) BasicFile::Set_Name(given);
    Free_Block(given);
    return Name;
}

int PathFile::Open_Named(const char* name, int rights)
{
    Close();
    if (!name) {
        Error(1, 0, nullptr);
        return 0;
    }
    Set_Name(name);
    return Open(rights);
}

int PathFile::Open(int rights)
{
    return BasicFile::Open(rights);
}

int PathFile::Set_Search_Path(const char* text)
{
    if (!text) return 0;
    // Reset_Search_Path passes the remembered text itself, which must not be appended to itself.
    if (text != SearchPathText) {
        size_t have = std::strlen(SearchPathText);
        size_t add = std::strlen(text);
        // With 500 characters held, a text of 10 fits (511) and one of 11 does not. A text left
        // out still joins the list now but is gone after a reset.
        if (have + 1 + add <= sizeof(SearchPathText) - 1) {
            SearchPathText[have] = ';';
            std::memcpy(SearchPathText + have + 1, text, add + 1);
        }
    }

    int used = 0;
    const char* entry = text;
    while (*entry) {
        const char* end = std::strchr(entry, ';');
        size_t length = end ? size_t(end - entry) : std::strlen(entry);
        // Empty entries are skipped, including the one before the leading semicolon of the
        // remembered text.
        if (length > 0 && length <= MAX_ENTRY_TEXT) {
            char directory[MAX_ENTRY_TEXT + 2];
            std::memcpy(directory, entry, length);
            if (directory[length - 1] != ':' && directory[length - 1] != '\\') directory[length++] = '\\';
            directory[length] = '\0';
            // "?:" stands for the disc drive: with DiscDrive 3, "?:\DATA" becomes "D:\DATA\".
            // Without a valid drive the entry is dropped, but the remembered text keeps the "?"
            // for a later reset.
            if (directory[0] == '?' && directory[1] == ':') {
                if (DiscDrive >= 0 && DiscDrive < 26) {
                    directory[0] = char('A' + DiscDrive);
                    Add_Search_Dir(directory);
                    used = 1;
                }
            } else {
                Add_Search_Dir(directory);
                used = 1;
            }
        }
        if (!end) break;
        entry = end + 1;
    }
    // Inverted on purpose: callers test for "nothing was added".
    return used ? 0 : 1;
}

// Appends a copy at the tail, so directories are searched in the order added; duplicates are kept.
void PathFile::Add_Search_Dir(const char* directory)
{
    if (!directory) return;
    SearchNode* node = static_cast<SearchNode*>(Alloc_Block(int32_t(sizeof(SearchNode)), MEM_NORMAL));
    if (!node) return;
    node->Next = nullptr;
    node->Directory = Copy_Text(directory);
    if (!node->Directory) {
        Free_Block(node);
        return;
    }
    SearchNode** tail = &SearchList;
    while (*tail) tail = &(*tail)->Next;
    *tail = node;
}

void PathFile::Clear_Search_Path()
{
    while (SearchList) {
        // Fetched before the node is freed.
        SearchNode* next = SearchList->Next;
        Free_Block(SearchList->Directory);
        Free_Block(SearchList);
        SearchList = next;
    }
}

// Directories added directly through Add_Search_Dir are not in the text and do not come back.
void PathFile::Reset_Search_Path()
{
    Clear_Search_Path();
    Set_Search_Path(SearchPathText);
}

// Records the number only; existing list entries keep the old letter.
int32_t PathFile::Set_Disc_Drive(int32_t drive)
{
    PreviousDiscDrive = DiscDrive;
    DiscDrive = drive;
    return drive;
}

// A zero or negative index answers the head.
const char* Search_Dir(int index)
{
    SearchNode* node = SearchList;
    while (node && index-- > 0) node = node->Next;
    return node ? node->Directory : nullptr;
}

CDDriveList::CDDriveList() : Drives{}, Count(0), Index(0)
{
    for (int drive = 2; drive < 26; ++drive) {
        if (platform::Drive_Type(drive) == platform::DRIVE_CDROM) Drives[Count++] = drive;
    }
    // Drives 0 and 1 (A and B) are asked only when none from C upward is a CD-ROM.
    if (Count == 0) {
        for (int drive = 0; drive < 2; ++drive) {
            if (platform::Drive_Type(drive) == platform::DRIVE_CDROM) Drives[Count++] = drive;
        }
    }
}
