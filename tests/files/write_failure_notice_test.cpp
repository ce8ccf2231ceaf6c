// SPDX-License-Identifier: MIT
#include "file_problems.h"

#include <gtest/gtest.h>

namespace {

using playback::WriteResult;

// A pick that cannot be saved is made again and again: one box per file and run, whatever the reason each time.
TEST(WriteFailureNotice, TellsOncePerFile)
{
    // The notice keeps per-path state for its whole lifetime, so a fresh object has reported no
    // file yet.
    app::WriteFailureNotice notice;
    const std::filesystem::path settings = std::filesystem::path(u8"C:/Users/小明/qinglan-sfx") / u8"配置.ini";

    // The first failure for a path yields a message, and that message must carry the non-ASCII
    // user folder intact in the returned UTF-8 string.
    const std::optional<std::string> first = notice.message(settings, WriteResult::Busy);
    ASSERT_TRUE(first);
    EXPECT_NE(first->find("小明"), std::string::npos) << "names the file";
    EXPECT_NE(first->find("占用"), std::string::npos) << "says another program holds it";
    // Later failures for the same path return nullopt, whether the result is Busy or ReadOnly.
    EXPECT_FALSE(notice.message(settings, WriteResult::Busy));
    EXPECT_FALSE(notice.message(settings, WriteResult::ReadOnly));

    // A different path has not been reported yet, so its first failure still gets its own message.
    const std::optional<std::string> other = notice.message("other.ini", WriteResult::ReadOnly);
    ASSERT_TRUE(other);
    EXPECT_NE(other->find("只读"), std::string::npos) << "says the file is read-only";
}

TEST(WriteFailureNotice, FolderMessageNamesTheFolderAndTheWaysOut)
{
    const std::string text = app::folderNotWritableMessage(std::filesystem::path("C:/Program Files/qinglan-sfx"));
    EXPECT_NE(text.find("C:/Program Files/qinglan-sfx"), std::string::npos);
    EXPECT_NE(text.find("安装程序"), std::string::npos);
    EXPECT_NE(text.find("复制"), std::string::npos);
}

} // namespace
