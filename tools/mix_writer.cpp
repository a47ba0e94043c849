/*
 * Packs named files into one archive and reads such archives back. The layout is a header with a
 * 16-bit member count and a 32-bit body size, an index of id, offset and size per member, then the
 * body; names are not stored, just ids computed from them. Build_Mix lays this out, and
 * Parse_Mix_Index checks it for both whole archives in memory and files opened by Open_Archive.
 * The list and extract commands open an archive first and rely on that check before members are
 * read.
 */
#include "tools/mix_writer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "library/endian.h"
#include "library/mix.h"
#include "tools/file_io.h"

namespace {

// Low byte first, like Put32; Parse_Mix_Index reads the fields back in the same order.
void Put16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(value >> shift));
}

int32_t Get32(const std::vector<uint8_t>& in, size_t at) { return int32_t(Get_LE32(&in[at])); }

// Ids are signed, but printed as their unsigned bit pattern: -1 gives FFFFFFFF.
std::string Hex_Id(int32_t id)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%08X", uint32_t(id));
    return text;
}

// Cuts at the last slash of either kind, so "art/a\B.SHP" gives "B.SHP".
std::string Base_Name(const std::string& path)
{
    size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// An archive read as the game reads one: the header and the index, then
// only the members asked for, so listing a large archive reads a few bytes.
struct ArchiveFile {
    std::ifstream File;
    std::vector<MixListing> Entries;
    int32_t Body = 0;  // where the body starts in the file
};

bool Open_Archive(const char* path, ArchiveFile& archive, std::string& error)
{
    std::error_code code;
    const uint64_t size = std::filesystem::is_regular_file(path, code) ? std::filesystem::file_size(path, code) : 0;
    if (!std::filesystem::is_regular_file(path, code) || code) {
        error = std::string(path) + ": not a readable file";
        return false;
    }
    archive.File.open(path, std::ios::binary);
    if (!archive.File) {
        error = std::string(path) + ": cannot be opened";
        return false;
    }
    // A file shorter than the header is read as far as it goes. Parse_Mix_Index then reports the
    // short header.
    std::vector<uint8_t> head(size_t(size < uint64_t(MIX_HEADER_SIZE) ? size : uint64_t(MIX_HEADER_SIZE)));
    archive.File.read(reinterpret_cast<char*>(head.data()), std::streamsize(head.size()));
    if (head.size() == size_t(MIX_HEADER_SIZE)) {
        // The index, as long as the count says and the file holds.
        const int32_t count = int16_t(uint16_t(head[0] | head[1] << 8));
        // A negative count asks for no index here and is refused by Parse_Mix_Index. With the
        // 6-byte header and 12-byte entries that Build_Mix writes, three members mean 36 more
        // bytes.
        const uint64_t index = count > 0 ? uint64_t(MIX_ENTRY_SIZE) * uint64_t(count) : 0;
        const uint64_t present = size - uint64_t(MIX_HEADER_SIZE);
        // Limits the read to what the file holds, so a count that is too high cannot cause a large
        // allocation or a failed read. The parser then finds the index cut short.
        head.resize(head.size() + size_t(index < present ? index : present));
        archive.File.read(reinterpret_cast<char*>(head.data() + MIX_HEADER_SIZE),
                          std::streamsize(head.size() - MIX_HEADER_SIZE));
    }
    if (!archive.File) {
        error = std::string(path) + ": cannot be read";
        return false;
    }
    // The buffer holds no body, so the real file size goes along for the body check.
    if (!Parse_Mix_Index(head, size, archive.Entries, archive.Body, error)) {
        error = std::string(path) + ": " + error;
        return false;
    }
    return true;
}

// Needs an entry that Parse_Mix_Index accepted: its size is not negative and it lies inside the
// body. Entry offsets count from the body, hence the added start. A failed read leaves the stream
// in its failed state, so callers stop there.
bool Read_Member(ArchiveFile& archive, const MixListing& entry, std::vector<uint8_t>& data, std::string& error)
{
    data.resize(size_t(entry.Size));
    archive.File.seekg(std::streamoff(archive.Body) + entry.Offset);
    archive.File.read(reinterpret_cast<char*>(data.data()), std::streamsize(data.size()));
    if (!archive.File) {
        error = "member " + Hex_Id(entry.Id) + " cannot be read";
        return false;
    }
    return true;
}

// Prints the message and gives the exit code, so commands can return it directly.
int Fail(const std::string& error)
{
    std::fprintf(stderr, "kvdata: %s\n", error.c_str());
    return 1;
}

}  // namespace

