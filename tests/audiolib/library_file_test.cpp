// SPDX-License-Identifier: MIT
// The program writes the library's bytes out under another name and loads that file by path.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

TEST(LibraryFile, LoadsUnderAnotherNameWithEveryEntryPoint)
{
    const std::string copy = testing::TempDir() + "qlaudio-" + std::to_string(getpid()) + "/bass.dll";
    std::filesystem::create_directories(std::filesystem::path(copy).parent_path());
    std::filesystem::copy_file(QL_AUDIOLIB_PATH, copy, std::filesystem::copy_options::overwrite_existing);
    void* lib = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    for (const char* name : {"BASS_GetDeviceInfo", "BASS_Init", "BASS_Free", "BASS_StreamCreateFile",
                             "BASS_ChannelPlay", "BASS_ChannelStop", "BASS_StreamFree", "BASS_ChannelSetAttribute"})
        EXPECT_NE(dlsym(lib, name), nullptr) << name;
    // Internals stay hidden so that nothing in the program can bind to them by accident.
    EXPECT_EQ(dlsym(lib, "_ZN7qlaudio10Mp3Decoder4openEPKhm"), nullptr);
    dlclose(lib);
    std::filesystem::remove_all(std::filesystem::path(copy).parent_path());
}

} // namespace
