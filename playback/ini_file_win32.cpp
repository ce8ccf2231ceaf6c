// SPDX-License-Identifier: MIT
// The settings file's access to the disk and its GBK conversion on Windows: wide-character file calls and code page
// 936, the code page the file has always been written in.
#include "ini_file.h"
#include "ini_file_io.h"

#include <windows.h>

#include <algorithm>

namespace playback {

namespace {

constexpr UINT kGbk = 936;
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

std::string toUtf8(std::wstring_view wide)
{
    if (wide.empty())
        return {};
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(std::max(size, 0)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size, nullptr, nullptr);
    return utf8;
}

// One GBK character (one or two bytes) as UTF-8, or nothing when those bytes are not one.
bool appendGbkCharacter(std::string_view bytes, std::string& out)
{
    wchar_t wide[2];
    const int made =
        MultiByteToWideChar(kGbk, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), wide, 2);
    if (made <= 0)
        return false;
    out += toUtf8(std::wstring_view(wide, static_cast<std::size_t>(made)));
    return true;
}

// Another program holds the file, or a locked range of it, and does not share it: commonly a virus scanner or an
// indexer reading a file that was just written, for a moment.
bool isBusy(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION; }

} // namespace

// As iconv does on Linux: a byte that starts no valid character becomes U+FFFD and decoding goes on after it.
std::string gbkToUtf8(std::string_view gbk)
{
    std::string utf8;
    utf8.reserve(gbk.size() * 3 / 2);
    for (std::size_t i = 0; i < gbk.size();) {
        const auto lead = static_cast<unsigned char>(gbk[i]);
        if (lead < 0x80) {
            utf8 += gbk[i++];
            continue;
        }
        if (i + 1 < gbk.size() && appendGbkCharacter(gbk.substr(i, 2), utf8)) {
            i += 2;
            continue;
        }
        utf8 += kReplacementCharacter;
        ++i;
    }
    return utf8;
}

std::string utf8ToGbk(std::string_view utf8)
{
    if (utf8.empty())
        return {};
    const int wideSize =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (wideSize <= 0)
        return std::string(utf8);
    std::wstring wide(static_cast<std::size_t>(wideSize), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                        wideSize);
    BOOL lossy = FALSE;
    const int size =
        WideCharToMultiByte(kGbk, WC_NO_BEST_FIT_CHARS, wide.data(), wideSize, nullptr, 0, nullptr, &lossy);
    if (size <= 0 || lossy)
        return std::string(utf8);
    std::string gbk(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(kGbk, WC_NO_BEST_FIT_CHARS, wide.data(), wideSize, gbk.data(), size, nullptr, nullptr);
    return gbk;
}

ReadResult readRegularFile(const std::filesystem::path& path, std::string& content)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (isBusy(error))
            return ReadResult::Busy;
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ReadResult::Missing
                                                                              : ReadResult::Failed;
    }
    ReadResult result = ReadResult::Failed;
    if (GetFileType(file) == FILE_TYPE_DISK) {
        // Read to the end, up to one byte past the limit, so a file that grew meanwhile is not taken for whole.
        content.resize(kFileLimit + 1);
        std::size_t used = 0;
        result = ReadResult::Read;
        while (used < content.size()) {
            DWORD got = 0;
            if (!ReadFile(file, content.data() + used, static_cast<DWORD>(content.size() - used), &got, nullptr)) {
                result = isBusy(GetLastError()) ? ReadResult::Busy : ReadResult::Failed;
                break;
            }
            if (got == 0)
                break;
            used += got;
        }
        if (used > kFileLimit)
            result = ReadResult::Failed;
        content.resize(result == ReadResult::Read ? used : 0);
    }
    CloseHandle(file);
    return result;
}

// Written beside the file and moved over it: MoveFileEx replaces in one step, and the file's attributes (a hidden
// settings file stays so) are carried over by hand. A read-only file is the user's choice and is not written: the
// flag is never cleared behind their back.
WriteResult replaceFile(const std::filesystem::path& path, std::string_view content)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return WriteResult::ReadOnly;
    const std::wstring temporary = path.wstring() + L"." + std::to_wstring(GetCurrentProcessId()) + L".tmp";
    HANDLE file =
        CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT ? WriteResult::Denied : WriteResult::Failed;
    }
    DWORD written = 0;
    const bool whole = WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
                       written == content.size() && FlushFileBuffers(file);
    const bool closed = CloseHandle(file);
    if (!(whole && closed)) {
        DeleteFileW(temporary.c_str());
        return WriteResult::Failed;
    }
    if (MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        if (attributes != INVALID_FILE_ATTRIBUTES && attributes != FILE_ATTRIBUTE_NORMAL)
            SetFileAttributesW(path.c_str(), attributes);
        return WriteResult::Written;
    }
    // The folder took the new file, so a refusal to replace the old one means another program has it open (access is
    // denied while its deletion is pending, too).
    const DWORD error = GetLastError();
    DeleteFileW(temporary.c_str());
    return isBusy(error) || error == ERROR_ACCESS_DENIED ? WriteResult::Busy : WriteResult::Failed;
}

} // namespace playback
