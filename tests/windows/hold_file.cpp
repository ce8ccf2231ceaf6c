// SPDX-License-Identifier: MIT
// Another Windows program holding something of the board's, as a virus scanner or an indexer does: opens a file with
// no sharing at all (share mode 0), or holds a named mutex, for the given seconds, then lets go and ends. Prints
// "held" once it holds it, so the test knows when to act.
//
// usage: hold_file.exe file PATH SECONDS | hold_file.exe mutex NAME SECONDS
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: hold_file file PATH SECONDS | hold_file mutex NAME SECONDS\n");
        return 2;
    }
    const bool file = std::wcscmp(argv[1], L"file") == 0;
    HANDLE held = file ? CreateFileW(argv[2], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr)
                       : CreateMutexW(nullptr, FALSE, argv[2]);
    if (held == nullptr || held == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "hold_file: cannot open it (error %lu)\n", GetLastError());
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    Sleep(static_cast<DWORD>(_wtof(argv[3]) * 1000));
    CloseHandle(held);
    return 0;
}
