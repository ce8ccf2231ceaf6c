// SPDX-License-Identifier: MIT
#include "log_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(LogFile, RotationRule)
{
    struct Row {
        const char* name;
        std::uintmax_t size, adding;
        bool rotates;
    };
    const Row rows[] = {
        {"empty file", 0, 10, false},
        {"fits", 90, 10, false},
        {"one byte past the limit", 91, 10, true},
        {"a line longer than the limit into an empty file", 0, 500, false},
        {"a line longer than the limit after others", 1, 500, true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(diagnostics::needsRotation(row.size, row.adding, 100), row.rotates) << row.name;
}

// Lines go on the end; past the limit the file becomes the .1 backup (the older backup goes) and a new file begins,
// so the two never hold much more than twice the limit.
TEST(LogFile, KeepsTheNewestLinesInTwoSmallFiles)
{
    const fs::path dir = fs::temp_directory_path() /
                         ("files-log-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path path = dir / "qinglan-sfx.log";
    diagnostics::LogFile log(path, 100);

    for (int i = 0; i < 30; ++i)
        log.append("line " + std::to_string(i)); // 7 or 8 bytes with the line end

    const std::string current = contents(path);
    const std::string backup = contents(diagnostics::backupPath(path));
    EXPECT_LE(current.size(), 100u);
    EXPECT_LE(backup.size(), 100u);
    EXPECT_GT(backup.size(), 90u);
    EXPECT_TRUE(current.ends_with("line 29\n")) << current;
    // Nothing in between is lost: the backup ends just before the current file begins.
    const int firstCurrent = std::stoi(current.substr(5));
    EXPECT_TRUE(backup.ends_with("line " + std::to_string(firstCurrent - 1) + "\n")) << backup;
    fs::remove_all(dir);
}

} // namespace
