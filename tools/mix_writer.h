// Writing, listing and unpacking MIX archives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct MixMember {
    std::string Name;  // the member's name; its id is taken over the upper-cased text
    std::vector<uint8_t> Data;
};

struct MixListing {
    int32_t Id;
    int32_t Offset;  // from the body's start
    int32_t Size;
};

// The id the game looks a member up by.
int32_t Mix_Name_Id(const std::string& name);

// The archive's bytes: the index sorted by signed id, as the game searches
// it, and the bodies in the same order. False, with a message, when two names
// share an id (the same name twice, or a clash of checksums), when there are
// more than 32767 members or when the body would pass 2 GB.
bool Build_Mix(const std::vector<MixMember>& members, std::vector<uint8_t>& archive, std::string& error);

// Build_Mix written to a file, replacing it only once complete.
bool Write_Mix(const std::string& path, const std::vector<MixMember>& members, std::string& error);

// The index of an archive's bytes, in file order, and where its body starts.
// False, with a message, for a header or index that is cut short, a negative
// count or body size, a body that is cut short, or an entry outside the body.
bool Parse_Mix(const std::vector<uint8_t>& archive, std::vector<MixListing>& entries, int32_t& body_start,
               std::string& error);
// The same from the archive's first bytes (header and index at least) and
// the size of the whole file.
bool Parse_Mix_Index(const std::vector<uint8_t>& archive, uint64_t archive_size, std::vector<MixListing>& entries,
                     int32_t& body_start, std::string& error);

// kvdata subcommands.
int Mix_Pack_Command(int argc, char** argv);
int Mix_List_Command(int argc, char** argv);
int Mix_Extract_Command(int argc, char** argv);
