// SPDX-License-Identifier: MIT
// Any bytes as a clip: creating a stream from them and playing it to its end never crashes, hangs or leaks, and the
// library's decode-only path agrees with stream creation on which data it refuses.
//
// The streams run on the library's silent device, whose mixing is the same code the sound card's callback runs;
// qlaudio_decode drives that mixing to the clip's end at once, at the 44.1 kHz the program opens its device with.
#include "qlaudio.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
constexpr uint32_t kDeviceRate = 44100;

// The seeds are whole clips of up to a megabyte, and playing one through under the sanitizers takes a fifth of a
// second; the decoder's interesting states lie in the first frames and the bytes around a fault. Inputs are cut to
// this size, and an input that takes longer than a few seconds is a hang. Flags given on the command line win.
const char* const kDefaultFlags[] = {"-max_len=8192", "-timeout=10"};

bool hasFlag(int argc, char** argv, const char* flag)
{
    const size_t nameLength = std::strchr(flag, '=') - flag + 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], flag, nameLength) == 0)
            return true;
    }
    return false;
}
} // namespace

// libFuzzer reads its flags from argv after this returns, so defaults can be added here.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static char* args[64];
    int count = 0;
    for (int i = 0; i < *argc && count < 60; ++i)
        args[count++] = (*argv)[i];
    for (const char* flag : kDefaultFlags) {
        if (!hasFlag(*argc, *argv, flag))
            args[count++] = const_cast<char*>(flag);
    }
    args[count] = nullptr;
    *argc = count;
    *argv = args;
    if (!BASS_Init(0, kDeviceRate, 0, nullptr, nullptr))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    uint32_t clipRate = 0, clipChannels = 0;
    const int64_t frames = qlaudio_decode(data, size, kDeviceRate, &clipRate, &clipChannels);
    if (frames >= 0 && (clipRate < 8000 || clipRate > 48000 || (clipChannels != 1 && clipChannels != 2)))
        std::abort();

    // The click path, with a stale handle thrown in as a stop and a free of the previous clip would be.
    const QlStream stream = BASS_StreamCreateFile(1, data, 0, size, 0);
    if ((stream != 0) != (frames >= 0))
        std::abort();
    BASS_ChannelPlay(stream, 1);
    BASS_ChannelSetAttribute(stream, QLAUDIO_ATTRIB_VOLUME, 0.5f);
    BASS_ChannelStop(stream);
    BASS_ChannelPlay(stream, 0);
    BASS_StreamFree(stream);
    BASS_StreamFree(stream);
    if (qlaudio_live_streams() != 0)
        std::abort();
    return 0;
}
