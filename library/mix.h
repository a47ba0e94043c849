// MIX archives: many member files in one, found by the checksum of the
// member's upper-cased name.
//
// Layout, little-endian: entry count (int16), body size (int32), then the
// index of 12-byte entries (id, offset from the body's start, size) sorted by
// id compared as signed values, then the body.
#pragma once

#include <cstdint>

#include "library/list.h"
#include "library/memory.h"

struct MixEntry {
    int32_t Id;
    int32_t Offset;
    int32_t Size;
};

enum : int32_t { MIX_HEADER_SIZE = 6, MIX_ENTRY_SIZE = 12 };

class MixArchive : public LinkNode, public BlockAllocated {
public:
    // Registers the archive at the tail of MixArchives when its file exists
    // and its header and index read whole.
    explicit MixArchive(const char* name);
    virtual ~MixArchive();
    MixArchive(const MixArchive&) = delete;
    MixArchive& operator=(const MixArchive&) = delete;

    // Where a member lives: 1 and the out values (each may be null) for the
    // first registered archive that holds it, else 0. The offset is from the
    // body's start for a cached archive, from the file's start otherwise.
    static int Member_Offset(const char* name, void** data = nullptr, MixArchive** archive = nullptr,
                             int32_t* offset = nullptr, int32_t* size = nullptr);
    // The member's bytes inside a cached body, or null.
    static void* Fetch_Member(const char* name);
    // The first registered archive whose full name ends with the text, without regard to case.
    static MixArchive* Find_Archive(const char* name);
    static int Cache_File(const char* name);
    static int Compare_Ids(int32_t a, int32_t b);

    int Cache();

    const char* File_Name() const { return Name; }
    int32_t Entry_Count() const { return Count; }
    int32_t Body_Size() const { return BodySize; }
    const MixEntry* Entries() const { return Index; }
    bool Is_Cached() const { return CachedBody != nullptr; }
    bool Is_Registered() const { return Registered; }
    MixArchive* Next_Archive() const { return static_cast<MixArchive*>(Next_Node()); }

private:
    bool Registered;

    char* Name;
    int32_t Count;
    int32_t BodySize;
    MixEntry* Index;
    uint8_t* CachedBody;

    const MixEntry* Find_Entry(int32_t id) const;
};

// The first registered archive; the others follow in registration order.
extern MixArchive* MixArchives;

// Told of every cached body just before it is freed, so that whoever keeps
// pointers into it lets go of them; null when nobody listens.
extern void (*Archive_Body_Released)(const void* body, int32_t size);

uint32_t Buffer_Checksum(const void* buffer, int32_t length);
