// SPDX-License-Identifier: MIT
// Any bytes as the settings file: reading never fails or crashes, and a value written, any bytes too, is the value
// read back, without changing another.
#include "ini_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {
std::filesystem::path scratchFile()
{
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("qlsfx-fuzz-" + std::to_string(getpid()) + ".ini");
    return path;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first byte gives the length of a value taken from the bytes after it; the rest is the file.
    const std::size_t valueSize = size > 0 ? std::min<std::size_t>(data[0] % 64, size - 1) : 0;
    const std::string value(reinterpret_cast<const char*>(data) + (size > 0), valueSize);
    const std::size_t skipped = (size > 0) + valueSize;
    const auto path = scratchFile();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data) + skipped, static_cast<std::streamsize>(size - skipped));
    }
    (void)playback::readIniValue(path, "设置", "通道");
    (void)playback::readIniValue(path, "设置", "通道名称");
    playback::writeIniValue(path, "设置", "通道", "7");
    if (playback::readIniValue(path, "设置", "通道") != "7")
        std::abort();
    const playback::IniEntry entries[] = {
        {"通道", "8"}, {"通道名称", "Headset (USB) [2] 耳机", playback::ValueEncoding::Utf8}};
    playback::writeIniValues(path, "设置", entries);
    if (playback::readIniValue(path, "设置", "通道") != "8"
        || playback::readIniValue(path, "设置", "通道名称") != "Headset (USB) [2] 耳机")
        std::abort();
    for (const auto encoding : {playback::ValueEncoding::Utf8, playback::ValueEncoding::Gbk}) {
        playback::writeIniValue(path, "音效", "按钮2", value, encoding);
        if (playback::readIniValue(path, "音效", "按钮2") != value || playback::readIniValue(path, "设置", "通道") != "8")
            std::abort();
    }
    return 0;
}