// Letter case makes no difference to an id, because the name is put in capitals before the
// checksum. The cast to unsigned char is needed since toupper is undefined for negative values
// other than EOF.
int32_t Mix_Name_Id(const std::string& name)
{
    std::string upper = name;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    return int32_t(Buffer_Checksum(upper.data(), int32_t(upper.size())));
}

bool Build_Mix(const std::vector<MixMember>& members, std::vector<uint8_t>& archive, std::string& error)
{
    // The count is read back as a signed 16-bit number, so 32767 is the highest that does not turn
    // negative.
    if (members.size() > 32767) {
        error = "more than 32767 members";
        return false;
    }
    // Keeps pointers into members, which must stay unchanged until the archive is built.
    std::map<int32_t, const MixMember*> by_id;
    int64_t body_size = 0;
    for (const MixMember& member : members) {
        int32_t id = Mix_Name_Id(member.Name);
        // emplace does not replace an entry, so on a clash place still names the earlier member.
        // The same name given twice is refused this way as well.
        auto [place, added] = by_id.emplace(id, &member);
        if (!added) {
            error = "members \"" + place->second->Name + "\" and \"" + member.Name + "\" share the id " + Hex_Id(id);
            return false;
        }
        // Summed in 64 bits, so a total beyond the 32-bit field is noticed instead of wrapping.
        body_size += int64_t(member.Data.size());
    }
    if (body_size > INT32_MAX) {
        error = "the body passes 2 GB";
        return false;
    }

    // The checks are over by now; a refused list leaves the caller's archive as it was.
    archive.clear();
    Put16(archive, uint32_t(members.size()));
    Put32(archive, uint32_t(body_size));
    // Offsets are running sums of the sizes. Members of 10 and 5 bytes, in id order, get offsets 0
    // and 10, and the body starts at 6 + 24 = 30.
    uint32_t offset = 0;
    for (const auto& [id, member] : by_id) {  // the map orders by signed id
        Put32(archive, uint32_t(id));
        Put32(archive, offset);
        Put32(archive, uint32_t(member->Data.size()));
        offset += uint32_t(member->Data.size());
    }
    // The data must follow the same order as the index, since the offsets were summed in that
    // order.
    for (const auto& [id, member] : by_id) archive.insert(archive.end(), member->Data.begin(), member->Data.end());
    return true;
}

bool Write_Mix(const std::string& path, const std::vector<MixMember>& members, std::string& error)
{
    std::vector<uint8_t> archive;
    if (!Build_Mix(members, archive, error)) return false;
    return Write_Host_File(path, archive, error);
}

bool Parse_Mix(const std::vector<uint8_t>& archive, std::vector<MixListing>& entries, int32_t& body_start,
               std::string& error)
{
    return Parse_Mix_Index(archive, archive.size(), entries, body_start, error);
}

// archive may hold just the header and index, while archive_size is the length of the whole. On
// failure entries may already hold those accepted before the bad one.
bool Parse_Mix_Index(const std::vector<uint8_t>& archive, uint64_t archive_size, std::vector<MixListing>& entries,
                     int32_t& body_start, std::string& error)
{
    entries.clear();
    if (archive.size() < size_t(MIX_HEADER_SIZE)) {
        error = "header cut short";
        return false;
    }
    // The step through int16_t brings back the sign, so 0xFFFF reads as -1 and is refused below.
    int32_t count = int16_t(uint16_t(archive[0] | archive[1] << 8));
    int32_t body_size = Get32(archive, 2);
    if (count < 0 || body_size < 0) {
        error = "negative entry count or body size";
        return false;
    }
    body_start = MIX_HEADER_SIZE + MIX_ENTRY_SIZE * count;
    if (archive.size() < size_t(body_start)) {
        error = "index cut short";
        return false;
    }
    // The first comparison keeps the unsigned subtraction from wrapping around.
    if (archive_size < uint64_t(body_start) || archive_size - uint64_t(body_start) < uint64_t(body_size)) {
        error = "body cut short";
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        size_t at = size_t(MIX_HEADER_SIZE + MIX_ENTRY_SIZE * i);
        MixListing entry{Get32(archive, at), Get32(archive, at + 4), Get32(archive, at + 8)};
        // Added in 64 bits, because offset and size may each be near the 32-bit limit. An empty
        // member at the very end of the body is accepted.
        if (entry.Offset < 0 || entry.Size < 0 || int64_t(entry.Offset) + entry.Size > body_size) {
            error = "entry " + Hex_Id(entry.Id) + " lies outside the body";
            return false;
        }
        entries.push_back(entry);
    }
    return true;
}

