// SPDX-License-Identifier: MIT
#include "program_files.h"

#include <windows.h>

#include <string>

namespace playback {

std::filesystem::path programDirectory()
{
    std::wstring program(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
        if (length == 0) {
            std::error_code error;
            return std::filesystem::current_path(error);
        }
        if (length < program.size()) {
            program.resize(length);
            return std::filesystem::path(program).parent_path();
        }
        program.resize(program.size() * 2);
    }
}

WriteResult placeLibraryFile(const std::filesystem::path& path, std::string_view bytes, bool replace)
{
    // Another instance may load the file the moment it appears, so it must never appear half written: write a file
    // of our own, then move it into place.
    const std::wstring temporary = path.wstring() + L"." + std::to_wstring(GetCurrentProcessId()) + L".new";
    HANDLE file =
        CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT ? WriteResult::Denied : WriteResult::Failed;
    }
    DWORD written = 0;
    const bool whole =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
    const bool closed = CloseHandle(file);
    if (!(whole && closed)) {
        DeleteFileW(temporary.c_str());
        return WriteResult::Failed;
    }
    // The old file's attributes are the program's own (hidden, set at every start): cleared so that the move may
    // replace it. Without replace, a file that another instance put there meanwhile wins.
    if (replace)
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (MoveFileExW(temporary.c_str(), path.c_str(),
                    MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0)))
        return WriteResult::Written;
    const DWORD error = GetLastError();
    DeleteFileW(temporary.c_str());
    // A library that a running program has loaded cannot be replaced (access denied) until that program ends.
    const bool busy = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED;
    return replace && busy ? WriteResult::Busy : WriteResult::Failed;
}

// "Hidden" alone, which also clears read-only; a directory of that name is left alone.
void markLibraryFileHidden(const std::filesystem::path& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return;
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN);
}

} // namespace playback
