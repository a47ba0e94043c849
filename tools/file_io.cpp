/*
 * Reads and writes whole files in binary, reporting failure through a return value and a message.
 * The overloads without an error argument call the others and print the message themselves.
 */
#include "tools/file_io.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

bool Read_Host_File(const std::string& path, std::vector<uint8_t>& data, std::string& error)
{
    data.clear();
    std::error_code code;
    // Directories are turned away here because some systems let a stream open them. The overload
    // with an error code reports trouble without throwing.
    if (!std::filesystem::is_regular_file(path, code)) {
        error = path + ": not a readable file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be opened";
        return false;
    }
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = path + ": cannot be read";
        return false;
    }
    return true;
}

bool Write_Host_File(const std::string& path, const std::vector<uint8_t>& data, std::string& error)
{
    std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        // One test covers opening, writing and flushing, since a stream that failed earlier stays
        // failed.
        if (!out.flush()) {
            error = path + ": cannot be written";
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    // The block above has closed the stream, as some systems refuse to rename an open file.
    std::error_code code;
    std::filesystem::rename(temporary, path, code);
    if (code) {
        // The message is taken first because the removal overwrites code.
        error = path + ": " + code.message();
        std::filesystem::remove(temporary, code);
        return false;
    }
    return true;
}

bool Read_Host_File(const std::string& path, std::vector<uint8_t>& data)
{
    std::string error;
    if (Read_Host_File(path, data, error)) return true;
    std::fprintf(stderr, "kvdata: %s\n", error.c_str());
    return false;
}

bool Write_Host_File(const std::string& path, const std::vector<uint8_t>& data)
{
    std::string error;
    if (Write_Host_File(path, data, error)) return true;
    std::fprintf(stderr, "kvdata: %s\n", error.c_str());
    return false;
}
