// SPDX-License-Identifier: MIT
#include "remote_control_win32.h"

#include "board_microphone.h"
#include "bus_names.h"
#include "link_client.h"
#include "program_win32.h"
#include "sound_board.h"
#include "visibility_win32.h"
#include "wide_text.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

namespace app::win32 {

namespace {

std::vector<std::string> commandLineArguments()
{
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 0; wide != nullptr && i < count; ++i)
        arguments.push_back(narrow(wide[i]));
    LocalFree(wide);
    return arguments;
}

// Writes text where whoever started the program sees it: a redirected output (file, pipe) gets UTF-8; a console,
// the one of the process that started this GUI program, gets it as UTF-16 whatever its code page; a start from
// Explorer or a shortcut has neither, and the text goes nowhere.
void writeForUser(DWORD stream, const std::string& text)
{
    if (text.empty())
        return;
    HANDLE handle = GetStdHandle(stream);
    DWORD mode = 0;
    DWORD written = 0;
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE && !GetConsoleMode(handle, &mode)) {
        WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    static const bool attached = AttachConsole(ATTACH_PARENT_PROCESS) || GetLastError() == ERROR_ACCESS_DENIED;
    if (!attached)
        return;
    HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE)
        return;
    const std::wstring wide = widen(text);
    WriteConsoleW(console, wide.c_str(), static_cast<DWORD>(wide.size()), &written, nullptr);
    CloseHandle(console);
}

// Shown if hidden, restored if minimised, and brought to the front: the starting process let this one take it.
void showAndRaise(HWND window)
{
    if (!IsWindowVisible(window))
        ShowWindow(window, SW_SHOW);
    if (IsIconic(window))
        ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
}

std::string controlText(HWND control)
{
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return narrow(text);
}

// The one place where a request meets the board's routines: the press routine that a click and a key reach, the stop
// button's and F10's. Once the window has gone (its output closed), a request that the last messages bring does
// nothing.
remote::BoardRequests boardRequests(Program& program)
{
    HWND window = program.window->handle();
    remote::BoardRequests requests;
    requests.play = [&program, window](int button) {
        if (button < remote::kFirstButton || button > remote::kLastButton)
            return false;
        if (IsWindow(window))
            pressSoundButton(program, button);
        return true;
    };
    requests.stop = [&program, window] {
        if (IsWindow(window))
            stopPlayback(program);
    };
    requests.toggleWindow = [window] { toggleWindowVisible(window); };
    requests.showWindow = [window] {
        if (IsWindow(window))
            showAndRaise(window);
    };
    requests.setMuted = [&program](bool muted) {
        if (program.microphone)
            program.microphone->setMuted(muted);
    };
    requests.toggleMuted = [&program] {
        if (program.microphone)
            program.microphone->toggleMuted();
    };
    requests.buttons = [&program] {
        std::vector<remote::ListedButton> buttons;
        for (int number = remote::kFirstButton; number <= remote::kLastButton; ++number) {
            const auto own = program.buttonSounds ? program.buttonSounds->ownSound(number) : std::nullopt;
            HWND control = program.window->control("按钮" + std::to_string(number));
            buttons.push_back({number,
                               control != nullptr ? controlText(control) : std::string(),
                               own ? playback::utf8Path(*own) : std::string(),
                               {}});
        }
        return buttons;
    };
    return requests;
}

} // namespace

std::optional<int> runCommandLine(remote::BoardLink& link)
{
    const remote::CommandLine line = remote::parseCommandLine(commandLineArguments());
    if (line.command == remote::Command::StartBoard && line.shortcuts.empty()) {
        switch (remote::claimSessionOrShowBoard(link)) {
        case remote::SessionStart::OwnBoard:
            return std::nullopt;
        case remote::SessionStart::HandedOver:
            return remote::kExitDone;
        case remote::SessionStart::NoAnswer:
            writeForUser(STD_ERROR_HANDLE, "qinglan-sfx: a sound board is already running in this session but does "
                                           "not answer\n");
            return remote::kExitNoBoard;
        }
    }
    const remote::ActionResult result = remote::runLinkAction(link, line);
    writeForUser(STD_OUTPUT_HANDLE, result.out);
    writeForUser(STD_ERROR_HANDLE, result.err);
    return result.status;
}

void serveRemoteControl(remote::BoardLink& link, Program& program)
{
    if (!link.serve(boardRequests(program))) {
        std::fprintf(stderr, "qinglan-sfx: remote control unavailable (error %lu)\n", GetLastError());
        std::fflush(stderr);
    }
}

} // namespace app::win32
