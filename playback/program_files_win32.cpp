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

void writeLibraryFileIfMissing(const std::filesystem::path& path, const assets::EmbeddedBlob* library)
{
    std::error_code error;
    if (std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found)
        return;
    const std::int32_t length = assets::blobLength(library);
    if (length < 0)
        return;

    // Another instance may load the file the moment it appears, so it must never appear half written: write a file
    // of our own, then move it into place unless another instance got there first.
    const std::wstring temporary = path.wstring() + L"." + std::to_wstring(GetCurrentProcessId()) + L".new";
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    const bool whole = WriteFile(file, assets::blobBytes(library), static_cast<DWORD>(length), &written, nullptr) &&
                       written == static_cast<DWORD>(length);
    const bool closed = CloseHandle(file);
    if (!(whole && closed) || !MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH))
        DeleteFileW(temporary.c_str());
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
