// SPDX-License-Identifier: MIT
#include "library_file.h"

#include <windows.h>

namespace playback {

// Windows checks a DLL's sections against the file itself, so a cut-off or foreign file fails here, not later.
void* openLibraryFile(const std::string& path)
{
    const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.c_str(), -1, nullptr, 0);
    if (size <= 0)
        return nullptr;
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.c_str(), -1, wide.data(), size);
    // No "cannot load" dialog from the system: the program reports the failure itself.
    const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    // The library's own imports come from System32 and the library's folder, never from the current folder or PATH.
    HMODULE library =
        LoadLibraryExW(wide.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    SetErrorMode(oldMode);
    return reinterpret_cast<void*>(library);
}

void* librarySymbol(void* library, const char* function)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), function));
}

} // namespace playback