// mix-pack ARCHIVE FILE...: each file becomes the member named like it.
int Mix_Pack_Command(int argc, char** argv)
{
    if (argc < 1) return Fail("mix-pack: an archive name is needed");
    std::vector<MixMember> members;
    std::string error;
    for (int i = 1; i < argc; ++i) {
        MixMember member;
        // The folder is dropped, so files of the same name from two folders share an id and
        // Build_Mix refuses them.
        member.Name = Base_Name(argv[i]);
        if (!Read_Host_File(argv[i], member.Data, error)) return Fail(error);
        members.push_back(std::move(member));
    }
    if (!Write_Mix(argv[0], members, error)) return Fail(error);
    return 0;
}

// mix-list ARCHIVE [NAME...]: one line per entry in index order: id, offset,
// size, and the name when one of the given names has that id.
int Mix_List_Command(int argc, char** argv)
{
    if (argc < 1) return Fail("mix-list: an archive name is needed");
    ArchiveFile archive;
    std::string error;
    if (!Open_Archive(argv[0], archive, error)) return Fail(error);
    std::map<int32_t, std::string> names;
    // When two given names have the same id, the first one is kept and shown.
    for (int i = 1; i < argc; ++i) names.emplace(Mix_Name_Id(argv[i]), argv[i]);
    for (const MixListing& entry : archive.Entries) {
        auto name = names.find(entry.Id);
        std::printf("%s %10d %10d %s\n", Hex_Id(entry.Id).c_str(), entry.Offset, entry.Size,
                    name == names.end() ? "" : name->second.c_str());
    }
    return 0;
}

// mix-extract ARCHIVE DIRECTORY [NAME...]: the named members under their
// names, or without names every member under its id in hexadecimal.
int Mix_Extract_Command(int argc, char** argv)
{
    if (argc < 2) return Fail("mix-extract: an archive and a directory are needed");
    ArchiveFile archive;
    std::string error;
    if (!Open_Archive(argv[0], archive, error)) return Fail(error);
    const std::vector<MixListing>& entries = archive.Entries;
    std::string directory = argv[1];
    // An empty directory stays empty, so the files get plain relative names.
    if (!directory.empty() && directory.back() != '/') directory += '/';

    std::vector<uint8_t> data;
    // Reads first and writes only on success. The one buffer is reused for every member.
    auto write = [&](const MixListing& entry, const std::string& name) {
        return Read_Member(archive, entry, data, error) && Write_Host_File(directory + name, data, error);
    };
    if (argc == 2) {
        for (const MixListing& entry : entries) {
            if (!write(entry, Hex_Id(entry.Id))) return Fail(error);
        }
        return 0;
    }
    // Works through the names in order and stops at the first that is missing or fails; files
    // written before it remain. The id is taken from the whole argument, the file name from its
    // last part.
    for (int i = 2; i < argc; ++i) {
        int32_t id = Mix_Name_Id(argv[i]);
        auto entry = std::find_if(entries.begin(), entries.end(), [id](const MixListing& e) { return e.Id == id; });
        if (entry == entries.end()) return Fail(std::string(argv[i]) + ": not in the archive");
        // Only the last part of a name: a member never lands outside the directory.
        if (!write(*entry, Base_Name(argv[i]))) return Fail(error);
    }
    return 0;
}
