// A fresh directory for one test, private to this process, so that the same
// test running in two build trees at once never shares one.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace setuptest {

inline std::filesystem::path Scratch_Dir(const std::string& name)
{
    std::filesystem::path dir =
        std::filesystem::path(::testing::TempDir()) / ("hxsetup_" + name + "_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline std::string Test_Name()
{
    return ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

}  // namespace setuptest
