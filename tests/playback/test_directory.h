// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

// A fresh directory per test, removed afterwards.
class TestDirectory {
public:
    // The directory name joins the running test's name and the process id, so tests and parallel
    // test processes each get their own directory; anything left there by an earlier run is
    // removed before it is created again.
    TestDirectory()
    {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        m_path = std::filesystem::temp_directory_path()
            / ("playback-" + std::string(test->name()) + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~TestDirectory()
    {
        // The error_code overload of remove_all reports failure through ignored instead of
        // throwing, so a directory that cannot be removed never throws out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};
