// SPDX-License-Identifier: MIT
// Plays a clip through the audio library on request, the way the board plays a button's clip (stop and free the last
// stream, make one from the clip's bytes in memory, play it, set its volume). Built for Linux and for Windows, so the
// benchmark beside it times the same path natively and under Wine.
//
//   play_on_request CLIP.mp3   prints "ready" once the default output is open, then reads lines from standard input:
//                              "p" plays the clip and prints "played", "s" stops it; end of input ends the program.
#include "qlaudio.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: play_on_request CLIP.mp3\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<char> clip(std::istreambuf_iterator<char>(in), {});
    // The first call loads the system's sound driver, which under Wine on a loaded machine can take longer than the
    // library waits: the open is tried again, as a user would pick the output again.
    bool opened = false;
    for (int attempt = 0; attempt < 10 && !clip.empty() && !opened; ++attempt) {
        opened = BASS_Init(1, 44100, 0, nullptr, nullptr) != 0;
        if (!opened)
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    if (!opened) {
        std::fprintf(stderr, "play_on_request: no clip in %s, or the default output did not open\n", argv[1]);
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    QlStream stream = 0;
    std::string line;
    while (std::getline(std::cin, line)) {
        BASS_ChannelStop(stream);
        BASS_StreamFree(stream);
        stream = 0;
        if (line.rfind('p', 0) == 0) {
            stream = BASS_StreamCreateFile(1, clip.data(), 0, clip.size(), 0);
            BASS_ChannelPlay(stream, 1);
            BASS_ChannelSetAttribute(stream, QLAUDIO_ATTRIB_VOLUME, 1.0f);
            std::printf("played\n");
            std::fflush(stdout);
        }
    }
    BASS_Free();
    return 0;
}
