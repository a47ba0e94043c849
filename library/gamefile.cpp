#include "library/gamefile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "library/mix.h"
#include "library/shell.h"
#include "platform/system.h"

int32_t RequiredDataDisc = -1;
GameFile FileTable[FILE_TABLE_SIZE];

GameFile::GameFile() : InArchive(0), CachedData(nullptr), Start(0), Position(0), Length(0) {}

GameFile::GameFile(const char* name) : InArchive(0), CachedData(nullptr), Start(0), Position(0), Length(0)
{
    Set_Name(name);
}

GameFile::~GameFile() {}

int GameFile::Exists_Anywhere(int)
{
    if (MixArchive::Member_Offset(File_Name())) return 1;
    return BasicFile::Exists_Anywhere(0);
}

int GameFile::Is_Open() const
{
    return CachedData != nullptr || FileHandle != -1;
}

int GameFile::Open_Named(const char* name, int rights)
{
    // Closed first: an open file counts as existing, which would skip the search.
    Close();
    Set_Name(name);
    return Open(rights);
}

int GameFile::Open(int rights)
{
    Close();
    if ((rights & 2) || BasicFile::Exists_Anywhere(0)) return PathFile::Open(rights);

    void* data = nullptr;
    MixArchive* archive = nullptr;
    int32_t offset = 0;
    int32_t size = 0;
    if (!MixArchive::Member_Offset(File_Name(), &data, &archive, &offset, &size)) {
        int opened = PathFile::Open(rights);
        // What a data set lacks shows up in one run with debug output on.
        if (!opened) platform::Debug_Output("file: %s found nowhere\n", File_Name());
        return opened;
    }

    if (data) {
        CachedData = static_cast<uint8_t*>(data);
        Start = offset;
        Length = size;
        Position = 0;
        return 1;
    }

    // Read the member through the archive's own file, opened on disk by its
    // resolved name; afterwards the file goes by the member's name again.
    size_t length = std::strlen(File_Name());
    char* member = static_cast<char*>(Alloc_Block(int32_t(length + 1), MEM_NORMAL));
    if (!member) return 0;
    std::memcpy(member, File_Name(), length + 1);
    PathFile::Set_Name(archive->File_Name());
    int opened = PathFile::Open(1);
    int error = errno;
    PathFlags |= 1;
    Set_Name(member);
    PathFlags &= uint8_t(~1);
    Free_Block(member);
    if (!opened) {
        // An archive nested in another one is not a disk file and cannot be
        // read this way; the start-up caches those.
        Error(error, 0, archive->File_Name());
        return 0;
    }
    InArchive = 1;
    Start = offset;
    Length = size;
    Position = 0;
    return 1;
}

int GameFile::Close()
{
    InArchive = 0;
    CachedData = nullptr;
    Start = 0;
    Position = 0;
    Length = 0;
    return BasicFile::Close();
}

int32_t GameFile::Read(void* buffer, int32_t length)
{
    bool opened = false;
    if (!Is_Open()) {
        if (!Open(1)) return 0;
        opened = true;
    }
    int32_t delivered = 0;
    if (CachedData || InArchive) {
        int32_t wanted = Length - Position;
        if (length < wanted) wanted = length;
        if (wanted > 0 && buffer) {
            if (CachedData) {
                Move_Bytes(CachedData + Position, buffer, wanted);
                delivered = wanted;
            } else if (BasicFile::Seek(Start + Position, 0) == Start + Position) {
                delivered = BasicFile::Read(buffer, wanted);
            }
            Position += delivered;
        }
    } else {
        delivered = BasicFile::Read(buffer, length);
    }
    if (opened) Close();
    return delivered;
}

int32_t GameFile::Seek(int32_t offset, int whence)
{
    if (!Is_Member()) return BasicFile::Seek(offset, whence);
    int64_t base = whence == 1 ? Position : (whence == 2 ? Length : 0);
    int64_t position = base + offset;
    if (position < 0) position = 0;
    if (position > Length) position = Length;
    Position = int32_t(position);
    return Position;
}

int32_t GameFile::Size()
{
    if (Is_Member()) return Length;
    if (Is_Open()) return BasicFile::Size();
    if (!Open(1)) return 0;
    int32_t size = Size();
    Close();
    return size;
}

int32_t GameFile::Write(const void* buffer, int32_t length)
{
    // A member is read-only; writing must not leave a loose file that would
    // hide the archived one from then on.
    // Closed, the write would create one; a loose file of the name is written as usual.
    bool member = Is_Member();
    if (!Is_Open() && !BasicFile::Exists_Anywhere(0)) member = MixArchive::Member_Offset(File_Name()) != 0;
    if (member) {
        Error(6, 0, File_Name());
        return 0;
    }
    return BasicFile::Write(buffer, length);
}

void GameFile::Error(int, int, const char*)
{
    if (!Switch_Data_Disc_Archives(RequiredDataDisc)) {
        Prog_End();
        std::exit(255);
    }
}

namespace {

bool Valid(int32_t handle)
{
    return handle >= 0 && handle < FILE_TABLE_SIZE && FileTable[handle].Is_Open();
}

}  // namespace

int32_t Open_File(const char* name, int32_t rights)
{
    for (int32_t handle = 0; handle < FILE_TABLE_SIZE; ++handle) {
        if (FileTable[handle].Is_Open()) continue;
        FileTable[handle].Set_Name(name);
        return FileTable[handle].Open(rights) ? handle : -1;
    }
    return -1;
}

int32_t Close_File(int32_t handle)
{
    return Valid(handle) ? FileTable[handle].Close() : 0;
}

int32_t Read_File(int32_t handle, void* buffer, int32_t count)
{
    return Valid(handle) ? FileTable[handle].Read(buffer, count) : 0;
}

int32_t Write_File(int32_t handle, const void* buffer, int32_t count)
{
    return Valid(handle) ? FileTable[handle].Write(buffer, count) : 0;
}

int32_t Seek_File(int32_t handle, int32_t offset, int32_t whence)
{
    return Valid(handle) ? FileTable[handle].Seek(offset, whence) : 0;
}

int32_t File_Size(int32_t handle)
{
    return Valid(handle) ? FileTable[handle].Size() : 0;
}

int32_t File_Exists(const char* name)
{
    GameFile file(name);
    return file.Exists_Anywhere() ? 1 : 0;
}
