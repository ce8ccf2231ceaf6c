// SPDX-License-Identifier: MIT
// Whether a chosen sound file can be played, on Windows: the file decoders of the audio library itself (linked in from
// audiolib/), so that what the check takes is what plays.
#include "button_sounds.h"
#include "decoder.h"

#include <windows.h>

namespace playback {

namespace {

bool isMissing(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_DRIVE ||
           error == ERROR_BAD_NETPATH || error == ERROR_BAD_NET_NAME;
}

} // namespace

SoundFileProblem checkSoundFile(const std::filesystem::path& file)
{
    // Opened as the decoder opens it, so that a file another program holds locked is told apart from one that is not
    // audio; a folder opens too (backup semantics) and is answered as not audio, as on Linux.
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return isMissing(GetLastError()) ? SoundFileProblem::Missing : SoundFileProblem::Unreadable;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(handle, &info);
    const bool onDisk = GetFileType(handle) == FILE_TYPE_DISK;
    CloseHandle(handle);
    if (known && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return SoundFileProblem::NotAudio;
    if (!known || !onDisk)
        return SoundFileProblem::Unreadable;

    const auto decoder = qlaudio::openFileDecoder(utf8Path(file).c_str());
    const float* samples = nullptr;
    size_t frames = 0;
    return decoder && decoder->nextFrame(samples, frames) && frames > 0 ? SoundFileProblem::None
                                                                        : SoundFileProblem::NotAudio;
}

} // namespace playback
