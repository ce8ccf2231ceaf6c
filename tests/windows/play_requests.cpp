// SPDX-License-Identifier: MIT
// Keeps one output open the way the board does and plays a sound file on request, for the tests of an output that
// goes and comes back: play_requests OUTPUT FILE. OUTPUT is a number, or an output's description looked up in this
// process. Reads lines from standard input: "p" plays the file from its start and prints "played", "s" stops it, "l"
// prints the outputs listed now (number TAB description, one a line) and then "listed", "m NAME" makes the output of
// that description the monitor ("m" alone: none) and "q" prints the monitor's state ("monitor N", QLAUDIO_MONITOR_*);
// end of input ends it.
#include "qlaudio.h"

#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

int outputNamed(const std::string& description)
{
    QlDeviceInfo info{};
    for (uint32_t device = 1; device <= 128; ++device)
        if (BASS_GetDeviceInfo(device, &info) && info.name && description == info.name)
            return static_cast<int>(device);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: play_requests OUTPUT FILE\n");
        return 2;
    }
    // The first call loads Wine's sound driver, which can take longer than the library waits on a loaded machine.
    QlDeviceInfo first{};
    for (int attempt = 0; attempt < 20 && !BASS_GetDeviceInfo(1, &first); ++attempt)
        Sleep(500);
    const std::string output = argv[1];
    const int device =
        std::isdigit(static_cast<unsigned char>(output[0])) ? std::atoi(output.c_str()) : outputNamed(output);
    if (!BASS_Init(device, 44100, 0, nullptr, nullptr)) {
        std::fprintf(stderr, "play_requests: output %s did not open\n", output.c_str());
        return 1;
    }
    std::printf("ready %d\n", device);
    std::fflush(stdout);
    QlStream stream = 0;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.rfind('l', 0) == 0) {
            QlDeviceInfo info{};
            for (uint32_t n = 1; n <= 128; ++n)
                if (BASS_GetDeviceInfo(n, &info))
                    std::printf("%u\t%s\n", n, info.name);
            std::printf("listed\n");
            std::fflush(stdout);
            continue;
        }
        if (line.rfind('m', 0) == 0 || line.rfind('q', 0) == 0) {
            if (line[0] == 'm')
                qlaudio_monitor_set(line.size() > 2 ? line.c_str() + 2 : nullptr, nullptr);
            std::printf("monitor %u\n", qlaudio_monitor_state());
            std::fflush(stdout);
            continue;
        }
        BASS_StreamFree(stream);
        stream = 0;
        if (line.rfind('p', 0) == 0) {
            stream = BASS_StreamCreateFile(0, argv[2], 0, 0, 0);
            BASS_ChannelPlay(stream, 1);
            std::printf(stream ? "played\n" : "refused\n");
            std::fflush(stdout);
        }
    }
    return 0;
}
