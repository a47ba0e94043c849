/*
 * Keeps a chain of archive indexes in memory and answers where a named member lies, in a cached
 * body or at an offset in the archive's file. The constructor reads the index and joins the chain;
 * a lookup turns the name into an id and tries the archives from the head, so an earlier
 * registration hides a later one. Cache loads a whole body, and pointers into it last until the
 * destructor frees it.
 */
#include "library/mix.h"

#include <cstdlib>
#include <cstring>

#include "library/endian.h"
#include "library/gamefile.h"
#include "library/shell.h"
#include "platform/system.h"

MixArchive* MixArchives = nullptr;
void (*Archive_Body_Released)(const void* body, int32_t size) = nullptr;

namespace {

char Upper(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

// The rotation makes the order of the words count: a sum of 0x80000001 turns into 3 before the
// word is added.
uint32_t Rotate_Add(uint32_t sum, uint32_t word)
{
    return ((sum << 1) | (sum >> 31)) + word;
}

// The id of a name: the checksum of its upper-cased spelling, taken on the
// fly so that the caller's text is left as it is.
int32_t Name_Id(const char* name)
{
    // Has to agree with Buffer_Checksum over the upper-cased name, short last word included: "ab"
    // and "AB" both give 0x4241.
    uint32_t sum = 0;
    size_t length = std::strlen(name);
    size_t i = 0;
    for (; i + 4 <= length; i += 4) {
        uint32_t word = uint32_t(uint8_t(Upper(name[i]))) | uint32_t(uint8_t(Upper(name[i + 1]))) << 8 |
                        uint32_t(uint8_t(Upper(name[i + 2]))) << 16 | uint32_t(uint8_t(Upper(name[i + 3]))) << 24;
        sum = Rotate_Add(sum, word);
    }
    if (i < length) {
        uint32_t word = 0;
        for (size_t k = 0; i + k < length; ++k) word |= uint32_t(uint8_t(Upper(name[i + k]))) << (8 * k);
        sum = Rotate_Add(sum, word);
    }
    return int32_t(sum);
}

int32_t Read_Int32(const uint8_t* bytes) { return int32_t(Get_LE32(bytes)); }

}  // namespace

uint32_t Buffer_Checksum(const void* buffer, int32_t length)
{
    if (!buffer || length <= 0) return 0;
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    uint32_t sum = 0;
    int32_t i = 0;
    for (; i + 4 <= length; i += 4) {
        sum = Rotate_Add(sum, uint32_t(Read_Int32(bytes + i)));
    }
    if (i < length) {
        // One to three leftover bytes form a word padded with zeros, so trailing NULs that only
        // fill up the last word do not change the sum.
        uint32_t word = 0;
        for (int32_t k = 0; i + k < length; ++k) word |= uint32_t(bytes[i + k]) << (8 * k);
        sum = Rotate_Add(sum, word);
    }
    return sum;
}

int MixArchive::Compare_Ids(int32_t a, int32_t b)
{
    // Compared rather than subtracted, because the difference of two ids of opposite sign can
    // overflow.
    return a < b ? -1 : (a > b ? 1 : 0);
}

MixArchive::MixArchive(const char* name)
    : Registered(false),
      Name(nullptr),
      Count(0),
      BodySize(0),
      Index(nullptr),
      CachedBody(nullptr)
{
    GameFile file;
    const char* full = file.Set_Name(name);
    if (full) Name = Copy_Text(full);

    // Runs before the archive is opened; failure ends the whole process, not just this
    // construction.
    if (!Switch_Data_Disc_Archives(RequiredDataDisc)) {
        Prog_End();
        std::exit(255);
    }
    // A constructor cannot report failure, so an early return leaves a valid object with
    // Registered false and Index null. Creators find out through Is_Registered, and the destructor
    // then skips the unlinking.
    if (!Name || !file.Exists_Anywhere() || !file.Open(1)) return;

    uint8_t header[MIX_HEADER_SIZE];
    if (file.Read(header, MIX_HEADER_SIZE) != MIX_HEADER_SIZE) {
        file.Close();
        return;
    }
    // Read as signed, so a stored count of 0x8000 or more is negative and refused below. The
    // largest count, 32767, keeps the index at 393204 bytes, well within 32 bits.
    int32_t count = int16_t(Get_LE16(header));
    int32_t body = Read_Int32(header + 2);
    if (count < 0 || body < 0) {
        file.Close();
        return;
    }
    // An empty index still gets a block so that "no index" keeps meaning "not registered".
    MixEntry* index = static_cast<MixEntry*>(Alloc_Block(int32_t(sizeof(MixEntry)) * (count ? count : 1), MEM_NORMAL));
    // The entries are read as bytes and decoded one field at a time, so the host's byte order and
    // struct layout do not matter.
    uint8_t* raw = static_cast<uint8_t*>(Alloc_Block(MIX_ENTRY_SIZE * (count ? count : 1), MEM_NORMAL));
    bool whole = index && raw && file.Read(raw, MIX_ENTRY_SIZE * count) == MIX_ENTRY_SIZE * count;
    file.Close();
    if (!whole) {
        Free_Block(index);
        Free_Block(raw);
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        index[i].Id = Read_Int32(raw + i * MIX_ENTRY_SIZE);
        index[i].Offset = Read_Int32(raw + i * MIX_ENTRY_SIZE + 4);
        index[i].Size = Read_Int32(raw + i * MIX_ENTRY_SIZE + 8);
    }
    Free_Block(raw);
    // The members are set only once the whole index has been read, so a short file never leaves a
    // partial one behind.
    Count = count;
    BodySize = body;
    Index = index;

    if (!MixArchives) {
        MixArchives = this;
    } else {
        Append_To(*MixArchives);
    }
    Registered = true;
}

MixArchive::~MixArchive()
{
    if (Registered) {
        LinkNode* rest = Unlink();
        // The global head must move on when this archive was the first, or lookups would start in
        // a destroyed object.
        if (MixArchives == this) MixArchives = static_cast<MixArchive*>(rest);
    }
    Registered = false;
    if (CachedBody && Archive_Body_Released) Archive_Body_Released(CachedBody, BodySize);
    Free_Block(Name);
    Free_Block(CachedBody);
    Free_Block(Index);
}

// The entry for an id, or null. An entry whose bytes do not lie inside the
// body counts as absent, so that a damaged index never reads past it.
const MixEntry* MixArchive::Find_Entry(int32_t id) const
{
    if (!Index) return nullptr;
    int32_t low = 0;
    int32_t high = Count - 1;
    while (low <= high) {
        int32_t middle = low + (high - low) / 2;
        int order = Compare_Ids(Index[middle].Id, id);
        if (order == 0) {
            const MixEntry& entry = Index[middle];
            // Summed in 64 bits, since a damaged offset and size could overflow 32. The limit on
            // in_file also lets Member_Offset add header, index and offset in 32 bits.
            int64_t end = int64_t(entry.Offset) + int64_t(entry.Size);
            int64_t in_file = int64_t(MIX_HEADER_SIZE) + int64_t(MIX_ENTRY_SIZE) * Count + end;
            if (entry.Offset < 0 || entry.Size < 0 || end > BodySize || in_file > INT32_MAX) return nullptr;
            return &entry;
        }
        if (order < 0) {
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return nullptr;
}

// The out values are untouched when the result is 0. A result of 1 can still come with null data,
// when the holding archive is not cached. For an uncached archive of 2 entries, a member at offset
// 100 is reported at 100 + 6 + 24 = 130.
int MixArchive::Member_Offset(const char* name, void** data, MixArchive** archive, int32_t* offset, int32_t* size)
{
    if (!name) return 0;
    int32_t id = Name_Id(name);
    for (MixArchive* mix = MixArchives; mix; mix = mix->Next_Archive()) {
        const MixEntry* entry = mix->Find_Entry(id);
        if (!entry) continue;
        if (archive) *archive = mix;
        if (size) *size = entry->Size;
        if (data) *data = mix->CachedBody ? mix->CachedBody + entry->Offset : nullptr;
        if (offset) {
            *offset = mix->CachedBody ? entry->Offset : entry->Offset + MIX_HEADER_SIZE + MIX_ENTRY_SIZE * mix->Count;
        }
        return 1;
    }
    return 0;
}

void* MixArchive::Fetch_Member(const char* name)
{
    void* data = nullptr;
    // The search stops at the first holder, so an uncached archive ahead of a cached one makes
    // this null.
    if (!Member_Offset(name, &data) || !data) {
        platform::Debug_Output("file: %s fetched, but no cached archive holds it first\n", name ? name : "");
        return nullptr;
    }
    return data;
}

// Matches any ending, not whole path parts: "MAIN.MIX" also finds "REDMAIN.MIX", and an empty text
// finds the first archive. Name is never null here, because the constructor registers nothing
// without one.
MixArchive* MixArchive::Find_Archive(const char* name)
{
    if (!name) return nullptr;
    size_t length = std::strlen(name);
    for (MixArchive* mix = MixArchives; mix; mix = mix->Next_Archive()) {
        size_t full = std::strlen(mix->Name);
        if (length > full) continue;
        const char* tail = mix->Name + (full - length);
        size_t i = 0;
        while (i < length && Upper(tail[i]) == Upper(name[i])) ++i;
        if (i == length) return mix;
    }
    return nullptr;
}

int MixArchive::Cache()
{
    if (CachedBody) return 1;
    uint8_t* body = static_cast<uint8_t*>(Alloc_Block(BodySize, MEM_NORMAL));
    if (!body) Fatal_Error("Impossible de charger \"%s\".", Name ? Name : "");
    GameFile file;
    int32_t got = 0;
    if (file.Open_Named(Name, 1)) {
        file.Seek(MIX_HEADER_SIZE + MIX_ENTRY_SIZE * Count, 0);
        got = file.Read(body, BodySize);
        file.Close();
    }
    // A file that did not open leaves got at 0 and ends up here too. The code relies on
    // Fatal_Error not returning, since body is already freed.
    if (got != BodySize) {
        Free_Block(body);
        Fatal_Error("Fichier .MIX corrumpu \"%s\". Essai de lecture de %ld, mais %ld obtenu.", Name ? Name : "",
                    long(BodySize), long(got));
    }
    // From here on Member_Offset counts from the body's start, so offsets obtained earlier must
    // not be mixed with new ones. An empty body still has a non-null block and counts as cached.
    CachedBody = body;
    return 1;
}

int MixArchive::Cache_File(const char* name)
{
    MixArchive* mix = Find_Archive(name);
    if (!mix) return 0;
    return mix->Cache();
}
