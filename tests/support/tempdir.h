// A fresh directory for one test, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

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

// A fresh directory that is also the working directory while it lives, for
// code that opens its files by bare name.
class WorkingDir : public TempDir {
public:
    WorkingDir()
    {
        char here[4096];
        if (getcwd(here, sizeof here)) Previous = here;
        In = !Previous.empty() && chdir(Path().c_str()) == 0;
    }
    ~WorkingDir()
    {
        if (In) (void)!chdir(Previous.c_str());
    }
    bool Entered() const { return In; }

private:
    std::string Previous;
    bool In = false;
};

}  // namespace testsupport
