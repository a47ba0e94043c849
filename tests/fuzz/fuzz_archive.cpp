// Any bytes as a MIX archive file: header and index parse, registration,
// member opens through the archive's file and from its cached body, reads in
// chunks, seeks and Fetch_Member. A member's bytes must be the file's own.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "library/endian.h"
#include "library/gamefile.h"
#include "library/mix.h"
#include "tests/fuzz/fuzz_files.h"

namespace {

// A 4-character name's id is its 4 upper-cased bytes, so the first entries
// can be named after their ids; two names that no entry is likely to hold join them.
std::vector<std::string> Names(const MixArchive& archive)
{
    std::vector<std::string> names = {"SCORES.DAT", "A"};
    for (int32_t i = 0; i < archive.Entry_Count() && i < 8; ++i) {
        uint8_t bytes[4];
        Put_LE32(bytes, uint32_t(archive.Entries()[i].Id));
        bool usable = true;
        for (uint8_t b : bytes) usable = usable && b != 0 && !(b >= 'a' && b <= 'z') && b != '/' && b != '\\';
        if (usable) names.emplace_back(reinterpret_cast<const char*>(bytes), 4);
    }
    return names;
}

// Reads the open member in chunks with seeks between, checking every byte;
// only the first available bytes of it are in the file.
void Read_Member(GameFile& file, const uint8_t* truth, int32_t size, int32_t available, uint32_t seed)
{
    if (file.Size() != size) std::abort();
    std::vector<uint8_t> chunk(64);
    int32_t position = 0;
    for (int step = 0; step < 16; ++step) {
        seed = seed * 1103515245u + 12345u;
        const int32_t want = int32_t(seed >> 16) % 65;
        const int32_t got = file.Read(chunk.data(), want);
        const int32_t expected = std::max(0, std::min(want, std::min(size, available) - position));
        if (got != expected) std::abort();
        if (got && std::memcmp(chunk.data(), truth + position, size_t(got)) != 0) std::abort();
        position += got;
        const int whence = int(seed >> 8) % 3;
        const int32_t offset = int32_t(seed >> 20) % 80 - 20;
        const int64_t base = whence == 0 ? 0 : whence == 1 ? position : size;
        const int64_t moved = std::clamp<int64_t>(base + offset, 0, size);
        if (file.Seek(offset, whence) != moved) std::abort();
        position = int32_t(moved);
    }
}

void Check_Members(MixArchive& archive, const uint8_t* data, size_t size, uint32_t seed)
{
    const int64_t body_start = int64_t(MIX_HEADER_SIZE) + int64_t(MIX_ENTRY_SIZE) * archive.Entry_Count();
    for (const std::string& name : Names(archive)) {
        void* cached = nullptr;
        MixArchive* holder = nullptr;
        int32_t offset = 0, length = 0;
        if (!MixArchive::Member_Offset(name.c_str(), &cached, &holder, &offset, &length)) {
            if (MixArchive::Fetch_Member(name.c_str())) std::abort();
            continue;
        }
        if (holder != &archive || length < 0 || offset < 0) std::abort();
        const int64_t in_file = archive.Is_Cached() ? body_start + offset : offset;
        if (archive.Is_Cached() && cached != MixArchive::Fetch_Member(name.c_str())) std::abort();
        // Bytes the file does not hold are a short read, never someone else's.
        const int32_t available = int32_t(std::clamp<int64_t>(int64_t(size) - in_file, 0, length));
        if (archive.Is_Cached() && (available != length || std::memcmp(cached, data + in_file, size_t(length)) != 0))
            std::abort();
        GameFile file(name.c_str());
        // A loose file of the name comes first, as it should.
        if (!file.Open(1) || !file.Is_Member()) continue;
        Read_Member(file, data + (in_file < int64_t(size) ? in_file : 0), length, available, seed);
        file.Close();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t input_size)
{
    if (input_size < 1) return 0;
    const uint32_t seed = input[0];
    const uint8_t* data = input + 1;
    const size_t size = input_size - 1;
    const std::string path = fuzzfiles::Write("F.MIX", data, size);

    MixArchive* archive = new MixArchive(path.c_str());
    if (archive->Is_Registered()) {
        const int64_t whole = int64_t(MIX_HEADER_SIZE) + int64_t(MIX_ENTRY_SIZE) * archive->Entry_Count() +
                              archive->Body_Size();
        Check_Members(*archive, data, size, seed);
        // The game stops on a body shorter than its header says; caching only what is there.
        if (whole <= int64_t(size)) {
            archive->Cache();
            Check_Members(*archive, data, size, seed);
        }
    } else if (MixArchives) {
        std::abort();
    }
    delete archive;
    if (MixArchives) std::abort();
    return 0;
}
