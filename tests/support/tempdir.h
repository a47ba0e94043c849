// A fresh directory for one test, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace testsupport {

class TempDir {
public:
    TempDir()
    {
        std::random_device seed;
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::filesystem::path candidate =
                std::filesystem::temp_directory_path() / ("korvane-test-" + std::to_string(seed()));
            std::error_code error;
            if (std::filesystem::create_directory(candidate, error)) {
                Root = candidate;
                return;
            }
        }
    }
    ~TempDir()
    {
        std::error_code error;
        if (!Root.empty()) std::filesystem::remove_all(Root, error);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The directory with a trailing "/", ready to have a name appended.
    std::string Path() const { return Root.string() + "/"; }
    std::string Path(const std::string& name) const { return Path() + name; }

    void Write(const std::string& name, const std::vector<unsigned char>& bytes) const
    {
        std::filesystem::path path = Root / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    void Write(const std::string& name, const std::string& text) const
    {
        Write(name, std::vector<unsigned char>(text.begin(), text.end()));
    }
    std::string Read(const std::string& name) const
    {
        std::ifstream in(Root / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(Root / name); }

private:
    std::filesystem::path Root;
};

// Makes a directory the current one while it lives, then goes back.
class CurrentDir {
public:
    explicit CurrentDir(const std::string& path) : Previous(std::filesystem::current_path(Error))
    {
        if (!Error) std::filesystem::current_path(path, Error);
    }
    ~CurrentDir()
    {
        std::error_code ignored;
        std::filesystem::current_path(Previous, ignored);
    }
    CurrentDir(const CurrentDir&) = delete;
    CurrentDir& operator=(const CurrentDir&) = delete;

    bool Entered() const { return !Error; }

private:
    std::error_code Error;
    std::filesystem::path Previous;
};

// A fresh directory that is also the current one while it lives, for code
// that opens its files by bare name.
class WorkingDir : public TempDir {
public:
    WorkingDir() : Here(Path()) {}
    bool Entered() const { return Here.Entered(); }

private:
    CurrentDir Here;
};

}  // namespace testsupport
