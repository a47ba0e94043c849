// Plain disk files, the search path, and the list of CD-ROM drives.
#pragma once

#include <cstdint>

#include "library/memory.h"

// A named disk file. Reads, writes and size queries on a closed file open it
// for that one call. Failures show as results plus a call of Error.
class BasicFile : public BlockAllocated {
public:
    BasicFile();
    explicit BasicFile(const char* name);
    // Closes a file left open, without reporting anything.
    virtual ~BasicFile();
    BasicFile(const BasicFile&) = delete;
    BasicFile& operator=(const BasicFile&) = delete;

    virtual const char* File_Name() const;
    virtual const char* Set_Name(const char* name);
    virtual int Create();
    virtual int Delete();
    virtual int Exists_Anywhere(int forced = 0);
    virtual int Is_Open() const;
    virtual int Open_Named(const char* name, int rights = 1);
    virtual int Open(int rights = 1);
    virtual int32_t Read(void* buffer, int32_t length);
    virtual int32_t Seek(int32_t offset, int whence = 0);
    virtual int32_t Size();
    virtual int32_t Write(const void* buffer, int32_t length);
    virtual int Close();
    virtual void Error(int code, int can_retry = 0, const char* name = nullptr);
    virtual void Set_Buffer_Hint(int32_t bytes);
    virtual int Handle() const;

protected:
    uint32_t Rights;
    int FileHandle;
    char* Name;
    uint8_t Flags;  // bit 0: the name is an owned copy
};

// A file found through the search list when its name does not exist as given.
class PathFile : public BasicFile {
public:
    PathFile();
    ~PathFile() override;

    const char* Set_Name(const char* name) override;
    int Open_Named(const char* name, int rights = 1) override;
    int Open(int rights = 1) override;

    // 1 when no entry of the text was used, else 0; a null text answers 0.
    static int Set_Search_Path(const char* text);
    static void Add_Search_Dir(const char* directory);
    static void Clear_Search_Path();
    static void Reset_Search_Path();
    static int32_t Set_Disc_Drive(int32_t drive);

protected:
    uint8_t PathFlags;  // bit 0: take the name as set, without searching
};

// Every text given to Set_Search_Path, each after a ";", so that the list can
// be rebuilt for another data drive.
extern char SearchPathText[512];
// The drive holding the data disc (0 = A), -1 when none is set.
extern int32_t DiscDrive;
extern int32_t PreviousDiscDrive;

// The directories of the search list from the head, or null past the end.
const char* Search_Dir(int index);

// The machine's CD-ROM drives, taken once at program start.
class CDDriveList {
public:
    CDDriveList();
    ~CDDriveList() {}

    int32_t Drives[26];
    int32_t Count;
    int32_t Index;  // the next entry the start-up code takes
};

extern CDDriveList CDDrives;
