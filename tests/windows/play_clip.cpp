// SPDX-License-Identifier: MIT
// Plays one file through the audio library the way the program does, on the output numbered as the program lists
// it, and waits for its end: play_clip DEVICE FILE [disk]. DEVICE is a number, or an output's description: Wine may
// number its outputs differently in another process, so a description is looked up in this one. A .mp3 goes in from
// memory (as the embedded clips do) unless "disk" is given; anything else by its path in UTF-8 (as an own sound does).
// Prints "playing" once the stream runs; exit 1 when it does not. It ends as the board does when its window closes:
// the output freed first. (Under Wine a process that ends while the output's thread is inside Wine's sound driver now
// and then dies of a signal in the driver's own code.) A crash ends it at once with status 3, its exception
// named, rather than waiting for a debugger.
#include "qlaudio.h"

#include <windows.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

// The number of the output described as description, or 0.
int outputNamed(const std::string& description)
{
    QlDeviceInfo info{};
    for (uint32_t device = 1; BASS_GetDeviceInfo(device, &info); ++device)
        if (info.name && description == info.name)
            return static_cast<int>(device);
    return 0;
}

// Argument n in UTF-8: argv holds it in the ANSI code page, which cannot hold every file name.
std::string utf8Argument(int n)
{
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::string utf8;
    if (wide && n < count) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide[n], -1, nullptr, 0, nullptr, nullptr);
        utf8.resize(static_cast<size_t>(size > 0 ? size - 1 : 0));
        WideCharToMultiByte(CP_UTF8, 0, wide[n], -1, utf8.data(), size, nullptr, nullptr);
    }
    LocalFree(wide);
    return utf8;
}

LONG WINAPI reportCrash(EXCEPTION_POINTERS* exception)
{
    std::fprintf(stderr, "play_clip: crashed with exception 0x%08lx\n", exception->ExceptionRecord->ExceptionCode);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && !(argc == 4 && std::string(argv[3]) == "disk")) {
        std::fprintf(stderr, "usage: play_clip DEVICE FILE [disk]\n");
        return 2;
    }
    SetUnhandledExceptionFilter(reportCrash);
    const std::string output = argv[1];
    const int device =
        std::isdigit(static_cast<unsigned char>(output[0])) ? std::atoi(output.c_str()) : outputNamed(output);
    const std::string file = utf8Argument(2);
    if (!BASS_Init(device, 44100, 0, nullptr, nullptr)) {
        std::fprintf(stderr, "play_clip: output %d did not open\n", device);
        return 1;
    }
    std::vector<char> bytes;
    QlStream stream = 0;
    if (argc == 3 && file.size() > 4 && file.substr(file.size() - 4) == ".mp3") {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
        stream = BASS_StreamCreateFile(1, bytes.data(), 0, bytes.size(), 0);
    } else {
        stream = BASS_StreamCreateFile(0, file.c_str(), 0, 0, 0);
    }
    if (!stream || !BASS_ChannelPlay(stream, 1)) {
        std::fprintf(stderr, "play_clip: %s did not play\n", file.c_str());
        return 1;
    }
    BASS_ChannelSetAttribute(stream, QLAUDIO_ATTRIB_VOLUME, 1.0f);
    std::printf("playing at %u Hz, period %u frames\n", qlaudio_rate(), qlaudio_period());
    std::fflush(stdout);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (qlaudio_channel_playing(stream) && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const int status = qlaudio_first_sound_ns(stream) != 0 ? 0 : 1;
    BASS_Free();
    return status;
}
