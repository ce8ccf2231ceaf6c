// SPDX-License-Identifier: MIT
// Whether a chosen sound file can be played, on Linux: libsndfile, the library the audio library reads files with.
#include "button_sounds.h"

#include <sndfile.h>

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace playback {

SoundFileProblem checkSoundFile(const std::filesystem::path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? SoundFileProblem::Missing : SoundFileProblem::Unreadable;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return S_ISDIR(info.st_mode) ? SoundFileProblem::NotAudio : SoundFileProblem::Unreadable;
    }
    // By descriptor, as the audio library opens it: the contents decide, never the name.
    SF_INFO format{};
    SNDFILE* sound = sf_open_fd(fd, SFM_READ, &format, SF_TRUE);
    if (!sound) {
        const bool unreadable = sf_error(nullptr) == SF_ERR_SYSTEM;
        ::close(fd);
        return unreadable ? SoundFileProblem::Unreadable : SoundFileProblem::NotAudio;
    }
    std::array<float, 256> samples{};
    const bool hasSamples = format.channels > 0 && format.channels <= 256 &&
                            sf_readf_float(sound, samples.data(), 256 / format.channels) > 0;
    sf_close(sound);
    return hasSamples ? SoundFileProblem::None : SoundFileProblem::NotAudio;
}

} // namespace playback
