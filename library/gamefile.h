// The file every part of the game reads its data through: a loose file on
// disk when there is one, else a member of the first registered MIX archive
// that holds the name. A member reads like a small read-only file.
#pragma once

#include <cstdint>

#include "library/file.h"

// The data disc the game needs now: -1 any, -2 none. File errors and new
// archives ask the shell to make its archives available.
extern int32_t RequiredDataDisc;

class GameFile : public PathFile {
public:
    GameFile();
    explicit GameFile(const char* name);
    ~GameFile() override;

    int Exists_Anywhere(int forced = 0) override;
    int Is_Open() const override;
    int Open_Named(const char* name, int rights = 1) override;
    int Open(int rights = 1) override;
    int32_t Read(void* buffer, int32_t length) override;
    int32_t Seek(int32_t offset, int whence = 0) override;
    int32_t Size() override;
    int32_t Write(const void* buffer, int32_t length) override;
    int Close() override;
    void Error(int code, int can_retry = 0, const char* name = nullptr) override;

    bool Is_Member() const { return InArchive || CachedData; }

private:
    int32_t InArchive;    // reading a member of an uncached archive through its file
    uint8_t* CachedData;  // the member inside a cached body
    int32_t Start;        // the member's first byte in the archive file
    int32_t Position;     // 0 to Length
    int32_t Length;
};

// Ten files behind small integer handles for the library's free routines.
enum : int32_t { FILE_TABLE_SIZE = 10 };
extern GameFile FileTable[FILE_TABLE_SIZE];

int32_t Open_File(const char* name, int32_t rights);
int32_t Close_File(int32_t handle);
int32_t Read_File(int32_t handle, void* buffer, int32_t count);
int32_t Write_File(int32_t handle, const void* buffer, int32_t count);
int32_t Seek_File(int32_t handle, int32_t offset, int32_t whence);
int32_t File_Size(int32_t handle);
int32_t File_Exists(const char* name);
