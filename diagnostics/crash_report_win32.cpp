// SPDX-License-Identifier: MIT
// Crashes and stderr on Windows: a minidump through dbghelp's MiniDumpWriteDump, and a pipe in place of stderr whose
// lines a thread copies into the log.
#include "crash_report.h"

#include <windows.h>

#include <dbghelp.h>
#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <thread>

namespace diagnostics {

namespace {

LogFile* g_log = nullptr;

std::string utf8(const std::wstring& wide)
{
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), static_cast<int>(wide.size()), text.data(), size, nullptr, nullptr);
    return text;
}

std::string timestamp()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", now.wYear, now.wMonth, now.wDay, now.wHour,
                  now.wMinute, now.wSecond);
    return text;
}

bool isUsable(HANDLE handle)
{
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// Copies every line that arrives on the pipe into the log, stamped with the time, and the bytes unchanged to where
// stderr went before (a console, or a file the starter redirected it to). Blocked in ReadFile while nothing is
// printed, so it costs nothing.
void pumpLines(HANDLE pipe, HANDLE original, LogFile& log)
{
    std::string pending;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        if (original != nullptr) {
            DWORD written = 0;
            WriteFile(original, buffer, got, &written, nullptr);
        }
        pending.append(buffer, got);
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
            log.append(timestamp() + " " + pending.substr(0, end));
    }
}

// %LOCALAPPDATA%\qinglan-sfx\crashes, made when missing.
std::wstring crashFolder()
{
    wchar_t base[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", base, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return {};
    std::wstring folder = std::wstring(base, length) + L"\\qinglan-sfx";
    CreateDirectoryW(folder.c_str(), nullptr);
    folder += L"\\crashes";
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

// Writes the minidump of this process and returns its path, or nothing. dbghelp is loaded from System32 only, never
// from the program's folder.
std::wstring writeMinidump(EXCEPTION_POINTERS* exception)
{
    using WriteDump = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION,
                                    PMINIDUMP_USER_STREAM_INFORMATION, PMINIDUMP_CALLBACK_INFORMATION);
    HMODULE dbghelp = LoadLibraryExW(L"dbghelp.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    const auto writeDump =
        dbghelp ? reinterpret_cast<WriteDump>(reinterpret_cast<void*>(GetProcAddress(dbghelp, "MiniDumpWriteDump")))
                : nullptr;
    const std::wstring folder = crashFolder();
    if (!writeDump || folder.empty())
        return {};
    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t name[80];
    std::swprintf(name, 80, L"\\qinglan-sfx-%04u%02u%02u-%02u%02u%02u-%lu.dmp", now.wYear, now.wMonth, now.wDay,
                  now.wHour, now.wMinute, now.wSecond, GetCurrentProcessId());
    const std::wstring path = folder + name;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    MINIDUMP_EXCEPTION_INFORMATION where{GetCurrentThreadId(), exception, FALSE};
    const BOOL written = writeDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpNormal,
                                   exception ? &where : nullptr, nullptr, nullptr);
    CloseHandle(file);
    if (!written) {
        DeleteFileW(path.c_str());
        return {};
    }
    return path;
}

// One report per process: a second fault while reporting the first only ends the process.
std::atomic_flag g_reporting = ATOMIC_FLAG_INIT;

void report(const std::string& what, EXCEPTION_POINTERS* exception)
{
    const std::wstring dump = writeMinidump(exception);
    const std::string line = "qinglan-sfx: crashed (" + what + "); " +
                             (dump.empty() ? std::string("no minidump could be written") : "minidump " + utf8(dump));
    if (g_log)
        g_log->append(timestamp() + " " + line);
}

LONG WINAPI onUnhandledException(EXCEPTION_POINTERS* exception)
{
    if (!g_reporting.test_and_set()) {
        char what[96];
        std::snprintf(what, sizeof what, "exception 0x%08lX at %p",
                      static_cast<unsigned long>(exception->ExceptionRecord->ExceptionCode),
                      exception->ExceptionRecord->ExceptionAddress);
        report(what, exception);
    }
    return EXCEPTION_EXECUTE_HANDLER; // the process ends with the exception's code as its status
}

[[noreturn]] void onTerminate()
{
    if (!g_reporting.test_and_set())
        report("std::terminate: an exception nobody caught", nullptr);
    std::abort();
}

} // namespace

void captureStandardError(LogFile& log)
{
    // A handle of our own on the original stderr: the runtime closes its own when its descriptor is replaced below.
    HANDLE original = nullptr;
    if (HANDLE current = GetStdHandle(STD_ERROR_HANDLE); isUsable(current))
        DuplicateHandle(GetCurrentProcess(), current, GetCurrentProcess(), &original, 0, FALSE, DUPLICATE_SAME_ACCESS);
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, nullptr, 0))
        return;
    SetStdHandle(STD_ERROR_HANDLE, writeEnd); // for whatever runtime loads later and asks Windows for stderr
    const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(writeEnd), _O_WRONLY | _O_BINARY);
    if (fd < 0)
        return;
    // A GUI program started without a stderr has no descriptor behind the runtime's stderr: give it one first.
    if (_fileno(stderr) < 0 && !std::freopen("NUL", "wb", stderr))
        return;
    _dup2(fd, _fileno(stderr));
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    std::thread(pumpLines, readEnd, original, std::ref(log)).detach();
}

void startCrashReport(LogFile& log)
{
    g_log = &log;
    SetUnhandledExceptionFilter(onUnhandledException);
    std::set_terminate(onTerminate);
}

void crashIfAskedForTest()
{
    const char* asked = std::getenv("QL_CRASH_FOR_TEST");
    if (asked == nullptr || std::strcmp(asked, "1") != 0)
        return;
    std::thread([] {
        Sleep(1000);
        int* volatile bad = nullptr; // volatile: the compiler cannot see that it stays null
        *bad = 1;                    // an access violation, as a bad pointer gives
    }).detach();
}

} // namespace diagnostics
