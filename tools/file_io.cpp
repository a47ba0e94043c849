#include "tools/file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

bool Read_Host_File(const std::string& path, std::vector<uint8_t>& data)
{
    data.clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "kvdata: cannot read %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) data.insert(data.end(), chunk, chunk + n);
    bool ok = !std::ferror(file);
    std::fclose(file);
    if (!ok) std::fprintf(stderr, "kvdata: error reading %s\n", path.c_str());
    return ok;
}

bool Write_Host_File(const std::string& path, const std::vector<uint8_t>& data)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "kvdata: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    bool ok = data.empty() || std::fwrite(data.data(), 1, data.size(), file) == data.size();
    ok = (std::fclose(file) == 0) && ok;
    if (!ok) std::fprintf(stderr, "kvdata: error writing %s\n", path.c_str());
    return ok;
}
